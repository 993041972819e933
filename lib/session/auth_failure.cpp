#include "lib/session/auth_failure.h"

#include "lib/transport/encryption/encryption_error.h"
#include "lib/transport/http/api_error.h"
#include "lib/transport/http/http_error.h"
#include "lib/transport/http/http_types.h"

namespace quillo {
namespace {

bool isEncryptionError(std::exception_ptr cause)
{
    if (!cause)
        return false;
    try {
        std::rethrow_exception(cause);
    } catch (const EncryptionError&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

bool isAuthFailure(const std::exception& error)
{
    if (const auto api = toApiError(error); api && api->code() && api->code()->startsWith(QLatin1String("ENC_")))
        return false;
    const auto* http = dynamic_cast<const HttpError*>(&error);
    if (!http || isEncryptionError(http->cause()))
        return false;
    if (http->requestExtras().value(QString::fromLatin1(http_extra::kAuthRefreshInconclusive)).toBool())
        return false;
    return http->statusCode() == 401;
}

bool isAuthFailure(std::exception_ptr error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return isAuthFailure(failure);
    } catch (...) {
        return false;
    }
}

}  // namespace quillo
