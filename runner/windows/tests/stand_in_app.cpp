// Stands in for the application library in the host process tests: it
// writes what the engine handed it and the console it finds to the file
// named by QUILLO_STAND_IN_REPORT, one line per fact.

#include "runner/windows/embedding_win32/app_entry.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <io.h>
#include <string>
#include <vector>

namespace {

void report(const std::string& line)
{
    wchar_t path[MAX_PATH * 2];
    const DWORD length = GetEnvironmentVariableW(L"QUILLO_STAND_IN_REPORT", path, MAX_PATH * 2);
    if (length == 0 || length >= MAX_PATH * 2)
        return;
    if (FILE* file = _wfopen(path, L"ab")) {
        const std::string text = line + "\n";
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}

// "none", "parent" (shared with the process named by QUILLO_STAND_IN_PARENT)
// or "own".
std::string consoleKind()
{
    std::vector<DWORD> processes(64);
    const DWORD count = GetConsoleProcessList(processes.data(), static_cast<DWORD>(processes.size()));
    if (count == 0)
        return "none";
    char parent[32] = {};
    GetEnvironmentVariableA("QUILLO_STAND_IN_PARENT", parent, sizeof(parent));
    const DWORD parentId = static_cast<DWORD>(std::strtoul(parent, nullptr, 10));
    for (DWORD i = 0; i < count && i < processes.size(); ++i) {
        if (processes[i] == parentId)
            return "parent";
    }
    return "own";
}

std::string writesToConsole(FILE* stream)
{
    DWORD mode = 0;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? "console" : "elsewhere";
}

void onSystemFontsReloaded(void*)
{
    report("fonts reloaded");
}

}  // namespace

extern "C" __declspec(dllexport) void quillo_app_main(embedding::AppContext* context)
{
    report("arguments " + std::to_string(context->argumentCount()));
    for (std::size_t i = 0; i < context->argumentCount(); ++i)
        report(std::string("argument ") + context->argument(i));
    report("console " + consoleKind());
    report("stdout " + writesToConsole(stdout));
    report("stderr " + writesToConsole(stderr));
    context->setSystemFontsReloadedCallback(&onSystemFontsReloaded, nullptr);
}
