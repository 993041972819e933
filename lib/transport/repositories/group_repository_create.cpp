/*
 * Creates a group through the REST client and returns it mapped from the detail in the server's
 * answer, so the caller sees the group as stored and not as requested.
 */
#include "lib/transport/api/api_client.h"
#include "lib/transport/http/http_client.h"
#include "lib/transport/repositories/group_detail_mapper.h"
#include "lib/transport/repositories/group_repository.h"
#include "lib/transport/stores/secure_store.h"

namespace quillo {

QCoro::Task<GroupConversation> GroupRepository::createGroup(QString name, QStringList memberIds,
                                                            std::optional<QString> description,
                                                            std::optional<QString> avatarFileId)
{
    CreateGroupBody body;
    body.name = std::move(name);
    body.memberIds = std::move(memberIds);
    // An unset optional stays unset through the move, while an empty text stays a stated value.
    body.description = std::move(description);
    body.avatarFileId = std::move(avatarFileId);
    const std::optional<QString> language = QStringLiteral("en");
    auto call = api_->createGroup(std::move(body), language);
    const ConversationDetailDto detail = co_await std::move(call);
    // Runs only once the group exists; a failed creation leaves at the await above.
    auto who = readCurrentUserId(*store_);
    const std::optional<QString> ownUserId = co_await std::move(who);
    co_return groupDetailToConversation(detail, ownUserId, http_->baseUrl());
}

}  // namespace quillo
