/*
 * Checks the texts and language rules of the app: Chinese and English strings, locale support,
 * language codes, error messages and short dates. Several tests write a locale to the shared
 * appLocaleNotifier() and then call free functions such as currentLanguageCode() or
 * errorCodeMessage(), which take their language from it, so the locale has to be set before the
 * question is asked. The fixture puts the initial locale back after each test. The larger tests
 * are tables of cases, each row naming an input and the answers expected for it.
 */
#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/base/app_state.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace quillo {
namespace {

// Returns an optional so that the result fits table fields where nullopt stands for no chosen app
// locale. The middle field of AppLocale stays empty, and so does the country unless one is given.
std::optional<AppLocale> locale(const char* language, const char* country = "")
{
    return AppLocale{QString::fromLatin1(language), {}, QString::fromLatin1(country)};
}

class TextsTest : public ::testing::Test {
protected:
    // The notifier outlives the test, so the locale set by the last row of a table would otherwise
    // still be in force when the next test starts.
    void TearDown() override { appLocaleNotifier().setValue(initialAppLocale()); }
};

TEST_F(TextsTest, VariantsAnswerTheirTexts)
{
    const AppLocalizations zh = AppLocalizations::chinese();
    const AppLocalizations en = AppLocalizations::english();
    EXPECT_EQ(zh.localeName(), "zh");
    EXPECT_EQ(en.localeName(), "en");
    EXPECT_EQ(zh.done(), "完成");
    EXPECT_EQ(en.done(), "Done");
    EXPECT_EQ(zh.lastStepNameAndPhoto(), "最后一步 · 设置名称和头像");
    EXPECT_EQ(en.lastStepNameAndPhoto(), "Last step · Name and photo");
    EXPECT_EQ(zh.online(), "在线");
    EXPECT_EQ(en.add(), "Add");
    EXPECT_EQ(en.groupInfo(), "Group info");
    // pick() answers its first argument for Chinese and its second for English. The next line
    // passes QStrings instead of literals, so both kinds of argument have to compile.
    EXPECT_EQ(zh.pick("中", "en"), "中");
    EXPECT_EQ(en.pick(QStringLiteral("中"), QStringLiteral("en")), "en");
}

TEST_F(TextsTest, DelegateSupportsEnglishAndChineseOnly)
{
    // The chinese field is read just for supported rows, since the unsupported ones never yield
    // texts to ask.
    struct Case {
        std::optional<AppLocale> locale;
        bool supported;
        bool chinese;
    };
    // Support depends on the language alone: en_GB and zh_TW are accepted with their countries
    // ignored. Hebrew is refused under both its codes, iw and he.
    const Case cases[] = {
        {locale("en"), true, false},      {locale("en", "GB"), true, false}, {locale("zh"), true, true},
        {locale("zh", "TW"), true, true}, {locale("ja"), false, false},      {locale("iw"), false, false},
        {locale("he"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale->languageCode.toStdString());
        EXPECT_EQ(appLocalizationsSupports(*c.locale), c.supported);
        if (c.supported) {
            EXPECT_EQ(loadAppLocalizations(*c.locale).isChinese(), c.chinese);
        } else {
            // Loading does not fall back to English. It throws for the same locales that
            // appLocalizationsSupports() refuses, so a caller has to ask first or be ready to
            // catch.
            EXPECT_THROW(loadAppLocalizations(*c.locale), UnsupportedLocaleError);
        }
    }
    try {
        loadAppLocalizations(*locale("ja", "JP"));
        // Reached when nothing was thrown. The catch block then checks that the error names the
        // whole locale, language and country joined by an underscore.
        FAIL();
    } catch (const UnsupportedLocaleError& error) {
        EXPECT_NE(std::string(error.what()).find("ja_JP"), std::string::npos) << error.what();
    }
}

TEST_F(TextsTest, InitialLocaleFollowsThePlatformLanguage)
{
    // Chinese keeps its language and the other platform languages tried here start in English, so
    // ja_JP gives "en". The country is not carried over.
    EXPECT_EQ(initialLocale(QLocale(QStringLiteral("zh_TW"))).languageCode, "zh");
    EXPECT_EQ(initialLocale(QLocale(QStringLiteral("zh_CN"))).languageCode, "zh");
    EXPECT_EQ(initialLocale(QLocale(QStringLiteral("ja_JP"))).languageCode, "en");
    EXPECT_EQ(initialLocale(QLocale(QStringLiteral("en_US"))).languageCode, "en");
    // Without an argument the language may differ from one machine to another, so just the empty
    // country is checked.
    EXPECT_TRUE(initialLocale().countryCode.isEmpty());
}

TEST_F(TextsTest, LanguageCodesOfTheAppLocale)
{
    // One locale gives three answers: the language code in its current form, the tag sent to the
    // API, and whether the texts on screen are Chinese.
    struct Case {
        std::optional<AppLocale> locale;
        const char* current;
        const char* api;
        bool uiChinese;
    };
    // With no locale set, the two codes are "en" while isChinese() follows initialLocale(), so the
    // expected value is computed instead of written down. Both zh and zh_TW give the API tag
    // zh-CN, and languages without texts give "en".
    const Case cases[] = {
        {std::nullopt, "en", "en", initialLocale().languageCode == QLatin1String("zh")},
        {locale("zh"), "zh", "zh-CN", true},
        {locale("zh", "TW"), "zh", "zh-CN", true},
        {locale("en", "US"), "en", "en", false},
        // A legacy code is compared in its current form, and is not supported.
        {locale("iw"), "he", "en", false},
        {locale("ja"), "ja", "en", false},
    };
    for (const Case& c : cases) {
        // The first row has no locale to dereference, so it is traced as "none".
        SCOPED_TRACE(c.locale ? c.locale->languageCode.toStdString() : std::string("none"));
        appLocaleNotifier().setValue(c.locale);
        EXPECT_EQ(currentLanguageCode(), c.current);
        EXPECT_EQ(apiLanguage(), c.api);
        EXPECT_EQ(isChinese(), c.uiChinese);
        // apiLanguageCode() works from the texts it is handed, so it agrees with isChinese() even
        // in the row without a locale, where apiLanguage() answers "en" whatever the platform
        // language is.
        EXPECT_EQ(apiLanguageCode(appTextsOf()), c.uiChinese ? "zh-CN" : "en");
    }
}

TEST_F(TextsTest, CanonicalTableMapsLegacyCodes)
{
    // Codes that are already current, such as lcq and zh, map to themselves, and an unknown one
    // such as xx passes through unchanged. A caller can therefore apply the mapping to a code
    // without checking it first.
    const std::pair<const char*, const char*> cases[] = {
        {"iw", "he"},   {"in", "id"},   {"ji", "yi"},   {"jw", "jv"}, {"mo", "ro"},
        {"ppr", "lcq"}, {"lcq", "lcq"}, {"tlw", "weo"}, {"zh", "zh"}, {"xx", "xx"},
    };
    for (const auto& [code, canonical] : cases)
        EXPECT_EQ(canonicalLanguageCode(QString::fromLatin1(code)), canonical) << code;
}

TEST_F(TextsTest, ErrorCodeTextsFollowTheAppLocale)
{
    // A text of nullopt means that the code has no message of its own, which is a different answer
    // from an empty string.
    struct Case {
        std::optional<AppLocale> locale;
        std::optional<QString> code;
        std::optional<QString> text;
    };
    // Codes are matched after trimming and without regard to case, so "  network_error " finds the
    // same entry as NETWORK_ERROR. A missing locale and an unsupported one such as ja both get
    // English. An unlisted, blank or absent code gives nullopt, which leaves the caller free to
    // try another source.
    const Case cases[] = {
        {locale("en"), QStringLiteral("  network_error "),
         QStringLiteral("Network connection failed. Check your connection and try again.")},
        {locale("zh"), QStringLiteral("NETWORK_ERROR"), QStringLiteral("网络连接异常，请检查网络后重试。")},
        {std::nullopt, QStringLiteral("REQUEST_TIMEOUT"),
         QStringLiteral("The request timed out. Check your network and try again.")},
        {locale("zh"), QStringLiteral("connection_timeout"), QStringLiteral("请求超时，请检查网络后重试。")},
        {locale("en"), QStringLiteral("TLS_ERROR"),
         QStringLiteral("A secure connection could not be established. Please try again.")},
        {locale("zh"), QStringLiteral("RATE_LIMITED"), QStringLiteral("操作过于频繁，请稍后重试。")},
        {locale("en"), QStringLiteral("GROUP_LOCKED"),
         QStringLiteral("This group is locked. You cannot perform this action right now.")},
        {locale("zh"), QStringLiteral("MEETING_JOIN_IN_PROGRESS"), QStringLiteral("正在加入会议，请稍候。")},
        {locale("ja"), QStringLiteral("CALL_FULL"),
         QStringLiteral("The call is full and cannot accept more participants.")},
        {locale("en"), QStringLiteral("ENC_REQUIRED"), std::nullopt},
        {locale("en"), QStringLiteral("   "), std::nullopt},
        {locale("en"), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.value_or(QStringLiteral("<none>")).toStdString());
        appLocaleNotifier().setValue(c.locale);
        EXPECT_EQ(errorCodeMessage(c.code), c.text);
    }
}

TEST_F(TextsTest, ErrorMessagePrecedence)
{
    // Code texts are English when no locale is set, which is why networkText below is the English
    // sentence.
    appLocaleNotifier().setValue(std::nullopt);
    // Sets the three fields that decide the message and leaves the rest of ApiError at its
    // defaults. The optional wrapper matches Case::error, where nullopt means there is no error at
    // all.
    const auto api = [](std::optional<QString> message, std::optional<QString> code, bool presented) {
        ApiError::Fields fields;
        fields.message = std::move(message);
        fields.code = std::move(code);
        fields.messagePresented = presented;
        return std::optional<ApiError>(ApiError(fields));
    };
    const QString networkText = QStringLiteral("Network connection failed. Check your connection and try again.");
    // The options are filled by position: the generic text comes first and the override second.
    struct Case {
        const char* name;
        std::optional<ApiError> error;
        std::optional<QString> fallback;
        ErrorMessageOptions options;
        std::optional<QString> expected;
    };
    // The rows together fix the order: override, then nothing if the message was already
    // presented, then the server message, the text of the code, the fallback and the generic text.
    // A blank candidate counts as absent, so a fallback of " " moves on to the generic text, and a
    // blank generic text ends in nullopt. Moving a step changes which text the user sees.
    const Case cases[] = {
        {"override wins over everything, trimmed",
         api(QStringLiteral("server"), {}, true),
         QStringLiteral("fb"),
         {QStringLiteral("generic"), QStringLiteral("  The call is full.  ")},
         QStringLiteral("The call is full.")},
        {"presented gives nothing even with fallbacks",
         api(QStringLiteral("Action not allowed"), {}, true),
         QStringLiteral("fb"),
         {QStringLiteral("generic"), {}},
         std::nullopt},
        {"blank override falls through",
         api(QStringLiteral(" server text "), {}, false),
         {},
         {{}, QStringLiteral("   ")},
         QStringLiteral("server text")},
        {"message before code",
         api(QStringLiteral("Server says"), QStringLiteral("NETWORK_ERROR"), false),
         QStringLiteral("fb"),
         {},
         QStringLiteral("Server says")},
        {"blank message falls to the code text",
         api(QStringLiteral("   "), QStringLiteral("network_error"), false),
         QStringLiteral("fb"),
         {},
         networkText},
        {"unknown code falls to the fallback",
         api({}, QStringLiteral("NOT_A_CODE"), false),
         QStringLiteral("  Couldn't load conversations.  "),
         {QStringLiteral("generic"), {}},
         QStringLiteral("Couldn't load conversations.")},
        {"no error: fallback", std::nullopt, QStringLiteral("fb"), {}, QStringLiteral("fb")},
        {"blank fallback: generic",
         std::nullopt,
         QStringLiteral(" "),
         {QStringLiteral("Something went wrong. Please try again."), {}},
         QStringLiteral("Something went wrong. Please try again.")},
        {"nothing usable", api({}, {}, false), {}, {QStringLiteral("  "), {}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorMessageOf(c.error, c.fallback, c.options), c.expected);
    }
}

TEST_F(TextsTest, ErrorMessageOfExceptionConvertsFirst)
{
    appLocaleNotifier().setValue(locale("zh"));
    // make_exception_ptr supplies the exception without a throw. The connection failure is first
    // converted to an API error, whose code text is then found in Chinese, so the fallback "fb" is
    // not used.
    const auto fromHttp = errorMessageOfException(std::make_exception_ptr(HttpError(HttpFailureKind::ConnectionError)),
                                                  QStringLiteral("fb"));
    EXPECT_EQ(fromHttp, QStringLiteral("网络连接异常，请检查网络后重试。"));
    // A plain runtime_error has no text meant for users: its what(), "format", is dropped and the
    // fallback is shown.
    const auto other = errorMessageOfException(std::make_exception_ptr(std::runtime_error("format")),
                                               QStringLiteral("无法加载会话。"));
    EXPECT_EQ(other, QStringLiteral("无法加载会话。"));
}

TEST_F(TextsTest, ShortRelativeDatesUseCalendarDays)
{
    const QTimeZone zone(QByteArrayLiteral("America/New_York"));
    // The zone comes from the system's time zone data. Without it the dates below would mean
    // nothing, so the test stops here.
    ASSERT_TRUE(zone.isValid());
    const auto at = [&zone](int y, int m, int d, int h, int min) {
        return QDateTime(QDate(y, m, d), QTime(h, min), zone);
    };
    const AppLocalizations en = AppLocalizations::english();
    const AppLocalizations zh = AppLocalizations::chinese();
    const QDateTime now = at(2024, 6, 12, 10, 0);
    // The calendar day decides, not the age. On the same day the time is shown, padded to 08:05.
    // Both 23:59 and 00:00 of the day before give "Yesterday", though they are about 10 and 34
    // hours old.
    EXPECT_EQ(formatShortRelativeDate(en, at(2024, 6, 12, 8, 5), now, zone), "08:05");
    EXPECT_EQ(formatShortRelativeDate(en, at(2024, 6, 11, 23, 59), now, zone), "Yesterday");
    EXPECT_EQ(formatShortRelativeDate(zh, at(2024, 6, 11, 0, 0), now, zone), "昨天");
    EXPECT_EQ(formatShortRelativeDate(en, at(2024, 6, 10, 12, 0), now, zone), "Jun 10");
    EXPECT_EQ(formatShortRelativeDate(zh, at(2024, 6, 10, 12, 0), now, zone), "6月10日");
    // A date two days ahead is written as month and day, like one two days back.
    EXPECT_EQ(formatShortRelativeDate(en, at(2024, 6, 14, 9, 0), now, zone), "Jun 14");
    // The day after clocks went forward is 23 hours after its eve's midnight:
    // midnight minus 24 hours would miss it; calendar days do not.
    EXPECT_EQ(formatShortRelativeDate(en, at(2024, 3, 10, 0, 30), at(2024, 3, 11, 9, 0), zone), "Yesterday");
    // The day clocks go back lasts 25 hours, so 00:30 on 3 November is 24.5 hours before the next
    // midnight. A fixed window of 24 hours would miss this one too.
    EXPECT_EQ(formatShortRelativeDate(en, at(2024, 11, 3, 0, 30), at(2024, 11, 4, 9, 0), zone), "Yesterday");
    // A time given in another zone is shown in the local one.
    const QDateTime utc(QDate(2024, 6, 12), QTime(0, 30), Qt::UTC);
    // New York is four hours behind UTC in June, so 00:30 UTC on the 12th is 20:30 on the 11th
    // there. Comparing the UTC date would show a time instead.
    EXPECT_EQ(formatShortRelativeDate(en, utc, now, zone), "Yesterday");
}

}  // namespace
}  // namespace quillo
