/*
 * Checks small shared helpers through their public functions: digit grouping, call duration text,
 * URI parsing, deletion of temporary files and the stored session check. The first three are plain
 * input and output tables. The file tests work on real files in the app's own folders, while the
 * session tests share process-wide flags and a replaceable restorer, so their fixture resets both.
 * Asynchronous helpers go through runTask, which lets a test look at the outcome on the next line.
 */
#include "lib/app/format_call_duration.h"
#include "lib/app/local_temp_files.h"
#include "lib/app/session_flags.h"
#include "lib/app/session_restore.h"
#include "lib/app/thousands_separator_formatter.h"
#include "lib/app/uri_utils.h"
#include "tests/support/log_capture.h"
#include "tests/support/qt_printers.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

namespace quillo {
namespace {

using testing::runTask;

TEST(ThousandsSeparatorFormatterTest, GroupsDigitsAndPutsTheCaretAtTheEnd)
{
    // Non-digits are dropped before leading zeros: "0012a3" becomes 00123, then "123". All zeros
    // keep one "0", while text without ASCII digits, such as the full-width row, ends up empty.
    const std::pair<const char*, const char*> cases[] = {
        {"1234567", "1,234,567"}, {"0012a3", "123"}, {"000", "0"},   {"", ""},    {"1,2345", "12,345"},
        {"123", "123"},           {"1000", "1,000"}, {"-5.5", "55"}, {"abc", ""}, {"０１２", ""},
    };
    const ThousandsSeparatorFormatter formatter;
    for (const auto& [typed, shown] : cases) {
        // The caret goes in at 1, so finding it at the end shows that the formatter moved it.
        const TextEditingValue result =
            formatter.formatEditUpdate({QStringLiteral("9"), 1}, {QString::fromUtf8(typed), 1});
        EXPECT_EQ(result.text, QString::fromLatin1(shown)) << typed;
        EXPECT_EQ(result.cursor, result.text.size()) << typed;
    }
}

TEST(FormatCallDurationTest, MinutesAndSecondsPaddedWithoutAnHourPart)
{
    // Minutes run past 59 instead of rolling into hours: 3725 is 62 * 60 + 5, hence "62:05". Two
    // digits are a minimum width, as "100:00" shows, and a negative count reads as zero.
    const std::pair<int, const char*> cases[] = {
        {0, "00:00"},  {1, "00:01"},    {59, "00:59"},    {60, "01:00"},
        {65, "01:05"}, {3725, "62:05"}, {6000, "100:00"}, {-3, "00:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(formatCallDuration(seconds), QString::fromLatin1(text)) << seconds;
}

TEST(TryParseUriTest, InvalidTextGivesNone)
{
    EXPECT_FALSE(tryParseUri(QStringLiteral("http://[::1/path")));
    EXPECT_FALSE(tryParseUri(QStringLiteral("http://exa mple.com/")));
    // Empty text counts as a valid, relative URI, not as a parse failure, so callers must test for
    // emptiness separately.
    const auto empty = tryParseUri(QString());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_TRUE(empty->isRelative());
    const auto invite = tryParseUri(QStringLiteral("/g/ABCD1234"));
    ASSERT_TRUE(invite);
    EXPECT_TRUE(invite->isRelative());
    EXPECT_EQ(invite->path(), "/g/ABCD1234");
    const auto link = tryParseUri(QStringLiteral("https://veskchat.com/a.gif?x=1"));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->host(), "veskchat.com");
}

class LocalTempFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Opening a file for writing does not create its parent folders, so both must exist before
        // makeFile runs.
        QDir().mkpath(appTemporaryFolder());
        QDir().mkpath(appCaptureFolder());
    }
    static QString makeFile(const QString& path)
    {
        QFile file(path);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("voice");
        return path;
    }
};

TEST_F(LocalTempFileTest, DeletesOnlyTheAppsOwnTemporaryFiles)
{
    const QString recording = makeFile(QDir(appTemporaryFolder()).filePath(QStringLiteral("voice-1.m4a")));
    const QString capture = makeFile(QDir(appCaptureFolder()).filePath(QStringLiteral("photo.jpg")));
    // The padding shows that surrounding spaces are trimmed before the path is judged.
    runTask(deleteLocalTempFile(QStringLiteral("  ") + recording + QStringLiteral(" ")));
    runTask(deleteLocalTempFile(capture));
    EXPECT_FALSE(QFile::exists(recording));
    EXPECT_FALSE(QFile::exists(capture));
}

TEST_F(LocalTempFileTest, LeavesEverythingElseAlone)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString userFile = makeFile(elsewhere.filePath(QStringLiteral("thesis.docx")));
    // A path that climbs out of the temporary folder, and a link into the
    // temporary folder pointing at the user's file.
    const QString climbing =
        appTemporaryFolder() + QStringLiteral("/../") + QDir(QDir::tempPath()).relativeFilePath(userFile);
    const QString link = QDir(appTemporaryFolder()).filePath(QStringLiteral("link.docx"));
    // QFile::link does not overwrite, so a link left by an aborted run would make the assertion
    // below fail. Removing it leaves its target alone.
    QFile::remove(link);
    ASSERT_TRUE(QFile::link(userFile, link));
    const QString folderInside = QDir(appTemporaryFolder()).filePath(QStringLiteral("sub"));
    QDir().mkpath(folderInside);
    // None of these may throw or delete: the real file by three routes, a folder, blank text, two
    // URLs and a missing file.
    for (const QString& path : {userFile, climbing, link, folderInside, QString(), QStringLiteral("   "),
                                QStringLiteral("https://veskchat.com/a.m4a"), QStringLiteral("blob:abc"),
                                QDir(appTemporaryFolder()).filePath(QStringLiteral("missing.m4a"))}) {
        EXPECT_NO_THROW(runTask(deleteLocalTempFile(path))) << path;
    }
    runTask(deleteLocalTempFile(std::nullopt));
    EXPECT_TRUE(QFile::exists(userFile));
    EXPECT_TRUE(QDir(folderInside).exists());
    QFile::remove(link);
}

class SessionRestoreTest : public ::testing::Test {
protected:
    void SetUp() override { resetSessionFlagsForTesting(); }
    void TearDown() override
    {
        // The restorer outlives a test, so it is cleared here; the test without a secure store
        // relies on none being set.
        setStoredSessionRestorer({});
        resetSessionFlagsForTesting();
    }
};

TEST_F(SessionRestoreTest, WithoutASecureStoreTheCheckEndsSignedOut)
{
    runTask(restoreStoredSession());
    EXPECT_TRUE(authResolvedNotifier().value());
    EXPECT_FALSE(signedInNotifier().value());
}

QCoro::Task<void> failingRestore()
{
    // The co_return below makes this a coroutine, so the exception is held in the task and
    // surfaces when it is awaited, not at the call.
    throw std::runtime_error("Stored access token is unavailable");
    co_return;
}

TEST_F(SessionRestoreTest, AFailingCheckIsLoggedAndEndsSignedOut)
{
    testing::LogCapture log;
    setStoredSessionRestorer(&failingRestore);
    runTask(restoreStoredSession());
    EXPECT_TRUE(authResolvedNotifier().value());
    EXPECT_FALSE(isSignedIn());
    EXPECT_TRUE(log.contains(QStringLiteral("[App] stored auth state unavailable: Stored access token is unavailable")))
        << log.lines().join(u'\n');
}

TEST_F(SessionRestoreTest, SetSignedInResolvesAndFollowsTheValue)
{
    int signedInChanges = 0;
    const int listener = signedInNotifier().addListener([&](const bool&) { ++signedInChanges; });
    // The flag is already false after the reset, so listeners hear nothing, yet the session still
    // becomes resolved.
    setSignedIn(false);
    EXPECT_TRUE(authResolvedNotifier().value());
    EXPECT_EQ(signedInChanges, 0);
    setSignedIn(true);
    EXPECT_TRUE(isSignedIn());
    // Repeating the same value does not notify again, so the count stays at 1.
    setSignedIn(true);
    EXPECT_EQ(signedInChanges, 1);
    // The listener captures a local counter by reference and must go before that counter does.
    signedInNotifier().removeListener(listener);
}

}  // namespace
}  // namespace quillo
