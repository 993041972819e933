/*
 * Draws the pinned message bar and turns clicks into the config's callbacks, with state_ holding
 * which message shows. Both setConfig() and a completed tap end in applyTexts(), which refreshes
 * the accessible texts, the height and the picture. The height comes from the wrapped snippet,
 * which depends on the width, so resizing measures it again. paintEvent() wraps the text once more
 * through the same snippetLines(), which keeps the drawn lines and the measured height in step.
 */
#include "lib/screens/chats/chat/pinned_messages_bar.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/screens/chats/chat/chat_symbols.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>

namespace quillo {
namespace {

constexpr int kPadV = 8;
constexpr int kPadLeft = 12;
constexpr int kStripeW = 3;
constexpr int kPinBox = 18;
constexpr int kGap = 8;
constexpr int kUnpinW = 40;
const QColor kAccent(0x17, 0x7E, 0xFE);

QFont titleFont()
{
    return appFont(13, QFont::Bold);
}

QFont lineFont()
{
    return appFont(13);
}

// A push-pin: the head, the collar and the needle, leaning right.
void drawPin(QPainter& painter, const QRectF& box, const QColor& color)
{
    // Sizes are fractions of the box, with the origin at its centre. The saved state keeps the
    // shift and the 30 degree turn away from the text painted later.
    painter.save();
    painter.translate(box.center());
    painter.rotate(30);
    const qreal s = box.width();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(-s * 0.18, -s * 0.45, s * 0.36, s * 0.34), s * 0.06, s * 0.06);
    painter.drawRect(QRectF(-s * 0.3, -s * 0.13, s * 0.6, s * 0.1));
    // In the 18 pixel box the needle is 18 * 0.08 = 1.44 wide; the floor of 1.2 counts for boxes
    // under 15.
    painter.setPen(QPen(color, std::max(1.2, s * 0.08), Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(0, -s * 0.03), QPointF(0, s * 0.45));
    painter.restore();
}

}  // namespace

PinnedMessagesBar::PinnedMessagesBar(PinnedMessagesBarConfig config, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pinnedMessagesBar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    unpin_ = new ChatSymbolButton(ChatSymbol::Close, 18, this);
    unpin_->setObjectName(QStringLiteral("pinnedMessagesBarUnpin"));
    unpin_->setCursor(Qt::PointingHandCursor);
    connect(unpin_, &QAbstractButton::clicked, this, [this] {
        const std::optional<ChatMessage> shown = state_.current();
        if (shown && config_.onUnpin)
            config_.onUnpin(*shown);
    });
    new TextsWatcher(this, [this] { applyTexts(); });
    setConfig(std::move(config));
}

void PinnedMessagesBar::setConfig(PinnedMessagesBarConfig config)
{
    config_ = std::move(config);
    // Comes before applyTexts(), which reads the title and the snippet from state_.
    state_.setMessages(config_.messages);
    unpin_->setVisible(static_cast<bool>(config_.onUnpin));
    applyTexts();
}

QString PinnedMessagesBar::title() const
{
    return state_.title(appTextsOf(this));
}

QString PinnedMessagesBar::snippet() const
{
    const std::optional<ChatMessage> shown = state_.current();
    return shown ? pinnedSnippet(*shown, appTextsOf(this)) : QString();
}

void PinnedMessagesBar::applyTexts()
{
    const QString unpin = appTextsOf(this).pick("取消置顶", "Unpin");
    unpin_->setToolTip(unpin);
    unpin_->setAccessibleName(unpin);
    setAccessibleName(title());
    setAccessibleDescription(snippet());
    updateHeight();
    update();
}

int PinnedMessagesBar::textWidth() const
{
    // Adds up to 49, the same left edge paintEvent() works out for the text. A bar 400 wide leaves
    // 311 with the unpin button and 339 without.
    const int left = kPadLeft + kStripeW + kGap + kPinBox + kGap;
    const int right = config_.onUnpin ? kUnpinW : kPadLeft;
    return std::max(0, width() - left - right);
}

QStringList PinnedMessagesBar::snippetLines() const
{
    QString text = snippet();
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const int width = textWidth();
    if (text.isEmpty() || width <= 0)
        return {text};
    QTextLayout layout(text, lineFont());
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(width);
    // This line is only a test for text left over after the first; it is invalid when everything
    // fitted. The second line shown is all the rest, shortened with an ellipsis, so there are at
    // most two.
    QTextLine second = layout.createLine();
    layout.endLayout();
    if (!second.isValid())
        return {text};
    const QString rest = text.mid(first.textLength());
    return {text.left(first.textLength()).trimmed(), QFontMetrics(lineFont()).elidedText(rest, Qt::ElideRight, width)};
}

void PinnedMessagesBar::updateHeight()
{
    if (state_.messages().isEmpty()) {
        setFixedHeight(0);
        return;
    }
    const int lines = static_cast<int>(snippetLines().size());
    // The extra pixel is the dividing line at the bottom. With both fonts 18 pixels high, one
    // snippet line gives 8 + 18 + 18 + 8 + 1 = 53 and two give 71.
    setFixedHeight(kPadV + QFontMetrics(titleFont()).height() + lines * QFontMetrics(lineFont()).height() + kPadV + 1);
}

QSize PinnedMessagesBar::sizeHint() const
{
    return QSize(400, height());
}

void PinnedMessagesBar::resizeEvent(QResizeEvent*)
{
    // The lines depend on the width, so the height follows it.
    updateHeight();
    // maximumHeight() is the height updateHeight() has just fixed. The button leaves the dividing
    // line free, and max() keeps its height from going negative when the list is empty.
    unpin_->setGeometry(width() - kUnpinW, 0, kUnpinW, std::max(0, maximumHeight() - 1));
}

void PinnedMessagesBar::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
}

void PinnedMessagesBar::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared before the checks, so a release outside the bar cancels the tap and leaves nothing
    // for the next one.
    const bool wasPressed = pressed_;
    pressed_ = false;
    if (!wasPressed || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    const std::optional<ChatMessage> shown = state_.current();
    if (!shown)
        return;
    // The tap action sees the message shown; the host may rebuild or drop
    // the bar in it.
    QPointer<PinnedMessagesBar> alive(this);
    if (config_.onTap)
        config_.onTap(*shown);
    if (!alive)
        return;
    // The next snippet may take a different number of lines, so applyTexts() measures again after
    // the step.
    state_.tap();
    applyTexts();
}

void PinnedMessagesBar::paintEvent(QPaintEvent*)
{
    if (state_.messages().isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    painter.fillRect(rect(), colors.surface);
    painter.fillRect(QRect(0, height() - 1, width(), 1), colors.line);
    // For a bar 53 high this is 36: the stripe spans the title and the snippet, without the
    // padding.
    const int inner = height() - 1 - 2 * kPadV;
    painter.setPen(Qt::NoPen);
    painter.setBrush(kAccent);
    painter.drawRoundedRect(QRectF(kPadLeft, kPadV, kStripeW, inner), 1.5, 1.5);
    const int pinLeft = kPadLeft + kStripeW + kGap;
    drawPin(painter, QRectF(pinLeft, (height() - 1 - kPinBox) / 2.0, kPinBox, kPinBox), kAccent);

    const int left = pinLeft + kPinBox + kGap;
    const int width = textWidth();
    const QFontMetrics titleMetrics(titleFont());
    const QFontMetrics lineMetrics(lineFont());
    painter.setFont(titleFont());
    painter.setPen(kAccent);
    painter.drawText(QRect(left, kPadV, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(title(), Qt::ElideRight, width));
    painter.setFont(lineFont());
    painter.setPen(colors.appBarText);
    int y = kPadV + titleMetrics.height();
    for (const QString& line : snippetLines()) {
        painter.drawText(QRect(left, y, width, lineMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineMetrics.height();
    }
}

}  // namespace quillo
