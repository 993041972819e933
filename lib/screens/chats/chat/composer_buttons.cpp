/*
 * Draws the composer's symbols and the three buttons that show them. Each button keeps its action
 * as a callback, runs it from the clicked signal through one shared helper, and is disabled while
 * it has none. The tool and row buttons work out their icon colour from the theme while painting,
 * so they hold no colour that could go stale. The send button also animates its fill: setting or
 * removing the action changes the enabled state, and the resulting change event starts the move to
 * the other colour.
 */
#include "lib/screens/chats/chat/composer_buttons.h"

#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/app/widgets/components/component_symbols.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/messages/views/message_painting.h"

#include <QEvent>
#include <QPainterPath>

namespace quillo {
namespace {

constexpr int kToolSize = 34;
constexpr int kToolIcon = 24;
constexpr int kSendSize = 36;
constexpr int kSpinner = 16;
constexpr int kIconButtonWidth = 36;
constexpr int kIconButtonHeight = 40;
const QColor kAccent(0x17, 0x7E, 0xFE);

QRectF centredSquare(const QRectF& area, qreal side)
{
    // For a 36 x 40 button and a side of 24 the square starts at (6, 8).
    return QRectF(area.center().x() - side / 2.0, area.center().y() - side / 2.0, side, side);
}

QColor mix(const QColor& a, const QColor& b, double t)
{
    // Alpha is blended like the other channels and results are rounded: from alpha 255 to 102 at t
    // = 0.5 gives 178.5, so 179. t runs from 0 (all a) to 1 (all b).
    auto channel = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()),
                  channel(a.alpha(), b.alpha()));
}

// The symbols drawn here use a 24-unit grid scaled onto the box.
void drawOnGrid(QPainter& painter, const QRectF& box, const std::function<void(QPainter&)>& draw)
{
    const QRectF square = symbolSquare(box);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The move comes before the scaling, so the corner is taken in the caller's units. On an
    // 18-pixel square the scale is then 0.75 and grid point 12 lands 9 pixels from the corner.
    painter.translate(square.topLeft());
    painter.scale(square.width() / 24.0, square.height() / 24.0);
    draw(painter);
    painter.restore();
}

// The action may hand the button a new one (the screen rebuilding the
// composer from inside it): run a copy, not the one being replaced.
void runAction(const std::function<void()>& action)
{
    const std::function<void()> copy = action;
    // Calling an empty std::function throws, so a missing action is skipped.
    if (copy)
        copy();
}

}  // namespace

void drawComposerIcon(QPainter& painter, ComposerIcon icon, const QRectF& box, const QColor& color)
{
    switch (icon) {
    case ComposerIcon::Microphone: drawMessageSymbol(painter, box, MessageSymbol::Microphone, color); return;
    case ComposerIcon::SmilingFace: drawMessageSymbol(painter, box, MessageSymbol::SmileyOutline, color); return;
    case ComposerIcon::Check: drawMessageSymbol(painter, box, MessageSymbol::Check, color); return;
    case ComposerIcon::Keyboard:
        drawOnGrid(painter, box, [&color](QPainter& p) {
            p.setPen(roundStrokePen(color, 1.8));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(2.5, 5.5, 19, 13), 2.2, 2.2);
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            // Keys are 1.8 wide and 3 apart: the five columns run from 5.2 to 19, inside the
            // body's 2.5 to 21.5, and the rows start at 8.2 and 11.2, above the space bar at 14.2.
            for (int row = 0; row < 2; ++row) {
                for (int col = 0; col < 5; ++col)
                    p.drawRoundedRect(QRectF(5.2 + col * 3.0, 8.2 + row * 3.0, 1.8, 1.8), 0.4, 0.4);
            }
            p.drawRoundedRect(QRectF(8, 14.2, 8, 1.8), 0.6, 0.6);
        });
        return;
    case ComposerIcon::AddCircle:
    case ComposerIcon::CancelCircle:
        drawOnGrid(painter, box, [&color, icon](QPainter& p) {
            p.setPen(roundStrokePen(color, 1.8));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
            // The plus has arms 9 units long; the cross spans 6.4 units each way, about 9 along
            // its diagonal, so both look equally large in the same circle.
            if (icon == ComposerIcon::AddCircle) {
                p.drawLine(QPointF(12, 7.5), QPointF(12, 16.5));
                p.drawLine(QPointF(7.5, 12), QPointF(16.5, 12));
            } else {
                p.drawLine(QPointF(8.8, 8.8), QPointF(15.2, 15.2));
                p.drawLine(QPointF(15.2, 8.8), QPointF(8.8, 15.2));
            }
        });
        return;
    case ComposerIcon::Send:
        drawOnGrid(painter, box, [&color](QPainter& p) {
            QPainterPath plane;
            plane.moveTo(2.5, 3.5);
            plane.lineTo(22, 12);
            plane.lineTo(2.5, 20.5);
            plane.lineTo(4.5, 13.2);
            // The outline turns inwards to (14, 12) and back, which cuts a thin notch into the
            // tail; the shape mirrors around y = 12.
            plane.lineTo(14, 12);
            plane.lineTo(4.5, 10.8);
            plane.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawPath(plane);
        });
        return;
    case ComposerIcon::OpenLock:
        drawOnGrid(painter, box, [&color](QPainter& p) {
            p.setPen(roundStrokePen(color, 2.0));
            p.setBrush(Qt::NoBrush);
            // The shackle lifted: its right leg stops short of the body.
            QPainterPath shackle;
            shackle.moveTo(8, 11);
            shackle.lineTo(8, 7);
            shackle.arcTo(QRectF(8, 3, 8, 8), 180, -180);
            shackle.lineTo(16, 8);
            p.drawPath(shackle);
            p.drawRoundedRect(QRectF(5, 11, 14, 10), 2.5, 2.5);
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(QPointF(12, 16), 1.6, 1.6);
        });
        return;
    }
}

QColor composerPrimaryIconColor(bool dark)
{
    return dark ? QColor(0xF5, 0xF7, 0xFA) : QColor(0x14, 0x21, 0x3D);
}

QColor composerMutedIconColor(bool dark)
{
    return dark ? QColor(0x7C, 0x85, 0x96) : QColor(0x8F, 0x9A, 0xB0);
}

ComposerToolButton::ComposerToolButton(ComposerIcon icon, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), icon_(icon)
{
    setFixedSize(kToolSize, kToolSize);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // The action is looked up at the click, so setAction() can replace it without connecting
    // again.
    connect(this, &QAbstractButton::clicked, this, [this] { runAction(action_); });
    setAction(std::move(action));
}

void ComposerToolButton::setIcon(ComposerIcon icon)
{
    if (icon_ == icon)
        return;
    icon_ = icon;
    update();
}

void ComposerToolButton::setAction(std::function<void()> action)
{
    action_ = std::move(action);
    // An empty action disables the button, and a disabled button emits no clicks.
    setEnabled(static_cast<bool>(action_));
    update();
}

void ComposerToolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool dark = isDarkTheme(this);
    const QColor color = isEnabled() ? composerPrimaryIconColor(dark) : composerMutedIconColor(dark);
    if (isDown()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor press = color;
        // The press disc is the icon's own colour at 12 percent, so it follows the theme too.
        press.setAlphaF(0.12);
        painter.setBrush(press);
        painter.drawEllipse(QRectF(rect()));
    }
    drawComposerIcon(painter, icon_, centredSquare(rect(), kToolIcon), color);
}

ComposerSendButton::ComposerSendButton(ComposerIcon icon, int iconSize, std::function<void()> action, bool busy,
                                       QWidget* parent)
    : QAbstractButton(parent), icon_(icon), iconSize_(iconSize), spinner_(new ActivitySpinner(kSpinner, 2, this)),
      fill_(std::make_unique<AnimationController>(200))
{
    setObjectName(QStringLiteral("composerSendButton"));
    setFixedSize(kSendSize, kSendSize);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    spinner_->setColor(QColor(Qt::white));
    // Centres the spinner in the disc: (36 - 16) / 2 puts it at (10, 10).
    spinner_->move((kSendSize - kSpinner) / 2, (kSendSize - kSpinner) / 2);
    connect(this, &QAbstractButton::clicked, this, [this] { runAction(action_); });
    // Each step of the animation repaints the button, and fillColor() then reads the new value.
    connect(fill_.get(), &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    // The first fill is drawn at once; only later changes move.
    fillFrom_ = fillTo_ = action ? enabledFill() : disabledFill();
    // Without an action this disables the button and sends a change event, but the target already
    // equals fillTo_, so no animation starts. That is why the two fills are set before this call.
    setAction(std::move(action));
    setBusy(busy);
}

// Defined here because the header only forward-declares AnimationController, and a unique_ptr
// needs the complete type to delete it.
ComposerSendButton::~ComposerSendButton() = default;

QColor ComposerSendButton::enabledFill()
{
    return kAccent;
}

QColor ComposerSendButton::disabledFill()
{
    QColor faded = kAccent;
    faded.setAlphaF(0.4);
    return faded;
}

void ComposerSendButton::setIcon(ComposerIcon icon, int iconSize)
{
    icon_ = icon;
    iconSize_ = iconSize;
    update();
}

void ComposerSendButton::setAction(std::function<void()> action)
{
    action_ = std::move(action);
    // No repaint is asked for here: when the enabled state flips, changeEvent() starts the fill
    // animation, which does it.
    setEnabled(static_cast<bool>(action_));
}

void ComposerSendButton::setBusy(bool busy)
{
    // Changes only what is drawn. Whether a click does something still depends on the action
    // alone.
    busy_ = busy;
    spinner_->setVisible(busy);
    update();
}

QColor ComposerSendButton::fillColor() const
{
    // At rest the target is the colour; the animation's value counts only while it runs.
    if (!fill_->isAnimating())
        return fillTo_;
    return mix(fillFrom_, fillTo_, fill_->value());
}

void ComposerSendButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        const QColor target = isEnabled() ? enabledFill() : disabledFill();
        if (target != fillTo_) {
            // The colour shown now becomes the new start, so a change of direction does not jump:
            // turned around at alpha 179, the fill goes on from 179. It must be read before
            // fillTo_ is replaced and the animation reset, as fillColor() depends on both.
            fillFrom_ = fillColor();
            fillTo_ = target;
            fill_->reset();
            fill_->start(AnimationController::Mode::Once);
        }
    }
    QAbstractButton::changeEvent(event);
}

void ComposerSendButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor fill = fillColor();
    // A factor of 112 divides the brightness by 1.12 and keeps the alpha, so a pressed disc is
    // slightly darker.
    if (isDown())
        fill = fill.darker(112);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(rect()));
    // While busy the middle is left free for the spinner, a child widget that paints itself on top
    // of the disc.
    if (!busy_)
        drawComposerIcon(painter, icon_, centredSquare(rect(), iconSize_), Qt::white);
}

ComposerIconButton::ComposerIconButton(ComposerIcon icon, std::function<void()> action, bool enabled, QWidget* parent)
    : QAbstractButton(parent), icon_(icon)
{
    setFixedSize(kIconButtonWidth, kIconButtonHeight);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The flag is tested besides the widget's own state, because a direct setEnabled(true)
        // from outside would change the state but not the flag.
        if (enabledFlag_)
            runAction(action_);
    });
    setAction(std::move(action), enabled);
}

void ComposerIconButton::setIcon(ComposerIcon icon)
{
    icon_ = icon;
    update();
}

void ComposerIconButton::setAction(std::function<void()> action, bool enabled)
{
    action_ = std::move(action);
    enabledFlag_ = enabled;
    apply();
}

void ComposerIconButton::apply()
{
    // Both conditions must hold: a true flag with an empty action still leaves the button
    // disabled.
    setEnabled(enabledFlag_ && static_cast<bool>(action_));
    update();
}

QColor ComposerIconButton::iconColor() const
{
    const bool dark = isDarkTheme(this);
    // The widget's state also turns false when a parent is disabled, so the symbol is muted then
    // as well.
    return reacts() ? composerPrimaryIconColor(dark) : composerMutedIconColor(dark);
}

void ComposerIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawComposerIcon(painter, icon_, centredSquare(rect(), kToolIcon), iconColor());
}

}  // namespace quillo
