/*
 * Turns chat actions into REST calls through ApiClient and hands the answers back as ChatMessage
 * records or small result values. Fetched lists of message DTOs go through toChatMessages, which
 * adds the own user id and avatar addresses. Answers to a send, forward or edit start from
 * fieldsFromAnswer, and the calling method then fills the gaps. A send also starts a detached
 * socket leg that shares one flag with the REST call. Signed file addresses are cached under an
 * account id and a generation number, which clearSignedFileUrls resets and raises.
 */
#include "lib/transport/repositories/chat_repository.h"

#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/models/json_reader.h"
#include "lib/models/message_list_rules.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/api/media_urls.h"
#include "lib/transport/stores/secure_store.h"

#include <QUuid>

namespace quillo {

namespace {

const QString kEnglish = QStringLiteral("en");

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

std::optional<ExternalMediaDto> networkMediaOnly(std::optional<ExternalMediaDto> media)
{
    if (media) {
        media->url = acceptServerMediaUrl(media->url);
        media->previewUrl = acceptServerMediaUrl(media->previewUrl);
    }
    return media;
}

// The socket body of a send: conversationId, clientId, type, then content,
// attachmentId, durationMs, replyToId when given, then the normalised
// mentions and mentionAll when the list is not empty or mention-all is on.
QJsonObject messageSendSocketBody(const QString& conversationId, const SendMessageRequest& request)
{
    // The REST call takes the conversation id as a separate argument; on the socket it has to
    // travel inside the body. The client id comes from the same request, so both roads name the
    // same message.
    QJsonObject body = request.toJson();
    body.insert(QStringLiteral("conversationId"), conversationId);
    return body;
}

// A server's message DTO with the media addresses it names reduced to those
// the app loads from the network (acceptServerMediaUrl).
MessageDto withServerMediaOnly(MessageDto message)
{
    message.externalMedia = networkMediaOnly(std::move(message.externalMedia));
    if (message.replyTo)
        message.replyTo->externalMedia = networkMediaOnly(std::move(message.replyTo->externalMedia));
    return message;
}

// What the socket leg of one send needs, copied, so that it may outlive the
// call that started it.
struct SocketLeg {
    // Shared owners, so the services stay alive while the detached leg waits, even if the
    // repository is gone by then.
    std::shared_ptr<SocketService> socket;
    std::shared_ptr<SecureStore> store;
    std::shared_ptr<ApiBaseUrlSource> endpoint;
    // Set once the REST call has completed, with an answer or an error.
    std::shared_ptr<bool> answered;
    QJsonObject body;
};

// Returns at once when the socket is up, without reading the store. Otherwise it reads the access
// token, then the base URL, and connects with an empty string for either one that is absent. The
// shared pointers are taken by value because a coroutine keeps value parameters in its frame,
// which holds the services across the waits.
QCoro::Task<void> connectSocket(std::shared_ptr<SocketService> socket, std::shared_ptr<SecureStore> store,
                                std::shared_ptr<ApiBaseUrlSource> endpoint)
{
    if (socket->isConnected())
        co_return;
    try {
        auto readToken = store->read(QString::fromLatin1(session_key::kAccessToken));
        const std::optional<QString> token = co_await std::move(readToken);
        QString baseUrl;
        if (endpoint) {
            auto readBase = endpoint->apiBaseUrl();
            baseUrl = co_await std::move(readBase);
        }
        auto connecting = socket->connect(token.value_or(QString()), baseUrl);
        co_await std::move(connecting);
    } catch (...) {
        // The socket is a second road; its failures never reach the caller.
    }
}

QCoro::Task<void> runSocketLeg(SocketLeg leg)
{
    try {
        auto connecting = connectSocket(leg.socket, leg.store, leg.endpoint);
        co_await std::move(connecting);
        // The flag is read after the wait for the connection, not before: if connecting takes 3 s
        // and the REST call ends after 1 s, the flag is already true and nothing is emitted. A
        // failed connect also ends up here, because connectSocket swallows its errors, so
        // isConnected has to be asked again.
        if (!*leg.answered && leg.socket->isConnected())
            leg.socket->emitMessageSend(leg.body);
    } catch (...) {
        // Not connected, a failed connect or a failed emit: the REST answer decides.
    }
}

std::optional<QString> textOf(const QJsonValue& value)
{
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// Only JSON numbers get as far as readIntFlexible: 2048 is passed on, while the string "2048"
// gives none.
std::optional<qint64> integerOf(const QJsonValue& value)
{
    return value.isDouble() ? readIntFlexible(value) : std::nullopt;
}

// The parts of a built message every answer gives the same way.
ChatMessage::Fields fieldsFromAnswer(const ServerMessage& answer)
{
    ChatMessage::Fields f;
    // Fixed as own and sent, so this fits only answers to the user's own send, forward or edit.
    // Id, sender, creation time, content, client id, attachment id and duration are left to the
    // callers, whose fallbacks differ.
    f.isMine = true;
    f.sendState = MessageSendState::Sent;
    f.type = answer.type;
    f.seq = answer.seq;
    f.setEditedAt(answer.editedAt);
    f.setMetadata(answer.metadata);
    f.setMentionedUserIds(answer.mentionedUserIds);
    f.mentionsAll = answer.mentionsAll;
    if (answer.attachment.isObject()) {
        const QJsonObject attachment = answer.attachment.toObject();
        f.setMimeType(textOf(attachment.value(QStringLiteral("mimeType"))));
        f.setFileSize(integerOf(attachment.value(QStringLiteral("size"))));
    }
    return f;
}

// The pinned list's raw items as message DTOs, in the server's order.
QList<MessageDto> messageDtosOf(const MessagePage& page)
{
    QList<MessageDto> items;
    items.reserve(page.items.size());
    for (const QJsonObject& item : page.items)
        items.append(messageDtoFromJson(item));
    return items;
}

}  // namespace

// The endpoint may be null: apiBaseUrl and connectSocket then work with an empty base URL. The
// socket, the API client and the store are dereferenced directly, so they must be set. An empty
// newId is replaced by newUuid, so forwardMessage can call newId_ without testing it.
ChatRepository::ChatRepository(std::shared_ptr<SocketService> socket, std::shared_ptr<ApiClient> api,
                               std::shared_ptr<SecureStore> store, std::shared_ptr<ApiBaseUrlSource> endpoint,
                               IdGenerator newId)
    : socket_(std::move(socket)), api_(std::move(api)), store_(std::move(store)), endpoint_(std::move(endpoint)),
      newId_(newId ? std::move(newId) : IdGenerator(&newUuid))
{
}

QCoro::Task<QString> ChatRepository::currentUserId()
{
    auto read = readCurrentUserId(*store_);
    const std::optional<QString> id = co_await std::move(read);
    co_return id.value_or(QString());
}

QCoro::Task<QString> ChatRepository::apiBaseUrl()
{
    if (!endpoint_)
        co_return QString();
    auto read = endpoint_->apiBaseUrl();
    co_return co_await std::move(read);
}

// The own user id and the base URL are read once, before the loop, so every message of one list is
// built against the same account and address. With orderBySeq false the input order survives,
// which the pinned and shared lists rely on.
QCoro::Task<QList<ChatMessage>> ChatRepository::toChatMessages(QList<MessageDto> messages, bool orderBySeq)
{
    auto who = currentUserId();
    const QString ownUserId = co_await std::move(who);
    auto base = apiBaseUrl();
    const QString baseUrl = co_await std::move(base);
    QList<ChatMessage> built;
    built.reserve(messages.size());
    for (const MessageDto& raw : messages) {
        const MessageDto dto = withServerMediaOnly(raw);
        // A sender who is missing or marked deleted gets no avatar address, even when the DTO
        // still names one.
        std::optional<QString> avatar;
        if (dto.sender && !dto.sender->deletedAt)
            avatar = absoluteAvatarUrl(dto.sender->avatarUrl, baseUrl);
        built.append(chatMessageFromDto(dto, ownUserId, avatar));
    }
    if (orderBySeq)
        orderMessagesBySeq(built);
    co_return built;
}

QCoro::Task<QList<ChatMessage>> ChatRepository::fetchMessages(QString conversationId, qint64 limit,
                                                              std::optional<QString> before,
                                                              std::optional<QString> after,
                                                              std::optional<QString> around)
{
    auto call = api_->getMessages(conversationId, before, after, around, limit);
    const MessagePageDto page = co_await std::move(call);
    auto mapping = toChatMessages(page.items, true);
    co_return co_await std::move(mapping);
}

QCoro::Task<SharedContentPage> ChatRepository::fetchSharedPage(QString conversationId, SharedKind kind,
                                                               std::optional<QString> before)
{
    auto call = api_->listSharedContent(conversationId, sharedKindWireText(kind), before, kSharedPageLimit);
    const SharedContentPageDto dto = co_await std::move(call);
    QList<MessageDto> messages;
    messages.reserve(dto.items.size());
    for (const QJsonObject& item : dto.items)
        messages.append(messageDtoFromJson(item));
    // Not sorted by sequence: nextCursor belongs to the order the server gave, and callers pass it
    // back as `before` for the next page.
    auto mapping = toChatMessages(messages, false);
    SharedContentPage page;
    page.items = co_await std::move(mapping);
    page.nextCursor = dto.nextCursor;
    co_return page;
}

QCoro::Task<ChatMessage> ChatRepository::sendMessage(QString clientId, std::optional<QString> content,
                                                     QString conversationId, std::optional<QString> replyToId,
                                                     QString senderId, SendOptions options)
{
    SendMessageRequest request;
    request.clientId = clientId;
    request.type = options.type;
    request.content = content;
    request.attachmentId = options.attachmentId;
    request.durationMs = options.durationMs;
    request.replyToId = replyToId;
    request.mentionUserIds = normalizeIdList(options.mentionUserIds);
    request.mentionAll = options.mentionAll;

    // The post is on its way before the socket leg looks at the connection.
    auto rest = api_->sendMessage(conversationId, request);
    SocketLeg leg{socket_, store_, endpoint_, std::make_shared<bool>(false),
                  messageSendSocketBody(conversationId, request)};
    // Copied out before the move: after std::move(leg) the struct's own pointer is empty, and the
    // flag still has to be set below.
    const std::shared_ptr<bool> answered = leg.answered;
    startDetached(runSocketLeg(std::move(leg)), QStringLiteral("Socket.IO"), QStringLiteral("message:send"));

    std::optional<ServerMessage> answer;
    // The error is held rather than left to propagate, so that the flag is set on both outcomes.
    // Otherwise a leg still connecting could send a message after the caller has been told that it
    // failed.
    std::exception_ptr error;
    try {
        answer = co_await std::move(rest);
    } catch (...) {
        error = std::current_exception();
    }
    *answered = true;
    if (error)
        std::rethrow_exception(error);

    ChatMessage::Fields f = fieldsFromAnswer(*answer);
    // The server's values win and the request's own fill the gaps: with no id in the answer the
    // message takes clientId, with no sender it takes senderId. Content is tested for presence, so
    // an empty string from the server is kept.
    f.id = answer->id.isEmpty() ? clientId : answer->id;
    f.senderId = answer->senderId.value_or(senderId);
    f.createdAt = timeOrNow(answer->createdAt);
    f.content = answer->content ? *answer->content : content.value_or(QString());
    f.clientId = answer->clientId ? answer->clientId : std::optional<QString>(clientId);
    f.setAttachmentId(answer->attachmentId ? answer->attachmentId : options.attachmentId);
    f.setDurationMs(answer->durationMs ? answer->durationMs : options.durationMs);
    co_return ChatMessage(std::move(f));
}

void ChatRepository::sendTyping(const QString& conversationId, bool isTyping)
{
    socket_->sendTyping(conversationId, isTyping);
}

QCoro::Task<void> ChatRepository::ensureSocketConnected()
{
    auto connecting = connectSocket(socket_, store_, endpoint_);
    co_await std::move(connecting);
}

QCoro::Task<ChatMessage> ChatRepository::forwardMessage(QString targetConversationId, QString sourceMessageId)
{
    const QString clientId = newId_();
    const std::optional<QString> lang = kEnglish;
    auto call = api_->forwardMessage(targetConversationId, ClientMessageRef{clientId, sourceMessageId}, lang);
    const ServerMessage answer = co_await std::move(call);
    auto who = currentUserId();
    const QString ownUserId = co_await std::move(who);

    ChatMessage::Fields f = fieldsFromAnswer(answer);
    // Drops the mentions fieldsFromAnswer has just copied; both resets must come after that call
    // or the answer's values would stay.
    f.setMentionedUserIds({});
    f.mentionsAll = false;
    f.id = answer.id.isEmpty() ? clientId : answer.id;
    f.senderId = answer.senderId.value_or(ownUserId);
    f.createdAt = timeOrNow(answer.createdAt);
    f.content = answer.content.value_or(QString());
    f.clientId = answer.clientId ? answer.clientId : std::optional<QString>(clientId);
    f.setAttachmentId(answer.attachmentId);
    f.setDurationMs(answer.durationMs);
    co_return ChatMessage(std::move(f));
}

QCoro::Task<ChatMessage> ChatRepository::editMessage(QString content, QString messageId, EditOptions options)
{
    MessageEditRequest request;
    request.content = content;
    request.mentionUserIds = options.mentionUserIds;
    request.mentionAll = options.mentionAll;
    request.includeMentions = options.includeMentions;
    auto call = api_->editMessage(messageId, request);
    const ServerMessage answer = co_await std::move(call);

    ChatMessage::Fields f = fieldsFromAnswer(answer);
    f.id = answer.id.isEmpty() ? messageId : answer.id;
    f.senderId = answer.senderId.value_or(QString());
    f.createdAt = timeOrNow(answer.createdAt);
    f.content = answer.content.value_or(content);
    f.clientId = answer.clientId;
    f.setAttachmentId(answer.attachmentId);
    f.setDurationMs(answer.durationMs);
    // Overrides the value set by fieldsFromAnswer. When the answer has no edit time, the device's
    // current time is used, so an edited message always has one.
    f.setEditedAt(answer.editedAt ? answer.editedAt : std::optional<QDateTime>(QDateTime::currentDateTime()));
    co_return ChatMessage(std::move(f));
}

QCoro::Task<void> ChatRepository::deleteMessage(QString messageId)
{
    const std::optional<QString> lang = kEnglish;
    auto call = api_->deleteMessage(messageId, lang);
    co_await std::move(call);
}

QCoro::Task<QList<ChatMessage>> ChatRepository::listPinned(QString conversationId)
{
    auto call = api_->listPinnedMessages(conversationId);
    const MessagePage page = co_await std::move(call);
    auto mapping = toChatMessages(messageDtosOf(page), false);
    co_return co_await std::move(mapping);
}

QCoro::Task<QList<ChatMessage>> ChatRepository::setMessagePinned(QString messageId, bool pinned)
{
    auto call = pinned ? api_->pinMessage(messageId) : api_->unpinMessage(messageId);
    const MessagePage page = co_await std::move(call);
    auto mapping = toChatMessages(messageDtosOf(page), false);
    co_return co_await std::move(mapping);
}

QCoro::Task<QList<ReactionDetail>> ChatRepository::listReactions(QString messageId)
{
    const std::optional<QString> lang = kEnglish;
    auto call = api_->listMessageReactions(messageId, lang);
    co_return co_await std::move(call);
}

// The emoji comes first here, while the API call takes the message id first; both are strings, so
// a swap would still compile.
QCoro::Task<QList<ReactionCountDto>> ChatRepository::addReaction(QString emoji, QString messageId)
{
    const std::optional<QString> lang = kEnglish;
    auto call = api_->addMessageReaction(messageId, ReactionRequest{emoji}, lang);
    const MessageReactions answer = co_await std::move(call);
    co_return answer.reactions;
}

QCoro::Task<QList<ReactionCountDto>> ChatRepository::removeReaction(QString messageId)
{
    const std::optional<QString> lang = kEnglish;
    auto call = api_->removeMessageReaction(messageId, lang);
    const MessageReactions answer = co_await std::move(call);
    co_return answer.reactions;
}

QCoro::Task<std::optional<qint64>> ChatRepository::markRead(QString conversationId, QString lastReadMessageId)
{
    const std::optional<QString> lang = kEnglish;
    auto call = api_->markConversationRead(conversationId, ReadReceiptRequest{lastReadMessageId}, lang);
    const ReadReceiptDto answer = co_await std::move(call);
    co_return answer.unreadCount;
}

QCoro::Task<std::optional<QString>> ChatRepository::signedFileUrl(QString fileId)
{
    try {
        // The account is read on each lookup, so a change of user is noticed here even if no reset
        // ran in between.
        auto who = currentUserId();
        const QString account = co_await std::move(who);
        if (account != signedUrlsAccount_) {
            // Clearing comes first because it also empties signedUrlsAccount_. The other way round
            // the new account id would be lost, and the next lookup would clear the cache again.
            clearSignedFileUrls();
            signedUrlsAccount_ = account;
        }
        const auto cached = signedUrls_.constFind(fileId);
        if (cached != signedUrls_.constEnd() && appClock().now() < cached->staleAt) {
            const QString url = cached->url;
            co_return url;
        }
        // Taken before the wait. If the cache is cleared meanwhile, say from generation 4 to 5,
        // the address still goes back to this caller but is not stored, so old answers do not
        // refill a reset cache.
        const quint64 generation = signedUrlsGeneration_;
        auto call = api_->getFileUrl(fileId);
        const SignedFileUrl signedUrl = co_await std::move(call);
        if (signedUrl.url.isEmpty())
            co_return std::nullopt;
        if (generation == signedUrlsGeneration_ && account == signedUrlsAccount_)
            storeSignedFileUrl(fileId, signedUrl);
        co_return signedUrl.url;
    } catch (...) {
        // The address is optional: the caller shows the file without it.
    }
    co_return std::nullopt;
}

void ChatRepository::storeSignedFileUrl(const QString& fileId, const SignedFileUrl& answer)
{
    using namespace std::chrono;
    constexpr seconds kExpiryMargin{30};
    constexpr minutes kNoExpiryLifetime{55};
    const microseconds now = appClock().now();
    CachedFileUrl entry{answer.url, now + kNoExpiryLifetime};
    if (answer.expiresAt) {
        // The server's expiry is a wall time; it becomes a point on the app's
        // clock once, here, so that the check above needs no wall time.
        const qint64 leftMs = QDateTime::currentDateTimeUtc().msecsTo(*answer.expiresAt);
        // With 10 minutes left, leftMs is 600000 and the entry goes stale after 570 s. With 20 s
        // left, staleAt lies 10 s in the past, so the next lookup fetches again.
        entry.staleAt = now + milliseconds(leftMs) - kExpiryMargin;
    }
    // An id already stored keeps its place in the order, so it is not listed twice and
    // signedUrlOrder_ and signedUrls_ hold the same ids. With 200 ids stored, the next new one
    // first pushes out the one at the front.
    if (!signedUrls_.contains(fileId)) {
        if (signedUrlOrder_.size() >= kSignedFileUrlLimit)
            signedUrls_.remove(signedUrlOrder_.takeFirst());
        signedUrlOrder_.append(fileId);
    }
    signedUrls_.insert(fileId, entry);
}

void ChatRepository::clearSignedFileUrls()
{
    signedUrls_.clear();
    signedUrlOrder_.clear();
    signedUrlsAccount_.clear();
    // Lookups still waiting for the server compare against this number; raising it keeps their
    // results out of the cache even if the same account signs in again.
    ++signedUrlsGeneration_;
}

}  // namespace quillo
