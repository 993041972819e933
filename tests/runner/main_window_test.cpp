/*
 * Drives the main window inside the test process: creation, the wait for the first frame, the
 * plugins and channels that are there once create() returns, and the reload of fonts. Most tests
 * pass an entry function that sets a plain label as root view after a delay, so an empty project
 * folder is enough for them. Two leave the entry out, and create() then depends on the application
 * library in the project folder. Whatever comes after create() arrives through the event loop, so
 * the tests drain events or wait on a condition before they check it.
 */
#include "embedding/method_channel.h"
#include "runner/linux/main_window.h"
#include "runner/linux/plugin_registrant.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using quillo::runner::MainWindow;
using quillo::testing::waitUntil;

namespace {

// Takes the place of the application library's entry. The timer has the messenger as its context
// object, so if the messenger is destroyed within the 40 ms the callback is dropped and the
// context is not touched.
void lateRootEntry(embedding::AppContext* context)
{
    // Start-up work runs first; the root view arrives a little later.
    QTimer::singleShot(40, context->messenger(),
                       [context] { context->setRootView(new QLabel(QStringLiteral("root"))); });
}

// Each test gets its own fixture object and so its own empty project folder, with no app.so in it.
class MainWindowTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
};

TEST_F(MainWindowTest, HiddenUntilTheFirstFrameThenShownAtItsGeometry)
{
    MainWindow window(embedding::Project(dir.path()), &lateRootEntry);
    bool shown = false;
    // Connected before create(), so the signal cannot pass unnoticed.
    QObject::connect(&window, &MainWindow::firstFrameShown, [&] { shown = true; });
    ASSERT_TRUE(window.create(QStringLiteral("quillo"), QPoint(10, 10), QSize(1280, 720)));
    EXPECT_FALSE(window.isVisible());
    quillo::testing::drainEvents(5);
    EXPECT_FALSE(window.isVisible()) << "no root view yet, so no frame";
    // The signal, not a fixed delay, marks the moment from which the window must be visible and
    // its geometry can be checked.
    ASSERT_TRUE(waitUntil([&] { return shown; }));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("quillo"));
    EXPECT_EQ(window.pos(), QPoint(10, 10));
    EXPECT_EQ(window.size(), QSize(1280, 720));
    EXPECT_EQ(window.centralWidget(), window.viewController()->view());
}

TEST_F(MainWindowTest, PluginsAreRegisteredInTheFixedOrder)
{
    MainWindow window(embedding::Project(dir.path()), &lateRootEntry);
    ASSERT_TRUE(window.create(QStringLiteral("quillo"), QPoint(10, 10), QSize(1280, 720)));
    // Read straight after create() with no events handled in between, so registration has to be
    // finished by the time create() returns.
    const QStringList registered = window.viewController()->engine()->registeredPlugins();
    EXPECT_EQ(registered, quillo::runner::pluginRegistrationOrder());
    // Whatever is built yet keeps its place in the full order.
    const QStringList fullOrder = {
        QStringLiteral("AudioPlayerPlugin"),  QStringLiteral("ConnectivityPlugin"),
        QStringLiteral("FileSelectorPlugin"), QStringLiteral("SecureStoragePlugin"),
        QStringLiteral("WebRtcPlugin"),       QStringLiteral("SfuClientPlugin"),
        QStringLiteral("MediaPlayerPlugin"),  QStringLiteral("MediaPlayerVideoPlugin"),
        QStringLiteral("PermissionsPlugin"),  QStringLiteral("AudioRecorderPlugin"),
        QStringLiteral("SharePlugin"),        QStringLiteral("UrlLauncherPlugin"),
    };
    // Starts below the first index so that a plugin at 0 passes. The strict comparison refuses
    // repeats as well as swaps: places 0, 2, 5 pass, while 2, 0 or 2, 2 fail.
    qsizetype last = -1;
    for (const QString& name : registered) {
        const qsizetype at = fullOrder.indexOf(name);
        // indexOf() gives -1 for a name the list lacks, so a new plugin fails here until it is
        // given its place above.
        ASSERT_GE(at, 0) << name.toStdString();
        EXPECT_GT(at, last) << name.toStdString();
        last = at;
    }
}

TEST_F(MainWindowTest, TheHostAnswersTheAppsOwnChannels)
{
    MainWindow window(embedding::Project(dir.path()), &lateRootEntry);
    ASSERT_TRUE(window.create(QStringLiteral("quillo"), QPoint(10, 10), QSize(1280, 720)));
    embedding::BinaryMessenger* messenger = window.viewController()->engine()->messenger();
    const embedding::MethodChannel audio(QStringLiteral("com.vesk.chat/audio"), messenger);
    // runTask() carries an error from the host over as an exception, so not throwing means that
    // the method was found and answered.
    EXPECT_NO_THROW(quillo::testing::runTask(
        audio.invokeMethod(QStringLiteral("setSpeakerphone"), QVariantMap{{QStringLiteral("enabled"), true}})));
    EXPECT_NO_THROW(quillo::testing::runTask(audio.invokeMethod(QStringLiteral("resetAudio"))));
    // The channel has a handler, but not for this method; the caller sees the same exception type
    // as for a missing plugin.
    EXPECT_THROW(quillo::testing::runTask(audio.invokeMethod(QStringLiteral("earpiece"))),
                 embedding::MissingPluginException);
    const embedding::MethodChannel gallery(QStringLiteral("com.vesk.chat/gallery"), messenger);
    // A method that is known but refuses its arguments ends in a PlatformException instead. These
    // hold a file name with a step to the parent folder and no image data.
    EXPECT_THROW(
        quillo::testing::runTask(gallery.invokeMethod(
            QStringLiteral("saveImage"), QVariantMap{{QStringLiteral("fileName"), QStringLiteral("../x.png")}})),
        embedding::PlatformException);
}

// With no entry function the window has to load the library, and the folder is empty. create()
// reports this by returning false and leaves the reason in errorString().
TEST_F(MainWindowTest, MissingApplicationLibraryFailsCreate)
{
    MainWindow window{embedding::Project(dir.path())};
    EXPECT_FALSE(window.create(QStringLiteral("quillo"), QPoint(10, 10), QSize(1280, 720)));
    EXPECT_TRUE(window.errorString().contains(QStringLiteral("app.so")));
    EXPECT_FALSE(window.isVisible());
}

TEST_F(MainWindowTest, RealApplicationLibraryShowsItsRootView)
{
    MainWindow window{embedding::Project(QStringLiteral(QUILLO_DATA_DIR))};
    bool shown = false;
    QObject::connect(&window, &MainWindow::firstFrameShown, [&] { shown = true; });
    ASSERT_TRUE(window.create(QStringLiteral("quillo"), QPoint(10, 10), QSize(1280, 720)))
        << window.errorString().toStdString();
    // Given 15 seconds, since the real library has to be loaded and its own start-up has to
    // produce the root view.
    ASSERT_TRUE(waitUntil([&] { return shown; }, std::chrono::seconds(15)));
    ASSERT_NE(window.viewController()->engine()->rootView(), nullptr);
    EXPECT_TRUE(window.viewController()->engine()->rootView()->isVisible());
    // The configuration runs after the first frame; the run ends once it is over.
    EXPECT_TRUE(waitUntil([&] { return window.viewController()->engine()->hasStarted(); }, std::chrono::seconds(15)));
}

// The system's fonts changing (here a font added to the database) makes the
// engine reload them; the application setting its own font does not, and the
// reload keeps that font.
TEST_F(MainWindowTest, SystemFontChangesReloadTheFontsAndKeepTheApplicationsFont)
{
    // The application font belongs to the whole process, so it is kept here and set back in the
    // last line for the tests that follow.
    const QFont before = QApplication::font();
    MainWindow window(embedding::Project(dir.path()), &lateRootEntry);
    ASSERT_TRUE(window.create(QStringLiteral("quillo"), QPoint(10, 10), QSize(1280, 720)));
    int reloads = 0;
    QObject::connect(window.viewController()->engine(), &embedding::Engine::systemFontsReloaded, [&] { ++reloads; });

    QFont chosen = QApplication::font();
    chosen.setFamily(QStringLiteral("DejaVu Serif"));
    QApplication::setFont(chosen);
    // Gives a reload that was merely queued the chance to arrive; without this the zero below
    // would prove little.
    quillo::testing::drainEvents(5);
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(QApplication::font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(window.font().family(), QStringLiteral("DejaVu Serif"));

    const int added = QFontDatabase::addApplicationFont(QStringLiteral(QUILLO_TEST_FONT));
    // Font ids start at 0 and -1 means failure, so 0 is a valid result.
    ASSERT_GE(added, 0);
    quillo::testing::drainEvents(5);
    // Exactly one: a single change to the database must not set off several reloads.
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(QApplication::font().family(), QStringLiteral("DejaVu Serif"));
    // Removing the font is a second change of the database and brings the count to 2.
    EXPECT_TRUE(QFontDatabase::removeApplicationFont(added));
    quillo::testing::drainEvents(5);
    EXPECT_EQ(reloads, 2);
    QApplication::setFont(before);
}

}  // namespace
