#include "lib/screens/auth/auth_tabs_screen.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/router_redirect.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/screens/auth/auth_page_scaffold.h"
#include "lib/screens/auth/brand_wordmark.h"
#include "lib/screens/auth/sign_in_tab.h"
#include "lib/screens/auth/sign_up_tab.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace quillo {
namespace {

QColor blend(const QColor& from, const QColor& to, double amount)
{
    const double a = std::clamp(amount, 0.0, 1.0);
    return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * a),
                            static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * a),
                            static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * a),
                            static_cast<float>(from.alphaF() + (to.alphaF() - from.alphaF()) * a));
}

double switchEase(double t)
{
    return cubicBezierEase(0.25, 0.1, 0.25, 1.0, t);
}

}  // namespace

AuthTabHeader::AuthTabHeader(std::function<void(int)> onSelect, QWidget* parent)
    : QWidget(parent), onSelect_(std::move(onSelect))
{
    setObjectName(QStringLiteral("authTabHeader"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    new TextsWatcher(this, [this] { update(); });
}

void AuthTabHeader::setPosition(double t)
{
    position_ = std::clamp(t, 0.0, 1.0);
    update();
}

QString AuthTabHeader::label(int index) const
{
    const AppLocalizations texts = appTextsOf(this);
    return index == 0 ? texts.pick("登录", "Log in") : texts.pick("注册", "Sign up");
}

QColor AuthTabHeader::labelColor(int index) const
{
    const AppThemeColors& colors = themeColorsOf(this);
    const double toAccent = index == 0 ? 1.0 - position_ : position_;
    return blend(colors.secondaryText, colors.primary, toAccent);
}

QRect AuthTabHeader::labelRect(int index) const
{
    const int half = width() / 2;
    return QRect(index == 0 ? 0 : half, 0, index == 0 ? half : width() - half, kHeight - kBarHeight - 4);
}

QRectF AuthTabHeader::barRect() const
{
    const double first = labelRect(0).center().x() + 0.5;
    const double second = labelRect(1).center().x() + 0.5;
    const double centre = first + (second - first) * position_;
    return QRectF(centre - kBarWidth / 2.0, kHeight - kBarHeight - 2, kBarWidth, kBarHeight);
}

void AuthTabHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    painter.setPen(QPen(colors.line, 1));
    painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    painter.setFont(appFont(16, QFont::Bold));
    for (int index = 0; index < 2; ++index) {
        painter.setPen(labelColor(index));
        painter.drawText(labelRect(index), Qt::AlignCenter, label(index));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.primary);
    painter.drawRoundedRect(barRect(), kBarHeight / 2.0, kBarHeight / 2.0);
}

void AuthTabHeader::mouseReleaseEvent(QMouseEvent* event)
{
    const int index = event->position().x() < width() / 2.0 ? 0 : 1;
    if (onSelect_)
        onSelect_(index);
}

AuthTabsScreen::AuthTabsScreen(int initialTab, std::optional<QString> tenantCode,
                               std::optional<OrganizationLookupResult> organization, QWidget* parent)
    : QWidget(parent), initialTab_(std::clamp(initialTab, 0, 1)), organization_(std::move(organization)),
      clock_(appAnimationClock()), target_(initialTab_), position_(initialTab_)
{
    setObjectName(QStringLiteral("authTabsScreen"));
    setAutoFillBackground(false);
    if (tenantCode)
        tenantCode_ = *tenantCode;
    else if (organization_)
        tenantCode_ = organization_->code;

    const bool toLogin = initialTab_ == 0;
    back_ = makeAuthBackButton([toLogin] { leaveAuthScreen(toLogin); }, this);
    auto* logo = new AuthLogo(64, this);
    auto* wordmark = new BrandWordmark(28, this);
    tagline_ = new QLabel(this);
    tagline_->setObjectName(QStringLiteral("authTagline"));
    tagline_->setTextFormat(Qt::PlainText);
    tagline_->setAlignment(Qt::AlignCenter);
    tagline_->setFont(appFont(12, QFont::DemiBold));
    header_ = new AuthTabHeader([this](int index) { animateTo(index); }, this);
    header_->setMaximumWidth(AuthScrollBody::kMaxColumnWidth);
    header_->setPosition(position_);

    pager_ = new QWidget(this);
    pager_->setObjectName(QStringLiteral("authTabPager"));
    signIn_ = new SignInTab(tenantCode_, pager_);
    signUp_ = new SignUpTab(organization_, tenantCode_, pager_);

    auto* top = new QHBoxLayout();
    top->setContentsMargins(8, 8, 8, 0);
    top->addWidget(back_);
    top->addStretch(1);
    auto* headerRow = new QHBoxLayout();
    headerRow->setContentsMargins(AuthScrollBody::kSideMargin, 0, AuthScrollBody::kSideMargin, 0);
    headerRow->addWidget(header_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(top);
    layout->addWidget(logo);
    layout->addSpacing(8);
    layout->addWidget(wordmark);
    layout->addSpacing(4);
    layout->addWidget(tagline_);
    layout->addSpacing(16);
    layout->addLayout(headerRow);
    layout->addSpacing(8);
    layout->addWidget(pager_, 1);

    pager_->installEventFilter(this);
    connect(clock_.get(), &AnimationClock::tick, this, &AuthTabsScreen::onTick);
    new TextsWatcher(this, [this] { retranslate(); });
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, &AuthTabsScreen::applyColors);
    retranslate();
    applyColors();
    placePages();
}

AuthTabsScreen::~AuthTabsScreen()
{
    if (animating_)
        clock_->release();
}

AuthTabsScreen* AuthTabsScreen::enclosing(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* screen = qobject_cast<AuthTabsScreen*>(const_cast<QWidget*>(w)))
            return screen;
    }
    return nullptr;
}

QWidget* AuthTabsScreen::tabPage(int index) const
{
    return index == 0 ? static_cast<QWidget*>(signIn_) : static_cast<QWidget*>(signUp_);
}

void AuthTabsScreen::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    tagline_->setText(texts.pick("简单聊天 · 亲密无间", "Chat simply · Stay close").toUpper());
    back_->setAccessibleName(texts.pick("返回", "Back"));
}

void AuthTabsScreen::applyColors()
{
    setThemedStyleSheet(tagline_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("color: %1; letter-spacing: 1px;").arg(themed.secondaryText.name());
    });
    update();
}

void AuthTabsScreen::animateTo(int index)
{
    index = std::clamp(index, 0, 1);
    if (index == target_ && !animating_ && position_ == index)
        return;
    target_ = index;
    startPosition_ = position_;
    startMs_ = clock_->nowMs();
    if (!animating_) {
        animating_ = true;
        clock_->acquire();
    }
}

void AuthTabsScreen::onTick()
{
    if (!animating_)
        return;
    const double elapsed = static_cast<double>(clock_->nowMs() - startMs_) / kSwitchMs;
    const double progress = std::clamp(elapsed, 0.0, 1.0);
    setPosition(startPosition_ + (target_ - startPosition_) * switchEase(progress));
    if (progress >= 1.0) {
        animating_ = false;
        clock_->release();
        setPosition(target_);
    }
}

void AuthTabsScreen::setPosition(double t)
{
    position_ = std::clamp(t, 0.0, 1.0);
    header_->setPosition(position_);
    placePages();
}

void AuthTabsScreen::placePages()
{
    const int w = pager_->width();
    const int h = pager_->height();
    const int offset = static_cast<int>(std::lround(position_ * w));
    signIn_->setGeometry(-offset, 0, w, h);
    signUp_->setGeometry(w - offset, 0, w, h);
    // A page out of sight takes no focus and no clicks.
    signIn_->setVisible(position_ < 1.0);
    signUp_->setVisible(position_ > 0.0);
}

void AuthTabsScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placePages();
}

bool AuthTabsScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pager_ && event->type() == QEvent::Resize)
        placePages();
    return QWidget::eventFilter(watched, event);
}

void AuthTabsScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), themeColorsOf(this).pageBackground);
}

void switchAuthTab(const QWidget* context, int index)
{
    if (AuthTabsScreen* screen = AuthTabsScreen::enclosing(context))
        screen->animateTo(index);
}

void leaveAuthScreen(bool continueToLogin)
{
    if (routerCanPop()) {
        routerPopIfPossible();
        return;
    }
    const QVariant extra = continueToLogin;
    goToLocation(QString::fromLatin1(kSignedOutLocation), extra);
}

}  // namespace quillo
