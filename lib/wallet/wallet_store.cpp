/*
 * Keeps one account's wallet summary, bills and feature flags in memory and brings them up to date
 * from REST answers, socket events and the feature store. The asynchronous work sits in static run
 * functions that hold the store through a QPointer and check it again after a wait, because the
 * store may be gone by then. Each run also notes the generation at its start and writes only while
 * that number still holds, so an answer for an earlier session is dropped. Sends, gifts and socket
 * events adjust the balance first, notify, and then reload the bills in the background.
 */
#include "lib/wallet/wallet_store.h"

#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/models/json_reader.h"
#include "lib/transport/socket/socket_service.h"
#include "lib/transport/stores/account_feature_store.h"
#include "lib/wallet/wallet_exception.h"
#include "lib/wallet/wallet_repository.h"
#include "lib/wallet/wallet_zone.h"

#include <algorithm>
#include <exception>

namespace quillo {

namespace {

const QString kTag = QStringLiteral("WalletStore");

// The first pages of the three categories as they come back; failures in
// the order they happened.
struct PageResults {
    // Sized to three up front, so each fetch can assign its own slot and the category order holds
    // whichever answer comes first.
    QList<WalletTransactionPage> pages = QList<WalletTransactionPage>(3);
    std::vector<std::exception_ptr> failures;
};

// Stores its failure instead of throwing it, so that awaiting one fetch never cuts short the wait
// for the others. The shared results live as long as any fetch still holds them.
QCoro::Task<void> fetchPageInto(std::shared_ptr<WalletRepository> repository, QString category,
                                std::shared_ptr<PageResults> results, int index)
{
    try {
        auto fetch = repository->fetchTransactions(category);
        results->pages[index] = co_await std::move(fetch);
    } catch (...) {
        results->failures.push_back(std::current_exception());
    }
}

// The three first pages, all requested at once, in category order; fails
// after all three have finished with the first failure.
QCoro::Task<QList<WalletTransactionPage>> fetchFirstPages(std::shared_ptr<WalletRepository> repository)
{
    const auto results = std::make_shared<PageResults>();
    // QCoro tasks start when created, so all three requests are under way before the first
    // co_await below.
    auto redPackets = fetchPageInto(repository, WalletRepository::kRedPacketCategory, results, 0);
    auto transfers = fetchPageInto(repository, WalletRepository::kTransferCategory, results, 1);
    auto admin = fetchPageInto(repository, WalletRepository::kAdminCategory, results, 2);
    co_await std::move(redPackets);
    co_await std::move(transfers);
    co_await std::move(admin);
    // The front entry is the earliest failure in time, not in category order: if transfers fail
    // before red packets do, the transfer failure is thrown. Pages that did arrive are discarded.
    if (!results->failures.empty())
        std::rethrow_exception(results->failures.front());
    const QList<WalletTransactionPage> pages = results->pages;
    co_return pages;
}

// fetchSummary already turns its own 404 into an empty answer, so a 404 seen here comes from
// another call, such as a history page.
bool meansNoWallet(const WalletException& error)
{
    return error.statusCode() == 404 || error.isForbidden();
}

}  // namespace

WalletStore::WalletStore(std::shared_ptr<WalletRepository> repository, std::shared_ptr<SocketService> socket,
                         std::shared_ptr<AccountFeatureStore> featureStore)
    : repository_(std::move(repository)), featureStore_(std::move(featureStore))
{
    // The socket is used only to subscribe and is not kept; a null socket or feature store simply
    // leaves out that source of updates.
    if (socket)
        socket->listen(&SocketService::walletUpdatedStream, this,
                       [this](const QJsonObject& event) { onWalletEvent(event); });
    if (featureStore_)
        connect(featureStore_.get(), &AccountFeatureStore::changed, this, &WalletStore::applyFeatureFlags);
    // Picks up a map the feature store already holds, since changed only announces later ones.
    applyFeatureFlags();
}

WalletStore::~WalletStore() = default;

void WalletStore::applyFeatureFlags()
{
    const std::optional<QMap<QString, bool>> features =
        featureStore_ ? featureStore_->features() : std::optional<QMap<QString, bool>>();
    // A flag is on only when the map is loaded and holds it as true; no store, no map and a
    // missing key all count as off.
    walletEnabled_ = features && features->value(QStringLiteral("wallet"), false);
    transferEnabled_ = features && features->value(QStringLiteral("wallet.transfer"), false);
    notifyIfActive();
}

// The work runs in a static function, so nothing reads this after the wait, even if the store was
// destroyed meanwhile.
QCoro::Task<void> WalletStore::refresh()
{
    auto run = runRefresh(QPointer<WalletStore>(this));
    co_await std::move(run);
}

QCoro::Task<void> WalletStore::runRefresh(QPointer<WalletStore> self)
{
    // No wait lies between this check and setting loading_, so two refreshes cannot both get past
    // it.
    if (!self || self->loading_)
        co_return;
    const std::shared_ptr<WalletRepository> repository = self->repository_;
    const std::shared_ptr<AccountFeatureStore> features = self->featureStore_;
    // What this run may write into; a sign-out's reset moves past it. The
    // run's own resets move it along, since they belong to this run.
    quint64 generation = self->generation_;
    self->loading_ = true;
    self->hasError_ = false;
    self->error_.reset();
    self->notifyIfActive();

    std::optional<WalletException> walletFailure;
    std::exception_ptr otherFailure;
    try {
        if (features) {
            auto ensure = features->ensureLoaded();
            co_await std::move(ensure);
        }
        if (!self)
            co_return;
        self->notifyIfActive();
        std::optional<WalletSummary> summary;
        // Read after ensureLoaded, so the flag can reflect a map that arrived during that wait.
        // With the feature off no summary is requested, and the run goes on as for a user without
        // a wallet.
        if (self->walletEnabled_) {
            auto fetch = repository->fetchSummary();
            summary = co_await std::move(fetch);
        }
        if (self && !summary && self->generation_ == generation) {
            self->reset();
            // The run's own reset raises the number, say from 4 to 5; taking over 5 keeps the
            // checks further down from treating this run as outdated.
            generation = self->generation_;
        }
        if (self && summary) {
            auto fetchPages = fetchFirstPages(repository);
            const QList<WalletTransactionPage> pages = co_await std::move(fetchPages);
            // Summary and bills are replaced together, and only once all pages are in, so a failed
            // page leaves both as they were.
            if (self && self->generation_ == generation) {
                self->summary_ = summary;
                self->bills_ = billsOf(pages, summary->timezone);
            }
        }
    } catch (const WalletException& error) {
        walletFailure.emplace(error);
    } catch (...) {
        // Held back until the end, so that loading_ is cleared and listeners are told before the
        // failure reaches the caller.
        otherFailure = std::current_exception();
    }
    if (self) {
        if (walletFailure && self->generation_ == generation) {
            if (meansNoWallet(*walletFailure)) {
                // hasError_ is still false from the start of the run, so a missing wallet shows as
                // empty and not as an error.
                self->reset();
            } else {
                self->hasError_ = true;
                self->error_ = walletFailure->error();
            }
        }
        // Done whatever the generation, because reset leaves loading_ alone; if it stayed true,
        // every later refresh would return at once.
        self->loading_ = false;
        self->notifyIfActive();
    }
    if (otherFailure)
        std::rethrow_exception(otherFailure);
}

QCoro::Task<void> WalletStore::reloadTransactions()
{
    auto run = runReload(QPointer<WalletStore>(this));
    co_await std::move(run);
}

QCoro::Task<void> WalletStore::runReload(QPointer<WalletStore> self)
{
    if (!self)
        co_return;
    const std::shared_ptr<WalletRepository> repository = self->repository_;
    const quint64 generation = self->generation_;
    QList<WalletTransactionPage> pages;
    try {
        auto fetchPages = fetchFirstPages(repository);
        pages = co_await std::move(fetchPages);
    } catch (const WalletException&) {
        // The earlier bills stay. Failures of other types are not caught and go to whoever awaits
        // the reload.
        co_return;
    }
    if (!self || self->generation_ != generation)
        co_return;
    // Uses the zone held now, not the one at the start, since a refresh may have replaced the
    // summary during the wait.
    self->bills_ = billsOf(pages, self->zoneName());
    self->notifyIfActive();
}

QCoro::Task<RedPacket> WalletStore::sendRedPacket(CreateRedPacketRequest request)
{
    return runSendRedPacket(QPointer<WalletStore>(this), std::move(request));
}

QCoro::Task<RedPacket> WalletStore::runSendRedPacket(QPointer<WalletStore> self, CreateRedPacketRequest request)
{
    // Needs no null check: the task starts running within the call, while the store that made the
    // pointer still exists.
    const std::shared_ptr<WalletRepository> repository = self->repository_;
    const quint64 generation = self->generation_;
    const quint64 balanceEvents = self->balanceEvents_;
    auto create = repository->createRedPacket(request.fields());
    const RedPacket packet = co_await std::move(create);
    if (self && self->generation_ == generation) {
        // With a balance of 1000 and a cost of 200 this shows 800. If an event has already brought
        // 800, the counter has moved and the subtraction is skipped; otherwise 600 would appear.
        if (self->summary_ && self->balanceEvents_ == balanceEvents)
            self->summary_ = self->summary_->withBalance(self->summary_->balance - request.cost());
        self->notifyIfActive();
        // Not awaited, so the caller gets the packet without waiting for the history.
        startDetached(self->reloadTransactions(), kTag, QStringLiteral("reloadTransactions"));
    }
    co_return packet;
}

QCoro::Task<GiftPointsResult> WalletStore::giftPoints(GiftPointsRequest request)
{
    return runGiftPoints(QPointer<WalletStore>(this), std::move(request));
}

QCoro::Task<GiftPointsResult> WalletStore::runGiftPoints(QPointer<WalletStore> self, GiftPointsRequest request)
{
    const std::shared_ptr<WalletRepository> repository = self->repository_;
    const quint64 generation = self->generation_;
    // The fields are copied here because the whole request is moved into the result afterwards.
    auto create = repository->createTransfer(request.toUserId, request.amount, request.note, request.conversationId);
    const TransferReceipt receipt = co_await std::move(create);
    GiftPointsResult result;
    result.request = std::move(request);
    result.receipt = receipt;
    // A gift answered after a sign-out was the previous account's: its
    // balance and its sent page are not the new account's.
    if (self && self->generation_ == generation) {
        // The receipt states the resulting balance, so the amount is not subtracted here as it is
        // for a red packet.
        if (self->summary_)
            self->summary_ = self->summary_->withBalance(receipt.balance);
        self->lastGift_ = result;
        self->notifyIfActive();
        startDetached(self->reloadTransactions(), kTag, QStringLiteral("reloadTransactions"));
    }
    co_return result;
}

void WalletStore::onWalletEvent(const QJsonObject& event)
{
    if (!summary_)
        return;
    const QJsonValue balance = event.value(QStringLiteral("balance"));
    // Only a JSON number is read; text or a missing field gives no balance. Such an event leaves
    // the counter alone, so a pending send still subtracts its cost, but the bills are reloaded
    // all the same.
    const std::optional<qint64> newBalance = balance.isDouble() ? readIntFlexible(balance) : std::nullopt;
    if (newBalance)
        ++balanceEvents_;
    summary_ = summary_->withBalance(newBalance);
    notifyIfActive();
    startDetached(reloadTransactions(), kTag, QStringLiteral("reloadTransactions"));
}

qint64 WalletStore::yesterdayIncome() const
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(appClock().wallNow()).count(), Qt::UTC);
    // The day is taken in the wallet zone: at 17:00 UTC on 10 March it is 01:00 on 11 March in
    // Asia/Shanghai, so yesterday is 10 March.
    const QDate yesterday = toWalletZoneTime(now, zoneName()).date().addDays(-1);
    qint64 income = 0;
    for (const PointsBill& bill : bills_) {
        if (bill.direction() == QLatin1String("IN") && bill.time().date() == yesterday)
            income += bill.amount();
    }
    return income;
}

void WalletStore::reset()
{
    // Makes running work outdated. balanceEvents_ can stay, because it is only compared for
    // equality within one generation.
    ++generation_;
    summary_.reset();
    bills_ = {};
    walletEnabled_ = false;
    transferEnabled_ = false;
    error_.reset();
    lastGift_.reset();
}

QList<PointsBill> WalletStore::billsOf(const QList<WalletTransactionPage>& pages, const QString& zoneName)
{
    QList<PointsBill> bills;
    for (const WalletTransactionPage& page : pages) {
        for (const WalletTransaction& transaction : page.items) {
            if (std::optional<PointsBill> bill = toBill(transaction, zoneName))
                bills.append(std::move(*bill));
        }
    }
    // Stable, so bills with equal times keep the order of the pages: red packets, then transfers,
    // then admin entries.
    std::stable_sort(bills.begin(), bills.end(),
                     [](const PointsBill& a, const PointsBill& b) { return a.time() > b.time(); });
    return bills;
}

QString WalletStore::zoneName() const
{
    return summary_ ? summary_->timezone : QString();
}

}  // namespace quillo
