#include "lib/meetings/views/voice_meeting_card.h"

#include "lib/app/widgets/components/avatar_palette.h"
#include "lib/meetings/views/voice_meeting_screen.h"
#include "lib/messages/views/message_painting.h"
#include "lib/models/json_reader.h"
#include "lib/models/user_summary.h"

#include <QFontMetrics>
#include <QJsonArray>
#include <QPainterPath>

#include <algorithm>

namespace quillo {

namespace {

constexpr int kCardWidth = 260;
constexpr int kCardPadding = 12;
constexpr int kAvatar = 36;
constexpr int kButtonHeight = 32;
constexpr int kGap = 6;

TextLanguage languageOf(const AppLocalizations& texts)
{
    return texts.isChinese() ? TextLanguage::Chinese : TextLanguage::English;
}

QString textIn(const QJsonObject& object, const char* key)
{
    return jsonTextForm(object.value(QLatin1String(key))).value_or(QString());
}

QJsonObject metadataOf(const ChatMessage& message)
{
    return message->metadata().value_or(QJsonObject());
}

// The server's count; the people listed when it sent none.
qint64 participantCountOf(const Meeting& meeting)
{
    if (meeting.participantCount > 0)
        return meeting.participantCount;
    return meeting.participants.size();
}

}  // namespace

VoiceMeetingCardState voiceMeetingCardState(const VoiceMeetingCardInputs& inputs, const AppLocalizations& texts)
{
    VoiceMeetingCardState state;
    const ChatMessage& message = inputs.message;
    const QJsonObject metadata = metadataOf(message);
    if (inputs.starter)
        state.starterName = userDisplayName(*inputs.starter, languageOf(texts));
    if (state.starterName.isEmpty())
        state.starterName = textIn(metadata.value(QStringLiteral("startedBy")).toObject(), "displayName").trimmed();
    if (state.starterName.isEmpty()) {
        state.starterName = message->senderDeleted ? deletedAccountLabel(languageOf(texts))
                                                   : message->senderName.value_or(QString()).trimmed();
    }
    if (state.starterName.isEmpty())
        state.starterName = texts.pick("某人", "Someone");
    state.line = state.starterName + texts.pick("发起了语音会议", " started a voice meeting");

    const QString meetingId = textIn(metadata, "meetingId");
    const bool same = inputs.currentMeeting && (meetingId.isEmpty() || inputs.currentMeeting->id == meetingId);
    bool inProgress = false;
    qint64 participants = readIntFlexible(metadata.value(QStringLiteral("participantCount"))).value_or(0);
    std::optional<MeetingParticipantStatus> participation;
    if (same) {
        inProgress = inputs.currentMeeting->isOngoing();
        participants = participantCountOf(*inputs.currentMeeting);
        participation = inputs.currentMeeting->me.status;
    } else if (!inputs.detailLoaded) {
        inProgress = textIn(metadata, "status").toUpper() != QLatin1String("ENDED");
    }
    const QString count = QString::number(participants);
    state.statusLine = inProgress
                           ? texts.pick(QStringLiteral("进行中 · ") + count + QStringLiteral(" 人参与"),
                                        QStringLiteral("In progress · ") + count + QStringLiteral(" participants"))
                           : texts.pick(QStringLiteral("已结束 · ") + count + QStringLiteral(" 人参与"),
                                        QStringLiteral("Ended · ") + count + QStringLiteral(" participants"));
    if (!inProgress) {
        state.buttonLabel = texts.pick("已结束", "Ended");
    } else if (participation == MeetingParticipantStatus::requested) {
        state.buttonLabel = texts.pick("等待管理员审核", "Waiting for admin approval");
    } else if (participation == MeetingParticipantStatus::removed) {
        state.buttonLabel = texts.pick("已移出会议", "Removed from meeting");
    } else if (inputs.sessionActive) {
        state.buttonLabel = texts.pick("返回会议", "Return to meeting");
        state.action = VoiceMeetingCardState::Action::Return;
    } else {
        state.buttonLabel = texts.pick("加入会议", "Join meeting");
        state.action = VoiceMeetingCardState::Action::Join;
    }
    state.busy = inputs.joining && inputs.joinFromThisCard;
    return state;
}

VoiceMeetingCard::VoiceMeetingCard(VoiceMeetingCardInputs inputs, PartContext context)
    : PaintedPart(context), inputs_(std::move(inputs)), state_(voiceMeetingCardState(inputs_, context.texts)),
      row_(state_.line, QStringList{state_.starterName}, false, context)
{
}

QString VoiceMeetingCard::accessibleName() const
{
    return state_.line + QStringLiteral(", ") + state_.statusLine;
}

QSize VoiceMeetingCard::layout(int width)
{
    const QSize rowSize = row_.measure(width);
    const int cardWidth = std::min(kCardWidth, std::max(0, width - 24));
    const int left = (width - cardWidth) / 2;
    const int top = rowSize.height();
    avatar_ = QRect(left + kCardPadding, top + kCardPadding, kAvatar, kAvatar);
    const int textLeft = avatar_.right() + 1 + 10;
    const int textWidth = std::max(0, left + cardWidth - kCardPadding - textLeft);
    const QFontMetrics nameMetrics(messageFont(13.5, QFont::DemiBold));
    const QFontMetrics statusMetrics(messageFont(12));
    name_ = QRect(textLeft, avatar_.top() + 1, textWidth, nameMetrics.height());
    status_ = QRect(textLeft, name_.bottom() + 3, textWidth, statusMetrics.height());
    const int buttonTop = std::max(avatar_.bottom(), status_.bottom()) + 1 + 10;
    button_ = QRect(left + kCardPadding, buttonTop, cardWidth - 2 * kCardPadding, kButtonHeight);
    card_ = QRect(left, top, cardWidth, button_.bottom() + 1 + kCardPadding - top);

    if (state_.action != VoiceMeetingCardState::Action::None && !state_.busy) {
        const std::function<void()> action =
            state_.action == VoiceMeetingCardState::Action::Join ? inputs_.onJoin : inputs_.onReturn;
        addHitArea({button_,
                    [action](const TapContext&) {
                        if (action)
                            action();
                    },
                    Qt::PointingHandCursor,
                    {},
                    state_.buttonLabel,
                    QAccessible::Button,
                    QStringLiteral("meetingButton")});
    }
    return {width, card_.bottom() + 1 + kGap};
}

void VoiceMeetingCard::paintPart(QPainter& painter)
{
    row_.paint(painter, QPoint(0, 0), laidOutWidth());
    const bool dark = context().isDark();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dark ? QColor(0x1F, 0x29, 0x37) : QColor(Qt::white));
    painter.drawRoundedRect(card_, 12, 12);

    const QString initials = avatarInitials(state_.starterName);
    painter.setBrush(avatarFromName(state_.starterName, avatar_));
    painter.drawEllipse(avatar_);
    painter.setPen(Qt::white);
    painter.setFont(messageFont(kAvatar * 0.32, QFont::Bold));
    painter.drawText(avatar_, Qt::AlignCenter, initials);

    const QColor text = dark ? QColor(0xF1, 0xF5, 0xF9) : QColor(0x0F, 0x17, 0x2A);
    painter.setPen(text);
    painter.setFont(messageFont(13.5, QFont::DemiBold));
    painter.drawText(name_, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(painter.font()).elidedText(state_.starterName, Qt::ElideRight, name_.width()));
    painter.setPen(systemTextColor(context()));
    painter.setFont(messageFont(12));
    painter.drawText(status_, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(painter.font()).elidedText(state_.statusLine, Qt::ElideRight, status_.width()));

    const bool active = state_.action != VoiceMeetingCardState::Action::None;
    painter.setPen(Qt::NoPen);
    QColor fill = active ? kMessageAccent : (dark ? QColor(0x33, 0x41, 0x55) : QColor(0xE2, 0xE8, 0xF0));
    if (state_.busy)
        fill.setAlphaF(0.6);
    painter.setBrush(fill);
    painter.drawRoundedRect(button_, button_.height() / 2.0, button_.height() / 2.0);
    painter.setPen(active ? QColor(Qt::white) : systemTextColor(context()));
    painter.setFont(messageFont(13, QFont::DemiBold));
    painter.drawText(button_, Qt::AlignCenter, state_.buttonLabel);
}

void installMeetingsRoutes(AppRouter& router)
{
    installVoiceMeetingPages(router);
    setVoiceMeetingCardFactory([](VoiceMeetingCardInputs inputs, PartContext context) -> std::unique_ptr<PaintedPart> {
        return std::make_unique<VoiceMeetingCard>(std::move(inputs), std::move(context));
    });
}

}  // namespace quillo
