// The direct chat's peer: what the page shows of it (blocked, stranger,
// typing while no upload waits for the network) and the two actions a
// stranger or a blocked peer offers: the friend request and the unblock.
#include "lib/app/chat_media_hooks.h"
#include "lib/chat/chat_detail_view_model.h"
#include "lib/transport/repositories/contact_repositories.h"

namespace quillo {

bool ChatDetailViewModel::isBlocked() const
{
    // The comparison ignores case, and a missing relationship becomes an empty string, which does
    // not count as blocked.
    return target_ && (*target_)->relationship.value_or(QString()).toUpper() == QLatin1String("BLOCKED");
}

bool ChatDetailViewModel::isStranger() const
{
    // A missing relationship is not "NONE": a peer whose relationship is still unknown is not
    // treated as a stranger, and sendFriendRequest then refuses.
    return target_ && (*target_)->relationship == QLatin1String("NONE");
}

bool ChatDetailViewModel::hasUploadsWaitingForNetwork() const
{
    if (!services_.attachmentUpload)
        return false;
    const QList<AttachmentUploadSnapshot> jobs = services_.attachmentUpload->jobs();
    for (const AttachmentUploadSnapshot& job : jobs) {
        if (job.state.status == AttachmentUploadStatus::WaitingForNetwork)
            return true;
    }
    return false;
}

bool ChatDetailViewModel::isTypingShown() const
{
    return typingUserId_.has_value() && !hasUploadsWaitingForNetwork();
}

void ChatDetailViewModel::clearLocalMessages()
{
    messages_.clear();
    notifyIfActive();
}

QCoro::Task<bool> ChatDetailViewModel::unblockPeer()
{
    const Alive alive = alive_;
    const QString peerId = peerId_;
    // unblockingPeer_ keeps a second tap from starting another request while the first is running.
    if (peerId.isEmpty() || unblockingPeer_ || !detailServices_.blockRepository)
        co_return false;
    lastError_.reset();
    unblockingPeer_ = true;
    notifyIfActive();
    try {
        auto unblocking = detailServices_.blockRepository->unblock(peerId);
        co_await std::move(unblocking);
        // The server has lifted the block, so the answer is true even if the view model is gone;
        // its members must not be touched then.
        if (!*alive)
            co_return true;
        unblockingPeer_ = false;
        // The block is lifted; a friendship, if any, ended with it.
        if (target_) {
            DirectConversation::Changes changes;
            changes.relationship = QStringLiteral("NONE");
            target_ = target_->copyWith(changes);
        }
        notifyIfActive();
        co_return true;
    } catch (...) {
        if (!*alive)
            co_return false;
        lastError_ = toApiError(std::current_exception());
        logFailure(QStringLiteral("unblock"), std::current_exception());
    }
    // Reached only after a failure. The flag is cleared so that the user can try again, and
    // lastError_ holds the reason.
    unblockingPeer_ = false;
    notifyIfActive();
    co_return false;
}

QCoro::Task<bool> ChatDetailViewModel::sendFriendRequest()
{
    const Alive alive = alive_;
    const QString peerId = peerId_;
    // Refused unless the peer is known to be a stranger and no other request is running.
    if (!isStranger() || sendingFriendRequest_ || peerId.isEmpty() || !detailServices_.friendsRepository)
        co_return false;
    lastError_.reset();
    sendingFriendRequest_ = true;
    notifyIfActive();
    try {
        auto sending = detailServices_.friendsRepository->sendFriendRequest(peerId);
        co_await std::move(sending);
        if (!*alive)
            co_return true;
        // Only the running flag changes here; the relationship in target_ stays as it was.
        sendingFriendRequest_ = false;
        notifyIfActive();
        co_return true;
    } catch (...) {
        if (!*alive)
            co_return false;
        // The error is stored before the notification below, so listeners find it together with
        // the cleared flag.
        lastError_ = toApiError(std::current_exception());
        logFailure(QStringLiteral("friend request"), std::current_exception());
    }
    sendingFriendRequest_ = false;
    notifyIfActive();
    co_return false;
}

}  // namespace quillo
