// The endpoint rows of conversations, messages and search.
#include "lib/transport/api/api_call_builder.h"
#include "lib/transport/api/api_client.h"

namespace quillo {

using api_call::make;
using api_call::path;
using api_call::query;
using api_call::value;

// The optionals are taken by value, so the coroutine frame owns them until the task ends; with
// references, a caller's temporary could be gone once the call suspends. Each filter passes
// through value() to become something query() accepts.
QCoro::Task<ConversationListPageDto> HttpApiClient::listConversations(std::optional<QString> cursor,
                                                                      std::optional<qint64> limit,
                                                                      std::optional<QString> type,
                                                                      std::optional<QString> filter,
                                                                      std::optional<QString> lang)
{
    ApiCall built = make("GET", QStringLiteral("/api/conversations"), lang);
    query(built, "cursor", value(cursor));
    query(built, "limit", value(limit));
    query(built, "type", value(type));
    query(built, "filter", value(filter));
    // The parser handed over here fixes the result type of the row. Awaiting inside the co_return
    // keeps the local call object alive in the coroutine frame until the reply has been turned
    // into the page.
    co_return co_await sendForObject(built, &conversationListPageDtoFromJson);
}

// The id is joined to a prefix that already ends in a slash, so "c1" gives /api/conversations/c1.
// deleteConversation uses the same path, and only the verb tells the two apart.
QCoro::Task<ConversationDetailDto> HttpApiClient::getConversation(QString conversationId, std::optional<QString> lang)
{
    ApiCall built = make("GET", path("/api/conversations/", conversationId), lang);
    co_return co_await sendForObject(built, &conversationDetailDtoFromJson);
}

// Returns the same type through the same parser as getConversation, so the type alone does not
// tell a caller which of the two requests filled it. The suffix brings its own leading slash: "c1"
// gives /api/conversations/c1/summary.
QCoro::Task<ConversationDetailDto> HttpApiClient::getConversationSummary(QString conversationId,
                                                                         std::optional<QString> lang)
{
    ApiCall built = make("GET", path("/api/conversations/", conversationId, "/summary"), lang);
    co_return co_await sendForObject(built, &conversationDetailDtoFromJson);
}

// The user goes in the JSON body, the fourth argument of make(), and the path stays a fixed
// literal. The result is a ConversationDto, not the detail type that getConversation gives.
QCoro::Task<ConversationDto> HttpApiClient::openDirectConversation(UserIdRequest request, std::optional<QString> lang)
{
    ApiCall built = make("POST", QStringLiteral("/api/conversations/direct"), lang, request.toJson());
    co_return co_await sendForObject(built, &conversationDtoFromJson);
}

// No body is sent: the verb carries the new state. PUT on the /pin path sets it and DELETE on the
// same path, in unpinConversation, clears it, so the two paths must stay equal.
QCoro::Task<PinResult> HttpApiClient::pinConversation(QString conversationId, std::optional<QString> lang)
{
    ApiCall built = make("PUT", path("/api/conversations/", conversationId, "/pin"), lang);
    co_return co_await sendForObject(built, &PinResult::fromJson);
}

// Mirrors pinConversation and returns the same PinResult, which lets a caller handle both outcomes
// with one piece of code.
QCoro::Task<PinResult> HttpApiClient::unpinConversation(QString conversationId, std::optional<QString> lang)
{
    ApiCall built = make("DELETE", path("/api/conversations/", conversationId, "/pin"), lang);
    co_return co_await sendForObject(built, &PinResult::fromJson);
}

// Unlike pinning, muting has details to send, so the request goes along as a JSON body.
// unmuteConversation needs none and tells the server everything by verb and path.
QCoro::Task<MuteResult> HttpApiClient::muteConversation(QString conversationId, MuteRequest request,
                                                        std::optional<QString> lang)
{
    ApiCall built = make("PUT", path("/api/conversations/", conversationId, "/mute"), lang, request.toJson());
    co_return co_await sendForObject(built, &MuteResult::fromJson);
}

// Gives back a MuteResult just as muteConversation does, so the state after either call is read in
// the same way.
QCoro::Task<MuteResult> HttpApiClient::unmuteConversation(QString conversationId, std::optional<QString> lang)
{
    ApiCall built = make("DELETE", path("/api/conversations/", conversationId, "/mute"), lang);
    co_return co_await sendForObject(built, &MuteResult::fromJson);
}

// The reply to this DELETE is parsed and returned, in contrast to deleteMessage, which ignores its
// reply. A reply the parser cannot read therefore matters here.
QCoro::Task<DeleteConversationResult> HttpApiClient::deleteConversation(QString conversationId,
                                                                        std::optional<QString> lang)
{
    ApiCall built = make("DELETE", path("/api/conversations/", conversationId), lang);
    co_return co_await sendForObject(built, &DeleteConversationResult::fromJson);
}

// The selection is turned into JSON before the first suspension, so the request holds the choice
// as it was when the coroutine ran up to the send.
QCoro::Task<ConversationWallpaperChange> HttpApiClient::setConversationWallpaper(QString conversationId,
                                                                                 ChatWallpaperSelection selection,
                                                                                 std::optional<QString> lang)
{
    ApiCall built = make("PUT", path("/api/conversations/", conversationId, "/wallpaper"), lang, selection.toJson());
    co_return co_await sendForObject(built, &ConversationWallpaperChange::fromJson);
}

// What gets marked is decided by the request body alone; the row adds no position or time of its
// own. The receipt in the reply is handed back to the caller.
QCoro::Task<ReadReceiptDto> HttpApiClient::markConversationRead(QString conversationId, ReadReceiptRequest request,
                                                                std::optional<QString> lang)
{
    ApiCall built = make("POST", path("/api/conversations/", conversationId, "/read"), lang, request.toJson());
    co_return co_await sendForObject(built, &readReceiptDtoFromJson);
}

// Takes no language, so make() is called with just the verb and the path. The before, after and
// around positions are forwarded as given, with no check here on how they are combined; that
// choice rests with the caller.
QCoro::Task<MessagePageDto> HttpApiClient::getMessages(QString conversationId, std::optional<QString> before,
                                                       std::optional<QString> after, std::optional<QString> around,
                                                       std::optional<qint64> limit)
{
    ApiCall built = make("GET", path("/api/conversations/", conversationId, "/messages"));
    query(built, "before", value(before));
    query(built, "after", value(after));
    query(built, "around", value(around));
    query(built, "limit", value(limit));
    co_return co_await sendForObject(built, &messagePageDtoFromJson);
}

// Shares its path with getMessages and differs by verb and body.
QCoro::Task<ServerMessage> HttpApiClient::sendMessage(QString conversationId, SendMessageRequest request)
{
    // The explicit std::nullopt fills the language slot, since the body comes after it in the
    // argument list of make(). Leaving it out would put the JSON object in the wrong position.
    ApiCall built =
        make("POST", path("/api/conversations/", conversationId, "/messages"), std::nullopt, request.toJson());
    co_return co_await sendForObject(built, &ServerMessage::fromJson);
}

// The conversation is named in the path and the message reference travels in the body. The result
// is a ServerMessage, as from sendMessage, so a forwarded message can be taken in along the same
// route as a newly sent one.
QCoro::Task<ServerMessage> HttpApiClient::forwardMessage(QString conversationId, ClientMessageRef request,
                                                         std::optional<QString> lang)
{
    ApiCall built =
        make("POST", path("/api/conversations/", conversationId, "/messages/forward"), lang, request.toJson());
    co_return co_await sendForObject(built, &ServerMessage::fromJson);
}

// Has no cursor or limit to pass. It yields a MessagePage, a different type from the
// MessagePageDto of getMessages, and the same one that pinMessage and unpinMessage return.
QCoro::Task<MessagePage> HttpApiClient::listPinnedMessages(QString conversationId)
{
    ApiCall built = make("GET", path("/api/conversations/", conversationId, "/pinned-messages"));
    co_return co_await sendForObject(built, &MessagePage::fromJson);
}

// A message is addressed by its own id, without the conversation it belongs to. As in sendMessage,
// std::nullopt holds the place of the language so that the body lands in the fourth argument.
QCoro::Task<ServerMessage> HttpApiClient::editMessage(QString messageId, MessageEditRequest request)
{
    ApiCall built = make("PATCH", path("/api/messages/", messageId), std::nullopt, request.toJson());
    co_return co_await sendForObject(built, &ServerMessage::fromJson);
}

// Uses send() because there is no result to parse. The await still matters: the task finishes only
// after send() has, so a caller that awaits it can order further work behind the deletion.
QCoro::Task<void> HttpApiClient::deleteMessage(QString messageId, std::optional<QString> lang)
{
    ApiCall built = make("DELETE", path("/api/messages/", messageId), lang);
    co_await send(built);
}

// The reply is a whole page, not just the message that was pinned, and has the type
// listPinnedMessages returns.
QCoro::Task<MessagePage> HttpApiClient::pinMessage(QString messageId)
{
    ApiCall built = make("PUT", path("/api/messages/", messageId, "/pin"));
    co_return co_await sendForObject(built, &MessagePage::fromJson);
}

// The exact counterpart of pinMessage: same path and result type, with DELETE in place of PUT.
QCoro::Task<MessagePage> HttpApiClient::unpinMessage(QString messageId)
{
    ApiCall built = make("DELETE", path("/api/messages/", messageId, "/pin"));
    co_return co_await sendForObject(built, &MessagePage::fromJson);
}

// sendForList() takes a parser for one element and builds the QList from it, so
// ReactionDetail::fromJson sees a single reaction at a time, not the whole reply.
QCoro::Task<QList<ReactionDetail>> HttpApiClient::listMessageReactions(QString messageId, std::optional<QString> lang)
{
    ApiCall built = make("GET", path("/api/messages/", messageId, "/reactions"), lang);
    co_return co_await sendForList(built, &ReactionDetail::fromJson);
}

// The reaction is in the body, not in the path. The reply is the message's MessageReactions, which
// removeMessageReaction returns too.
QCoro::Task<MessageReactions> HttpApiClient::addMessageReaction(QString messageId, ReactionRequest request,
                                                                std::optional<QString> lang)
{
    ApiCall built = make("PUT", path("/api/messages/", messageId, "/reactions"), lang, request.toJson());
    co_return co_await sendForObject(built, &MessageReactions::fromJson);
}

// Neither the arguments nor the request say which reaction to remove; the message id is all that
// is sent besides the language.
QCoro::Task<MessageReactions> HttpApiClient::removeMessageReaction(QString messageId, std::optional<QString> lang)
{
    ApiCall built = make("DELETE", path("/api/messages/", messageId, "/reactions"), lang);
    co_return co_await sendForObject(built, &MessageReactions::fromJson);
}

QCoro::Task<SearchResponse> HttpApiClient::search(std::optional<QString> q, std::optional<QString> lang)
{
    ApiCall built = make("GET", QStringLiteral("/api/search"), lang);
    query(built, "q", value(q));
    // The limit is fixed in the row, so a caller can't ask for more than 10. The signature also
    // has no cursor, which means there is no way to request a following page through this method.
    query(built, "limit", 10);
    co_return co_await sendForObject(built, &SearchResponse::fromJson);
}

// Leaving conversationId empty is allowed by the signature, so one method serves a search with or
// without a given conversation.
QCoro::Task<MessageSearchPageDto> HttpApiClient::searchMessages(std::optional<QString> q,
                                                                std::optional<QString> conversationId,
                                                                std::optional<QString> before,
                                                                std::optional<QString> lang)
{
    ApiCall built = make("GET", QStringLiteral("/api/search/messages"), lang);
    query(built, "q", value(q));
    query(built, "conversationId", value(conversationId));
    query(built, "before", value(before));
    // The size is fixed at 20 and not open to the caller, who can move to another page only
    // through the before argument.
    query(built, "limit", 20);
    co_return co_await sendForObject(built, &messageSearchPageDtoFromJson);
}

// kind and limit are plain values that the caller must supply, so they go to query() directly;
// only the optional before needs value() first.
QCoro::Task<SharedContentPageDto> HttpApiClient::listSharedContent(QString conversationId, QString kind,
                                                                   std::optional<QString> before, qint64 limit)
{
    ApiCall built = make("GET", path("/api/conversations/", conversationId, "/shared"));
    query(built, "kind", kind);
    query(built, "before", value(before));
    query(built, "limit", limit);
    co_return co_await sendForObject(built, &SharedContentPageDto::fromJson);
}

// The path extends the one of listSharedContent by /counts, so the totals are obtained without
// fetching the content itself. No kind is passed: one reply covers them as a SharedCounts.
QCoro::Task<SharedCounts> HttpApiClient::getSharedCounts(QString conversationId, std::optional<QString> lang)
{
    ApiCall built = make("GET", path("/api/conversations/", conversationId, "/shared/counts"), lang);
    co_return co_await sendForObject(built, &SharedCounts::fromJson);
}

}  // namespace quillo
