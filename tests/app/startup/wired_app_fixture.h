#pragma once

#include "lib/app/call_hooks.h"
#include "lib/app/session_flags.h"
#include "lib/app/session_restore.h"
#include "lib/app/startup/wiring_options.h"
#include "lib/base/app_preferences.h"
#include "lib/base/app_state.h"
#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/transport/http/http_client.h"
#include "lib/transport/http/transport_ui_hooks.h"
#include "lib/transport/stores/secure_store.h"
#include "quillo_build/encryption_test_config.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "tests/transport/support/memory_secure_storage.h"

#include <QVariantMap>
#include <gtest/gtest.h>

#include <stdexcept>

namespace quillo::testing {

// Preferences in memory; a failing store refuses its read.
class MemoryPreferences : public PreferenceStorage {
public:
    QVariantMap entries;
    bool failReads = false;
    int reads = 0;

    QCoro::Task<QVariantMap> readAll() override
    {
        ++reads;
        if (failReads)
            throw PreferenceStorageError("preferences unreadable");
        // A copy: QCoro moves from what co_return is given.
        QVariantMap snapshot = entries;
        co_return snapshot;
    }
    QCoro::Task<bool> write(QString key, QVariant value) override
    {
        entries.insert(key, value);
        co_return true;
    }
    QCoro::Task<bool> remove(QString key) override
    {
        entries.remove(key);
        co_return true;
    }
};

// What the call subsystems would report; set by the test.
class ScriptedCallHooks : public CallHooks {
public:
    bool callActive = false;
    bool incomingShown = false;
    int presentRequests = 0;
    int incomingStarts = 0;

    bool isAnyCallActive() const override { return callActive; }
    bool isIncomingCallShown() const override { return incomingShown; }
    void presentIncomingCallIfResumed() override { ++presentRequests; }
    void startIncomingCalls() override { ++incomingStarts; }
};

// Waits until the work the app started has run out. The app starts every
// reaction as a detached task or from a queued event, so once no detached
// task runs (besides `stillRunning` the test holds) and the queue is drained,
// nothing more is on its way: checks that something did not happen need no
// fixed wait. False when tasks still run after the time-out.
inline bool settled(int stillRunning = 0, std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    return waitUntil(
        [stillRunning] {
            if (runningDetachedTasks() != stillRunning)
                return false;
            drainEvents();
            return runningDetachedTasks() == stillRunning;
        },
        timeout);
}

inline WiringOptions testWiringOptions(const QString& serverUrl)
{
    WiringOptions options;
    options.transport.directoryEndpoint = serverUrl;
    options.transport.encKeyring = QString::fromUtf8(test_deployment::kEncKeyring);
    options.transport.encProtocol = test_deployment::encryptionProtocol();
    return options;
}

// A fresh process as far as the wiring sees it: an empty locator, session
// flags and preferences in memory, the secure store's native side in memory
// on the default messenger, the call hooks scripted, and the app's clock the
// event loop's unless the test asks for the manual one.
class WiredAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ServiceLocator::instance().reset();
        resetSessionFlagsForTesting();
        resetPreferencesForTesting();
        setPreferenceStorage(preferences);
        privacyConsentNotifier().setValue(false);
        setCallHooks(&calls);
    }

    void TearDown() override
    {
        waitUntil([] { return runningDetachedTasks() == 0; }, std::chrono::seconds(5));
        setCallHooks(nullptr);
        setTransportUiHooks(nullptr);
        setStoredSessionRestorer(nullptr);
        ServiceLocator::instance().reset();
        drainEvents();
        resetPreferencesForTesting();
        resetSessionFlagsForTesting();
        privacyConsentNotifier().setValue(false);
        setAppClock(nullptr);
    }

    // The app's timers (the splash minimum, toast lifetimes, the pauses
    // between token reads, bounded waits) then move only with clock->advance.
    void useManualClock() { setAppClock(clock); }

    // The wiring installs the calls' own hooks; the test's scripted ones come back after it.
    void wire(WiringOptions options)
    {
        runTask(configureDependencies(std::move(options)), std::chrono::seconds(20));
        setCallHooks(&calls);
    }

    void store(const char* key, const QString& value) { storage.values.insert(QString::fromLatin1(key), value); }
    std::optional<QString> stored(const char* key) const
    {
        const QString name = QString::fromLatin1(key);
        return storage.values.contains(name) ? std::optional<QString>(storage.values.value(name)) : std::nullopt;
    }

    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    MemorySecureStorage storage{embedding::BinaryMessenger::defaultMessenger()};
    ScriptedCallHooks calls;
    LogCapture logs;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

}  // namespace quillo::testing
