/*
 * Loads one month of the points history, for one category or all of them, and keeps the merged
 * list, the month's totals and the paging cursors. Each category is fetched by its own request, so
 * the answers are merged and sorted here and each category has its own cursor. A change of month
 * or category, and a wallet event, go through load, which raises the generation; an answer is
 * applied only if its generation is still the current one. loadMore does not raise it, so a later
 * load makes its answer void.
 */
#include "lib/wallet/points_history_view_model.h"

#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/transport/socket/socket_service.h"
#include "lib/wallet/wallet_exception.h"
#include "lib/wallet/wallet_repository.h"
#include "lib/wallet/wallet_zone.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("[PointsHistoryViewModel]");

QDate firstOfMonth(const QDate& date)
{
    return QDate(date.year(), date.month(), 1);
}

// Waits for every task, which all run already; the values in the tasks'
// order, or, once all have ended, the first failure.
template <typename T> QCoro::Task<QList<T>> awaitAll(std::vector<QCoro::Task<T>> tasks)
{
    QList<T> values;
    std::exception_ptr failure;
    for (auto& task : tasks) {
        try {
            // Awaited one by one, yet the requests overlap because they were started before this
            // call. On success the list has one value for each task at the same index, which the
            // callers rely on to match pages with categories.
            T value = co_await std::move(task);
            values.append(std::move(value));
        } catch (...) {
            // First in the order of the tasks, not in time. The loop goes on, so no request is
            // still running when the caller sees the failure.
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return values;
}

void sortNewestFirst(QList<PointsBill>& bills)
{
    // Stable, so entries with the same time keep their order from one sort to the next.
    std::stable_sort(bills.begin(), bills.end(),
                     [](const PointsBill& a, const PointsBill& b) { return a.time() > b.time(); });
}

}  // namespace

const QStringList& PointsHistoryViewModel::allCategories()
{
    static const QStringList categories{WalletRepository::kRedPacketCategory, WalletRepository::kTransferCategory,
                                        WalletRepository::kAdminCategory};
    return categories;
}

PointsHistoryViewModel::PointsHistoryViewModel(std::shared_ptr<WalletRepository> repository, QString zone,
                                               std::shared_ptr<SocketService> socket)
    : repository_(std::move(repository)), zone_(std::move(zone))
{
    // The socket may be null; the history then changes only through explicit loads.
    if (socket) {
        // The event's content does not matter: the shown month is loaded again.
        walletSubscription_ = connect(socket.get(), &SocketService::walletUpdatedStream, this, [this] {
            // Silent, so that the entries on show stay until the new ones arrive.
            startDetached(load(true), kTag, QStringLiteral("Reload after wallet:updated"));
        });
    }
    // currentMonth reads zone_, which the initializer list has set by now.
    month_ = currentMonth();
}

PointsHistoryViewModel::~PointsHistoryViewModel() = default;

// The month is the wallet zone's, not UTC's: at 20:00 UTC on 31 March, a zone eight hours ahead is
// already in April, and the result is 1 April.
QDate PointsHistoryViewModel::currentMonth() const
{
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(appClock().wallNow());
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(sinceEpoch.count(), Qt::UTC);
    return firstOfMonth(toWalletZoneTime(now, zone_).date());
}

QStringList PointsHistoryViewModel::requestedCategories() const
{
    if (category_)
        return {*category_};
    return allCategories();
}

QList<PointsBill> PointsHistoryViewModel::billsOf(const QList<WalletTransactionPage>& pages) const
{
    QList<PointsBill> bills;
    for (const WalletTransactionPage& page : pages) {
        for (const WalletTransaction& transaction : page.items) {
            // An entry of unknown kind is dropped, so a page can give fewer bills than it has
            // items, or none, and still have a next cursor.
            if (auto bill = toBill(transaction, zone_))
                bills.append(std::move(*bill));
        }
    }
    return bills;
}

QCoro::Task<void> PointsHistoryViewModel::load(bool silent)
{
    return runLoad(QPointer<PointsHistoryViewModel>(this), silent);
}

QCoro::Task<void> PointsHistoryViewModel::runLoad(QPointer<PointsHistoryViewModel> self, bool silent)
{
    // If this load takes 5 and a change of month then starts load 6, the answer of load 5 finds 6
    // here and is dropped, whichever comes back first.
    const quint64 generation = ++self->generation_;
    // A loadMore still under way now belongs to an old generation and will leave this flag alone,
    // so it has to be cleared here, or paging would stay blocked.
    self->loadingMore_ = false;
    // A silent load skips this: the old cursors stay in use until its answer replaces them.
    if (!silent) {
        self->loading_ = true;
        self->hasError_ = false;
        self->error_.reset();
        self->cursor_.reset();
        self->cursors_.clear();
        self->notifyIfActive();
    }
    const std::shared_ptr<WalletRepository> repository = self->repository_;
    // Categories, mode and month are copied before the first await, so the answer is read by what
    // was asked even if the selection changes.
    const QStringList categories = self->requestedCategories();
    const bool single = self->category_.has_value();
    const QDate month = self->month_;
    try {
        std::vector<QCoro::Task<WalletTransactionPage>> pageTasks;
        for (const QString& category : categories)
            pageTasks.push_back(repository->fetchTransactions(category, std::nullopt, month));
        QCoro::Task<QList<WalletTransactionPage>> allPages = awaitAll(std::move(pageTasks));
        const QList<WalletTransactionPage> pages = co_await std::move(allPages);

        // The totals are asked for only once all the pages are there; a failed page ends the load
        // without them.
        std::vector<QCoro::Task<PointsTotals>> totalTasks;
        for (const QString& category : categories)
            totalTasks.push_back(repository->fetchMonthlyTotals(category, month));
        QCoro::Task<QList<PointsTotals>> allTotals = awaitAll(std::move(totalTasks));
        const QList<PointsTotals> totals = co_await std::move(allTotals);

        // Nothing is stored before this check, so entries, cursors and totals change together or
        // not at all.
        if (!self || self->generation_ != generation)
            co_return;
        if (single) {
            self->cursors_.clear();
            self->cursor_ = pages.value(0).nextCursor;
        } else {
            QMap<QString, std::optional<QString>> cursors;
            // pages[i] answers categories[i], because awaitAll keeps the order of the tasks.
            for (int i = 0; i < categories.size(); ++i)
                cursors.insert(categories[i], pages[i].nextCursor);
            self->cursors_ = std::move(cursors);
            self->cursor_.reset();
        }
        QList<PointsBill> bills = self->billsOf(pages);
        sortNewestFirst(bills);
        self->bills_ = std::move(bills);
        // The totals come per category: red packets with 30 in and 10 out and gifts with 5 in and
        // 20 out make 35 in and 30 out.
        PointsTotals sum;
        for (const PointsTotals& part : totals) {
            sum.totalIn += part.totalIn;
            sum.totalOut += part.totalOut;
        }
        self->totals_ = sum;
        self->loading_ = false;
        self->notifyIfActive();
    } catch (const WalletException& failure) {
        if (!self || self->generation_ != generation)
            co_return;
        // A failed silent load shows no error and leaves the entries, the totals and the cursors
        // as they were.
        self->hasError_ = !silent;
        if (!silent)
            self->error_ = failure.error();
        self->loading_ = false;
        self->notifyIfActive();
    } catch (...) {
        // Other exceptions go on to the caller. The flag is cleared first, but only for the
        // current generation, since a newer load owns it otherwise.
        if (self && self->generation_ == generation) {
            self->loading_ = false;
            self->notifyIfActive();
        }
        throw;
    }
}

// Over all categories, one that still has a cursor is enough.
bool PointsHistoryViewModel::hasMore() const
{
    if (category_)
        return cursor_.has_value();
    return std::any_of(cursors_.cbegin(), cursors_.cend(),
                       [](const std::optional<QString>& cursor) { return cursor.has_value(); });
}

QCoro::Task<void> PointsHistoryViewModel::loadMore()
{
    return runLoadMore(QPointer<PointsHistoryViewModel>(this));
}

QCoro::Task<void> PointsHistoryViewModel::runLoadMore(QPointer<PointsHistoryViewModel> self)
{
    if (!self->hasMore() || self->loadingMore_ || self->loading_)
        co_return;
    const quint64 generation = self->generation_;
    self->loadingMore_ = true;
    const std::shared_ptr<WalletRepository> repository = self->repository_;
    const QDate month = self->month_;
    const bool single = self->category_.has_value();
    QStringList categories;
    QStringList cursors;
    if (single) {
        categories.append(*self->category_);
        cursors.append(*self->cursor_);
    } else {
        for (const QString& category : allCategories()) {
            // A category that has reached its end gives none here, as does one not in the map, and
            // is not asked again. Both lists grow together, so an index means the same category in
            // each.
            const std::optional<QString> cursor = self->cursors_.value(category);
            if (cursor) {
                categories.append(category);
                cursors.append(*cursor);
            }
        }
    }
    try {
        std::vector<QCoro::Task<WalletTransactionPage>> pageTasks;
        for (int i = 0; i < categories.size(); ++i)
            pageTasks.push_back(repository->fetchTransactions(categories[i], cursors[i], month));
        QCoro::Task<QList<WalletTransactionPage>> allPages = awaitAll(std::move(pageTasks));
        const QList<WalletTransactionPage> pages = co_await std::move(allPages);
        if (!self || self->generation_ != generation)
            co_return;
        if (single) {
            self->cursor_ = pages.value(0).nextCursor;
        } else {
            // Only the categories just asked are updated; the finished ones keep their empty
            // cursor.
            for (int i = 0; i < categories.size(); ++i)
                self->cursors_.insert(categories[i], pages[i].nextCursor);
        }
        // Sorted again because the categories reach back unevenly: with red packets loaded down to
        // 10 March and gifts down to 20 March, the next gift of 15 March belongs in the middle of
        // the list, not at its end.
        QList<PointsBill> bills = self->bills_;
        bills.append(self->billsOf(pages));
        sortNewestFirst(bills);
        self->bills_ = std::move(bills);
        self->loadingMore_ = false;
        self->notifyIfActive();
    } catch (const WalletException&) {
        // Silent: the cursors stay, so the next scroll near the end asks again.
        if (!self || self->generation_ != generation)
            co_return;
        self->loadingMore_ = false;
        self->notifyIfActive();
    } catch (...) {
        if (self && self->generation_ == generation) {
            self->loadingMore_ = false;
            self->notifyIfActive();
        }
        throw;
    }
}

QCoro::Task<void> PointsHistoryViewModel::selectMonth(QDate month)
{
    const QDate first = firstOfMonth(month);
    // Any day stands for its month, so 17 March while March is shown returns a finished task and
    // loads nothing.
    if (first == month_)
        return []() -> QCoro::Task<void> { co_return; }();
    month_ = first;
    return load();
}

QCoro::Task<void> PointsHistoryViewModel::selectCategory(QString category)
{
    std::optional<QString> chosen;
    // The empty text means all categories and is stored as none, which requestedCategories and
    // hasMore test for.
    if (!category.isEmpty())
        chosen = std::move(category);
    if (chosen == category_)
        return []() -> QCoro::Task<void> { co_return; }();
    category_ = std::move(chosen);
    return load();
}

void PointsHistoryViewModel::dispose()
{
    // Ends the reloads on wallet events; without a socket the connection is empty and this does
    // nothing.
    disconnect(walletSubscription_);
    ViewModelBase::dispose();
}

}  // namespace quillo
