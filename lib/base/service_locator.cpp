/*
 * Holds the locator's one instance, built on first use, and the text of the failed-lookup error.
 */
#include "lib/base/service_locator.h"

#include <string>

namespace quillo {

ServiceNotRegisteredError::ServiceNotRegisteredError(const char* typeName)
    : std::logic_error(std::string("service not registered: ") + typeName)
{
}

ServiceLocator& ServiceLocator::instance()
{
    static ServiceLocator locator;
    return locator;
}

}  // namespace quillo
