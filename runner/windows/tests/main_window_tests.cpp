/*
 * Exercises the main window inside the test process, from creation through the first frame and
 * resizing to closing. Tests that need a working application build a RunningMainWindow, which
 * clears the shared entryRecord, creates the window and lets recordingEntry note what the engine
 * handed over. A test then asserts created, pumps messages through waitVisible where it needs the
 * window on screen, and compares window, engine and record. Because the record is one global, a
 * second RunningMainWindow in the same test would wipe what the first one recorded.
 */
#include "runner/windows/embedding_win32/project.h"
#include "runner/windows/main_window.h"
#include "runner/windows/plugin_registrant.h"
#include "runner/windows/tests/test_harness.h"
#include "runner/windows/tests/window_test_support.h"

#include <memory>
#include <string>
#include <vector>

using quillo::runner::MainWindow;
using namespace quillo::testing;

namespace {

// What an application entry point linked into the test saw.
struct EntryRecord {
    int calls = 0;
    std::vector<std::string> arguments;
    std::wstring assetsPath;
    HWND view = nullptr;
    int fontsReloaded = 0;
};
EntryRecord entryRecord;

void recordingEntry(embedding::AppContext* context)
{
    // Counted rather than flagged, so a test can tell one start from two.
    ++entryRecord.calls;
    // Each argument is copied into a string of the record's own, which stays readable after the
    // entry returns.
    for (std::size_t i = 0; i < context->argumentCount(); ++i)
        entryRecord.arguments.emplace_back(context->argument(i));
    entryRecord.assetsPath = context->assetsPath();
    entryRecord.view = context->view();
    // The callback captures nothing and gets null as its user data; it reaches the counter through
    // the global record.
    context->setSystemFontsReloadedCallback([](void*) { ++entryRecord.fontsReloaded; }, nullptr);
}

// A main window running the linked-in entry, created as the host creates it.
struct RunningMainWindow {
    explicit RunningMainWindow(std::vector<std::string> arguments = {})
    {
        // Must come before create, which runs the entry; clearing later would erase what the entry
        // recorded.
        entryRecord = {};
        embedding::Project project(L"data");
        project.setEntrypointArguments(std::move(arguments));
        window = std::make_unique<MainWindow>(project, &recordingEntry);
        created = window->create(L"quillo", {10, 10}, {1280, 720});
    }

    // view() and engine() go through viewController(), which is null once the window has closed,
    // so read them while it is open.
    HWND handle() const { return window->windowHandle(); }
    HWND view() const { return window->viewController()->view(); }
    embedding::Engine* engine() const { return window->viewController()->engine(); }
    bool waitVisible() const
    {
        // Showing depends on messages being handled, so this pumps the queue instead of sleeping;
        // false means the window stayed hidden until the timeout.
        return pumpUntil([this]() { return IsWindowVisible(handle()) != 0; });
    }

    // Held by pointer so that a test can destroy the window midway and check what is left.
    std::unique_ptr<MainWindow> window;
    bool created = false;
};

// Compared element by element, so a plugin that is added, dropped or moved in the runner needs the
// same change here.
const std::vector<std::string> kPluginOrder = {
    "AudioPlayerPlugin",
    "ConnectivityPlugin",
    "FileSelectorPlugin",
    "SecureStoragePlugin",
    "WebRtcPlugin",
    "SfuClientPlugin",
    "MediaPlayerLibrariesPlugin",
    "MediaPlayerVideoOutputPlugin",
    "PermissionsPlugin",
    "AudioRecorderPlugin",
    "SharePlugin",
    "UrlLauncherPlugin",
};

}  // namespace

QUILLO_TEST(main_window, projectNamesItsItemsBelowTheDataFolder)
{
    const embedding::Project project(L"data");
    EXPECT_EQ(project.assetsPath(), std::wstring(L"data\\bundle"));
    EXPECT_EQ(project.icuDataPath(), std::wstring(L"data\\icudtl.dat"));
    EXPECT_EQ(project.applicationLibraryPath(), std::wstring(L"data\\app.so"));
    EXPECT_EQ(project.entrypoint(), std::string());
    EXPECT_TRUE(project.entrypointArguments().empty());
}

QUILLO_TEST(main_window, neverVisibleBeforeTheFirstFrame)
{
    // -1 stands for not shown yet, which keeps it apart from a window shown with 0 frames. It is
    // declared before main so that it outlives the window whose delegate writes to it.
    int framesWhenShown = -1;
    RunningMainWindow main;
    ASSERT_TRUE(main.created);
    EXPECT_FALSE(IsWindowVisible(main.handle()));
    EXPECT_EQ(main.window->viewController()->framesRendered(), 0);

    // Watch the moment the window is shown: a frame must exist by then.
    auto* controller = main.window->viewController();
    main.engine()
        ->registrarForPlugin("ShowProbe")
        ->registerTopLevelWindowProcDelegate([&](HWND, UINT message, WPARAM wparam, LPARAM) -> std::optional<LRESULT> {
            // WM_SHOWWINDOW also comes when a window is hidden, with wparam 0. The test for a
            // negative value keeps the first showing and ignores later ones.
            if (message == WM_SHOWWINDOW && wparam && framesWhenShown < 0)
                framesWhenShown = controller->framesRendered();
            // No value means not handled, so the probe watches the message without stopping it.
            return std::nullopt;
        });

    ASSERT_TRUE(main.waitVisible());
    EXPECT_TRUE(framesWhenShown >= 1);
    EXPECT_TRUE(controller->framesRendered() >= 1);
}

QUILLO_TEST(main_window, viewFillsTheClientAreaAndTakesTheFocus)
{
    RunningMainWindow main;
    ASSERT_TRUE(main.created);
    ASSERT_TRUE(main.waitVisible());
    EXPECT_EQ(GetParent(main.view()), main.handle());
    EXPECT_EQ(rectInParent(main.view()), main.window->clientArea());
    EXPECT_TRUE((GetWindowLongW(main.view(), GWL_STYLE) & WS_CHILD) != 0);
    EXPECT_EQ(GetFocus(), main.view());

    // SWP_NOMOVE makes the two zeros meaningless; just the outer size changes. The size messages
    // are handled before the call returns, so the view can be measured at once without pumping.
    SetWindowPos(main.handle(), nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(rectInParent(main.view()), clientRect(main.handle()));
}

QUILLO_TEST(main_window, pluginsAreRegisteredInTheirOrder)
{
    RunningMainWindow main;
    ASSERT_TRUE(main.created);
    // The first check is on the order the runner states, the second on what the engine really saw;
    // the two could drift apart.
    EXPECT_EQ(quillo::runner::pluginRegistrationOrder(), kPluginOrder);
    EXPECT_EQ(main.engine()->registeredPlugins(), kPluginOrder);
    for (const std::string& name : kPluginOrder) {
        // This lookup comes after the registration, so a count of 1 also requires that asking for
        // a registrar again is not counted.
        embedding::PluginRegistrar* registrar = main.engine()->registrarForPlugin(name);
        if (!EXPECT_EQ(registrar->registrationCount(), 1))
            std::printf("    plugin: %s\n", name.c_str());
        EXPECT_EQ(registrar->view(), main.view());
    }
}

QUILLO_TEST(main_window, argumentsAndAssetsReachTheApplication)
{
    // The blank must not split the second argument, and the third is UTF-8 outside ASCII that must
    // arrive byte for byte.
    RunningMainWindow main({"one", "two words", "\xE4\xBD\xA0\xE5\xA5\xBD"});
    ASSERT_TRUE(main.created);
    EXPECT_EQ(entryRecord.calls, 1);
    EXPECT_EQ(entryRecord.arguments, (std::vector<std::string>{"one", "two words", "\xE4\xBD\xA0\xE5\xA5\xBD"}));
    const std::wstring suffix = L"\\data\\bundle";
    // The path must be longer than the suffix, so the relative data\bundle of the project has to
    // arrive with a folder in front. The size test also comes first to keep the subtraction from
    // wrapping below zero.
    EXPECT_TRUE(entryRecord.assetsPath.size() > suffix.size() &&
                entryRecord.assetsPath.compare(entryRecord.assetsPath.size() - suffix.size(), suffix.size(), suffix) ==
                    0);
    EXPECT_EQ(entryRecord.view, main.view());
}

QUILLO_TEST(main_window, fontChangeReloadsTheEngineFonts)
{
    RunningMainWindow main;
    ASSERT_TRUE(main.created);
    EXPECT_EQ(main.engine()->systemFontReloadCount(), 0);
    // Sent to a window of the same thread, the message is handled before the call returns, so the
    // counters can be read straight away.
    SendMessageW(main.handle(), WM_FONTCHANGE, 0, 0);
    EXPECT_EQ(main.engine()->systemFontReloadCount(), 1);
    EXPECT_EQ(entryRecord.fontsReloaded, 1);
    SendMessageW(main.handle(), WM_FONTCHANGE, 0, 0);
    EXPECT_EQ(main.engine()->systemFontReloadCount(), 2);
    EXPECT_EQ(entryRecord.fontsReloaded, 2);
}

QUILLO_TEST(main_window, viewControllerGetsTheFirstPick)
{
    RunningMainWindow main;
    ASSERT_TRUE(main.created);
    main.engine()->registrarForPlugin("Probe")->registerTopLevelWindowProcDelegate(
        [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            // The 7 is an arbitrary answer that the test recognises when it comes back as the
            // result of SendMessageW.
            if (message == WM_FONTCHANGE)
                return 7;
            return std::nullopt;
        });
    // An answered message ends there.
    EXPECT_EQ(SendMessageW(main.handle(), WM_FONTCHANGE, 0, 0), 7);
    // Still 0 because the delegate's answer ended the message before the window's own font
    // handling.
    EXPECT_EQ(main.engine()->systemFontReloadCount(), 0);
    // Others go on to the window's own handling.
    SetWindowPos(main.handle(), nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(rectInParent(main.view()), clientRect(main.handle()));
}

QUILLO_TEST(main_window, failingViewControllerFailsCreate)
{
    // No application library in this data folder, so the engine cannot run.
    auto window = std::make_unique<MainWindow>(embedding::Project(L"no-such-data-folder"));
    // A failed create still leaves a hidden window and a view controller behind; the controller
    // holds the error text, and both last until the MainWindow is destroyed.
    EXPECT_FALSE(window->create(L"quillo", {10, 10}, {1280, 720}));
    HWND handle = window->windowHandle();
    ASSERT_TRUE(IsWindow(handle));
    EXPECT_FALSE(IsWindowVisible(handle));
    ASSERT_TRUE(window->viewController() != nullptr);
    EXPECT_TRUE(window->viewController()->engine() == nullptr);
    EXPECT_TRUE(window->viewController()->errorString().find("application library not found") != std::string::npos);
    // Gives a delayed show the chance to happen, so that the second visibility check means more
    // than the first.
    pumpFor(50);
    EXPECT_FALSE(IsWindowVisible(handle));

    window.reset();
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_FALSE(windowClassRegistered());
}

QUILLO_TEST(main_window, closingReleasesTheEngineAndQuitsWithZero)
{
    // Discards a quit message left in the thread's queue by an earlier test, which would otherwise
    // be taken for this one's.
    takeQuitMessage();
    RunningMainWindow main;
    ASSERT_TRUE(main.created);
    main.window->setQuitOnClose(true);
    ASSERT_TRUE(main.waitVisible());
    // Both handles are saved now because the close removes the view controller that view() goes
    // through.
    HWND handle = main.handle();
    HWND view = main.view();

    SendMessageW(handle, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_FALSE(IsWindow(view));
    EXPECT_TRUE(main.window->viewController() == nullptr);
    // Taken without pumping in between, since pumpUntil would remove the quit message from the
    // queue.
    const auto quit = takeQuitMessage();
    EXPECT_TRUE(quit.has_value());
    // 99 stands in for a missing message, so the comparison fails instead of reading an empty
    // optional.
    EXPECT_EQ(quit.value_or(99), 0u);
    EXPECT_TRUE(windowClassRegistered());  // the object still lives

    // The window class goes with the object, not with the window handle, which is already gone
    // here.
    main.window.reset();
    EXPECT_FALSE(windowClassRegistered());
}
