#pragma once

#include "lib/models/timestamp.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

namespace quillo {

// A JSON value of the wrong kind for a record's field. The whole read fails;
// no partial record escapes. `path` names the record and the key, e.g.
// "MessageDto.replyTo.sender.deletedAt" or "MessagePageDto.items[3].seq".
class JsonFormatError : public std::runtime_error {
public:
    JsonFormatError(QString path, QString problem);

    const QString& path() const { return path_; }
    const QString& problem() const { return problem_; }

    // The same failure seen from an enclosing record: `prefix` goes in front.
    JsonFormatError within(const QString& prefix) const;

private:
    QString path_;
    QString problem_;
};

// "string", "number", "bool", "object", "array" or "null".
QString jsonKindName(const QJsonValue& value);

// The text form of a value: a text as it is, a whole number without a
// fraction ("5"), another number in its shortest form ("5.5"), "true" or
// "false", an object or list as compact JSON. None for null and undefined.
std::optional<QString> jsonTextForm(const QJsonValue& value);

// A number cut toward zero to an integer (clamped to the 64-bit range), a text
// parsed as an integer (blanks around it allowed); none for a text that is no
// integer and for every other kind.
std::optional<qint64> readIntFlexible(const QJsonValue& value);

// The entries of an object whose values are JSON truth values; other entries
// are skipped. Not an object: empty.
QMap<QString, bool> readFeatureMap(const QJsonValue& value);

// Trims each id, skips empty ones and repeats, keeps the first occurrence in
// input order and stops after 50.
QStringList normalizeIdList(const QStringList& ids);
inline constexpr int kMaxNormalizedIds = 50;

// Reads the fields of one JSON object under the lenient rule every record of
// the API shares: an absent key and null both read as none; a value of the
// wrong kind throws JsonFormatError. Readers never look at QJsonValue
// themselves, so the rule and its exceptions live only here.
class JsonReader {
public:
    JsonReader(const QJsonObject& object, QString recordName);

    const QJsonObject& object() const { return object_; }
    bool contains(const QString& key) const { return object_.contains(key); }
    // The raw value; undefined when absent.
    QJsonValue value(const QString& key) const { return object_.value(key); }
    // Absent or null.
    bool isNone(const QString& key) const;

    // Text keys: text or none; any other kind fails.
    std::optional<QString> text(const QString& key) const;
    QString textOr(const QString& key, const QString& fallback) const;
    // Text keys that accept any kind and keep its text form.
    std::optional<QString> textForm(const QString& key) const;

    // Number keys: any JSON number, cut toward zero; a number written as
    // text fails like every other kind.
    std::optional<qint64> integer(const QString& key) const;
    qint64 integerOr(const QString& key, qint64 fallback) const;
    // Real number keys: any JSON number as it stands; every other kind gives
    // none and never fails.
    std::optional<double> lenientReal(const QString& key) const;
    // Flexible integer keys (readIntFlexible): never fail.
    std::optional<qint64> flexibleInteger(const QString& key) const;

    // Truth keys: true, false or none; any other kind fails.
    std::optional<bool> truth(const QString& key) const;
    bool truthOr(const QString& key, bool fallback) const;
    // Strict truth keys: true only for the JSON literal true, false for every
    // other value of any kind; never fail.
    bool strictTruth(const QString& key) const;

    // Timestamp keys: the text form of a present value parsed by
    // parseTimestampOrNull; a text that is no date gives none; never fail.
    std::optional<QDateTime> timestamp(const QString& key) const;
    // Timestamp keys that must hold text when present: another kind fails,
    // a text that is no date gives none.
    std::optional<QDateTime> timestampText(const QString& key) const;

    // Nested object keys: an object gives its copy; any other value none.
    std::optional<QJsonObject> nestedObject(const QString& key) const;
    // Nested object keys read by `reader`; any other value gives none. A
    // failure inside names this key in its path.
    template <typename Reader>
    auto nested(const QString& key, Reader reader) const
        -> std::optional<decltype(reader(std::declval<const QJsonObject&>()))>
    {
        const auto nestedValue = nestedObject(key);
        if (!nestedValue)
            return std::nullopt;
        try {
            return reader(*nestedValue);
        } catch (const JsonFormatError& error) {
            throw error.within(recordName_ + QLatin1Char('.') + key);
        }
    }
    // Keys that must hold an object or nothing: absent or null give the empty
    // object; any other kind fails.
    QJsonObject objectOrEmpty(const QString& key) const;

    // Nested list keys: every element must be an object (another element
    // fails) and is read by `reader`, in order; not a list: empty.
    template <typename Reader>
    auto objectList(const QString& key, Reader reader) const
        -> QList<decltype(reader(std::declval<const QJsonObject&>()))>
    {
        using Item = decltype(reader(std::declval<const QJsonObject&>()));
        QList<Item> items;
        const QJsonValue listValue = object_.value(key);
        if (!listValue.isArray())
            return items;
        const QJsonArray array = listValue.toArray();
        items.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QString where = key + QLatin1Char('[') + QString::number(i) + QLatin1Char(']');
            const QJsonValue element = array.at(i);
            if (!element.isObject())
                throw JsonFormatError(recordName_ + QLatin1Char('.') + where,
                                      QStringLiteral("expected an object, got ") + jsonKindName(element));
            try {
                items.append(reader(element.toObject()));
            } catch (const JsonFormatError& error) {
                throw error.within(recordName_ + QLatin1Char('.') + where);
            }
        }
        return items;
    }
    // Checks that every element of a list is an object, reading nothing.
    void requireObjectElements(const QString& key) const;

    // Id lists: each element's text form (null becomes the empty text), then
    // normalizeIdList; not a list: empty.
    QStringList idList(const QString& key) const;

    // Accepted-and-ignored keys: looked up and type-checked like their kind,
    // then dropped.
    void ignoreText(const QString& key) const { (void)text(key); }
    void ignoreInteger(const QString& key) const { (void)integer(key); }
    void ignoreTruth(const QString& key) const { (void)truth(key); }
    void ignoreTimestamp(const QString& key) const { (void)timestamp(key); }
    void ignoreTimestampText(const QString& key) const { (void)timestampText(key); }
    // The first of `keys` that is present (not null) must hold text.
    void ignoreFirstPresentText(std::initializer_list<QString> keys) const;

    // The failure for `key`, for rules a record adds itself.
    [[noreturn]] void fail(const QString& key, const QString& problem) const;

private:
    [[noreturn]] void wrongKind(const QString& key, const char* expected, const QJsonValue& got) const;

    QJsonObject object_;
    QString recordName_;
};

// The record `reader` gives for an object, or none for any other value.
template <typename Reader>
auto parseJsonObject(const QJsonValue& value, Reader reader)
    -> std::optional<decltype(reader(std::declval<const QJsonObject&>()))>
{
    if (!value.isObject())
        return std::nullopt;
    return reader(value.toObject());
}

}  // namespace quillo
