/*
 * Looks up the test server's addresses in a JSON state file, read afresh on every call.
 */
#include "tests/support/test_server.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace quillo::testing {

namespace {

QUrl stateAddress(const QString& key)
{
    const QString folder = qEnvironmentVariable("QUILLO_TEST_STATE");
    if (folder.isEmpty())
        return {};
    QFile file(folder + QStringLiteral("/server.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Text that is not JSON, or a missing key, ends as an empty string and so as an empty QUrl.
    return QUrl(QJsonDocument::fromJson(file.readAll()).object().value(key).toString());
}

}  // namespace

QUrl referenceServerUrl()
{
    return stateAddress(QStringLiteral("url"));
}

QUrl referenceDirectoryUrl()
{
    return stateAddress(QStringLiteral("directoryUrl"));
}

}  // namespace quillo::testing
