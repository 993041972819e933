/*
 * Defines the application context's virtual destructor out of line, in one place.
 */
#include "embedding/app_entry.h"

namespace embedding {

AppContext::~AppContext() = default;

}  // namespace embedding
