// The attachment and voice sends of both chats, and what the user can do
// with a pending or failed attachment message: retry, discard, cancel and
// delete. The sends only build the pending message and hand a request to the
// upload jobs; the jobs upload, send and report, and the list follows them
// through rebuildMessages.
#include "lib/app/chat_media_hooks.h"
#include "lib/app/local_temp_files.h"
#include "lib/base/detached_task.h"
#include "lib/chat/chat_detail_view_model.h"
#include "lib/chat/chat_session_view_model.h"
#include "lib/chat/group_chat_view_model.h"
#include "lib/models/json_reader.h"
#include "lib/transport/repositories/chat_repository.h"

#include <QJsonObject>

#include <algorithm>
#include <stdexcept>

namespace quillo {

namespace {

const QString kVoiceMimeType = QStringLiteral("audio/mp4");

// Gives the key under which the upload jobs are asked about a message. The sends below put the
// client id into the request, so it comes first; the message id stands in when the client id is
// missing or empty. Client id "c1" with id "m9" gives "c1".
QString uploadKeyOf(const ChatMessage& message)
{
    if (message->clientId && !message->clientId->isEmpty())
        return *message->clientId;
    return message->id;
}

// The local file a pending message was made from.
std::optional<QString> localFileOf(const ChatMessage& message)
{
    // Without metadata there is no local path to find, and the callers then pass an empty optional
    // to the file deletion.
    if (!message->metadata())
        return std::nullopt;
    // The first key that holds a non-empty string wins, so a media path is preferred to an audio
    // path. A value of another type counts as absent.
    for (const char* key : {"localMediaPath", "localAudioPath"}) {
        const QJsonValue value = message->metadata()->value(QLatin1String(key));
        if (value.isString() && !value.toString().isEmpty())
            return value.toString();
    }
    return std::nullopt;
}

// A pending message starts with the same value as id and client id. Checking both still finds it
// by its client id after its id has become a different one.
bool hasKey(const ChatMessage& message, const QString& key)
{
    return message->id == key || message->clientId == key;
}

// Adds what pendingAttachmentMessage has no parameter for: the duration and the path of the
// recording. localFileOf reads that path back on discard or cancel, so the metadata key must stay
// the same in both places.
ChatMessage voiceMessage(ChatMessage pending, qint64 durationMs, const QString& localPath)
{
    ChatMessage::Changes changes;
    // A negative duration is shown as zero, so -5 becomes 0. sendVoiceAs applies the same clamp to
    // its request, which keeps the pending message and the upload in agreement.
    changes.durationMs = std::max<qint64>(0, durationMs);
    QJsonObject metadata;
    metadata.insert(QStringLiteral("localAudioPath"), localPath);
    changes.metadata = metadata;
    return pending.copyWith(changes);
}

}  // namespace

// ---------------------------------------------------------------- shared

QString ChatSessionViewModel::attachmentTypeOf(const QString& mimeType)
{
    // "image/png" gives IMAGE and "application/pdf" gives FILE. Voice does not pass through here;
    // sendVoiceAs sets its own type.
    if (mimeType.startsWith(QLatin1String("image/")))
        return QStringLiteral("IMAGE");
    return QStringLiteral("FILE");
}

// Only builds the message and leaves the list alone; the caller appends it and notifies. Width and
// height stay absent when they are not known.
ChatMessage ChatSessionViewModel::pendingAttachmentMessage(const QString& clientId, const QString& type,
                                                           const QString& caption, const QString& fileName,
                                                           const QString& mimeType, qint64 size,
                                                           std::optional<qint64> width,
                                                           std::optional<qint64> height) const
{
    ChatMessage::Fields f;
    // Both ids get the same value on purpose. cancelUploadAndDelete takes an id equal to the
    // client id as a sign that there is nothing to delete on the server.
    f.id = clientId;
    f.clientId = clientId;
    f.isMine = true;
    // An own id that is not resolved yet leaves the sender empty; isMine above still marks the
    // message as the user's own.
    f.senderId = ownUserId().value_or(QString());
    f.createdAt = localNow();
    f.sendState = MessageSendState::Sending;
    f.type = type;
    f.content = caption;
    f.setFileName(fileName);
    f.setMimeType(mimeType);
    f.setFileSize(size);
    f.setWidth(width);
    f.setHeight(height);
    return ChatMessage(std::move(f));
}

// Throws instead of returning null. Both sendAttachment methods call it before they touch the list
// or the staged attachment, so a missing service leaves these as they were.
std::shared_ptr<AttachmentUploadJobs> ChatSessionViewModel::uploadJobsOrThrow() const
{
    if (!services_.attachmentUpload)
        throw std::runtime_error("no upload service");
    return services_.attachmentUpload;
}

// Takes the request by value and moves it into the job, so nothing in it refers to the caller's
// variables once the send has returned.
void ChatSessionViewModel::startAttachmentJob(const std::shared_ptr<AttachmentUploadJobs>& uploads,
                                              AttachmentSendRequest request) const
{
    // The job outlives the chat screen: it is the upload service's.
    startDetached(uploads->sendAttachmentJob(std::move(request)), logTag(), QStringLiteral("attachment job"));
}

// Restarts the upload job under the message's key and puts the shown message back into the sending
// state. The retry runs in the background, so its outcome is not known when this returns.
void ChatSessionViewModel::retryUpload(const ChatMessage& message)
{
    const QString key = uploadKeyOf(message);
    if (services_.attachmentUpload)
        startInBackground(services_.attachmentUpload->retry(key), QStringLiteral("retryUpload"));
    // The message is looked up again by key because the passed one may be an older copy. If the
    // list no longer holds it, just the job is retried.
    const auto found = std::find_if(messages_.cbegin(), messages_.cend(),
                                    [&key](const ChatMessage& shown) { return hasKey(shown, key); });
    if (found != messages_.cend()) {
        ChatMessage::Changes changes;
        changes.sendState = MessageSendState::Sending;
        QList<ChatMessage> updated = messages_;
        // found points into messages_, so its position and its message are both read here, before
        // the assignment below replaces the list.
        updated[found - messages_.cbegin()] = found->copyWith(changes);
        messages_ = updated;
    }
    notifyIfActive();
}

// Returns false when the message can no longer be held back, and then leaves both the list and the
// local file untouched. In the other cases the entry goes first and the file after it. The message
// is taken by value because the coroutine suspends and must not depend on the caller's copy.
QCoro::Task<bool> ChatSessionViewModel::discardUpload(ChatMessage message)
{
    const QString key = uploadKeyOf(message);
    const auto uploads = services_.attachmentUpload;
    if (uploads) {
        const std::optional<AttachmentUploadSnapshot> job = uploads->uploadStateOf(key);
        // Only the message send is left: discarding now would not stop it.
        if (job && job->state.sending)
            co_return false;
        uploads->cancelIfStale(key);
    }
    // The list changes before the file deletion is awaited, so the entry disappears at once. No
    // member is used after that suspension, which is why this method needs no alive check.
    QList<ChatMessage> kept = messages_;
    kept.removeIf([&key](const ChatMessage& shown) { return hasKey(shown, key); });
    messages_ = kept;
    notifyIfActive();
    // The path comes from the passed message, since the list has just dropped its entry.
    const std::optional<QString> localFile = localFileOf(message);
    auto deleting = deleteLocalTempFile(localFile);
    co_await std::move(deleting);
    co_return true;
}

// Works in four steps: stop the job where that is still possible, drop the entry from the list,
// delete the local file, then ask the server to delete a message that has an id of its own. The
// first two happen before any suspension.
QCoro::Task<void> ChatSessionViewModel::cancelUploadAndDelete(ChatMessage message)
{
    // A copy of the alive marker is held locally, because the view model may be destroyed while
    // the file or the server call is awaited, and then its members must not be read.
    const Alive alive = alive_;
    const QString key = uploadKeyOf(message);
    if (const auto uploads = services_.attachmentUpload) {
        const std::optional<AttachmentUploadSnapshot> job = uploads->uploadStateOf(key);
        // A job parked for the network after its upload has nothing in
        // flight; left alone it would send the deleted message once the
        // network returns. A job whose send runs keeps running.
        if (job && job->state.status == AttachmentUploadStatus::WaitingForNetwork && job->state.sending)
            uploads->cancel(key);
        else
            uploads->cancelUnlessActive(key);
    }
    const QString id = message->id;
    const std::optional<QString> clientId = message->clientId;
    QList<ChatMessage> kept = messages_;
    kept.removeIf([&](const ChatMessage& shown) {
        // Empty ids are ruled out before comparing. Without that, messages that merely both lack
        // an id would match each other and be removed together.
        return (!id.isEmpty() && shown->id == id) || (clientId && !clientId->isEmpty() && shown->clientId == clientId);
    });
    messages_ = kept;
    notifyIfActive();
    const std::optional<QString> localFile = localFileOf(message);
    auto deleting = deleteLocalTempFile(localFile);
    co_await std::move(deleting);
    // An id equal to the client id was given out locally, so there is no server message to delete:
    // "c1" with client id "c1" ends here, while "m9" with client id "c1" goes on. If the client id
    // is missing, the key is the id itself and the method ends here as well. The alive check comes
    // first, as the server call below needs services_.
    if (!*alive || id.isEmpty() || id == clientId || id == key)
        co_return;
    try {
        const auto chat = services_.chatRepository;
        auto removing = chat->deleteMessage(id);
        co_await std::move(removing);
    } catch (...) {
        // A failed server delete is logged and not passed on; the entry is already gone from the
        // list and is not put back.
        if (*alive)
            logFailure(QStringLiteral("cancelUploadAndDelete"), std::current_exception());
    }
}

// ---------------------------------------------------------------- direct

QCoro::Task<void> ChatSessionViewModel::resolveMyUserId()
{
    const Alive alive = alive_;
    // A known id is kept, so repeated calls cost no request. ChatDetailViewModel::open resets the
    // id to make this run again.
    if (myUserId_ && !myUserId_->isEmpty())
        co_return;
    try {
        auto reading = services_.chatRepository->currentUserId();
        const QString id = co_await std::move(reading);
        // The alive check must come first, because the other conditions read members. An empty id,
        // or one that was set meanwhile to the same value, changes nothing.
        if (!*alive || isDisposed() || id.isEmpty() || myUserId_ == id)
            co_return;
        // Stored before adoptOwnUserId is called, because the direct chat's override works out the
        // peer from myUserId_ and not from its argument.
        myUserId_ = id;
        adoptOwnUserId(id);
        notifyIfActive();
    } catch (...) {
        // The user stays unknown: the direct chat's sends then carry an
        // empty sender, the group record's own id stands in for the group.
    }
}

// The shared part of learning the own id is a rebuild of the list. The direct chat overrides this
// to settle its peer first and to load its voice marks.
void ChatSessionViewModel::adoptOwnUserId(const QString&)
{
    rebuildMessages();
}

// The common path of both chats' voice sends; the caller decides permission and sender. True means
// that the pending message is in the list and the job was started, not that the message was sent.
// On refusal the recording at localPath is deleted, so a caller must not count on it after false.
QCoro::Task<bool> ChatSessionViewModel::sendVoiceAs(bool permitted, QString conversationId, QString senderId,
                                                    qint64 durationMs, QString fileName,
                                                    std::function<std::shared_ptr<QIODevice>()> openStream,
                                                    QString localPath, qint64 size)
{
    const auto uploads = services_.attachmentUpload;
    // Sizes from 1 up to and including kVoiceSizeLimit pass. An empty recording is refused like
    // one that is too large.
    if (!permitted || size < 1 || size > kVoiceSizeLimit || !uploads) {
        const std::optional<QString> path = localPath;
        auto deleting = deleteLocalTempFile(path);
        co_await std::move(deleting);
        co_return false;
    }
    // One client id goes into the pending message and the request; it is the key by which retry,
    // discard and cancel find the job later.
    const QString clientId = newClientId();
    QList<ChatMessage> withPending = messages_;
    withPending.append(voiceMessage(pendingAttachmentMessage(clientId, QStringLiteral("VOICE"), QString(), fileName,
                                                             kVoiceMimeType, size, std::nullopt, std::nullopt),
                                    durationMs, localPath));
    messages_ = withPending;
    notifyIfActive();

    AttachmentSendRequest request;
    // The request carries UTC, while the pending message keeps local time for the list.
    request.createdAt = localNow().toUTC();
    request.mimeType = kVoiceMimeType;
    request.conversationId = conversationId;
    request.fileName = fileName;
    request.clientId = clientId;
    request.senderId = senderId;
    request.type = QStringLiteral("VOICE");
    request.size = size;
    request.localPath = localPath;
    // The job receives a function that opens the recording rather than its bytes. The file must
    // therefore stay in place after this method returns.
    request.openStream = std::move(openStream);
    request.durationMs = std::max<qint64>(0, durationMs);
    startAttachmentJob(uploads, std::move(request));
    co_return true;
}

// Unlike the voice send, this appends no pending message; it checks the input and hands the
// request over. True means the job was started.
QCoro::Task<bool> ChatSessionViewModel::startVideoJobAs(bool permitted, QString conversationId, QString senderId,
                                                        QString mimeType, QString fileName, bool deleteAfter,
                                                        std::function<std::shared_ptr<QIODevice>()> openStream,
                                                        QString localPath, qint64 size,
                                                        std::shared_ptr<VideoThumbnailSource> thumbnails)
{
    const auto uploads = services_.attachmentUpload;
    // The type is lowered before the test, so "Video/MP4" passes. A size of 0 is refused, a size
    // of exactly kVideoSizeLimit is accepted.
    const bool accepted = permitted && mimeType.toLower().startsWith(QLatin1String("video/")) && size > 0 &&
                          size <= kVideoSizeLimit && uploads;
    if (!accepted) {
        // A refused video is removed only when the caller marked it for deletion; otherwise the
        // file may be the user's own and stays. For an accepted video the flag travels on in the
        // request.
        if (deleteAfter) {
            const std::optional<QString> path = localPath;
            auto deleting = deleteLocalTempFile(path);
            co_await std::move(deleting);
        }
        co_return false;
    }
    VideoJobRequest request;
    request.clientId = newClientId();
    request.conversationId = conversationId;
    request.senderId = senderId;
    request.fileName = fileName;
    request.mimeType = mimeType;
    request.size = size;
    request.openStream = std::move(openStream);
    request.localPath = localPath;
    request.deleteAfter = deleteAfter;
    startDetached(uploads->startVideoJob(std::move(request), std::move(thumbnails)), logTag(),
                  QStringLiteral("video job"));
    co_return true;
}

QCoro::Task<bool> ChatDetailViewModel::sendStagedAttachment(std::optional<QString> caption)
{
    if (!stagedAttachment_)
        co_return false;
    // A copy is needed because sendAttachment clears the staged attachment while its values are
    // still in use.
    const StagedAttachment staged = *stagedAttachment_;
    // A refused attachment stays staged, since nothing has been cleared yet. Content of exactly
    // kStagedSizeLimit bytes still passes.
    if (staged.bytes.isEmpty() || staged.fileName.isEmpty() || staged.mimeType.isEmpty() ||
        staged.bytes.size() > kStagedSizeLimit)
        co_return false;
    // sendAttachment takes height before width. Both have the same type, so swapping them would
    // compile without a warning.
    auto sending =
        sendAttachment(staged.bytes, std::move(caption), staged.mimeType, staged.fileName, staged.height, staged.width);
    co_return co_await std::move(sending);
}

QCoro::Task<bool> ChatDetailViewModel::sendAttachment(QByteArray bytes, std::optional<QString> caption,
                                                      QString mimeType, QString fileName, std::optional<int> height,
                                                      std::optional<int> width)
{
    const QString conversationId = effectiveConversationId();
    if (conversationId.isEmpty())
        co_return false;
    // Fetched before the pending message is appended; a throw here leaves no entry in the list
    // that no job would ever follow.
    const std::shared_ptr<AttachmentUploadJobs> uploads = uploadJobsOrThrow();
    const QString clientId = newClientId();
    // The direct chat sends even while the own id is unknown, with an empty sender. The video send
    // is stricter and refuses.
    const QString senderId = myUserId_.value_or(QString());
    const QString type = attachmentTypeOf(mimeType);
    std::optional<qint64> w;
    std::optional<qint64> h;
    // Widens the int to the 64-bit field. A missing width stays missing and is not turned into
    // zero.
    if (width)
        w = *width;
    if (height)
        h = *height;
    QList<ChatMessage> withPending = messages_;
    withPending.append(
        pendingAttachmentMessage(clientId, type, caption.value_or(QString()), fileName, mimeType, bytes.size(), w, h));
    messages_ = withPending;
    notifyIfActive();
    // The staged attachment is cleared once its message is in the list. Any early return above
    // leaves it staged.
    clearStagedAttachment();

    AttachmentSendRequest request;
    request.createdAt = localNow().toUTC();
    request.mimeType = mimeType;
    request.conversationId = conversationId;
    request.fileName = fileName;
    request.clientId = clientId;
    request.senderId = senderId;
    request.type = type;
    // The bytes are moved out here, so their size had to be read earlier, for the pending message.
    request.data = std::move(bytes);
    request.text = caption;
    request.width = w;
    request.height = h;
    startAttachmentJob(uploads, std::move(request));
    co_return true;
}

QCoro::Task<bool> ChatDetailViewModel::sendVoiceMessage(qint64 durationMs, QString fileName,
                                                        std::function<std::shared_ptr<QIODevice>()> openStream,
                                                        QString localPath, qint64 size)
{
    // An empty id is not rejected here but passed on as a missing permission, so that sendVoiceAs
    // also deletes the recording.
    const QString conversationId = effectiveConversationId();
    return sendVoiceAs(!conversationId.isEmpty(), conversationId, myUserId_.value_or(QString()), durationMs,
                       std::move(fileName), std::move(openStream), std::move(localPath), size);
}

// ---------------------------------------------------------------- group

bool GroupChatViewModel::canSendMessages() const
{
    // The lock comes before the role check, so in a locked group even the owner and the admins
    // cannot send.
    if (group_->lockedAt)
        return false;
    return group_.isOwnerOrAdmin() || group_->settings.sendMessages == GroupPermission::Everyone;
}

// Sends the staged attachment together with its caption, mentions and reply. The list gets one
// pending message that holds all of it, and the job gets a request with the same client id.
QCoro::Task<bool> GroupChatViewModel::sendAttachment(std::optional<QString> caption, bool mentionAll,
                                                     QStringList mentionUserIds, std::optional<ChatMessage> replyTo,
                                                     std::optional<QString> replySenderName)
{
    const std::optional<QString> senderId = ownUserId();
    // A group send needs a known own id, where the direct chat would go on with an empty sender.
    if (!stagedAttachment_ || !senderId || !canSendMessages())
        co_return false;
    const StagedAttachment staged = *stagedAttachment_;
    if (staged.bytes.isEmpty() || staged.fileName.isEmpty() || staged.mimeType.isEmpty() ||
        staged.bytes.size() > kStagedSizeLimit)
        co_return false;
    const std::shared_ptr<AttachmentUploadJobs> uploads = uploadJobsOrThrow();
    const QString clientId = newClientId();
    const QString type = attachmentTypeOf(staged.mimeType);
    // Normalised once and used twice, so the pending message and the request name the same users.
    const QStringList mentions = normalizeIdList(mentionUserIds);
    std::optional<qint64> w;
    std::optional<qint64> h;
    if (staged.width)
        w = *staged.width;
    if (staged.height)
        h = *staged.height;

    // The reply and mention fields as a text send of this group carries them.
    const ChatMessage withReply = pendingTextMessage(clientId, caption.value_or(QString()), replyTo, replySenderName);
    // The attachment message supplies the file fields and the text message above the reply fields.
    // The text message is just a source to copy from and never enters the list.
    const ChatMessage attachment = pendingAttachmentMessage(
        clientId, type, caption.value_or(QString()), staged.fileName, staged.mimeType, staged.bytes.size(), w, h);
    // The merge works on a copy of the fields, from which the final message is then built.
    ChatMessage::Fields f = attachment.fields();
    f.setMentionedUserIds(mentions);
    f.mentionsAll = mentionAll;
    f.setReplyToId(withReply->replyToId());
    f.setReplySenderName(withReply->replySenderName());
    f.setReplyContent(withReply->replyContent());
    f.setReplyType(withReply->replyType());
    f.setReplyMediaUrl(withReply->replyMediaUrl());
    f.setReplyAttachmentId(withReply->replyAttachmentId());
    f.setReplyMimeType(withReply->replyMimeType());
    f.setReplyFileSize(withReply->replyFileSize());
    f.setReplyWidth(withReply->replyWidth());
    f.setReplyHeight(withReply->replyHeight());
    f.setReplyDurationMs(withReply->replyDurationMs());
    f.setReplyFileName(withReply->replyFileName());
    QList<ChatMessage> withPending = messages_;
    withPending.append(ChatMessage(std::move(f)));
    messages_ = withPending;
    notifyIfActive();
    clearStagedAttachment();

    AttachmentSendRequest request;
    request.createdAt = localNow().toUTC();
    request.mimeType = staged.mimeType;
    request.conversationId = conversationId_;
    request.fileName = staged.fileName;
    request.clientId = clientId;
    request.senderId = *senderId;
    request.type = type;
    request.data = staged.bytes;
    request.size = staged.bytes.size();
    request.text = caption;
    request.width = w;
    request.height = h;
    // The request names the replied message by id alone. The sender name, content and media copied
    // above serve the local preview in the pending message.
    if (replyTo)
        request.replyToId = (*replyTo)->id;
    request.mentionUserIds = mentions;
    request.mentionAll = mentionAll;
    startAttachmentJob(uploads, std::move(request));
    co_return true;
}

QCoro::Task<bool> GroupChatViewModel::sendVideo(QString mimeType, QString fileName, bool deleteAfter,
                                                std::function<std::shared_ptr<QIODevice>()> openStream,
                                                QString localPath, qint64 size)
{
    const std::optional<QString> senderId = ownUserId();
    // Without an own id the sender falls back to an empty string, but permission is then false as
    // well, so that value does not reach a request. A refused file is deleted only if deleteAfter
    // is set.
    return startVideoJobAs(canSendMessages() && senderId, conversationId_, senderId.value_or(QString()),
                           std::move(mimeType), std::move(fileName), deleteAfter, std::move(openStream),
                           std::move(localPath), size, videoThumbnails_);
}

QCoro::Task<bool> GroupChatViewModel::sendVoiceMessage(qint64 durationMs, QString fileName,
                                                       std::function<std::shared_ptr<QIODevice>()> openStream,
                                                       QString localPath, qint64 size)
{
    const std::optional<QString> senderId = ownUserId();
    // Lacking permission or an own id makes sendVoiceAs delete the recording and answer false.
    return sendVoiceAs(canSendMessages() && senderId, conversationId_, senderId.value_or(QString()), durationMs,
                       std::move(fileName), std::move(openStream), std::move(localPath), size);
}

// Takes a failed message off the list without suspending and without a call to the server. The
// jobs are asked first to drop its key, then the entry goes.
void GroupChatViewModel::removeFailedUpload(const ChatMessage& message)
{
    if (services_.attachmentUpload)
        services_.attachmentUpload->cancelIfStale(uploadKeyOf(message));
    const QString id = message->id;
    const std::optional<QString> clientId = message->clientId;
    QList<ChatMessage> kept = messages_;
    kept.removeIf([&](const ChatMessage& shown) {
        // The same rule as in cancelUploadAndDelete: an empty id or client id matches nothing, so
        // other messages without one stay.
        return (!id.isEmpty() && shown->id == id) || (clientId && !clientId->isEmpty() && shown->clientId == clientId);
    });
    messages_ = kept;
    notifyIfActive();
}

}  // namespace quillo
