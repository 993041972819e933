/*
 * Runs the engine and its view controller against a fresh temporary directory, with entry
 * functions compiled into the test in place of a loaded library. Those functions write what they
 * see into one shared record, which the fixture clears before each test and the assertions read
 * afterwards. The error tests pass no entry function, so start-up depends on app.so in that
 * directory. The frame tests need a turning event loop, because a redraw request only leads to a
 * paint there.
 */
#include "embedding/engine.h"
#include "embedding/view_controller.h"
#include "tests/support/run_task.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using embedding::AppContext;
using embedding::Engine;
using embedding::Project;
using embedding::ViewController;

namespace {

struct EntryRecord {
    int calls = 0;
    QStringList arguments;
    QString assetsPath;
    bool painted = false;
};
// At namespace scope because the entry functions and PaintProbe capture nothing and have no other
// way to report back.
EntryRecord record;

class PaintProbe : public QLabel {
public:
    PaintProbe() : QLabel(QStringLiteral("probe")) {}

protected:
    // Sets the flag during a real paint, so a frame callback can tell whether painting came first.
    void paintEvent(QPaintEvent* event) override
    {
        record.painted = true;
        QLabel::paintEvent(event);
    }
};

void recordingEntry(AppContext* context)
{
    ++record.calls;
    record.arguments = context->arguments();
    record.assetsPath = context->assetsPath();
    context->setRootView(new PaintProbe());
}

// Counts the call at once but leaves the context without a root view for 30 ms.
void lateEntry(AppContext* context)
{
    ++record.calls;
    // The root view arrives after start-up work, on a later turn of the loop.
    QTimer::singleShot(30, context->messenger(), [context] { context->setRootView(new PaintProbe()); });
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { record = {}; }
    QTemporaryDir dir;
};

TEST_F(EngineTest, RunsTheEntryOnceWithTheArguments)
{
    Project project(dir.path());
    project.setEntrypointArguments({QStringLiteral("--flag"), QStringLiteral("two words")});
    Engine engine(project, &recordingEntry);
    ASSERT_TRUE(engine.run());
    // The second run must also succeed without calling the entry again, so the count stays at 1.
    ASSERT_TRUE(engine.run());
    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(record.arguments, (QStringList{QStringLiteral("--flag"), QStringLiteral("two words")}));
    EXPECT_EQ(record.assetsPath, dir.path() + QStringLiteral("/bundle"));
    EXPECT_NE(engine.rootView(), nullptr);
}

TEST_F(EngineTest, MissingLibraryIsAnErrorThatNamesIt)
{
    Engine engine{Project(dir.path())};
    EXPECT_FALSE(engine.run());
    EXPECT_TRUE(engine.errorString().contains(QStringLiteral("app.so"))) << engine.errorString().toStdString();
}

TEST_F(EngineTest, LibraryWithoutEntryPointIsAnError)
{
    // The file exists but cannot be loaded, a different failure from the missing file above.
    QFile bogus(dir.path() + QStringLiteral("/app.so"));
    ASSERT_TRUE(bogus.open(QIODevice::WriteOnly));
    bogus.write("not a library");
    bogus.close();
    Engine engine{Project(dir.path())};
    EXPECT_FALSE(engine.run());
    EXPECT_FALSE(engine.errorString().isEmpty());
}

TEST_F(EngineTest, RegistrarsKeepTheOrderOfFirstRequest)
{
    Engine engine(Project(dir.path()), &recordingEntry);
    // B is requested before A so that a sorted list would fail the order check.
    auto* a = engine.registrarForPlugin(QStringLiteral("B"));
    engine.registrarForPlugin(QStringLiteral("A"));
    EXPECT_EQ(engine.registrarForPlugin(QStringLiteral("B")), a);
    EXPECT_EQ(engine.registeredPlugins(), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    EXPECT_EQ(a->messenger(), engine.messenger());
}

TEST_F(EngineTest, FirstFrameIsReportedOnceAfterThePaint)
{
    ViewController controller(320, 200, Project(dir.path()), &recordingEntry);
    ASSERT_NE(controller.engine(), nullptr);
    int frames = 0;
    bool paintedBeforeCallback = false;
    controller.engine()->setNextFrameCallback([&] {
        ++frames;
        // Sampled inside the callback, since checking after the wait could not show which came
        // first.
        paintedBeforeCallback = record.painted;
    });
    controller.forceRedraw();
    EXPECT_EQ(frames, 0) << "the frame is rendered on the event loop, not inside forceRedraw";
    ASSERT_TRUE(quillo::testing::waitUntil([&] { return frames > 0; }));
    // A second redraw must not fire the callback again: it serves one frame.
    controller.forceRedraw();
    quillo::testing::drainEvents(10);
    EXPECT_EQ(frames, 1);
    EXPECT_TRUE(paintedBeforeCallback);
    EXPECT_FALSE(controller.view()->isVisible());
}

TEST_F(EngineTest, RedrawBeforeTheRootViewWaitsForIt)
{
    ViewController controller(320, 200, Project(dir.path()), &lateEntry);
    int frames = 0;
    controller.engine()->setNextFrameCallback([&] { ++frames; });
    controller.forceRedraw();
    // The root view is not due until 30 ms after the entry ran, so no frame may be reported yet.
    quillo::testing::drainEvents(5);
    EXPECT_EQ(frames, 0);
    ASSERT_TRUE(quillo::testing::waitUntil([&] { return frames == 1; }));
    EXPECT_EQ(controller.engine()->rootView()->parentWidget(), controller.view());
    EXPECT_EQ(controller.engine()->rootView()->size(), QSize(320, 200));
}

TEST_F(EngineTest, ControllerWithoutEngineReportsWhy)
{
    // With no entry function and no app.so, the engine pointer is null and the reason is read from
    // the controller itself.
    ViewController controller(320, 200, Project(dir.path()));
    EXPECT_EQ(controller.engine(), nullptr);
    EXPECT_TRUE(controller.errorString().contains(QStringLiteral("app.so")));
}

}  // namespace
