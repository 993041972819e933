#pragma once

#include "tests/transport/support/server_admin.h"

#include <QJsonObject>
#include <QRandomGenerator>
#include <QString>

namespace quillo::testing {

// The reference server's sign-up test routes (lib/sign_up.js): a scope's
// modes ({ registerOtp?, forgot?, reset? }) and the last code a number was
// sent ("register" or "reset").
inline void setSignUpModes(ServerAdmin& admin, const QString& scope, QJsonObject modes)
{
    modes.insert(QStringLiteral("scope"), scope);
    admin.call("POST", QStringLiteral("/__admin/sign-up-modes"), modes);
}

inline QString sentCode(ServerAdmin& admin, const QString& purpose, const QString& country, const QString& phone)
{
    const QJsonObject query{{QStringLiteral("purpose"), purpose},
                            {QStringLiteral("country"), country},
                            {QStringLiteral("phoneNumber"), phone}};
    return admin.call("POST", QStringLiteral("/__admin/otp-code"), query)
        .toObject()
        .value(QStringLiteral("code"))
        .toString();
}

// A number no other test uses: the server keeps its accounts for the whole run.
inline QString freshPhoneNumber(const char* prefix)
{
    return QString::fromLatin1(prefix) +
           QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(100000000), 8, 10, QLatin1Char('0'));
}

}  // namespace quillo::testing
