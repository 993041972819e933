/*
 * Edits a group's name, description and photo. The body builder carries over which values were
 * given, the update sends that body, and the detail in the answer becomes the returned group.
 */
#include "lib/transport/api/api_client.h"
#include "lib/transport/http/http_client.h"
#include "lib/transport/repositories/group_detail_mapper.h"
#include "lib/transport/repositories/group_repository.h"
#include "lib/transport/repositories/repository_errors.h"
#include "lib/transport/stores/secure_store.h"

namespace quillo {

GroupInfoUpdateBody groupInfoUpdateBody(std::optional<QString> name, std::optional<QString> description,
                                        std::optional<QString> avatarFileId)
{
    // Example: no name, description "" and no photo gives a body in which only the description is
    // set. Testing for emptiness here would lose the request to clear it.
    GroupInfoUpdateBody body;
    body.name = std::move(name);
    body.description = std::move(description);
    body.avatarFileId = std::move(avatarFileId);
    return body;
}

QCoro::Task<GroupConversation> GroupRepository::updateGroupInfo(QString groupId, std::optional<QString> name,
                                                                std::optional<QString> description,
                                                                std::optional<QString> avatarFileId)
{
    const std::optional<QString> language = QStringLiteral("en");
    // The three arguments are moved away, so they must not be read below this line.
    GroupInfoUpdateBody body = groupInfoUpdateBody(std::move(name), std::move(description), std::move(avatarFileId));
    auto call = api_->updateGroup(groupId, std::move(body), language);
    const ConversationDetailDto detail = co_await std::move(call);
    auto who = readCurrentUserId(*store_);
    const std::optional<QString> ownUserId = co_await std::move(who);
    // Built from the answer, so the name comes back trimmed, or as "Group" when blank.
    co_return groupDetailToConversation(detail, ownUserId, http_->baseUrl());
}

}  // namespace quillo
