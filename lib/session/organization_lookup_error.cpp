#include "lib/session/organization_lookup_error.h"

namespace quillo {

OrganizationLookupError::OrganizationLookupError(QString message, std::optional<int> statusCode,
                                                 std::optional<ApiError> apiError)
    : message_(std::move(message)), statusCode_(statusCode), apiError_(std::move(apiError)),
      what_(message_.toStdString())
{
}

}  // namespace quillo
