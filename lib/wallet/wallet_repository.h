#pragma once

#include "lib/transport/api/wallet_records.h"
#include "lib/transport/stores/account_feature_store.h"

#include <QDate>
#include <QJsonObject>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class ApiClient;

// The one way to the wallet's REST endpoints. Every call runs inside
// runWalletRequest, so an HTTP failure arrives as a WalletException; none
// sends a `lang` of its own (the language step sends the UI language). It is
// also where the account's feature flags come from.
class WalletRepository : public AccountFeatureSource {
public:
    // The history categories, in the order the store asks for them.
    static inline const QString kRedPacketCategory = QStringLiteral("RED_PACKET");
    static inline const QString kTransferCategory = QStringLiteral("TRANSFER");
    static inline const QString kAdminCategory = QStringLiteral("ADMIN");

    explicit WalletRepository(std::shared_ptr<ApiClient> api);

    // None when the user has no wallet (404).
    QCoro::Task<std::optional<WalletSummary>> fetchSummary();
    // One page of 30 of a category, newest first: the first page, or the one
    // before `cursor`; only `month` (its year and month count) when given.
    QCoro::Task<WalletTransactionPage> fetchTransactions(QString category, std::optional<QString> cursor = std::nullopt,
                                                         std::optional<QDate> month = std::nullopt);
    // A month's totals, of one category when given.
    QCoro::Task<PointsTotals> fetchMonthlyTotals(std::optional<QString> category, QDate month);

    // GET /api/red-packets/{id}. Virtual so that a test can script an
    // answer the server never gives.
    virtual QCoro::Task<RedPacket> fetchRedPacket(QString redPacketId);
    // POST /api/red-packets/{id}/open, no body: claims a share.
    virtual QCoro::Task<RedPacketOpenResult> openRedPacket(QString redPacketId);
    // POST /api/red-packets: the amounts each only when given, the greeting
    // only when not empty, the classic cover; answers the new packet.
    QCoro::Task<RedPacket> createRedPacket(RedPacketFields packet);

    // GET /api/wallet/transfers/recent-recipients with `limit` 10: the
    // newest distinct recipients; an answer that is not a list fails.
    QCoro::Task<QList<RecentGiftRecipient>> fetchRecentRecipients();
    // POST /api/wallet/transfers: `toUserId`, `amount`, `note` only when not
    // empty, `conversationId` only when given (an empty one too). Virtual so
    // that a test can hold an answer while the session moves on.
    virtual QCoro::Task<TransferReceipt> createTransfer(QString toUserId, qint64 amount, std::optional<QString> note,
                                                        std::optional<QString> conversationId);

    // GET /api/wallet/transfers/{id}; the id is one path segment as given.
    QCoro::Task<PointsTransfer> fetchTransfer(QString transferId);
    // POST /api/wallet/transfers/{id}/accept and .../decline, no body.
    QCoro::Task<TransferClaimResult> acceptTransfer(QString transferId);
    QCoro::Task<TransferClaimResult> declineTransfer(QString transferId);

    // GET /api/me/features.
    QCoro::Task<QJsonObject> getMyFeatures() override;

private:
    std::shared_ptr<ApiClient> api_;
};

}  // namespace quillo
