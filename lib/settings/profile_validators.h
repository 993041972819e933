#pragma once

#include "lib/app/app_localizations.h"

#include <QString>

#include <optional>

namespace quillo {

// The three rules of the account page's fields. Lengths are UTF-16 code
// units of the trimmed text; each returns the error text to show, or none.
std::optional<QString> validateDisplayName(const QString& text, const AppLocalizations& texts);
// `nickname` already trimmed and lower-cased: a letter, then 2 to 31
// letters, digits or underscores, all lower case.
std::optional<QString> validateNickname(const QString& nickname, const AppLocalizations& texts);
std::optional<QString> validateBio(const QString& text, const AppLocalizations& texts);

inline constexpr int kDisplayNameLimit = 50;
inline constexpr int kNicknameLimit = 32;
inline constexpr int kBioLimit = 200;

// The account page's gender choice, in the order the sheet lists it.
enum class ProfileGender { Male, Female, Other };

// The profile's `gender` in upper case; none for none, an empty or an
// unknown text.
std::optional<ProfileGender> parseGender(const std::optional<QString>& gender);
// "MALE", "FEMALE" or "OTHER".
QString genderWireText(ProfileGender gender);
QString genderLabel(ProfileGender gender, const AppLocalizations& texts);

}  // namespace quillo
