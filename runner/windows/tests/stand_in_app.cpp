// Stands in for the application library in the host process tests: it
// writes what the engine handed it to the file named by
// QUILLO_STAND_IN_REPORT, one line per fact.

#include "runner/windows/embedding_win32/app_entry.h"

#include <windows.h>

#include <cstdio>
#include <string>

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
    context->setSystemFontsReloadedCallback(&onSystemFontsReloaded, nullptr);
}
