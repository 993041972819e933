// The name rules every list names a person by, in both languages: the
// deleted-account label beats a remark, a blank remark gives way to the
// name, "Unknown" when there is none, and the profile name never takes the
// remark; the forms without a language follow the app's locale.
#include "lib/base/app_state.h"
#include "lib/models/user_summary.h"

#include <gtest/gtest.h>

namespace quillo {
namespace {

// Takes the three sources a name can come from plus the deleted flag, so each case states what is
// present. An absent remark and one made only of spaces are different inputs, and both must lead
// on to the name.
UserSummary summary(QString displayName, std::optional<QString> remark, std::optional<QString> nickname,
                    bool deleted = false)
{
    UserSummary::Fields f;
    f.id = QStringLiteral("u1");
    f.displayName = std::move(displayName);
    f.remark = std::move(remark);
    f.nickname = std::move(nickname);
    f.deleted = deleted;
    return UserSummary(f);
}

TEST(DisplayNameRulesTest, EveryListNamesAPersonTheSameWay)
{
    // The display name and the profile name are expected separately, since they part when a remark
    // is set: with "  Boss " over "Ann" the first is "Boss" and the second "Ann". In these cases
    // the language changes only the deleted-account label; "Unknown" reads the same in both.
    struct Case {
        const char* name;
        UserSummary user;
        QString english;
        QString chinese;
        QString profileEnglish;
        QString profileChinese;
    };
    const std::vector<Case> cases{
        {"deleted beats a remark", summary(QStringLiteral("Ann"), QStringLiteral("Boss"), QStringLiteral("ann"), true),
         QStringLiteral("Deleted account"), QStringLiteral("已注销用户"), QStringLiteral("Deleted account"),
         QStringLiteral("已注销用户")},
        {"a remark wins, trimmed", summary(QStringLiteral("Ann"), QStringLiteral("  Boss "), std::nullopt),
         QStringLiteral("Boss"), QStringLiteral("Boss"), QStringLiteral("Ann"), QStringLiteral("Ann")},
        {"a remark of spaces gives the name", summary(QStringLiteral(" Ann "), QStringLiteral("   "), std::nullopt),
         QStringLiteral("Ann"), QStringLiteral("Ann"), QStringLiteral("Ann"), QStringLiteral("Ann")},
        {"the nickname without a name", summary(QStringLiteral("  "), std::nullopt, QStringLiteral(" ann ")),
         QStringLiteral("ann"), QStringLiteral("ann"), QStringLiteral("ann"), QStringLiteral("ann")},
        {"nothing at all", summary(QString(), std::nullopt, QStringLiteral("   ")), QStringLiteral("Unknown"),
         QStringLiteral("Unknown"), QStringLiteral("Unknown"), QStringLiteral("Unknown")},
    };
    // The language is passed in explicitly, so these checks do not depend on the locale the app
    // currently holds.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(userDisplayName(c.user, TextLanguage::English), c.english);
        EXPECT_EQ(userDisplayName(c.user, TextLanguage::Chinese), c.chinese);
        EXPECT_EQ(userProfileName(c.user, TextLanguage::English), c.profileEnglish);
        EXPECT_EQ(userProfileName(c.user, TextLanguage::Chinese), c.profileChinese);
    }
}

// The locale is state shared by the whole process. The test sets it before each group of checks
// and ends by setting it back to none, so a later test does not inherit a language from here.
TEST(DisplayNameRulesTest, TheFormsWithoutALanguageFollowTheAppLocale)
{
    const UserSummary gone = summary(QStringLiteral("Ann"), std::nullopt, std::nullopt, true);
    appLocaleNotifier().setValue(std::nullopt);
    EXPECT_EQ(deletedAccountLabel(), QStringLiteral("Deleted account")) << "no locale counts as English";
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("zh")));
    EXPECT_EQ(deletedAccountLabel(), QStringLiteral("已注销用户"));
    EXPECT_EQ(userDisplayName(gone), QStringLiteral("已注销用户"));
    EXPECT_EQ(userProfileName(gone), QStringLiteral("已注销用户"));
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
    EXPECT_EQ(userDisplayName(gone), QStringLiteral("Deleted account"));
    // The app's locale is English at this point, yet the Chinese label comes back: a language
    // passed in wins over the locale.
    EXPECT_EQ(deletedAccountLabel(TextLanguage::Chinese), QStringLiteral("已注销用户"));
    appLocaleNotifier().setValue(std::nullopt);
}

}  // namespace
}  // namespace quillo
