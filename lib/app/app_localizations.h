#pragma once

#include "lib/base/language_codes.h"

#include <QColor>
#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <stdexcept>

namespace quillo {

// The app's texts object: a Chinese and an English variant. Screens keep
// their own text pairs beside the code and pick one with pick(zh, en).
class AppLocalizations {
public:
    enum class Variant { Chinese, English };

    static AppLocalizations chinese() { return AppLocalizations(Variant::Chinese); }
    static AppLocalizations english() { return AppLocalizations(Variant::English); }

    Variant variant() const { return variant_; }
    bool isChinese() const { return variant_ == Variant::Chinese; }
    // "zh" or "en".
    QString localeName() const;
    // The locale dates and numbers are formatted in.
    QLocale formattingLocale() const;

    QString pick(const QString& zh, const QString& en) const { return isChinese() ? zh : en; }
    QString pick(const char* zh, const char* en) const;

    QString done() const { return pick("完成", "Done"); }
    QString lastStepNameAndPhoto() const { return pick("最后一步 · 设置名称和头像", "Last step · Name and photo"); }
    QString online() const { return pick("在线", "Online"); }
    QString add() const { return pick("添加", "Add"); }
    QString groupInfo() const { return pick("群组信息", "Group info"); }

    bool operator==(const AppLocalizations&) const = default;

private:
    explicit AppLocalizations(Variant variant) : variant_(variant) {}
    Variant variant_;
};

class UnsupportedLocaleError : public std::invalid_argument {
public:
    explicit UnsupportedLocaleError(const AppLocale& locale);
};

// The texts delegate: English and Chinese only.
bool appLocalizationsSupports(const AppLocale& locale);
// Throws UnsupportedLocaleError for any other language.
AppLocalizations loadAppLocalizations(const AppLocale& locale);

// The locale the app starts in before a stored choice is loaded: Chinese when
// the platform's language is Chinese, else English.
inline AppLocale initialLocale(const QLocale& platform = QLocale::system())
{
    return initialAppLocale(platform);
}

// The texts the UI is shown in: those of the app locale, or — with none set —
// of the platform's languages, English for anything unsupported. Every page
// lies below the root view, so the context only documents where it is asked.
AppLocalizations appTextsOf(const QObject* context = nullptr);
bool isChinese(const QObject* context = nullptr);

// Texts where no UI is at hand: those of the app locale, English when it holds none.
AppLocalizations currentAppTexts();

// Canonical language code of the app locale, "en" when it holds none.
QString currentLanguageCode();
// The language sent to the server: "zh-CN" for Chinese, "en" otherwise.
QString apiLanguage();
QString apiLanguageCode(const AppLocalizations& texts);

// The list label of a time: "HH:mm" today, "昨天" / "Yesterday" for the day
// before, else month and day. Days are calendar days in local time, so a day
// of 23 or 25 hours still counts as one day.
// `zone` is the local time zone (the system's unless given).
QString formatShortRelativeDate(const AppLocalizations& texts, const QDateTime& time,
                                const QDateTime& now = QDateTime::currentDateTime(),
                                const QTimeZone& zone = QTimeZone::systemTimeZone());

// The brand blue, the same in light and dark themes.
QColor brandAccentColor();

}  // namespace quillo
