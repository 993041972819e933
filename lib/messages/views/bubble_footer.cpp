/*
 * Lays out and paints two rows that go with a message bubble: a line of time, edited mark and send
 * state, and a wrapping set of reaction pills. In both classes layout() stores rectangles and
 * registers hit areas, and paintPart() draws into those rectangles while building the texts again.
 * The two steps are tied by position alone, so they must see the same message or the same plan.
 * New content therefore goes through invalidate(), while a new colour only asks for a repaint.
 */
#include "lib/messages/views/bubble_footer.h"

#include "lib/messages/views/message_painting.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quillo {

namespace {

constexpr int kEditedGap = 5;
constexpr int kPencilGap = 2;
constexpr int kPencilSize = 11;
constexpr int kStateGap = 3;

MessageSymbol symbolOf(SendStateSymbol symbol)
{
    switch (symbol) {
    case SendStateSymbol::Clock: return MessageSymbol::Clock;
    case SendStateSymbol::Check: return MessageSymbol::Check;
    case SendStateSymbol::DoubleCheck: return MessageSymbol::DoubleCheck;
    case SendStateSymbol::ErrorOutline: return MessageSymbol::ErrorOutline;
    }
    // A value without a case above is drawn as a check.
    return MessageSymbol::Check;
}

// Chips: the pill's padding, text sizes and the wrap spacing.
constexpr int kChipSidePadding = 6;
constexpr int kChipVerticalPadding = 2;
constexpr int kChipSpacing = 4;
constexpr int kChipRadius = 10;

QFont chipFont()
{
    return messageFont(13);
}

QFont moreChipFont()
{
    return messageFont(12, QFont::DemiBold);
}

}  // namespace

BubbleFooter::BubbleFooter(PartContext context, ChatMessage message, FooterVariant variant)
    : PaintedPart(std::move(context)), message_(std::move(message)), variant_(variant)
{
}

// The edited mark and the state icon may appear, vanish or change width with the new message, so a
// repaint alone would draw into stale rectangles.
void BubbleFooter::setMessage(ChatMessage message)
{
    message_ = std::move(message);
    invalidate();
}

// An empty value brings back footerColor(). No rectangle depends on the colour, so the layout is
// kept.
void BubbleFooter::setColorOverride(std::optional<QColor> color)
{
    colorOverride_ = color;
    requestRepaint();
}

qreal BubbleFooter::textPixelSize() const
{
    if (variant_ == FooterVariant::Album) {
        return 10.5;
    }
    return 11;
}

int BubbleFooter::iconSize() const
{
    if (variant_ == FooterVariant::Album) {
        return 13;
    }
    return 14;
}

// The time is at index 0 and the edited mark, if shown, at index 1; layout() and paintPart() read
// them by these positions. The list is never empty.
QStringList BubbleFooter::shownTexts() const
{
    QStringList texts{footerTimeText(message_->createdAt, context().texts)};
    const bool editedShown = variant_ == FooterVariant::Standard || variant_ == FooterVariant::Media;
    if (editedShown && message_->editedAt().has_value()) {
        texts.append(editedMarkText(message_, context().texts));
    }
    return texts;
}

// Without a value the row has no icon, no hit area and no state text in the accessible name.
std::optional<SendStateLook> BubbleFooter::shownSendState() const
{
    if (!footerShowsSendState(message_, variant_)) {
        return std::nullopt;
    }
    return sendStateLook(message_->sendState, context().texts);
}

QString BubbleFooter::accessibleName() const
{
    QStringList parts = shownTexts();
    if (const auto state = shownSendState()) {
        parts.append(state->text);
    }
    return parts.join(QStringLiteral(", "));
}

// The given width is ignored: the row is as wide as its contents and neither wraps nor elides.
QSize BubbleFooter::layout(int)
{
    const QFont font = messageFont(textPixelSize());
    const QFontMetrics metrics(font);
    const QStringList texts = shownTexts();
    // The icon size counts even when no state is shown, so the row keeps its height when the icon
    // comes or goes.
    const int height = std::max(metrics.height(), iconSize());
    int x = 0;
    timeRect_ = QRect(x, 0, metrics.horizontalAdvance(texts.first()), height);
    // QRect::right() is the last pixel inside, so + 1 gives the first free one. With a time 30 px
    // wide x becomes 30, the pencil covers 35 to 45 and the edited text starts at 48.
    x = timeRect_.right() + 1;
    // Cleared on each pass, because paintPart() takes a null rectangle to mean that the piece is
    // not shown.
    pencilRect_ = QRect();
    editedRect_ = QRect();
    if (texts.size() > 1) {
        x += kEditedGap;
        if (variant_ == FooterVariant::Standard) {
            pencilRect_ = QRect(x, (height - kPencilSize) / 2, kPencilSize, kPencilSize);
            x = pencilRect_.right() + 1 + kPencilGap;
        }
        editedRect_ = QRect(x, 0, metrics.horizontalAdvance(texts.at(1)), height);
        x = editedRect_.right() + 1;
    }
    stateRect_ = QRect();
    if (const auto state = shownSendState()) {
        x += kStateGap;
        stateRect_ = QRect(x, (height - iconSize()) / 2, iconSize(), iconSize());
        x = stateRect_.right() + 1;
        // The other variants get no tooltip, but the accessible name below is set for them too.
        const bool tooltip = variant_ == FooterVariant::Standard || variant_ == FooterVariant::InviteCard;
        HitArea area;
        area.rect = stateRect_;
        if (tooltip) {
            area.tooltip = state->text;
        }
        area.accessibleName = state->text;
        area.role = QAccessible::Graphic;
        area.key = QStringLiteral("sendState");
        addHitArea(std::move(area));
    }
    return QSize(x, height);
}

void BubbleFooter::paintPart(QPainter& painter)
{
    const QColor base = colorOverride_.value_or(footerColor(context()));
    painter.setFont(messageFont(textPixelSize()));
    painter.setPen(base);
    const QStringList texts = shownTexts();
    painter.drawText(timeRect_, Qt::AlignLeft | Qt::AlignVCenter, texts.first());
    if (!pencilRect_.isNull()) {
        drawMessageSymbol(painter, pencilRect_, MessageSymbol::Pencil, base);
    }
    if (!editedRect_.isNull()) {
        painter.setPen(base);
        painter.drawText(editedRect_, Qt::AlignLeft | Qt::AlignVCenter, texts.at(1));
    }
    // The state is worked out now and the rectangle comes from the last layout; both are needed,
    // so a state without a place is not drawn.
    if (const auto state = shownSendState(); state && !stateRect_.isNull()) {
        // Accent and red replace the base colour, even an override; any other tint keeps it.
        QColor tint = base;
        if (state->tint == SendStateTint::Accent) {
            tint = kMessageAccent;
        } else if (state->tint == SendStateTint::Red) {
            tint = kMessageErrorRed;
        }
        drawMessageSymbol(painter, stateRect_, symbolOf(state->symbol), tint);
    }
}

// Only the plan is kept, not the full list, so the limit is stored for setReactions() to plan
// again with it.
BubbleReactionChips::BubbleReactionChips(PartContext context, QList<ReactionSummary> reactions, TapAction onTap,
                                         int limit)
    : PaintedPart(std::move(context)), onTap_(std::move(onTap)), limit_(limit),
      plan_(reactionChipsPlan(reactions, limit))
{
}

void BubbleReactionChips::setReactions(QList<ReactionSummary> reactions)
{
    plan_ = reactionChipsPlan(reactions, limit_);
    invalidate();
}

// The index of a text is also the index of its reaction in plan_.chips, except for the more chip,
// which the other methods recognise by its last place.
QStringList BubbleReactionChips::chipTexts() const
{
    QStringList texts;
    for (const ReactionSummary& reaction : plan_.chips) {
        texts.append(reactionChipText(reaction));
    }
    if (plan_.moreCount > 0) {
        texts.append(moreReactionsText(plan_.moreCount));
    }
    return texts;
}

// Fills lines from the left and starts a new one when a chip does not fit. With a width of 100 and
// chips of 40, 40 and 30 px, the first two stand at 0 and 44; the third would end at 88 + 30 =
// 118, so it wraps to 0.
QSize BubbleReactionChips::layout(int width)
{
    chipRects_.clear();
    const QStringList texts = chipTexts();
    if (texts.isEmpty()) {
        return QSize(0, 0);
    }
    const QFontMetrics chipMetrics(chipFont());
    const QFontMetrics moreMetrics(moreChipFont());
    const int chipHeight = chipMetrics.height() + 2 * kChipVerticalPadding;
    int x = 0;
    int y = 0;
    int widest = 0;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const bool more = plan_.moreCount > 0 && i == texts.size() - 1;
        const QFontMetrics& metrics = more ? moreMetrics : chipMetrics;
        const int chipWidth = metrics.horizontalAdvance(texts.at(i)) + 2 * kChipSidePadding;
        // The x > 0 test keeps a chip wider than the whole width on its current line instead of
        // leaving an empty line above it.
        if (x > 0 && x + chipWidth > width) {
            x = 0;
            y += chipHeight + kChipSpacing;
        }
        const QRect rect(x, y, chipWidth, chipHeight);
        chipRects_.push_back(rect);
        widest = std::max(widest, rect.right() + 1);
        x += chipWidth + kChipSpacing;

        HitArea area;
        area.rect = rect;
        // Without an action the chips keep their names and role but get neither a tap handler nor
        // the hand cursor.
        if (onTap_) {
            std::optional<QString> emoji;
            if (!more) {
                emoji = plan_.chips.at(i).emoji;
            }
            // The emoji is captured by value, so the tap does not look into plan_ again; the more
            // chip passes an empty optional.
            area.onTap = [this, emoji](const TapContext&) { onTap_(emoji); };
            area.cursor = Qt::PointingHandCursor;
        }
        area.accessibleName = texts.at(i);
        area.role = QAccessible::Button;
        // The prefix keeps an emoji's key apart from the key of the more chip.
        area.key = more ? QStringLiteral("more") : QStringLiteral("chip:") + plan_.chips.at(i).emoji;
        addHitArea(std::move(area));
    }
    // Room for the soft shadow below the last line.
    return QSize(widest, y + chipHeight + 2);
}

void BubbleReactionChips::paintPart(QPainter& painter)
{
    const QStringList texts = chipTexts();
    const int shadowAlpha = context().isDark() ? 89 : 36;
    for (size_t i = 0; i < chipRects_.size(); ++i) {
        const QRectF rect = chipRects_[i];
        // The shadow: 2 px down, blurred by about 6 px, drawn as fading rings.
        painter.setPen(Qt::NoPen);
        // The widest and faintest ring comes first, and the overlaps darken towards the pill: the
        // alphas are 22, 29 and 44 in the dark theme, 9, 12 and 18 in the light one.
        for (int ring = 3; ring >= 1; --ring) {
            QColor shade(0, 0, 0, shadowAlpha / (ring + 1));
            painter.setBrush(shade);
            const qreal grow = ring;
            painter.drawRoundedRect(rect.translated(0, 2).adjusted(-grow, -grow / 2, grow, grow), kChipRadius + grow,
                                    kChipRadius + grow);
        }
        // The pill is white in both themes, which is why the text colour below is fixed as well.
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(rect, kChipRadius, kChipRadius);
        const bool more = plan_.moreCount > 0 && static_cast<qsizetype>(i) == texts.size() - 1;
        painter.setFont(more ? moreChipFont() : chipFont());
        painter.setPen(QColor(0x1F, 0x23, 0x29));
        painter.drawText(rect, Qt::AlignCenter, texts.at(static_cast<qsizetype>(i)));
    }
}

}  // namespace quillo
