#pragma once

#include "lib/settings/profile_validators.h"

#include <QDate>
#include <QWidget>
#include <qcorotask.h>

#include <optional>

namespace quillo {

// The earliest date of birth the sheet offers.
inline const QDate kEarliestBirthday = QDate(1900, 1, 1);

// Where the birthday sheet starts: the birthday, or 1 January 2000 without
// one, kept between 1900-01-01 and `today`.
QDate birthdaySheetStart(const std::optional<QDate>& birthday, const QDate& today);

// The gender sheet over `anchor`'s window, a check mark at `current` ("Not
// set" without one). None when it was closed without a choice; an empty
// inner value for "Not set".
QCoro::Task<std::optional<std::optional<ProfileGender>>> pickProfileGender(QWidget* anchor,
                                                                           std::optional<ProfileGender> current);

// The date-of-birth sheet: a date picker from 1900-01-01 to `today`. None for
// "Cancel" or any other close; an empty inner value for "Clear"; the picked
// date for "Confirm".
QCoro::Task<std::optional<std::optional<QDate>>> pickBirthday(QWidget* anchor, std::optional<QDate> birthday,
                                                              QDate today);

}  // namespace quillo
