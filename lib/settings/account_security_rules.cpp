/*
 * Decides from the typed texts and flags alone whether a password change or an account deletion
 * may be submitted.
 */
#include "lib/settings/account_security_rules.h"

#include "lib/session/password_rules.h"

namespace quillo {

bool canSubmitPasswordChange(const QString& currentPassword, const QString& newPassword, const QString& confirmation)
{
    // The current password is not held to the password rule.
    return !currentPassword.isEmpty() && isValidPassword(newPassword) && newPassword == confirmation;
}

bool canSubmitAccountDeletion(const QString& password, bool acknowledged, bool deleting)
{
    return !password.isEmpty() && acknowledged && !deleting;
}

}  // namespace quillo
