/*
 * Builds the profile tab as one scrolling column and keeps it in step with a view model and an
 * optional wallet store. The constructor creates the widgets once; later changes pass through
 * rebuild (view model state into the error line, skeleton and header), retranslate (texts, then
 * rebuild) and restyle (theme colours). The view model is taken only on the first show or refresh,
 * so rebuild and the destructor accept a null one. Work begun by clicks or by start runs as
 * detached coroutines, which hold shared pointers because they may outlast the tab.
 */
#include "lib/settings/views/profile_tab.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/error_state_view.h"
#include "lib/app/widgets/components/loading_skeleton.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/session/sign_out.h"
#include "lib/settings/profile_view_model.h"
#include "lib/settings/views/points_card.h"
#include "lib/settings/views/profile_header_card.h"
#include "lib/settings/views/profile_photo_change.h"
#include "lib/settings/views/profile_tab_symbols.h"
#include "lib/settings/views/settings_home_section.h"
#include "lib/wallet/wallet_store.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("ProfileTab");
constexpr int kColumnWidth = 720;

// Turns a task with a result into the plain task startDetached is given here. The task is taken by
// value, so it lives in this coroutine's frame until it ends.
QCoro::Task<void> ignoreResult(QCoro::Task<QVariant> pushed)
{
    co_await std::move(pushed);
}

// The log-out symbol of the button, in the destructive red.
QIcon logOutIcon(const QColor& color)
{
    // Twice the button's 18 x 18 icon size, so the symbol is scaled down, not up, on a
    // normal-density screen.
    QPixmap pixmap(QSize(36, 36));
    // A new pixmap has undefined pixels; without the fill they would show behind the strokes.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    drawProfileTabSymbol(painter, ProfileTabSymbol::LogOut, QRectF(0, 0, 36, 36), color);
    // Painting must end before the pixmap is copied into the icon.
    painter.end();
    return QIcon(pixmap);
}

}  // namespace

// --- ProfileQrButton

ProfileQrButton::ProfileQrButton(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("profileQrButton"));
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
}

void ProfileQrButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The colour is looked up at each paint, so a theme change needs only update().
    drawProfileTabSymbol(painter, ProfileTabSymbol::QrCode, QRectF(rect()), themeColorsOf(this).appBarText);
}

void ProfileQrButton::mouseReleaseEvent(QMouseEvent* event)
{
    // A release counts as a click only with the left button and the pointer still inside; dragging
    // off before letting go cancels it.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // Another feature's page: reached by its route.
    startDetached(ignoreResult(pushRoute(QStringLiteral("/add-friend"))), kTag, QStringLiteral("add friend"));
}

// --- ProfileTab

ProfileTab::ProfileTab(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("profileTab"));
    auto& locator = ServiceLocator::instance();
    // Without a registered store wallet_ stays null; refreshWallet then returns at once.
    if (locator.isRegistered<WalletStore>())
        wallet_ = locator.get<WalletStore>();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea();
    scroll_->setObjectName(QStringLiteral("profileScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("profileContent"));
    auto* centre = new QHBoxLayout(content);
    centre->setContentsMargins(16, 12, 16, 24);
    // One column of at most kColumnWidth, centred in a wide window.
    auto* column = new QWidget(content);
    column->setMaximumWidth(kColumnWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    centre->addStretch(1);
    // Stretch 100 against 1 on each side gives the column nearly all the width until it reaches
    // its maximum; the spacers then share the rest. With 1000 free inside the margins the column
    // gets 720 and each side 140.
    centre->addWidget(column, 100);
    centre->addStretch(1);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    error_ = new QLabel(column);
    error_->setObjectName(QStringLiteral("profileErrorLine"));
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setFont(appFont(13));
    // A hidden widget takes no room in the layout, so the title is topmost while there is no
    // error.
    error_->hide();
    layout->addWidget(error_);

    auto* titleRow = new QHBoxLayout();
    title_ = new QLabel(column);
    title_->setObjectName(QStringLiteral("profileTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(appFont(24, QFont::Bold));
    titleRow->addWidget(title_, 1);
    qr_ = new ProfileQrButton(column);
    titleRow->addWidget(qr_, 0, Qt::AlignVCenter);
    layout->addLayout(titleRow);

    headerSkeleton_ = new ProfileHeaderSkeleton(column);
    headerSkeleton_->setObjectName(QStringLiteral("profileHeaderSkeleton"));
    layout->addWidget(headerSkeleton_);
    header_ = new ProfileHeaderCard(column);
    header_->hide();
    layout->addWidget(header_);

    points_ = new PointsCard(wallet_, column);
    layout->addWidget(points_);

    settings_ = new SettingsHomeSection(column);
    layout->addWidget(settings_);

    logOut_ = new QPushButton(column);
    logOut_->setObjectName(QStringLiteral("profileLogOutButton"));
    logOut_->setCursor(Qt::PointingHandCursor);
    logOut_->setMinimumHeight(48);
    logOut_->setIconSize(QSize(18, 18));
    logOut_->setFont(appFont(15, QFont::DemiBold));
    connect(logOut_, &QPushButton::clicked, this,
            [this] { startDetached(confirmSignOut(this), kTag, QStringLiteral("log out")); });
    layout->addWidget(logOut_);
    layout->addStretch(1);

    scroll_->setWidget(content);
    // The lambda is not a coroutine: it only hands on the task from refresh(), so its capture is
    // not needed once that task is returned.
    refreshArea_ = new ErrorStateView([this]() -> QCoro::Task<void> { return refresh(); }, scroll_);
    refreshArea_->setObjectName(QStringLiteral("profileRefresh"));
    outer->addWidget(refreshArea_);

    new TextsWatcher(this, [this] { retranslate(); });
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, [this] { restyle(); });
    retranslate();
    restyle();
    rebuild();
}

ProfileTab::~ProfileTab()
{
    // Null when the tab never got a view model. Dropping the pointer would not be enough to end
    // its use, since a running refresh or photo change may still hold a copy.
    if (viewModel_)
        viewModel_->dispose();
}

void ProfileTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events come again whenever the tab reappears; only a missing view model leads to
    // start(), which also retries when the service was not registered before.
    if (!viewModel_)
        start();
}

// Expects viewModel_ to be null, which both callers check; a second run would replace the view
// model and load again.
void ProfileTab::start()
{
    // A frame shown without the settings services (a shell without sign-in) keeps the skeleton.
    if (!ServiceLocator::instance().isRegistered<ProfileViewModel>())
        return;
    viewModel_ = ServiceLocator::instance().get<ProfileViewModel>();
    // Connected before the load starts, so no change signalled by it is missed.
    connect(viewModel_.get(), &ViewModelBase::changed, this, [this] { rebuild(); });
    // Both start at once; neither waits for the other.
    startDetached(viewModel_->load(), kTag, QStringLiteral("load"));
    startDetached(refreshWallet(wallet_), kTag, QStringLiteral("wallet"));
    // Shows the loading state now and gives the header its photo handler, which exists only with a
    // view model.
    rebuild();
}

// An ordinary function that returns a coroutine's task: members are read here, and runRefresh gets
// its own shared pointers, so it never touches the tab after a suspension.
QCoro::Task<void> ProfileTab::refresh()
{
    if (!viewModel_)
        start();
    return runRefresh(viewModel_, wallet_);
}

QCoro::Task<void> ProfileTab::refreshWallet(std::shared_ptr<WalletStore> store)
{
    if (!store)
        co_return;
    // The call and the await are both inside the try, so a failure at either point is logged and
    // does not reach the caller.
    try {
        auto call = store->refresh();
        co_await std::move(call);
    } catch (...) {
        // The store keeps what it can show; the card shows the plain state.
        debugLog(QStringLiteral("[%1] Wallet refresh failed: %2").arg(kTag, describeError(std::current_exception())));
    }
}

QCoro::Task<void> ProfileTab::runRefresh(std::shared_ptr<ProfileViewModel> viewModel,
                                         std::shared_ptr<WalletStore> store)
{
    if (!viewModel)
        co_return;
    // Both tasks are created before either is awaited. QCoro tasks start running when called, so
    // loads of 2 and 3 seconds take about 3 together, not 5.
    auto profile = viewModel->load();
    auto wallet = refreshWallet(store);
    co_await std::move(profile);
    co_await std::move(wallet);
}

// Works out the whole display from the current state, so it can run at any time and repeatedly.
// With no view model it shows the skeleton and no error.
void ProfileTab::rebuild()
{
    const AppLocalizations texts = appTextsOf(this);
    const ProfileViewModel* vm = viewModel_.get();
    const bool failed = vm && vm->errorKey().has_value();
    if (failed) {
        const QString fallback = texts.pick("无法加载个人资料", "Unable to load your profile");
        error_->setText(errorMessageOf(vm->lastError(), fallback).value_or(fallback));
    }
    error_->setVisible(failed);

    const bool hasProfile = vm && vm->profile().has_value();
    // A first load that ends without a profile has loading() false, so the header appears with
    // empty fields, under the error line if there is an error. A reload with a profile present
    // keeps the header visible.
    const bool skeleton = !hasProfile && (!vm || vm->loading());
    headerSkeleton_->setVisible(skeleton);
    header_->setVisible(!skeleton);
    ProfileHeaderConfig config;
    if (hasProfile) {
        const MyProfile& profile = *vm->profile();
        config.name = profileHeaderName(profile);
        config.avatarUrl = profile.avatarUrl.value_or(QString());
        config.handle = profile.nickname.value_or(QString());
    }
    config.uploadingAvatar = vm && vm->uploadingAvatar();
    if (vm) {
        config.onChangePhoto = [this] {
            // viewModel_ is read at the click and passed as a shared pointer, so the view model
            // stays alive for the whole photo change.
            startDetached(changeProfilePhoto(this, viewModel_), kTag, QStringLiteral("photo change"));
        };
    }
    header_->setConfig(config);
}

void ProfileTab::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    title_->setText(texts.pick("我的", "Profile"));
    logOut_->setText(texts.pick("退出登录", "Log out"));
    // The error line's text depends on the language too, so it is rebuilt here.
    rebuild();
}

void ProfileTab::restyle()
{
    const AppThemeColors& colors = themeColorsOf(this);
    const QColor destructive = currentShellColors().destructive;
    // The selectors use object names, so the background does not spread to the other widgets
    // inside the scroll area.
    setThemedStyleSheet(scroll_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QScrollArea#profileScroll, QWidget#profileContent { background: %1; }")
            .arg(cssColor(themed.pageBackground));
    });
    QPalette titlePalette = title_->palette();
    titlePalette.setColor(QPalette::WindowText, colors.appBarText);
    title_->setPalette(titlePalette);
    QPalette errorPalette = error_->palette();
    errorPalette.setColor(QPalette::WindowText, destructive);
    error_->setPalette(errorPalette);
    setThemedStyleSheet(logOut_, [=, this](const AppThemeColors&) {
        // One arg() call fills both %1 places, the text and the border.
        return QStringLiteral("QPushButton#profileLogOutButton { color: %1; background: transparent;"
                              " border: 1px solid %1; border-radius: 14px; padding: 0 16px; }")
            .arg(cssColor(destructive));
    });
    // The colour is baked into the icon's pixmap, so the icon has to be drawn again for each theme
    // change.
    logOut_->setIcon(logOutIcon(destructive));
    qr_->update();
}

}  // namespace quillo
