#include "lib/screens/chats/chat/floating_date_label.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/screens/chats/chat/day_label.h"
#include "lib/screens/chats/chat/message_list_view.h"
#include "lib/screens/chats/chat/visibility_tween.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>

#include <cmath>
#include <limits>

namespace quillo {

namespace {

constexpr int kChipMinHeight = 28;
constexpr int kChipPadH = 14;
constexpr int kChipSideMargin = 16;  // the chip is at most the width minus 32
constexpr int kShadowBlur = 8;
constexpr int kShadowDown = 2;

double easeOut(double t)
{
    return cubicBezierEase(0.0, 0.0, 0.58, 1.0, t);
}

double easeIn(double t)
{
    return cubicBezierEase(0.42, 0.0, 1.0, 1.0, t);
}

QFont chipFont()
{
    return appFont(13, QFont::Medium);
}

int chipHeight()
{
    return std::max(kChipMinHeight, QFontMetrics(chipFont()).height());
}

}  // namespace

// The layer over the list: the chip (or, during a change of text, the old
// and the new chip cross-fading), centred; every touch passes through.
class FloatingDateLabel::ChipLayer : public QWidget {
public:
    explicit ChipLayer(FloatingDateLabel* owner) : QWidget(owner), owner_(owner)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        setObjectName(QStringLiteral("floating-chat-date-label"));
    }

    QRect chipRectFor(const QString& text) const
    {
        const int widest = std::max(0, width() - 2 * kChipSideMargin);
        // Rounded up, plus a pixel, so that a text that fits is never elided.
        const int wanted =
            static_cast<int>(std::ceil(QFontMetricsF(chipFont()).horizontalAdvance(text))) + 1 + 2 * kChipPadH;
        const int w = std::min(wanted, widest);
        return QRect((width() - w) / 2, 0, w, chipHeight());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const double opacity = owner_->layerOpacity();
        if (opacity <= 0.0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double swap = owner_->swapTween_->value();
        if (owner_->previousLabel_ && swap < 1.0)
            paintChip(painter, *owner_->previousLabel_, opacity * (1.0 - easeIn(swap)));
        if (owner_->chipShowing())
            paintChip(painter, *owner_->label_, opacity * (owner_->previousLabel_ ? easeOut(swap) : 1.0));
    }

private:
    void paintChip(QPainter& painter, const QString& text, double opacity)
    {
        if (opacity <= 0.0)
            return;
        const QRect rect = chipRectFor(text);
        const qreal radius = rect.height() / 2.0;
        painter.save();
        painter.setOpacity(opacity);
        // A soft shadow: black at 18 % spread over the blur, 2 px down.
        painter.setPen(Qt::NoPen);
        for (int step = kShadowBlur / 2; step >= 1; --step) {
            QPainterPath shadow;
            const QRectF grown = QRectF(rect).adjusted(-step, -step + kShadowDown, step, step + kShadowDown);
            shadow.addRoundedRect(grown, radius + step, radius + step);
            painter.setBrush(QColor(0, 0, 0, static_cast<int>(255 * 0.18 / (kShadowBlur / 2))));
            painter.drawPath(shadow);
        }
        QColor background = isDarkTheme(this) ? QColor(0x1F, 0x2D, 0x47) : QColor(0x14, 0x21, 0x3D);
        background.setAlphaF(0.85);
        QPainterPath chip;
        chip.addRoundedRect(QRectF(rect), radius, radius);
        painter.setBrush(background);
        painter.drawPath(chip);
        painter.setFont(chipFont());
        painter.setPen(Qt::white);
        const QRect textRect = rect.adjusted(kChipPadH, 0, -kChipPadH, 0);
        const QString shown = QFontMetrics(chipFont()).elidedText(text, Qt::ElideRight, textRect.width());
        painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, shown);
        painter.restore();
    }

    FloatingDateLabel* owner_;
};

FloatingDateLabel::FloatingDateLabel(MessageListView* list, FloatingDateLabelConfig config, Clock& clock,
                                     std::shared_ptr<AnimationClock> animationClock, QWidget* parent)
    : QWidget(parent), list_(list), config_(std::move(config)), clock_(clock),
      animationClock_(std::move(animationClock)), now_([] { return QDateTime::currentDateTime(); })
{
    list_->setParent(this);
    lastOffset_ = list_->offset();
    layer_ = new ChipLayer(this);
    layerTween_ = new VisibilityTween(kFadeMs, false, animationClock_, this);
    swapTween_ = new VisibilityTween(kFadeMs, true, animationClock_, this);
    connect(layerTween_, &VisibilityTween::valueChanged, layer_, qOverload<>(&QWidget::update));
    connect(swapTween_, &VisibilityTween::valueChanged, layer_, qOverload<>(&QWidget::update));
    // The list's own scrolls: a change of its offset is a vertical one; the
    // horizontal bar (when a row is wider than the list) moves sideways.
    connect(list_, &MessageListView::scrolled, this, [this](qint64 offset, int, qint64) {
        if (offset == lastOffset_)
            return;
        lastOffset_ = offset;
        onScrollNotification({0, Qt::Vertical});
    });
    if (MessageListModel* model = list_->model())
        connect(model, &MessageListModel::inputsApplied, this, &FloatingDateLabel::onModelInputsApplied);
    connect(list_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        onScrollNotification({0, Qt::Horizontal});
    });
    layer_->raise();
}

FloatingDateLabel::~FloatingDateLabel() = default;

const QList<ChatMessage>& FloatingDateLabel::messages() const
{
    if (config_.readsListModel && list_ && list_->model())
        return list_->model()->inputs().messages;
    return config_.messages;
}

bool FloatingDateLabel::noteModelMessages()
{
    if (!list_ || !list_->model())
        return false;
    const QList<ChatMessage>& shown = list_->model()->inputs().messages;
    const bool same = shown.constData() == modelMessagesData_ && shown.size() == modelMessagesSize_;
    modelMessagesData_ = shown.constData();
    modelMessagesSize_ = shown.size();
    return !same;
}

void FloatingDateLabel::onModelInputsApplied()
{
    if (config_.readsListModel && noteModelMessages() && config_.enabled && visible_)
        scheduleLabelRefresh();
}

void FloatingDateLabel::setConfig(FloatingDateLabelConfig config)
{
    // Reading the model, its own signal tells of new messages.
    const bool sameMessages =
        config.readsListModel ||
        (config.messages.size() == config_.messages.size() &&
         (config.messages.isEmpty() || config.messages.constData() == config_.messages.constData()));
    config_ = std::move(config);
    // The messages the label now stands for; the model tells of later ones.
    if (config_.readsListModel)
        noteModelMessages();
    if (!config_.enabled) {
        hideTimer_.reset();
        setVisibleFlag(false);
        setLabel(std::nullopt);
        return;
    }
    if (visible_ && !sameMessages)
        scheduleLabelRefresh();
    updateLayerTarget();
}

bool FloatingDateLabel::onScrollNotification(const ScrollNotification& notification)
{
    if (config_.enabled && notification.depth == 0 && notification.axis == Qt::Vertical)
        onScroll();
    return false;
}

void FloatingDateLabel::onScroll()
{
    if (!config_.enabled || messages().isEmpty())
        return;
    if (!visible_)
        setVisibleFlag(true);
    scheduleLabelRefresh();
    hideTimer_ = clock_.start(std::chrono::milliseconds(kHideAfterMs), [this] {
        if (isVisible())
            setVisibleFlag(false);
    });
}

void FloatingDateLabel::scheduleLabelRefresh()
{
    if (refreshPending_)
        return;
    refreshPending_ = true;
    // After the frame: the rows that scrolled in are laid out first, since
    // only laid-out rows have a place on screen.
    QTimer::singleShot(0, this, [this] {
        if (list_ && isVisible())
            list_->layoutViewport();
        refreshLabel();
    });
}

void FloatingDateLabel::refreshLabel()
{
    refreshPending_ = false;
    if (!isVisible() || !config_.enabled || !visible_)
        return;
    const std::optional<QDateTime> time = topmostVisibleMessageTime();
    if (!time)
        return;
    const AppLocalizations texts = appTextsOf(this);
    const QString text = formatDayLabel(*time, texts.formattingLocale().bcp47Name(), now_(),
                                        texts.pick("今天", "Today"), texts.pick("昨天", "Yesterday"));
    if (label_ != text)
        setLabel(text);
}

std::optional<QDateTime> FloatingDateLabel::topmostVisibleMessageTime() const
{
    if (!list_ || !list_->isVisible())
        return std::nullopt;
    const int areaHeight = list_->viewport()->height();
    const MessageListModel* model = list_->model();
    const MessageListGeometry& geometry = list_->geometry();
    if (areaHeight <= 0 || !model || geometry.count() != model->rowCount())
        return std::nullopt;
    // The entries sit above the newer-loading and typing rows, newest lowest.
    int base = 0;
    while (base < model->rowCount() && model->kindAt(base) != MessageListModel::RowKind::Entry)
        ++base;
    const int entries = model->entryCount();
    const auto positionOf = [&](int entry) { return base + entries - 1 - entry; };

    // The messages and the entries run in the same order; an album's entry
    // holds its members in turn, so a cursor over the entries finds each
    // message's row without a lookup. A message the rows do not hold has none.
    int entry = -1;
    int member = 0;
    const MessageListEntry* current = nullptr;
    const qint64 shift = areaHeight + list_->offset();
    qint64 bestTop = std::numeric_limits<qint64>::max();
    std::optional<QDateTime> best;
    const auto consider = [&](int position, const ChatMessage& message) {
        if (!geometry.isMeasured(position))
            return;  // far off screen: only an estimate of its height
        const qint64 top = shift - geometry.topOf(position);
        const qint64 bottom = top + geometry.height(position);
        if (bottom > 0 && top < areaHeight && top < bestTop) {
            bestTop = top;
            best = message->createdAt;
        }
    };
    // The rows show these very messages one to a row (no album): the
    // message's index gives its row, and only laid-out rows are read.
    const QList<ChatMessage>& shown = model->inputs().messages;
    const QList<ChatMessage>& walked = messages();
    if (shown.constData() == walked.constData() && shown.size() == entries && walked.size() == entries) {
        for (int i = 0; i < entries; ++i)
            consider(positionOf(i), walked[i]);
        return best;
    }
    for (const ChatMessage& message : walked) {
        if (current && current->album && member < current->album->size() && current->album->at(member) == message) {
            ++member;
        } else if (entry + 1 < entries) {
            const MessageListEntry& next = model->rowAt(positionOf(entry + 1)).entry;
            if (!(next.message == message))
                continue;
            ++entry;
            current = &next;
            member = 1;
        } else {
            continue;
        }
        consider(positionOf(entry), message);
    }
    return best;
}

QWidget* FloatingDateLabel::chipLayer() const
{
    return layer_;
}

double FloatingDateLabel::layerOpacity() const
{
    return layerTween_->value();
}

QRect FloatingDateLabel::chipRect() const
{
    if (!chipShowing())
        return {};
    return layer_->chipRectFor(*label_).translated(layer_->pos());
}

void FloatingDateLabel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    list_->setGeometry(rect());
    layer_->setGeometry(0, kTopGap, width(), chipHeight() + kShadowBlur);
}

void FloatingDateLabel::setLabel(std::optional<QString> label)
{
    if (label == label_)
        return;
    previousLabel_ = label_;
    label_ = std::move(label);
    // The chip is known by its text: a new text cross-fades the old chip out.
    delete swapTween_;
    swapTween_ = new VisibilityTween(kFadeMs, !previousLabel_ || !label_, animationClock_, this);
    connect(swapTween_, &VisibilityTween::valueChanged, layer_, qOverload<>(&QWidget::update));
    swapTween_->setTarget(true);
    if (!label_)
        previousLabel_.reset();
    updateLayerTarget();
    layer_->update();
}

void FloatingDateLabel::setVisibleFlag(bool visible)
{
    visible_ = visible;
    updateLayerTarget();
}

void FloatingDateLabel::updateLayerTarget()
{
    layerTween_->setTarget(visible_ && chipShowing());
    layer_->update();
}

}  // namespace quillo
