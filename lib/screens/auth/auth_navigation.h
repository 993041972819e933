#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace quillo {

// The path with the query items in the given order, each key and value
// percent-encoded (a "+" of a dial code stays a "+", not a blank); none
// gives the bare path.
QString locationWithQuery(const QString& path, const QList<std::pair<QString, QString>>& items);

// The path with the query tenantCode when the code is not empty.
QString withTenantCode(const QString& path, const std::optional<QString>& code);

// Sign-in in place of the stack, for the company code when there is one.
void goToLogin(const std::optional<QString>& code);

}  // namespace quillo
