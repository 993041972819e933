#pragma once

#include "embedding/app_entry.h"

#include <QString>
#include <qcorotask.h>

#include <functional>

namespace quillo {

// What start-up needs from outside; the defaults are the real app's.
struct BootstrapOptions {
    std::function<QCoro::Task<void>()> configureDependencies;
    std::function<QWidget*()> createRootView;
    // Folder of the environment file's fallback copy; empty means none available.
    std::function<QString()> fallbackFolder;
    // When the configuration waits (the organization restore reads the
    // secure store, a call to the desktop's keyring), the root view from
    // createEarlyRootView goes to the host at once and startEarlyRootView
    // follows once the configuration has ended; empty: the root view waits.
    std::function<QWidget*()> createEarlyRootView;
    std::function<void(QWidget*)> startEarlyRootView;
};
BootstrapOptions defaultBootstrapOptions();

// The folder the fallback copy lives in: the app's private data folder.
QString defaultEnvFallbackFolder();

// Prepares the process step by step and hands the root view (or the failure
// app) to the host; a configuration that fails after the early root view was
// handed over replaces it with the failure app. Media and time-zone failures
// are not caught.
QCoro::Task<void> runMain(embedding::AppContext* context, BootstrapOptions options);

// The environment step on its own: the environment file from the assets, else its copy.
// The folder is asked for only when the copy is needed.
QCoro::Task<void> loadEnvironment(std::function<QString()> fallbackFolder);

}  // namespace quillo
