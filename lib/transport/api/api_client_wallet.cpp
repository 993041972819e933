// The endpoint rows of the wallet, red packets, files and chat wallpapers.
#include "lib/transport/api/api_call_builder.h"
#include "lib/transport/api/api_client.h"

namespace quillo {

using api_call::make;
using api_call::path;
using api_call::query;
using api_call::value;

// Takes no arguments at all, not even a language; the request is the same on each call.
QCoro::Task<WalletSummary> HttpApiClient::getWallet()
{
    ApiCall built = make("GET", QStringLiteral("/api/wallet"));
    co_return co_await sendForObject(built, &WalletSummary::fromJson);
}

// The filters are optional texts and the page size is set below. Note the order, category before
// month, which fetchMonthlyTotals turns around.
QCoro::Task<WalletTransactionPage> HttpApiClient::fetchTransactions(std::optional<QString> category,
                                                                    std::optional<QString> month,
                                                                    std::optional<QString> before)
{
    ApiCall built = make("GET", QStringLiteral("/api/wallet/transactions"));
    query(built, "category", value(category));
    query(built, "month", value(month));
    query(built, "before", value(before));
    // Fixed at 30 entries; a caller reaches further ones through before, not by raising the limit.
    query(built, "limit", 30);
    co_return co_await sendForObject(built, &WalletTransactionPage::fromJson);
}

// Uses the month and category filters of fetchTransactions, without paging. The parameters come in
// the opposite order there, and both are optional texts, so swapped arguments compile and end up
// under the wrong query keys.
QCoro::Task<PointsTotals> HttpApiClient::fetchMonthlyTotals(std::optional<QString> month,
                                                            std::optional<QString> category)
{
    ApiCall built = make("GET", QStringLiteral("/api/wallet/transactions/summary"));
    query(built, "month", value(month));
    query(built, "category", value(category));
    co_return co_await sendForObject(built, &pointsTotalsFromJson);
}

// The row asks for 10 recipients and offers no way to page. sendForList() applies the parser to
// each element.
QCoro::Task<QList<RecentGiftRecipient>> HttpApiClient::fetchRecentRecipients()
{
    ApiCall built = make("GET", QStringLiteral("/api/wallet/transfers/recent-recipients"));
    query(built, "limit", 10);
    co_return co_await sendForList(built, &recentGiftRecipientFromJson);
}

// The caller builds the JSON itself, and no key is checked or added here. The reply is a
// TransferReceipt, a different type from the PointsTransfer that getTransfer reads.
QCoro::Task<TransferReceipt> HttpApiClient::createTransfer(QJsonObject body)
{
    ApiCall built = make("POST", QStringLiteral("/api/wallet/transfers"), std::nullopt, QJsonObject(body));
    co_return co_await sendForObject(built, &transferReceiptFromJson);
}

QCoro::Task<PointsTransfer> HttpApiClient::getTransfer(QString transferId)
{
    ApiCall built = make("GET", path("/api/wallet/transfers/", transferId));
    co_return co_await sendForObject(built, &pointsTransferFromJson);
}

// Accepting and declining return the same TransferClaimResult and differ in the last path part
// alone, so a caller can treat both answers alike.
QCoro::Task<TransferClaimResult> HttpApiClient::acceptTransfer(QString transferId)
{
    ApiCall built = make("POST", path("/api/wallet/transfers/", transferId, "/accept"));
    co_return co_await sendForObject(built, &transferClaimResultFromJson);
}

QCoro::Task<TransferClaimResult> HttpApiClient::declineTransfer(QString transferId)
{
    ApiCall built = make("POST", path("/api/wallet/transfers/", transferId, "/decline"));
    co_return co_await sendForObject(built, &transferClaimResultFromJson);
}

// As with createTransfer, the body comes ready-made from the caller and is copied into the call.
// The packet in the reply has the type getRedPacket returns.
QCoro::Task<RedPacket> HttpApiClient::sendRedPacket(QJsonObject body)
{
    ApiCall built = make("POST", QStringLiteral("/api/red-packets"), std::nullopt, QJsonObject(body));
    co_return co_await sendForObject(built, &RedPacket::fromJson);
}

QCoro::Task<RedPacket> HttpApiClient::getRedPacket(QString packetId)
{
    ApiCall built = make("GET", path("/api/red-packets/", packetId));
    co_return co_await sendForObject(built, &RedPacket::fromJson);
}

// A POST, as opening is an action and not a read; getRedPacket is the call for looking at a
// packet. The result has a type of its own.
QCoro::Task<RedPacketOpenResult> HttpApiClient::openRedPacket(QString packetId)
{
    ApiCall built = make("POST", path("/api/red-packets/", packetId, "/open"));
    co_return co_await sendForObject(built, &RedPacketOpenResult::fromJson);
}

// Sends the description of a file as ordered JSON and gets a ticket back. completeFileUpload is a
// separate, later request that names the file by its id.
QCoro::Task<FileUploadTicket> HttpApiClient::createFileUpload(FileUploadRequest request)
{
    ApiCall built = make("POST", QStringLiteral("/api/files"));
    built.orderedBody = request.toOrderedJson();
    co_return co_await sendForObject(built, &createFileResponseFromJson);
}

// Posts no body, so nothing about the file's content or size is repeated here; the id alone links
// it to the upload created before.
QCoro::Task<UploadedFile> HttpApiClient::completeFileUpload(QString fileId)
{
    ApiCall built = make("POST", path("/api/files/", fileId, "/complete"));
    co_return co_await sendForObject(built, &fileRecordFromJson);
}

// Returns a signed address for the file, not its bytes.
QCoro::Task<SignedFileUrl> HttpApiClient::getFileUrl(QString fileId)
{
    ApiCall built = make("GET", path("/api/files/", fileId, "/url"));
    co_return co_await sendForObject(built, &SignedFileUrl::fromJson);
}

// The one row in this group that takes a language.
QCoro::Task<QList<ChatWallpaper>> HttpApiClient::listChatWallpapers(std::optional<QString> lang)
{
    ApiCall built = make("GET", QStringLiteral("/api/chat-wallpapers"), lang);
    co_return co_await sendForList(built, &ChatWallpaper::fromJson);
}

}  // namespace quillo
