#pragma once

#include <exception>

namespace quillo {

// Whether a failed call says that the stored session is no longer valid: an
// HTTP 401 answer of the HTTP client that is not an encryption failure (no
// ENC_ code, no wrapped encryption error) and whose request did not end with
// a token refresh that could not reach a verdict.
bool isAuthFailure(std::exception_ptr error);
bool isAuthFailure(const std::exception& error);

}  // namespace quillo
