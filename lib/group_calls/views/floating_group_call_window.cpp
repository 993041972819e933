#include "lib/group_calls/views/floating_group_call_window.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/overlay_layer.h"
#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/group_calls/active_group_call_session.h"
#include "lib/group_calls/group_call.h"
#include "lib/group_calls/views/floating_group_call_content.h"

#include <QApplication>
#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("FloatingGroupCallWindow");

QDateTime wallTime(const Clock& clock)
{
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock.wallNow()).count(), Qt::UTC);
}

}  // namespace

FloatingGroupCallWindow::FloatingGroupCallWindow(std::shared_ptr<ActiveGroupCallSession> session, QWidget* host)
    : QFrame(host), session_(session), host_(host)
{
    setObjectName(QStringLiteral("floatingGroupCallWindow"));
    setFixedSize(FloatingCallWindow::kSize, FloatingCallWindow::kSize);
    setCursor(Qt::PointingHandCursor);
    const std::shared_ptr<GroupCall>& call = session->call();
    clock_ = call && call->dependencies().clock ? call->dependencies().clock : SystemClock::shared();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    header_ = new FloatingCallHeader(this);
    header_->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(header_);
    column->addStretch(1);

    const std::weak_ptr<ActiveGroupCallSession> weak = session;
    controls_ = new FloatingCallControls(
        [weak] {
            if (const auto s = weak.lock(); s && s->call())
                startDetached(s->call()->toggleMicrophone(!s->call()->muted()), kTag, QStringLiteral("mute"));
        },
        [weak] {
            if (const auto s = weak.lock(); s && s->call())
                startDetached(s->call()->toggleSpeaker(!s->call()->speakerOn()), kTag, QStringLiteral("speaker"));
        },
        [weak] {
            if (const auto s = weak.lock())
                startDetached(s->end(false), kTag, QStringLiteral("end"));
        },
        this);
    column->addWidget(controls_);
    if (call)
        connect(call.get(), &GroupCall::changed, this, [this] { refresh(); });
    connect(session.get(), &ActiveGroupCallSession::changed, this, [this] { refresh(); });
    setThemedStyleSheet(this, [](const AppThemeColors& colors) {
        return QStringLiteral("#floatingGroupCallWindow { background: %1; border: 1px solid %2; border-radius: 26px; }")
            .arg(colors.surface.name(), colors.line.name());
    });
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 50));
    setGraphicsEffect(shadow);
    followTheme(this, [this] { refresh(); });
    new TextsWatcher(this, [this] { refresh(); });
    move_ = new QPropertyAnimation(this, "pos", this);
    move_->setDuration(250);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.175, 0.885), QPointF(0.32, 1.275), QPointF(1, 1));
    move_->setEasingCurve(curve);
    if (host_)
        host_->installEventFilter(this);
    position_ = FloatingCallWindow::firstPosition(currentBounds());
    QFrame::move(position_);
    tick();
    show();
    raise();
}

FloatingGroupCallWindow::~FloatingGroupCallWindow() = default;

FloatingCallBounds FloatingGroupCallWindow::currentBounds() const
{
    return FloatingCallWindow::bounds(host_ ? host_->size() : QSize(), QMargins());
}

void FloatingGroupCallWindow::place(QPoint position, bool animated)
{
    position_ = currentBounds().clamp(position);
    move_->stop();
    if (!animated) {
        QFrame::move(position_);
        return;
    }
    move_->setStartValue(pos());
    move_->setEndValue(position_);
    move_->start();
}

void FloatingGroupCallWindow::tick()
{
    refresh();
    timer_ = clock_->start(std::chrono::seconds(1), [this] { tick(); });
}

void FloatingGroupCallWindow::refresh()
{
    const std::shared_ptr<ActiveGroupCallSession> session = session_.lock();
    if (!session || !session->call())
        return;
    const FloatingGroupCallContent content = floatingGroupCallContent(*session);
    const AppLocalizations texts = appTextsOf(this);
    FloatingCallWindow::Status status;
    status.connectedSince = content.connectedAt;
    if (session->call()->status() == GroupCallStatus::ringing)
        status.ringingSince = wallTime(*clock_);
    status.audioUnavailable = content.audioUnavailable;
    status.participantCount = content.participantCount;
    title_ = content.title;
    avatarUrl_ = content.avatarUrl;
    header_->set(title_, avatarUrl_,
                 FloatingCallWindow::statusLine(
                     status, FloatingCallWindow::elapsedAt(content.connectedAt, wallTime(*clock_)), texts));
    controls_->setState(content.muted, content.speakerOn, texts);
    const QString tip = texts.pick("打开通话", "Open call");
    setToolTip(tip);
    setAccessibleName(tip);
}

bool FloatingGroupCallWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == host_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        place(position_, false);
        raise();
    }
    return QFrame::eventFilter(watched, event);
}

void FloatingGroupCallWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QFrame::mousePressEvent(event);
    pressed_ = true;
    dragging_ = false;
    dragStart_ = event->globalPosition().toPoint();
    dragOrigin_ = position_;
    move_->stop();
}

void FloatingGroupCallWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressed_)
        return QFrame::mouseMoveEvent(event);
    const QPoint moved = event->globalPosition().toPoint() - dragStart_;
    if (!dragging_ && moved.manhattanLength() < QApplication::startDragDistance())
        return;
    dragging_ = true;
    place(dragOrigin_ + moved, false);
}

void FloatingGroupCallWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (!pressed_ || event->button() != Qt::LeftButton)
        return QFrame::mouseReleaseEvent(event);
    pressed_ = false;
    if (dragging_) {
        dragging_ = false;
        place(FloatingCallWindow::snapped(position_, host_ ? host_->size() : QSize(), currentBounds()), true);
        return;
    }
    // A tap: the call page again, which removes this window.
    if (const auto session = session_.lock())
        session->restoreFromMinimized();
}

namespace {

class WidgetGroupCallOverlayHost : public GroupCallOverlayHost {
public:
    void insertFloatingWindow(ActiveGroupCallSession& session, QObject* navigator) override
    {
        removeFloatingWindow(session);
        QWidget* host = overlayHostFor(navigator);
        if (!host)
            return;
        windows_.append({&session, new FloatingGroupCallWindow(session.shared_from_this(), host)});
    }
    void removeFloatingWindow(ActiveGroupCallSession& session) override
    {
        for (auto it = windows_.begin(); it != windows_.end();) {
            if (it->first == &session) {
                if (it->second) {
                    it->second->hide();
                    it->second->deleteLater();
                }
                it = windows_.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    QList<QPair<ActiveGroupCallSession*, QPointer<FloatingGroupCallWindow>>> windows_;
};

}  // namespace

void installGroupCallOverlayHost()
{
    static WidgetGroupCallOverlayHost host;
    setGroupCallOverlayHost(&host);
}

}  // namespace quillo
