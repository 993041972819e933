#pragma once

#include "lib/messages/message_text_spans.h"
#include "lib/messages/views/painted_part.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QString>
#include <QTextLayout>

#include <functional>
#include <memory>
#include <vector>

namespace quillo {

// What a message bubble hands its text.
struct MessageTextInputs {
    QString content;
    QString highlightQuery;
    QFont bodyFont;
    QColor bodyColor;
    QColor fillColor;  // the bubble's fill, into which a folded text fades
    QColor linkColor;
    QString expandText;    // "See more" / "展开"
    QString collapseText;  // "See less" / "收起"
    // The link action; the bubble passes openMessageLink.
    std::function<void(const QString& target, const TapContext& tap)> onLink;
    int collapsedLines = 5;
    QList<MentionSpan> mentionSpans;
    QFont mentionFont;
    QColor mentionColor;
};

// The inputs a bubble's text gets by default, in the bubble's colours: the
// 15 px body, the bold mention style, the 234 px text width's controls in
// both languages, openMessageLink as the link action.
MessageTextInputs defaultMessageTextInputs(const PartContext& context, const QString& content, const QColor& textColor,
                                           const QColor& fillColor, const QColor& linkColor);

// A message's text: mentions in their style, links underlined and tappable
// (hand cursor), search hits bold black on amber, and a text of more than
// five lines folded behind "See more" with a 40 px fade. At most 234 px wide.
class MessageTextView : public PaintedPart {
public:
    static constexpr int kMaxWidth = 234;
    static constexpr int kFadeHeight = 40;
    static constexpr int kControlGap = 4;
    static constexpr qint64 kFoldAnimationMs = 200;
    static inline const QColor kHitBackground = QColor(0xFF, 0xC1, 0x07);

    MessageTextView(PartContext context, MessageTextInputs inputs);
    ~MessageTextView() override;

    // Content, styles or spans changed: measured again; expanded is kept. A
    // change of the query alone repaints at the same size.
    void setInputs(MessageTextInputs inputs);
    const MessageTextInputs& inputs() const { return inputs_; }

    bool needsFolding() const { return needsFolding_; }
    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    // The number of laid-out lines of the whole text.
    int lineCount() const { return lineCount_; }
    // The pieces of the last layout (for the bubble's hover and for tests).
    const QList<MessageTextPiece>& pieces() const { return pieces_; }

    QString accessibleName() const override { return inputs_.content; }

protected:
    QSize layout(int width) override;
    void paintPart(QPainter& painter) override;

private:
    void buildLayout(int width);
    int foldedTextHeight() const;
    int fullTextHeight() const;
    const std::function<void(const TapContext&)>& linkHandler(const QString& target);

    MessageTextInputs inputs_;
    QList<MessageTextPiece> pieces_;
    std::unique_ptr<QTextLayout> text_;
    int textLayoutWidth_ = -1;
    bool textDirty_ = true;
    bool needsFolding_ = false;
    bool expanded_ = false;
    int lineCount_ = 0;
    int lineHeight_ = 0;
    int textWidth_ = 0;
    QRect controlRect_;
    QHash<QString, std::function<void(const TapContext&)>> linkHandlers_;
    // The height animation of a fold change: from the old height to the new.
    PartAnimation foldAnimation_;
    int animateFromHeight_ = -1;
};

}  // namespace quillo
