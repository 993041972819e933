#include "tests/support/test_server.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace quillo::testing {

QUrl referenceServerUrl()
{
    const QString folder = qEnvironmentVariable("QUILLO_TEST_STATE");
    if (folder.isEmpty())
        return {};
    QFile file(folder + QStringLiteral("/server.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QUrl(QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("url")).toString());
}

}  // namespace quillo::testing
