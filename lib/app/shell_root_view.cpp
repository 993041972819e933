/*
 * Assembles the app's root widget and connects it to the process-wide hooks for routing, toasts
 * and dialogs. The constructor installs pages and hooks before it starts the router, and the
 * destructor takes the hooks back. The stored-session check waits for privacy consent, whether
 * that was given earlier or arrives while the view exists.
 */
#include "lib/app/shell_root_view.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_router.h"
#include "lib/app/base/app_state.h"
#include "lib/app/base/detached_task.h"
#include "lib/app/session_restore.h"
#include "lib/app/shell_routes.h"

#include <QApplication>
#include <QFontDatabase>
#include <QVBoxLayout>

namespace quillo {
namespace {

// The whole app, pages built before they join the root view included, draws
// Latin and Chinese text with one family.
void useCjkFont()
{
    static const QString family = QStringLiteral("Noto Sans CJK SC");
    if (QFontDatabase::families().contains(family)) {
        QFont font = QApplication::font();
        font.setFamily(family);
        QApplication::setFont(font);
    }
}

}  // namespace

ShellRootView::ShellRootView(QWidget* parent) : QWidget(parent), router_(new AppRouter(this))
{
    setObjectName(QStringLiteral("rootView"));
    setAutoFillBackground(true);
    useCjkFont();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(router_);
    installShellRoutes(*router_);
    setRouterHooks(router_);
    ToastController::instance().setPresenter(&toasts_);
    setDialogHooks(&dialogs_);
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, &ShellRootView::applyTheme);
    applyTheme();
    consentListener_ = privacyConsentNotifier().addListener([this](const bool& consent) {
        if (consent)
            startAfterConsent();
    });
    // Covers consent given before this view existed; started_ keeps the listener and this check
    // from starting the restore twice.
    if (privacyConsentNotifier().value())
        startAfterConsent();
    // Started last, so the page builders and hooks are in place for the first page.
    router_->start();
}

ShellRootView::~ShellRootView()
{
    privacyConsentNotifier().removeListener(consentListener_);
    // The presenter and dialog hooks are members and die with this view, so the global pointers
    // must not outlive it. Each is cleared only if it still points here, which spares the hooks of
    // a newer root view.
    if (ToastController::instance().presenter() == &toasts_)
        ToastController::instance().setPresenter(nullptr);
    if (dialogHooks() == &dialogs_)
        setDialogHooks(nullptr);
    if (routerHooks() == router_)
        setRouterHooks(nullptr);
}

void ShellRootView::applyTheme()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, currentShellColors().pageBackground);
    setPalette(palette);
}

void ShellRootView::startAfterConsent()
{
    if (started_)
        return;
    started_ = true;
    startDetached(restoreStoredSession(), QStringLiteral("App"), QStringLiteral("restore stored session"));
}

}  // namespace quillo
