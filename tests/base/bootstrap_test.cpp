/*
 * Runs runMain against a host context that records calls, and checks which root view is handed
 * over, when the dependency wiring runs and what is logged. A temporary folder holds the
 * preference file and an asset bundle with a small .env file. With the early options the view is
 * handed over first, and the wiring waits for its first frame or a time limit. In both shapes a
 * wiring error ends with a StartupFailureApp as the root view, and the start still counts as
 * finished.
 */
#include "embedding/app_entry.h"
#include "embedding/asset_bundle.h"
#include "lib/app/startup/bootstrap.h"
#include "lib/app/startup/startup_failure_app.h"
#include "lib/base/app_preferences.h"
#include "lib/base/app_state.h"
#include "lib/base/clock.h"
#include "lib/base/env_store.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace quillo;
using quillo::testing::drainEvents;
using quillo::testing::LogCapture;
using quillo::testing::runTask;
using quillo::testing::waitUntil;

namespace {

class TestContext : public embedding::AppContext {
public:
    QStringList arguments() const override { return {}; }
    QString assetsPath() const override { return embedding::AssetBundle::root(); }
    embedding::BinaryMessenger* messenger() const override { return embedding::BinaryMessenger::defaultMessenger(); }
    // Takes ownership. A second call deletes the view from the first, so a test must not use an
    // older pointer after a replacement.
    void setRootView(QWidget* view) override
    {
        root.reset(view);
        ++rootViews;
    }
    void markStarted() override { ++startedMarks; }

    std::unique_ptr<QWidget> root;
    int rootViews = 0;
    int startedMarks = 0;
};

QCoro::Task<void> fineWiring()
{
    co_return;
}

QCoro::Task<void> failingWiring()
{
    co_await fineWiring();
    // Thrown inside a coroutine, so the error is stored in the task and appears where the task is
    // awaited, not where the function is called.
    throw std::runtime_error("registration 7 failed");
}

// Counts wiring runs. It is a global because the wiring is passed as a plain function without
// captures; EarlyRootViewTest sets it back to 0 before each test.
int g_wiringRuns = 0;

QCoro::Task<void> countedWiring()
{
    ++g_wiringRuns;
    co_return;
}

QCoro::Task<void> countedFailingWiring()
{
    // Counted before the failure, so a test can tell that the wiring ran once and then failed.
    ++g_wiringRuns;
    co_await failingWiring();
}

class BootstrapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The environment and the preferences are shared by the whole process, so they are reset
        // both here and in TearDown to keep tests independent of their order.
        EnvStore::instance().clear();
        resetPreferencesForTesting();
        setPreferenceStorage(std::make_shared<SettingsFilePreferenceStorage>(dir.path() + QStringLiteral("/p.json")));
        embedding::AssetBundle::setRoot(dir.path() + QStringLiteral("/bundle"));
        // QFile does not create missing folders, so without this the .env file below could not be
        // opened.
        QDir(dir.path()).mkpath(QStringLiteral("bundle/assets"));
        QFile env(dir.path() + QStringLiteral("/bundle/assets/.env"));
        ASSERT_TRUE(env.open(QIODevice::WriteOnly));
        // The file is closed, and thereby written out, when env goes out of scope at the end of
        // SetUp, before a test reads it.
        env.write("base_url=http://127.0.0.1:1\n");
    }
    void TearDown() override
    {
        resetPreferencesForTesting();
        EnvStore::instance().clear();
        appLocaleNotifier().setValue(std::nullopt);
    }

    BootstrapOptions options(std::function<QCoro::Task<void>()> wiring)
    {
        BootstrapOptions o;
        o.configureDependencies = std::move(wiring);
        o.createRootView = [] {
            auto* view = new QWidget();
            view->setObjectName(QStringLiteral("testRoot"));
            return view;
        };
        // Captures the fixture, so these options must not be used after the test has ended.
        o.fallbackFolder = [this] { return dir.path() + QStringLiteral("/fallback"); };
        return o;
    }

    // The real app's shape: the root view goes to the host before the
    // configuration, which waits for its first frame.
    BootstrapOptions earlyOptions(std::function<QCoro::Task<void>()> wiring)
    {
        // Keeps the ordinary view factory as well. The object names "testRoot" and "earlyRoot"
        // tell which of the two made the view.
        BootstrapOptions o = options(std::move(wiring));
        o.createEarlyRootView = [] {
            auto* view = new QWidget();
            view->setObjectName(QStringLiteral("earlyRoot"));
            return view;
        };
        // Only notes the call, so tests can check that the start happened, how often and for which
        // view.
        o.startEarlyRootView = [this](QWidget* view) { started.append(view); };
        return o;
    }

    QTemporaryDir dir;
    TestContext context;
    LogCapture log;
    QList<QWidget*> started;
};

// Adds a manual clock to the fixture, so that the limit on waiting for a first frame passes only
// when a test moves the time.
class EarlyRootViewTest : public BootstrapTest {
protected:
    void SetUp() override
    {
        BootstrapTest::SetUp();
        g_wiringRuns = 0;
        setAppClock(clock);
    }
    void TearDown() override
    {
        // Takes the test's clock back out before the base class cleans up, so later tests do not
        // run on stopped time.
        setAppClock(nullptr);
        BootstrapTest::TearDown();
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

// A good start leaves no line with the bootstrap tag in the log, and the .env file written in
// SetUp has been loaded.
TEST_F(BootstrapTest, SuccessfulStartHandsTheRootViewOver)
{
    runTask(runMain(&context, options(&fineWiring)));
    ASSERT_EQ(context.rootViews, 1);
    EXPECT_EQ(context.root->objectName(), QStringLiteral("testRoot"));
    EXPECT_EQ(context.startedMarks, 1);
    EXPECT_TRUE(EnvStore::instance().isLoaded());
    EXPECT_TRUE(log.startingWith(QStringLiteral("[Bootstrap]")).isEmpty()) << log.lines().join(u'\n').toStdString();
}

TEST_F(BootstrapTest, WiringFailureShowsOnlyTheChineseTextAndLogsErrorAndStack)
{
    // English is chosen on purpose: the failure text must come out in Chinese whatever the
    // language setting is.
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
    runTask(runMain(&context, options(&failingWiring)));
    ASSERT_EQ(context.rootViews, 1);
    EXPECT_EQ(context.startedMarks, 1) << "a failed start is over too";
    auto* failure = qobject_cast<StartupFailureApp*>(context.root.get());
    ASSERT_NE(failure, nullptr);

    QStringList texts;
    for (auto* label : failure->findChildren<QLabel*>())
        texts.append(label->text());
    // Comparing the whole list also proves that no other label, such as one with the error text,
    // is on the page.
    EXPECT_EQ(texts, QStringList{QStringLiteral("应用启动失败，请重新打开应用。")});
    EXPECT_TRUE(failure->findChildren<QPushButton*>().isEmpty());

    const QStringList lines = log.startingWith(QStringLiteral("[Bootstrap] configuration failed: "));
    ASSERT_EQ(lines.size(), 1);
    // The error and its stack share one log entry: the first line has the message, and the second
    // must be a stack frame starting with "#0 ".
    const QStringList parts = lines.first().split(u'\n');
    ASSERT_GE(parts.size(), 2);
    EXPECT_EQ(parts.at(0), QStringLiteral("[Bootstrap] configuration failed: registration 7 failed"));
    EXPECT_TRUE(parts.at(1).startsWith(QStringLiteral("#0 "))) << parts.at(1).toStdString();

    failure->resize(400, 300);
    const QImage shot = failure->grab().toImage();
    EXPECT_FALSE(shot.isNull());
}

// The stored text is JSON that breaks off in the middle. The start goes on with the light theme
// and no consent, and reports the problem once.
TEST_F(BootstrapTest, UnreadablePreferencesDoNotStopTheStart)
{
    QFile prefs(dir.path() + QStringLiteral("/p.json"));
    ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
    prefs.write("[1,2");
    // Writes the data to disk before runMain reads the file.
    prefs.close();
    runTask(runMain(&context, options(&fineWiring)));
    EXPECT_EQ(context.rootViews, 1);
    EXPECT_EQ(themeModeNotifier().value(), ThemeMode::Light);
    EXPECT_FALSE(privacyConsentNotifier().value());
    EXPECT_EQ(log.startingWith(QStringLiteral("[AppPreferences] load failed, using defaults: ")).size(), 1);
}

// Checks the order of an early start. The view is handed over but not yet shown, so draining
// events must not start the wiring; showing it gives the first frame, after which the wiring runs
// once and the same view is started without being replaced.
TEST_F(EarlyRootViewTest, TheRootViewIsShownBeforeTheConfigurationWhichStartsItAfterItsFirstFrame)
{
    auto running = runMain(&context, earlyOptions(&countedWiring));
    ASSERT_TRUE(waitUntil([&] { return context.rootViews == 1; }));
    QWidget* view = context.root.get();
    EXPECT_EQ(view->objectName(), QStringLiteral("earlyRoot"));
    drainEvents();
    EXPECT_EQ(g_wiringRuns, 0) << "the configuration waits for the first frame";
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(context.startedMarks, 0);

    view->resize(400, 300);
    view->show();
    runTask(std::move(running));
    EXPECT_EQ(g_wiringRuns, 1);
    EXPECT_EQ(started, QList<QWidget*>{view});
    EXPECT_EQ(context.rootViews, 1);
    EXPECT_EQ(context.startedMarks, 1);
    EXPECT_TRUE(log.startingWith(QStringLiteral("[Bootstrap]")).isEmpty()) << log.lines().join(u'\n').toStdString();
}

// The count of 2 stands for the early view and then the failure page that replaced it. The early
// view is not started, because the wiring it depends on failed.
TEST_F(EarlyRootViewTest, AFailedConfigurationReplacesTheShownRootViewWithTheFailureApp)
{
    auto running = runMain(&context, earlyOptions(&countedFailingWiring));
    ASSERT_TRUE(waitUntil([&] { return context.rootViews == 1; }));
    context.root->show();
    runTask(std::move(running));
    EXPECT_EQ(g_wiringRuns, 1);
    EXPECT_EQ(context.rootViews, 2);
    EXPECT_NE(qobject_cast<StartupFailureApp*>(context.root.get()), nullptr);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(context.startedMarks, 1);
    EXPECT_EQ(log.startingWith(QStringLiteral("[Bootstrap] configuration failed: registration 7 failed")).size(), 1);
}

// The view is never shown, so no first frame comes and only the clock can release the wiring: not
// at 999 ms, but at 1000 ms. The view is then started although it is still not visible.
TEST_F(EarlyRootViewTest, AWindowThatIsNeverExposedHoldsTheConfigurationBackOnlyToTheLimit)
{
    auto running = runMain(&context, earlyOptions(&countedWiring));
    ASSERT_TRUE(waitUntil([&] { return context.rootViews == 1; }));
    drainEvents();
    clock->advance(std::chrono::milliseconds(999));
    // Gives a release that came too early the chance to run and be noticed by the next check.
    drainEvents();
    EXPECT_EQ(g_wiringRuns, 0);
    clock->advance(std::chrono::milliseconds(1));
    runTask(std::move(running));
    EXPECT_EQ(g_wiringRuns, 1);
    EXPECT_EQ(started.size(), 1);
    EXPECT_FALSE(context.root->isVisible());
}

}  // namespace
