#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <ostream>
#include <stdexcept>

namespace quillo::testing {

// A JSON object from its text; a typo in a test's JSON fails loudly.
inline QJsonObject jsonObject(const char* text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw std::invalid_argument(std::string("bad test JSON: ") + text);
    return document.object();
}

inline QString utcText(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

}  // namespace quillo::testing

// Readable failure messages for Qt texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE
