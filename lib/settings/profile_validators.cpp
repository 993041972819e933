/*
 * Checks the account page's text fields, where an empty optional means the text is accepted, and
 * converts the gender between the server's text, the enum and the label shown. The checks change
 * nothing, so trimming or lower-casing the value to be saved is left to the caller.
 */
#include "lib/settings/profile_validators.h"

#include <QRegularExpression>

namespace quillo {

std::optional<QString> validateDisplayName(const QString& text, const AppLocalizations& texts)
{
    // Blank text has length 0 and is refused. A character outside the basic plane counts as 2, so
    // 25 such emoji just fit the limit of 50.
    const qsizetype length = text.trimmed().size();
    if (length >= 1 && length <= kDisplayNameLimit)
        return std::nullopt;
    return texts.pick("显示名称须为 1–50 个字符", "Display name must be 1–50 characters");
}

std::optional<QString> validateNickname(const QString& nickname, const AppLocalizations& texts)
{
    // One letter plus 2 to 31 more characters gives the 3 to 32 of the message: "ab" fails, "a_1"
    // passes. \z, unlike $, also refuses a line break at the end.
    static const QRegularExpression pattern(QStringLiteral("\\A[a-z][a-z0-9_]{2,31}\\z"));
    if (pattern.match(nickname).hasMatch())
        return std::nullopt;
    return texts.pick("用户名须为 3–32 位，以字母开头，只能包含小写字母、数字和下划线",
                      "Use 3–32 characters, start with a letter, and include only lowercase letters, numbers, or "
                      "underscores");
}

std::optional<QString> validateBio(const QString& text, const AppLocalizations& texts)
{
    // There is no lower bound: an empty or blank bio passes.
    if (text.trimmed().size() <= kBioLimit)
        return std::nullopt;
    return texts.pick("简介最多 200 个字符", "Bio must be 200 characters or fewer");
}

std::optional<ProfileGender> parseGender(const std::optional<QString>& gender)
{
    if (!gender)
        return std::nullopt;
    // Makes the comparison ignore case, so "female" and "Female" both match.
    const QString upper = gender->toUpper();
    if (upper == QLatin1String("FEMALE"))
        return ProfileGender::Female;
    if (upper == QLatin1String("OTHER"))
        return ProfileGender::Other;
    if (upper == QLatin1String("MALE"))
        return ProfileGender::Male;
    return std::nullopt;
}

QString genderWireText(ProfileGender gender)
{
    switch (gender) {
    case ProfileGender::Male: return QStringLiteral("MALE");
    case ProfileGender::Female: return QStringLiteral("FEMALE");
    case ProfileGender::Other: return QStringLiteral("OTHER");
    }
    return {};
}

QString genderLabel(ProfileGender gender, const AppLocalizations& texts)
{
    switch (gender) {
    case ProfileGender::Male: return texts.pick("男", "Male");
    case ProfileGender::Female: return texts.pick("女", "Female");
    case ProfileGender::Other: return texts.pick("保密", "Prefer not to say");
    }
    return {};
}

}  // namespace quillo
