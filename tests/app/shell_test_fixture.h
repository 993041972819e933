/*
 * Gives shell tests a known starting point by overwriting process-wide state in SetUp and putting
 * neutral values back in TearDown. Tests move time only through advance, which also delivers the
 * events that the elapsed time produced.
 */
#pragma once

#include "lib/app/session_flags.h"
#include "lib/app/session_restore.h"
#include "lib/app/system_navigator.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/base/app_preferences.h"
#include "lib/base/app_state.h"
#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "tests/support/run_task.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace quillo::testing {

// A fresh process for the shell: no consent, no session check yet, English,
// light theme, a hand-driven clock and preferences in a file of its own.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        timers = std::make_shared<ManualClock>();
        setAppClock(timers);
        resetPreferencesForTesting();
        preferencesPath = dir.filePath(QStringLiteral("preferences.json"));
        // The path lies in this fixture's temporary directory, so saved preferences never carry
        // over between tests.
        setPreferenceStorage(std::make_shared<SettingsFilePreferenceStorage>(preferencesPath));
        privacyConsentNotifier().setValue(false);
        themeModeNotifier().setValue(ThemeMode::Light);
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        resetSessionFlagsForTesting();
        ToastController::instance().resetForTesting();
        setStoredSessionRestorer({});
        // The handler captures this fixture, so TearDown has to clear it before the fixture is
        // destroyed.
        setAppQuitHandler([this]() { ++quitRequests; });
    }

    void TearDown() override
    {
        // Detached work may still use the clock, preferences or flags, so it is waited for before
        // they are reset.
        waitUntil([] { return runningDetachedTasks() == 0; });
        drainEvents();
        ToastController::instance().resetForTesting();
        setAppQuitHandler({});
        resetSessionFlagsForTesting();
        privacyConsentNotifier().setValue(false);
        resetPreferencesForTesting();
        setAppClock(nullptr);
    }

    void advance(std::chrono::milliseconds by)
    {
        // Time moves first and the queue is drained second, so work posted by expiring timers has
        // run on return.
        timers->advance(by);
        drainEvents();
    }

    QTemporaryDir dir;
    QString preferencesPath;
    std::shared_ptr<ManualClock> timers;
    int quitRequests = 0;
};

}  // namespace quillo::testing
