#include "lib/calls/views/floating_call_window.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/overlay_layer.h"
#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/calls/active_call_session.h"
#include "lib/calls/views/call_visuals.h"
#include "lib/calls/voice_call.h"
#include "lib/models/chat_session_records.h"

#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quillo {

QPoint FloatingCallBounds::clamp(QPoint position) const
{
    return {std::clamp(position.x(), left, std::max(left, right)),
            std::clamp(position.y(), top, std::max(top, bottom))};
}

QString FloatingCallWindow::formatElapsed(std::chrono::seconds elapsed)
{
    const qint64 total = std::max<qint64>(0, elapsed.count());
    const qint64 hours = total / 3600;
    const qint64 minutes = (total % 3600) / 60;
    const qint64 seconds = total % 60;
    const QString minutesAndSeconds =
        QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0'));
    if (hours == 0)
        return minutesAndSeconds;
    return QString::number(hours) + QLatin1Char(':') + minutesAndSeconds;
}

QString FloatingCallWindow::statusLine(const Status& status, std::chrono::seconds elapsed,
                                       const AppLocalizations& texts)
{
    if (status.audioUnavailable)
        return texts.pick("无法连接语音", "Couldn't connect audio");
    if (!status.connectedSince)
        return status.ringingSince ? texts.pick("正在呼叫…", "Ringing…") : texts.pick("连接中…", "Connecting…");
    const QString time = formatElapsed(elapsed);
    if (status.participantCount < 3)
        return time;
    return QString::number(status.participantCount) + texts.pick(" 人参与", " participants") + QStringLiteral(" · ") +
           time;
}

std::chrono::seconds FloatingCallWindow::elapsedAt(const std::optional<QDateTime>& connectedSince, const QDateTime& now)
{
    if (!connectedSince)
        return std::chrono::seconds(0);
    return std::chrono::seconds(std::max<qint64>(0, connectedSince->secsTo(now)));
}

FloatingCallBounds FloatingCallWindow::bounds(QSize screen, QMargins padding, int bottomInset)
{
    FloatingCallBounds result;
    result.left = kMargin;
    result.top = padding.top() + kMargin;
    result.right = std::max(kMargin, screen.width() - kSize - kMargin);
    result.bottom = std::max(result.top, screen.height() - padding.bottom() - bottomInset - kSize);
    return result;
}

QPoint FloatingCallWindow::snapped(QPoint position, QSize screen, const FloatingCallBounds& bounds)
{
    const bool rightSide = position.x() + kSize / 2 > screen.width() / 2.0;
    return bounds.clamp({rightSide ? bounds.right : bounds.left, position.y()});
}

namespace {

const QString kTag = QStringLiteral("FloatingCallWindow");

QAbstractButton* roundButton(const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFixedSize(38, 38);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QDateTime wallTime(const Clock& clock)
{
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock.wallNow()).count(), Qt::UTC);
}

}  // namespace

QString floatingCallInitial(const QString& name)
{
    for (const QChar c : name) {
        if (!c.isSpace())
            return QString(c).toUpper();
    }
    return QStringLiteral("?");
}

OneToOneFloatingWindow::OneToOneFloatingWindow(std::shared_ptr<ActiveCallSession> session, QWidget* host)
    : QFrame(host), session_(session), host_(host)
{
    setObjectName(QStringLiteral("floatingCallWindow"));
    setFixedSize(FloatingCallWindow::kSize, FloatingCallWindow::kSize);
    const std::shared_ptr<VoiceCall>& call = session->call();
    clock_ = call && call->dependencies().clock ? call->dependencies().clock : SystemClock::shared();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(4);
    avatar_ = new QLabel(this);
    avatar_->setObjectName(QStringLiteral("floatingCallAvatar"));
    avatar_->setFixedSize(48, 48);
    avatar_->setAlignment(Qt::AlignCenter);
    column->addWidget(avatar_, 0, Qt::AlignHCenter);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("floatingCallTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    column->addWidget(title_);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("floatingCallStatus"));
    status_->setTextFormat(Qt::PlainText);
    status_->setAlignment(Qt::AlignCenter);
    column->addWidget(status_);
    column->addStretch(1);
    auto* row = new QHBoxLayout();
    row->setSpacing(0);
    mute_ = roundButton(QStringLiteral("floatingCallMute"), this);
    speaker_ = roundButton(QStringLiteral("floatingCallSpeaker"), this);
    end_ = roundButton(QStringLiteral("floatingCallEnd"), this);
    for (QAbstractButton* button : {mute_, speaker_, end_})
        row->addWidget(button, 1, Qt::AlignCenter);
    column->addLayout(row);
    open_ = roundButton(QStringLiteral("floatingCallOpen"), this);
    open_->setFixedSize(24, 24);
    open_->move(FloatingCallWindow::kSize - 8 - 24, 8);
    open_->setText(QStringLiteral("⤢"));

    const std::weak_ptr<ActiveCallSession> weak = session;
    connect(mute_, &QAbstractButton::clicked, this, [weak] {
        if (const auto s = weak.lock(); s && s->call())
            startDetached(s->call()->toggleMute(!s->call()->muted()), kTag, QStringLiteral("mute"));
    });
    connect(speaker_, &QAbstractButton::clicked, this, [weak] {
        if (const auto s = weak.lock(); s && s->call())
            s->call()->toggleSpeaker();
    });
    connect(end_, &QAbstractButton::clicked, this, [weak] {
        if (const auto s = weak.lock())
            startDetached(s->end(), kTag, QStringLiteral("end"));
    });
    connect(open_, &QAbstractButton::clicked, this, [weak] {
        if (const auto s = weak.lock())
            s->restoreFromMinimized();
    });
    if (call)
        connect(call.get(), &VoiceCall::changed, this, [this] { refresh(); });
    setThemedStyleSheet(this, [](const AppThemeColors& colors) {
        return QStringLiteral("#floatingCallWindow { background: %1; border: 1px solid %2; border-radius: 26px; }"
                              "#floatingCallAvatar { border-radius: 24px; background: %2; color: %3; }"
                              "QLabel { color: %3; background: transparent; }"
                              "QPushButton { border-radius: 19px; background: %2; color: %3; }"
                              "#floatingCallOpen { border-radius: 12px; }"
                              "#floatingCallEnd { background: #FF3B30; color: white; }")
            .arg(colors.surface.name(), colors.line.name(), colors.appBarText.name());
    });
    followTheme(this, [this] { refresh(); });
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

OneToOneFloatingWindow::~OneToOneFloatingWindow() = default;

FloatingCallBounds OneToOneFloatingWindow::currentBounds() const
{
    return FloatingCallWindow::bounds(host_ ? host_->size() : QSize(), QMargins());
}

void OneToOneFloatingWindow::place(QPoint position, bool animated)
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

void OneToOneFloatingWindow::tick()
{
    refresh();
    timer_ = clock_->start(std::chrono::seconds(1), [this] { tick(); });
}

void OneToOneFloatingWindow::refresh()
{
    const std::shared_ptr<ActiveCallSession> session = session_.lock();
    if (!session || !session->call())
        return;
    const VoiceCall& call = *session->call();
    const AppLocalizations texts = appTextsOf(this);
    const QString name = userDisplayName(session->peer());
    title_->setText(name);
    avatar_->setText(floatingCallInitial(name));
    FloatingCallWindow::Status status;
    status.connectedSince = call.connectedAt();
    if (call.status() == VoiceCallStatus::ringing)
        status.ringingSince = wallTime(*clock_);
    status.audioUnavailable = call.noLocalAudio();
    status.participantCount = 2;
    status_->setText(FloatingCallWindow::statusLine(
        status, FloatingCallWindow::elapsedAt(call.connectedAt(), wallTime(*clock_)), texts));
    mute_->setText(call.muted() ? QStringLiteral("🔇") : QStringLiteral("🎤"));
    mute_->setToolTip(call.muted() ? texts.pick("取消静音", "Unmute") : texts.pick("静音", "Mute"));
    speaker_->setText(QStringLiteral("🔊"));
    speaker_->setToolTip(call.speakerOn() ? texts.pick("关闭扬声器", "Speaker off") : texts.pick("扬声器", "Speaker"));
    end_->setText(QStringLiteral("✕"));
    end_->setToolTip(texts.pick("结束通话", "End call"));
    open_->setToolTip(texts.pick("打开通话", "Open call"));
}

bool OneToOneFloatingWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == host_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        place(position_, false);
        raise();
    }
    return QFrame::eventFilter(watched, event);
}

void OneToOneFloatingWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QFrame::mousePressEvent(event);
    dragging_ = true;
    dragStart_ = event->globalPosition().toPoint();
    dragOrigin_ = position_;
    move_->stop();
}

void OneToOneFloatingWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_)
        return QFrame::mouseMoveEvent(event);
    place(dragOrigin_ + (event->globalPosition().toPoint() - dragStart_), false);
}

void OneToOneFloatingWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragging_)
        return QFrame::mouseReleaseEvent(event);
    dragging_ = false;
    place(FloatingCallWindow::snapped(position_, host_ ? host_->size() : QSize(), currentBounds()), true);
}

namespace {

class WidgetCallOverlayHost : public CallOverlayHost {
public:
    void insertFloatingWindow(ActiveCallSession& session, QObject* navigator) override
    {
        removeFloatingWindow(session);
        QWidget* host = overlayHostFor(navigator);
        if (!host)
            return;
        windows_.append({&session, new OneToOneFloatingWindow(session.shared_from_this(), host)});
    }
    void removeFloatingWindow(ActiveCallSession& session) override
    {
        for (auto it = windows_.begin(); it != windows_.end();) {
            if (it->first == &session) {
                if (it->second)
                    it->second->deleteLater();
                it = windows_.erase(it);
            } else {
                ++it;
            }
        }
    }
    void pushCallScreen(ActiveCallSession& session, QObject* navigator) override
    {
        CallStartArgs args;
        args.peer = session.peer();
        args.conversationId = session.conversationId();
        args.callType = session.callType();
        args.runningSession = session.shared_from_this();
        auto* router = qobject_cast<AppRouter*>(navigator);
        if (router)
            startDetached(discard(router->push(QStringLiteral("/call"), QVariant::fromValue(args))), kTag,
                          QStringLiteral("restore"));
        else
            startDetached(discard(pushRoute(QStringLiteral("/call"), QVariant::fromValue(args))), kTag,
                          QStringLiteral("restore"));
    }

private:
    static QCoro::Task<void> discard(QCoro::Task<QVariant> push) { co_await std::move(push); }
    QList<QPair<ActiveCallSession*, QPointer<OneToOneFloatingWindow>>> windows_;
};

}  // namespace

void installCallOverlayHost()
{
    static WidgetCallOverlayHost host;
    setCallOverlayHost(&host);
}

}  // namespace quillo
