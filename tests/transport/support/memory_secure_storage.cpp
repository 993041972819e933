/*
 * Answers the secure storage channel from a map in memory. Each call is recorded first, then
 * failed or carried out, and then reported to the test's hook.
 */
#include "tests/transport/support/memory_secure_storage.h"

#include <QVariantMap>

namespace quillo::testing {

namespace {
// Has to match the channel name SecureStore calls, or its calls find no handler.
const QString kChannel = QStringLiteral("quillo/secure_storage");
}

MemorySecureStorage::MemorySecureStorage(embedding::BinaryMessenger* messenger) : messenger_(messenger)
{
    embedding::MethodChannel(kChannel, messenger_)
        .setMethodCallHandler([this](const embedding::MethodCall& call, embedding::MethodResult result) {
            const QVariantMap arguments = call.arguments.toMap();
            const QString key = arguments.value(QStringLiteral("key")).toString();
            // Calls without a key, such as deleteAll, are recorded by method name alone.
            const QString recorded = key.isEmpty() ? call.method : call.method + u' ' + key;
            calls.append(recorded);
            answer(call.method, key, arguments, result);
            // Runs after the answer, so a change made here affects the next call and not this one.
            if (afterCall)
                afterCall(recorded);
        });
}

void MemorySecureStorage::answer(const QString& method, const QString& key, const QVariantMap& arguments,
                                 const embedding::MethodResult& result)
{
    // A planned failure returns before the map is touched, so a failed write leaves the old value.
    if (failures.value(method) > 0) {
        --failures[method];
        result.error(QStringLiteral("keychain_error"), QStringLiteral("the keychain is locked"));
        return;
    }
    if (method == QLatin1String("read")) {
        // A null variant stands for an absent key, which keeps it distinct from a stored empty
        // string.
        result.success(values.contains(key) ? QVariant(values.value(key)) : QVariant());
    } else if (method == QLatin1String("write")) {
        values.insert(key, arguments.value(QStringLiteral("value")).toString());
        result.success();
    } else if (method == QLatin1String("delete")) {
        values.remove(key);
        result.success();
    } else if (method == QLatin1String("deleteAll")) {
        values.clear();
        result.success();
    } else {
        result.notImplemented();
    }
}

MemorySecureStorage::~MemorySecureStorage()
{
    // The handler holds `this`, so it must go before the object does; the messenger has to outlive
    // it.
    messenger_->setMessageHandler(kChannel, {});
}

}  // namespace quillo::testing
