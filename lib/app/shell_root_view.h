#pragma once

#include "lib/app/dialog_overlay.h"
#include "lib/app/toast_overlay.h"

#include <QWidget>

namespace quillo {

class AppRouter;

// The root view of the app shell: the router with the shell's pages, the
// toast, dialogs and sheets over it, the theme, and — once consent is given —
// the stored-session check that ends the splash.
class ShellRootView : public QWidget {
    Q_OBJECT
public:
    explicit ShellRootView(QWidget* parent = nullptr);
    ~ShellRootView() override;

    AppRouter* router() const { return router_; }

private:
    void applyTheme();
    void startAfterConsent();

    AppRouter* router_;
    WidgetToastPresenter toasts_;
    WidgetDialogHooks dialogs_;
    int consentListener_ = 0;
    bool started_ = false;
};

}  // namespace quillo
