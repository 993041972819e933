// The account page's rules that need no server: the three validators (UTF-16
// lengths of the trimmed text), the gender reading, where the birthday sheet
// starts, the joined line, the stored birthday's date in a time zone west of
// UTC, and the save code of a failure.
#include "lib/app/error_messages.h"
#include "lib/settings/profile_validators.h"
#include "lib/settings/profile_view_model.h"
#include "lib/settings/views/edit_profile_page.h"
#include "lib/settings/views/edit_profile_sheets.h"
#include "lib/transport/http/api_error.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <stdexcept>

namespace quillo {
namespace {

// The rules take their texts as an argument, so these tests can ask for either language without
// starting the app or changing its language.
const AppLocalizations kEnglish = AppLocalizations::english();

// A validator answers with the error text, or with nothing when the input is good. The table
// therefore holds "valid", and the check turns the answer round.
TEST(ProfileValidatorsTest, UsernamesFollowTheFormInFull)
{
    const struct {
        QString nickname;
        bool valid;
    } cases[] = {
        {"ab", false},                    // two characters
        {"abc", true},                    // three
        {QString(32, u'a'), true},        // 32
        {QString(33, u'a'), false},       // 33
        {"1abc", false},                  // a digit first
        {"ab-c", false},                  // a hyphen
        {"Abc", false},                   // capitals are lowered before, never accepted here
        {"a_1_b", true},                  //
        {"abc\n", false},                 // a line end after an otherwise good name
        {"_abc", false},                  //
        {QStringLiteral("abcé"), false},  // letters outside a-z
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(!validateNickname(entry.nickname, kEnglish).has_value(), entry.valid) << entry.nickname.toStdString();
    }
    // An accepted name would give an empty text through value_or and fail the comparison, so a
    // missing error cannot pass unnoticed.
    EXPECT_EQ(validateNickname("1abc", kEnglish).value_or(QString()),
              QStringLiteral("Use 3–32 characters, start with a letter, and include only lowercase letters, numbers, "
                             "or underscores"));
    EXPECT_EQ(validateNickname("1abc", AppLocalizations::chinese()).value_or(QString()),
              QStringLiteral("用户名须为 3–32 位，以字母开头，只能包含小写字母、数字和下划线"));
}

// One table serves both rules, as they count alike and differ in their bounds: a name needs 1 to
// 50 units after trimming, a bio may have 0 to 200.
TEST(ProfileValidatorsTest, DisplayNamesAndBiosCountTrimmedUtf16Units)
{
    const QString emoji = QStringLiteral("😀");  // two UTF-16 units
    // The sums in the table rest on this: 49 letters and the emoji make 51 units and fail as a
    // name, 48 and the emoji make 50 and pass.
    ASSERT_EQ(emoji.size(), 2);
    // The row with two spaces on either side of 50 letters is 54 units long as typed and 50 when
    // trimmed, so it is a good name. Blank text trims to 0, which is too short for a name and fine
    // for a bio.
    const struct {
        QString text;
        bool nameValid;
        bool bioValid;
    } cases[] = {
        {"", false, true},
        {"   ", false, true},
        {"a", true, true},
        {QString(50, u'n'), true, true},
        {QStringLiteral("  ") + QString(50, u'n') + QStringLiteral("  "), true, true},
        {QString(51, u'n'), false, true},
        {QString(49, u'n') + emoji, false, true},  // 51 units
        {QString(48, u'n') + emoji, true, true},   // 50 units
        {QString(200, u'b'), false, true},
        {QStringLiteral(" ") + QString(200, u'b') + QStringLiteral("\n"), false, true},
        {QString(201, u'b'), false, false},
        {QString(199, u'b') + emoji, false, false},  // 201 units
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(!validateDisplayName(entry.text, kEnglish).has_value(), entry.nameValid)
            << entry.text.size() << " units";
        EXPECT_EQ(!validateBio(entry.text, kEnglish).has_value(), entry.bioValid) << entry.text.size() << " units";
    }
    EXPECT_EQ(validateDisplayName("", kEnglish).value_or(QString()),
              QStringLiteral("Display name must be 1–50 characters"));
    EXPECT_EQ(validateBio(QString(201, u'b'), AppLocalizations::chinese()).value_or(QString()),
              QStringLiteral("简介最多 200 个字符"));
}

// Unknown text, empty text and no text all read as no gender, so an unfamiliar value from the
// server does not become "Other".
TEST(ProfileValidatorsTest, GenderReadsItsThreeTextsInAnyCaseAndNothingElse)
{
    const struct {
        std::optional<QString> text;
        std::optional<ProfileGender> gender;
    } cases[] = {
        {QStringLiteral("MALE"), ProfileGender::Male},   {QStringLiteral("female"), ProfileGender::Female},
        {QStringLiteral("Other"), ProfileGender::Other}, {QStringLiteral(""), std::nullopt},
        {QStringLiteral("UNKNOWN"), std::nullopt},       {std::nullopt, std::nullopt},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(parseGender(entry.text), entry.gender) << entry.text.value_or("<none>").toStdString();
    // What is sent and what is shown are separate: the same value goes out as "OTHER" and reads
    // "Prefer not to say" on the page.
    EXPECT_EQ(genderWireText(ProfileGender::Other), QStringLiteral("OTHER"));
    EXPECT_EQ(genderLabel(ProfileGender::Other, kEnglish), QStringLiteral("Prefer not to say"));
    EXPECT_EQ(genderLabel(ProfileGender::Female, AppLocalizations::chinese()), QStringLiteral("女"));
}

TEST(ProfileValidatorsTest, TheBirthdaySheetStartsAtTheBirthdayKeptInsideItsRange)
{
    // The day is passed in, so the results do not depend on the clock. The range runs from 1
    // January 1900 to this day: 31 December 1899 is raised to the first, 1 January 2027 is lowered
    // to the last, and with no birthday the sheet starts at 1 January 2000.
    const QDate today(2026, 12, 31);
    EXPECT_EQ(birthdaySheetStart(std::nullopt, today), QDate(2000, 1, 1));
    EXPECT_EQ(birthdaySheetStart(QDate(1899, 12, 31), today), QDate(1900, 1, 1));
    EXPECT_EQ(birthdaySheetStart(QDate(1990, 5, 1), today), QDate(1990, 5, 1));
    EXPECT_EQ(birthdaySheetStart(QDate(2027, 1, 1), today), today);
    // Without a birthday and a "today" before 2000, the start is today.
    EXPECT_EQ(birthdaySheetStart(std::nullopt, QDate(1999, 6, 1)), QDate(1999, 6, 1));
}

TEST(ProfileValidatorsTest, TheJoinedLineShowsTheLocalDateAndNothingWithoutATime)
{
    // Ten o'clock local time is turned into UTC and the function turns it back, so the date stays
    // 12 August in whatever zone the test runs.
    const QDateTime created = QDateTime(QDate(2024, 8, 12), QTime(10, 0)).toUTC();
    EXPECT_EQ(EditProfilePage::joinedText(kEnglish, created), QStringLiteral("Joined 2024/08/12"));
    EXPECT_EQ(EditProfilePage::joinedText(AppLocalizations::chinese(), created), QStringLiteral("加入于 2024/08/12"));
    EXPECT_EQ(EditProfilePage::joinedText(kEnglish, std::nullopt), QString());
}

TEST(ProfileValidatorsTest, AStoredBirthdayKeepsItsDateWestOfUtc)
{
    // The zone belongs to the whole process, so the old value is kept for the end. tzset makes the
    // C library read the variable again after each change.
    const QByteArray before = qgetenv("TZ");
    qputenv("TZ", "America/Los_Angeles");
    tzset();
    const MyProfile profile = MyProfile::fromJson(
        QJsonObject{{"id", "u1"}, {"birthday", "1990-05-01T00:00:00Z"}, {"createdAt", "2024-08-12T03:00:00Z"}});
    // Midnight UTC on 1 May is 17:00 on 30 April in Los Angeles. Reading the birthday as local
    // time would lose a day; the joined time, 03:00 UTC, is meant to move and lands on the evening
    // of the 11th.
    EXPECT_EQ(EditProfilePage::birthdayDateOf(profile.birthday), QDate(1990, 5, 1));
    // The joined line is a local date: 11 August in Los Angeles.
    EXPECT_EQ(EditProfilePage::joinedText(kEnglish, profile.createdAt), QStringLiteral("Joined 2024/08/11"));
    // The checks above do not stop the test when they fail, so the zone is put back in either
    // case. An empty value is treated as an unset one.
    if (before.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", before);
    tzset();
}

TEST(ProfileValidatorsTest, TheSaveCodeIsTheErrorsCodeOrATakenNicknameNamedInTheText)
{
    // The function takes a caught exception, so the error is wrapped as one here. The parameter
    // keeps its exact type, which lets an ApiError be recognised as such inside.
    const auto codeOf = [](auto error) { return profileSaveErrorCode(std::make_exception_ptr(error)); };
    const auto apiError = [](int status, const QString& code) {
        ApiError::Fields fields;
        fields.statusCode = status;
        fields.code = code;
        return ApiError(fields);
    };
    EXPECT_EQ(codeOf(apiError(409, QStringLiteral("errors.auth.nicknameTaken"))),
              QStringLiteral("errors.auth.nicknameTaken"));
    EXPECT_EQ(codeOf(apiError(500, QStringLiteral("INTERNAL"))), QStringLiteral("INTERNAL"));
    // A plain exception has no code, so its text is searched: the word "nicknameTaken" gives the
    // full code, and other text gives none.
    EXPECT_EQ(codeOf(std::runtime_error("server said nicknameTaken")), QStringLiteral("errors.auth.nicknameTaken"));
    EXPECT_EQ(codeOf(std::runtime_error("connection reset")), std::nullopt);
}

TEST(ProfileValidatorsTest, AFailureAlreadyPresentedGivesNoToastText)
{
    // The page toasts errorMessageOf's text with its fallback, and nothing
    // when the message was already shown in a dialog.
    const std::optional<QString> fallback = QStringLiteral("Unable to save your profile. Try again.");
    ApiError::Fields presented;
    presented.statusCode = 403;
    presented.message = QStringLiteral("Shown in a dialog already");
    presented.messagePresented = true;
    // The flag wins over both the error's own message and the fallback; no text at all tells the
    // page to stay silent.
    EXPECT_EQ(errorMessageOf(ApiError(presented), fallback), std::nullopt);
    ApiError::Fields silent;
    silent.statusCode = 500;
    // With neither a message nor the flag, the fallback is the answer.
    EXPECT_EQ(errorMessageOf(ApiError(silent), fallback), fallback);
}

}  // namespace
}  // namespace quillo
