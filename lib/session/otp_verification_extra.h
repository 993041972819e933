#pragma once

#include "lib/transport/api/auth_records.h"

#include <QMetaType>
#include <QString>

#include <optional>

namespace quillo {

// What the sign-up tab hands the one-time-code screen besides the route's
// query: the registration waiting for its code (everything but `otp`) and
// the code the server gave along, if it gave one.
struct OtpVerificationExtra {
    RegisterRequest pending;
    std::optional<QString> debugCode;
};

}  // namespace quillo

Q_DECLARE_METATYPE(quillo::OtpVerificationExtra)
