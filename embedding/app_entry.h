#pragma once

#include "embedding/binary_messenger.h"
#include "embedding/export.h"

#include <QString>
#include <QStringList>
#include <QWidget>

namespace embedding {

// The engine's side of the contract with the application library. The
// application's entry point receives it once, on the UI thread, and hands
// back its root view whenever it is ready (possibly after awaiting work).
class EMBEDDING_EXPORT AppContext {
public:
    virtual ~AppContext();

    virtual QStringList arguments() const = 0;
    virtual QString assetsPath() const = 0;
    virtual BinaryMessenger* messenger() const = 0;
    // Takes ownership. A later call replaces the earlier view.
    virtual void setRootView(QWidget* view) = 0;
    // Called once when the start-up is over: the root view runs its first
    // page, or shows that the start failed. A host that must end the run
    // cleanly waits for it, since work started earlier is still in flight
    // until then.
    virtual void markStarted() {}
};

using AppEntryFunction = void (*)(AppContext* context);

// The symbol the engine resolves in the application library.
inline constexpr const char* kAppEntrySymbol = "quillo_app_main";

}  // namespace embedding
