// The HTTP client's download into a file and its cancel reasons, against the
// reference server: an accepted body goes into the file (its folder made),
// an error answer keeps its body out of it, and a failed or cancelled
// download removes the file when asked; error texts keep no URL query.
#include "lib/transport/http/http_client.h"
#include "tests/support/run_task.h"
#include "tests/transport/support/server_admin.h"

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Works like the fixture of the fetch tests, with a temporary folder added that is deleted with
// its contents when the fixture is destroyed.
class HttpDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(admin.url().isEmpty());
        // Without a usable folder the file checks would say nothing about the download, so the
        // test stops here.
        ASSERT_TRUE(folder.isValid());
        HttpBaseOptions base;
        base.baseUrl = admin.urlText();
        base.headers.set(QStringLiteral("x-test-scope"), scope);
        client = std::make_unique<HttpClient>(base);
    }

    // No value means the download succeeded, so success and failure can both be checked by the
    // caller. By default the file is removed on failure; pass false to look at what is left of it.
    std::optional<HttpError> downloadError(HttpRequestOptions options, const QString& path, bool deleteOnError = true)
    {
        try {
            runTask(client->download(std::move(options), path, deleteOnError));
        } catch (const HttpError& error) {
            return error;
        }
        return std::nullopt;
    }
    // A file that cannot be opened gives the marker text, which keeps a missing file apart from an
    // empty one. The checks for an empty file rely on that difference.
    QByteArray contentOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }

    ServerAdmin admin;
    QString scope = ServerAdmin::newScope();
    std::unique_ptr<HttpClient> client;
    QTemporaryDir folder;
};

TEST_F(HttpDownloadTest, AnAcceptedBodyGoesIntoTheFileAndAnErrorBodyStaysOut)
{
    admin.respond(scope, "GET", "/dl/ok", 200, QJsonObject{{QStringLiteral("a"), 1}});
    // Neither "new" nor "folder" exists yet, so the download has to make both levels before it can
    // open the file.
    const QString path = folder.filePath(QStringLiteral("new/folder/ok.part"));
    qint64 received = 0;
    HttpRequestOptions options = client->newRequest("GET", QStringLiteral("/dl/ok"));
    options.onReceiveProgress = [&](qint64 done, qint64) { received = done; };
    const HttpResponse response = runTask(client->download(options, path));
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_TRUE(response.rawBody.isEmpty()) << "the body went into the file";
    EXPECT_EQ(contentOf(path), QByteArrayLiteral(R"({"a":1})"));
    // The text {"a":1} is 7 bytes long, and the last report must equal the file's size.
    EXPECT_EQ(received, 7);

    admin.respond(scope, "GET", "/dl/missing", 404, QJsonObject{{QStringLiteral("code"), QStringLiteral("GONE")}});
    const QString kept = folder.filePath(QStringLiteral("kept.part"));
    // With deleteOnError off the file stays behind after the 404, so its content can be checked
    // below.
    const auto kept404 = downloadError(client->newRequest("GET", QStringLiteral("/dl/missing")), kept, false);
    ASSERT_TRUE(kept404);
    EXPECT_EQ(kept404->statusCode(), 404);
    // The error body is kept out of the file but not lost: it is decoded and carried by the error,
    // as with a plain fetch.
    EXPECT_EQ(kept404->data().toObject().value(QStringLiteral("code")).toString(), QStringLiteral("GONE"));
    EXPECT_EQ(contentOf(kept), QByteArray()) << "the error's body is not the file's";

    admin.respond(scope, "GET", "/dl/missing", 404, QJsonObject{});
    // Uses the same path again, where the empty file of the previous attempt still lies. The
    // default deleteOnError must remove it.
    EXPECT_TRUE(downloadError(client->newRequest("GET", QStringLiteral("/dl/missing")), kept));
    EXPECT_FALSE(QFile::exists(kept)) << "removed when asked";
}

// Covers a cancel in mid-request with a reason, and a token cancelled beforehand without one.
TEST_F(HttpDownloadTest, ACancelCarriesItsReasonAndLeavesNoFile)
{
    // The 3000 ms delay leaves time to see the file appear and to cancel before any answer comes.
    admin.addRule(scope, QJsonObject{{QStringLiteral("path"), QStringLiteral("/dl/slow")},
                                     {QStringLiteral("delayMs"), 3000},
                                     {QStringLiteral("respond"), QJsonObject{{QStringLiteral("status"), 200}}}});
    const QString path = folder.filePath(QStringLiteral("slow.part"));
    auto token = std::make_shared<HttpCancelToken>();
    HttpRequestOptions options = client->newRequest("GET", QStringLiteral("/dl/slow"));
    options.cancelToken = token;
    // A QCoro task starts running when it is called, so the request is under way while the test
    // goes on. The task is kept in a variable to be awaited after the cancel.
    auto running = client->download(options, path);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(path); })) << "the file is made when the request starts";
    token->cancel(QStringLiteral("user went away"));
    token->cancel(QStringLiteral("a second reason"));
    try {
        // Awaiting the task now delivers the error of the cancel that has already happened.
        runTask(std::move(running));
        ADD_FAILURE() << "the download finished";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.kind(), HttpFailureKind::Cancel);
        EXPECT_EQ(error.message(), QStringLiteral("user went away")) << "only the first cancel counts";
    }
    EXPECT_FALSE(QFile::exists(path));

    // Cancelled before it is handed to a request, and without a text, so the error has to bring
    // its default message.
    auto plain = std::make_shared<HttpCancelToken>();
    plain->cancel();
    HttpRequestOptions again = client->newRequest("GET", QStringLiteral("/dl/slow"));
    again.cancelToken = plain;
    const auto error = downloadError(again, path);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), QStringLiteral("The request was cancelled")) << "no reason given";
}

TEST_F(HttpDownloadTest, ChunksAreWrittenInOrderWithTheirProgressAndAFailedWriteIsTheFailure)
{
    // A JSON text of 4 MiB: the answer comes in many chunks.
    const QString letters(4 * 1024 * 1024, QLatin1Char('q'));
    // The answer is the letters between two quotes, 4194304 + 2 = 4194306 bytes. The letter q
    // needs no escaping in JSON, so the length is exact.
    const QByteArray expected = '"' + letters.toLatin1() + '"';
    struct Case {
        const char* name;
        QString path;
        QString failure;  // empty: the download succeeds
    };
    const Case cases[] = {
        {"a large body", folder.filePath(QStringLiteral("large.part")), QString()},
        // Every write to /dev/full fails for want of space.
        {"a full disk", QStringLiteral("/dev/full"),
         QStringLiteral("The download could not be written: No space left on device")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The full device is a Linux feature; where it is missing the case is left out instead of
        // failing.
        if (c.path.startsWith(QLatin1String("/dev/")) && !QFile::exists(c.path))
            continue;
        admin.addRule(scope, QJsonObject{{QStringLiteral("path"), QStringLiteral("/dl/large")},
                                         {QStringLiteral("respond"), QJsonObject{{QStringLiteral("status"), 200},
                                                                                 {QStringLiteral("body"), letters}}}});
        QList<qint64> reported;
        HttpRequestOptions options = client->newRequest("GET", QStringLiteral("/dl/large"));
        // The total must be known and the same from the first chunk on, so it is compared in each
        // report and not just at the end.
        options.onReceiveProgress = [&](qint64 done, qint64 total) {
            EXPECT_EQ(total, expected.size());
            reported.append(done);
        };
        // Never removed: the device must stay.
        const auto error = downloadError(options, c.path, false);
        // Starts at the second report, so an empty or one-entry list passes here. That matters for
        // the failing write, where the number of reports is not fixed.
        for (qsizetype i = 1; i < reported.size(); ++i)
            EXPECT_GT(reported[i], reported[i - 1]) << "progress in the order of the chunks";
        if (c.failure.isEmpty()) {
            // gtest evaluates the streamed text just when the check fails, so the error is not
            // read while it is empty.
            EXPECT_FALSE(error) << error->message().toStdString();
            EXPECT_GT(reported.size(), 1);
            ASSERT_FALSE(reported.isEmpty());
            EXPECT_EQ(reported.last(), expected.size()) << "every chunk reported before the answer";
            EXPECT_EQ(contentOf(c.path), expected);
        } else {
            ASSERT_TRUE(error);
            // The server answered with 200 and the failure is local, so the kind is neither a bad
            // response nor a connection error, and the message carries the system's reason.
            EXPECT_EQ(error->kind(), HttpFailureKind::Unknown);
            EXPECT_EQ(error->message(), c.failure);
            EXPECT_TRUE(QFile::exists(c.path));
        }
    }
}

// Works on plain text without a server or fixture.
TEST(UrlQueryTest, ErrorTextsKeepNoQueryOrFragment)
{
    // A query ends at the next blank, so "?user=u1&sig=abc" goes and " - server replied" stays. In
    // "?z=1." the full stop counts as part of the query and goes too. A question mark or hash
    // outside an address is left alone, as the last case shows.
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("Error transferring http://127.0.0.1:9/files/f1?user=u1&sig=abc - server replied: Forbidden"),
         QStringLiteral("Error transferring http://127.0.0.1:9/files/f1 - server replied: Forbidden")},
        {QStringLiteral("see HTTPS://s.example/a#frag and ftp://x/y?z=1."),
         QStringLiteral("see HTTPS://s.example/a and ftp://x/y")},
        {QStringLiteral("Connection closed"), QStringLiteral("Connection closed")},
        {QStringLiteral("no url? here#not"), QStringLiteral("no url? here#not")},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(withoutUrlQueries(text), expected) << text.toStdString();
}

}  // namespace
