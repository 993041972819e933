#pragma once

#include "lib/app/app_localizations.h"
#include "lib/models/attachment_upload_job.h"
#include "lib/models/chat_message.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace quillo {

// How a message bubble shows its message, by the first rule that holds.
enum class BubbleView {
    PointsTransfer,  // not deleted, "TRANSFER"; nothing around it
    CallRecord,      // not deleted, a call record ("SYSTEM" of kind "call", or "CALL")
    RedPacket,       // not deleted, "RED_PACKET"
    SystemRow,       // not deleted, any other "SYSTEM"
    InviteCard,      // one bare group-invite link (singleLinkOfText)
    Media,           // not deleted, "VIDEO" or "VOICE"
    Album,           // not deleted, with an album group
    Standard,        // everything else, every deleted message included
};
BubbleView chooseBubbleView(const ChatMessage& message, bool hasAlbum);

// Own when the message's sender is the signed-in user; without a current
// user id the record's own flag decides.
bool isOwnMessage(const ChatMessage& message, const std::optional<QString>& currentUserId);

// The widest a bubble gets on a screen of this width: 72 % of it, kept to
// 220 … 360.
int maxBubbleWidth(int screenWidth);

// A sticker, a GIF or a link to the GIF provider: drawn without a fill.
bool isStickerLike(const ChatMessage& message);

// The message's key in the upload jobs: its client id, else its id.
QString uploadKeyOf(const ChatMessage& message);

// "Deleted account" for a deleted sender, else the given name, else the
// message's sender name, else none.
std::optional<QString> shownSenderName(const ChatMessage& message, const std::optional<QString>& senderName,
                                       const AppLocalizations& texts);

// Whether two neighbouring messages belong to one run: the same sender, and
// neither is a system message other than a call record.
bool canGroupWithPrevious(const ChatMessage& a, const ChatMessage& b);

// The group-invite code of a plain text message that is nothing but one
// link (no quote, not forwarded, no other word), or none.
std::optional<QString> singleLinkOfText(const ChatMessage& message);

// The message carries a quoted reply.
bool hasReplyPreview(const ChatMessage& message);
// "Deleted account" for a deleted quoted sender, else the quoted sender's name.
std::optional<QString> replySenderLabel(const ChatMessage& message, const AppLocalizations& texts);

// The standard bubble shows the message's text below its attachment: not
// deleted, some content, not a GIF link, and not an own file's caption that
// only repeats the file's name.
bool showsBubbleText(const ChatMessage& message, bool own);

// The 18 bar heights (6 … 18 px) of a voice bubble, the same for the same
// attachment (else id) on every run.
std::vector<int> voiceWaveformBars(const ChatMessage& message);
// Whole seconds of a voice message: the duration rounded up, kept to
// 0 … 172800; 0 without a duration.
qint64 voiceBubbleSeconds(const ChatMessage& message);

// A video card's state.
enum class ChatVideoMessageState { Sending, Ready, Failed };
struct VideoBubbleState {
    ChatVideoMessageState state = ChatVideoMessageState::Ready;
    double progress = 1.0;
    bool canCancel = false;
};
// From the message and, for an own message, the job of its upload key (only
// when the job's sender is the message's); `cancelGiven` says whether the
// screen passed a cancel action.
VideoBubbleState videoBubbleState(const ChatMessage& message, const std::optional<AttachmentUploadSnapshot>& job,
                                  bool cancelGiven);

}  // namespace quillo
