#pragma once

namespace quillo::runner {

// For a process started under a debugger without a console of its parent:
// opens a console and points standard output and standard error at it.
void openDebugConsole();

}  // namespace quillo::runner
