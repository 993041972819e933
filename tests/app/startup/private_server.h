#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace quillo::testing {

// A reference server of the test's own (node tests/server/server.js on a
// free loopback port), for checks that count everything a server receives.
class PrivateReferenceServer {
public:
    PrivateReferenceServer();
    ~PrivateReferenceServer();
    PrivateReferenceServer(const PrivateReferenceServer&) = delete;
    PrivateReferenceServer& operator=(const PrivateReferenceServer&) = delete;

    // Empty when the server did not come up.
    QString url() const { return url_; }
    // Its organization directory host.
    QString directoryUrl() const { return directoryUrl_; }

private:
    QTemporaryDir folder_;
    std::unique_ptr<QProcess> process_;
    QString url_;
    QString directoryUrl_;
};

}  // namespace quillo::testing
