/*
 * Draws animated placeholders for content that is still loading. Most of them derive from
 * ShimmerSurface: a subclass paints its shapes in paintBones, the base caches them as a mask, and
 * each frame tints that mask with a moving gradient over paintBackground. The animation controller
 * triggers the repaints and runs between the show and hide events. WalletHomeSkeleton composes
 * several such surfaces on a card, while SkeletonPulse, SkeletonBone and SpinningOpenCoin paint or
 * animate without the mask.
 */
#include "lib/app/widgets/components/loading_skeleton.h"

#include "lib/app/widgets/components/component_theme.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace quillo {
namespace {

constexpr qint64 kSlidePeriodMs = 1400;
constexpr qint64 kSweepPeriodMs = 1150;
// One direction of the pulse; a full fade in and out takes twice this.
constexpr qint64 kPulseHalfPeriodMs = 900;
constexpr qint64 kCoinTurnMs = 700;
const QColor kBoneInk(Qt::black);  // the mask only needs coverage
const QColor kAccentBlue(0x17, 0x7E, 0xFE);
const QColor kCoinBrown(0x6B, 0x3A, 0x12);

void bar(QPainter& painter, qreal x, qreal y, qreal width, qreal height, qreal radius = -1)
{
    // A negative radius means fully rounded ends: half the bar's height.
    const qreal r = radius < 0 ? height / 2 : radius;
    painter.drawRoundedRect(QRectF(x, y, width, height), r, r);
}

void circle(QPainter& painter, qreal x, qreal y, qreal diameter)
{
    painter.drawEllipse(QRectF(x, y, diameter, diameter));
}

// Shaped like a points row: a 40 px circle, two stacked bars of 160 x 14 and
// 110 x 11, and a 64 x 14 bar at the end. In a narrow row the stacked bars
// stop short of the end bar.
void paintWalletRows(QPainter& painter, int count, int width)
{
    const int endLeft = width - 16 - 64;
    // At width 300 the end bar starts at 220 and room is 140, so the upper bar shrinks from 160 to
    // 140 while the lower keeps its 110. Below a width of 160 room is 0, never negative.
    const int room = std::max(0, endLeft - 12 - 68);
    for (int i = 0; i < count; ++i) {
        const qreal top = i * WalletRowsSkeleton::kRowHeight;
        circle(painter, 16, top + 12, 40);
        bar(painter, 68, top + 16, std::min(160, room), 14);
        bar(painter, 68, top + 38, std::min(110, room), 11);
        bar(painter, endLeft, top + 25, 64, 14);
    }
}

}  // namespace

QColor skeletonBoneColor(const QWidget* widget)
{
    return themeColorsOf(widget).searchFill;
}

QColor skeletonBaseColor(const QWidget* widget)
{
    // The wallet's cards stand out from the theme's plain surface, which is
    // the base colour of the bones laid on them.
    return themeColorsOf(widget).raisedSurface;
}

ColorPair shimmerColors(ShimmerPalette palette, bool dark)
{
    const AppThemeColors& c = appThemeColors(dark ? Brightness::Dark : Brightness::Light);
    switch (palette) {
    case ShimmerPalette::Surface: return {c.surface, c.line};
    case ShimmerPalette::Raised: return {c.raisedSurface, c.line};
    case ShimmerPalette::Sweep: return {c.searchFill, c.raisedSurface};
    // This pair ignores the theme: translucent white lets the accent background show through the
    // bones.
    case ShimmerPalette::OnAccent: {
        QColor base(Qt::white);
        base.setAlphaF(0.35f);
        QColor highlight(Qt::white);
        highlight.setAlphaF(0.6f);
        return {base, highlight};
    }
    }
    // Reached only for a value outside the enum; it falls back to the Surface pair.
    return {c.surface, c.line};
}

QLinearGradient slideShimmerGradient(double v, const QRectF& layout, const ColorPair& colors)
{
    // The box is one layout width to the left at v = 0, exactly on the layout at 0.5 and one width
    // to the right at 1.
    const QRectF box = layout.translated((2.0 * v - 1.0) * layout.width(), 0);
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0.35, colors.first);
    gradient.setColorAt(0.5, colors.second);
    gradient.setColorAt(0.65, colors.first);
    // Beyond the box the base colour continues, so bones the highlight has not reached stay evenly
    // tinted.
    gradient.setSpread(QGradient::PadSpread);
    return gradient;
}

QLinearGradient sweepShimmerGradient(double v, const QRectF& layout, const ColorPair& colors)
{
    // The gradient always spans one alignment unit: -1.4 to -0.4 at v = 0, 0 to 1 at v = 0.5, and
    // 1.4 to 2.4 at v = 1.
    const double begin = 2.8 * v - 1.4;
    const double end = 2.8 * v - 0.4;
    QLinearGradient gradient(alignmentPoint(layout, begin, 0), alignmentPoint(layout, end, 0));
    gradient.setColorAt(0.0, colors.first);
    gradient.setColorAt(0.5, colors.second);
    gradient.setColorAt(1.0, colors.first);
    gradient.setSpread(QGradient::PadSpread);
    return gradient;
}

ShimmerSurface::ShimmerSurface(Motion motion, ShimmerPalette palette, QWidget* parent)
    : QWidget(parent), motion_(motion), palette_(palette),
      controller_(motion == Motion::Slide ? kSlidePeriodMs : kSweepPeriodMs)
{
    // Every tick schedules a repaint, and paintEvent reads the phase again; qOverload<> picks the
    // update() without arguments.
    connect(&controller_, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
}

QLinearGradient ShimmerSurface::currentGradient() const
{
    // Colours come from the theme at every frame, so a theme switch shows at
    // once while the motion goes on.
    const ColorPair colors = shimmerColors(palette_, isDarkTheme(this));
    const QRectF layout(rect());
    return motion_ == Motion::Slide ? slideShimmerGradient(phase(), layout, colors)
                                    : sweepShimmerGradient(phase(), layout, colors);
}

// By default nothing lies under the bones, so the parent shows between them.
void ShimmerSurface::paintBackground(QPainter&, const QSize&) {}

// Drops the cached shapes. A null image has size 0 × 0, which differs from any non-empty widget
// size, so the next paint rebuilds the mask. A subclass whose shapes change without a resize must
// call this.
void ShimmerSurface::invalidateMask()
{
    mask_ = QImage();
    update();
}

void ShimmerSurface::paintEvent(QPaintEvent*)
{
    const qreal dpr = devicePixelRatioF();
    // The mask is kept in device pixels, so a change of the device pixel ratio also changes this
    // size and triggers a rebuild.
    const QSize physical = (QSizeF(size()) * dpr).toSize();
    if (mask_.size() != physical) {
        // The shapes are constant: painted once per size.
        mask_ = QImage(physical, QImage::Format_ARGB32_Premultiplied);
        // With the ratio set, paintBones works in logical pixels: a 360 × 72 widget at ratio 2 has
        // a 720 × 144 mask but still draws in 360 × 72.
        mask_.setDevicePixelRatio(dpr);
        mask_.fill(Qt::transparent);
        QPainter bones(&mask_);
        bones.setRenderHint(QPainter::Antialiasing);
        bones.setPen(Qt::NoPen);
        bones.setBrush(kBoneInk);
        paintBones(bones, size());
    }
    // The copy shares its pixels until it is painted on, then detaches, so mask_ keeps the plain
    // shapes for the next frame.
    QImage frame = mask_;
    {
        // This painter must end before the frame is drawn below, hence the inner scope.
        QPainter shimmer(&frame);
        // SourceIn keeps the gradient only where the mask has coverage, scaled by its alpha. Bone
        // edges stay smooth, and the colour of the bones has no effect.
        shimmer.setCompositionMode(QPainter::CompositionMode_SourceIn);
        shimmer.fillRect(QRectF(rect()), currentGradient());
    }
    QPainter painter(this);
    // The background goes first and straight to the widget; drawn into the mask, it would shimmer
    // too.
    paintBackground(painter, size());
    painter.drawImage(QPointF(0, 0), frame);
}

void ShimmerSurface::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    controller_.start(AnimationController::Mode::Repeat);
}

void ShimmerSurface::hideEvent(QHideEvent* event)
{
    // No ticks or repaints are spent while the widget is hidden; showEvent starts the motion
    // again.
    controller_.stop();
    QWidget::hideEvent(event);
}

void ShimmerSurface::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    invalidateMask();
}

ShimmerBox::ShimmerBox(QWidget* child, QWidget* parent)
    : ShimmerSurface(Motion::Slide, ShimmerPalette::Surface, parent), child_(child)
{
    setObjectName(QStringLiteral("shimmerBox"));
    // The child is never shown itself; its pixels become the mask.
    child_->setParent(this);
    child_->hide();
}

QSize ShimmerBox::sizeHint() const
{
    return child_->sizeHint();
}

void ShimmerBox::resizeEvent(QResizeEvent* event)
{
    // The child takes the new size before the base drops the mask, and paintBones sets it again in
    // case no resize came first.
    child_->resize(size());
    ShimmerSurface::resizeEvent(event);
}

void ShimmerBox::paintBones(QPainter& painter, const QSize& size)
{
    child_->resize(size);
    // DrawChildren alone leaves out the child's window background, which would otherwise fill the
    // mask and turn the whole box into one bone.
    child_->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
}

ConversationListSkeleton::ConversationListSkeleton(QWidget* parent)
    : ShimmerSurface(Motion::Slide, ShimmerPalette::Surface, parent)
{
    setObjectName(QStringLiteral("conversationListSkeleton"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

QRect ConversationListSkeleton::rowRect(int index) const
{
    // Uses the same row step as paintBones: row 2 starts at 4 + 2 × 74 = 152.
    return QRect(0, kPadding + index * (kRowHeight + kRowGap), width(), kRowHeight);
}

QSize ConversationListSkeleton::sizeHint() const
{
    // The height is 8 + 8 × 72 + 7 × 2 = 598; the gaps lie between rows only. The constructor
    // fixes the widget to it.
    return QSize(360, 2 * kPadding + kRows * kRowHeight + (kRows - 1) * kRowGap);
}

void ConversationListSkeleton::paintBones(QPainter& painter, const QSize& size)
{
    for (int i = 0; i < kRows; ++i) {
        const qreal top = kPadding + i * (kRowHeight + kRowGap);
        circle(painter, 16, top + 12, 48);
        const qreal textLeft = 16 + 48 + 12;
        // The 44 reserves the 36 px end bar and an 8 px gap. At width 360 the text area is 224,
        // giving bars of 100.8 and 156.8.
        const qreal textWidth = std::max<qreal>(0, size.width() - textLeft - 16 - 44);
        bar(painter, textLeft, top + 16, std::min<qreal>(140, textWidth * 0.45), 14);
        bar(painter, textLeft, top + 42, textWidth * 0.7, 12);
        bar(painter, size.width() - 16 - 36, top + 18, 36, 10);
    }
}

// A negative count becomes zero rows and so a height of 0.
WalletRowsSkeleton::WalletRowsSkeleton(int count, QWidget* parent)
    : ShimmerSurface(Motion::Slide, ShimmerPalette::Surface, parent), count_(std::max(0, count))
{
    setObjectName(QStringLiteral("walletRowsSkeleton"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // count_ must already be set, because the height is derived from it.
    setFixedHeight(sizeHint().height());
}

QSize WalletRowsSkeleton::sizeHint() const
{
    return QSize(360, count_ * kRowHeight);
}

void WalletRowsSkeleton::paintBones(QPainter& painter, const QSize& size)
{
    paintWalletRows(painter, count_, size.width());
}

namespace {

class WalletAccentSection : public ShimmerSurface {
public:
    WalletAccentSection() : ShimmerSurface(Motion::Slide, ShimmerPalette::OnAccent)
    {
        setObjectName(QStringLiteral("walletAccentSection"));
        setFixedHeight(200);
    }

protected:
    void paintBackground(QPainter& painter, const QSize& size) override
    {
        // The translucent white bones are laid over this solid blue.
        painter.fillRect(QRect(QPoint(0, 0), size), kAccentBlue);
    }
    void paintBones(QPainter& painter, const QSize& size) override
    {
        bar(painter, 24, 28, 90, 12);
        bar(painter, 24, 50, 160, 30, 10);
        // Splits the width at its thirds to centre the two actions: at width 360 they sit at 120
        // and 240, so the first circle starts at 96.
        const qreal gap = size.width() / 3.0;
        for (int i = 1; i <= 2; ++i) {
            const qreal centre = gap * i;
            circle(painter, centre - 24, 104, 48);
            bar(painter, centre - 28, 162, 56, 11);
        }
    }
};

class WalletCardTitle : public ShimmerSurface {
public:
    WalletCardTitle() : ShimmerSurface(Motion::Slide, ShimmerPalette::Surface) { setFixedHeight(40); }

protected:
    void paintBones(QPainter& painter, const QSize&) override { bar(painter, 16, 16, 120, 16); }
};

}  // namespace

// The widgets are created without a parent; adding them to the layouts gives them one, and with it
// an owner. The three shimmer surfaces each run their own controller.
WalletHomeSkeleton::WalletHomeSkeleton(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("walletHomeSkeleton"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    accent_ = new WalletAccentSection();
    layout->addWidget(accent_);
    card_ = new QWidget();
    card_->setObjectName(QStringLiteral("walletCardSection"));
    auto* cardLayout = new QVBoxLayout(card_);
    cardLayout->setContentsMargins(0, 0, 0, 8);
    cardLayout->setSpacing(0);
    cardLayout->addWidget(new WalletCardTitle());
    rows_ = new WalletRowsSkeleton(3);
    cardLayout->addWidget(rows_);
    layout->addWidget(card_);
    // Takes up spare height at the bottom, so the card is not stretched.
    layout->addStretch(1);
}

void WalletHomeSkeleton::paintEvent(QPaintEvent*)
{
    // The lower section is a card in the wallet's card surface.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(skeletonBaseColor(this));
    // The card widget paints nothing itself. Its rounded surface is drawn here, under the
    // transparent gaps of its title and rows, and geometry() is already in this widget's
    // coordinates.
    painter.drawRoundedRect(QRectF(card_->geometry()), 16, 16);
}

ProfileHeaderSkeleton::ProfileHeaderSkeleton(QWidget* parent)
    : ShimmerSurface(Motion::Slide, ShimmerPalette::Raised, parent)
{
    setObjectName(QStringLiteral("profileHeaderSkeleton"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

QSize ProfileHeaderSkeleton::sizeHint() const
{
    return QSize(360, 112);
}

void ProfileHeaderSkeleton::paintBackground(QPainter& painter, const QSize& size)
{
    // paintEvent passes a painter without antialiasing or a chosen pen, so both are set here.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeColorsOf(this).surface);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 20, 20);
}

void ProfileHeaderSkeleton::paintBones(QPainter& painter, const QSize& size)
{
    circle(painter, 20, 24, 64);
    // Text starts at x = 100. At width 360 both bars have full length; at 250 both are cut to 130,
    // keeping 20 px free on the right.
    const qreal left = 20 + 64 + 16;
    bar(painter, left, 30, std::min<qreal>(140, size.width() - left - 20), 18);
    bar(painter, left, 58, std::min<qreal>(180, size.width() - left - 20), 12);
    bar(painter, size.width() - 20 - 72, 44, 72, 24);
}

AccentCardSkeleton::AccentCardSkeleton(QWidget* parent)
    : ShimmerSurface(Motion::Slide, ShimmerPalette::OnAccent, parent)
{
    setObjectName(QStringLiteral("accentCardSkeleton"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

QSize AccentCardSkeleton::sizeHint() const
{
    return QSize(360, 72);
}

void AccentCardSkeleton::paintBones(QPainter& painter, const QSize& size)
{
    bar(painter, 16, 16, 40, 40, 12);
    bar(painter, 68, 18, 96, 12);
    bar(painter, 68, 40, 140, 16);
    // Anchored to the right edge, while the other bones stay at fixed offsets from the left.
    bar(painter, size.width() - 16 - 48, 28, 48, 14);
}

GroupInfoSkeleton::GroupInfoSkeleton(QWidget* parent) : ShimmerSurface(Motion::Sweep, ShimmerPalette::Sweep, parent)
{
    setObjectName(QStringLiteral("groupInfoSkeleton"));
}

QSize GroupInfoSkeleton::sizeHint() const
{
    return QSize(360, 500);
}

void GroupInfoSkeleton::paintBones(QPainter& painter, const QSize& size)
{
    const qreal centre = size.width() / 2.0;
    circle(painter, centre - 40, 24, 80);
    bar(painter, centre - 70, 120, 140, 20);
    bar(painter, centre - 50, 150, 100, 14);
    const qreal margin = 16;
    const qreal gap = 12;
    // Three boxes share what two margins and two gaps leave: at width 360, (360 - 32 - 24) / 3 =
    // 101.3 each.
    const qreal box = (size.width() - 2 * margin - 2 * gap) / 3.0;
    for (int i = 0; i < 3; ++i)
        bar(painter, margin + i * (box + gap), 188, box, 64, 14);
    // The blocks start at 272, 344 and 416, so the last ends at 472, within the preferred height
    // of 500.
    for (int i = 0; i < 3; ++i)
        bar(painter, margin, 272 + i * 72, size.width() - 2 * margin, 56, 14);
}

SkeletonPulse::SkeletonPulse(QWidget* child, QWidget* parent)
    : QWidget(parent), child_(child), controller_(kPulseHalfPeriodMs)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child_);
    auto* effect = new QGraphicsOpacityEffect(child_);
    // Starts at the dimmest value, so the child does not flash at full opacity before the first
    // tick.
    effect->setOpacity(opacityAt(0));
    child_->setGraphicsEffect(effect);
    // The lambda holds a plain pointer to the effect, which the child owns, so the child must keep
    // this effect while the controller ticks.
    connect(&controller_, &AnimationController::valueChanged, this,
            [effect](double v) { effect->setOpacity(opacityAt(v)); });
}

double SkeletonPulse::opacityAt(double v)
{
    // Ranges from 0.45 to 0.9 as the eased value goes from 0 to 1; the child never becomes fully
    // opaque.
    return 0.45 + 0.45 * easeInOut(v);
}

double SkeletonPulse::opacity() const
{
    const auto* effect = qobject_cast<QGraphicsOpacityEffect*>(child_->graphicsEffect());
    // A child without an opacity effect counts as fully opaque.
    return effect ? effect->opacity() : 1.0;
}

void SkeletonPulse::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs forward and then back, so the opacity has no jump at the end of a cycle.
    controller_.start(AnimationController::Mode::RepeatReverse);
}

void SkeletonPulse::hideEvent(QHideEvent* event)
{
    controller_.stop();
    QWidget::hideEvent(event);
}

SkeletonBone::SkeletonBone(std::optional<qreal> width, qreal height, qreal radius, QWidget* parent)
    : QWidget(parent), width_(width), height_(height), radius_(radius)
{
    setFixedHeight(static_cast<int>(std::lround(height_)));
    if (width_)
        setFixedWidth(static_cast<int>(std::lround(*width_)));
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SkeletonBone::sizeHint() const
{
    // Without a fixed width the hint is 0, and the expanding policy lets the layout choose.
    return QSize(width_ ? static_cast<int>(std::lround(*width_)) : 0, static_cast<int>(std::lround(height_)));
}

void SkeletonBone::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(skeletonBoneColor(this));
    painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
}

// Construction does not start the turn even when spinning is true; the first show event does,
// through apply.
SpinningOpenCoin::SpinningOpenCoin(bool spinning, QWidget* parent)
    : QWidget(parent), spinning_(spinning), controller_(kCoinTurnMs)
{
    setObjectName(QStringLiteral("spinningOpenCoin"));
    connect(&controller_, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
}

QSize SpinningOpenCoin::sizeHint() const
{
    return QSize(48, 48);
}

double SpinningOpenCoin::angle() const
{
    return 2.0 * std::numbers::pi * controller_.value();
}

QTransform SpinningOpenCoin::faceTransform(double v, const QPointF& centre)
{
    const double theta = 2.0 * std::numbers::pi * v;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    // With x measured from the centre, the result is x · cos θ / w. At θ = 30° the point x = 20
    // has w = 0.98 and lands at 17.7, while x = -20 has w = 1.02 and lands at -17.0, so one side
    // looks nearer.
    const QTransform turn(c, 0, -0.002 * s, 0, 1, 0, 0, 0, 1);
    // Qt applies the leftmost factor first: move the centre to the origin, turn, then move back.
    return QTransform::fromTranslate(-centre.x(), -centre.y()) * turn *
           QTransform::fromTranslate(centre.x(), centre.y());
}

void SpinningOpenCoin::setSpinning(bool spinning)
{
    spinning_ = spinning;
    apply();
}

void SpinningOpenCoin::apply()
{
    if (spinning_) {
        // Starting only when idle keeps a repeated setSpinning(true) from restarting the turn. A
        // hidden coin waits for showEvent, which calls this again.
        if (!controller_.isAnimating() && isVisible())
            controller_.start(AnimationController::Mode::Repeat);
    } else {
        // Back to the head-on face at once.
        controller_.reset();
    }
    update();
}

void SpinningOpenCoin::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    apply();
}

void SpinningOpenCoin::hideEvent(QHideEvent* event)
{
    // spinning_ is left as it is, so the coin turns again when shown.
    controller_.stop();
    QWidget::hideEvent(event);
}

void SpinningOpenCoin::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QTransform transform = faceTransform(controller_.value(), QRectF(rect()).center());
    // The determinant equals cos θ, so at a quarter or three quarters of a turn the face has no
    // width and there is nothing to draw.
    if (!transform.isInvertible())
        return;  // edge-on
    painter.setTransform(transform);
    painter.setFont(appFont(30, QFont::ExtraBold));
    painter.setPen(kCoinBrown);
    // Centred in the widget's rectangle, the same centre the transform turns about, so the glyph
    // spins in place.
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("開"));
}

}  // namespace quillo
