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

// Sign-out, in two places of the roster, each service guarded on its own:
// first the account's feature flags (awaited) and the direct-conversation
// cache; later, after the shell's pending chat request, the socket (its app
// state forgotten, then the connection reset) and the signed file addresses
// fetched with the account's credentials.
QCoro::Task<void> resetTransportSession();
void resetTransportConnection();

}  // namespace quillo
