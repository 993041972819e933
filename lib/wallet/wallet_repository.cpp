/*
 * Turns each wallet operation into an ApiClient call, wrapped in a std::function that is handed to
 * runWalletRequest. The methods share one shape: copy the client pointer, prepare what the call
 * needs, capture it by value and await the answer. After that first step no method reads the
 * repository's own members, so a pending call does not depend on the repository staying alive.
 * Nothing is cached here and the client is the only state, so calls need no particular order among
 * themselves.
 */
#include "lib/wallet/wallet_repository.h"

#include "lib/transport/api/api_client.h"
#include "lib/wallet/wallet_exception.h"
#include "lib/wallet/wallet_zone.h"

namespace quillo {

// Holds a share of the client; each method takes a further share that lasts as long as its own
// request.
WalletRepository::WalletRepository(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<std::optional<WalletSummary>> WalletRepository::fetchSummary()
{
    const std::shared_ptr<ApiClient> api = api_;
    // Passed as a callable and not as a task: a QCoro task starts running when it is created, so
    // calling getWallet here would start the request outside runWalletRequest.
    std::function<QCoro::Task<WalletSummary>()> request = [api] { return api->getWallet(); };
    try {
        auto call = runWalletRequest<WalletSummary>(std::move(request));
        const WalletSummary summary = co_await std::move(call);
        co_return summary;
    } catch (const WalletException& error) {
        // Only 404 falls through to the empty answer below. A 403 or a 500 is rethrown unchanged,
        // and WalletStore decides what it means for the held data.
        if (error.statusCode() != 404)
            throw;
    }
    co_return std::nullopt;
}

QCoro::Task<WalletTransactionPage> WalletRepository::fetchTransactions(QString category, std::optional<QString> cursor,
                                                                       std::optional<QDate> month)
{
    const std::shared_ptr<ApiClient> api = api_;
    std::optional<QString> monthKey;
    // The day is dropped: 15 March 2024 becomes "2024-03". Without a month the key stays empty and
    // the client is given none.
    if (month)
        monthKey = walletMonthKey(*month);
    // Captures copies, not references, so the callable stays valid by itself once it has been
    // moved into the wrapper.
    std::function<QCoro::Task<WalletTransactionPage>()> request = [api, category, monthKey, cursor] {
        return api->fetchTransactions(category, monthKey, cursor);
    };
    auto call = runWalletRequest<WalletTransactionPage>(std::move(request));
    co_return co_await std::move(call);
}

// The month is required here, unlike in fetchTransactions, and the client takes it before the
// category, the reverse of this method's own order.
QCoro::Task<PointsTotals> WalletRepository::fetchMonthlyTotals(std::optional<QString> category, QDate month)
{
    const std::shared_ptr<ApiClient> api = api_;
    const QString monthKey = walletMonthKey(month);
    std::function<QCoro::Task<PointsTotals>()> request = [api, category, monthKey] {
        return api->fetchMonthlyTotals(monthKey, category);
    };
    auto call = runWalletRequest<PointsTotals>(std::move(request));
    co_return co_await std::move(call);
}

QCoro::Task<RedPacket> WalletRepository::fetchRedPacket(QString redPacketId)
{
    const std::shared_ptr<ApiClient> api = api_;
    std::function<QCoro::Task<RedPacket>()> request = [api, redPacketId] { return api->getRedPacket(redPacketId); };
    auto call = runWalletRequest<RedPacket>(std::move(request));
    co_return co_await std::move(call);
}

// Changes state on the server, so it cannot stand in for fetchRedPacket as a way to read a packet.
QCoro::Task<RedPacketOpenResult> WalletRepository::openRedPacket(QString redPacketId)
{
    const std::shared_ptr<ApiClient> api = api_;
    std::function<QCoro::Task<RedPacketOpenResult>()> request = [api, redPacketId] {
        return api->openRedPacket(redPacketId);
    };
    auto call = runWalletRequest<RedPacketOpenResult>(std::move(request));
    co_return co_await std::move(call);
}

QCoro::Task<RedPacket> WalletRepository::createRedPacket(RedPacketFields packet)
{
    const std::shared_ptr<ApiClient> api = api_;
    // Built before the request, so the callable carries finished JSON and the fields are not
    // needed again.
    const QJsonObject body = redPacketSendBody(packet);
    std::function<QCoro::Task<RedPacket>()> request = [api, body] { return api->sendRedPacket(body); };
    auto call = runWalletRequest<RedPacket>(std::move(request));
    co_return co_await std::move(call);
}

QCoro::Task<QList<RecentGiftRecipient>> WalletRepository::fetchRecentRecipients()
{
    const std::shared_ptr<ApiClient> api = api_;
    std::function<QCoro::Task<QList<RecentGiftRecipient>>()> request = [api] { return api->fetchRecentRecipients(); };
    auto call = runWalletRequest<QList<RecentGiftRecipient>>(std::move(request));
    co_return co_await std::move(call);
}

QCoro::Task<TransferReceipt> WalletRepository::createTransfer(QString toUserId, qint64 amount,
                                                              std::optional<QString> note,
                                                              std::optional<QString> conversationId)
{
    const std::shared_ptr<ApiClient> api = api_;
    PointGiftFields fields;
    // The by-value parameters are moved into the fields and are empty or unspecified afterwards;
    // only the finished body may be used below.
    fields.toUserId = std::move(toUserId);
    fields.amount = amount;
    fields.note = std::move(note);
    fields.conversationId = std::move(conversationId);
    const QJsonObject body = pointGiftBody(fields);
    std::function<QCoro::Task<TransferReceipt>()> request = [api, body] { return api->createTransfer(body); };
    auto call = runWalletRequest<TransferReceipt>(std::move(request));
    co_return co_await std::move(call);
}

QCoro::Task<PointsTransfer> WalletRepository::fetchTransfer(QString transferId)
{
    const std::shared_ptr<ApiClient> api = api_;
    std::function<QCoro::Task<PointsTransfer>()> request = [api, transferId] { return api->getTransfer(transferId); };
    auto call = runWalletRequest<PointsTransfer>(std::move(request));
    co_return co_await std::move(call);
}

// Answers with a claim result, the same type as declineTransfer, and not with the updated
// PointsTransfer; a caller that needs the transfer itself uses fetchTransfer.
QCoro::Task<TransferClaimResult> WalletRepository::acceptTransfer(QString transferId)
{
    const std::shared_ptr<ApiClient> api = api_;
    std::function<QCoro::Task<TransferClaimResult>()> request = [api, transferId] {
        return api->acceptTransfer(transferId);
    };
    auto call = runWalletRequest<TransferClaimResult>(std::move(request));
    co_return co_await std::move(call);
}

QCoro::Task<TransferClaimResult> WalletRepository::declineTransfer(QString transferId)
{
    const std::shared_ptr<ApiClient> api = api_;
    std::function<QCoro::Task<TransferClaimResult>()> request = [api, transferId] {
        return api->declineTransfer(transferId);
    };
    auto call = runWalletRequest<TransferClaimResult>(std::move(request));
    co_return co_await std::move(call);
}

// Implements AccountFeatureSource, which is how the account feature store can be built on this
// repository. The JSON object is handed on without being interpreted here.
QCoro::Task<QJsonObject> WalletRepository::getMyFeatures()
{
    const std::shared_ptr<ApiClient> api = api_;
    std::function<QCoro::Task<QJsonObject>()> request = [api] { return api->getMyFeatures(); };
    auto call = runWalletRequest<QJsonObject>(std::move(request));
    co_return co_await std::move(call);
}

}  // namespace quillo
