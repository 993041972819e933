#pragma once

#include "lib/transport/encryption/encryption_protocol.h"

#include <QString>
#include <qcorotask.h>

namespace quillo {

// What the transport takes from the build; tests point it elsewhere.
struct TransportOptions {
    // The HTTP client's first base URL: the organization directory.
    QString directoryEndpoint;
    // The keyring JSON of the app-layer encryption (empty switches it off).
    QString encKeyring;
    EncryptionProtocol encProtocol;
};

// The secure store, the encryption sessions and the HTTP and REST clients:
// what the organization restore needs. Lazy singletons; the secure store's
// migration runs here, once consent is given.
QCoro::Task<void> registerTransportClients(TransportOptions options);

// The socket, the repositories and the account's feature flags, registered
// once the HTTP client points at the stored organization. The API base URL
// they use comes from the sign-in subsystem (ApiBaseUrlSource).
void registerTransportServices();

// What the signed-in account left in the transport: its feature flags, the
// direct-conversation cache, the socket's state and connection and the signed
// file addresses fetched with its credentials.
QCoro::Task<void> resetTransportSession();

}  // namespace quillo
