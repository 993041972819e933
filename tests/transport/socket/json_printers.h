/*
 * Found by GoogleTest through overload lookup, so a failed comparison shows the JSON itself.
 */
#pragma once

// JSON values as compact text in GoogleTest failure messages.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <ostream>

inline void PrintTo(const QJsonObject& value, std::ostream* os)
{
    *os << QJsonDocument(value).toJson(QJsonDocument::Compact).toStdString();
}

inline void PrintTo(const QJsonArray& value, std::ostream* os)
{
    *os << QJsonDocument(value).toJson(QJsonDocument::Compact).toStdString();
}

inline void PrintTo(const QJsonValue& value, std::ostream* os)
{
    // A document's root can't be a scalar, so the value is wrapped and the brackets cut off: [5]
    // prints as 5.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    *os << (value.isUndefined() ? std::string("undefined") : wrapped.mid(1, wrapped.size() - 2).toStdString());
}
