#include "runner/windows/debug_console.h"

#include "runner/windows/embedding_win32/output_streams.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace quillo::runner {

void openDebugConsole()
{
    if (!AllocConsole())
        return;
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout))
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr))
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio(true);
    embedding::resyncOutputStreams();
}

}  // namespace quillo::runner
