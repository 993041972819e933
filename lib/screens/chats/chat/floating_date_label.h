#pragma once

#include "lib/app/widgets/components/animation_clock.h"
#include "lib/base/clock.h"
#include "lib/models/chat_message.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class MessageListView;
class VisibilityTween;

// What the owner of the list gives the label on every rebuild.
struct FloatingDateLabelConfig {
    // The list's messages in the list's order (the list model's own inputs).
    QList<ChatMessage> messages;
    // Whether the chip may show at all (off while searching, for example).
    bool enabled = false;
    // The list model's own messages are read in place of `messages`, which
    // stays empty: the label then holds no handle on its owner's list, whose
    // next append would otherwise copy every message. New messages while the
    // chip shows refresh it once the model applied them.
    bool readsListModel = false;
};

// A scroll that rose from the list: depth 0 is the list itself, more is a
// scrollable nested inside a row.
struct ScrollNotification {
    int depth = 0;
    Qt::Orientation axis = Qt::Vertical;
};

// Wraps a chat's message list and, while the user scrolls it, shows a chip
// 12 px below its top with the day of the topmost message on screen. The
// chip fades out 1.5 s after the last scroll; its text survives the hiding
// and is forgotten only when the label is disabled. The label is worked out
// once per frame, after the rows are laid out, by walking every message and
// reaching its row by the row's model position, so that a list of 100,000
// messages costs well under a millisecond per refresh.
class FloatingDateLabel : public QWidget {
    Q_OBJECT

public:
    // The list is reparented into the label and fills it. The hide timer runs
    // on `clock`; the fades on `animationClock`.
    FloatingDateLabel(MessageListView* list, FloatingDateLabelConfig config, Clock& clock = appClock(),
                      std::shared_ptr<AnimationClock> animationClock = appAnimationClock(), QWidget* parent = nullptr);
    ~FloatingDateLabel() override;

    MessageListView* list() const { return list_; }
    const FloatingDateLabelConfig& config() const { return config_; }
    // A new configuration: disabling hides the chip and forgets its text;
    // new messages while the chip shows refresh it after the next frame.
    void setConfig(FloatingDateLabelConfig config);

    // Every scroll that rises from the list passes here; only the list's own
    // vertical scrolls while enabled show the chip. Always false, so the
    // notification rises on.
    bool onScrollNotification(const ScrollNotification& notification);

    // Works the label out now from the laid-out rows.
    void refreshLabel();
    // The createdAt of the highest row on screen among the laid-out rows
    // that can be seen; none when no row can be seen.
    std::optional<QDateTime> topmostVisibleMessageTime() const;

    // The local time the day is counted from (tests pin it).
    void setNowSource(std::function<QDateTime()> now) { now_ = std::move(now); }

    bool isChipVisible() const { return visible_; }
    const std::optional<QString>& label() const { return label_; }
    bool isRefreshPending() const { return refreshPending_; }
    // The chip layer's opacity now (0 … 1) and the chip's place in the label.
    double layerOpacity() const;
    QRect chipRect() const;
    QWidget* chipLayer() const;

    static constexpr int kTopGap = 12;
    static constexpr int kHideAfterMs = 1500;
    static constexpr int kFadeMs = 180;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class ChipLayer;

    void onScroll();
    void scheduleLabelRefresh();
    void setLabel(std::optional<QString> label);
    void setVisibleFlag(bool visible);
    bool chipShowing() const { return config_.enabled && label_.has_value(); }
    // The messages the label walks: the configured ones, or the list model's.
    const QList<ChatMessage>& messages() const;
    void onModelInputsApplied();
    // Notes where the model's messages are now: true when they changed.
    bool noteModelMessages();
    void updateLayerTarget();

    QPointer<MessageListView> list_;
    FloatingDateLabelConfig config_;
    Clock& clock_;
    std::shared_ptr<AnimationClock> animationClock_;
    std::function<QDateTime()> now_;
    bool visible_ = false;
    std::optional<QString> label_;
    std::optional<QString> previousLabel_;
    std::unique_ptr<ClockTimer> hideTimer_;
    bool refreshPending_ = false;
    qint64 lastOffset_ = 0;
    // Where the list model's messages were and how many, at the last look
    // (an address to compare, never a handle).
    const ChatMessage* modelMessagesData_ = nullptr;
    qsizetype modelMessagesSize_ = 0;
    ChipLayer* layer_ = nullptr;
    VisibilityTween* layerTween_ = nullptr;
    // The cross-fade of the chip from `previousLabel_` to `label_`.
    VisibilityTween* swapTween_ = nullptr;
};

}  // namespace quillo
