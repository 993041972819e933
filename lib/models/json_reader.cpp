/*
 * Turns loosely typed JSON values into optionals, texts, integers and lists, and reports values of
 * the wrong kind with the path to them. The free functions hold the conversions that never fail;
 * JsonReader looks up a key and applies either one of these or a strict kind check. Strict
 * failures run through wrongKind and fail, which prefix the record name and throw JsonFormatError.
 * Reading changes nothing in the reader, so keys may be read in any order and more than once.
 */
#include "lib/models/json_reader.h"

#include <QJsonDocument>
#include <QLocale>
#include <QSet>

#include <cmath>
#include <limits>

namespace quillo {

namespace {

std::string describe(const QString& path, const QString& problem)
{
    return (QStringLiteral("Malformed JSON at ") + path + QStringLiteral(": ") + problem).toStdString();
}

// Cuts toward zero, so 2.9 gives 2 and -2.9 gives -2.
qint64 truncateToInteger(double number)
{
    // Casting a double outside the 64-bit range is undefined; such numbers
    // clamp to the nearest end of the range.
    constexpr double lowest = -9223372036854775808.0;
    // This is one above the largest qint64, which a double cannot hold exactly. The upper test
    // therefore uses `>=`: a value equal to this bound would already overflow the cast.
    constexpr double highest = 9223372036854775808.0;
    const double cut = std::trunc(number);
    if (cut <= lowest)
        return std::numeric_limits<qint64>::min();
    if (cut >= highest)
        return std::numeric_limits<qint64>::max();
    return static_cast<qint64>(cut);
}

}  // namespace

// The base class is initialized first, so describe reads both texts before the members move them
// away. Building the message after the moves would leave it empty.
JsonFormatError::JsonFormatError(QString path, QString problem)
    : std::runtime_error(describe(path, problem)), path_(std::move(path)), problem_(std::move(problem))
{
}

// Goes through the constructor again so that what() carries the longer path too. The problem text
// stays as the innermost reader wrote it.
JsonFormatError JsonFormatError::within(const QString& prefix) const
{
    return JsonFormatError(prefix + QLatin1Char('.') + path_, problem_);
}

QString jsonKindName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String: return QStringLiteral("string");
    case QJsonValue::Double: return QStringLiteral("number");
    case QJsonValue::Bool: return QStringLiteral("bool");
    case QJsonValue::Object: return QStringLiteral("object");
    case QJsonValue::Array: return QStringLiteral("array");
    // Undefined, the value of an absent key, is reported under the same name as null.
    case QJsonValue::Null:
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("null");
}

std::optional<QString> jsonTextForm(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // The magnitude check comes before the cast and keeps it within the 64-bit range. 5.0
        // becomes "5"; 5.5 fails the first test and 1e16 the second, so both take the shortest
        // form below, the latter as "1e+16".
        if (std::trunc(number) == number && std::fabs(number) < 9.007199254740992e15)
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined: break;
    }
    return std::nullopt;
}

// The two kinds treat overflow differently: the number 1e19 clamps to the largest qint64, while
// the same value written out as digits in a text fails to parse and gives none. A text such as
// "5.0" also gives none, though the number 5.0 gives 5.
std::optional<qint64> readIntFlexible(const QJsonValue& value)
{
    if (value.isDouble())
        return truncateToInteger(value.toDouble());
    if (value.isString()) {
        bool ok = false;
        const qint64 parsed = value.toString().trimmed().toLongLong(&ok, 10);
        if (ok)
            return parsed;
    }
    return std::nullopt;
}

QMap<QString, bool> readFeatureMap(const QJsonValue& value)
{
    QMap<QString, bool> features;
    if (!value.isObject())
        return features;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // A text "true" or a number 1 is not a truth value, so its key is left out rather than
        // stored as false.
        if (it.value().isBool())
            features.insert(it.key(), it.value().toBool());
    }
    return features;
}

QStringList normalizeIdList(const QStringList& ids)
{
    QStringList result;
    QSet<QString> taken;
    for (const QString& id : ids) {
        // The limit counts ids kept, not ids read, so blanks and repeats use up none of it.
        if (result.size() >= kMaxNormalizedIds)
            break;
        const QString trimmed = id.trimmed();
        // Both checks use the trimmed form: " a", "a" and "" together give the single entry "a".
        if (trimmed.isEmpty() || taken.contains(trimmed))
            continue;
        taken.insert(trimmed);
        result.append(trimmed);
    }
    return result;
}

// Keeps its own QJsonObject, so the reader does not depend on the lifetime of the argument.
JsonReader::JsonReader(const QJsonObject& object, QString recordName)
    : object_(object), recordName_(std::move(recordName))
{
}

bool JsonReader::isNone(const QString& key) const
{
    const QJsonValue v = object_.value(key);
    return v.isNull() || v.isUndefined();
}

// Every strict check in this class ends here, which gives each path the form record name, dot,
// key. The key may already carry an index, as in "items[3]".
void JsonReader::fail(const QString& key, const QString& problem) const
{
    throw JsonFormatError(recordName_ + QLatin1Char('.') + key, problem);
}

void JsonReader::wrongKind(const QString& key, const char* expected, const QJsonValue& got) const
{
    fail(key, QStringLiteral("expected %1, got %2").arg(QLatin1String(expected), jsonKindName(got)));
}

// No return follows wrongKind because it is declared noreturn. It must keep throwing, or control
// would run off the end of this function; integer, truth and objectOrEmpty rely on the same thing.
std::optional<QString> JsonReader::text(const QString& key) const
{
    const QJsonValue v = object_.value(key);
    if (v.isString())
        return v.toString();
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    wrongKind(key, "a string", v);
}

// The fallback replaces only an absent or null value. An empty text is present and is returned as
// it is, and a wrong kind still throws.
QString JsonReader::textOr(const QString& key, const QString& fallback) const
{
    return text(key).value_or(fallback);
}

std::optional<QString> JsonReader::textForm(const QString& key) const
{
    return jsonTextForm(object_.value(key));
}

std::optional<qint64> JsonReader::integer(const QString& key) const
{
    const QJsonValue v = object_.value(key);
    if (v.isDouble())
        return truncateToInteger(v.toDouble());
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    wrongKind(key, "a number", v);
}

qint64 JsonReader::integerOr(const QString& key, qint64 fallback) const
{
    return integer(key).value_or(fallback);
}

// Unlike integer, this neither cuts the fraction nor reports a wrong kind, so a caller cannot tell
// a malformed value from a missing one.
std::optional<double> JsonReader::lenientReal(const QString& key) const
{
    const QJsonValue v = object_.value(key);
    if (v.isDouble())
        return v.toDouble();
    return std::nullopt;
}

std::optional<qint64> JsonReader::flexibleInteger(const QString& key) const
{
    return readIntFlexible(object_.value(key));
}

std::optional<bool> JsonReader::truth(const QString& key) const
{
    const QJsonValue v = object_.value(key);
    if (v.isBool())
        return v.toBool();
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    wrongKind(key, "a bool", v);
}

bool JsonReader::truthOr(const QString& key, bool fallback) const
{
    return truth(key).value_or(fallback);
}

bool JsonReader::strictTruth(const QString& key) const
{
    const QJsonValue v = object_.value(key);
    return v.isBool() && v.toBool();
}

// Any present kind reaches the parser as text, so a number is handed over as its digits.
// timestampText differs by going through text, which throws for a number.
std::optional<QDateTime> JsonReader::timestamp(const QString& key) const
{
    const std::optional<QString> form = jsonTextForm(object_.value(key));
    if (!form)
        return std::nullopt;
    return parseTimestampOrNull(*form);
}

std::optional<QDateTime> JsonReader::timestampText(const QString& key) const
{
    const std::optional<QString> value = text(key);
    if (!value)
        return std::nullopt;
    return parseTimestampOrNull(*value);
}

std::optional<QJsonObject> JsonReader::nestedObject(const QString& key) const
{
    const QJsonValue v = object_.value(key);
    if (!v.isObject())
        return std::nullopt;
    return v.toObject();
}

QJsonObject JsonReader::objectOrEmpty(const QString& key) const
{
    const QJsonValue v = object_.value(key);
    if (v.isObject())
        return v.toObject();
    if (v.isNull() || v.isUndefined())
        return {};
    wrongKind(key, "an object", v);
}

// A value that is not a list passes without complaint, the same leniency as objectList. The first
// bad element throws with its zero-based index, so later ones go unreported.
void JsonReader::requireObjectElements(const QString& key) const
{
    const QJsonValue listValue = object_.value(key);
    if (!listValue.isArray())
        return;
    const QJsonArray array = listValue.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (!array.at(i).isObject())
            fail(key + QLatin1Char('[') + QString::number(i) + QLatin1Char(']'),
                 QStringLiteral("expected an object, got ") + jsonKindName(array.at(i)));
    }
}

QStringList JsonReader::idList(const QString& key) const
{
    const QJsonValue listValue = object_.value(key);
    if (!listValue.isArray())
        return {};
    const QJsonArray array = listValue.toArray();
    QStringList ids;
    ids.reserve(array.size());
    // A null element becomes an empty text, which normalizeIdList then drops. A number 7 and a
    // text "7" share one text form and so count as the same id.
    for (const QJsonValue& element : array)
        ids.append(jsonTextForm(element).value_or(QString()));
    return normalizeIdList(ids);
}

void JsonReader::ignoreFirstPresentText(std::initializer_list<QString> keys) const
{
    for (const QString& key : keys) {
        if (!isNone(key)) {
            (void)text(key);
            // Stops at the first key with a value, so a later key of the wrong kind goes
            // unnoticed.
            return;
        }
    }
}

}  // namespace quillo
