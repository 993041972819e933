#pragma once

#include <stdexcept>

namespace quillo {

class MediaRuntimeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Prepares the process for libmpv: it needs the C numeric locale and a
// client API of the major version we were built against. Throws
// MediaRuntimeError when the library cannot serve.
void initializeMediaRuntime();

}  // namespace quillo
