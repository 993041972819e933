#pragma once

#include "lib/models/conversation_dto.h"
#include "lib/models/pages.h"
#include "lib/transport/api/chat_records.h"
#include "lib/transport/api/wallet_records.h"

#include <QDateTime>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class ApiClient;

// The conversation data service: list pages split into direct and group
// conversations, one conversation's summary or detail, opening the direct
// chat with a user, pin, mute, delete and the wallpaper of a conversation.
// Stateless; errors of the REST client reach the caller unchanged, except the
// delete's OwnerMustTransferError.
class ConversationRepository {
public:
    explicit ConversationRepository(std::shared_ptr<ApiClient> api);

    QCoro::Task<ConversationListPage> listConversations(qint64 limit, std::optional<QString> cursor = std::nullopt,
                                                        std::optional<QString> filter = std::nullopt,
                                                        std::optional<QString> type = std::nullopt,
                                                        std::optional<QString> lang = QStringLiteral("en"));
    QCoro::Task<ConversationDetailDto> fetchSummary(QString conversationId);
    QCoro::Task<ConversationDetailDto> getConversation(QString conversationId);
    QCoro::Task<ConversationDto> openDirect(QString peerUserId);
    // The new pin time, or none.
    QCoro::Task<std::optional<QDateTime>> pin(QString conversationId);
    // The pin time the server reports, or none.
    QCoro::Task<std::optional<QDateTime>> unpin(QString conversationId);
    // The mute end time, or none.
    QCoro::Task<std::optional<QDateTime>> mute(MuteDuration duration, QString conversationId);
    QCoro::Task<MuteResult> unmute(QString conversationId);
    // Throws OwnerMustTransferError for a 409 whose body's code is
    // "OWNER_MUST_TRANSFER"; every other failure passes as it is.
    QCoro::Task<DeleteConversationOutcome> deleteConversation(QString conversationId);
    // PUT of the conversation's wallpaper; none restores the default.
    QCoro::Task<ConversationWallpaperChange> setConversationWallpaper(QString conversationId,
                                                                      std::optional<QString> wallpaperId);
    // The chat wallpaper library (GET /api/chat-wallpapers).
    QCoro::Task<QList<ChatWallpaper>> listChatWallpapers();
    // The conversation's shared-content counts; failures reach the caller.
    QCoro::Task<SharedCounts> fetchSharedCounts(QString conversationId);

private:
    std::shared_ptr<ApiClient> api_;
};

}  // namespace quillo
