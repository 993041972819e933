/*
 * Loads the people a point gift can go to, as two lists that one query filters. The public load
 * methods only hand a guarded pointer to static coroutines, which test it again after each await,
 * because the view model may be destroyed meanwhile. load replaces both lists, loadMore appends
 * the page behind the friends cursor, and loadRemainingFriends repeats loadMore until the cursor
 * is gone or stands still. The loading flags keep a second run of the same load from starting, and
 * the cursor is the only record of how far the friends list has come.
 */
#include "lib/wallet/gift_recipient_picker_view_model.h"

#include "lib/base/detached_task.h"
#include "lib/transport/repositories/contact_repositories.h"
#include "lib/wallet/gift_records.h"
#include "lib/wallet/wallet_repository.h"

namespace quillo {

namespace {

const QString kTag = QStringLiteral("[GiftRecipientPickerViewModel]");

QList<GiftTarget> targetsOfFriends(const QList<UserSummary>& users)
{
    QList<GiftTarget> targets;
    targets.reserve(users.size());
    for (const UserSummary& user : users)
        targets.append(giftTargetOfFriend(user));
    return targets;
}

// The recents as targets; any failure gives none (the section is left out).
QCoro::Task<QList<GiftTarget>> recentTargets(std::shared_ptr<WalletRepository> wallet)
{
    QList<GiftTarget> targets;
    try {
        auto fetch = wallet->fetchRecentRecipients();
        const QList<RecentGiftRecipient> recipients = co_await std::move(fetch);
        for (const RecentGiftRecipient& recipient : recipients)
            targets.append(giftTargetOfRecent(recipient));
    } catch (...) {
        targets.clear();
    }
    co_return targets;
}

}  // namespace

// Matches anywhere in the name: " An " becomes "an" and finds both "Andy" and "Hanna". The targets
// keep their order.
QList<GiftTarget> filterGiftTargets(const QList<GiftTarget>& targets, const QString& query)
{
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty())
        return targets;
    QList<GiftTarget> shown;
    for (const GiftTarget& target : targets) {
        if (target.displayName.toLower().contains(needle))
            shown.append(target);
    }
    return shown;
}

GiftRecipientPickerViewModel::GiftRecipientPickerViewModel(std::shared_ptr<WalletRepository> wallet,
                                                           std::shared_ptr<FriendsRepository> friends)
    : wallet_(std::move(wallet)), friendsRepository_(std::move(friends))
{
}

GiftRecipientPickerViewModel::~GiftRecipientPickerViewModel() = default;

QCoro::Task<void> GiftRecipientPickerViewModel::load()
{
    // The QPointer turns null when this object is destroyed, which a plain "this" inside the
    // coroutine could not show.
    return runLoad(QPointer<GiftRecipientPickerViewModel>(this));
}

QCoro::Task<void> GiftRecipientPickerViewModel::runLoad(QPointer<GiftRecipientPickerViewModel> self)
{
    if (!self || self->loading_)
        co_return;
    self->loading_ = true;
    self->hasError_ = false;
    self->error_.reset();
    self->notifyIfActive();
    // This copy keeps the repository alive during the request, even if the view model goes away.
    const std::shared_ptr<FriendsRepository> friends = self->friendsRepository_;
    // A QCoro task starts running when it is called, so the recents are fetched alongside the
    // friends and only collected further down.
    auto recents = recentTargets(self->wallet_);
    std::optional<FriendsPageResult> page;
    std::exception_ptr failure;
    try {
        auto first = friends->listFriends(std::nullopt);
        page = co_await std::move(first);
    } catch (...) {
        // Kept for later, since C++ allows no co_await inside a handler and the recents are still
        // to be awaited.
        failure = std::current_exception();
    }
    // Awaited even when the friends failed; recentTargets turns a failed fetch into an empty list,
    // so that cannot fail the whole load.
    const QList<GiftTarget> recentList = co_await std::move(recents);
    if (!self)
        co_return;
    if (page) {
        self->friends_ = targetsOfFriends(page->friends);
        self->friendsCursor_ = page->nextCursor;
        self->recentRecipients_ = recentList;
    } else {
        // The lists stay as they were; the recents' answer is dropped.
        self->hasError_ = true;
        self->error_ = toApiError(failure);
    }
    self->loading_ = false;
    self->notifyIfActive();
}

QCoro::Task<void> GiftRecipientPickerViewModel::loadMore()
{
    return runLoadMore(QPointer<GiftRecipientPickerViewModel>(this));
}

QCoro::Task<void> GiftRecipientPickerViewModel::runLoadMore(QPointer<GiftRecipientPickerViewModel> self)
{
    // No cursor means that there is no further page, or that no first page has arrived yet. A
    // running first load also blocks this, since it will replace the list and the cursor.
    if (!self || !self->friendsCursor_ || self->loading_ || self->loadingMore_)
        co_return;
    self->loadingMore_ = true;
    self->notifyIfActive();
    const std::shared_ptr<FriendsRepository> friends = self->friendsRepository_;
    const std::optional<QString> cursor = self->friendsCursor_;
    std::optional<FriendsPageResult> page;
    try {
        auto next = friends->listFriends(cursor);
        page = co_await std::move(next);
    } catch (...) {
        // Dropped: no error shown, the cursor stays for another try.
        page.reset();
    }
    if (!self)
        co_return;
    if (page) {
        QList<GiftTarget> grown = self->friends_;
        grown.append(targetsOfFriends(page->friends));
        self->friends_ = grown;
        // The cursor moves only together with the appended page, so a page is neither skipped nor
        // asked for again after a success.
        self->friendsCursor_ = page->nextCursor;
    }
    self->loadingMore_ = false;
    self->notifyIfActive();
}

QCoro::Task<void> GiftRecipientPickerViewModel::loadRemainingFriends()
{
    return runLoadRemaining(QPointer<GiftRecipientPickerViewModel>(this));
}

QCoro::Task<void> GiftRecipientPickerViewModel::runLoadRemaining(QPointer<GiftRecipientPickerViewModel> self)
{
    // With the cursors "b", then "c", then none, this loads two more pages and ends. A first load
    // that starts in between ends it too.
    while (self && self->friendsCursor_ && !self->loading_) {
        // Remembered so that a loadMore that made no progress can be told from one that did;
        // without it a failing page would be requested forever.
        const std::optional<QString> before = self->friendsCursor_;
        auto more = self->loadMore();
        co_await std::move(more);
        // Unchanged: the page failed, or another page load was running.
        if (!self || self->friendsCursor_ == before)
            co_return;
    }
}

void GiftRecipientPickerViewModel::setQuery(const QString& text)
{
    query_ = text.trimmed().toLower();
    notifyIfActive();
    // Typing on starts this again for each non-empty query. While a page is under way the new run
    // gets an immediate return from loadMore, sees the same cursor and stops, and the earlier run
    // carries on.
    if (!query_.isEmpty())
        startDetached(loadRemainingFriends(), kTag, QStringLiteral("loadRemainingFriends"));
}

QList<GiftTarget> GiftRecipientPickerViewModel::visibleRecent() const
{
    return filterGiftTargets(recentRecipients_, query_);
}

QList<GiftTarget> GiftRecipientPickerViewModel::visibleFriends() const
{
    return filterGiftTargets(friends_, query_);
}

bool GiftRecipientPickerViewModel::isEmpty() const
{
    // Judged on the filtered lists, so a query that matches nobody counts as empty as well.
    return !loading_ && !hasError_ && visibleRecent().isEmpty() && visibleFriends().isEmpty();
}

}  // namespace quillo
