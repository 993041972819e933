#include "lib/screens/splash/splash_screen.h"

#include "lib/app/app_localizations.h"
#include "lib/app/session_flags.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/svg_image_view.h"

#include <QCoreApplication>
#include <QTimer>

namespace quillo {
namespace {

std::function<void()>& afterLeaveHook()
{
    static std::function<void()> hook;
    return hook;
}

constexpr int kLogoSize = 128;

}  // namespace

SplashScreen::SplashScreen(QWidget* parent)
    : QWidget(parent), logo_(new SvgImageView(QStringLiteral(":/assets/images/app_logo.svg"), this))
{
    setObjectName(QStringLiteral("splashScreen"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, brandAccentColor());
    setPalette(palette);
    logo_->setObjectName(QStringLiteral("splashLogo"));
    logo_->setFixedSize(kLogoSize, kLogoSize);
    // The product's Chinese name in both languages.
    logo_->setAccessibleName(QStringLiteral("维斯聊"));
    resolvedListener_ = authResolvedNotifier().addListener([this](const bool&) { tryLeave(); });
    timer_ = appClock().start(kMinimumShown, [this]() {
        minimumShown_ = true;
        tryLeave();
    });
    tryLeave();
}

SplashScreen::~SplashScreen()
{
    timer_.reset();
    authResolvedNotifier().removeListener(resolvedListener_);
}

void SplashScreen::setAfterLeaveHook(std::function<void()> hook)
{
    afterLeaveHook() = std::move(hook);
}

void SplashScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    logo_->move((width() - kLogoSize) / 2, (height() - kLogoSize) / 2);
}

void SplashScreen::tryLeave()
{
    if (left_ || !minimumShown_ || !authResolvedNotifier().value())
        return;
    left_ = true;
    goToChats();
    // The router has replaced this page by now; the hook runs without it.
    QTimer::singleShot(0, QCoreApplication::instance(), []() {
        if (afterLeaveHook())
            afterLeaveHook()();
    });
}

}  // namespace quillo
