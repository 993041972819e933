#pragma once

#include "embedding/binary_messenger.h"
#include "embedding/method_channel.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillo::testing {

// An in-memory native side of the secure storage channel, with the plugin's
// method names and error code. It records every call ("read accessToken",
// "write userId", ...) and can fail the next calls of one method.
class MemorySecureStorage {
public:
    explicit MemorySecureStorage(embedding::BinaryMessenger* messenger);
    ~MemorySecureStorage();
    MemorySecureStorage(const MemorySecureStorage&) = delete;
    MemorySecureStorage& operator=(const MemorySecureStorage&) = delete;

    QMap<QString, QString> values;
    QStringList calls;
    // Method name → how many of its next calls fail with "keychain_error".
    QMap<QString, int> failures;

private:
    embedding::BinaryMessenger* messenger_;
};

}  // namespace quillo::testing
