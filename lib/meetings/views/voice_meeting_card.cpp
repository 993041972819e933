/*
 * Turns a chat message about a voice meeting, plus what is known of the group's current meeting,
 * into a painted card with one button. voiceMeetingCardState() does the deciding up front and
 * yields plain texts and flags. VoiceMeetingCard and its VoiceMeetingCardBody then only lay out
 * and paint that state. Layout has to come before painting and taps, because it fills the
 * rectangles that both use. The outer card places the announcement line, the avatar, the name and
 * the body, and forwards the body's hit area.
 */
#include "lib/meetings/views/voice_meeting_card.h"

#include "lib/app/widgets/components/row_avatar_painter.h"
#include "lib/meetings/views/meeting_banner_parts.h"
#include "lib/meetings/views/voice_meeting_screen.h"
#include "lib/messages/views/media_painting.h"
#include "lib/messages/views/message_painting.h"
#include "lib/models/json_reader.h"
#include "lib/models/user_summary.h"

#include <QFontMetrics>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quillo {

namespace {

constexpr int kPadding = 12;
constexpr int kSideMargin = 12;
constexpr int kAvatarGap = 8;
constexpr int kSpinner = 16;
constexpr int kBottomGap = 6;

TextLanguage languageOf(const AppLocalizations& texts)
{
    return texts.isChinese() ? TextLanguage::Chinese : TextLanguage::English;
}

// A value without a text form reads as an empty string, so callers can compare or trim the result
// directly.
QString textIn(const QJsonObject& object, const char* key)
{
    return jsonTextForm(object.value(QLatin1String(key))).value_or(QString());
}

QJsonObject metadataOf(const ChatMessage& message)
{
    return message->metadata().value_or(QJsonObject());
}

// Tries the resolved starter, then startedBy.displayName in the metadata, then the message's
// sender, and last a generic word. The stored names are trimmed before the empty check, so a name
// of two spaces falls through to the next source. A deleted sender gives the deleted-account label
// instead of the stored name.
QString starterNameOf(const VoiceMeetingCardInputs& inputs, const AppLocalizations& texts)
{
    const ChatMessage& message = inputs.message;
    QString name;
    if (inputs.starter)
        name = userDisplayName(*inputs.starter, languageOf(texts));
    if (name.isEmpty())
        name = textIn(metadataOf(message).value(QStringLiteral("startedBy")).toObject(), "displayName").trimmed();
    if (name.isEmpty()) {
        name = message->senderDeleted ? deletedAccountLabel(languageOf(texts))
                                      : message->senderName.value_or(QString()).trimmed();
    }
    if (name.isEmpty())
        name = texts.pick("某人", "Someone");
    return name;
}

QFont nameFont()
{
    return messageFont(10.5);
}

QFont titleFont()
{
    return messageFont(14, QFont::DemiBold);
}

QFont statusFont()
{
    return messageFont(12);
}

}  // namespace

// The steps depend on their order: live feeds ended and the member's own status, and these feed
// the label, the disabled flag and the action. The starter's name is kept apart from the line as
// well, because the card also needs it alone.
VoiceMeetingCardState voiceMeetingCardState(const VoiceMeetingCardInputs& inputs, const AppLocalizations& texts)
{
    VoiceMeetingCardState state;
    const QJsonObject metadata = metadataOf(inputs.message);
    state.starterName = starterNameOf(inputs, texts);
    state.line = state.starterName + texts.pick("发起了语音会议", " started a voice meeting");

    const QString meetingId = textIn(metadata, "meetingId");
    const std::optional<Meeting>& current = inputs.currentMeeting;
    // The group record carries only a running meeting; one that reads as
    // over is not live either.
    state.live = current && current->isOngoing() && current->id == meetingId;
    // Either the message's own status ends the meeting, in any letter case, or the loaded group
    // detail shows no matching running meeting. Until the detail is loaded, a missing meeting
    // proves nothing, so the card isn't called ended yet; it is merely disabled below because it
    // isn't live.
    state.ended =
        textIn(metadata, "status").toUpper() == QLatin1String("ENDED") || (inputs.detailLoaded && !state.live);
    if (state.live) {
        state.count = current->participantCount;
    } else {
        // A stored number loses its fraction, so 3.9 counts as 3. Other forms go through the
        // flexible reader, and an unreadable value counts as 0.
        const QJsonValue stored = metadata.value(QStringLiteral("participantCount"));
        state.count = stored.isDouble() ? static_cast<qint64>(std::trunc(stored.toDouble()))
                                        : readIntFlexible(stored).value_or(0);
    }
    // The member's status is taken only from the live meeting, since the group's current record
    // may belong to a different one. An empty optional equals none of the values compared below.
    const std::optional<MeetingParticipantStatus> mine =
        state.live ? current->me.status : std::optional<MeetingParticipantStatus>();
    state.waiting = mine == MeetingParticipantStatus::requested;
    state.removed = mine == MeetingParticipantStatus::removed;
    state.joined = inputs.sessionActive || mine == MeetingParticipantStatus::joined;

    // The first match wins: a member who had joined a meeting that is now over sees "Ended", not
    // "Return to meeting".
    if (state.ended)
        state.buttonLabel = texts.pick("已结束", "Ended");
    else if (state.waiting)
        state.buttonLabel = texts.pick("等待管理员审核", "Waiting for admin approval");
    else if (state.removed)
        state.buttonLabel = texts.pick("已移出会议", "Removed from meeting");
    else if (state.joined)
        state.buttonLabel = texts.pick("返回会议", "Return to meeting");
    else
        state.buttonLabel = texts.pick("加入会议", "Join meeting");

    // A join in progress disables this card even if another card began it, but only the card it
    // began from shows the spinner.
    state.disabled = inputs.joining || state.ended || state.waiting || state.removed || !state.live;
    state.loading = inputs.joining && inputs.joinFromThisCard;
    // The card's constructor uses this to hand the body either onReturn or onJoin, so the choice
    // holds for the life of that body.
    state.action = state.joined ? VoiceMeetingCardState::Action::Return : VoiceMeetingCardState::Action::Join;

    const QString count = QString::number(state.count);
    state.statusLine = state.ended
                           ? texts.pick(QStringLiteral("已结束 · ") + count + QStringLiteral(" 人参与"),
                                        QStringLiteral("Ended · ") + count + QStringLiteral(" participants"))
                           : texts.pick(QStringLiteral("进行中 · ") + count + QStringLiteral(" 人参与"),
                                        QStringLiteral("In progress · ") + count + QStringLiteral(" participants"));
    return state;
}

// ------------------------------------------------------------------- body

VoiceMeetingCardBody::VoiceMeetingCardBody(VoiceMeetingCardState state, std::function<void()> onTap,
                                           PartContext context)
    : PaintedPart(std::move(context)), state_(std::move(state)), onTap_(std::move(onTap)), spin_(*this, 1000)
{
    if (state_.loading)
        spin_.start(PartAnimation::Mode::Repeat);
}

// Disabled covers waiting and removed too, so those labels turn grey just as an ended one does.
QColor VoiceMeetingCardBody::labelColor() const
{
    if (state_.disabled)
        return context().isDark() ? QColor(0x64, 0x74, 0x8B) : QColor(0x94, 0xA3, 0xB8);
    return kMessageAccent;
}

// QRect::right() and bottom() give the last pixel inside, hence the + 1 before each gap: an icon
// starting at 12 puts the text at 12 + kIcon + 10. Text shorter than the icon is centred beside
// it; taller text starts at the icon's top and pushes the button down, as the button sits 10 px
// under the lower of the two.
QSize VoiceMeetingCardBody::layout(int width)
{
    const int cardWidth = std::min(kWidth, width);
    icon_ = QRect(kPadding, kPadding, kIcon, kIcon);
    const int textLeft = icon_.right() + 1 + 10;
    const int textWidth = std::max(1, cardWidth - kPadding - textLeft);
    const int titleHeight = QFontMetrics(titleFont()).height();
    const int statusHeight = measureLines(statusFont(), state_.statusLine, textWidth, 2);
    const int textHeight = titleHeight + 2 + statusHeight;
    const int textTop = icon_.top() + std::max(0, (kIcon - textHeight) / 2);
    title_ = QRect(textLeft, textTop, textWidth, titleHeight);
    status_ = QRect(textLeft, title_.bottom() + 1 + 2, textWidth, statusHeight);
    const int buttonTop = std::max(icon_.bottom(), status_.bottom()) + 1 + 10;
    button_ = QRect(kPadding, buttonTop, cardWidth - 2 * kPadding, kButtonHeight);
    // A disabled button gets no hit area at all, so taps need no further check of the state. The
    // handler holds its own copy of the callback rather than a pointer to this part, and an empty
    // callback is ignored.
    if (state_.enabled()) {
        const std::function<void()> tap = onTap_;
        addHitArea({button_,
                    [tap](const TapContext&) {
                        if (tap)
                            tap();
                    },
                    Qt::PointingHandCursor,
                    {},
                    state_.buttonLabel,
                    QAccessible::Button,
                    QStringLiteral("meetingButton")});
    }
    return {cardWidth, button_.bottom() + 1 + kPadding};
}

void VoiceMeetingCardBody::paintPart(QPainter& painter)
{
    const bool dark = context().isDark();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(dark ? QPen(QColor(0x33, 0x41, 0x55), 1) : QPen(QColor(0xE2, 0xE8, 0xF0), 1));
    painter.setBrush(dark ? QColor(0x1F, 0x29, 0x37) : QColor(Qt::white));
    // The half-pixel inset keeps the 1 px outline inside the part: at width 200 its centre line
    // runs from 0.5 to 199.5, so the stroke covers 0 to 200.
    painter.drawRoundedRect(QRectF(0.5, 0.5, size().width() - 1, size().height() - 1), 14, 14);
    paintMeetingTile(painter, QRectF(icon_), dark);

    painter.setPen(dark ? QColor(0xF1, 0xF5, 0xF9) : QColor(0x0F, 0x17, 0x2A));
    painter.setFont(titleFont());
    painter.drawText(title_, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(titleFont())
                         .elidedText(context().pick("语音会议", "Voice meeting"), Qt::ElideRight, title_.width()));
    painter.setPen(systemTextColor(context()));
    paintLines(painter, status_, statusFont(), state_.statusLine, 2);

    painter.setPen(Qt::NoPen);
    QColor tint = kMessageAccent;
    tint.setAlphaF(dark ? 0.18 : 0.1);
    painter.setBrush(tint);
    painter.drawRoundedRect(QRectF(button_), 8, 8);
    if (state_.loading) {
        // QRect::center() is a whole pixel, and the added 0.5 moves to that pixel's middle. With a
        // centre x of 112 the 16 px ring spans 104.5 to 120.5.
        const QRectF ring(button_.center().x() - kSpinner / 2.0 + 0.5, button_.center().y() - kSpinner / 2.0 + 0.5,
                          kSpinner, kSpinner);
        drawProgressRing(painter, ring.adjusted(1, 1, -1, -1), 2, std::nullopt, kMessageAccent, Qt::transparent,
                         spin_.value());
        // The spinner takes the label's place, so the text below must not be drawn over it.
        return;
    }
    painter.setPen(labelColor());
    painter.setFont(messageFont(12, QFont::DemiBold));
    // Eliding to 8 px less than the button leaves at least 4 px free on each side of the centred
    // label.
    painter.drawText(button_, Qt::AlignCenter,
                     QFontMetrics(painter.font()).elidedText(state_.buttonLabel, Qt::ElideRight, button_.width() - 8));
}

// ------------------------------------------------------------------- card

VoiceMeetingCard::VoiceMeetingCard(VoiceMeetingCardInputs inputs, PartContext context)
    : PaintedPart(context), inputs_(std::move(inputs)), state_(voiceMeetingCardState(inputs_, context.texts)),
      line_(state_.line, QStringList{state_.starterName}, false, context),
      body_(state_, state_.action == VoiceMeetingCardState::Action::Return ? inputs_.onReturn : inputs_.onJoin, context)
{
    adoptChild(line_);
    adoptChild(body_);
}

VoiceMeetingCard::~VoiceMeetingCard()
{
    // The connection's context object is the shared avatar painter, not this card, so Qt wouldn't
    // drop it when the card dies. Left connected, the lambda would run with a dangling this.
    // Disconnecting an empty handle does nothing.
    QObject::disconnect(awaitingPicture_);
}

QString VoiceMeetingCard::accessibleName() const
{
    return state_.line + QStringLiteral(", ") + state_.statusLine;
}

// The line takes the full width on top; below it the avatar stands left of a column with the name
// and the body. The column is clamped to at least 1 px, so a very narrow chat can't yield a
// negative width. The height follows the lower of avatar and body.
QSize VoiceMeetingCard::layout(int width)
{
    const QSize lineSize = line_.measure(width);
    const int top = lineSize.height();
    avatar_ = QRect(kSideMargin, top, kAvatar, kAvatar);
    const int columnLeft = avatar_.right() + 1 + kAvatarGap;
    const int columnWidth = std::max(1, std::min(VoiceMeetingCardBody::kWidth, width - columnLeft - kSideMargin));
    const int nameHeight = measureLines(nameFont(), state_.starterName, columnWidth, 2);
    name_ = QRect(columnLeft, top, columnWidth, nameHeight);
    bodyAt_ = QPoint(columnLeft, name_.bottom() + 1 + 4);
    const QSize bodySize = body_.measure(columnWidth);
    // The body creates its hit area during its own layout, so this has to follow measure(), and
    // bodyAt_ shifts the area into the card's coordinates.
    addChildHitAreas(body_, bodyAt_);
    const int bottom = std::max(avatar_.bottom() + 1, bodyAt_.y() + bodySize.height());
    return {width, bottom + kBottomGap};
}

void VoiceMeetingCard::paintPart(QPainter& painter)
{
    line_.paint(painter, QPoint(0, 0), laidOutWidth());
    RowAvatar avatar;
    avatar.name = state_.starterName;
    // Without a resolved starter no picture address is set, so the avatar is painted from the name
    // alone and no picture is awaited.
    if (inputs_.starter) {
        if (!(*inputs_.starter)->avatarUrl.isEmpty())
            avatar.avatarUrl = (*inputs_.starter)->avatarUrl;
        avatar.deleted = (*inputs_.starter)->deleted;
    }
    RowAvatarPainter& avatars = RowAvatarPainter::instance();
    painter.save();
    avatars.paint(painter, QRectF(avatar_), avatar, nullptr, QModelIndex());
    painter.restore();
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Repaints can come often, so the check of awaitingPicture_ keeps the card to one connection
    // at a time.
    if (avatar.avatarUrl && !avatar.deleted && !avatars.hasPicture(avatar, kAvatar, ratio) && !awaitingPicture_) {
        // The signal isn't filtered by picture, so the first arrival may be someone else's. The
        // handler therefore drops the connection and asks for a repaint, and that paint connects
        // again if this card's picture is still not there.
        awaitingPicture_ = QObject::connect(&avatars, &RowAvatarPainter::pictureArrived, &avatars, [this] {
            QObject::disconnect(awaitingPicture_);
            awaitingPicture_ = {};
            requestRepaint();
        });
    }
    painter.setPen(systemTextColor(context()));
    paintLines(painter, name_, nameFont(), state_.starterName, 2);
    body_.paint(painter, bodyAt_, body_.laidOutWidth());
}

void installMeetingsRoutes(AppRouter& router)
{
    installVoiceMeetingPages(router);
    // The factory captures nothing, so it stays valid however long it is kept; the inputs and
    // context are moved into each new card.
    setVoiceMeetingCardFactory([](VoiceMeetingCardInputs inputs, PartContext context) -> std::unique_ptr<PaintedPart> {
        return std::make_unique<VoiceMeetingCard>(std::move(inputs), std::move(context));
    });
}

}  // namespace quillo
