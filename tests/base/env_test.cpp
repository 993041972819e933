/*
 * Checks how dotenv text becomes a map and where the environment comes from at start. The parser
 * tests compare whole maps, from one-line cases up to a quoted value of ten thousand lines. The
 * loading tests run loadEnvironment against temporary folders: the bundled asset is tried first,
 * then a copy in the folder that a callback names, which is written from the asset when it does
 * not exist yet. The result lands in the process-wide EnvStore and failures land in the log, so
 * the fixture clears the store around each test.
 */
#include "embedding/asset_bundle.h"
#include "lib/app/startup/bootstrap.h"
#include "lib/base/env_store.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using quillo::EnvStore;
using quillo::parseDotenv;
using quillo::testing::LogCapture;
using quillo::testing::runTask;

namespace {

struct DotenvCase {
    // Becomes the end of the test's name, so it must be unique within its suite and hold only
    // letters, digits and underscores.
    const char* name;
    const char* text;
    QHash<QString, QString> expected;
};

class DotenvTest : public ::testing::TestWithParam<DotenvCase> {};

TEST_P(DotenvTest, Parses)
{
    // The whole map is compared, so a stray key fails the case just as a lost one does.
    EXPECT_EQ(parseDotenv(QString::fromUtf8(GetParam().text)), GetParam().expected);
}

// Backslashes are doubled for C++: the parser sees a\nb with a real backslash, which double quotes
// turn into a line break and single quotes leave alone. A hash starts a comment after a blank, but
// not in v#1 or inside quotes. The text of the bom case is split in two because A is a hex digit
// and would otherwise be read as part of the \xBF escape.
INSTANTIATE_TEST_SUITE_P(
    Format, DotenvTest,
    ::testing::Values(DotenvCase{"plain", "base_url=http://h:1\nA=b", {{"base_url", "http://h:1"}, {"A", "b"}}},
                      DotenvCase{"comments_blanks_crlf", "# c\r\n\r\nA=1\r\n  # x\r\n", {{"A", "1"}}},
                      DotenvCase{"spaces_around_equals", "  A  =  v w  ", {{"A", "v w"}}},
                      DotenvCase{"export_prefix", "export A=1", {{"A", "1"}}},
                      DotenvCase{"inline_comment", "A=v # note", {{"A", "v"}}},
                      DotenvCase{"hash_inside_value", "A=v#1", {{"A", "v#1"}}},
                      DotenvCase{"double_quotes_escapes", "A=\"a\\nb # not\"", {{"A", "a\nb # not"}}},
                      DotenvCase{"multiline_double_quotes", "A=\"x\ny\"\nB=2", {{"A", "x\ny"}, {"B", "2"}}},
                      DotenvCase{"single_quotes_literal", "A='a\\nb'", {{"A", "a\\nb"}}},
                      DotenvCase{"empty_value", "A=", {{"A", ""}}},
                      DotenvCase{"equals_in_value", "A=b=c", {{"A", "b=c"}}},
                      DotenvCase{"no_equals_ignored", "JUNK\nA=1", {{"A", "1"}}},
                      DotenvCase{"later_duplicate_wins", "A=1\nA=2", {{"A", "2"}}},
                      DotenvCase{"bom",
                                 "\xEF\xBB\xBF"
                                 "A=1",
                                 {{"A", "1"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Double-quoted values that run on: past escaped line ends and quotes, or to
// the end of the text when the quote never closes.
INSTANTIATE_TEST_SUITE_P(
    RunningQuotes, DotenvTest,
    ::testing::Values(DotenvCase{"unclosed_takes_the_rest", "A=\"open\nB=2\n# c", {{"A", "open\nB=2\n# c"}}},
                      DotenvCase{"escaped_line_end", "A=\"a\\\nb\"\nB=2", {{"A", "a\nb"}, {"B", "2"}}},
                      DotenvCase{"escaped_quote_at_a_line_end", "A=\"x\\\"\ny\"", {{"A", "x\"\ny"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A double-quoted value over ten thousand lines (about 300 KB), closed at the
// very end or never: each line is read once, however far the quote runs.
TEST(DotenvLargeTest, LongDoubleQuotedValueParsesWhole)
{
    QStringList lines;
    // Both %1 marks take the same zero-padded number, as in KEY_00042=some value \"00042\". That
    // is 30 characters a line, or 309,999 in all with the line breaks between them.
    for (int i = 0; i < 10000; ++i)
        lines.append(QStringLiteral("KEY_%1=some value \\\"%1\\\"").arg(i, 5, 10, QLatin1Char('0')));
    const QString body = lines.join(u'\n');
    ASSERT_GT(body.size(), 300000);
    QString expected = body;
    // Escaped quotes are the only escapes in the body, so this one replacement gives the whole
    // unescaped value.
    expected.replace(QStringLiteral("\\\""), QStringLiteral("\""));

    const auto closed = parseDotenv(QStringLiteral("A=\"") + body + QStringLiteral("\"\nB=1"));
    // Two keys prove that none of the KEY_ lines inside the quotes was taken for an entry of its
    // own.
    EXPECT_EQ(closed.size(), 2);
    EXPECT_EQ(closed.value(QStringLiteral("A")), expected);
    EXPECT_EQ(closed.value(QStringLiteral("B")), QStringLiteral("1"));

    // Without the closing quote, B=1 belongs to the value of A and is no longer a key.
    const auto unclosed = parseDotenv(QStringLiteral("A=\"") + body + QStringLiteral("\nB=1"));
    EXPECT_EQ(unclosed.size(), 1);
    EXPECT_EQ(unclosed.value(QStringLiteral("A")), expected + QStringLiteral("\nB=1"));
}

// A bundle folder and a fallback folder per test, and a clean store.
class EnvLoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store outlives a single test, so what an earlier test loaded would otherwise still
        // be there.
        EnvStore::instance().clear();
        embedding::AssetBundle::setRoot(bundle.path());
        // Only the folder is made. A test that calls no writeAsset therefore runs with the asset
        // absent, which is not the same case as an empty one.
        QDir(bundle.path()).mkpath(QStringLiteral("assets"));
        // This folder is not created here, so a test can tell whether loading touched it.
        fallbackPath = fallback.path() + QStringLiteral("/data");
    }
    void TearDown() override { EnvStore::instance().clear(); }

    void writeAsset(const QByteArray& text) { write(bundle.path() + QStringLiteral("/assets/.env"), text); }
    static void write(const QString& path, const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        // A file that cannot be opened reads as empty, so compare with expected bytes that are not
        // empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString copyPath() const { return fallbackPath + QStringLiteral("/.env"); }

    void load()
    {
        // The callback holds its own copy of the path and counts its calls, which shows whether
        // the fallback was asked for at all.
        const QString folder = fallbackPath;
        runTask(quillo::loadEnvironment([this, folder] {
            ++folderLookups;
            return folder;
        }));
    }

    QTemporaryDir bundle;
    QTemporaryDir fallback;
    QString fallbackPath;
    int folderLookups = 0;
    LogCapture log;
};

TEST_F(EnvLoadTest, AssetPresentNeverTouchesTheFallbackFolder)
{
    writeAsset("base_url=http://asset.example");
    load();
    // The callback must not run when the asset is usable, so the platform's folder is not even
    // looked up.
    EXPECT_EQ(folderLookups, 0);
    EXPECT_FALSE(QFileInfo::exists(fallbackPath));
    EXPECT_EQ(EnvStore::instance().map().value(QStringLiteral("base_url")), QStringLiteral("http://asset.example"));
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
}

TEST_F(EnvLoadTest, EmptyAssetUsesAnExistingCopy)
{
    writeAsset("");
    write(copyPath(), "base_url=http://copy.example");
    load();
    EXPECT_EQ(EnvStore::instance().map().value(QStringLiteral("base_url")), QStringLiteral("http://copy.example"));
    // An empty asset counts as a failed load and is logged, while the successful fallback adds no
    // line.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines().first(),
              QStringLiteral("[Bootstrap] dotenv asset load failed: the asset assets/.env is empty"));
}

TEST_F(EnvLoadTest, CopyOnceWrittenIsNeverOverwritten)
{
    writeAsset("");
    load();  // no copy yet: it is written from the asset, then read
    ASSERT_TRUE(QFileInfo::exists(copyPath()));
    // The copy made from the empty asset is empty as well, yet reading it counts as loaded:
    // emptiness is a failure for the asset, not for the copy.
    EXPECT_TRUE(EnvStore::instance().isLoaded());

    // The copy now differs from the asset; later starts keep reading it.
    write(copyPath(), "base_url=http://first.example");
    for (int start = 0; start < 2; ++start) {
        // Clearing stands for a new process, so the value checked below must have been read from
        // the copy again.
        EnvStore::instance().clear();
        load();
        EXPECT_EQ(read(copyPath()), QByteArray("base_url=http://first.example"));
        EXPECT_EQ(EnvStore::instance().map().value(QStringLiteral("base_url")), QStringLiteral("http://first.example"));
    }
}

TEST_F(EnvLoadTest, MissingAssetAndNoFolderLeavesTheStoreNotLoaded)
{
    fallbackPath.clear();  // the platform gives no folder
    load();
    EXPECT_FALSE(EnvStore::instance().isLoaded());
    // Before a load succeeds, map() throws while maybeGet() just gives no value.
    EXPECT_THROW(EnvStore::instance().map(), quillo::NotInitializedError);
    EXPECT_FALSE(EnvStore::instance().maybeGet(QStringLiteral("base_url")).has_value());
    EXPECT_EQ(log.lines(),
              (QStringList{
                  QStringLiteral("[Bootstrap] dotenv asset load failed: Unable to load asset: \"assets/.env\"."),
                  QStringLiteral("[Bootstrap] dotenv fallback failed: Unable to get application documents directory"),
              }));
}

TEST_F(EnvLoadTest, MissingAssetAndNoCopyFailsBothWaysAndStartGoesOn)
{
    load();
    EXPECT_FALSE(EnvStore::instance().isLoaded());
    // With no asset there is nothing to copy, and no empty file may be left behind for later
    // starts to read.
    EXPECT_FALSE(QFileInfo::exists(copyPath()));
    ASSERT_EQ(log.lines().size(), 2);
    EXPECT_TRUE(
        log.lines().at(1).startsWith(QStringLiteral("[Bootstrap] dotenv fallback failed: Unable to load asset")));
}

TEST_F(EnvLoadTest, UnwritableFolderIsAFallbackFailure)
{
    // The asset exists but is empty, so the fallback gets as far as writing its copy.
    writeAsset("");
    write(fallback.path() + QStringLiteral("/blocker"), "x");
    // A file in the place of a parent folder stops the write for every user, even one that ignores
    // permission bits.
    fallbackPath = fallback.path() + QStringLiteral("/blocker/sub");  // a file where a folder must be
    load();
    EXPECT_FALSE(EnvStore::instance().isLoaded());
    ASSERT_EQ(log.lines().size(), 2);
    EXPECT_TRUE(log.lines().at(1).startsWith(QStringLiteral("[Bootstrap] dotenv fallback failed: cannot write")));
}

}  // namespace
