/*
 * Draws the page that covers the window during a teen-mode lock and leads from it to the password
 * entry. A stack holds the explanation first and, once asked for, a TeenModePasswordDialog in
 * Unlock mode. The constructor builds the widgets; after that refresh() writes texts and glyph
 * from reason_, and restyle() sets the colours, so a new reason or theme reruns just one of them.
 * Nothing here ends the lock or leads back from the password entry.
 */
#include "lib/settings/teen_mode/views/teen_mode_lock_screen.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/dialog_overlay.h"
#include "lib/settings/teen_mode/views/teen_mode_icons.h"
#include "lib/settings/teen_mode/views/teen_mode_password_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quillo {
namespace {

// Plain text keeps QLabel from guessing at rich text, and word wrap lets long texts grow downwards
// in a narrow window.
QLabel* centredLabel(const QString& name, int pixelSize, int weight, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(appFont(pixelSize, weight));
    return label;
}

// QLabel draws its text in the palette's WindowText role, so that role alone changes and the
// others keep their values.
void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

}  // namespace

TeenModeLockScreen::TeenModeLockScreen(TeenModeLockReason reason, bool openPasswordEntry, QWidget* parent)
    : QWidget(parent), reason_(reason)
{
    setObjectName(QStringLiteral("teen-mode-lock-overlay"));
    stack_ = new QStackedWidget(this);
    auto* page = new QWidget(stack_);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(32, 32, 32, 48);
    // One centred column at most 440 wide; the button takes its whole width.
    auto* body = new QWidget(page);
    body->setMaximumWidth(440);
    body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addStretch(0);
    row->addWidget(body);
    row->addStretch(0);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Spare height is split 2 to 3 between this stretch and the one below the text. With 500
    // pixels to spare, 200 go above the badge and 300 between text and button, which holds the
    // button at the bottom.
    column->addStretch(2);
    badge_ = new TeenModeBadge(TeenModeGlyph::Hourglass, 88, body);
    column->addWidget(badge_, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    title_ = centredLabel(QStringLiteral("teenModeLockTitle"), 22, QFont::Bold, body);
    column->addWidget(title_);
    column->addSpacing(12);
    text_ = centredLabel(QStringLiteral("teenModeLockText"), 15, QFont::Normal, body);
    column->addWidget(text_);
    column->addStretch(3);
    enterPassword_ = new QPushButton(body);
    enterPassword_->setObjectName(QStringLiteral("teenModeLockEnterPassword"));
    enterPassword_->setFixedHeight(48);
    enterPassword_->setCursor(Qt::PointingHandCursor);
    connect(enterPassword_, &QPushButton::clicked, this, &TeenModeLockScreen::showPasswordEntry);
    column->addWidget(enterPassword_);
    // The first widget added to a QStackedWidget becomes its current one, so the explanation shows
    // without being selected.
    stack_->addWidget(page);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);
    // The hooks and first calls come after the widgets exist, because restyle() and refresh() use
    // them without null checks.
    new TextsWatcher(this, [this] { refresh(); });
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, &TeenModeLockScreen::restyle);
    restyle();
    refresh();
    if (openPasswordEntry)
        showPasswordEntry();
}

// Rewrites the explanation only. The stack is left alone, so a password entry already open keeps
// its typed digits when the reason changes.
void TeenModeLockScreen::setReason(TeenModeLockReason reason)
{
    if (reason == reason_)
        return;
    reason_ = reason;
    refresh();
}

void TeenModeLockScreen::showPasswordEntry()
{
    // A second call, from the button or the constructor flag, must not stack another dialog over
    // one that is in use.
    if (passwordEntry_)
        return;
    passwordEntry_ = new TeenModePasswordDialog(TeenModePasswordDialog::Mode::Unlock, stack_);
    stack_->addWidget(passwordEntry_);
    stack_->setCurrentWidget(passwordEntry_);
    // The dialog reads typed digits in its own key handler, so it needs the keyboard focus.
    passwordEntry_->setFocus(Qt::OtherFocusReason);
}

void TeenModeLockScreen::refresh()
{
    const AppLocalizations texts = appTextsOf(this);
    // Any reason other than night gets the daily-limit texts and the hourglass.
    const bool night = reason_ == TeenModeLockReason::night;
    badge_->setGlyph(night ? TeenModeGlyph::Moon : TeenModeGlyph::Hourglass);
    if (night) {
        title_->setText(texts.pick("当前时段禁止使用", "Unavailable at this time"));
        text_->setText(texts.pick("现在处于青少年模式的夜间限制时段。输入密码可解锁至公司时区当天结束。",
                                  "Teen mode restricts use during these nighttime hours. Enter your password to "
                                  "unlock teen mode for the rest of today."));
    } else {
        title_->setText(texts.pick("今日使用时长已达上限", "Daily time limit reached"));
        text_->setText(texts.pick("今日青少年模式使用时长已用完。输入密码可解锁至公司时区当天结束。",
                                  "You have used today's teen mode time. Enter your password to unlock teen mode "
                                  "for the rest of today."));
    }
    enterPassword_->setText(texts.pick("输入密码", "Enter password"));
}

void TeenModeLockScreen::restyle()
{
    const AppThemeColors& colors = themeColorsOf(this);
    setTextColor(title_, colors.appBarText);
    setTextColor(text_, colors.secondaryText);
    enterPassword_->setStyleSheet(filledButtonStyle(brandAccentColor()));
    update();
}

void TeenModeLockScreen::paintEvent(QPaintEvent*)
{
    // Opaque: nothing of the app shows through.
    QPainter painter(this);
    painter.fillRect(rect(), themeColorsOf(this).pageBackground);
}

}  // namespace quillo
