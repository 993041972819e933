// Leaving a group, dissolving it and deleting its conversation.

#include "lib/transport/api/api_client.h"
#include "lib/transport/http/http_error.h"
#include "lib/transport/repositories/group_repository.h"
#include "lib/transport/repositories/repository_errors.h"

namespace quillo {
namespace {

// Read as the conversation delete reads it: only a JSON object with that
// code; another code or a body that is no JSON object stays a plain failure.
bool isOwnerMustTransfer(const HttpError& error)
{
    if (error.statusCode() != 409 || !error.data().isObject())
        return false;
    return error.data().toObject().value(QStringLiteral("code")) == QStringLiteral("OWNER_MUST_TRANSFER");
}

}  // namespace

QString toString(GroupLeaveResult result)
{
    switch (result) {
    case GroupLeaveResult::left: return QStringLiteral("GroupLeaveResult.left");
    case GroupLeaveResult::ownerMustTransfer: return QStringLiteral("GroupLeaveResult.ownerMustTransfer");
    case GroupLeaveResult::failed: break;
    }
    return QStringLiteral("GroupLeaveResult.failed");
}

QCoro::Task<bool> GroupRepository::leaveGroup(QString groupId)
{
    const std::optional<QString> language = QStringLiteral("en");
    try {
        auto call = api_->leaveGroup(groupId, language);
        const LeaveGroupResult result = co_await std::move(call);
        co_return result.dissolved;
    } catch (const HttpError& error) {
        if (!isOwnerMustTransfer(error))
            throw;
    }
    throw OwnerMustTransferError();
}

QCoro::Task<void> GroupRepository::deleteGroup(QString groupId)
{
    const std::optional<QString> language = QStringLiteral("en");
    auto call = api_->deleteGroup(groupId, language);
    co_await std::move(call);
}

QCoro::Task<DeleteConversationOutcome> GroupRepository::deleteConversation(QString conversationId)
{
    const std::optional<QString> language = QStringLiteral("en");
    auto call = api_->deleteConversation(conversationId, language);
    const DeleteConversationResult result = co_await std::move(call);
    co_return result.outcome;
}

}  // namespace quillo
