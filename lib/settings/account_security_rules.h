#pragma once

#include <QString>

namespace quillo {

// The password change may be sent: a current password, a new one that
// passes the password rule (8 UTF-16 units, an ASCII letter, an ASCII digit)
// and a confirmation equal to it. Nothing is trimmed: blanks count.
bool canSubmitPasswordChange(const QString& currentPassword, const QString& newPassword, const QString& confirmation);

// The deletion may be asked for: a password as typed (one blank counts), the
// acknowledgement given, and no deletion running.
bool canSubmitAccountDeletion(const QString& password, bool acknowledged, bool deleting);

}  // namespace quillo
