// The endpoint rows of the wallet, red packets, files and chat wallpapers.
#include "tests/support/run_task.h"
#include "tests/transport/api/endpoint_table.h"

#include <QJsonArray>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Checks the requests that ApiClient sends for wallet, red packet, file and wallpaper calls, then
// the body builders, then the decoding of replies. The first test hands checkRows a table in which
// each row pairs an expected request and a canned reply with the call that should cause it. The
// second compares whole JSON bodies without a request. The third queues replies on admin first,
// then runs the api call and inspects the decoded records.
const QJsonValue kNone = QJsonValue::Undefined;
// Serves as the bare reply of some rows and, wrapped under redPacket, as the reply of
// openRedPacket.
const QJsonObject kPacket{{QStringLiteral("id"), QStringLiteral("p1")}};
const QJsonObject kTransfer{{QStringLiteral("id"), QStringLiteral("t1")}};

// Adds nothing to the base fixture; it gives these tests their own suite name.
class WalletEndpointsTest : public EndpointTableTest {};

TEST_F(WalletEndpointsTest, WalletRowsCarryTheUiLanguage)
{
    const QString ui = kUiLanguage;
    PointGiftFields gift;
    gift.toUserId = QStringLiteral("u2");
    gift.amount = 50;
    // An empty note has to vanish from the body: the createTransfer row expects only toUserId and
    // amount. The empty greeting below is dropped the same way.
    gift.note = QString();
    RedPacketFields packet;
    packet.conversationId = QStringLiteral("g1");
    packet.type = QStringLiteral("LUCKY");
    packet.count = 3;
    packet.totalAmount = 90;
    packet.greeting = QString();
    // The columns are name, method, path, query, language, request body, reply and call. No column
    // holds an expected result, so the rows pin down requests, while decoded values are checked in
    // the last test. Reply shapes differ between related calls: getTransfer answers with the bare
    // record, acceptTransfer wraps it under transfer. The wallpaper row expects en instead of the
    // UI language.
    checkRows({
        {"getWallet", "GET", "/api/wallet", "", ui, kNone, QJsonObject{{QStringLiteral("balance"), 7}},
         [](ApiClient& api) { return discard(api.getWallet()); }},
        {"fetchTransactions always asks for 30", "GET", "/api/wallet/transactions", "limit=30", ui, kNone,
         QJsonObject{},
         [](ApiClient& api) { return discard(api.fetchTransactions(std::nullopt, std::nullopt, std::nullopt)); }},
        {"fetchTransactions with every key", "GET", "/api/wallet/transactions",
         "category=IN&month=2024-05&before=x&limit=30", ui, kNone, QJsonObject{},
         [](ApiClient& api) {
             // The arguments are category, month and before. The limit is not among them, so
             // limit=30 comes from the client; with three nullopts it is the only key left in the
             // query.
             return discard(
                 api.fetchTransactions(QStringLiteral("IN"), QStringLiteral("2024-05"), QStringLiteral("x")));
         }},
        {"fetchMonthlyTotals", "GET", "/api/wallet/transactions/summary", "month=2024-05&category=OUT", ui, kNone,
         QJsonObject{{QStringLiteral("totalIn"), 1}},
         [](ApiClient& api) {
             // Month comes first here and category second, the reverse of fetchTransactions. Both
             // are strings, so a swap would compile and show up only in the query.
             return discard(api.fetchMonthlyTotals(QStringLiteral("2024-05"), QStringLiteral("OUT")));
         }},
        {"fetchRecentRecipients always asks for 10", "GET", "/api/wallet/transfers/recent-recipients", "limit=10", ui,
         kNone, QJsonArray{}, [](ApiClient& api) { return discard(api.fetchRecentRecipients()); }},
        {"createTransfer without an empty note", "POST", "/api/wallet/transfers", "", ui,
         QJsonObject{{QStringLiteral("toUserId"), QStringLiteral("u2")}, {QStringLiteral("amount"), 50}}, QJsonObject{},
         [gift](ApiClient& api) { return discard(api.createTransfer(pointGiftBody(gift))); }},
        {"getTransfer", "GET", "/api/wallet/transfers/t1", "", ui, kNone, kTransfer,
         [](ApiClient& api) { return discard(api.getTransfer(QStringLiteral("t1"))); }},
        {"acceptTransfer", "POST", "/api/wallet/transfers/t1/accept", "", ui, kNone,
         QJsonObject{{QStringLiteral("transfer"), kTransfer}},
         [](ApiClient& api) { return discard(api.acceptTransfer(QStringLiteral("t1"))); }},
        {"declineTransfer", "POST", "/api/wallet/transfers/t1/decline", "", ui, kNone, QJsonObject{},
         [](ApiClient& api) { return discard(api.declineTransfer(QStringLiteral("t1"))); }},
        {"sendRedPacket with the classic cover and no empty greeting", "POST", "/api/red-packets", "", ui,
         QJsonObject{{QStringLiteral("conversationId"), QStringLiteral("g1")},
                     {QStringLiteral("type"), QStringLiteral("LUCKY")},
                     {QStringLiteral("count"), 3},
                     {QStringLiteral("totalAmount"), 90},
                     {QStringLiteral("cover"), QStringLiteral("classic_red")}},
         kPacket, [packet](ApiClient& api) { return discard(api.sendRedPacket(redPacketSendBody(packet))); }},
        {"getRedPacket", "GET", "/api/red-packets/p1", "", ui, kNone, kPacket,
         [](ApiClient& api) { return discard(api.getRedPacket(QStringLiteral("p1"))); }},
        {"openRedPacket", "POST", "/api/red-packets/p1/open", "", ui, kNone,
         QJsonObject{{QStringLiteral("redPacket"), kPacket}},
         [](ApiClient& api) { return discard(api.openRedPacket(QStringLiteral("p1"))); }},
        {"createFileUpload without dimensions", "POST", "/api/files", "", ui,
         QJsonObject{{QStringLiteral("purpose"), QStringLiteral("ATTACHMENT")},
                     {QStringLiteral("contentType"), QStringLiteral("application/pdf")},
                     {QStringLiteral("fileName"), QStringLiteral("a.pdf")},
                     {QStringLiteral("size"), 1234}},
         QJsonObject{{QStringLiteral("file"), QJsonObject{{QStringLiteral("id"), QStringLiteral("f1")}}}},
         [](ApiClient& api) {
             // Width is 0 and height is nullopt, and neither key appears in the expected body: a
             // zero dimension counts as not given.
             return discard(
                 api.createFileUpload(FileUploadRequest{QStringLiteral("ATTACHMENT"), QStringLiteral("application/pdf"),
                                                        QStringLiteral("a.pdf"), 1234, 0, std::nullopt}));
         }},
        {"createFileUpload with dimensions", "POST", "/api/files", "", ui,
         QJsonObject{{QStringLiteral("purpose"), QStringLiteral("ATTACHMENT")},
                     {QStringLiteral("contentType"), QStringLiteral("image/jpeg")},
                     {QStringLiteral("fileName"), QStringLiteral("a.jpg")},
                     {QStringLiteral("size"), 9},
                     {QStringLiteral("width"), 640},
                     {QStringLiteral("height"), 480}},
         QJsonObject{},
         [](ApiClient& api) {
             // The last two values are width, then height; 640 and 480 reach the body under those
             // names.
             return discard(api.createFileUpload(FileUploadRequest{
                 QStringLiteral("ATTACHMENT"), QStringLiteral("image/jpeg"), QStringLiteral("a.jpg"), 9, 640, 480}));
         }},
        {"completeFileUpload", "POST", "/api/files/f1/complete", "", ui, kNone,
         QJsonObject{{QStringLiteral("id"), QStringLiteral("f1")}},
         [](ApiClient& api) { return discard(api.completeFileUpload(QStringLiteral("f1"))); }},
        {"getFileUrl", "GET", "/api/files/f1/url", "", ui, kNone,
         QJsonObject{{QStringLiteral("url"), QStringLiteral("https://files.test/f1")}},
         [](ApiClient& api) { return discard(api.getFileUrl(QStringLiteral("f1"))); }},
        {"listChatWallpapers carries en", "GET", "/api/chat-wallpapers", "", QStringLiteral("en"), kNone, QJsonArray{},
         [](ApiClient& api) { return discard(api.listChatWallpapers()); }},
    });
}

TEST_F(WalletEndpointsTest, BodiesSendOnlyWhatIsSet)
{
    PointGiftFields gift{QStringLiteral("u2"), 5, QStringLiteral("thanks"), QStringLiteral("c1")};
    // The objects are compared whole, so an extra key fails as surely as a missing one, while key
    // order does not matter. The parentheses around the QJsonObject keep the commas in its braces
    // from splitting the macro's arguments.
    EXPECT_EQ(pointGiftBody(gift), (QJsonObject{{QStringLiteral("toUserId"), QStringLiteral("u2")},
                                                {QStringLiteral("amount"), 5},
                                                {QStringLiteral("note"), QStringLiteral("thanks")},
                                                {QStringLiteral("conversationId"), QStringLiteral("c1")}}));
    // totalAmount is left unset and its key is absent, just as the LUCKY packet above sends
    // totalAmount without amountEach, minAmount or maxAmount. The cover is not set either, yet
    // classic_red is sent as the default.
    RedPacketFields equal;
    equal.conversationId = QStringLiteral("c1");
    equal.type = QStringLiteral("EQUAL");
    equal.count = 2;
    equal.amountEach = 10;
    equal.minAmount = 1;
    equal.maxAmount = 20;
    equal.greeting = QStringLiteral("Happy new year");
    EXPECT_EQ(redPacketSendBody(equal), (QJsonObject{{QStringLiteral("conversationId"), QStringLiteral("c1")},
                                                     {QStringLiteral("type"), QStringLiteral("EQUAL")},
                                                     {QStringLiteral("count"), 2},
                                                     {QStringLiteral("amountEach"), 10},
                                                     {QStringLiteral("minAmount"), 1},
                                                     {QStringLiteral("maxAmount"), 20},
                                                     {QStringLiteral("greeting"), QStringLiteral("Happy new year")},
                                                     {QStringLiteral("cover"), QStringLiteral("classic_red")}}));
}

TEST_F(WalletEndpointsTest, FileAndWallpaperRecordsKeepNetworkAddressesOnly)
{
    // The reply has to be in place before the call runs. Its three records cover a numeric id with
    // a path, a file address without an id, and an empty object.
    admin.respond(scope, "GET", "/api/chat-wallpapers", 200,
                  QJsonArray{QJsonObject{{QStringLiteral("id"), 3},
                                         {QStringLiteral("url"), QStringLiteral("/static/w3.jpg")},
                                         {QStringLiteral("width"), 1080}},
                             QJsonObject{{QStringLiteral("url"), QStringLiteral("file:///etc/shadow")}},
                             QJsonObject{}});
    const QList<ChatWallpaper> wallpapers = runTask(api->listChatWallpapers());
    // Three records in, three out: a refused address or an empty object does not drop its record.
    // ASSERT stops the test here, since indexing a shorter list would be out of range.
    ASSERT_EQ(wallpapers.size(), 3);
    // The JSON number 3 is turned into the text "3".
    EXPECT_EQ(wallpapers[0].id, QStringLiteral("3"));
    EXPECT_EQ(wallpapers[0].url, QStringLiteral("/static/w3.jpg"));
    // Only the address is blanked, and either a null or an empty string passes.
    EXPECT_EQ(wallpapers[1].url, QString()) << "a local file named by the server is not taken";
    EXPECT_EQ(wallpapers[2].id, QString());

    admin.respond(scope, "GET", "/api/files/f1/url", 200,
                  QJsonObject{{QStringLiteral("url"), QStringLiteral("https://files.test/f1?sig=1")},
                              {QStringLiteral("expiresAt"), QStringLiteral("2030-01-01T00:00:00Z")}});
    const SignedFileUrl signedUrl = runTask(api->getFileUrl(QStringLiteral("f1")));
    EXPECT_EQ(signedUrl.url, QStringLiteral("https://files.test/f1?sig=1"));
    // Writes the record to JSON and reads it back, so a field added to one direction only can
    // break this equality.
    EXPECT_EQ(SignedFileUrl::fromJson(signedUrl.toJson()), signedUrl) << "the cache's JSON form reads back";
    // Without an expiry the key is left out altogether; a JSON null under expiresAt would fail the
    // check below.
    const SignedFileUrl timeless{QStringLiteral("https://x"), std::nullopt};
    EXPECT_FALSE(timeless.toJson().contains(QStringLiteral("expiresAt")));

    // The first person has only a nickname and an avatar with a scheme that is not accepted; the
    // second has both names, which shows which one wins.
    admin.respond(scope, "GET", "/api/wallet/transfers/recent-recipients", 200,
                  QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("u1")},
                                         {QStringLiteral("nickname"), QStringLiteral("nick")},
                                         {QStringLiteral("avatarUrl"), QStringLiteral("javascript:x")}},
                             QJsonObject{{QStringLiteral("id"), QStringLiteral("u2")},
                                         {QStringLiteral("displayName"), QStringLiteral("Dee")},
                                         {QStringLiteral("nickname"), QStringLiteral("d")}}});
    const QList<RecentGiftRecipient> recipients = runTask(api->fetchRecentRecipients());
    ASSERT_EQ(recipients.size(), 2);
    // With no displayName the nickname fills in. The second record has both, and there Dee is
    // taken over d.
    EXPECT_EQ(recipients[0].displayName, QStringLiteral("nick"));
    // A refused avatar becomes nullopt, where a refused wallpaper address became an empty string.
    EXPECT_EQ(recipients[0].avatarUrl, std::nullopt);
    EXPECT_EQ(recipients[1].displayName, QStringLiteral("Dee"));
}

}  // namespace
