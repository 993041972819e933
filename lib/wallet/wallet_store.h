#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/transport/api/wallet_records.h"
#include "lib/transport/http/api_error.h"
#include "lib/wallet/gift_records.h"
#include "lib/wallet/points_bill.h"
#include "lib/wallet/send_red_packet_rules.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class AccountFeatureStore;
class SocketService;
class WalletRepository;

// The signed-in user's wallet, app-wide: the summary with the balance, the
// newest entries of the three history categories, the account features
// "wallet" and "wallet.transfer", and the state of the last refresh. It
// follows "wallet:updated" and the feature store from construction on, lives
// for the process and is reset, not destroyed, at sign-out. Screens listen to
// changed() and read the fields again.
class WalletStore : public ViewModelBase {
    Q_OBJECT

public:
    WalletStore(std::shared_ptr<WalletRepository> repository, std::shared_ptr<SocketService> socket,
                std::shared_ptr<AccountFeatureStore> featureStore);
    ~WalletStore() override;

    // None while no wallet is known.
    const std::optional<WalletSummary>& summary() const { return summary_; }
    bool loading() const { return loading_; }
    // The last refresh failed with a wallet error (kept in error()).
    bool hasError() const { return hasError_; }
    const std::optional<ApiError>& error() const { return error_; }
    // Newest first.
    const QList<PointsBill>& bills() const { return bills_; }
    bool walletEnabled() const { return walletEnabled_; }
    bool transferEnabled() const { return transferEnabled_; }

    // The summary and the first page of each category. Returns at once while
    // one runs. No wallet (the feature off, 404, 403) empties the store
    // without an error; another wallet error keeps the earlier data and sets
    // hasError; any other failure propagates.
    QCoro::Task<void> refresh();
    // The three first pages again, without the loading flag; a wallet error
    // leaves everything as it was.
    QCoro::Task<void> reloadTransactions();
    // Both flags from the feature store's current map.
    void applyFeatureFlags();
    // A "wallet:updated" payload: its balance, then a reload in the background.
    void onWalletEvent(const QJsonObject& event);
    // Creates the red packet; on success the held balance (while a summary
    // is held) drops by the request's cost at once, the store notifies and
    // a reload starts. A failure changes nothing and reaches the caller. An
    // answer that arrives after a reset changes nothing: the cost was the
    // previous account's. Nor does one after a "wallet:updated" balance came
    // in meanwhile: the server sends the balance after the debit before it
    // answers, so that figure already holds the cost.
    QCoro::Task<RedPacket> sendRedPacket(CreateRedPacketRequest request);
    // The latest successful gift, for the sent page; none at first and after
    // a reset.
    const std::optional<GiftPointsResult>& lastGift() const { return lastGift_; }
    // Creates the gift; on success the held summary (while one is held) takes
    // the receipt's balance, lastGift becomes this gift, the store notifies
    // and a reload starts. A failure changes nothing and reaches the caller.
    // An answer that arrives after a reset changes nothing in the store (it
    // was the previous account's gift) and is still handed to the caller.
    QCoro::Task<GiftPointsResult> giftPoints(GiftPointsRequest request);
    // The points that came in yesterday in the wallet zone, among the held bills.
    qint64 yesterdayIncome() const;
    // Sign-out: no summary, no bills, no last gift, both flags off, no error; loading and
    // hasError stay; nothing is notified. Work begun before it writes nothing.
    void reset();

private:
    static QCoro::Task<void> runRefresh(QPointer<WalletStore> self);
    static QCoro::Task<void> runReload(QPointer<WalletStore> self);
    static QCoro::Task<GiftPointsResult> runGiftPoints(QPointer<WalletStore> self, GiftPointsRequest request);
    static QCoro::Task<RedPacket> runSendRedPacket(QPointer<WalletStore> self, CreateRedPacketRequest request);
    // The bills of the three pages, newest first, unknown kinds dropped.
    static QList<PointsBill> billsOf(const QList<WalletTransactionPage>& pages, const QString& zoneName);
    QString zoneName() const;

    std::shared_ptr<WalletRepository> repository_;
    std::shared_ptr<AccountFeatureStore> featureStore_;
    std::optional<WalletSummary> summary_;
    bool loading_ = false;
    bool hasError_ = false;
    QList<PointsBill> bills_;
    bool walletEnabled_ = false;
    bool transferEnabled_ = false;
    std::optional<ApiError> error_;
    std::optional<GiftPointsResult> lastGift_;
    // Raised by every reset: refreshes, reloads and the later sends and gifts
    // begun under an older one write nothing into the store.
    quint64 generation_ = 0;
    // Raised by every balance that "wallet:updated" brings.
    quint64 balanceEvents_ = 0;
};

}  // namespace quillo
