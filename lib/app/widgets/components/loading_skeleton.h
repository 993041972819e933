#pragma once

#include "lib/app/widgets/components/animation_clock.h"
#include "lib/app/widgets/components/avatar_palette.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace quillo {

// The bone colour (the search fill) and the wallet card surface (the raised
// surface) of a widget's theme.
QColor skeletonBoneColor(const QWidget* widget);
QColor skeletonBaseColor(const QWidget* widget);

// The base and highlight colours of a shimmer.
enum class ShimmerPalette { Surface, Raised, Sweep, OnAccent };
ColorPair shimmerColors(ShimmerPalette palette, bool dark);

// The slide shimmer at v over a layout box: a diagonal gradient base,
// highlight, base at 0.35, 0.5, 0.65 over a box as large as the layout,
// shifted by (2v - 1) × width.
QLinearGradient slideShimmerGradient(double v, const QRectF& layout, const ColorPair& colors);
// The sweep shimmer at v: a horizontal gradient from alignment 2.8v - 1.4 to
// 2.8v - 0.4, base, highlight, base evenly spaced.
QLinearGradient sweepShimmerGradient(double v, const QRectF& layout, const ColorPair& colors);

// A member of the skeleton family: a fixed layout of bones painted once per
// size into a mask, with one controller moving one gradient through the
// mask. The controller runs while the member is shown.
class ShimmerSurface : public QWidget {
    Q_OBJECT

public:
    enum class Motion { Slide, Sweep };

    ShimmerSurface(Motion motion, ShimmerPalette palette, QWidget* parent = nullptr);

    AnimationController& controller() { return controller_; }
    double phase() const { return controller_.value(); }
    Motion motion() const { return motion_; }
    ShimmerPalette shimmerPalette() const { return palette_; }
    // The gradient the next frame paints with.
    QLinearGradient currentGradient() const;

protected:
    // Paints the layout's shapes (any opaque colour) into the mask.
    virtual void paintBones(QPainter& painter, const QSize& size) = 0;
    // Painted below the shimmer, in the member's own colours.
    virtual void paintBackground(QPainter& painter, const QSize& size);
    void invalidateMask();

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Motion motion_;
    ShimmerPalette palette_;
    AnimationController controller_;
    QImage mask_;
};

// Any placeholder layout under the slide shimmer (surface pair); the child's
// painted pixels act as the mask.
class ShimmerBox : public ShimmerSurface {
    Q_OBJECT

public:
    explicit ShimmerBox(QWidget* child, QWidget* parent = nullptr);
    QWidget* child() const { return child_; }
    QSize sizeHint() const override;

protected:
    void paintBones(QPainter& painter, const QSize& size) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* child_;
};

// Eight placeholder conversation rows, 2 px apart, 4 px padding above and
// below; not scrollable.
class ConversationListSkeleton : public ShimmerSurface {
    Q_OBJECT

public:
    explicit ConversationListSkeleton(QWidget* parent = nullptr);
    static constexpr int kRows = 8;
    static constexpr int kRowHeight = 72;
    static constexpr int kRowGap = 2;
    static constexpr int kPadding = 4;
    QRect rowRect(int index) const;
    QSize sizeHint() const override;

protected:
    void paintBones(QPainter& painter, const QSize& size) override;
};

// `count` placeholder transaction rows of the wallet.
class WalletRowsSkeleton : public ShimmerSurface {
    Q_OBJECT

public:
    explicit WalletRowsSkeleton(int count, QWidget* parent = nullptr);
    int count() const { return count_; }
    static constexpr int kRowHeight = 64;
    QSize sizeHint() const override;

protected:
    void paintBones(QPainter& painter, const QSize& size) override;

private:
    int count_;
};

// The wallet home while its summary loads: an accent-blue upper section
// (balance bars and two round actions with labels) over a card with a title
// bar and three transaction rows.
class WalletHomeSkeleton : public QWidget {
    Q_OBJECT

public:
    explicit WalletHomeSkeleton(QWidget* parent = nullptr);
    ShimmerSurface* accentSection() const { return accent_; }
    WalletRowsSkeleton* rows() const { return rows_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ShimmerSurface* accent_;
    QWidget* card_;
    WalletRowsSkeleton* rows_;
};

// The profile tab's header card: an avatar circle beside a name bar, a
// subtitle bar and a pill (raised pair).
class ProfileHeaderSkeleton : public ShimmerSurface {
    Q_OBJECT

public:
    explicit ProfileHeaderSkeleton(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintBackground(QPainter& painter, const QSize& size) override;
    void paintBones(QPainter& painter, const QSize& size) override;
};

// The accent-blue wallet card's content while loading: an icon bone beside
// two bars, a short bar at the end (on-accent pair).
class AccentCardSkeleton : public ShimmerSurface {
    Q_OBJECT

public:
    explicit AccentCardSkeleton(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintBones(QPainter& painter, const QSize& size) override;
};

// The group info page: a centred avatar, a name and a subtitle bar, three
// equal boxes in a row and three full-width blocks; sweep shimmer.
class GroupInfoSkeleton : public ShimmerSurface {
    Q_OBJECT

public:
    explicit GroupInfoSkeleton(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintBones(QPainter& painter, const QSize& size) override;
};

// A child with a breathing opacity: 0.45 + 0.45 × easeInOut(v), v going
// 0 → 1 in 0.9 s and back in 0.9 s.
class SkeletonPulse : public QWidget {
    Q_OBJECT

public:
    explicit SkeletonPulse(QWidget* child, QWidget* parent = nullptr);
    QWidget* child() const { return child_; }
    double opacity() const;
    AnimationController& controller() { return controller_; }
    static double opacityAt(double v);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* child_;
    AnimationController controller_;
};

// One placeholder block in the bone colour; without a width it is as wide as
// its parent allows.
class SkeletonBone : public QWidget {
    Q_OBJECT

public:
    SkeletonBone(std::optional<qreal> width, qreal height, qreal radius, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<qreal> width_;
    qreal height_;
    qreal radius_;
};

// The red-packet page's coin: "開" turning about its vertical axis once
// every 0.7 s while spinning; not spinning shows the face head-on.
class SpinningOpenCoin : public QWidget {
    Q_OBJECT

public:
    explicit SpinningOpenCoin(bool spinning, QWidget* parent = nullptr);
    bool isSpinning() const { return spinning_; }
    void setSpinning(bool spinning);
    AnimationController& controller() { return controller_; }
    double angle() const;
    QSize sizeHint() const override;

    // The face's transform at v about a centre: a turn of 2πv seen in
    // perspective (w = 1 - 0.002 · x · sin θ).
    static QTransform faceTransform(double v, const QPointF& centre);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void apply();

    bool spinning_;
    AnimationController controller_;
};

}  // namespace quillo
