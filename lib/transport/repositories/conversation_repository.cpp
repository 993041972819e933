/*
 * Forwards each conversation operation to the REST client and awaits its answer, keeping nothing
 * between calls. Some answers pass through whole. Others are narrowed on the way: a list page is
 * mapped from its DTO, pin and mute calls give only a time, and a delete gives only its outcome.
 * Deleting is the one operation that looks into a failure and may replace it with a typed error.
 */
#include "lib/transport/repositories/conversation_repository.h"

#include "lib/transport/api/api_client.h"
#include "lib/transport/http/http_error.h"
#include "lib/transport/repositories/repository_errors.h"

namespace quillo {

namespace {

// Status and body must both match. A 409 with another code, with no code, or with a body that is
// not a JSON object gives false, so the caller still sees the plain HttpError.
bool isOwnerMustTransfer(const HttpError& error)
{
    if (error.statusCode() != 409 || !error.data().isObject())
        return false;
    return error.data().toObject().value(QStringLiteral("code")) == QStringLiteral("OWNER_MUST_TRANSFER");
}

}  // namespace

ConversationRepository::ConversationRepository(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

// The limit comes first here but second in the client's call, and the type goes before the filter
// there. Three of these are optional texts, so a swapped pair would still compile.
QCoro::Task<ConversationListPage> ConversationRepository::listConversations(qint64 limit, std::optional<QString> cursor,
                                                                            std::optional<QString> filter,
                                                                            std::optional<QString> type,
                                                                            std::optional<QString> lang)
{
    // Each call is started in its own statement and then awaited, so no
    // temporary of the call lives across the suspension.
    auto call = api_->listConversations(cursor, limit, type, filter, lang);
    const ConversationListPageDto page = co_await std::move(call);
    co_return conversationListPageFromDto(page);
}

// Ids are taken by value, here and in the other methods, so that the coroutine owns its copy and
// does not depend on a caller's string across the wait.
QCoro::Task<ConversationDetailDto> ConversationRepository::fetchSummary(QString conversationId)
{
    auto call = api_->getConversationSummary(conversationId);
    co_return co_await std::move(call);
}

QCoro::Task<ConversationDetailDto> ConversationRepository::getConversation(QString conversationId)
{
    auto call = api_->getConversation(conversationId);
    co_return co_await std::move(call);
}

QCoro::Task<ConversationDto> ConversationRepository::openDirect(QString peerUserId)
{
    auto call = api_->openDirectConversation(UserIdRequest{peerUserId});
    co_return co_await std::move(call);
}

QCoro::Task<std::optional<QDateTime>> ConversationRepository::pin(QString conversationId)
{
    auto call = api_->pinConversation(conversationId);
    const PinResult result = co_await std::move(call);
    co_return result.pinnedAt;
}

QCoro::Task<std::optional<QDateTime>> ConversationRepository::unpin(QString conversationId)
{
    auto call = api_->unpinConversation(conversationId);
    const PinResult result = co_await std::move(call);
    co_return result.pinnedAt;
}

// The duration comes before the id here, while the client takes the id first and the duration
// inside the request body.
QCoro::Task<std::optional<QDateTime>> ConversationRepository::mute(MuteDuration duration, QString conversationId)
{
    auto call = api_->muteConversation(conversationId, MuteRequest{duration});
    const MuteResult result = co_await std::move(call);
    co_return result.mutedUntil;
}

QCoro::Task<MuteResult> ConversationRepository::unmute(QString conversationId)
{
    auto call = api_->unmuteConversation(conversationId);
    co_return co_await std::move(call);
}

QCoro::Task<DeleteConversationOutcome> ConversationRepository::deleteConversation(QString conversationId)
{
    try {
        auto call = api_->deleteConversation(conversationId);
        const DeleteConversationResult result = co_await std::move(call);
        co_return result.outcome;
    } catch (const HttpError& error) {
        // The bare throw passes on the same exception object, so its status and body reach the
        // caller intact.
        if (!isOwnerMustTransfer(error))
            throw;
    }
    // Reached only when the handler above recognized the refusal, since a success has already
    // returned and other errors have been rethrown.
    throw OwnerMustTransferError();
}

QCoro::Task<ConversationWallpaperChange>
ConversationRepository::setConversationWallpaper(QString conversationId, std::optional<QString> wallpaperId)
{
    auto call = api_->setConversationWallpaper(conversationId, ChatWallpaperSelection{wallpaperId});
    co_return co_await std::move(call);
}

QCoro::Task<QList<ChatWallpaper>> ConversationRepository::listChatWallpapers()
{
    auto call = api_->listChatWallpapers();
    co_return co_await std::move(call);
}

QCoro::Task<SharedCounts> ConversationRepository::fetchSharedCounts(QString conversationId)
{
    auto call = api_->getSharedCounts(conversationId);
    co_return co_await std::move(call);
}

}  // namespace quillo
