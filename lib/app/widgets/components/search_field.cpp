/*
 * Draws a rounded search bar that holds a frameless line edit between a search symbol and an
 * optional suffix widget. The constructor builds the parts from the options, and layoutParts
 * places them again on each resize, with suffixArea deciding where the text ends. Text changes go
 * out through onChanged. In read-only mode the line edit is only a button face, and left clicks on
 * it or on the field around it call onTap. applyColors runs at construction and on each palette
 * change.
 */
#include "lib/app/widgets/components/search_field.h"

#include "lib/app/widgets/components/component_symbols.h"
#include "lib/app/widgets/components/component_theme.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace quillo {

SearchField::SearchField(SearchFieldOptions options, QWidget* parent) : QWidget(parent), options_(std::move(options))
{
    setObjectName(QStringLiteral("searchField"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("searchFieldInput"));
    edit_->setFrame(false);
    edit_->setPlaceholderText(options_.hint);
    edit_->setFont(appFont(kTextPixelSize));
    edit_->setTextMargins(0, 0, 0, 0);
    if (options_.suffix) {
        // Held in a QPointer, so a suffix deleted elsewhere turns null and suffixArea reserves no
        // room at the next layout. setParent hides a widget, hence the show.
        suffix_ = options_.suffix;
        suffix_->setParent(this);
        suffix_->show();
    }
    if (options_.readOnly) {
        // A button that opens the search page: no caret, no input method.
        edit_->setReadOnly(true);
        edit_->setFocusPolicy(Qt::NoFocus);
        edit_->setAttribute(Qt::WA_InputMethodEnabled, false);
        edit_->setCursor(Qt::PointingHandCursor);
        setCursor(Qt::PointingHandCursor);
        // The line edit takes the clicks that land on it, so mouseReleaseEvent would miss them
        // without this filter.
        edit_->installEventFilter(this);
    }
    // textChanged also fires for setText, so onChanged hears changes made by code as well as
    // typing.
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (options_.onChanged)
            options_.onChanged(text);
    });
    applyColors();
    layoutParts();
}

void SearchField::setHint(const QString& hint)
{
    options_.hint = hint;
    edit_->setPlaceholderText(hint);
}

QRect SearchField::iconArea() const
{
    return QRect(0, 0, kIconAreaWidth, height());
}

QRect SearchField::iconRect() const
{
    const QRect area = iconArea();
    // Centres 18 in 42 × 44, which puts the symbol's box at (12, 13).
    return QRect(area.left() + (area.width() - kIconSize) / 2, (height() - kIconSize) / 2, kIconSize, kIconSize);
}

QRect SearchField::suffixArea() const
{
    if (!suffix_)
        return QRect();
    // A suffix that asks for 20 still gets 36; one that asks for 60 gets 60.
    const int width = std::max(kSuffixMinWidth, suffix_->sizeHint().width());
    return QRect(this->width() - width, 0, width, height());
}

QSize SearchField::sizeHint() const
{
    return QSize(240, kHeight);
}

QSize SearchField::minimumSizeHint() const
{
    // 42 + 36 + 24 = 102 with a suffix, 66 without, so 24 remain for the text.
    return QSize(kIconAreaWidth + (suffix_ ? kSuffixMinWidth : 0) + 24, kHeight);
}

void SearchField::layoutParts()
{
    const QRect suffix = suffixArea();
    const int right = suffix.isNull() ? width() : suffix.left();
    // At width 300 with a 36-wide suffix area, right is 264 and the text gets 222. The lower bound
    // of 0 keeps a very narrow field from producing a negative width.
    edit_->setGeometry(kIconAreaWidth, 0, std::max(0, right - kIconAreaWidth), height());
    if (suffix_) {
        const QSize hint = suffix_->sizeHint().boundedTo(suffix.size());
        suffix_->setGeometry(suffix.left() + (suffix.width() - hint.width()) / 2, (height() - hint.height()) / 2,
                             hint.width(), hint.height());
    }
}

void SearchField::applyColors()
{
    const AppThemeColors& colors = themeColorsOf(this);
    // No border in any state and no padding: the field's own fill shows.
    setThemedStyleSheet(edit_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0px;"
                              " color: %1; }")
            .arg(themed.searchText.name());
    });
    // The style sheet sets only the text colour; the placeholder and the selection take theirs
    // from this palette.
    QPalette palette = edit_->palette();
    palette.setColor(QPalette::Text, colors.searchText);
    palette.setColor(QPalette::PlaceholderText, colors.searchIcon);
    palette.setColor(QPalette::Highlight, colors.primary);
    edit_->setPalette(palette);
}

void SearchField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.searchFill);
    painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
    drawSearchSymbol(painter, QRectF(iconRect()), colors.searchIcon);
}

void SearchField::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

void SearchField::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Focus is taken on the first show only, so a field that is hidden and shown again does not
    // pull it back.
    if (options_.autofocus && !options_.readOnly && !focusedOnce_) {
        focusedOnce_ = true;
        edit_->setFocus(Qt::OtherFocusReason);
    }
}

void SearchField::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

bool SearchField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_ && options_.readOnly && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            if (options_.onTap)
                options_.onTap();
            // Swallowed here, so the line edit never sees the release that was handled as a tap.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SearchField::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (options_.readOnly) {
        if (options_.onTap)
            options_.onTap();
        return;
    }
    // A click beside the text, such as on the symbol, still starts typing.
    edit_->setFocus(Qt::MouseFocusReason);
}

}  // namespace quillo
