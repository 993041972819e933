/*
 * Keeps one direct conversation current for its info page and sends the changes made there to the
 * server. The constructor seeds both switches from the record, builds a saver for each and
 * subscribes to friend events and the remark store. Both of these sources end in conversation_,
 * which is replaced through copyWith rather than edited in place. The member coroutines copy
 * alive_ before their first await and test it before touching a member afterwards, since the
 * object may be destroyed while a reply is pending. Failed calls are logged, and those for pin,
 * mute and delete also reach lastError_.
 */
#include "lib/contacts/direct_chat_info_view_model.h"

#include "lib/base/logger.h"
#include "lib/contacts/friend_remark_store.h"
#include "lib/models/json_reader.h"
#include "lib/models/text_helpers.h"
#include "lib/transport/api/contact_records.h"
#include "lib/transport/repositories/contact_repositories.h"
#include "lib/transport/repositories/conversation_repository.h"
#include "lib/transport/socket/socket_service.h"

#include <QSet>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("[DirectChatInfoViewModel] ");

// The savers' server calls: they hold only what outlives the view model.
QCoro::Task<bool> sendPin(std::shared_ptr<ConversationRepository> repository, QString conversationId, bool value,
                          std::shared_ptr<std::optional<ApiError>> error)
{
    // Errors end here: the caller sees false and finds the cause in *error. The arguments are
    // taken by value so that the coroutine frame owns them, and a request still running after the
    // page has closed keeps its repository.
    try {
        if (value) {
            auto pinning = repository->pin(conversationId);
            co_await std::move(pinning);
        } else {
            auto unpinning = repository->unpin(conversationId);
            co_await std::move(unpinning);
        }
        co_return true;
    } catch (...) {
        *error = toApiError(std::current_exception());
        debugLog(kTag + QStringLiteral("Pin save failed: ") + describeError(std::current_exception()));
        co_return false;
    }
}

QCoro::Task<bool> sendMute(std::shared_ptr<ConversationRepository> repository, QString conversationId,
                           MuteChoice choice, std::shared_ptr<std::optional<ApiError>> error)
{
    try {
        // enabled speaks of notifications, so true means unmute and false means mute. A choice
        // with no duration and enabled false mutes for OneHour; a duration given with enabled true
        // is ignored.
        if (choice.enabled) {
            auto unmuting = repository->unmute(conversationId);
            co_await std::move(unmuting);
        } else {
            const MuteDuration duration = choice.duration.value_or(MuteDuration::OneHour);
            auto muting = repository->mute(duration, conversationId);
            co_await std::move(muting);
        }
        co_return true;
    } catch (...) {
        *error = toApiError(std::current_exception());
        debugLog(kTag + QStringLiteral("Mute save failed: ") + describeError(std::current_exception()));
        co_return false;
    }
}

}  // namespace

std::shared_ptr<DirectChatInfoViewModel> DirectChatInfoViewModel::create(DirectConversation conversation,
                                                                         DirectChatInfoServices services)
{
    return std::make_shared<DirectChatInfoViewModel>(std::move(conversation), std::move(services));
}

DirectChatInfoViewModel::DirectChatInfoViewModel(DirectConversation conversation, DirectChatInfoServices services)
    : conversation_(std::move(conversation)), services_(std::move(services))
{
    notificationsOn_ = !conversation_->muted;
    pinned_ = conversation_->pinned;
    auto repository = services_.conversations;
    const QString conversationId = conversation_->id;
    auto error = saveError_;
    // The first callback captures this and sets the switch. The second captures only the
    // repository, the id and the shared error slot, because a request may outlive the view model
    // and would be left with a dangling pointer if it held this.
    pinSaver_ = std::make_unique<OptimisticSaver<bool>>(
        pinned_,
        [this](const bool& value) {
            pinned_ = value;
            notifyIfActive();
        },
        [repository, conversationId, error](bool value) { return sendPin(repository, conversationId, value, error); });
    MuteChoice initial;
    initial.enabled = notificationsOn_;
    muteSaver_ = std::make_unique<OptimisticSaver<MuteChoice>>(
        initial,
        [this](const MuteChoice& value) {
            notificationsOn_ = value.enabled;
            notifyIfActive();
        },
        [repository, conversationId, error](MuteChoice value) {
            return sendMute(repository, conversationId, value, error);
        });
    if (services_.socket)
        friendEvents_ = connect(services_.socket.get(), &SocketService::friendEventStream, this,
                                [this](const QJsonObject& payload) { onFriendEvent(payload); });
    if (services_.remarks)
        remarkChanges_ =
            connect(services_.remarks.get(), &FriendRemarkStore::changed, this, [this] { applyStoredRemark(); });
    // The store may already know a remark that the record lacks, and changed only reports later
    // changes, so the current entry is applied once by hand.
    applyStoredRemark();
}

DirectChatInfoViewModel::~DirectChatInfoViewModel()
{
    *alive_ = false;
}

QCoro::Task<void> DirectChatInfoViewModel::load()
{
    const Alive alive = alive_;
    // QCoro tasks start running when called, so both counts are fetched side by side and the
    // awaits below only wait for them to end. Each catches its own failures, so one failing count
    // stops neither the other nor the friend lookup.
    auto shared = loadSharedCount();
    auto common = loadCommonGroupsCount();
    const bool lookUp = !conversation_->relationship.has_value();
    co_await std::move(shared);
    co_await std::move(common);
    // *alive must be tested first: isDisposed() is a member call and needs the object to exist.
    // lookUp was fixed before the awaits, so resolveFriendship() checks the relationship again in
    // case a friend event filled it meanwhile.
    if (!*alive || isDisposed() || !lookUp)
        co_return;
    co_await resolveFriendship();
}

QCoro::Task<void> DirectChatInfoViewModel::loadSharedCount()
{
    const Alive alive = alive_;
    if (!services_.conversations || conversation_->id.isEmpty())
        co_return;
    try {
        auto fetching = services_.conversations->fetchSharedCounts(conversation_->id);
        const SharedCounts counts = co_await std::move(fetching);
        if (!*alive || isDisposed())
            co_return;
        // 3 media, 2 files, 1 link and 4 stickers or GIFs give 10. After a failed call the former
        // value stays, which is nullopt if no fetch has succeeded.
        sharedCount_ = counts.media + counts.files + counts.links + counts.stickersGifs;
        notifyIfActive();
    } catch (...) {
        debugLog(kTag + QStringLiteral("Shared counts failed: ") + describeError(std::current_exception()));
    }
}

QCoro::Task<void> DirectChatInfoViewModel::loadCommonGroupsCount()
{
    const Alive alive = alive_;
    const QString id = peerId();
    if (!services_.users || id.isEmpty())
        co_return;
    try {
        auto listing = services_.users->listCommonGroups(id);
        const CommonGroupsResult result = co_await std::move(listing);
        if (!*alive || isDisposed())
            co_return;
        commonGroupsCount_ = result.total;
        notifyIfActive();
    } catch (...) {
        debugLog(kTag + QStringLiteral("Common groups failed: ") + describeError(std::current_exception()));
    }
}

QCoro::Task<void> DirectChatInfoViewModel::resolveFriendship()
{
    const Alive alive = alive_;
    const QString id = peerId();
    if (id.isEmpty() || conversation_->relationship || !services_.friends)
        co_return;
    std::optional<QString> cursor;
    QSet<QString> seen;
    try {
        while (true) {
            auto fetching = services_.friends->fetchFriendsPage(cursor, std::nullopt, std::nullopt);
            const FriendsPage page = co_await std::move(fetching);
            if (!*alive || isDisposed())
                co_return;
            for (const FriendItem& item : page.items) {
                if (item.user.id != id)
                    continue;
                friendFallback_ = true;
                const UserSummary peer = userSummaryFromFriendItem(item);
                DirectConversation::Changes changes;
                changes.peer = peer;
                // The store emits changed from inside setRemark(), which can run
                // applyStoredRemark() before that call returns, so conversation_ has to hold the
                // new peer already; otherwise the remark would be put on the old one.
                conversation_ = conversation_.copyWith(changes);
                if (services_.remarks)
                    services_.remarks->setRemark(id, item.remark);
                notifyIfActive();
                co_return;
            }
            const QString next = page.nextCursor.value_or(QString());
            // The last page has no cursor. A cursor seen before would repeat the walk for ever:
            // with A, B, A the second A ends it, and friendFallback_ keeps its value.
            if (next.isEmpty() || seen.contains(next))
                co_return;
            seen.insert(next);
            cursor = next;
        }
    } catch (...) {
        debugLog(kTag + QStringLiteral("Friend lookup failed: ") + describeError(std::current_exception()));
    }
}

QCoro::Task<bool> DirectChatInfoViewModel::savePin(bool value)
{
    const Alive alive = alive_;
    lastError_.reset();
    saveError_->reset();
    pinned_ = value;
    notifyIfActive();
    auto saving = pinSaver_->request(value);
    const bool saved = co_await std::move(saving);
    if (*alive && !saved)
        lastError_ = *saveError_;
    co_return saved;
}

QCoro::Task<bool> DirectChatInfoViewModel::saveMute(bool enabled, std::optional<MuteDuration> duration)
{
    const Alive alive = alive_;
    lastError_.reset();
    saveError_->reset();
    notificationsOn_ = enabled;
    notifyIfActive();
    MuteChoice choice;
    choice.duration = duration;
    choice.enabled = enabled;
    auto saving = muteSaver_->request(choice);
    const bool saved = co_await std::move(saving);
    if (*alive && !saved)
        lastError_ = *saveError_;
    co_return saved;
}

QCoro::Task<bool> DirectChatInfoViewModel::requestPin(bool value)
{
    const Alive alive = alive_;
    auto error = std::make_shared<std::optional<ApiError>>();
    // Calls sendPin() directly with an error slot of its own: pinned_ and pinSaver_ are not
    // involved, so nothing is switched ahead or rolled back.
    auto sending = sendPin(services_.conversations, conversation_->id, value, error);
    const bool sent = co_await std::move(sending);
    if (*alive && !sent)
        lastError_ = *error;
    co_return sent;
}

QCoro::Task<bool> DirectChatInfoViewModel::requestMute(MuteChoice choice)
{
    const Alive alive = alive_;
    auto error = std::make_shared<std::optional<ApiError>>();
    auto sending = sendMute(services_.conversations, conversation_->id, choice, error);
    const bool sent = co_await std::move(sending);
    if (*alive && !sent)
        lastError_ = *error;
    co_return sent;
}

QCoro::Task<bool> DirectChatInfoViewModel::clearHistory()
{
    if (busy_ || !services_.conversations)
        co_return false;
    const Alive alive = alive_;
    lastError_.reset();
    busy_ = true;
    notifyIfActive();
    bool cleared = false;
    try {
        auto deleting = services_.conversations->deleteConversation(conversation_->id);
        const DeleteConversationOutcome outcome = co_await std::move(deleting);
        cleared = outcome == DeleteConversationOutcome::Cleared;
    } catch (...) {
        if (*alive)
            lastError_ = toApiError(std::current_exception());
        debugLog(kTag + QStringLiteral("Delete history failed: ") + describeError(std::current_exception()));
    }
    // A destroyed view model has no busy_ to reset. Otherwise the flag is lowered after success
    // and failure alike, since the catch above swallows the exception; left raised, it would
    // refuse all later deletes.
    if (!*alive)
        co_return false;
    busy_ = false;
    notifyIfActive();
    co_return cleared;
}

void DirectChatInfoViewModel::applyRemark(const std::optional<QString>& remark)
{
    if (!peerId().isEmpty() && services_.remarks)
        services_.remarks->setRemark(peerId(), remark);
    // If the store took a new value, its changed signal may have updated the peer already, and
    // this call then finds nothing to do. It is still needed without a store or when the store's
    // value did not change.
    setPeerRemark(remark);
}

void DirectChatInfoViewModel::setPeerRemark(const std::optional<QString>& remark)
{
    // Comparing trimmed text avoids needless notifications: " Bob " over a peer whose remark is
    // already "Bob" changes nothing. This also stops a second update when the store and an event
    // deliver the same remark.
    const std::optional<QString> trimmed = nonEmptyTrimmed(remark);
    if (userRemarkOrNull(peer()) == trimmed)
        return;
    UserSummary::Changes changes;
    if (trimmed)
        changes.remark = *trimmed;
    else
        changes.clearRemark = true;
    replacePeer(peer().copyWith(changes), std::nullopt);
    notifyIfActive();
}

void DirectChatInfoViewModel::replacePeer(const UserSummary& peer, const std::optional<QString>& relationship)
{
    DirectConversation::Changes changes;
    changes.peer = peer;
    changes.relationship = relationship;
    conversation_ = conversation_.copyWith(changes);
}

bool DirectChatInfoViewModel::isFriend() const
{
    // A recorded relationship wins over the lookup. After friend:removed it is "NONE", so the
    // answer is false even if friendFallback_ is still true from an earlier lookup.
    if (conversation_->relationship)
        return *conversation_->relationship == QLatin1String("FRIEND");
    return friendFallback_;
}

void DirectChatInfoViewModel::onFriendEvent(const QJsonObject& payload)
{
    const QString id = peerId();
    if (isDisposed() || id.isEmpty())
        return;
    const QString event = payload.value(QLatin1String("event")).toString();
    const bool aboutPeer = jsonTextForm(payload.value(QLatin1String("userId"))) == id;
    if (event == QLatin1String("friend:added")) {
        // friend:added names the friend in the nested user object, so the match is made on that id
        // and aboutPeer is not used.
        const QJsonValue user = payload.value(QLatin1String("user"));
        if (!user.isObject() || jsonTextForm(user.toObject().value(QLatin1String("id"))) != id)
            return;
        const std::optional<QString> remark = nonEmptyTrimmed(jsonTextForm(payload.value(QLatin1String("remark"))));
        UserSummary::Changes changes;
        if (remark)
            changes.remark = *remark;
        else
            changes.clearRemark = true;
        replacePeer(peer().copyWith(changes), QStringLiteral("FRIEND"));
        if (services_.remarks)
            services_.remarks->setRemark(id, remark);
        notifyIfActive();
        // The relationship is "FRIEND" by now, so this load() refreshes the two counts and skips
        // the friends-list lookup. It runs detached because this handler is not a coroutine and
        // cannot await it.
        startDetached(load(), QStringLiteral("DirectChatInfoViewModel"), QStringLiteral("reload after friend:added"));
    } else if (event == QLatin1String("friend:remark")) {
        if (!aboutPeer)
            return;
        const std::optional<QString> remark = jsonTextForm(payload.value(QLatin1String("remark")));
        if (services_.remarks)
            services_.remarks->setRemark(id, remark);
        setPeerRemark(remark);
    } else if (event == QLatin1String("friend:removed")) {
        if (!aboutPeer)
            return;
        UserSummary::Changes changes;
        changes.clearRemark = true;
        replacePeer(peer().copyWith(changes), QStringLiteral("NONE"));
        if (services_.remarks)
            services_.remarks->setRemark(id, std::nullopt);
        notifyIfActive();
    }
}

void DirectChatInfoViewModel::applyStoredRemark()
{
    if (isDisposed() || !services_.remarks)
        return;
    const QString id = peerId();
    // An entry can exist without a remark, which means the friend is known to have none and clears
    // the peer's remark. Without an entry the store knows nothing, and the record's own remark
    // stays.
    if (!id.isEmpty() && services_.remarks->hasRemarkEntry(id))
        setPeerRemark(services_.remarks->remarkOf(id));
}

void DirectChatInfoViewModel::dispose()
{
    if (isDisposed())
        return;
    QObject::disconnect(remarkChanges_);
    QObject::disconnect(friendEvents_);
    ViewModelBase::dispose();
}

}  // namespace quillo
