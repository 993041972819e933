/*
 * Builds a row widget for one signed-in device: a tinted circle with a platform symbol, a title, a
 * subtitle and, when an action was given, a sign-out button. The device is stored once in the
 * constructor, and retranslate() and restyle() derive the texts and colours from it, so either can
 * run again at any time. The static helpers hold the wording and symbol choices and need no
 * widget. The circle is painted by hand in the left margin that the layout keeps free.
 */
#include "lib/settings/views/signed_in_device_row.h"

#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/date_skeleton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillo {
namespace {

QString platformName(DevicePlatform platform)
{
    switch (platform) {
    case DevicePlatform::ios: return QStringLiteral("IOS");
    case DevicePlatform::android: return QStringLiteral("ANDROID");
    case DevicePlatform::web: return QStringLiteral("WEB");
    case DevicePlatform::desktop: return QStringLiteral("DESKTOP");
    case DevicePlatform::unknown: break;
    }
    return QStringLiteral("UNKNOWN");
}

// The colour is drawn into the pixmap, so a new colour needs a new icon; restyle() builds one on
// each run. The symbol keeps 4 pixels clear on every side of the 40 by 40 pixmap.
QIcon signOutIcon(const QColor& color)
{
    QPixmap pixmap(QSize(40, 40));
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    drawSecuritySymbol(painter, SecuritySymbol::SignOut, QRectF(4, 4, 32, 32), color);
    return QIcon(pixmap);
}

}  // namespace

SignedInDeviceRow::SignedInDeviceRow(SignedInDevice device, std::function<void()> signOut, QWidget* parent)
    : QWidget(parent), device_(std::move(device)), action_(std::move(signOut))
{
    setObjectName(QStringLiteral("signedInDeviceRow"));
    setMinimumHeight(68);
    auto* layout = new QHBoxLayout(this);
    // The left margin reserves the room that paintEvent() draws in: 16 before the circle, 40 for
    // it and 14 after it, so the texts start at x = 70. Change these numbers together with the
    // circle's rectangle.
    layout->setContentsMargins(16 + kIconCircle + 14, 12, 12, 12);
    layout->setSpacing(8);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(3);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("deviceTitle"));
    // Plain text shows a device name such as "<b>x</b>" as typed; QLabel would otherwise detect
    // markup and render it.
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(appFont(15, QFont::DemiBold));
    subtitle_ = new QLabel(this);
    subtitle_->setObjectName(QStringLiteral("deviceSubtitle"));
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setWordWrap(true);
    subtitle_->setFont(appFont(13));
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    layout->addLayout(texts, 1);
    // Without an action signOut_ stays null, which is why retranslate() and restyle() test it
    // before use.
    if (action_) {
        signOut_ = new QToolButton(this);
        signOut_->setObjectName(QStringLiteral("deviceSignOutButton"));
        signOut_->setCursor(Qt::PointingHandCursor);
        signOut_->setAutoRaise(true);
        signOut_->setIconSize(QSize(22, 22));
        signOut_->setFixedSize(40, 40);
        // Enabled whatever runs: the view model refuses a second sign-out.
        connect(signOut_, &QToolButton::clicked, this, [this] { action_(); });
        layout->addWidget(signOut_, 0, Qt::AlignVCenter);
    }
    new TextsWatcher(this, [this] { retranslate(); });
    retranslate();
    restyle();
}

SecuritySymbol SignedInDeviceRow::symbol() const
{
    return symbolOf(device_.platform);
}

// Both phone platforms share one symbol, and an unknown platform falls through to the generic
// devices symbol.
SecuritySymbol SignedInDeviceRow::symbolOf(DevicePlatform platform)
{
    switch (platform) {
    case DevicePlatform::ios:
    case DevicePlatform::android: return SecuritySymbol::Phone;
    case DevicePlatform::web: return SecuritySymbol::Globe;
    case DevicePlatform::desktop: return SecuritySymbol::Monitor;
    case DevicePlatform::unknown: break;
    }
    return SecuritySymbol::Devices;
}

QString SignedInDeviceRow::titleOf(const SignedInDevice& device)
{
    return device.deviceName.isEmpty() ? platformName(device.platform) : device.deviceName;
}

// The date can differ from the server's: 23:30 UTC on 5 March is shown as 6 March, 01:30 in a zone
// two hours ahead.
QString SignedInDeviceRow::lastActiveText(const QDateTime& time, const AppLocalizations& texts)
{
    // The server sends UTC; the user reads their own hour.
    const QString locale = texts.formattingLocale().bcp47Name();
    const QDateTime local = time.toLocalTime();
    return formatDateSkeleton(local, QStringLiteral("yMMMd"), locale) + QLatin1Char(' ') +
           formatDateSkeleton(local, QStringLiteral("Hm"), locale);
}

// Absent parts leave no stray separator, because only the parts that exist are joined: a current
// device with neither address nor time gives just "This device".
QString SignedInDeviceRow::subtitleOf(const SignedInDevice& device, const AppLocalizations& texts)
{
    QStringList parts;
    if (device.current)
        parts << texts.pick("当前设备", "This device");
    if (device.lastIp && !device.lastIp->isEmpty())
        parts << *device.lastIp;
    if (device.lastActiveAt)
        parts << texts.pick("最近活跃 ", "Last active ") + lastActiveText(*device.lastActiveAt, texts);
    return parts.join(QStringLiteral(" · "));
}

void SignedInDeviceRow::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    title_->setText(titleOf(device_));
    const QString subtitle = subtitleOf(device_, texts);
    subtitle_->setText(subtitle);
    // A hidden label takes no room in the layout, so a row without a subtitle shows its title
    // alone.
    subtitle_->setVisible(!subtitle.isEmpty());
    if (signOut_)
        signOut_->setToolTip(texts.pick("退出登录", "Sign out"));
}

void SignedInDeviceRow::restyle()
{
    const AppThemeColors& colors = themeColorsOf(this);
    setThemedStyleSheet(title_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("color: %1;").arg(themed.appBarText.name());
    });
    setThemedStyleSheet(subtitle_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("color: %1;").arg(themed.secondaryText.name());
    });
    if (signOut_)
        signOut_->setIcon(signOutIcon(colors.error));
    update();
}

void SignedInDeviceRow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Setting style sheets in restyle() can itself raise a palette change; the flag keeps that
    // nested event from starting restyle() again without end.
    if (event->type() == QEvent::PaletteChange && !restyling_) {
        restyling_ = true;
        restyle();
        restyling_ = false;
    }
}

void SignedInDeviceRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    // Centred vertically: at the minimum height of 68 the top is (68 - 40) / 2 = 14. The symbol
    // below is inset by 10 on each side, which leaves it 20 by 20.
    const QRectF circle(16, (height() - kIconCircle) / 2.0, kIconCircle, kIconCircle);
    QColor tint = colors.primary;
    tint.setAlphaF(isDarkTheme(this) ? 0.22 : 0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawEllipse(circle);
    drawSecuritySymbol(painter, symbol(), circle.adjusted(10, 10, -10, -10), colors.primary);
}

}  // namespace quillo
