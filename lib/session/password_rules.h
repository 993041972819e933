#pragma once

#include <QString>

namespace quillo {

// The password rule of sign-up and of a new password: at least 8 characters
// (UTF-16 code units), at least one ASCII letter and at least one ASCII
// digit. Nothing is trimmed.
bool isValidPassword(const QString& password);

// The reset form may be sent: the code field holds 6 characters, and the new
// password passes the rule and equals its confirmation exactly (no trimming
// anywhere, so a trailing blank makes them differ).
bool canSubmitPasswordReset(const QString& code, const QString& newPassword, const QString& confirmation);

}  // namespace quillo
