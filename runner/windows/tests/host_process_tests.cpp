// The real quillo.exe, started as its own process.

#include "runner/windows/embedding_win32/monitor_dpi.h"
#include "runner/windows/tests/test_harness.h"
#include "runner/windows/tests/window_test_support.h"
#include "runner/windows/win32_window.h"

#include <windows.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace quillo::testing;

namespace {

constexpr DWORD kProcessTimeoutMs = 15000;

std::wstring moduleFolder()
{
    wchar_t path[MAX_PATH * 2];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

std::wstring builtExecutable()
{
    return moduleFolder() + L"quillo.exe";
}

// A fresh folder under the temporary folder for one start of the host.
std::wstring freshFolder(const wchar_t* name)
{
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    std::wstring folder = std::wstring(temp) + L"quillo-host-" + std::to_wstring(GetCurrentProcessId()) + L"-" + name;
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder + L"\\";
}

// A started host process; killed if a test ends before it exits. With
// asDebugger the test is the process's debugger.
class HostProcess {
public:
    HostProcess(const std::wstring& executable, const std::wstring& arguments, DWORD creationFlags = 0)
        : debugging_((creationFlags & DEBUG_ONLY_THIS_PROCESS) != 0)
    {
        std::wstring commandLine = L"\"" + executable + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        started_ = CreateProcessW(executable.c_str(), commandLine.data(), nullptr, nullptr, FALSE, creationFlags,
                                  nullptr, nullptr, &startup, &info_) != 0;
    }
    ~HostProcess()
    {
        if (!started_)
            return;
        if (!exited_) {
            TerminateProcess(info_.hProcess, 99);
            while (!exited_ && wait(kProcessTimeoutMs)) {
            }
        }
        CloseHandle(info_.hThread);
        CloseHandle(info_.hProcess);
    }

    bool started() const { return started_; }

    // The visible top-level window of the runner's class in this process.
    HWND visibleWindow() const
    {
        struct Search {
            DWORD processId;
            HWND found;
        } search{info_.dwProcessId, nullptr};
        EnumWindows(
            [](HWND window, LPARAM data) -> BOOL {
                auto* s = reinterpret_cast<Search*>(data);
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                wchar_t className[64] = {};
                GetClassNameW(window, className, 64);
                if (owner == s->processId && IsWindowVisible(window) &&
                    std::wcscmp(className, quillo::runner::kWindowClassName) == 0) {
                    s->found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    HWND waitForVisibleWindow()
    {
        const ULONGLONG deadline = GetTickCount64() + kProcessTimeoutMs;
        while (GetTickCount64() < deadline && !exited_) {
            if (HWND window = visibleWindow())
                return window;
            wait(20);
        }
        return nullptr;
    }

    // The exit code, or nothing when the process did not end in time.
    // sawVisibleWindow tells whether a window showed while waiting.
    std::optional<DWORD> waitForExit(bool* sawVisibleWindow = nullptr)
    {
        const ULONGLONG deadline = GetTickCount64() + kProcessTimeoutMs;
        while (GetTickCount64() < deadline && !exited_) {
            if (sawVisibleWindow && visibleWindow())
                *sawVisibleWindow = true;
            wait(20);
        }
        if (!exited_)
            return std::nullopt;
        return exitCode_;
    }

private:
    // Waits up to milliseconds for the process to end, answering its debug
    // events meanwhile when the test is its debugger; true while it runs.
    bool wait(DWORD milliseconds)
    {
        if (!debugging_) {
            if (WaitForSingleObject(info_.hProcess, milliseconds) == WAIT_OBJECT_0) {
                GetExitCodeProcess(info_.hProcess, &exitCode_);
                exited_ = true;
            }
            return !exited_;
        }
        DEBUG_EVENT event;
        if (!WaitForDebugEvent(&event, milliseconds))
            return true;
        DWORD status = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            if (event.u.CreateProcessInfo.hFile)
                CloseHandle(event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (event.u.LoadDll.hFile)
                CloseHandle(event.u.LoadDll.hFile);
            break;
        case EXCEPTION_DEBUG_EVENT:
            // The loader's breakpoint is ours to pass; anything else is the program's.
            if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
                status = DBG_EXCEPTION_NOT_HANDLED;
            break;
        case EXIT_PROCESS_DEBUG_EVENT:
            exitCode_ = event.u.ExitProcess.dwExitCode;
            exited_ = true;
            break;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
        return !exited_;
    }

    PROCESS_INFORMATION info_{};
    bool debugging_;
    bool started_ = false;
    bool exited_ = false;
    DWORD exitCode_ = 0;
};

// A copy of the built host in a fresh folder, with the stand-in application
// as data\app.so when withApplication; its report file is cleared.
struct HostFolder {
    HostFolder(const wchar_t* name, bool withApplication)
    {
        folder = freshFolder(name);
        executable = folder + L"quillo.exe";
        copied = CopyFileW(builtExecutable().c_str(), executable.c_str(), FALSE) != 0;
        if (withApplication) {
            CreateDirectoryW((folder + L"data").c_str(), nullptr);
            copied = copied && CopyFileW((moduleFolder() + L"stand_in_app.dll").c_str(),
                                         (folder + L"data\\app.so").c_str(), FALSE) != 0;
        }
        report = folder + L"report.txt";
        DeleteFileW(report.c_str());
        SetEnvironmentVariableW(L"QUILLO_STAND_IN_REPORT", report.c_str());
        SetEnvironmentVariableW(L"QUILLO_STAND_IN_PARENT", std::to_wstring(GetCurrentProcessId()).c_str());
    }

    std::wstring folder;
    std::wstring executable;
    std::wstring report;
    bool copied = false;
};

std::string readFile(const std::wstring& path)
{
    std::string text;
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return text;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0)
        text.append(buffer, read);
    CloseHandle(file);
    return text;
}

std::vector<std::string> readLines(const std::wstring& path)
{
    std::vector<std::string> lines;
    std::istringstream stream(readFile(path));
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> linesStartingWith(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> matching;
    for (const std::string& line : lines) {
        if (line.rfind(prefix, 0) == 0)
            matching.push_back(line);
    }
    return matching;
}

std::optional<std::wstring> versionString(const std::vector<BYTE>& block, const wchar_t* name)
{
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || !value)
        return std::nullopt;
    return std::wstring(static_cast<const wchar_t*>(value));
}

}  // namespace

// Run at every DPI of the run: the host is started, shown at the scaled
// geometry, told of a font change and closed.
QUILLO_TEST(host_run, startsShowsAndExitsWithZeroWhenClosed)
{
    // Started from a console, the host attaches to it. Under Wine a console
    // program whose output is not a terminal holds a console nothing can
    // attach to; a fresh one can.
    DWORD consoleProcesses[8];
    if (GetConsoleProcessList(consoleProcesses, 8) == 0) {
        FreeConsole();
        AllocConsole();
    }
    HostFolder host(L"run", true);
    ASSERT_TRUE(host.copied);
    HostProcess process(host.executable, L"one \"two words\"");
    ASSERT_TRUE(process.started());
    HWND window = process.waitForVisibleWindow();
    ASSERT_TRUE(window != nullptr);

    wchar_t title[32] = {};
    GetWindowTextW(window, title, 32);
    EXPECT_EQ(std::wstring(title), std::wstring(L"quillo"));
    const unsigned dpi =
        runOptions().dpi.value_or(embedding::dpiForMonitor(MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONEAREST)));
    const auto expected = expectedWindowRect(dpi);
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(windowRect(window), *expected);

    DWORD_PTR result = 0;
    EXPECT_TRUE(SendMessageTimeoutW(window, WM_FONTCHANGE, 0, 0, SMTO_BLOCK, 5000, &result) != 0);
    PostMessageW(window, WM_CLOSE, 0, 0);
    const auto code = process.waitForExit();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);

    // The application got exactly the two arguments, the blank kept; the
    // host shares the console of the process that started it; the font
    // change reached the engine.
    const std::vector<std::string> lines = readLines(host.report);
    EXPECT_EQ(linesStartingWith(lines, "argument"),
              (std::vector<std::string>{"arguments 2", "argument one", "argument two words"}));
    EXPECT_EQ(linesStartingWith(lines, "console"), std::vector<std::string>{"console parent"});
    EXPECT_EQ(linesStartingWith(lines, "fonts"), std::vector<std::string>{"fonts reloaded"});
}

QUILLO_TEST(host, exitsWithOneWhenTheViewCannotBeCreated)
{
    // Without data\app.so the engine cannot start the application.
    HostFolder host(L"no-data", false);
    ASSERT_TRUE(host.copied);
    HostProcess process(host.executable, L"");
    ASSERT_TRUE(process.started());
    bool sawWindow = false;
    const auto code = process.waitForExit(&sawWindow);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 1u);
    EXPECT_FALSE(sawWindow);
}

// Started without a console of its own (DETACHED_PROCESS), so the host it
// starts has no parent console: runs it, plainly or as its debugger, closes
// its window and exits with its exit code.
int launchHost(const std::vector<std::wstring>& arguments)
{
    if (arguments.size() != 2)
        return 90;
    const bool asDebugger = arguments[0] == L"debugger";
    HostProcess process(arguments[1], L"", asDebugger ? DEBUG_ONLY_THIS_PROCESS : 0);
    if (!process.started())
        return 91;
    HWND window = process.waitForVisibleWindow();
    if (!window)
        return 92;
    PostMessageW(window, WM_CLOSE, 0, 0);
    return static_cast<int>(process.waitForExit().value_or(93));
}
const HelperRegistration launchHostRegistration("launch-host", &launchHost);

QUILLO_TEST(host, consoleWithoutAParentConsoleOnlyUnderADebugger)
{
    struct Case {
        const char* label;
        const wchar_t* mode;
        const char* console;
    };
    const Case cases[] = {
        // As from a shortcut: no console to attach to, and none is opened.
        {"no parent console", L"plain", "console none"},
        // Under a debugger a console of its own opens.
        {"no parent console, under a debugger", L"debugger", "console own"},
    };
    for (const Case& c : cases) {
        HostFolder host(L"console", true);
        ASSERT_TRUE(host.copied);
        HostProcess launcher(moduleFolder() + L"quillo_windows_tests.exe",
                             std::wstring(L"--helper=launch-host ") + c.mode + L" \"" + host.executable + L"\"",
                             DETACHED_PROCESS);
        ASSERT_TRUE(launcher.started());
        const auto code = launcher.waitForExit();
        if (!EXPECT_EQ(code.value_or(99), 0u))
            std::printf("    case: %s\n", c.label);
        const std::vector<std::string> lines = readLines(host.report);
        if (!EXPECT_EQ(linesStartingWith(lines, "console"), std::vector<std::string>{c.console}))
            std::printf("    case: %s\n", c.label);
        if (std::wstring(c.mode) == L"debugger") {
            // Wine's C runtime cannot reopen a standard stream that was never
            // open, so only Windows shows the streams writing to the console.
            if (runningUnderWine()) {
                std::printf("    note: standard streams on the new console not checked under Wine\n");
            } else {
                EXPECT_EQ(linesStartingWith(lines, "std"),
                          (std::vector<std::string>{"stdout console", "stderr console"}));
            }
        }
    }
}

QUILLO_TEST(host, executableCarriesIconVersionAndManifest)
{
    const std::wstring executable = builtExecutable();
    HMODULE module = LoadLibraryExW(executable.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(module != nullptr);

    // Icon group 101: one 256 x 256 image in 32-bit colour.
#pragma pack(push, 2)
    struct GroupHeader {
        WORD reserved;
        WORD type;
        WORD count;
    };
    struct GroupEntry {
        BYTE width;
        BYTE height;
        BYTE colours;
        BYTE reserved;
        WORD planes;
        WORD bitCount;
        DWORD bytes;
        WORD id;
    };
#pragma pack(pop)
    HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(101), RT_GROUP_ICON);
    ASSERT_TRUE(group != nullptr);
    const auto* header = static_cast<const GroupHeader*>(LockResource(LoadResource(module, group)));
    ASSERT_TRUE(header != nullptr);
    EXPECT_EQ(header->type, 1);
    ASSERT_EQ(header->count, 1);
    const auto* entry = reinterpret_cast<const GroupEntry*>(header + 1);
    EXPECT_EQ(entry->width, 0);  // 0 means 256
    EXPECT_EQ(entry->height, 0);
    EXPECT_EQ(entry->bitCount, 32);
    HICON icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(101), IMAGE_ICON, 256, 256, 0));
    ASSERT_TRUE(icon != nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bitmap{};
    GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
    EXPECT_EQ(bitmap.bmWidth, 256);
    EXPECT_EQ(bitmap.bmHeight, 256);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);

    // The manifest: asInvoker without UI access, PerMonitorV2, Windows 10.
    HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_TRUE(manifest != nullptr);
    const std::string text(static_cast<const char*>(LockResource(LoadResource(module, manifest))),
                           SizeofResource(module, manifest));
    for (const char* needle : {"level=\"asInvoker\"", "uiAccess=\"false\"", ">PerMonitorV2<",
                               "supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\""}) {
        if (!EXPECT_TRUE(text.find(needle) != std::string::npos))
            std::printf("    missing: %s\n", needle);
    }
    FreeLibrary(module);

    // The version block.
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeW(executable.c_str(), &unused);
    ASSERT_TRUE(size > 0);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(executable.c_str(), 0, size, block.data()));
    struct Field {
        const wchar_t* name;
        const wchar_t* value;
    };
    for (const Field& field : {Field{L"FileVersion", L"0.2.13+27"}, Field{L"ProductVersion", L"0.2.13+27"},
                               Field{L"FileDescription", L"quillo"}, Field{L"InternalName", L"quillo"},
                               Field{L"ProductName", L"quillo"}, Field{L"OriginalFilename", L"quillo.exe"}}) {
        if (!EXPECT_EQ(versionString(block, field.name).value_or(L"<missing>"), std::wstring(field.value)))
            std::printf("    field: %s\n", narrow(field.name).c_str());
    }
    void* translation = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &translation, &length));
    ASSERT_TRUE(length >= 4);
    EXPECT_EQ(static_cast<const WORD*>(translation)[0], 0x0409);
    EXPECT_EQ(static_cast<const WORD*>(translation)[1], 0x04E4);
    VS_FIXEDFILEINFO* fixed = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(MAKELONG(2, 0)));
    EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(MAKELONG(27, 13)));
}

QUILLO_TEST(host, executableIsAWindowsGuiProgram)
{
    const std::string bytes = readFile(builtExecutable());
    ASSERT_TRUE(bytes.size() > sizeof(IMAGE_DOS_HEADER));
    IMAGE_DOS_HEADER dos;
    std::memcpy(&dos, bytes.data(), sizeof(dos));
    ASSERT_TRUE(static_cast<std::size_t>(dos.e_lfanew) + sizeof(IMAGE_NT_HEADERS64) <= bytes.size());
    IMAGE_NT_HEADERS64 nt;
    std::memcpy(&nt, bytes.data() + dos.e_lfanew, sizeof(nt));
    EXPECT_EQ(nt.Signature, static_cast<DWORD>(IMAGE_NT_SIGNATURE));
    EXPECT_EQ(nt.FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
    EXPECT_EQ(nt.OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}
