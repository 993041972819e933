#include "lib/app/startup/root_app.h"

#include "lib/app/app_appearance.h"
#include "lib/app/startup/app_registration.h"
#include "lib/app/startup/root_app_state.h"
#include "lib/app/startup/root_view.h"
#include "lib/app/theme/system_color_scheme.h"
#include "lib/app/theme/theme_controller.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/app_state.h"
#include "lib/calls/views/calls_routes.h"
#include "lib/contacts/views/contacts_routes.h"
#include "lib/group_calls/views/group_calls_routes.h"
#include "lib/groups/views/groups_routes.h"
#include "lib/media/views/media_routes.h"
#include "lib/meetings/views/voice_meeting_card.h"
#include "lib/screens/auth/session_routes.h"
#include "lib/screens/chats/chat/chat_screen_routes.h"
#include "lib/screens/chats/incoming_call/incoming_call_screen.h"
#include "lib/screens/search/search_registration.h"
#include "lib/settings/teen_mode/views/teen_mode_gate.h"
#include "lib/settings/views/settings_routes.h"
#include "lib/wallet/views/wallet_routes.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPointer>
#include <QVBoxLayout>
#include <QWindow>

namespace quillo {
namespace {

// Latin and Chinese text in one family across the app, pages built before
// they join the root view included.
void useCjkFont()
{
    static const QString family = QStringLiteral("Noto Sans CJK SC");
    if (QFontDatabase::hasFamily(family)) {
        QFont font = QApplication::font();
        font.setFamily(family);
        QApplication::setFont(font);
    }
}

// The desktop's colour scheme for the process, read from the palette the
// platform gave before the app put its own theme in place.
SystemColorScheme* desktopColorScheme()
{
    static SystemColorScheme* scheme = [] {
        auto* made = new SystemColorScheme(QGuiApplication::palette(), QCoreApplication::instance());
        made->start();
        return made;
    }();
    return scheme;
}

// Every subsystem's pages; screens reach one another through these routes.
void installRoutes(AppRouter& router)
{
    installAppRoutes(router);
    installSessionRoutes(router);
    installSettingsRoutes(router);
    installGroupsRoutes(router);
    installMediaRoutes(router);
    installWalletRoutes(router);
    installMeetingsRoutes(router);
    installContactsRoutes(router);
    installCallsRoutes(router);
    installGroupCallsRoutes(router);
    installChatScreenRoutes(router);
    installIncomingCallRoutes(router);
    installSearchRoutes(router);
}

}  // namespace

RootApp::RootApp(RootAppEnvironment environment, QWidget* parent) : QWidget(parent), router_(new AppRouter(this))
{
    setObjectName(QStringLiteral("rootView"));
    setWindowTitle(QString::fromUtf8(kTitle));
    setAutoFillBackground(true);
    useCjkFont();

    SystemColorScheme* scheme = environment.colorScheme ? environment.colorScheme : desktopColorScheme();
    theme_ = new ThemeController(themeModeNotifier(), scheme, this);
    // The shell's pages and the components read one answer for "system".
    AppAppearance::setSystemPrefersDark([controller = QPointer<ThemeController>(theme_)] {
        return controller && controller->brightness() == Brightness::Dark;
    });
    connect(theme_, &ThemeController::brightnessChanged, &AppAppearance::instance(),
            &AppAppearance::notifyThemeChanged);
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, &RootApp::applyTheme);
    applyTheme();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(router_);
    installRoutes(*router_);
    setRouterHooks(router_);
    ToastController::instance().setPresenter(&toasts_);
    setDialogHooks(&dialogs_);
    setTransportUiHooks(&transportHooks_);

    if (environment.lifecycle) {
        lifecycle_ = environment.lifecycle;
    } else {
        ownLifecycle_ = std::make_unique<WindowLifecycleSource>();
        lifecycle_ = ownLifecycle_.get();
    }
    connectivity_ = environment.connectivity ? environment.connectivity : &PluginConnectivity::instance();
    if (!environment.stateStartsLater)
        startState();
}

void RootApp::startState()
{
    if (!state_)
        state_ = new RootAppState(*lifecycle_, *connectivity_, this);
    // The gate starts the teen-mode service, so it waits for the services too.
    if (!teenModeGate_)
        teenModeGate_ = createTeenModeGate(router_);
    // Not polished yet (a window that is not shown): the first page follows at
    // once, as when both started in the constructor, so that nothing the
    // state starts later finds the router without a page.
    startRouter();
}

void RootApp::startRouter()
{
    if (routerStarted_)
        return;
    routerStarted_ = true;
    router_->start();
}

bool RootApp::event(QEvent* event)
{
    // A root view whose state starts later builds its first page when it is
    // polished, once the host has put it into its window (or it is shown on
    // its own): built in the constructor, the page was styled inside a
    // parentless view and styled again, whole, when the view moved into the
    // window.
    if (event->type() == QEvent::Polish)
        startRouter();
    return QWidget::event(event);
}

RootApp::~RootApp()
{
    AppAppearance::setSystemPrefersDark(nullptr);
    // The gate lies in the window, which may outlive the view.
    delete teenModeGate_.data();
    // The state goes first: its subscriptions reach the lifecycle source.
    delete state_;
    state_ = nullptr;
    if (&transportUiHooks() == &transportHooks_)
        setTransportUiHooks(nullptr);
    if (ToastController::instance().presenter() == &toasts_)
        ToastController::instance().setPresenter(nullptr);
    if (dialogHooks() == &dialogs_)
        setDialogHooks(nullptr);
    if (routerHooks() == router_)
        setRouterHooks(nullptr);
}

TeenModeGate* RootApp::teenModeGate() const
{
    return teenModeGate_.data();
}

Brightness RootApp::brightness() const
{
    return theme_->brightness();
}

SystemOverlayStyle RootApp::systemOverlayStyle() const
{
    return systemOverlayStyleFor(appThemeColors(brightness()).pageBackground);
}

void RootApp::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (ownLifecycle_)
        ownLifecycle_->setWindow(window()->windowHandle());
}

void RootApp::applyTheme()
{
    // The theme's palette paints every page's background (its window role);
    // a change of theme polishes every widget again and runs the restyles of
    // the widgets that keep colours of their own, so the pages alive now
    // (their typed text, scroll positions and open sheets) stay as they are.
    applyAppTheme(brightness());
}

QWidget* createRootView()
{
    return new RootApp();
}

QWidget* createRootViewAwaitingServices()
{
    RootAppEnvironment environment;
    environment.stateStartsLater = true;
    return new RootApp(environment);
}

void startRootView(QWidget* view)
{
    if (auto* root = qobject_cast<RootApp*>(view))
        root->startState();
}

}  // namespace quillo
