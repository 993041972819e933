#pragma once

namespace quillo::runner {

// The whole host: application object, project, window, event loop.
// Returns the process exit code.
int hostMain(int argc, char** argv);

}  // namespace quillo::runner
