#pragma once

#include <QByteArray>
#include <QString>

namespace quillo::testing {

// Media tests run only inside the network namespace that
// tests/support/netns/run.sh makes (scripts/test runs every CTest run
// through it): there two endpoints have a path of their own, and no test
// media goes to the machine's outward address. Empty inside one; outside,
// the message a media suite fails with.
inline QString testNetworkNamespaceProblem()
{
    if (!qEnvironmentVariableIsEmpty("QUILLO_TEST_NETNS"))
        return {};
    return QStringLiteral(
        "media tests run only inside the test network namespace: run them through "
        "tests/support/netns/run.sh (e.g. tests/support/netns/run.sh ctest -R media), as scripts/test does");
}

}  // namespace quillo::testing
