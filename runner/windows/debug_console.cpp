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
    // A runtime may answer success without a stream; that counts as failure.
    FILE* reopened = nullptr;
    if (freopen_s(&reopened, "CONOUT$", "w", stdout) != 0 || !reopened)
        _dup2(_fileno(stdout), 1);
    reopened = nullptr;
    if (freopen_s(&reopened, "CONOUT$", "w", stderr) != 0 || !reopened)
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio(true);
    embedding::resyncOutputStreams();
}

}  // namespace quillo::runner
