/*
 * Draws a page with a top bar holding a back button and a title, and places the body below it. The
 * title is painted straight onto the page, while the button is a child widget whose click runs
 * goBack(). resizeEvent() positions both children, and titleRect() derives the title's place from
 * the button's geometry.
 */
#include "lib/app/widgets/components/app_back_button.h"

#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/components/component_symbols.h"
#include "lib/app/widgets/components/component_theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace quillo {
namespace {

QFont titleFont()
{
    return appFont(AppBackButton::kTitlePixelSize, QFont::Bold);
}

}  // namespace

BackChevronButton::BackChevronButton(QWidget* parent) : QAbstractButton(parent)
{
    setFixedSize(44, 44);
    setCursor(Qt::PointingHandCursor);
    // Tab can reach the button, but a click does not take the focus from another widget.
    setFocusPolicy(Qt::TabFocus);
}

void BackChevronButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Centres the symbol: in the 44 px button an 18 px chevron starts at (44 - 18) / 2 = 13.
    const int side = AppBackButton::kChevronSize;
    drawChevronLeftSymbol(painter, QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side),
                          themeColorsOf(this).appBarText);
}

AppBackButton::AppBackButton(QString title, QWidget* body, QString fallbackRoute, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), body_(body), fallbackRoute_(std::move(fallbackRoute))
{
    setObjectName(QStringLiteral("appBackButtonPage"));
    back_ = new BackChevronButton(this);
    back_->setObjectName(QStringLiteral("appBackButton"));
    back_->setAccessibleName(QStringLiteral("back"));
    connect(back_, &QAbstractButton::clicked, this, &AppBackButton::goBack);
    if (body_)
        body_->setParent(this);
}

// The title has no widget of its own, so a repaint is enough to show the new text.
void AppBackButton::setTitle(const QString& title)
{
    if (title == title_)
        return;
    title_ = title;
    update();
}

void AppBackButton::goBack()
{
    if (routerCanPop())
        routerPopIfPossible();
    else
        goToLocation(fallbackRoute_);
}

QRect AppBackButton::titleRect() const
{
    // QRect::right() is left + width - 1, hence the + 1; the 4 is the gap to the text. With the
    // button at x = 4 and 44 wide, the title starts at 52, and a 400 px page leaves it 400 - 52 -
    // 16 = 332.
    const int left = back_->geometry().right() + 1 + 4;
    return QRect(left, 0, std::max(0, width() - left - 16), kBarHeight);
}

void AppBackButton::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    back_->move(4, (kBarHeight - back_->height()) / 2);
    if (body_)
        body_->setGeometry(0, kBarHeight, width(), std::max(0, height() - kBarHeight));
}

void AppBackButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const AppThemeColors& colors = themeColorsOf(this);
    painter.fillRect(rect(), colors.pageBackground);
    painter.setFont(titleFont());
    painter.setPen(colors.appBarText);
    // Measured with the same font that is painted and cut to the same rectangle, so a long title
    // ends in an ellipsis inside the bar.
    const QString shown = QFontMetrics(titleFont()).elidedText(title_, Qt::ElideRight, titleRect().width());
    painter.drawText(titleRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

}  // namespace quillo
