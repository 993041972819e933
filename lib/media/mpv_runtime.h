#pragma once

namespace quillo {

// Prepares the process for libmpv at start: it creates no player unless
// numbers are formatted the C way, and the locale is set while only the UI
// thread runs. libmpv itself is opened on first use (mpvLibrary()).
void initializeMediaRuntime();

}  // namespace quillo
