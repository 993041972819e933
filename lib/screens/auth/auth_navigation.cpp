#include "lib/screens/auth/auth_navigation.h"

#include "lib/app/ui_hooks.h"

#include <QUrl>

namespace quillo {

QString locationWithQuery(const QString& path, const QList<std::pair<QString, QString>>& items)
{
    QString location = path;
    for (qsizetype i = 0; i < items.size(); ++i) {
        location += i == 0 ? u'?' : u'&';
        location += QString::fromLatin1(QUrl::toPercentEncoding(items.at(i).first)) + u'=' +
                    QString::fromLatin1(QUrl::toPercentEncoding(items.at(i).second));
    }
    return location;
}

QString withTenantCode(const QString& path, const std::optional<QString>& code)
{
    if (!code || code->isEmpty())
        return path;
    return locationWithQuery(path, {{QStringLiteral("tenantCode"), *code}});
}

void goToLogin(const std::optional<QString>& code)
{
    goToLocation(withTenantCode(QStringLiteral("/login"), code));
}

}  // namespace quillo
