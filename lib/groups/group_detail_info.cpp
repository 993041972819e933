// The group info page's own operations of a group's detail: editing the
// group's info, the notifications switch and the pinned count.
#include "lib/base/logger.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/transport/repositories/chat_repository.h"
#include "lib/transport/repositories/conversation_repository.h"
#include "lib/transport/repositories/repository_errors.h"

#include <QPointer>

#include <stdexcept>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("GroupDetailViewModel");

}  // namespace

bool GroupDetailViewModel::canEditGroupInfo() const
{
    if (group_->lockedAt)
        return false;
    return groupPermissionAllows(group_, group_->settings.editInfo);
}

bool GroupDetailViewModel::canSetChatBackground() const
{
    return loaded_ && group_.isOwnerOrAdmin() && !group_->lockedAt;
}

QCoro::Task<bool> GroupDetailViewModel::updateGroupInfo(std::optional<QString> name, std::optional<QString> description,
                                                        std::optional<QString> avatarFileId)
{
    lastError_.reset();
    QPointer<GroupDetailViewModel> self(this);
    const std::shared_ptr<GroupRepository> groups = services_.groups;
    const QString id = groupId_;
    std::optional<GroupConversation> answer;
    std::exception_ptr failure;
    try {
        if (!groups)
            throw std::runtime_error("no group repository");
        auto call = groups->updateGroupInfo(id, std::move(name), std::move(description), std::move(avatarFileId));
        answer = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return !failure;
    if (failure) {
        debugLog(QStringLiteral("[%1] group info of %2 not updated: %3").arg(kTag, id, describeError(failure)));
        self->lastError_ = toApiError(failure);
        co_return false;
    }
    self->group_ = *answer;
    if (self->group_->memberCount)
        self->memberCount_ = self->group_->memberCount;
    auto writing = self->writeAccessSnapshot();
    co_await std::move(writing);
    if (!self)
        co_return true;
    self->notifyIfActive();
    co_return true;
}

QCoro::Task<bool> GroupDetailViewModel::setNotifications(bool enabled, std::optional<MuteDuration> duration)
{
    lastError_.reset();
    QPointer<GroupDetailViewModel> self(this);
    const bool wasMuted = group_->muted;
    GroupConversation::Changes flip;
    flip.muted = !enabled;
    group_ = group_.copyWith(flip);
    notifyIfActive();
    const std::shared_ptr<ConversationRepository> conversations = services_.conversations;
    const QString id = groupId_;
    const MuteDuration length = duration.value_or(MuteDuration::OneHour);
    std::exception_ptr failure;
    try {
        if (!conversations)
            throw std::runtime_error("no conversation repository");
        if (enabled) {
            auto call = conversations->unmute(id);
            co_await std::move(call);
        } else {
            auto call = conversations->mute(length, id);
            co_await std::move(call);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return !failure;
    if (failure) {
        debugLog(QStringLiteral("[%1] notifications of %2 not changed: %3").arg(kTag, id, describeError(failure)));
        GroupConversation::Changes back;
        back.muted = wasMuted;
        self->group_ = self->group_.copyWith(back);
        self->lastError_ = toApiError(failure);
        self->notifyIfActive();
        co_return false;
    }
    self->notifyIfActive();
    co_return true;
}

QCoro::Task<void> GroupDetailViewModel::refreshPinnedCount()
{
    QPointer<GroupDetailViewModel> self(this);
    const std::shared_ptr<ChatRepository> chats = services_.chats;
    if (!chats)
        co_return;
    const QString id = groupId_;
    try {
        auto call = chats->listPinned(id);
        const QList<ChatMessage> pinned = co_await std::move(call);
        if (self)
            self->setPinnedMessageCount(static_cast<int>(pinned.size()));
    } catch (...) {
        debugLog(QStringLiteral("[%1] pinned count of %2 not loaded: %3")
                     .arg(kTag, id, describeError(std::current_exception())));
    }
}

}  // namespace quillo
