// The rules of the password change and the account deletion forms, on the
// texts exactly as typed.
#include "lib/settings/account_security_rules.h"

#include <gtest/gtest.h>

namespace quillo {
namespace {

// The three texts are compared as they stand, with no trimming: a trailing space breaks the
// confirmation, and one blank counts as a current password.
TEST(AccountSecurityRules, ThePasswordChangeNeedsACurrentPasswordARuleAbidingNewOneAndItsExactConfirmation)
{
    struct Case {
        const char* name;
        QString current;
        QString newPassword;
        QString confirmation;
        bool allowed;
    };
    // Six accented letters and two digits make eight units, so length cannot be the reason for the
    // refusal: accented letters do not count as the letters the rule asks for.
    const QString accented = QString::fromUtf8("\u00e9\u00e8\u00e0\u00fc\u00f1\u00e7") + QStringLiteral("12");
    // The emoji row counts a and 1, two units for the emoji and four for bcde: 8 units but only 7
    // characters, so counting characters would refuse it.
    const Case cases[] = {
        {"8 with letters and a digit", "old", "abcdefg1", "abcdefg1", true},
        {"7 with letters and a digit", "old", "abcdef1", "abcdef1", false},
        {"8 letters only", "old", "abcdefgh", "abcdefgh", false},
        {"8 digits only", "old", "12345678", "12345678", false},
        {"accented letters with digits", "old", accented, accented, false},
        {"spaces that otherwise pass", "old", "ab cd 12", "ab cd 12", true},
        {"a confirmation with a trailing space", "old", "abcdefg1", "abcdefg1 ", false},
        {"an empty current password", "", "abcdefg1", "abcdefg1", false},
        {"a current password of one blank", " ", "abcdefg1", "abcdefg1", true},
        {"the same as the current one", "abcdefg1", "abcdefg1", "abcdefg1", true},
        {"no upper limit", "old", QString(200, u'a') + QStringLiteral("9"), QString(200, u'a') + QStringLiteral("9"),
         true},
        // Eight UTF-16 units, one of them half of an emoji pair.
        {"units, not characters", "old", QString::fromUtf8("a1\U0001F600bcde"), QString::fromUtf8("a1\U0001F600bcde"),
         true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(canSubmitPasswordChange(c.current, c.newPassword, c.confirmation), c.allowed) << c.name;
}

// The acknowledgement and the running deletion are passed in as plain flags, so the rule needs no
// dialog or server here.
TEST(AccountSecurityRules, TheDeletionNeedsAPasswordAsTypedTheAcknowledgementAndNoDeletionRunning)
{
    struct Case {
        const char* name;
        QString password;
        bool acknowledged;
        bool deleting;
        bool allowed;
    };
    // Each refused row changes exactly one input of the first row, so a failure points at the
    // condition that broke.
    const Case cases[] = {
        {"password and acknowledgement", "secret", true, false, true},
        {"no acknowledgement", "secret", false, false, false},
        {"no password", "", true, false, false},
        {"a password of one blank", " ", true, false, true},
        {"a deletion running", "secret", true, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(canSubmitAccountDeletion(c.password, c.acknowledged, c.deleting), c.allowed) << c.name;
}

}  // namespace
}  // namespace quillo
