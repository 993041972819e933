/*
 * Lays out and paints a message's text with links, mentions and search hits, and folds long text
 * behind a control that expands it. New inputs or a fold change invalidate the part; layout then
 * rebuilds the text lines if they are out of date, works out the shown height and registers the
 * tap areas, and paintPart draws from what layout left behind. Offsets of pieces, formats and
 * lines all refer to the same content string, so they must be rebuilt together. The fold state
 * belongs to the view and survives new inputs.
 */
#include "lib/messages/views/message_text_view.h"

#include "lib/messages/message_links.h"
#include "lib/messages/views/message_painting.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTextLine>

#include <algorithm>
#include <cmath>

namespace quillo {

namespace {

constexpr qreal kLineHeightFactor = 1.45;
constexpr int kControlTopPadding = 2;

// Built on first use, because a QFont needs the application object and a global one would be
// created before it. Layout measures the control with this font and painting draws with it, so the
// label fits its rectangle.
const QFont& controlFont()
{
    static const QFont font = [] {
        QFont f = messageFont(14, QFont::Medium);
        f.setUnderline(true);
        return f;
    }();
    return font;
}

const QFontMetrics& controlMetrics()
{
    static const QFontMetrics metrics(controlFont());
    return metrics;
}

// Compares by position, so the same spans in another order count as a change.
bool sameSpans(const QList<MentionSpan>& a, const QList<MentionSpan>& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].start != b[i].start || a[i].end != b[i].end) {
            return false;
        }
    }
    return true;
}

}  // namespace

MessageTextInputs defaultMessageTextInputs(const PartContext& context, const QString& content, const QColor& textColor,
                                           const QColor& fillColor, const QColor& linkColor)
{
    MessageTextInputs inputs;
    inputs.content = content;
    inputs.bodyFont = messageFont(15);
    inputs.bodyColor = textColor;
    inputs.fillColor = fillColor;
    inputs.linkColor = linkColor;
    inputs.expandText = context.pick("展开", "See more");
    inputs.collapseText = context.pick("收起", "See less");
    const AppLocalizations texts = context.texts;
    inputs.onLink = [texts](const QString& target, const TapContext& tap) {
        // A weak pointer, since the check may run after the widget is gone. It answers false only
        // for a widget that still exists but is hidden.
        const QPointer<QWidget> view = tap.view;
        openMessageLink(target, texts, [view] { return view.isNull() || view->isVisible(); });
    };
    inputs.mentionFont = messageFont(15, QFont::Bold);
    inputs.mentionColor = linkColor;
    return inputs;
}

MessageTextView::MessageTextView(PartContext context, MessageTextInputs inputs)
    : PaintedPart(std::move(context)), inputs_(std::move(inputs)),
      foldAnimation_(*this, kFoldAnimationMs, PartAnimation::Frame::Relayout)
{
}

MessageTextView::~MessageTextView() = default;

void MessageTextView::setInputs(MessageTextInputs inputs)
{
    // Compared before the move below overwrites the old inputs. A changed onLink is not part of
    // either test: it is stored without a new layout, and the link handlers read it at tap time.
    const bool relayout = inputs.content != inputs_.content || inputs.bodyFont != inputs_.bodyFont ||
                          inputs.mentionFont != inputs_.mentionFont ||
                          !sameSpans(inputs.mentionSpans, inputs_.mentionSpans) ||
                          inputs.collapsedLines != inputs_.collapsedLines || inputs.expandText != inputs_.expandText ||
                          inputs.collapseText != inputs_.collapseText;
    const bool restyle = relayout || inputs.highlightQuery != inputs_.highlightQuery ||
                         inputs.bodyColor != inputs_.bodyColor || inputs.linkColor != inputs_.linkColor ||
                         inputs.mentionColor != inputs_.mentionColor || inputs.fillColor != inputs_.fillColor;
    inputs_ = std::move(inputs);
    if (!restyle) {
        return;
    }
    // Hits are drawn bold, which moves the lines' breaks; the layout is
    // rebuilt for them too but the size only changes with the text itself.
    textDirty_ = true;
    invalidate();
}

void MessageTextView::setExpanded(bool expanded)
{
    if (expanded == expanded_) {
        return;
    }
    // Read before the flag flips, while size() still holds the old height. During a running fold
    // that is the height in between, so a reversed fold continues from there instead of jumping.
    animateFromHeight_ = size().height();
    expanded_ = expanded;
    foldAnimation_.start();
    invalidate();
}

void MessageTextView::buildLayout(int width)
{
    pieces_ = messageTextPieces(inputs_.content, inputs_.mentionSpans, inputs_.highlightQuery);
    QList<QTextLayout::FormatRange> formats;
    formats.reserve(pieces_.size());
    for (const MessageTextPiece& piece : std::as_const(pieces_)) {
        QTextCharFormat format;
        if (piece.linkTarget.has_value()) {
            format.setForeground(inputs_.linkColor);
            format.setFontUnderline(true);
            format.setUnderlineColor(inputs_.linkColor);
        } else if (piece.mention) {
            format.setFont(inputs_.mentionFont, QTextCharFormat::FontPropertiesSpecifiedOnly);
            format.setForeground(inputs_.mentionColor);
        } else {
            format.setForeground(inputs_.bodyColor);
        }
        // Applied last so that a hit inside a link or mention overrides its colour and weight,
        // while a link's underline stays.
        if (piece.hit) {
            format.setFontWeight(700);
            format.setForeground(QColor(Qt::black));
            format.setBackground(kHitBackground);
        }
        formats.append(QTextLayout::FormatRange{piece.start, piece.end - piece.start, format});
    }
    // Line feeds break lines only as the layout's own separator; the swap
    // keeps every offset.
    QString shown = inputs_.content;
    shown.replace(u'\n', QChar::LineSeparator);
    text_ = std::make_unique<QTextLayout>(shown, inputs_.bodyFont);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text_->setTextOption(option);
    text_->setFormats(formats);
    // Keeps the shaped lines after endLayout, so painting and the cursor positions of the links
    // need not shape the text again.
    text_->setCacheEnabled(true);
    const qreal fontHeight = QFontMetricsF(inputs_.bodyFont).height();
    // One fixed height for all lines, taken from the body font, which lets the text heights be
    // plain multiples. A font height of 18 gives 26.1, rounded up to 27, and the glyphs start 4.5
    // below the line's top.
    const qreal lineHeight = std::ceil(fontHeight * kLineHeightFactor);
    lineHeight_ = static_cast<int>(lineHeight);
    text_->beginLayout();
    qreal y = 0;
    qreal widest = 0;
    lineCount_ = 0;
    while (true) {
        QTextLine line = text_->createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        // The extra height of the 1.45 line is split above and below the glyphs.
        line.setPosition(QPointF(0, y + (lineHeight - fontHeight) / 2));
        y += lineHeight;
        widest = std::max(widest, line.naturalTextWidth());
        ++lineCount_;
    }
    text_->endLayout();
    // The width the text really uses, so a short message can have a narrow bubble; capped at the
    // width offered.
    textWidth_ = std::min(width, static_cast<int>(std::ceil(widest)));
    textLayoutWidth_ = width;
    textDirty_ = false;
}

const std::function<void(const TapContext&)>& MessageTextView::linkHandler(const QString& target)
{
    // One handler per target for the view's life, however often it lays out.
    auto found = linkHandlers_.find(target);
    if (found == linkHandlers_.end()) {
        // The target is copied, because the caller's string lives in pieces_, which the next
        // buildLayout replaces. onLink is looked up at the tap, so an old handler follows new
        // inputs.
        found = linkHandlers_.insert(target, [this, target](const TapContext& tap) {
            if (inputs_.onLink) {
                inputs_.onLink(target, tap);
            }
        });
    }
    return *found;
}

int MessageTextView::fullTextHeight() const
{
    return lineHeight_ * lineCount_;
}

// With lines of 27 and 8 collapsed lines, 12 lines fold to 216 out of 324; a text of 5 lines keeps
// its 135.
int MessageTextView::foldedTextHeight() const
{
    return lineHeight_ * std::min(lineCount_, inputs_.collapsedLines);
}

QSize MessageTextView::layout(int width)
{
    const int textWidth = std::max(1, std::min(width, kMaxWidth));
    // Animation frames come through here with the same width and clean text, so they reuse the
    // lines and only work out a new height.
    if (textDirty_ || textLayoutWidth_ != textWidth) {
        buildLayout(textWidth);
    }
    needsFolding_ = lineCount_ > inputs_.collapsedLines;
    if (inputs_.content.isEmpty()) {
        controlRect_ = QRect();
        return QSize(0, 0);
    }

    const bool folded = needsFolding_ && !expanded_;
    int shownTextHeight = fullTextHeight();
    if (folded) {
        shownTextHeight = foldedTextHeight();
    }
    int contentWidth = textWidth_;
    int height = shownTextHeight;
    controlRect_ = QRect();
    // An expanded text keeps its control even when a wider layout makes it fit within the
    // collapsed lines, so it can still be folded again.
    if (needsFolding_ || expanded_) {
        const QFontMetrics& metrics = controlMetrics();
        const QString label = expanded_ ? inputs_.collapseText : inputs_.expandText;
        const int labelWidth = metrics.horizontalAdvance(label);
        contentWidth = std::max(textWidth_, labelWidth);
        const int top = shownTextHeight + kControlGap + kControlTopPadding;
        controlRect_ = QRect(contentWidth - labelWidth, top, labelWidth, metrics.height());
        // QRect::bottom() is the last row inside the rectangle, hence the one added: top 100 and
        // height 17 give bottom 116 and a part height of 117.
        height = controlRect_.bottom() + 1;
        HitArea control;
        control.rect = controlRect_;
        control.onTap = [this](const TapContext&) { setExpanded(!expanded_); };
        control.cursor = Qt::PointingHandCursor;
        control.accessibleName = label;
        control.role = QAccessible::Button;
        control.key = QStringLiteral("fold");
        addHitArea(std::move(control));
    }

    // The links of the lines that show: one area per line a link covers.
    const int visibleLines = folded ? inputs_.collapsedLines : lineCount_;
    for (const MessageTextPiece& piece : std::as_const(pieces_)) {
        if (!piece.linkTarget.has_value()) {
            continue;
        }
        for (int i = 0; i < visibleLines; ++i) {
            const QTextLine line = text_->lineAt(i);
            const int lineStart = line.textStart();
            const int lineEnd = lineStart + line.textLength();
            const int from = std::max(piece.start, lineStart);
            const int to = std::min(piece.end, lineEnd);
            if (from >= to) {
                continue;
            }
            const qreal x1 = line.cursorToX(from);
            const qreal x2 = line.cursorToX(to);
            HitArea link;
            // In right-to-left text the end of a range lies left of its start, so the two x values
            // are sorted first.
            link.rect = QRectF(QPointF(std::min(x1, x2), line.y()), QPointF(std::max(x1, x2), line.y() + line.height()))
                            .toAlignedRect();
            link.onTap = linkHandler(*piece.linkTarget);
            link.cursor = Qt::PointingHandCursor;
            link.tooltip = *piece.linkTarget;
            link.accessibleName = inputs_.content.mid(piece.start, piece.end - piece.start);
            link.role = QAccessible::Link;
            link.key = QStringLiteral("link:") + *piece.linkTarget;
            addHitArea(std::move(link));
        }
    }

    // A fold change grows or shrinks from the height before it.
    if (foldAnimation_.isRunning() && animateFromHeight_ >= 0) {
        const double v = easeInOut(foldAnimation_.value());
        height = static_cast<int>(std::lround(animateFromHeight_ + (height - animateFromHeight_) * v));
    } else {
        animateFromHeight_ = -1;
    }
    return QSize(contentWidth, height);
}

void MessageTextView::paintPart(QPainter& painter)
{
    // There is no text before the first layout.
    if (!text_) {
        return;
    }
    const QSize box = size();
    painter.save();
    painter.setClipRect(QRect(QPoint(0, 0), box));
    const bool folded = needsFolding_ && !expanded_;
    int textBottom = fullTextHeight();
    if (folded) {
        textBottom = foldedTextHeight();
    }
    painter.save();
    // draw() paints all lines, also the folded ones, so this clip hides them. It also stops at the
    // box while the height is still growing, and the inner restore lifts it before the control is
    // drawn.
    painter.setClipRect(QRect(0, 0, box.width(), std::min(textBottom, box.height())), Qt::IntersectClip);
    text_->draw(&painter, QPointF(0, 0));
    painter.restore();

    if (folded) {
        const QRectF fade(0, textBottom - kFadeHeight, box.width(), kFadeHeight);
        QLinearGradient gradient(fade.topLeft(), fade.bottomLeft());
        // The same colour at zero opacity, so only the opacity changes down the strip. fillColor
        // has to match what is painted behind the text, or the fade shows as a band.
        QColor clear = inputs_.fillColor;
        clear.setAlpha(0);
        gradient.setColorAt(0, clear);
        gradient.setColorAt(1, inputs_.fillColor);
        painter.fillRect(fade, gradient);
    }
    if (!controlRect_.isNull()) {
        painter.setFont(controlFont());
        painter.setPen(inputs_.linkColor);
        const QString label = expanded_ ? inputs_.collapseText : inputs_.expandText;
        painter.drawText(controlRect_, Qt::AlignRight | Qt::AlignTop, label);
    }
    painter.restore();
}

}  // namespace quillo
