/*
 * Draws a pill of quick emoji with an add button at its end and reports each pick through one
 * callback. The constants give the size at full scale; sizeHint() narrows the bar to its window,
 * layoutRow() fits the buttons to the width the bar really has, and each button works out its
 * drawing scale from its own width. An emoji button calls onPick_ directly, while the add button
 * goes through openAddReactionSheet(), which waits for the sheet to close and then passes on its
 * result.
 */
#include "lib/screens/chats/chat/quick_reaction_bar.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/bottom_sheet.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/screens/chats/chat/add_reaction_sheet.h"
#include "lib/screens/chats/chat/reactions_model.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <memory>

namespace quillo {
namespace {

constexpr int kButton = 40;
constexpr int kGap = 2;
constexpr int kPadding = 4;
constexpr int kRadius = 26;
constexpr int kEmojiPx = 24;
constexpr int kPlusPx = 18;
// Taken once from the window's width, so it covers both sides together.
constexpr int kWindowMargin = 24;

// The scale a parent applies by giving the bar less than its natural width.
qreal scaleOf(const QWidget* button)
{
    // A button laid out 30 pixels wide gives 0.75, which makes its 24-pixel emoji 18; a wider
    // button does not enlarge it.
    return std::min<qreal>(1.0, button->width() / static_cast<qreal>(kButton));
}

void drawEmoji(QPainter& painter, const QRectF& box, const QString& emoji, int pixelSize, const QColor& color)
{
    // A button squeezed to no width would otherwise ask for a font of size 0.
    painter.setFont(appFont(std::max(1, pixelSize)));
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, emoji);
}

// The add button: a plus on the highlight disc.
class AddReactionButton : public QAbstractButton {
public:
    explicit AddReactionButton(QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("quickReactionAdd"));
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return {kButton, kButton}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal s = scaleOf(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(reactionHighlightColor(isDarkTheme(this)));
        painter.drawEllipse(QRectF(rect()));
        // Half the plus, from the centre to a tip: 9 pixels at full size, 4.5 at half.
        const qreal arm = kPlusPx * s / 2.0;
        const QPointF c = QRectF(rect()).center();
        painter.setPen(
            QPen(themeColorsOf(this).appBarText, std::max<qreal>(1.0, 2.0 * s), Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(c.x() - arm, c.y()), QPointF(c.x() + arm, c.y()));
        painter.drawLine(QPointF(c.x(), c.y() - arm), QPointF(c.x(), c.y() + arm));
    }
};

}  // namespace

QColor reactionHighlightColor(bool dark)
{
    return dark ? QColor(0x23, 0x28, 0x35) : QColor(0xED, 0xF2, 0xFB);
}

ReactionEmojiButton::ReactionEmojiButton(const QString& emoji, bool current, QWidget* parent)
    : QAbstractButton(parent), emoji_(emoji), current_(current)
{
    setObjectName(QStringLiteral("quickReactionEmoji"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(emoji);
}

void ReactionEmojiButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The current reaction has the full disc all the time; any other emoji gets a fainter one only
    // while it is held down.
    if (current_ || isDown()) {
        QColor fill = reactionHighlightColor(isDarkTheme(this));
        if (!current_)
            fill.setAlphaF(0.6);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(rect()));
    }
    drawEmoji(painter, QRectF(rect()), emoji_, qRound(kEmojiPx * scaleOf(this)), themeColorsOf(this).appBarText);
}

QuickReactionBar::QuickReactionBar(std::optional<QString> currentEmoji, std::function<void(const QString&)> onPick,
                                   QWidget* parent)
    : QWidget(parent), currentEmoji_(std::move(currentEmoji)), onPick_(std::move(onPick))
{
    setObjectName(QStringLiteral("quickReactionBar"));
    for (const QString& emoji : quickReactionEmojis()) {
        // The mark is fixed here, so a changed reaction needs a new bar. No button is marked when
        // the current emoji is not among the quick ones.
        auto* button = new ReactionEmojiButton(emoji, currentEmoji_ && *currentEmoji_ == emoji, this);
        connect(button, &QAbstractButton::clicked, this, [this, emoji] {
            if (onPick_)
                onPick_(emoji);
        });
        buttons_.append(button);
    }
    add_ = new AddReactionButton(this);
    connect(add_, &QAbstractButton::clicked, this, [this] {
        // The overlay under the sheet may close meanwhile; a pick made after
        // the bar is gone goes nowhere.
        QPointer<QuickReactionBar> guard(this);
        std::function<void(const QString&)> pick = [guard](const QString& emoji) {
            if (guard && guard->onPick_)
                guard->onPick_(emoji);
        };
        startDetached(openAddReactionSheet(this, currentEmoji_, std::move(pick)), QStringLiteral("QuickReactionBar"),
                      QStringLiteral("add reaction"));
    });
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 36));
    setGraphicsEffect(shadow);
    auto apply = [this] { add_->setToolTip(appTextsOf(this).pick("添加表情", "Add reaction")); };
    new TextsWatcher(this, apply);
    apply();
    resize(sizeHint());
    // Called directly because Qt holds back the resize event of a widget that is not yet shown;
    // the buttons would have no places until then.
    layoutRow();
}

int QuickReactionBar::naturalWidth()
{
    const int items = static_cast<int>(quickReactionEmojis().size()) + 1;
    // With six emoji and the add button: 7 * 40 + 6 * 2 + 2 * 4 = 300.
    return items * kButton + (items - 1) * kGap + 2 * kPadding;
}

qreal QuickReactionBar::contentScale() const
{
    return std::min<qreal>(1.0, width() / static_cast<qreal>(naturalWidth()));
}

QSize QuickReactionBar::sizeHint() const
{
    int width = naturalWidth();
    // A bar without a parent is its own window; its own width must not limit it, so it keeps the
    // natural one.
    const QWidget* top = window();
    if (top && top != this)
        width = std::min(width, std::max(0, top->width() - kWindowMargin));
    // Width and height shrink together: a window 264 wide leaves 240, a scale of 0.8, and the
    // height goes from 48 to 38.
    const qreal scale = width / static_cast<qreal>(naturalWidth());
    return {width, qRound((kButton + 2 * kPadding) * scale)};
}

void QuickReactionBar::resizeEvent(QResizeEvent*)
{
    layoutRow();
}

void QuickReactionBar::layoutRow()
{
    const qreal scale = contentScale();
    // The position is summed unrounded and rounded only for each button, so rounding errors do not
    // add up along the row. At a scale of 0.8 the first button starts at 3.2 and the next ones
    // follow 33.6 apart.
    qreal x = kPadding * scale;
    const qreal side = kButton * scale;
    const qreal y = (height() - side) / 2.0;
    QList<QAbstractButton*> all(buttons_.begin(), buttons_.end());
    all.append(add_);
    for (QAbstractButton* button : all) {
        button->setGeometry(qRound(x), qRound(y), qRound(side), qRound(side));
        x += side + kGap * scale;
    }
}

void QuickReactionBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At full size half the height, 24, is less than 26, so the ends are half circles.
    const qreal radius = std::min<qreal>(kRadius * contentScale(), height() / 2.0);
    const AppThemeColors& colors = themeColorsOf(this);
    painter.setPen(QPen(colors.line, 1));
    painter.setBrush(colors.surface);
    // The half-pixel inset puts the 1-pixel border on whole pixels, inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// Static, with its arguments held by value, so it can finish after the bar that started it has
// gone.
QCoro::Task<void> QuickReactionBar::openAddReactionSheet(QWidget* context, std::optional<QString> currentEmoji,
                                                         std::function<void(const QString&)> onPick)
{
    // The callback needs the sheet's pointer before the constructor has returned it. The shared
    // holder is filled right afterwards and turns null when the sheet is deleted.
    auto holder = std::make_shared<QPointer<AddReactionSheet>>();
    auto* content = new AddReactionSheet(currentEmoji, [holder](const QString& emoji) {
        if (*holder)
            closeBottomSheet(holder->data(), emoji);
    });
    *holder = content;
    BottomSheetOptions options;
    options.useRootNavigator = true;
    options.cornerRadius = 24;
    QWidget* host = overlayHostFor(context);
    // Without a host, or with one of no height, the default fraction stays and the division below
    // is not reached.
    if (host && host->height() > 0) {
        // Its content, at most 60 % of the window; the lists scroll inside.
        const int wanted = content->sizeHint().height() + options.margins.top() + options.margins.bottom();
        // With 800 pixels of height, 300 wanted gives 0.375, while 600 would give 0.75 and is held
        // at 0.6.
        options.heightFraction = std::min(0.6, wanted / static_cast<double>(host->height()));
    }
    QCoro::Task<QVariant> shown = showBottomSheet(context, content, options);
    const QVariant chosen = co_await std::move(shown);
    const QString emoji = chosen.toString();
    if (chosen.isValid() && !emoji.isEmpty() && onPick)
        onPick(emoji);
}

}  // namespace quillo
