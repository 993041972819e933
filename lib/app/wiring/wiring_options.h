#pragma once

#include "lib/transport/encryption_protocol.h"

#include <QString>
#include <qcorotask.h>

#include <functional>

namespace quillo {

// What the wiring takes from the build; tests point it elsewhere.
struct WiringOptions {
    // The HTTP client's first base URL: the organization directory.
    QString directoryEndpoint;
    // The keyring JSON of the app-layer encryption (empty switches it off).
    QString encKeyring;
    EncryptionProtocol encProtocol;
    // Points the HTTP client at the stored organization; the tenant
    // endpoint store's restore once that store exists, nothing before.
    std::function<QCoro::Task<void>()> restoreApiBaseUrl;
};

// The options this build was made with.
WiringOptions defaultWiringOptions();

// The wiring with other options; like configureDependencies() it runs once.
QCoro::Task<void> configureDependencies(WiringOptions options);

}  // namespace quillo
