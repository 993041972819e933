/*
 * Paints a fixed-height strip with a top line, an accent stripe, a title and a one-line preview,
 * beside a child close button. Text changes go through one method that refreshes the button's
 * label, the accessible texts and the painting together. The button is placed on resize, and
 * painting reserves the same width for it so the text never runs beneath.
 */
#include "lib/screens/chats/chat/edit_message_bar.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/screens/chats/chat/chat_symbols.h"

#include <QPainter>

namespace quillo {
namespace {

constexpr int kHeight = 44;
constexpr int kPadLeft = 12;
constexpr int kStripeW = 3;
constexpr int kStripeH = 28;
constexpr int kStripeGap = 9;
constexpr int kCloseW = 40;
const QColor kAccent(0x17, 0x7E, 0xFE);

}  // namespace

EditMessageBar::EditMessageBar(QString preview, std::function<void()> onCancelEdit, QWidget* parent)
    : QWidget(parent), preview_(std::move(preview)), onCancelEdit_(std::move(onCancelEdit))
{
    setObjectName(QStringLiteral("editMessageBar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The extra pixel is the line along the top, which makes the bar 45 pixels high with 44 for
    // the content.
    setFixedHeight(kHeight + 1);
    close_ = new ChatSymbolButton(ChatSymbol::Close, 18, this);
    close_->setObjectName(QStringLiteral("editMessageBarClose"));
    close_->setMinimumTapSize(QSize(kCloseW, kHeight));
    close_->setCursor(Qt::PointingHandCursor);
    connect(close_, &QAbstractButton::clicked, this, [this] {
        if (onCancelEdit_)
            onCancelEdit_();
    });
    new TextsWatcher(this, [this] { applyTexts(); });
    // Must follow the creation of the close button, which this call dereferences.
    applyTexts();
}

void EditMessageBar::setPreview(const QString& preview)
{
    preview_ = preview;
    applyTexts();
}

QString EditMessageBar::title() const
{
    return appTextsOf(this).pick("编辑消息", "Edit message");
}

void EditMessageBar::applyTexts()
{
    const QString close = appTextsOf(this).pick("关闭", "Close");
    close_->setToolTip(close);
    close_->setAccessibleName(close);
    setAccessibleName(title());
    // Assistive tools get the full preview, line breaks included, while the painted one is
    // flattened and elided.
    setAccessibleDescription(preview_);
    update();
}

QSize EditMessageBar::sizeHint() const
{
    return QSize(400, kHeight + 1);
}

void EditMessageBar::resizeEvent(QResizeEvent*)
{
    // Starts one pixel down to leave the top line uncovered; in a bar 400 wide the button begins
    // at x = 360.
    close_->setGeometry(width() - kCloseW, 1, kCloseW, kHeight);
}

void EditMessageBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    painter.fillRect(rect(), colors.surface);
    painter.fillRect(QRect(0, 0, width(), 1), colors.line);
    // The middle of the content below the line, 1 + 22 = 23, so the 28-pixel stripe runs from y =
    // 9 to 37.
    const double centre = 1 + kHeight / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(kAccent);
    painter.drawRoundedRect(QRectF(kPadLeft, centre - kStripeH / 2.0, kStripeW, kStripeH), 2, 2);

    const int left = kPadLeft + kStripeW + kStripeGap;
    // Text starts at 12 + 3 + 9 = 24, which leaves 336 pixels in a bar 400 wide; below 64 the
    // width is held at zero instead of going negative.
    const int textWidth = std::max(0, width() - kCloseW - left);
    const QFont titleFont = appFont(13, QFont::Bold);
    const QFont previewFont = appFont(13);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics previewMetrics(previewFont);
    // Centres both lines as one block: with line heights of 16 each, the title starts at 23 - 16 =
    // 7 and the preview at 23.
    const int top = int(centre) - (titleMetrics.height() + previewMetrics.height()) / 2;
    painter.setFont(titleFont);
    painter.setPen(kAccent);
    painter.drawText(QRect(left, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(title(), Qt::ElideRight, textWidth));
    painter.setFont(previewFont);
    painter.setPen(colors.secondaryText);
    // Works on a copy, so the stored preview keeps its line breaks.
    QString line = preview_;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    painter.drawText(QRect(left, top + titleMetrics.height(), textWidth, previewMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, previewMetrics.elidedText(line, Qt::ElideRight, textWidth));
}

}  // namespace quillo
