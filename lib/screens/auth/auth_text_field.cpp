/*
 * Draws and runs the rounded one-line input of the auth screens, together with its password and
 * phone variants and the dial code button. The outer widget paints the fill and outline while a
 * frameless line edit inside it holds the text, the focus and the echo mode. That echo mode is the
 * one record of whether the text is hidden: the eye button reads it back each time it paints.
 * Clicks on the eye or the dial code go out through callbacks, and the owner answers by calling
 * setObscured or setCountry, which repaint what depends on the new state.
 */
#include "lib/screens/auth/auth_text_field.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/screens/auth/auth_symbols.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

namespace quillo {
namespace {

constexpr int kSymbolSize = 20;

// A symbol drawn in the secondary colour before the text.
class SymbolView : public QWidget {
public:
    using Draw = void (*)(QPainter&, const QRectF&, const QColor&);

    // The widget is 28 wide but draws in the left 20, so 8 blank pixels plus the row's spacing of
    // 6 leave 14 between symbol and text.
    SymbolView(Draw draw, QWidget* parent) : QWidget(parent), draw_(draw)
    {
        setFixedSize(kSymbolSize + 8, kSymbolSize);
        // A click on the symbol falls through to the field behind it, whose mousePressEvent then
        // focuses the text.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        draw_(painter, QRectF(0, 0, kSymbolSize, kSymbolSize), themeColorsOf(this).secondaryText);
    }

private:
    Draw draw_;
};

class EyeButton : public QAbstractButton {
public:
    // The state is asked for through a callback rather than stored, so the drawn eye can't drift
    // from the field's echo mode; a change needs just a repaint.
    EyeButton(std::function<bool()> obscured, QWidget* parent) : QAbstractButton(parent), obscured_(std::move(obscured))
    {
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Centres the symbol: in the 40 by 40 button, (40 - 20) / 2 leaves 10 blank pixels on each
        // side as extra click area.
        const QRectF box((width() - kSymbolSize) / 2.0, (height() - kSymbolSize) / 2.0, kSymbolSize, kSymbolSize);
        // Visibility while the text is hidden, crossed out while it shows.
        drawEyeSymbol(painter, box, themeColorsOf(this).secondaryText, !obscured_());
    }

private:
    std::function<bool()> obscured_;
};

}  // namespace

AuthTextField::AuthTextField(const QString& hint, QWidget* prefix, QAbstractButton* suffix, bool obscured,
                             AuthKeyboard keyboard, QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), keyboard_(keyboard)
{
    setObjectName(QStringLiteral("authTextField"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    edit_->setObjectName(QStringLiteral("authTextFieldInput"));
    edit_->setFrame(false);
    edit_->setFont(appFont(16));
    edit_->setPlaceholderText(hint);
    edit_->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
    switch (keyboard) {
    case AuthKeyboard::Text: break;
    case AuthKeyboard::Phone: edit_->setInputMethodHints(Qt::ImhDialableCharactersOnly); break;
    case AuthKeyboard::Number: edit_->setInputMethodHints(Qt::ImhDigitsOnly); break;
    }
    // Focus moves on the line edit, not on this widget, so the field has to watch the edit's
    // events to know when to redraw its outline.
    edit_->installEventFilter(this);

    auto* layout = new QHBoxLayout(this);
    // A suffix button brings its own blank edge, so the right margin shrinks: with the 40 pixel
    // eye button, 6 + 10 puts the symbol 16 from the field's edge, close to the plain 14.
    layout->setContentsMargins(14, 0, suffix ? 6 : 14, 0);
    layout->setSpacing(6);
    if (prefix)
        layout->addWidget(prefix);
    layout->addWidget(edit_, 1);
    if (suffix)
        layout->addWidget(suffix);
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, &AuthTextField::applyColors);
    applyColors();
}

// Changes the echo mode first, since isObscured and therefore the eye's painting read it. The text
// itself is kept.
void AuthTextField::setObscured(bool obscured)
{
    edit_->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
    // The suffix (the eye) shows the state too.
    update();
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
        button->update();
}

void AuthTextField::setErrorMarked(bool marked)
{
    if (error_ == marked)
        return;
    error_ = marked;
    update();
}

void AuthTextField::applyColors()
{
    const AppThemeColors& colors = themeColorsOf(this);
    setThemedStyleSheet(edit_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0px;"
                              " color: %1; }")
            .arg(themed.searchText.name());
    });
    // The style sheet names just the text colour; the placeholder and selection colours are given
    // through the palette.
    QPalette palette = edit_->palette();
    palette.setColor(QPalette::Text, colors.searchText);
    palette.setColor(QPalette::PlaceholderText, colors.searchIcon);
    palette.setColor(QPalette::Highlight, colors.primary);
    edit_->setPalette(palette);
    update();
}

// Repaints on both gaining and losing focus, because isOutlined depends on it. The event is passed
// on, so the line edit still handles it.
bool AuthTextField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

// Reached by presses on the parts the line edit doesn't cover, such as the margins or the lock, so
// the whole box acts as the input.
void AuthTextField::mousePressEvent(QMouseEvent* event)
{
    edit_->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void AuthTextField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    // The outline is 1.5 wide and centred on its path, so an inset of half that, 0.75, keeps its
    // outer edge inside the widget instead of being cut off.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    QPen outline(Qt::NoPen);
    // The error is tested first because isOutlined is also true for a marked error; in the other
    // order the error colour would never show. With neither error nor focus the pen stays off and
    // the fill alone is drawn.
    if (error_)
        outline = QPen(colors.error, 1.5);
    else if (isOutlined())
        outline = QPen(colors.primary, 1.5);
    painter.setPen(outline);
    painter.setBrush(colors.searchFill);
    painter.drawRoundedRect(box, kRadius, kRadius);
}

PhoneNumberField::PhoneNumberField(QWidget* countryPrefix, QWidget* parent)
    : AuthTextField(appTextsOf().pick("请输入手机号", "Enter phone number"), countryPrefix, nullptr, false,
                    AuthKeyboard::Phone, parent)
{
    setObjectName(QStringLiteral("phoneNumberField"));
}

// The base is built without prefix and suffix because the lock and the eye need this object as
// parent and, for the eye, its isObscured. They are added to the finished row afterwards. A click
// on the eye just calls the toggle, which may be empty; the text stays hidden or visible until
// setObscured is called.
PasswordField::PasswordField(const QString& hint, bool obscured, std::function<void()> toggle, QWidget* parent)
    : AuthTextField(hint, nullptr, nullptr, obscured, AuthKeyboard::Text, parent), eye_(nullptr)
{
    setObjectName(QStringLiteral("passwordField"));
    auto* lock = new SymbolView(&drawLockSymbol, this);
    lock->setObjectName(QStringLiteral("passwordLock"));
    eye_ = new EyeButton([this] { return isObscured(); }, this);
    eye_->setObjectName(QStringLiteral("passwordEyeButton"));
    // The cast relies on the base constructor having installed a QHBoxLayout; changing the layout
    // type there means changing this too.
    auto* row = static_cast<QHBoxLayout*>(layout());
    row->insertWidget(0, lock);
    row->addWidget(eye_);
    // The base saw no suffix and set a right margin of 14, so the narrower margin for a button is
    // set again here.
    row->setContentsMargins(14, 0, 6, 0);
    connect(eye_, &QAbstractButton::clicked, this, [toggle = std::move(toggle)] {
        if (toggle)
            toggle();
    });
}

CountryCodeButton::CountryCodeButton(CountryOption country, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), country_(std::move(country))
{
    setObjectName(QStringLiteral("countryCodeButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(country_.dialCode);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

void CountryCodeButton::setCountry(const CountryOption& country)
{
    country_ = country;
    setAccessibleName(country_.dialCode);
    // A new dial code can be wider or narrower, for example "+1" against "+852", so the layout has
    // to ask sizeHint again.
    updateGeometry();
    update();
}

QSize CountryCodeButton::sizeHint() const
{
    const QFontMetrics metrics(appFont(16, QFont::Bold));
    // After the text come a gap of 4, the arrow of 14, then 8 + 1 + 4 for the space around the
    // divider: a 30 pixel code gives a width of 61. These numbers and the bold 16 font must match
    // paintEvent.
    return QSize(metrics.horizontalAdvance(country_.dialCode) + 4 + 14 + 8 + 1 + 4, AuthTextField::kHeight - 12);
}

void CountryCodeButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    const QFont font = appFont(16, QFont::Bold);
    painter.setFont(font);
    painter.setPen(colors.searchText);
    const int textWidth = QFontMetrics(font).horizontalAdvance(country_.dialCode);
    painter.drawText(QRect(0, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, country_.dialCode);
    drawDownArrowSymbol(painter, QRectF(textWidth + 4, (height() - 14) / 2.0, 14, 14), colors.secondaryText);
    // The half pixel centres the 1 wide line on a pixel column, so antialiasing doesn't smear it
    // over two: at width 61 it lies at 58.5 and fills column 58.
    const qreal divider = width() - 2.5;
    painter.setPen(QPen(colors.line, 1));
    painter.drawLine(QPointF(divider, height() * 0.25), QPointF(divider, height() * 0.75));
}

}  // namespace quillo
