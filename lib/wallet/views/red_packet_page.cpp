/*
 * Shows a red packet as a card in a modal layer and, once it is claimed or its details are asked
 * for, grows and fades the card away over a records page. The view model's changes run through
 * rebuild(), which sets visibility, texts and geometry; an open answered with a claim then calls
 * startReveal(). Two animation controllers, one for the entry and one for the reveal, drive scale,
 * opacity and slide. Both the painted card and the effect on its child widgets read these from the
 * page, so they move as one. Closing goes through the page's onClose to the dialog, which
 * completes the future its caller awaits.
 */
#include "lib/wallet/views/red_packet_page.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_symbols.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/loading_skeleton.h"
#include "lib/app/widgets/components/tile_avatar.h"
#include "lib/app/widgets/overlay_layer.h"
#include "lib/base/completer.h"
#include "lib/base/detached_task.h"
#include "lib/wallet/points_amount.h"
#include "lib/wallet/red_packet_view_model.h"
#include "lib/wallet/views/red_packet_detail_card.h"
#include "lib/wallet/views/red_packet_records_page.h"
#include "lib/wallet/views/red_packet_texts.h"

#include <QGraphicsEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("[RedPacketPage]");
const QColor kCardRed(0xE0, 0x3C, 0x31);
const QColor kFlapRed(0xF0, 0x5A, 0x4A);
const QColor kGoldLight(0xFF, 0xE2, 0x9A);
const QColor kCoinGold(0xF6, 0xC3, 0x4C);
const QColor kCoinEdge(0xD9, 0x9A, 0x1E);
constexpr qreal kCardRadius = 14;
// Black at 54 %.
const QColor kBarrier(0, 0, 0, 138);

QColor white(double opacity)
{
    QColor color(Qt::white);
    color.setAlphaF(opacity);
    return color;
}

void setTextColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// Maps t to its progress between begin and end, clamped to 0 and 1 outside them. With 0.25 and
// 0.8, a t of 0.36 gives 0.11 / 0.55 = 0.2. The two bounds must differ, as their distance is the
// divisor.
double interval(double t, double begin, double end)
{
    return std::clamp((t - begin) / (end - begin), 0.0, 1.0);
}

// Takes the location by value so that the string lives in the coroutine's frame while the push is
// awaited.
QCoro::Task<void> pushLocation(QString location)
{
    co_await pushRoute(location);
}

class CloseButton : public QAbstractButton {
public:
    explicit CloseButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFixedSize(36, 36);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(QStringLiteral("close"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(roundStrokePen(white(isDown() ? 0.6 : 0.92), 2.2));
        // The inset of 11 leaves a cross of 14 px in a button of 36, so the area to tap is larger
        // than the mark.
        const QRectF box = QRectF(rect()).adjusted(11, 11, -11, -11);
        painter.drawLine(box.topLeft(), box.bottomRight());
        painter.drawLine(box.topRight(), box.bottomLeft());
    }
};

}  // namespace

// The second control point lies above 1, so the curve overshoots its end before settling there.
// Code using it has to accept values a little over 1.
double redPacketBackCurve(double t)
{
    return cubicBezierEase(0.175, 0.885, 0.32, 1.275, t);
}

// --- RedPacketStateBlock

RedPacketStateBlock::RedPacketStateBlock(std::shared_ptr<AnimationClock> clock, QWidget* parent)
    : QWidget(parent), transition_(kTransitionMs, std::move(clock))
{
    // The texts are painted rather than held in labels, which lets old and new content overlap
    // during a change. The block takes no mouse events.
    setObjectName(QStringLiteral("redPacketStateBlock"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&transition_, &AnimationController::valueChanged, this, [this](double value) {
        // The old content is kept only for the cross-fade and dropped when that ends; paintEvent()
        // then draws the current one alone.
        if (value >= 1.0)
            previous_.reset();
        update();
    });
}

// Only a change of state animates. New content for the same state, such as a greeting in another
// language, replaces the old at once, and equal content does not even repaint. A change during a
// running transition makes the content then coming in the one that goes out, and the transition
// starts over.
void RedPacketStateBlock::setState(RedPacketViewState state, Content content)
{
    if (state_ == state) {
        if (!(content_ == content)) {
            content_ = std::move(content);
            update();
        }
        return;
    }
    const bool first = !state_.has_value();
    // Has to come before content_ is overwritten below, or the old texts would be lost.
    if (!first)
        previous_ = content_;
    state_ = state;
    content_ = std::move(content);
    if (first) {
        // The first state is there from the start; only changes animate.
        update();
        return;
    }
    transition_.reset();
    transition_.start(AnimationController::Mode::Once);
    update();
}

// The two contents run in opposite directions: at 0.25 the old one is drawn with the opacity and
// scale for 0.75, the new one with those for 0.25. The new one comes second and so lies on top.
void RedPacketStateBlock::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool changing = previous_.has_value() && transition_.isAnimating();
    const double t = changing ? transition_.value() : 1.0;
    if (changing)
        paintContent(painter, *previous_, opacityAt(1.0 - t), scaleAt(1.0 - t));
    paintContent(painter, content_, opacityAt(t), scaleAt(t));
}

// Stacks small line, headline and detail from the top, each placed by the measured height of the
// one before. Scaling is about the block's centre, so the texts grow and shrink in place.
void RedPacketStateBlock::paintContent(QPainter& painter, const Content& content, double opacity, double scale)
{
    if (opacity <= 0.0)
        return;
    painter.save();
    painter.setOpacity(opacity);
    const QPointF centre(width() / 2.0, height() / 2.0);
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
    const int textWidth = std::max(0, width() - 2 * kSideMargin);
    int y = 0;
    const QFont small = appFont(13, QFont::Medium);
    painter.setFont(small);
    painter.setPen(white(0.85));
    const QFontMetrics smallMetrics(small);
    // Measures the wrapped text in a box far taller than needed; only the resulting height is
    // used.
    const QRect smallBox =
        smallMetrics.boundingRect(QRect(0, 0, textWidth, 1000), Qt::AlignHCenter | Qt::TextWordWrap, content.smallLine);
    painter.drawText(QRect(kSideMargin, y, textWidth, smallBox.height()), Qt::AlignHCenter | Qt::TextWordWrap,
                     content.smallLine);
    y += smallBox.height() + 12;
    const QFont headline = appFont(24, QFont::Bold);
    painter.setFont(headline);
    painter.setPen(kGoldLight);
    const QFontMetrics headMetrics(headline);
    // One or two lines; a longer headline is cut at the second.
    const int twoLines = headMetrics.lineSpacing() * 2;
    const QRect headBox =
        headMetrics.boundingRect(QRect(0, 0, textWidth, 1000), Qt::AlignHCenter | Qt::TextWordWrap, content.headline);
    // With a line spacing of 30, a headline of three lines measures about 90 and is held to 60. It
    // is still laid out in a box of 90, and the clip hides the third line.
    const int headHeight = std::min(headBox.height(), twoLines);
    painter.save();
    painter.setClipRect(QRect(kSideMargin, y, textWidth, headHeight));
    painter.drawText(QRect(kSideMargin, y, textWidth, headHeight + headMetrics.lineSpacing()),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, content.headline);
    // Lifts the headline's clip again, which would otherwise cut off the detail below it.
    painter.restore();
    y += headHeight;
    // An empty detail takes no gap either.
    if (!content.detail.isEmpty()) {
        y += 8;
        const QFont detail = appFont(14);
        painter.setFont(detail);
        painter.setPen(white(0.9));
        painter.drawText(QRect(kSideMargin, y, textWidth, height() - y), Qt::AlignHCenter | Qt::TextWordWrap,
                         content.detail);
    }
    painter.restore();
}

// --- RedPacketOpenButton

RedPacketOpenButton::RedPacketOpenButton(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("redPacketOpenButton"));
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("open"));
    coin_ = new SpinningOpenCoin(false, this);
    // The coin covers the whole button, so it has to let the mouse through for clicks to arrive
    // here.
    coin_->setAttribute(Qt::WA_TransparentForMouseEvents);
    coin_->setGeometry(0, 0, kSize, kSize);
}

// Changes only the look. The button stays enabled, and the page's click handler is what ignores
// taps while an open is under way.
void RedPacketOpenButton::setOpening(bool opening)
{
    opening_ = opening;
    coin_->setSpinning(opening);
    setCursor(opening ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void RedPacketOpenButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(4, 2, -4, -6);
    // A soft shadow under the coin.
    painter.setPen(Qt::NoPen);
    // The ellipses go from widest to narrowest, so their alpha adds up towards the middle and the
    // outer edge stays faint.
    for (int i = 4; i >= 1; --i) {
        painter.setBrush(QColor(0x6B, 0x10, 0x08, 22));
        painter.drawEllipse(box.translated(0, 2 + i).adjusted(-i, -i, i, i));
    }
    // The gradient's centre lies up and to the left of the coin's, which puts the highlight there.
    QRadialGradient gold(box.center() - QPointF(box.width() * 0.18, box.height() * 0.2), box.width() * 0.7);
    gold.setColorAt(0, kCoinGold.lighter(118));
    gold.setColorAt(1, kCoinGold);
    painter.setBrush(gold);
    painter.setPen(QPen(kCoinEdge, 2));
    painter.drawEllipse(box);
    if (isDown() && !opening_) {
        painter.setBrush(QColor(0, 0, 0, 30));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(box);
    }
}

// --- the card: background and flap

namespace {

// Paints the packet's body and flap. The widget covers the whole page, not just the card, so there
// is room for the shadow and the growth, and the page's cardRect() can be used as it is.
class RedPacketCard : public QWidget {
public:
    explicit RedPacketCard(RedPacketPage* page) : QWidget(page), page_(page)
    {
        setObjectName(QStringLiteral("redPacketCard"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF card = page_->cardRect();
        const double scale = page_->cardScale();
        // Ratio of the actual card to its design size; design measures such as the flap and the
        // slide are multiplied by it.
        const double k = card.width() / RedPacketPage::kDesignWidth;
        painter.setOpacity(page_->cardOpacity());
        painter.translate(card.center());
        painter.scale(scale, scale);
        painter.translate(-card.center());
        const QRectF body = card;
        // The deep shadow: a few widening translucent rounds.
        painter.setPen(Qt::NoPen);
        // Four rounds, with margins of 10, 7, 4 and 1, overlap to a shadow that is darkest next to
        // the card.
        for (int i = 10; i >= 1; i -= 3) {
            painter.setBrush(QColor(0, 0, 0, 16));
            painter.drawRoundedRect(body.translated(0, 6).adjusted(-i, -i, i, i), kCardRadius + i, kCardRadius + i);
        }
        QPainterPath outline;
        outline.addRoundedRect(body, kCardRadius, kCardRadius);
        painter.setBrush(kCardRed);
        painter.drawPath(outline);
        // The clip is set before the slide is applied, so it stays with the card while the flap
        // moves up inside it.
        painter.setClipPath(outline);
        painter.translate(0, -page_->slideOffset() * k);
        // The flap: the lower part of a wide ellipse whose bottom is 370 px down.
        const qreal flapBottom = body.top() + RedPacketPage::kFlapBottom * k;
        const qreal ellipseWidth = body.width() * 1.9;
        const qreal ellipseHeight = RedPacketPage::kFlapBottom * k * 1.7;
        painter.setBrush(kFlapRed);
        // Only the ellipse's lower part shows. It is 1.7 times as high as the flap is deep, so
        // with a flap of 370 it starts 259 above the card's top, where the clip removes it.
        painter.drawEllipse(
            QRectF(body.center().x() - ellipseWidth / 2, flapBottom - ellipseHeight, ellipseWidth, ellipseHeight));
        painter.setPen(QPen(QColor(0, 0, 0, 28), 1.5));
        painter.setBrush(Qt::NoBrush);
        // Qt counts these angles in sixteenths of a degree, counterclockwise from three o'clock:
        // from 200 to 340 degrees, which is the bottom edge.
        painter.drawArc(
            QRectF(body.center().x() - ellipseWidth / 2, flapBottom - ellipseHeight, ellipseWidth, ellipseHeight),
            200 * 16, 140 * 16);
    }

private:
    RedPacketPage* page_;
};

// Draws the face (close button, sender, state, coin, bottom line) live, with
// the card's growth, fade and slide: widgets cannot be scaled, their picture
// can.
class RedPacketFaceEffect : public QGraphicsEffect {
public:
    RedPacketFaceEffect(RedPacketPage* page, QWidget* face) : QGraphicsEffect(face), page_(page), face_(face) {}

protected:
    QRectF boundingRectFor(const QRectF&) const override
    {
        // Anywhere over the page: the grown card may cover all of it.
        return QRectF(face_->mapFrom(page_, QPoint(0, 0)), QSizeF(page_->size()));
    }
    void draw(QPainter* painter) override
    {
        // The values and the order of transforms match those in RedPacketCard; changing one side
        // alone would pull the widgets away from the card behind them.
        const double scale = page_->cardScale();
        const double opacity = page_->cardOpacity();
        const double slide = page_->slideOffset() * (face_->width() / RedPacketPage::kDesignWidth);
        // At rest the widgets are drawn directly, which avoids going through a picture and keeps
        // them sharp.
        if (scale == 1.0 && opacity >= 1.0 && slide == 0.0) {
            drawSource(painter);
            return;
        }
        QPoint offset;
        const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->setOpacity(painter->opacity() * opacity);
        const QPointF centre(face_->width() / 2.0, face_->height() / 2.0);
        painter->translate(centre);
        painter->scale(scale, scale);
        painter->translate(-centre);
        QPainterPath outline;
        outline.addRoundedRect(QRectF(face_->rect()), kCardRadius, kCardRadius);
        // Intersecting keeps whatever clip the painter already has. As in the card, the outline is
        // set before the slide, so the face slides within it.
        painter->setClipPath(outline, Qt::IntersectClip);
        painter->translate(0, -slide);
        painter->drawPixmap(offset, picture);
        painter->restore();
    }

private:
    RedPacketPage* page_;
    QWidget* face_;
};

}  // namespace

// --- RedPacketPage

RedPacketPage::RedPacketPage(std::shared_ptr<RedPacketViewModel> viewModel, RedPacketPageOptions options,
                             QWidget* parent)
    : QWidget(parent), viewModel_(std::move(viewModel)), options_(std::move(options)),
      clock_(options_.clock ? options_.clock : appAnimationClock())
{
    // The order matters towards the end: the parts exist before the signals are connected, and
    // rebuild() fills them before the entry starts, so its first frame already has content.
    setObjectName(QStringLiteral("redPacketPage"));
    entry_ = std::make_unique<AnimationController>(kEntryMs, clock_);
    reveal_ = std::make_unique<AnimationController>(kRevealMs, clock_);

    card_ = new RedPacketCard(this);
    face_ = new QWidget(card_);
    face_->setObjectName(QStringLiteral("redPacketFace"));
    faceEffect_ = new RedPacketFaceEffect(this, face_);
    face_->setGraphicsEffect(faceEffect_);

    close_ = new CloseButton(face_);
    close_->setObjectName(QStringLiteral("redPacketClose"));
    spinner_ = new ActivitySpinner(28, 3, face_);
    spinner_->setObjectName(QStringLiteral("redPacketSpinner"));
    spinner_->setColor(Qt::white);
    centreMessage_ = newPlainLabel(QStringLiteral("redPacketCentreMessage"), face_);
    centreMessage_->setAlignment(Qt::AlignCenter);
    centreMessage_->setWordWrap(true);
    centreMessage_->setFont(appFont(15, QFont::Medium));
    setTextColor(centreMessage_, Qt::white);

    senderRow_ = new QWidget(face_);
    senderRow_->setObjectName(QStringLiteral("redPacketSenderRow"));
    auto* sender = new QHBoxLayout(senderRow_);
    sender->setContentsMargins(0, 0, 0, 0);
    sender->setSpacing(8);
    senderAvatar_ = new TileAvatar(QString(), std::nullopt, 28, senderRow_);
    senderAvatar_->setObjectName(QStringLiteral("redPacketSenderAvatar"));
    senderName_ = new ElidedLabel(QStringLiteral("redPacketSenderName"), senderRow_);
    senderName_->setFont(appFont(15, QFont::DemiBold));
    setTextColor(senderName_, white(0.95));
    sender->addWidget(senderAvatar_);
    sender->addWidget(senderName_, 0);

    stateBlock_ = new RedPacketStateBlock(clock_, face_);
    openButton_ = new RedPacketOpenButton(face_);
    errorLine_ = newPlainLabel(QStringLiteral("redPacketErrorLine"), face_);
    errorLine_->setAlignment(Qt::AlignCenter);
    errorLine_->setWordWrap(true);
    errorLine_->setFont(appFont(13));
    setTextColor(errorLine_, Qt::white);
    viewDetails_ = new ChevronTextButton(QString(), white(0.9), 13, face_);
    viewDetails_->setObjectName(QStringLiteral("redPacketViewDetails"));

    connect(close_, &QAbstractButton::clicked, this, &RedPacketPage::close);
    connect(openButton_, &QAbstractButton::clicked, this, [this] {
        // Ignores taps while an open is running, or once the reveal has moved on from its start.
        if (viewModel_->opening() || reveal_->value() > 0.0)
            return;
        startDetached(viewModel_->open(), kTag, QStringLiteral("Open"));
    });
    connect(viewDetails_, &QAbstractButton::clicked, this, &RedPacketPage::showDetails);
    connect(viewModel_.get(), &ViewModelBase::changed, this, &RedPacketPage::onViewModelChanged);
    connect(entry_.get(), &AnimationController::valueChanged, this, &RedPacketPage::onFrame);
    connect(reveal_.get(), &AnimationController::valueChanged, this, &RedPacketPage::onFrame);
    new TextsWatcher(this, [this] { rebuild(); });
    rebuild();
    entry_->start(AnimationController::Mode::Once);
}

// Disconnects first, so that nothing the view model emits while being disposed reaches a page
// under destruction. The view model is disposed even if others still hold the shared pointer.
RedPacketPage::~RedPacketPage()
{
    disconnect(viewModel_.get(), nullptr, this, nullptr);
    entry_->stop();
    reveal_->stop();
    viewModel_->dispose();
}

// The card is as wide as its design unless the window with its side insets is narrower. The clamp
// at 0 covers windows smaller than the insets, and the height follows from the width, which keeps
// the proportions.
QRectF RedPacketPage::cardRectIn(const QSizeF& window)
{
    const qreal width = std::max<qreal>(0, std::min(kDesignWidth, window.width() - 2 * kSideInset));
    const qreal height = width * kDesignHeight / kDesignWidth;
    return QRectF((window.width() - width) / 2, (window.height() - height) / 2, width, height);
}

// The larger ratio wins, so a card of the design size scaled by it is at least as large as the
// window in both directions. For a window 2 times as wide and 1.5 times as high the factor is 2.
double RedPacketPage::coverFactorFor(const QSizeF& window)
{
    return std::max(window.width() / kDesignWidth, window.height() / kDesignHeight);
}

// Goes from 1 to cover along an ease: with a cover of 3, an eased progress of 0.5 gives 2.
double RedPacketPage::revealScaleAt(double t, double cover)
{
    return 1.0 + (cover - 1.0) * easeInOut(std::clamp(t, 0.0, 1.0));
}

double RedPacketPage::slideInputAt(double t)
{
    return interval(t, 0.25, 0.8);
}

// The slide waits for the first quarter of the reveal, then starts slowly, gains speed and is
// complete at 0.8.
double RedPacketPage::slideOffsetAt(double t)
{
    return kSlideDistance * cubicBezierEase(0.42, 0.0, 1.0, 1.0, slideInputAt(t));
}

// The records fade in before the card is gone, and the spans overlap on purpose of continuity: at
// 0.9 the records are opaque while the card still has 0.2 of its opacity, which reaches 0 at 0.95.
double RedPacketPage::recordsOpacityAt(double t)
{
    return interval(t, 0.55, 0.9);
}

double RedPacketPage::cardOpacityAt(double t)
{
    return 1.0 - interval(t, 0.7, 0.95);
}

// Grows from 0.8 to 1 and, through the curve's overshoot, passes 1 slightly on the way.
double RedPacketPage::entryScaleAt(double t)
{
    return 0.8 + 0.2 * redPacketBackCurve(t);
}

QRectF RedPacketPage::cardRect() const
{
    return cardRectIn(QSizeF(size()));
}

// A product, so each animation is neutral while the other runs: a finished entry and a reveal not
// yet started both contribute 1.
double RedPacketPage::cardScale() const
{
    return entryScaleAt(entry_->value()) * revealScaleAt(reveal_->value(), coverFactorFor(QSizeF(size())));
}

double RedPacketPage::cardOpacity() const
{
    return entryOpacityAt(entry_->value()) * cardOpacityAt(reveal_->value());
}

// Also false while the page itself is not visible, because isVisible() depends on the ancestors
// too.
bool RedPacketPage::cardShown() const
{
    return card_->isVisible();
}

RedPacketStateBlock::Content RedPacketPage::stateContent(const AppLocalizations& texts, RedPacketViewState state,
                                                         const RedPacket& redPacket,
                                                         const std::optional<RedPacketOpenResult>& lastOpenResult)
{
    const QString greeting = redPacketGreetingText(texts, redPacket.greeting);
    switch (state) {
    case RedPacketViewState::ready: return {texts.pick("发了一个红包", "sent a red packet"), greeting, QString()};
    case RedPacketViewState::got: {
        qint64 amount = 0;
        // The answer to the open comes first; the packet's own claim serves when there is no such
        // answer. Without either the amount is 0.
        if (lastOpenResult && isRedPacketClaimed(*lastOpenResult))
            amount = lastOpenResult->amount;
        else if (redPacket.myClaim)
            amount = redPacket.myClaim->amount;
        return {texts.pick("你收到了", "You received"), redPacketPointsText(texts, amount), QString()};
    }
    case RedPacketViewState::tooSlow:
        return {greeting, texts.pick("手慢了！", "Too slow!"),
                texts.pick("红包已被抢完。", "All the red packets have been claimed.")};
    case RedPacketViewState::expired:
        return {texts.pick("已过期", "Expired"), texts.pick("该红包已过期。", "This red packet has expired."),
                QString()};
    }
    return {};
}

// Rebuilds first, so the card shows the outcome before it starts to grow. A claim already in the
// packet does not start the reveal; it takes an open result that counts as claimed.
void RedPacketPage::onViewModelChanged()
{
    rebuild();
    const auto& result = viewModel_->lastOpenResult();
    // Both checks on the reveal are needed: just after its start the value can still be 0, and a
    // further change would otherwise create a second records page.
    if (reveal_->value() == 0.0 && !reveal_->isAnimating() && viewModel_->redPacket() && result &&
        isRedPacketClaimed(*result))
        startReveal();
}

void RedPacketPage::showDetails()
{
    if (reveal_->value() != 0.0 || reveal_->isAnimating())
        return;
    startReveal();
}

// Reached from the close button and from the records page, so the flag makes sure that onClose
// runs at most once.
void RedPacketPage::close()
{
    if (closed_)
        return;
    closed_ = true;
    if (options_.onClose)
        options_.onClose();
}

// Puts the records page beneath the card, invisible at first, and starts the reveal. Callers check
// beforehand that none has begun, as each call creates a new page.
void RedPacketPage::startReveal()
{
    const auto& packet = viewModel_->redPacket();
    // An open answered without its packet leaves an empty id; the dialog's
    // own id still names the packet.
    const QString id = packet && !packet->id.isEmpty() ? packet->id : viewModel_->redPacketId();
    RedPacketRecordsOptions records;
    // The callbacks are handed to the records page, so they hold the page weakly and check it
    // before use.
    QPointer<RedPacketPage> self(this);
    records.onBack = [self] {
        if (self)
            self->close();
    };
    records.onViewWallet = [self] {
        if (self)
            self->close();
        // Runs detached and uses nothing of the page, so the push goes on while the dialog closes.
        startDetached(pushLocation(QStringLiteral("/wallet")), kTag, QStringLiteral("View wallet"));
    };
    records_ = new RedPacketRecordsPage(id, std::move(records), this);
    records_->setGeometry(rect());
    auto* fade = new QGraphicsOpacityEffect(records_);
    fade->setOpacity(0.0);
    records_->setGraphicsEffect(fade);
    records_->show();
    // The records page was created later and would otherwise lie above the card.
    card_->raise();
    // From now on the card takes no taps: they reach the records page.
    card_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    face_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    for (QWidget* part : face_->findChildren<QWidget*>())
        part->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // Comes last because onFrame() fades records_ in, which has to exist by then.
    reveal_->start(AnimationController::Mode::Once);
}

// Serves both animations. The card stays until its opacity is 0 and is then hidden, after which
// frames no longer repaint it.
void RedPacketPage::onFrame()
{
    if (records_) {
        if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(records_->graphicsEffect())) {
            const double opacity = recordsOpacity();
            // Once opaque, the page needs no effect and is painted directly again. Removing the
            // effect deletes it, and on later frames the cast yields null and skips this step.
            if (opacity >= 1.0)
                records_->setGraphicsEffect(nullptr);
            else
                fade->setOpacity(opacity);
        }
    }
    if (reveal_->value() > 0.0 && cardOpacityAt(reveal_->value()) <= 0.0) {
        // Faded out: only the records page is left.
        card_->hide();
        return;
    }
    card_->update();
    faceEffect_->update();
}

// Brings the parts in line with the view model and can be called any number of times. Without a
// packet there is either the spinner or, after an error, the message in the centre; with one, the
// sender and the state block appear.
void RedPacketPage::rebuild()
{
    const AppLocalizations texts = appTextsOf(this);
    const auto& packet = viewModel_->redPacket();
    const bool loading = !packet && !viewModel_->hasError();
    spinner_->setVisible(loading);
    centreMessage_->setVisible(!packet && viewModel_->hasError());
    if (!packet && viewModel_->hasError()) {
        const QString fallback = texts.pick("无法打开红包，请重试。", "Couldn't open the red packet. Try again.");
        // The text is chosen in steps: the message for the error, then the view model's forbidden
        // message, then the general fallback.
        std::optional<QString> text = errorMessageOf(viewModel_->error(), fallback);
        if (!text)
            text = viewModel_->forbiddenMessage();
        centreMessage_->setText(text.value_or(fallback));
    }
    senderRow_->setVisible(packet.has_value());
    stateBlock_->setVisible(packet.has_value());
    openButton_->setVisible(false);
    if (packet) {
        const QString name = packet->sender ? packet->sender->displayName : redPacketSomeone(texts);
        const auto avatar = packet->sender ? viewModel_->avatarUrlOf(packet->sender->id) : std::nullopt;
        senderAvatar_->setPerson(name, avatar, 28);
        senderName_->setFullText(name);
        const RedPacketViewState state = redPacketViewState(*packet, viewModel_->lastOpenResult());
        stateBlock_->setState(state, stateContent(texts, state, *packet, viewModel_->lastOpenResult()));
        // The coin belongs to the ready state alone; the other states have nothing left to open.
        openButton_->setVisible(state == RedPacketViewState::ready);
        openButton_->setOpening(viewModel_->opening());
    }
    // Whenever there is an error, also over a packet that did not load.
    errorLine_->setVisible(viewModel_->hasError());
    errorLine_->setText(viewModel_->forbiddenMessage().value_or(
        texts.pick("无法打开红包，请重试。", "Couldn't open the red packet. Try again.")));
    viewDetails_->setText(texts.pick("查看详情", "View details"));
    // Comes last, since the new texts change the size hints and wrapped heights the layout reads.
    layoutFace();
}

// Places the parts by hand. Vertical anchors scale with the card through k, while row heights,
// gaps and the button keep their size in pixels.
void RedPacketPage::layoutFace()
{
    const QRectF card = cardRect();
    const double k = card.width() / kDesignWidth;
    card_->setGeometry(rect());
    face_->setGeometry(card.toRect());
    const int w = face_->width();
    const int h = face_->height();
    close_->move(8, 8);
    spinner_->move((w - spinner_->width()) / 2, (h - spinner_->height()) / 2);
    centreMessage_->setGeometry(24, 0, std::max(0, w - 48), h);
    const int senderTop = qRound(kSenderTop * k);
    // A short name keeps the row at its natural width, centred; a long one is held to the face
    // less 52. On a face 300 wide that is at most 248, starting at 26.
    const int rowWidth = std::min(std::max(0, w - 52), senderRow_->sizeHint().width());
    senderRow_->setGeometry((w - rowWidth) / 2, senderTop, rowWidth, 28);
    const int blockTop = senderTop + 28 + 12;
    const int buttonTop = qRound(kOpenButtonTop * k);
    // The block fills the space from 12 below the sender to 8 above the button, or none if the
    // card is too small.
    stateBlock_->setGeometry(0, blockTop, w, std::max(0, buttonTop - blockTop - 8));
    openButton_->move((w - RedPacketOpenButton::kSize) / 2, buttonTop);
    const QSize details = viewDetails_->sizeHint();
    const int detailsTop = h - qRound(kBottomGap * k) - details.height();
    viewDetails_->setGeometry((w - details.width()) / 2, detailsTop, details.width(), details.height());
    const int errorWidth = std::max(0, w - 48);
    const int errorHeight = errorLine_->heightForWidth(errorWidth);
    // The error line ends 4 px above the details link and grows upwards with its number of lines.
    // The clamp covers a label that reports no height of its own, for which Qt returns -1.
    errorLine_->setGeometry(24, detailsTop - 4 - std::max(0, errorHeight), errorWidth, std::max(0, errorHeight));
}

void RedPacketPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutFace();
    if (records_)
        records_->setGeometry(rect());
}

// --- the dialog

namespace {

// Hosts the page in an overlay and turns its closing into a future. Escape, the close button and
// the records page all end in finish().
class RedPacketDialog : public OverlayLayer {
public:
    RedPacketDialog(QWidget* host, std::shared_ptr<RedPacketViewModel> viewModel, RedPacketPageOptions options)
        : OverlayLayer(host, true)
    {
        setObjectName(QStringLiteral("redPacketDialog"));
        setBarrierColor(kBarrier);
        QPointer<RedPacketDialog> self(this);
        // Set before the options move into the page, and replaces an onClose the caller may have
        // given.
        options.onClose = [self] {
            if (self)
                self->finish();
        };
        page_ = new RedPacketPage(std::move(viewModel), std::move(options), this);
        connect(this, &OverlayLayer::escapePressed, this, [this] { finish(); });
        layoutContent();
        show();
        raise();
        page_->setFocus(Qt::OtherFocusReason);
    }
    // Also covers a dialog destroyed without finish(), for instance along with its host, so that a
    // waiting caller is resumed.
    ~RedPacketDialog() override { closed_.complete(); }

    QCoro::Task<void> closed() const { return closed_.future(); }
    // Runs its steps once, however many ways of closing coincide. The deletion is deferred because
    // the call can come from a click on a child button, which must outlive its own signal.
    void finish()
    {
        if (finished_)
            return;
        finished_ = true;
        closed_.complete();
        hide();
        deleteLater();
    }

protected:
    void layoutContent() override
    {
        // The page is missing until the constructor has created it, so an earlier call has nothing
        // to lay out.
        if (page_)
            page_->setGeometry(rect());
    }

private:
    RedPacketPage* page_ = nullptr;
    Completer<void> closed_;
    bool finished_ = false;
};

}  // namespace

// Completes when the dialog has closed. The view model is disposed on either path: by the page, or
// here when there is no host to show it on.
QCoro::Task<void> showRedPacketDialog(const QObject* context, std::shared_ptr<RedPacketViewModel> viewModel,
                                      RedPacketPageOptions options)
{
    QWidget* host = overlayHostFor(context);
    if (!host) {
        viewModel->dispose();
        co_return;
    }
    auto* dialog = new RedPacketDialog(host, std::move(viewModel), std::move(options));
    // The dialog deletes itself after closing, so its pointer must not be used past the await.
    QCoro::Task<void> closing = dialog->closed();
    co_await std::move(closing);
}

}  // namespace quillo
