/*
 * Holds the group call in progress in one slot for the whole process and takes it from page to
 * floating window and back, or to its end. A new session displaces the earlier one, and both
 * ending and disposal finish by emptying the slot if the session still holds it. Changes of the
 * slot go through one setter that notifies the sessions and the shared call code; only the
 * replacement step in create() clears it directly. The page, the picker and the floating window
 * are reached through openers and a host installed at run time, and without them those steps do
 * nothing.
 */
#include "lib/group_calls/active_group_call_session.h"

#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/calls/call_slot_hooks.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/group_calls/group_call.h"

#include <QTimer>

namespace quillo {
namespace {

// Built on first use, so it does not depend on the order of static initialisation. The slot is an
// owner: it keeps a session alive when no page holds it.
std::shared_ptr<ActiveGroupCallSession>& sessionSlot()
{
    static std::shared_ptr<ActiveGroupCallSession> session;
    return session;
}

// Not owned here, so an installed host must outlive its use or be replaced by null first.
GroupCallOverlayHost*& overlayHost()
{
    static GroupCallOverlayHost* host = nullptr;
    return host;
}

GroupCallPickerOpener& pickerOpener()
{
    static GroupCallPickerOpener opener;
    return opener;
}

GroupCallPageOpener& pageOpener()
{
    static GroupCallPageOpener opener;
    return opener;
}

// Takes the session by value, so the coroutine's frame keeps it alive across the wait even when
// the slot is emptied meanwhile.
QCoro::Task<void> endSession(std::shared_ptr<ActiveGroupCallSession> session, bool skipLeave)
{
    if (session)
        co_await session->end(skipLeave);
}

QCoro::Task<void> disablePip(std::shared_ptr<PipController> pip)
{
    try {
        co_await pip->disable();
    } catch (...) {
        // The disposal completes whatever the native side says.
    }
}

bool isFinal(GroupCallStatus status)
{
    return status == GroupCallStatus::ended || status == GroupCallStatus::failed;
}

}  // namespace

GroupCallOverlayHost::~GroupCallOverlayHost() = default;

void setGroupCallOverlayHost(GroupCallOverlayHost* host)
{
    overlayHost() = host;
}

GroupCallOverlayHost* groupCallOverlayHost()
{
    return overlayHost();
}

ActiveGroupCallSession::ActiveGroupCallSession(QString callType, QString conversationId, GroupConversation group,
                                               std::shared_ptr<GroupCall> call)
    : callType_(std::move(callType)), conversationId_(std::move(conversationId)), group_(std::move(group)),
      call_(std::move(call))
{
}

ActiveGroupCallSession::~ActiveGroupCallSession()
{
    QObject::disconnect(following_);
}

std::shared_ptr<ActiveGroupCallSession> ActiveGroupCallSession::create(const QString& callType,
                                                                       const QString& conversationId,
                                                                       const GroupConversation& group,
                                                                       std::shared_ptr<GroupCall> call)
{
    // The earlier call is left on the server before the new session takes
    // the slot. It leaves the slot quietly first: its own teardown would
    // otherwise empty the slot and drop the in-call flag for a moment.
    if (const std::shared_ptr<ActiveGroupCallSession> earlier = sessionSlot()) {
        sessionSlot() = nullptr;
        earlier->notifyIfActive();
        startDetached(endSession(earlier, false), QStringLiteral("ActiveGroupCallSession"), QStringLiteral("end"));
    }
    // A shared_ptr has to own the session from the start, since restoring, ending and disposing
    // call shared_from_this().
    std::shared_ptr<ActiveGroupCallSession> session(
        new ActiveGroupCallSession(callType, conversationId, group, std::move(call)));
    setActiveGroupCallSession(session);
    if (session->call_) {
        // A plain pointer is captured on purpose of ownership: the session owns the call, and a
        // shared pointer stored in the call's connection would keep both alive in a cycle.
        ActiveGroupCallSession* raw = session.get();
        session->following_ =
            QObject::connect(session->call_.get(), &GroupCall::changed, raw, [raw] { raw->onCallChanged(); });
    }
    return session;
}

bool ActiveGroupCallSession::isInSlot() const
{
    return sessionSlot().get() == this;
}

// A session without a call counts as ended, as does a disposed one.
bool ActiveGroupCallSession::hasEnded() const
{
    return disposed_ || !call_ || isFinal(call_->status());
}

void ActiveGroupCallSession::onCallChanged()
{
    // Only a minimized session disposes itself when its call finishes; otherwise this handler
    // leaves it alone.
    if (disposed_ || !minimized_ || !call_ || !isFinal(call_->status()))
        return;
    // Queued, so that it never runs inside the call's own notification.
    const std::weak_ptr<ActiveGroupCallSession> weak = weak_from_this();
    // The weak pointer lets the session die before the timer fires. Several changes may queue
    // several timers; the first disposes, and the rest see disposed_ and do nothing.
    QTimer::singleShot(0, [weak] {
        if (const std::shared_ptr<ActiveGroupCallSession> self = weak.lock(); self && !self->disposed_)
            self->dispose();
    });
}

void ActiveGroupCallSession::minimize(QObject* navigator)
{
    if (disposed_ || !isInSlot() || minimized_)
        return;
    navigator_ = navigator;
    // Set even when no host is installed, in which case the session is minimized without a
    // floating window.
    minimized_ = true;
    showFloatingWindow();
    notifyIfActive();
}

void ActiveGroupCallSession::showFloatingWindow()
{
    if (disposed_)
        return;
    // Takes away a window that is already up, so repeated calls do not stack a second one.
    removeFloatingWindow();
    if (GroupCallOverlayHost* host = overlayHost(); host && navigator_) {
        host->insertFloatingWindow(*this, navigator_);
        floatingWindow_ = true;
    }
}

void ActiveGroupCallSession::removeFloatingWindow()
{
    if (!floatingWindow_)
        return;
    // Cleared before the host is called, so a call back into this method returns at once.
    floatingWindow_ = false;
    if (GroupCallOverlayHost* host = overlayHost())
        host->removeFloatingWindow(*this);
}

void ActiveGroupCallSession::clearMinimized()
{
    if (disposed_ || !isInSlot())
        return;
    // Resets the flag only; the floating window is left as it is.
    minimized_ = false;
    notifyIfActive();
}

void ActiveGroupCallSession::restoreFromMinimized()
{
    if (disposed_ || !isInSlot())
        return;
    // The flag and the window are settled before listeners are told and the page is opened, so
    // none of them sees a minimized session.
    minimized_ = false;
    removeFloatingWindow();
    notifyIfActive();
    GroupCallStartArgs args;
    args.group = group_;
    args.participants = call_ ? call_->joinedParticipants() : QList<UserSummary>();
    args.conversationId = conversationId_;
    args.callType = callType_;
    // Hands this session to the page along with the call's details, and keeps it alive while the
    // opening runs.
    args.session = shared_from_this();
    startDetached(openGroupCallPage(std::move(args)), QStringLiteral("ActiveGroupCallSession"),
                  QStringLiteral("restore"));
}

QCoro::Task<void> ActiveGroupCallSession::end(bool skipLeave)
{
    if (disposed_ || ending_)
        co_return;
    // Set before any other work, so a second end() during the first returns without leaving twice.
    ending_ = true;
    // Disposal empties the slot, which may hold the last other reference; this one keeps the
    // object valid until the method returns.
    const std::shared_ptr<ActiveGroupCallSession> keep = shared_from_this();
    removeFloatingWindow();
    // The call's leave returns at once; its server request and retries run
    // on by themselves, and a failure there never keeps the session.
    if (!skipLeave && call_) {
        try {
            call_->leave();
        } catch (...) {
        }
    }
    dispose();
}

void ActiveGroupCallSession::dispose()
{
    if (disposed_)
        return;
    // Marked first, because the host, the call and the listeners reached below may call back in,
    // and those calls must find the session disposed.
    disposed_ = true;
    const std::shared_ptr<ActiveGroupCallSession> keep = shared_from_this();
    removeFloatingWindow();
    // Cut before the call is disposed, so changes it reports on the way down no longer reach this
    // session.
    QObject::disconnect(following_);
    auto& locator = ServiceLocator::instance();
    try {
        if (locator.isRegistered<PipController>())
            startDetached(disablePip(locator.get<PipController>()), QStringLiteral("PiP"), QStringLiteral("disable"));
    } catch (...) {
        // A missing picture-in-picture bridge never stops the disposal.
    }
    // A session displaced by create() is no longer in the slot and must not clear the newer one
    // out of it.
    if (isInSlot())
        setActiveGroupCallSession(nullptr);
    if (call_)
        call_->dispose();
    ViewModelBase::dispose();
}

std::shared_ptr<ActiveGroupCallSession> activeGroupCallSession()
{
    return sessionSlot();
}

// The slot is assigned before anyone is notified, so listeners already read the new session. The
// local copy keeps the previous one alive through its own last notice.
void setActiveGroupCallSession(std::shared_ptr<ActiveGroupCallSession> session)
{
    const std::shared_ptr<ActiveGroupCallSession> previous = sessionSlot();
    sessionSlot() = session;
    if (previous && previous != session)
        previous->notifyIfActive();
    if (session)
        session->notifyIfActive();
    // Counts real replacements only: setting the same session again leaves a revision of 4 at 4,
    // and clearing the slot then makes it 5.
    if (previous != session)
        groupCallSlotRevision().setValue(groupCallSlotRevision().value() + 1);
    callSlotChanged();
}

Observable<quint64>& groupCallSlotRevision()
{
    static Observable<quint64> revision;
    return revision;
}

// The callbacks capture no session and look into the slot when called, so registering once covers
// later sessions too.
void registerGroupCallSlot()
{
    CallSlotEntry& entry = callSlotHooks().group;
    entry.isActive = [] { return sessionSlot() != nullptr; };
    entry.current = []() -> const void* { return sessionSlot().get(); };
    // The pointer is only an identity to compare with the slot; it is never dereferenced, so a
    // stale one is simply ignored.
    entry.returnTo = [](const void* session) {
        const std::shared_ptr<ActiveGroupCallSession> current = sessionSlot();
        if (current && current.get() == session && !current->disposed())
            current->restoreFromMinimized();
    };
    // Returns the function that stops the following, or an empty one when the given session is not
    // the current one.
    entry.follow = [](const void* session, std::function<void()> onChange) -> std::function<void()> {
        const std::shared_ptr<ActiveGroupCallSession> current = sessionSlot();
        if (!current || current.get() != session)
            return {};
        const QMetaObject::Connection connection =
            QObject::connect(current.get(), &ActiveGroupCallSession::changed, current.get(), std::move(onChange));
        return [connection] { QObject::disconnect(connection); };
    };
    entry.end = []() -> QCoro::Task<void> { return endSession(sessionSlot(), false); };
    entry.callId = [] {
        const std::shared_ptr<ActiveGroupCallSession> session = sessionSlot();
        return session && session->call() ? session->call()->callId().value_or(QString()) : QString();
    };
    entry.hasEnded = [] {
        const std::shared_ptr<ActiveGroupCallSession> session = sessionSlot();
        return !session || session->hasEnded();
    };
}

std::shared_ptr<ActiveGroupCallSession> activeCallForConversation(const QString& conversationId)
{
    const std::shared_ptr<ActiveGroupCallSession> session = sessionSlot();
    // An empty id matches nothing, even a session whose own conversation id is empty.
    if (!session || session->hasEnded() || conversationId.isEmpty() || session->conversationId() != conversationId)
        return nullptr;
    return session;
}

void setGroupCallPickerOpener(GroupCallPickerOpener opener)
{
    pickerOpener() = std::move(opener);
}

void setGroupCallPageOpener(GroupCallPageOpener opener)
{
    pageOpener() = std::move(opener);
}

QCoro::Task<void> openGroupCallMemberPicker(GroupCallSelectArgs args)
{
    if (!pickerOpener())
        co_return;
    // The copy lives in this coroutine's frame. An opener that is itself a coroutine lambda needs
    // its captures until it finishes, even if another opener is installed during the wait.
    const GroupCallPickerOpener opener = pickerOpener();
    auto picking = opener(std::move(args));
    co_await std::move(picking);
}

QCoro::Task<void> openGroupCallPage(GroupCallStartArgs args)
{
    if (!pageOpener())
        co_return;
    // Copied for the same reason as the picker's opener: it has to last until the page's task
    // completes.
    const GroupCallPageOpener opener = pageOpener();
    auto pushing = opener(std::move(args));
    co_await std::move(pushing);
}

}  // namespace quillo
