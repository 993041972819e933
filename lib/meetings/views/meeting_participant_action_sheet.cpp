/*
 * Builds the sheet that offers mute or invite, remove and cancel for one meeting participant, and
 * connects it to the meeting. openParticipantActions checks the permission rule, wraps the
 * meeting's coroutine calls in plain callbacks and starts the sheet as a detached task. A tapped
 * action row goes through run, which closes the sheet and then invokes the callback; the callback
 * starts a second detached task that reports a false result through the error toast. The sheet and
 * the action therefore have separate lifetimes, and code running for the action must not touch the
 * sheet. Row texts are chosen at construction, while the label colours follow the theme.
 */
#include "lib/meetings/views/meeting_participant_action_sheet.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/bottom_sheet.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/base/detached_task.h"
#include "lib/meetings/views/meeting_room_widgets.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace quillo {

namespace {

// One line of the sheet's cards: an optional symbol and a label.
class MeetingActionRow : public QAbstractButton {
public:
    // The presence of an icon selects the look: with one, the label is left-aligned in normal
    // weight beside it; without one, as for Cancel, it is centred in demi-bold.
    MeetingActionRow(std::optional<MeetingGlyph> icon, const QString& text, bool destructive, int height,
                     QWidget* parent)
        : QAbstractButton(parent), icon_(icon), destructive_(destructive)
    {
        setText(text);
        setFixedHeight(height);
        setFont(appFont(13, icon ? QFont::Normal : QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Colours are looked up at paint time and not stored, so a repaint after a theme change is
        // enough to pick up the new ones.
        const AppThemeColors& colors = themeColorsOf(this);
        const QColor ink = destructive_ ? meetingDestructiveColor(this) : colors.appBarText;
        painter.setFont(font());
        painter.setPen(ink);
        if (!icon_) {
            painter.drawText(rect(), Qt::AlignCenter, text());
            return;
        }
        // The 20 px icon box is centred vertically: in a 52 px row it starts at y = 16, the same
        // as its left inset.
        const QRectF box(16, (height() - 20) / 2.0, 20, 20);
        paintMeetingIcon(painter, box, *icon_, ink);
        painter.setPen(ink);
        // The text starts at 48, which is 16 of inset, 20 of icon and a 12 px gap. Taking 64 off
        // the width leaves 16 px free on the right.
        painter.drawText(QRect(48, 0, width() - 64, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    std::optional<MeetingGlyph> icon_;
    bool destructive_;
};

// A rounded card of the sheet.
class SheetCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The page colour, set off from the sheet's own surface.
        painter.setBrush(themeColorsOf(this).pageBackground);
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

// A 36 by 4 px pill; the corner radius of 2 is half the height, so the ends are round. It is
// painted only and handles no input itself.
class GrabHandle : public QWidget {
public:
    explicit GrabHandle(QWidget* parent) : QWidget(parent) { setFixedSize(36, 4); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(themeColorsOf(this).line);
        painter.drawRoundedRect(QRectF(rect()), 2, 2);
    }
};

// The parameters are taken by value so that they live in the coroutine frame: the callback that
// started the action may be destroyed before the co_await resumes. The shared pointer keeps the
// meeting alive until the result is in, and the QPointer tells whether the anchor widget still
// exists at that moment.
QCoro::Task<void> runAction(std::shared_ptr<VoiceMeeting> meeting, QCoro::Task<bool> action, QPointer<QWidget> anchor,
                            MeetingErrorToast showError)
{
    const bool done = co_await std::move(action);
    // The room shows the toast only while it is still there.
    if (!done && anchor && showError)
        showError(*meeting);
}

// Drops the sheet's QVariant result and gives a Task<void>, the same shape as runAction, so both
// can be passed to startDetached.
QCoro::Task<void> awaitSheet(QCoro::Task<QVariant> shown)
{
    co_await std::move(shown);
}

}  // namespace

MeetingParticipantActionSheet::MeetingParticipantActionSheet(MeetingParticipantRowModel row,
                                                             MeetingParticipantActions actions, bool showSpeakAction,
                                                             bool showRemoveAction, QWidget* parent)
    : QWidget(parent), row_(std::move(row)), actions_(std::move(actions))
{
    setObjectName(QStringLiteral("meetingParticipantActionSheet"));
    const AppLocalizations texts = appTextsOf(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 0, 12, 4);
    column->setSpacing(0);
    column->addWidget(new GrabHandle(this), 0, Qt::AlignHCenter);
    column->addSpacing(14);

    auto* person = new QHBoxLayout;
    person->setContentsMargins(4, 0, 4, 0);
    person->setSpacing(12);
    UserAvatarConfig avatar;
    avatar.name = row_.name;
    // With an empty URL the config keeps its default for that field and the avatar is given just
    // the name.
    if (!row_.avatarUrl.isEmpty())
        avatar.avatarUrl = row_.avatarUrl;
    avatar.size = 52;
    person->addWidget(new UserAvatar(avatar, this));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    name_ = new QLabel(row_.name, this);
    // Names come from users. Without PlainText, QLabel would guess the format and could render a
    // name that looks like HTML as markup.
    name_->setTextFormat(Qt::PlainText);
    name_->setFont(appFont(15, QFont::Bold));
    // Speaking is the one status singled out here; the other statuses share the second text.
    state_ = new QLabel(row_.status == VoiceMeetingParticipantStatus::speaking ? texts.pick("正在说话", "Speaking")
                                                                               : texts.pick("在听", "Listening"),
                        this);
    state_->setTextFormat(Qt::PlainText);
    state_->setFont(appFont(12));
    // Equal stretches above and below keep the two lines centred against the 52 px avatar.
    lines->addStretch(1);
    lines->addWidget(name_);
    lines->addWidget(state_);
    lines->addStretch(1);
    person->addLayout(lines, 1);
    column->addLayout(person);
    column->addSpacing(14);

    // With neither action allowed no card is created, and the sheet consists of the person and
    // Cancel. The speak_, remove_ and divider_ pointers then stay null, so users of the accessors
    // must check them.
    if (showSpeakAction || showRemoveAction) {
        auto* card = new SheetCard(this);
        auto* cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(0, 0, 0, 0);
        cardColumn->setSpacing(0);
        if (showSpeakAction) {
            speak_ = row_.canSpeak ? new MeetingActionRow(MeetingGlyph::microphoneOff, texts.pick("静音", "Mute"),
                                                          false, 52, card)
                                   : new MeetingActionRow(MeetingGlyph::hand, texts.pick("邀请发言", "Invite to speak"),
                                                          false, 52, card);
            speak_->setObjectName(QStringLiteral("meetingSpeakAction"));
            // The captured value is the one that chose the label above, so the text on the row and
            // the callback it triggers cannot disagree.
            const bool canSpeak = row_.canSpeak;
            connect(speak_, &QAbstractButton::clicked, this,
                    [this, canSpeak] { run(canSpeak ? actions_.onMute : actions_.onInviteToSpeak); });
            cardColumn->addWidget(speak_);
        }
        if (showSpeakAction && showRemoveAction) {
            // The holder insets the line by 14 px on both sides of the card. Its fixed height of 1
            // keeps the divider from adding more than the line itself between the rows.
            auto* holder = new QWidget(card);
            auto* holderLayout = new QHBoxLayout(holder);
            holderLayout->setContentsMargins(14, 0, 14, 0);
            divider_ = new QWidget(holder);
            divider_->setObjectName(QStringLiteral("meetingSheetDivider"));
            divider_->setFixedHeight(1);
            setThemedStyleSheet(divider_, [](const AppThemeColors& colors) {
                return QStringLiteral("background: %1;").arg(colors.line.name());
            });
            holderLayout->addWidget(divider_);
            holder->setFixedHeight(1);
            cardColumn->addWidget(holder);
        }
        if (showRemoveAction) {
            remove_ = new MeetingActionRow(MeetingGlyph::personRemove, texts.pick("移出会议", "Remove from meeting"),
                                           true, 52, card);
            remove_->setObjectName(QStringLiteral("meetingRemoveAction"));
            connect(remove_, &QAbstractButton::clicked, this, [this] { run(actions_.onRemove); });
            cardColumn->addWidget(remove_);
        }
        column->addWidget(card);
    }
    column->addSpacing(12);
    auto* cancelCard = new SheetCard(this);
    auto* cancelLayout = new QVBoxLayout(cancelCard);
    cancelLayout->setContentsMargins(0, 0, 0, 0);
    cancel_ = new MeetingActionRow(std::nullopt, texts.pick("取消", "Cancel"), false, 48, cancelCard);
    cancel_->setObjectName(QStringLiteral("meetingSheetCancel"));
    // Cancel bypasses run because there is no callback to invoke, just the sheet to close.
    connect(cancel_, &QAbstractButton::clicked, this, [this] { closeBottomSheet(this); });
    cancelLayout->addWidget(cancel_);
    column->addWidget(cancelCard);

    // One palette copy serves both labels, with WindowText changed in between. The direct call
    // below sets the first colours, without relying on followTheme to do so when it registers the
    // function.
    auto restyle = [this] {
        const AppThemeColors& colors = themeColorsOf(this);
        QPalette palette = name_->palette();
        palette.setColor(QPalette::WindowText, colors.appBarText);
        name_->setPalette(palette);
        palette.setColor(QPalette::WindowText, colors.secondaryText);
        state_->setPalette(palette);
    };
    followTheme(this, restyle);
    restyle();
}

void MeetingParticipantActionSheet::run(const std::function<void()>& action)
{
    // A copy: closing the sheet deletes it.
    const std::function<void()> call = action;
    // After this call no member may be used. The argument usually refers to a field of actions_,
    // which goes away with the sheet, so the local copy is what gets called. An empty function
    // just closes the sheet.
    closeBottomSheet(this);
    if (call)
        call();
}

QColor meetingParticipantSheetBarrier(bool dark)
{
    // The alpha values are fractions of 255: 0.60 gives 153, and 0.45 gives 114.75, rounded to
    // 115.
    return QColor(0, 0, 0, dark ? 153 : 115);
}

QCoro::Task<QVariant> showParticipantActionSheet(QWidget* anchor, MeetingParticipantRowModel row,
                                                 MeetingParticipantActions actions, bool showSpeakAction,
                                                 bool showRemoveAction)
{
    BottomSheetOptions options;
    options.maxWidth = 560;
    // A null anchor has no theme to ask and counts as light, which gives the lighter barrier.
    const bool dark = anchor ? isDarkTheme(anchor) : false;
    options.barrierColor = meetingParticipantSheetBarrier(dark);
    auto* content =
        new MeetingParticipantActionSheet(std::move(row), std::move(actions), showSpeakAction, showRemoveAction);
    // The options and the task are locals of this coroutine, so they stay alive in its frame until
    // the sheet has closed and its result is returned.
    QCoro::Task<QVariant> shown = showBottomSheet(anchor, content, options);
    co_return co_await std::move(shown);
}

void openParticipantActions(QWidget* anchor, const std::shared_ptr<VoiceMeeting>& meeting,
                            const MeetingRoomParticipant& participant, MeetingErrorToast showError)
{
    if (!meeting || !mayActOnMeetingParticipant(meeting->group().myRole(), participant.isLocal, participant.role))
        return;
    // The participant is a reference that may not outlive this call, while the callbacks run
    // later, after a tap. They therefore hold their own copy of the identity.
    const QString userId = participant.identity;
    const QPointer<QWidget> guard(anchor);
    // Shared by the three callbacks, each of which holds its own copy. The meeting call sits
    // inside the callback, so no request is made until the row is tapped.
    auto start = [meeting, guard, showError](QCoro::Task<bool> action, const QString& what) {
        startDetached(runAction(meeting, std::move(action), guard, showError), QStringLiteral("VoiceMeetingRoom"),
                      what);
    };
    MeetingParticipantActions actions;
    actions.onMute = [meeting, userId, start] { start(meeting->muteParticipant(userId), QStringLiteral("mute")); };
    actions.onInviteToSpeak = [meeting, userId, start] {
        start(meeting->inviteToSpeak(userId), QStringLiteral("inviteToSpeak"));
    };
    actions.onRemove = [meeting, userId, start] {
        start(meeting->removeParticipant(userId), QStringLiteral("removeParticipant"));
    };
    // The call returns while the sheet is still open. The row model is built here, once, so the
    // sheet shows the participant as it was at the tap. Both show flags keep their default of
    // true.
    startDetached(awaitSheet(showParticipantActionSheet(anchor,
                                                        MeetingParticipantRowModel::fromRoomParticipant(
                                                            participant, meeting->meeting(), meeting->isManager()),
                                                        std::move(actions))),
                  QStringLiteral("VoiceMeetingRoom"), QStringLiteral("participantSheet"));
}

}  // namespace quillo
