#pragma once

#include "lib/base/completer.h"
#include "lib/transport/api/auth_records.h"

#include <QList>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class AuthRepository;

// A country as the phone fields use it, built from the server's CountryDto.
struct CountryOption {
    QString code;
    QString name;
    QString dialCode;  // with "+"
    QString flag;      // the regional-indicator pair of the upper-cased code

    static CountryOption fromDto(const CountryDto& dto);

    bool operator==(const CountryOption&) const = default;
};

// A country list on its way, shared by whoever waits for it (the screen that
// started it and the country picker); it ends with the list the screen has
// after the load, whatever the answer was.
class CountryLoad {
public:
    CountryLoad() : state_(std::make_shared<State>()) {}

    bool isRunning() const { return !state_->result.has_value(); }
    // The list once the load has ended.
    const std::optional<QList<CountryOption>>& result() const { return state_->result; }
    QCoro::Task<QList<CountryOption>> wait() const { return state_->done.future(); }
    void finish(QList<CountryOption> countries)
    {
        if (state_->result)
            return;
        state_->result = countries;
        state_->done.complete(std::move(countries));
    }
    bool operator==(const CountryLoad& other) const { return state_ == other.state_; }

private:
    struct State {
        std::optional<QList<CountryOption>> result;
        Completer<QList<CountryOption>> done;
    };
    std::shared_ptr<State> state_;
};

// The China entry: code "CN", "China", "+86" and its flag. It stands in
// wherever the sign-up form has no country chosen, and is the first choice
// of the forgot-password form.
CountryOption chinaCountryOption();

// The sixteen countries the sign-up form offers until the server's list
// arrives, in their order: CN, VN, US, GB, HK, TW, JP, KR, SG, MY, TH, IN,
// AU, CA, DE, FR.
QList<CountryOption> builtInCountryOptions();

// The flag emoji of a country code: every character of the upper-cased code
// moved into the regional indicator symbols ("CN" gives China's flag).
QString countryFlag(const QString& code);

// The Chinese name of the countries the app names itself, by upper-cased code.
std::optional<QString> chineseCountryName(const QString& code);

// The name shown for a country: its Chinese name when the UI language code
// is "zh" and the app has one, else the server's name.
QString countryDisplayName(const CountryOption& country, const QString& languageCode);

// The server's country list in its order (up to three attempts after a
// time-out; a bad element fails the whole list).
QCoro::Task<QList<CountryOption>> countryOptions(AuthRepository& auth, QString languageCode);

// The first country coded "CN" (any case) with the dial code "+86", else the
// first country; none for an empty list.
std::optional<CountryOption> defaultCountry(const QList<CountryOption>& countries);

// The country with the same code (compared upper-cased), else none.
std::optional<CountryOption> countryWithCode(const QList<CountryOption>& countries, const QString& code);

// The picker's search: the query trimmed and lower-cased; empty matches
// every country, else a country matches when its display name, its name
// (both lower-cased) or its dial code contains it.
QList<CountryOption> filterCountries(const QList<CountryOption>& countries, const QString& query,
                                     const QString& languageCode);

}  // namespace quillo
