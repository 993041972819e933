/*
 * Turns JSON text into Qt values and back, and builds objects whose members keep their insertion
 * order. Both directions pass a scalar through a one-element list. The ordered object holds each
 * member twice, as a value and as finished bytes: toObject() collects the values, while
 * toJsonBytes() only joins the bytes, which is how the order inside nested objects survives.
 */
#include "lib/base/json_bytes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quillo {

std::optional<QJsonValue> parseJsonBytes(const QByteArray& utf8)
{
    // The skipped whitespace only serves to find the deciding character; the parser still gets the
    // whole text. Text of nothing but whitespace ends here, before at(first) could read past the
    // end.
    qsizetype first = 0;
    while (first < utf8.size() && QChar::isSpace(static_cast<uchar>(utf8.at(first))))
        ++first;
    if (first == utf8.size())
        return std::nullopt;
    QJsonParseError error{};
    const char lead = utf8.at(first);
    if (lead == '{' || lead == '[') {
        // Qt's parser rejects malformed UTF-8 inside strings, and nothing but
        // ASCII is valid JSON outside them, so this is a strict decode too.
        const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
        if (error.error != QJsonParseError::NoError)
            return std::nullopt;
        if (document.isObject())
            return QJsonValue(document.object());
        return QJsonValue(document.array());
    }
    // The document form holds only objects and arrays: read a scalar as the
    // single element of a list around it.
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + utf8 + ']', &error);
    // The size check refuses text that is valid only inside the added brackets: "1,2" becomes
    // "[1,2]", which parses but has two elements.
    if (error.error != QJsonParseError::NoError || !wrapped.isArray() || wrapped.array().size() != 1)
        return std::nullopt;
    return wrapped.array().first();
}

std::optional<QByteArray> encodeJsonBytes(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Undefined: return std::nullopt;
    case QJsonValue::Object: return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    case QJsonValue::Array: return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    default: {
        const QByteArray list = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        // Cuts off the list's brackets: "[true]" has 6 bytes, so mid(1, 4) leaves "true".
        return list.mid(1, list.size() - 2);
    }
    }
}

OrderedJsonObject& OrderedJsonObject::insert(const QString& key, const QJsonValue& value)
{
    // Undefined has no JSON form; it is written as null like an absent value.
    const QJsonValue stored = value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
    return put(key, stored, encodeJsonBytes(stored).value_or(QByteArrayLiteral("null")));
}

OrderedJsonObject& OrderedJsonObject::insert(const QString& key, const OrderedJsonObject& value)
{
    // The plain object sorts its keys, so the nested order lives on only in the bytes taken here.
    // They are a snapshot: later inserts into the nested object do not reach this one.
    return put(key, value.toObject(), value.toJsonBytes());
}

OrderedJsonObject& OrderedJsonObject::put(const QString& key, const QJsonValue& value, QByteArray encoded)
{
    // Adding a, b and then a again leaves the order a, b with a's new value.
    for (Member& member : members_) {
        if (member.key == key) {
            member.value = value;
            member.encoded = std::move(encoded);
            return *this;
        }
    }
    members_.append(Member{key, value, std::move(encoded)});
    return *this;
}

QStringList OrderedJsonObject::keys() const
{
    QStringList keys;
    for (const Member& member : members_)
        keys.append(member.key);
    return keys;
}

QJsonObject OrderedJsonObject::toObject() const
{
    QJsonObject object;
    for (const Member& member : members_)
        object.insert(member.key, member.value);
    return object;
}

QByteArray OrderedJsonObject::toJsonBytes() const
{
    QByteArray text = QByteArrayLiteral("{");
    for (qsizetype i = 0; i < members_.size(); ++i) {
        if (i > 0)
            text += ',';
        // Keys take the scalar path of encodeJsonBytes, which adds the quotes and escapes.
        text += encodeJsonBytes(QJsonValue(members_.at(i).key)).value_or(QByteArrayLiteral("\"\""));
        text += ':';
        text += members_.at(i).encoded;
    }
    text += '}';
    return text;
}

}  // namespace quillo
