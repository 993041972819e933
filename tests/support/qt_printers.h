/*
 * GoogleTest reaches these PrintTo overloads through argument-dependent lookup, so they stay in
 * the global namespace beside the Qt types they print.
 */
#pragma once

// Readable Qt values in GoogleTest failure messages.
#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <ostream>

inline void PrintTo(const QString& value, std::ostream* os)
{
    *os << '"' << value.toStdString() << '"';
}

inline void PrintTo(const QStringList& value, std::ostream* os)
{
    *os << '[';
    // The index picks the separator: a list of a and b prints as ["a", "b"], and an empty one as
    // [].
    for (qsizetype i = 0; i < value.size(); ++i)
        *os << (i ? ", \"" : "\"") << value.at(i).toStdString() << '"';
    *os << ']';
}

inline void PrintTo(const QByteArray& value, std::ostream* os)
{
    *os << '"' << value.toStdString() << '"';
}

inline void PrintTo(const QVariant& value, std::ostream* os)
{
    *os << "QVariant(" << value.typeName() << ", " << value.toString().toStdString() << ')';
}

// Lets a QString follow `<<` in an assertion's message.
inline std::ostream& operator<<(std::ostream& os, const QString& value)
{
    return os << value.toStdString();
}
