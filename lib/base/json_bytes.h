#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QStringList>

#include <optional>

namespace quillo {

// Any JSON value from UTF-8 text, scalars at the top included; none for
// invalid UTF-8, invalid JSON, trailing garbage or empty input.
std::optional<QJsonValue> parseJsonBytes(const QByteArray& utf8);

// Compact UTF-8 JSON of any value; none for an undefined value.
std::optional<QByteArray> encodeJsonBytes(const QJsonValue& value);

// A JSON object that keeps its keys in the order they were added, for the
// records whose wire or stored form has a key order (QJsonObject sorts its
// keys). Inserting a key again replaces its value in place.
class OrderedJsonObject {
public:
    OrderedJsonObject& insert(const QString& key, const QJsonValue& value);
    OrderedJsonObject& insert(const QString& key, const OrderedJsonObject& value);

    QStringList keys() const;
    bool isEmpty() const { return members_.isEmpty(); }
    // The same content as a plain object (whose keys are sorted).
    QJsonObject toObject() const;
    // Compact UTF-8 JSON, keys in order.
    QByteArray toJsonBytes() const;

private:
    struct Member {
        QString key;
        QJsonValue value;
        QByteArray encoded;
    };
    OrderedJsonObject& put(const QString& key, const QJsonValue& value, QByteArray encoded);

    QList<Member> members_;
};

}  // namespace quillo
