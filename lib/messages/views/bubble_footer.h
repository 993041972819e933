#pragma once

#include "lib/messages/bubble_footer_rules.h"
#include "lib/messages/views/painted_part.h"

#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace quillo {

// The row under a bubble: the time, the edited mark and, for own messages,
// the send-state icon, in the footer colour, aligned to the own side by the
// caller. The variant decides what it shows (see FooterVariant).
class BubbleFooter : public PaintedPart {
public:
    BubbleFooter(PartContext context, ChatMessage message, FooterVariant variant);

    void setMessage(ChatMessage message);
    const ChatMessage& message() const { return message_; }
    FooterVariant variant() const { return variant_; }
    // Another colour for the whole row (the album's footer sits on pictures).
    void setColorOverride(std::optional<QColor> color);

    // The texts in the order they are drawn, e.g. {"14:05", "Edited 14:07"}.
    QStringList shownTexts() const;
    // The send state's look, none when it is not shown.
    std::optional<SendStateLook> shownSendState() const;

    QString accessibleName() const override;

protected:
    QSize layout(int width) override;
    void paintPart(QPainter& painter) override;

private:
    qreal textPixelSize() const;
    int iconSize() const;

    ChatMessage message_;
    FooterVariant variant_;
    std::optional<QColor> colorOverride_;
    // Laid out left to right from x = 0.
    QRect timeRect_;
    QRect pencilRect_;
    QRect editedRect_;
    QRect stateRect_;
};

// The reaction chips: at most six pills (the emoji, and the count above 1),
// then "+n" for the rest, wrapping 4 px apart within the width. A tap on a
// chip calls the action with its emoji, on the more chip with none. An empty
// list takes no space.
class BubbleReactionChips : public PaintedPart {
public:
    using TapAction = std::function<void(const std::optional<QString>& emoji)>;

    BubbleReactionChips(PartContext context, QList<ReactionSummary> reactions, TapAction onTap = {},
                        int limit = kReactionChipLimit);

    void setReactions(QList<ReactionSummary> reactions);
    const ReactionChipsPlan& plan() const { return plan_; }
    // The chips' texts in order, the more chip last.
    QStringList chipTexts() const;

protected:
    QSize layout(int width) override;
    void paintPart(QPainter& painter) override;

private:
    TapAction onTap_;
    int limit_;
    ReactionChipsPlan plan_;
    std::vector<QRect> chipRects_;
};

}  // namespace quillo
