/*
 * Reduces mouse and touch input to one hold at a time, reported through callbacks as a start,
 * moves, and then either an end or a cancel. The event handlers feed start, end and lose, which
 * share the held flag; that flag and the remembered pointer kind decide which later events belong
 * to the hold. Both ways of finishing clear the flag before calling out, so a hold is finished
 * once.
 */
#include "lib/screens/chats/chat/hold_to_record_button.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/messages/views/message_painting.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>

namespace quillo {
namespace {

constexpr int kSize = 36;
constexpr int kIcon = 22;
const QColor kAccent(0x17, 0x7E, 0xFE);

}  // namespace

HoldToRecordButton::HoldToRecordButton(HoldToRecordButtonActions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions))
{
    setObjectName(QStringLiteral("holdToRecordButton"));
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_AcceptTouchEvents);
    // Moves without the button must reach the button too: they show a lost
    // release.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    auto applyTexts = [this] {
        const QString name = appTextsOf(this).pick("按住录音", "Hold to record");
        setAccessibleName(name);
        setToolTip(name);
    };
    new TextsWatcher(this, applyTexts);
    applyTexts();
}

void HoldToRecordButton::start(const QPointF& global, bool touch, int touchId)
{
    // A second pointer can't take over a running hold; the first one keeps it until it ends or is
    // lost.
    if (held_)
        return;
    held_ = true;
    byTouch_ = touch;
    touchId_ = touchId;
    if (actions_.onHoldStart)
        actions_.onHoldStart(global);
}

void HoldToRecordButton::end(const QPointF& global)
{
    if (!held_)
        return;
    // Cleared before the callback: if the callback hides the button, hideEvent calls lose, which
    // then finds no hold and adds no cancel after the end.
    held_ = false;
    if (actions_.onHoldEnd)
        actions_.onHoldEnd(global);
}

void HoldToRecordButton::lose()
{
    if (!held_)
        return;
    held_ = false;
    if (actions_.onHoldCancel)
        actions_.onHoldCancel();
}

bool HoldToRecordButton::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto* touch = static_cast<QTouchEvent*>(event);
        // Accepting the touch keeps Qt from turning it into mouse events, which would report the
        // same finger a second time.
        event->accept();
        if (event->type() == QEvent::TouchBegin && !held_ && !touch->points().isEmpty()) {
            const QEventPoint& point = touch->points().constFirst();
            start(point.globalPosition(), true, point.id());
            return true;
        }
        // A touch that arrives during a mouse hold is swallowed here without any effect on that
        // hold.
        if (!held_ || !byTouch_)
            return true;
        for (const QEventPoint& point : touch->points()) {
            // Other fingers in the same event are skipped. If finger 3 began the hold, lifting
            // finger 4 changes nothing. A stationary point reports nothing either.
            if (point.id() != touchId_)
                continue;
            if (point.state() == QEventPoint::Released)
                end(point.globalPosition());
            else if (point.state() == QEventPoint::Updated && actions_.onHoldMove)
                actions_.onHoldMove(point.globalPosition());
        }
        return true;
    }
    case QEvent::TouchCancel:
        if (byTouch_)
            lose();
        return true;
    case QEvent::UngrabMouse:
    // These end a hold of either kind, then go on to the base class, which still needs to see
    // them.
    case QEvent::WindowDeactivate: lose(); break;
    default: break;
    }
    return QWidget::event(event);
}

void HoldToRecordButton::mousePressEvent(QMouseEvent* event)
{
    // A press with another button, or during a hold, is passed on to the parent widget.
    if (event->button() != Qt::LeftButton || held_) {
        event->ignore();
        return;
    }
    start(event->globalPosition(), false);
}

void HoldToRecordButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!held_ || byTouch_)
        return;
    // The button came up somewhere this widget never heard of: the grab was
    // lost.
    if (!(event->buttons() & Qt::LeftButton)) {
        lose();
        return;
    }
    if (actions_.onHoldMove)
        actions_.onHoldMove(event->globalPosition());
}

void HoldToRecordButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !byTouch_)
        end(event->globalPosition());
}

void HoldToRecordButton::hideEvent(QHideEvent* event)
{
    // A hidden button can't count on seeing the release, so a running hold is cancelled here.
    lose();
    QWidget::hideEvent(event);
}

void HoldToRecordButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kAccent);
    painter.drawEllipse(QRectF(rect()));
    // Centres the symbol: (36 - 22) / 2 leaves 7 pixels on each side.
    const double inset = (kSize - kIcon) / 2.0;
    drawMessageSymbol(painter, QRectF(inset, inset, kIcon, kIcon), MessageSymbol::Microphone, Qt::white);
}

}  // namespace quillo
