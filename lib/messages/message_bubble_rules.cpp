/*
 * Holds the decisions a message bubble is built from: which view it takes, whose message it is,
 * how wide it may be, and what its name, text, voice and video parts show. They are computed from
 * the message and the given arguments, with no state kept between calls. Several rules share the
 * same small tests, so a change to the invite link or GIF test also changes the choice of view or
 * the visible text.
 */
#include "lib/messages/message_bubble_rules.h"

#include "lib/app/invite_link.h"
#include "lib/app/uri_utils.h"
#include "lib/media/upload_progress.h"
#include "lib/models/message_kinds.h"

#include <algorithm>
#include <cmath>

namespace quillo {

namespace {

bool typeIs(const ChatMessage& message, const char* type)
{
    return message->type == QLatin1String(type);
}

bool hasText(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

bool isCallKind(const ChatMessage& message)
{
    // The comparison is exact, so "CALL" would not count as a call here.
    return message->metadata() &&
           message->metadata()->value(QStringLiteral("kind")).toString() == QLatin1String("call");
}

QString deletedAccount(const AppLocalizations& texts)
{
    return texts.pick("已注销用户", "Deleted account");
}

}  // namespace

BubbleView chooseBubbleView(const ChatMessage& message, bool hasAlbum)
{
    // A deleted message fails each test that uses this flag and ends as a Standard bubble.
    const bool live = !message->isDeleted;
    if (live && typeIs(message, "TRANSFER"))
        return BubbleView::PointsTransfer;
    if (live && isCallRecordMessage(message))
        return BubbleView::CallRecord;
    if (live && typeIs(message, "RED_PACKET"))
        return BubbleView::RedPacket;
    if (live && typeIs(message, "SYSTEM"))
        return BubbleView::SystemRow;
    // Needs no live test, since singleLinkOfText itself turns deleted messages away. It stands
    // before the album test, so a lone invite link is shown as a card.
    if (singleLinkOfText(message))
        return BubbleView::InviteCard;
    if (live && (typeIs(message, "VIDEO") || typeIs(message, "VOICE")))
        return BubbleView::Media;
    if (live && hasAlbum)
        return BubbleView::Album;
    return BubbleView::Standard;
}

bool isOwnMessage(const ChatMessage& message, const std::optional<QString>& currentUserId)
{
    // A known user id outweighs the stored isMine flag, which serves only while the id is missing
    // or empty.
    if (currentUserId && !currentUserId->isEmpty())
        return message->senderId == *currentUserId;
    return message->isMine;
}

int maxBubbleWidth(int screenWidth)
{
    // A width of 400 gives 288; 300 would give 216 and is raised to 220; from 500 on the result
    // stays at 360.
    return std::clamp(static_cast<int>(std::lround(0.72 * screenWidth)), 220, 360);
}

bool isStickerLike(const ChatMessage& message)
{
    return !message->isDeleted && (typeIs(message, "STICKER") || typeIs(message, "GIF") || isGifProviderUrl(message));
}

QString uploadKeyOf(const ChatMessage& message)
{
    // The client id is preferred, and the message id steps in when it is missing or empty.
    return hasText(message->clientId) ? *message->clientId : message->id;
}

std::optional<QString> shownSenderName(const ChatMessage& message, const std::optional<QString>& senderName,
                                       const AppLocalizations& texts)
{
    // Deletion is tested first, so a deleted sender's name is not shown even when the caller
    // passes one.
    if (message->senderDeleted)
        return deletedAccount(texts);
    if (senderName)
        return senderName;
    return message->senderName;
}

bool canGroupWithPrevious(const ChatMessage& a, const ChatMessage& b)
{
    if (a->senderId != b->senderId)
        return false;
    // A call record of type SYSTEM is not counted as plain and can still be grouped with its
    // neighbour.
    const auto plainSystem = [](const ChatMessage& m) { return typeIs(m, "SYSTEM") && !isCallKind(m); };
    return !plainSystem(a) && !plainSystem(b);
}

std::optional<QString> singleLinkOfText(const ChatMessage& message)
{
    if (!typeIs(message, "TEXT") || message->isDeleted || hasReplyPreview(message) || message.isForwarded())
        return std::nullopt;
    const QString content = message->content.trimmed();
    // White space inside the trimmed content means there is more than a single link, so the
    // message stays ordinary text.
    if (content.isEmpty() || std::any_of(content.begin(), content.end(), [](QChar c) { return c.isSpace(); }))
        return std::nullopt;
    const std::optional<QUrl> uri = tryParseUri(content);
    if (!uri)
        return std::nullopt;
    return parseInviteLink(*uri);
}

bool hasReplyPreview(const ChatMessage& message)
{
    // One of these fields is enough, so a reply whose content is missing still counts as a reply.
    return message->replySenderDeleted || message->replySenderName() || message->replyType() ||
           message->replyMediaUrl() || message->replyAttachmentId() || message->replyContent();
}

std::optional<QString> replySenderLabel(const ChatMessage& message, const AppLocalizations& texts)
{
    if (message->replySenderDeleted)
        return deletedAccount(texts);
    return message->replySenderName();
}

bool showsBubbleText(const ChatMessage& message, bool own)
{
    if (message->isDeleted || message->content.isEmpty() || isGifProviderUrl(message))
        return false;
    // An own file whose text merely repeats the file name would show that name twice; a different
    // caption is kept.
    const bool captionIsFileName =
        typeIs(message, "FILE") && own && message->fileName() && message->content.trimmed() == *message->fileName();
    return !captionIsFileName;
}

std::vector<int> voiceWaveformBars(const ChatMessage& message)
{
    const QString key = hasText(message->attachmentId()) ? *message->attachmentId() : message->id;
    // The bars are derived from the key, not from the sound, so the same message gets the same
    // shape on each call. The unsigned arithmetic wraps without harm and the mask keeps 31 bits.
    // For the key "a" the seed is 17 * 31 + 97 = 624.
    quint32 seed = 17;
    for (const QChar unit : key)
        seed = (seed * 31u + unit.unicode()) & 0x7FFFFFFFu;
    std::vector<int> bars;
    bars.reserve(18);
    for (int j = 0; j < 18; ++j) {
        // The shift starts over after 16 bars, but the added multiple of 7 keeps growing. Heights
        // run from 6 to 18: seed 624 gives 6 for the first bar (624 % 13 is 0) and 13 for the
        // second (312 + 7 = 319, remainder 7).
        const quint32 d = (seed >> (j % 16)) + 7u * static_cast<quint32>(j);
        bars.push_back(static_cast<int>(d % 13u) + 6);
    }
    return bars;
}

qint64 voiceBubbleSeconds(const ChatMessage& message)
{
    if (!message->durationMs())
        return 0;
    const qint64 ms = *message->durationMs();
    // Rounds up to whole seconds, so 1 ms gives 1 and 1001 ms gives 2; zero and negative lengths
    // give 0.
    const qint64 seconds = ms <= 0 ? 0 : (ms + 999) / 1000;
    return std::clamp<qint64>(seconds, 0, 172800);
}

VideoBubbleState videoBubbleState(const ChatMessage& message, const std::optional<AttachmentUploadSnapshot>& job,
                                  bool cancelGiven)
{
    // A job of another sender under the same key is not this message's.
    const AttachmentUploadSnapshot* own = job && job->request.senderId == message->senderId ? &*job : nullptr;
    const auto statusIs = [own](AttachmentUploadStatus status) { return own && own->state.status == status; };
    // Failure is tested first, so a message that failed shows as failed even if its job is still
    // uploading.
    if (statusIs(AttachmentUploadStatus::Failed) || message->sendState == MessageSendState::Failed)
        return VideoBubbleState{ChatVideoMessageState::Failed, 1.0, false};
    if (statusIs(AttachmentUploadStatus::Uploading) || statusIs(AttachmentUploadStatus::WaitingForNetwork) ||
        message->sendState == MessageSendState::Sending) {
        // Without a job of its own, a message being sent shows a progress of 0.
        const double progress = own ? uploadProgressFraction(own->state).value_or(0.0) : 0.0;
        // Once the job's sending flag is set, the cancel choice is withdrawn although the bubble
        // still shows as sending.
        const bool uploaded = own && own->state.sending;
        return VideoBubbleState{ChatVideoMessageState::Sending, progress, cancelGiven && !uploaded};
    }
    return VideoBubbleState{ChatVideoMessageState::Ready, 1.0, false};
}

}  // namespace quillo
