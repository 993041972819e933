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

// A started host process; killed if a test ends before it exits.
class HostProcess {
public:
    HostProcess(const std::wstring& executable, const std::wstring& arguments)
    {
        std::wstring commandLine = L"\"" + executable + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        started_ = CreateProcessW(executable.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &startup, &info_) != 0;
    }
    ~HostProcess()
    {
        if (!started_)
            return;
        if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(info_.hProcess, 99);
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

    HWND waitForVisibleWindow() const
    {
        const ULONGLONG deadline = GetTickCount64() + kProcessTimeoutMs;
        while (GetTickCount64() < deadline) {
            if (HWND window = visibleWindow())
                return window;
            if (WaitForSingleObject(info_.hProcess, 20) == WAIT_OBJECT_0)
                return nullptr;
        }
        return nullptr;
    }

    // The exit code, or nothing when the process did not end in time.
    // sawVisibleWindow tells whether a window showed while waiting.
    std::optional<DWORD> waitForExit(bool* sawVisibleWindow = nullptr) const
    {
        const ULONGLONG deadline = GetTickCount64() + kProcessTimeoutMs;
        while (GetTickCount64() < deadline) {
            if (sawVisibleWindow && visibleWindow())
                *sawVisibleWindow = true;
            if (WaitForSingleObject(info_.hProcess, 20) == WAIT_OBJECT_0) {
                DWORD code = 0;
                GetExitCodeProcess(info_.hProcess, &code);
                return code;
            }
        }
        return std::nullopt;
    }

private:
    PROCESS_INFORMATION info_{};
    bool started_ = false;
};

std::string readFile(const std::wstring& path)
{
    std::string text;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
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
    const std::wstring folder = freshFolder(L"run");
    const std::wstring executable = folder + L"quillo.exe";
    ASSERT_TRUE(CopyFileW(builtExecutable().c_str(), executable.c_str(), FALSE));
    CreateDirectoryW((folder + L"data").c_str(), nullptr);
    ASSERT_TRUE(CopyFileW((moduleFolder() + L"stand_in_app.dll").c_str(), (folder + L"data\\app.so").c_str(), FALSE));
    const std::wstring reportPath = folder + L"report.txt";
    DeleteFileW(reportPath.c_str());
    SetEnvironmentVariableW(L"QUILLO_STAND_IN_REPORT", reportPath.c_str());

    HostProcess host(executable, L"one \"two words\"");
    ASSERT_TRUE(host.started());
    HWND window = host.waitForVisibleWindow();
    ASSERT_TRUE(window != nullptr);

    wchar_t title[32] = {};
    GetWindowTextW(window, title, 32);
    EXPECT_EQ(std::wstring(title), std::wstring(L"quillo"));
    const unsigned dpi = runOptions().dpi.value_or(
        embedding::dpiForMonitor(MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONEAREST)));
    const auto expected = expectedWindowRect(dpi);
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(windowRect(window), *expected);

    DWORD_PTR result = 0;
    EXPECT_TRUE(SendMessageTimeoutW(window, WM_FONTCHANGE, 0, 0, SMTO_BLOCK, 5000, &result) != 0);
    PostMessageW(window, WM_CLOSE, 0, 0);
    const auto code = host.waitForExit();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);

    // The application got exactly the two arguments, the blank kept, and the
    // font change reached the engine.
    const std::vector<std::string> expectedReport = {
        "arguments 2", "argument one", "argument two words", "fonts reloaded"};
    EXPECT_EQ(readLines(reportPath), expectedReport);
}

QUILLO_TEST(host, exitsWithOneWhenTheViewCannotBeCreated)
{
    // Without data\app.so the engine cannot start the application.
    const std::wstring folder = freshFolder(L"no-data");
    const std::wstring executable = folder + L"quillo.exe";
    ASSERT_TRUE(CopyFileW(builtExecutable().c_str(), executable.c_str(), FALSE));
    HostProcess host(executable, L"");
    ASSERT_TRUE(host.started());
    bool sawWindow = false;
    const auto code = host.waitForExit(&sawWindow);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 1u);
    EXPECT_FALSE(sawWindow);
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
