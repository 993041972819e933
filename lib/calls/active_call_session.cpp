/*
 * Keeps the one-to-one call of the process in a static slot and carries it from start to disposal.
 * create() retires the session in the slot, stores the new one and starts its renderer in the
 * background; minimize() and restoreFromMinimized() move it between floating window and full
 * screen through the registered host. end(), or the call finishing while minimised, leads to
 * dispose(). The slot is written only by setActiveCallSession(), which also notifies the sessions
 * and calls callSlotChanged().
 */
#include "lib/calls/active_call_session.h"

#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/calls/call_slot_hooks.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/calls/media/remote_video_binder.h"
#include "lib/calls/media/video_renderer.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/calls/voice_call.h"

#include <QTimer>

namespace quillo {
namespace {

std::shared_ptr<ActiveCallSession>& oneToOneSlot()
{
    static std::shared_ptr<ActiveCallSession> session;
    return session;
}

CallOverlayHost*& overlayHost()
{
    static CallOverlayHost* host = nullptr;
    return host;
}

QCoro::Task<void> disablePip(std::shared_ptr<PipController> pip)
{
    try {
        co_await pip->disable();
    } catch (...) {
        // The disposal completes whatever the native side says.
    }
}

QCoro::Task<void> endQuietly(std::shared_ptr<ActiveCallSession> session, bool skipLeave)
{
    co_await session->end(skipLeave);
}

}  // namespace

CallOverlayHost::~CallOverlayHost() = default;

void setCallOverlayHost(CallOverlayHost* host)
{
    overlayHost() = host;
}

CallOverlayHost* callOverlayHost()
{
    return overlayHost();
}

// conversationId_ reads call_ rather than the moved-from parameter, which works because call_ is
// declared before it.
ActiveCallSession::ActiveCallSession(QString callType, UserSummary peer, std::shared_ptr<VoiceCall> call)
    : callType_(std::move(callType)), peer_(std::move(peer)), call_(std::move(call)),
      conversationId_(call_ ? call_->conversationId() : QString())
{
}

ActiveCallSession::~ActiveCallSession()
{
    QObject::disconnect(following_);
}

std::shared_ptr<ActiveCallSession> ActiveCallSession::create(const QString& callType, const UserSummary& peer,
                                                             std::shared_ptr<VoiceCall> call)
{
    // QCoro tasks run at once up to their first suspension, and end(true) has none, so the earlier
    // session has left the slot before the new one enters.
    if (const std::shared_ptr<ActiveCallSession> earlier = oneToOneSlot())
        startDetached(endQuietly(earlier, true), QStringLiteral("ActiveCallSession"), QStringLiteral("end"));
    std::shared_ptr<ActiveCallSession> session(new ActiveCallSession(callType, peer, std::move(call)));
    setActiveCallSession(session);
    if (session->call_) {
        // Capturing a shared_ptr would make a cycle, since the session owns the call that holds
        // this connection.
        ActiveCallSession* raw = session.get();
        session->following_ =
            QObject::connect(session->call_.get(), &VoiceCall::changed, raw, [raw] { raw->onCallChanged(); });
    }
    startDetached(session->createRemoteRenderer(), QStringLiteral("ActiveCallSession"), QStringLiteral("renderer"));
    return session;
}

QCoro::Task<void> ActiveCallSession::createRemoteRenderer()
{
    // Only a weak pointer spans the await, so a slow initialize() does not keep a finished session
    // alive; a renderer that arrives too late is disposed on the spot.
    const std::weak_ptr<ActiveCallSession> weak = weak_from_this();
    auto renderer = std::make_unique<VideoRenderer>();
    co_await renderer->initialize();
    const std::shared_ptr<ActiveCallSession> self = weak.lock();
    if (!self || self->disposed_) {
        renderer->dispose();
        co_return;
    }
    remoteRenderer_ = std::move(renderer);
    if (callType_ == QStringLiteral("VIDEO") && call_) {
        const VoiceCallDependencies& deps = call_->dependencies();
        if (deps.media && deps.clock) {
            binder_ = std::make_unique<RemoteVideoBinder>(*deps.media, *deps.clock);
            binder_->bind(remoteRenderer_.get());
        }
    }
    notifyIfActive();
}

bool ActiveCallSession::isInSlot() const
{
    return oneToOneSlot().get() == this;
}

// Ends a minimised session when its call is over; while the session is not minimised this does
// nothing.
void ActiveCallSession::onCallChanged()
{
    if (disposed_ || !minimized_ || !call_)
        return;
    const VoiceCallStatus status = call_->status();
    if (status != VoiceCallStatus::ended && status != VoiceCallStatus::failed)
        return;
    // Queued, so that the listeners of this same change run first.
    const std::weak_ptr<ActiveCallSession> weak = weak_from_this();
    QTimer::singleShot(0, [weak] {
        if (const std::shared_ptr<ActiveCallSession> self = weak.lock(); self && !self->disposed_)
            self->dispose();
    });
}

void ActiveCallSession::minimize(QObject* navigator)
{
    if (disposed_ || !isInSlot() || minimized_)
        return;
    navigator_ = navigator;
    minimized_ = true;
    // clearMinimized() leaves a window in place, so one may still be up; removing it first avoids
    // a second.
    removeFloatingWindow();
    if (CallOverlayHost* host = overlayHost(); host && navigator_) {
        host->insertFloatingWindow(*this, navigator_);
        floatingWindow_ = true;
    }
    notifyIfActive();
}

void ActiveCallSession::clearMinimized()
{
    if (disposed_ || !isInSlot())
        return;
    minimized_ = false;
    notifyIfActive();
}

// navigator_ turns null when its object is destroyed, and then the session stays minimised.
void ActiveCallSession::restoreFromMinimized()
{
    if (disposed_ || !isInSlot() || !navigator_)
        return;
    minimized_ = false;
    removeFloatingWindow();
    notifyIfActive();
    if (CallOverlayHost* host = overlayHost())
        host->pushCallScreen(*this, navigator_);
}

void ActiveCallSession::removeFloatingWindow()
{
    if (!floatingWindow_)
        return;
    // Cleared first, so a nested call from the host returns at once.
    floatingWindow_ = false;
    if (CallOverlayHost* host = overlayHost())
        host->removeFloatingWindow(*this);
}

QCoro::Task<void> ActiveCallSession::end(bool skipLeave)
{
    if (disposed_)
        co_return;
    // Holds the session during the hang-up, while a new create() may take its slot.
    const std::shared_ptr<ActiveCallSession> keep = shared_from_this();
    removeFloatingWindow();
    if (!skipLeave && call_) {
        try {
            co_await call_->hangUp();
        } catch (...) {
            // A failed hang-up still ends the session.
        }
    }
    dispose();
}

void ActiveCallSession::dispose()
{
    if (disposed_)
        return;
    // Set before any teardown, so nested calls stop above and a renderer still initialising is
    // dropped.
    disposed_ = true;
    const std::shared_ptr<ActiveCallSession> keep = shared_from_this();
    removeFloatingWindow();
    QObject::disconnect(following_);
    // The binder was given a raw pointer to the renderer, so it goes first.
    binder_.reset();
    if (remoteRenderer_) {
        remoteRenderer_->setStream(nullptr);
        remoteRenderer_->dispose();
        remoteRenderer_.reset();
    }
    auto& locator = ServiceLocator::instance();
    if (locator.isRegistered<PipController>())
        startDetached(disablePip(locator.get<PipController>()), QStringLiteral("PiP"), QStringLiteral("disable"));
    // A session that was already replaced must not clear its successor from the slot.
    if (isInSlot())
        setActiveCallSession(nullptr);
    if (call_)
        call_->dispose();
    ViewModelBase::dispose();
}

std::shared_ptr<ActiveCallSession> activeCallSession()
{
    return oneToOneSlot();
}

void setActiveCallSession(std::shared_ptr<ActiveCallSession> session)
{
    // This copy keeps the old session alive until it is notified, even if the slot was its last
    // owner. The slot is written before the notifications, so listeners already see the new value.
    const std::shared_ptr<ActiveCallSession> previous = oneToOneSlot();
    oneToOneSlot() = session;
    if (previous && previous != session)
        previous->notifyIfActive();
    if (session)
        session->notifyIfActive();
    callSlotChanged();
}

bool isAnyCallActiveNow()
{
    const CallSlotHooks& hooks = callSlotHooks();
    return oneToOneSlot() || (hooks.group.isActive && hooks.group.isActive()) ||
           (hooks.meeting.isActive && hooks.meeting.isActive());
}

QCoro::Task<void> endAllCallSessions()
{
    const std::shared_ptr<ActiveCallSession> one = oneToOneSlot();
    const std::function<QCoro::Task<void>()> groupEnd = callSlotHooks().group.end;
    const bool groupRunning = callSlotHooks().group.isActive && callSlotHooks().group.isActive();
    // The one-to-one hang-up is under way as soon as end() is called; the task is kept so that it
    // can be awaited after the group's.
    std::optional<QCoro::Task<void>> ending;
    if (one)
        ending.emplace(one->end(false));
    if (groupEnd && groupRunning) {
        auto groupEnding = groupEnd();
        co_await std::move(groupEnding);
    }
    if (ending)
        co_await std::move(*ending);
}

}  // namespace quillo
