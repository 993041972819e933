#pragma once

#include "embedding/binary_messenger.h"
#include "embedding/method_channel.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace quillo::testing {

// An in-memory native side of the secure storage channel, with the plugin's
// method names and error code. It records every call ("read accessToken",
// "write userId", ...), can fail the next calls of one method, and lets a
// test change the store between two calls.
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
    // Runs after each call is answered, with the call as recorded.
    std::function<void(const QString& call)> afterCall;

private:
    void answer(const QString& method, const QString& key, const QVariantMap& arguments,
                const embedding::MethodResult& result);

    embedding::BinaryMessenger* messenger_;
};

}  // namespace quillo::testing
