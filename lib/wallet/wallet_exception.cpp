/*
 * Builds the exception's text once, at construction, so what() can hand out a pointer into a
 * stored string.
 */
#include "lib/wallet/wallet_exception.h"

namespace quillo {

namespace {

QString orNull(const std::optional<QString>& text)
{
    return text ? *text : QStringLiteral("null");
}

}  // namespace

// toString reads error_, so error_ must stay declared before what_ in the class.
WalletException::WalletException(ApiError error) : error_(std::move(error)), what_(toString().toStdString()) {}

QString WalletException::toString() const
{
    const std::optional<int> status = statusCode();
    const std::optional<QString> statusText = status ? std::optional<QString>(QString::number(*status)) : std::nullopt;
    return QStringLiteral("WalletException(") + orNull(statusText) + QStringLiteral(", ") + orNull(error_.code()) +
           QLatin1Char(')');
}

}  // namespace quillo
