/*
 * Paints and drives a round button with a count badge from a small state of visible, busy and
 * count. The state comes from a tracker through follow() or straight through setState(), and
 * applyState() hands it to the accessible name, the enabled flag, the mouse attribute, the
 * visibility tween and the spinner's controller. Both animations merely request a repaint;
 * paintEvent() reads their current values. Painting and hit testing share the same two rectangle
 * methods, so they agree at full size.
 */
#include "lib/screens/chats/chat/jump_to_latest_button.h"

#include "lib/app/widgets/components/component_symbols.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/chat/scroll_edge_tracker.h"
#include "lib/messages/views/painted_part.h"
#include "lib/screens/chats/chat/chat_symbols.h"
#include "lib/screens/chats/chat/visibility_tween.h"

#include <QPainter>
#include <QPainterPath>

namespace quillo {
namespace {

const QColor kAccent(0x17, 0x7E, 0xFE);

QFont badgeFont()
{
    // Converts 11.5 pixels at 96 dpi to points: 11.5 * 72 / 96 = 8.625. badgeRect() measures with
    // this same font, so the pill fits the text drawn.
    QFont font = appFont(12, QFont::Bold);
    font.setPointSizeF(11.5 * 72.0 / 96.0);
    return font;
}

}  // namespace

QString jumpBadgeText(int count)
{
    // The empty text is what makes badgeRect() null, and with that no badge is painted or hit.
    if (count < 1)
        return {};
    return count < 100 ? QString::number(count) : QStringLiteral("99+");
}

QString jumpToLatestLabel(int count, const AppLocalizations& texts)
{
    QString label = texts.pick("滚动到最新消息", "Scroll to latest message");
    // Speaks the exact number, not the capped one: 250 reads "250 new messages" while the badge
    // shows "99+".
    if (count >= 1)
        label += QStringLiteral(", ") + QString::number(count) + texts.pick(" 条新消息", " new messages");
    return label;
}

JumpToLatestButton::JumpToLatestButton(std::function<void()> onJumpToLatest, std::shared_ptr<AnimationClock> clock,
                                       QWidget* parent)
    : QAbstractButton(parent), onJump_(std::move(onJumpToLatest)), clock_(std::move(clock))
{
    setObjectName(QStringLiteral("jumpToLatestButton"));
    setFixedSize(kBox, kBox);
    setCursor(Qt::PointingHandCursor);
    // Has to exist before applyState() runs, which sets its target without a null check.
    tween_ = new VisibilityTween(kDurationMs, false, clock_, this);
    connect(tween_, &VisibilityTween::valueChanged, this, [this] { update(); });
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The mouse attribute stops taps only; a click made from code or the keyboard still
        // arrives here, hence the second look at the state.
        if (!state_.busy && state_.visible && onJump_)
            onJump_();
    });
    new TextsWatcher(this, [this] { applyState(); });
    applyState();
}

JumpToLatestButton::~JumpToLatestButton() = default;

void JumpToLatestButton::follow(ScrollEdgeTracker* tracker)
{
    // Without this a second follow() would leave the former tracker's notices connected. A null
    // tracker leaves the last state on display.
    disconnect(trackerConnection_);
    tracker_ = tracker;
    if (!tracker)
        return;
    auto read = [this] {
        if (tracker_)
            setState({tracker_->showButton(), tracker_->loadingLatest(), tracker_->newMessageCount()});
    };
    trackerConnection_ = connect(tracker, &ViewModelBase::changed, this, read);
    read();
}

void JumpToLatestButton::setState(JumpToLatestState state)
{
    if (state == state_)
        return;
    state_ = state;
    applyState();
}

double JumpToLatestButton::shownAmount() const
{
    return tween_->value();
}

void JumpToLatestButton::applyState()
{
    setAccessibleName(jumpToLatestLabel(state_.count, appTextsOf(this)));
    setEnabled(!state_.busy);
    setAttribute(Qt::WA_TransparentForMouseEvents, !state_.visible);
    tween_->setTarget(state_.visible);
    // The controller is made at the first busy state and kept for later ones. With reduced motion
    // it stays stopped and the arc is drawn still.
    if (state_.busy && !spin_) {
        spin_ = std::make_unique<AnimationController>(900, clock_);
        connect(spin_.get(), &AnimationController::valueChanged, this, [this] { update(); });
    }
    if (spin_) {
        if (state_.busy && !prefersReducedMotion())
            spin_->start(AnimationController::Mode::Repeat);
        else
            spin_->stop();
    }
    update();
}

QRectF JumpToLatestButton::buttonRect() const
{
    // Lower left corner of the box: (0, 8) with size 44, which leaves 8 pixels above and to the
    // right for the badge to overhang.
    return QRectF(0, kBox - kButton, kButton, kButton);
}

QRectF JumpToLatestButton::badgeRect() const
{
    const QString text = badgeText();
    if (text.isEmpty())
        return {};
    const qreal textWidth = QFontMetricsF(badgeFont()).horizontalAdvance(text);
    // Six pixels of room on each side of the text, and never narrower than high. The right edge is
    // fixed, so a text 22 wide gives a pill 34 wide starting at x = 18.
    const qreal width = std::max<qreal>(20, textWidth + 12);
    return QRectF(kBox - width, 0, width, 20);
}

bool JumpToLatestButton::hitButton(const QPoint& pos) const
{
    const QRectF button = buttonRect();
    const QPointF d = QPointF(pos) - button.center();
    // Squared distance against the squared radius: (2, 10) lies 20 left of and 20 above the centre
    // (22, 30), and 800 > 484, so that corner is no hit.
    return d.x() * d.x() + d.y() * d.y() <= (kButton / 2.0) * (kButton / 2.0) || badgeRect().contains(pos);
}

void JumpToLatestButton::paintEvent(QPaintEvent*)
{
    const double shown = tween_->value();
    if (shown <= 0.0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(shown);
    // Hidden: 18 % of its height lower and at 0.6 of its size.
    const double scale = 0.6 + 0.4 * shown;
    // Scales about the box's centre, which sinks as the button hides: at 0.5 shown the scale is
    // 0.8 and the centre lies at y = 30.68 instead of 26.
    const QPointF centre(kBox / 2.0, kBox / 2.0 + (1.0 - shown) * 0.18 * kBox);
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-kBox / 2.0, -kBox / 2.0);

    const AppThemeColors& colors = themeColorsOf(this);
    const QRectF button = buttonRect();
    painter.setPen(Qt::NoPen);
    // Overlapping faint ellipses add up to a soft shadow, densest next to the button and reaching
    // further down than up.
    for (int ring = 4; ring > 0; --ring) {
        painter.setBrush(QColor(0, 0, 0, 8));
        painter.drawEllipse(button.adjusted(-ring / 2.0, -ring / 3.0, ring / 2.0, ring));
    }
    painter.setBrush(colors.surface);
    painter.setPen(QPen(colors.line, 1));
    painter.drawEllipse(button.adjusted(0.5, 0.5, -0.5, -0.5));
    if (isDown()) {
        QColor press = kAccent;
        press.setAlphaF(0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(press);
        painter.drawEllipse(button);
    }
    if (state_.busy) {
        const QRectF spinner(button.center().x() - 10, button.center().y() - 10, 20, 20);
        drawSpinnerArc(painter, spinner, 2.5, kAccent, spin_ ? spin_->value() : 0.0);
    } else {
        const QRectF chevron(button.center().x() - 12, button.center().y() - 12, 24, 24);
        drawChatSymbol(painter, ChatSymbol::ChevronDown, chevron, kAccent);
    }

    const QRectF badge = badgeRect();
    if (!badge.isEmpty()) {
        painter.setPen(QPen(colors.surface, 2));
        painter.setBrush(kAccent);
        painter.drawRoundedRect(badge.adjusted(1, 1, -1, -1), 12, 12);
        painter.setPen(colors.onPrimary);
        painter.setFont(badgeFont());
        painter.drawText(badge, Qt::AlignCenter, badgeText());
    }
}

}  // namespace quillo
