#pragma once

#include <QString>
#include <QUrl>

namespace quillo::testing {

// The address of the reference server that CTest started for this run
// (written to $QUILLO_TEST_STATE/server.json). Empty when none runs.
QUrl referenceServerUrl();
// The same server's organization directory host.
QUrl referenceDirectoryUrl();

}  // namespace quillo::testing
