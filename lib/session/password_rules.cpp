#include "lib/session/password_rules.h"

namespace quillo {

bool isValidPassword(const QString& password)
{
    if (password.size() < 8)
        return false;
    bool letter = false;
    bool digit = false;
    for (const QChar c : password) {
        const char16_t u = c.unicode();
        letter = letter || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
        digit = digit || (u >= u'0' && u <= u'9');
    }
    return letter && digit;
}

bool canSubmitPasswordReset(const QString& code, const QString& newPassword, const QString& confirmation)
{
    return code.size() == 6 && isValidPassword(newPassword) && newPassword == confirmation;
}

}  // namespace quillo
