/*
 * Keeps the app-wide in-call flag and shows a single notice that a call is already running.
 * showAlreadyOnCallNotice records the running calls and follows one of them; changes lead to
 * recheckNotice, which hides the notice once noticeOutlived finds a recorded call replaced or no
 * call left. A tap goes through returnToCall, which hides the notice and brings the recorded calls
 * back. Each path that drops the notice runs cleanUp, so that its listeners go with it.
 */
#include "lib/calls/in_call_notifier.h"

#include "lib/app/app_localizations.h"
#include "lib/app/call_hooks.h"
#include "lib/app/toast_controller.h"
#include "lib/calls/active_call_session.h"
#include "lib/calls/call_slot_hooks.h"

#include <optional>
#include <vector>

namespace quillo {
namespace {

// The one already-on-a-call notice of the app and what it follows.
struct Notice {
    ToastHandle toast;
    // Weak, so the notice does not keep a finished session alive.
    std::weak_ptr<ActiveCallSession> oneToOne;
    // Needed beside the weak pointer, whose lock gives null both for an expired session and for
    // none recorded.
    bool followsOneToOne = false;
    const void* group = nullptr;
    const void* meeting = nullptr;
    std::vector<std::function<void()>> unfollow;
};

std::optional<Notice>& currentNotice()
{
    static std::optional<Notice> notice;
    return notice;
}

void cleanUp(Notice& notice)
{
    for (const std::function<void()>& stop : notice.unfollow)
        stop();
    notice.unfollow.clear();
}

const void* currentOf(const CallSlotEntry& entry)
{
    return entry.current ? entry.current() : nullptr;
}

void hideNotice()
{
    std::optional<Notice>& slot = currentNotice();
    if (!slot)
        return;
    // Taken out of the slot first: if hiding the toast reports a dismissal, onDismissed finds no
    // notice and does nothing.
    Notice notice = std::move(*slot);
    slot.reset();
    cleanUp(notice);
    hideIfCurrent(notice.toast.generation);
}

bool noticeOutlived(const Notice& notice)
{
    // Three sources must agree that no call runs; a single one that still says yes is enough to go
    // on to the checks below.
    if (!inCallNotifier().value() && !isAnyCallActiveNow() && !isAnyCallActive())
        return true;
    if (notice.followsOneToOne && notice.oneToOne.lock() != activeCallSession())
        return true;
    const CallSlotHooks& hooks = callSlotHooks();
    // A null here means no group call was recorded at showing time; one that starts later does not
    // end the notice.
    if (notice.group && notice.group != currentOf(hooks.group))
        return true;
    if (notice.meeting && notice.meeting != currentOf(hooks.meeting))
        return true;
    return false;
}

void recheckNotice()
{
    if (currentNotice() && noticeOutlived(*currentNotice()))
        hideNotice();
}

void returnToCall()
{
    if (!currentNotice())
        return;
    // Copied because hideNotice empties the slot; the unfollow callbacks stay behind, as
    // hideNotice runs them.
    const Notice notice = [] {
        Notice copy;
        copy.oneToOne = currentNotice()->oneToOne;
        copy.group = currentNotice()->group;
        copy.meeting = currentNotice()->meeting;
        return copy;
    }();
    hideNotice();
    if (const std::shared_ptr<ActiveCallSession> session = notice.oneToOne.lock(); session && !session->disposed())
        session->restoreFromMinimized();
    const CallSlotHooks& hooks = callSlotHooks();
    if (notice.group && hooks.group.returnTo)
        hooks.group.returnTo(notice.group);
    if (notice.meeting && hooks.meeting.returnTo)
        hooks.meeting.returnTo(notice.meeting);
}

// Gives an empty function when the kind cannot be followed; callers test for it, since cleanUp
// calls what is stored unchecked.
std::function<void()> followEntry(const CallSlotEntry& entry, const void* session)
{
    if (!entry.follow)
        return {};
    return entry.follow(session, [] { recheckNotice(); });
}

}  // namespace

Observable<bool>& inCallNotifier()
{
    static Observable<bool> running(false);
    return running;
}

QString alreadyOnCallNotice(const QObject* context)
{
    const AppLocalizations texts = appTextsOf(context);
    return texts.pick("你正在通话中", "You're already on a call") + QLatin1Char('\n') +
           texts.pick("结束当前通话后才能拨打新电话", "End it before starting a new one");
}

// True means a call is running and the notice was asked for.
bool guardAlreadyOnCall(const QObject* context)
{
    if (!inCallNotifier().value() && !isAnyCallActive() && !isAnyCallActiveNow())
        return false;
    showAlreadyOnCallNotice(context);
    return true;
}

void showAlreadyOnCallNotice(const QObject* context)
{
    if (!inCallNotifier().value() && !isAnyCallActive() && !isAnyCallActiveNow())
        return;
    std::optional<Notice>& slot = currentNotice();
    if (slot) {
        ToastController& toasts = ToastController::instance();
        // Visibility alone is not enough: with a notice of generation 4 and another toast of
        // generation 5 on screen, the old notice is dropped and a new one shown.
        if (toasts.isVisible() && toasts.generation() == slot->toast.generation) {
            extendToast(slot->toast);
            return;
        }
        cleanUp(*slot);
        slot.reset();
    }

    Notice notice;
    const std::shared_ptr<ActiveCallSession> oneToOne = activeCallSession();
    const CallSlotHooks& hooks = callSlotHooks();
    const void* group = currentOf(hooks.group);
    // A meeting must also report itself active, as its current session alone does not count.
    const void* meeting = (hooks.meeting.isActive && hooks.meeting.isActive()) ? currentOf(hooks.meeting) : nullptr;
    // The one to follow: the one-to-one call, else the group call, else the meeting.
    if (oneToOne) {
        notice.oneToOne = oneToOne;
        notice.followsOneToOne = true;
    }
    notice.group = group;
    notice.meeting = meeting;

    const AppLocalizations texts = appTextsOf(context);
    ToastOptions options;
    options.context = context;
    // Joined by a full stop instead of the visible text's line break, so that it reads as two
    // sentences.
    options.semanticsLabel = texts.pick("你正在通话中", "You're already on a call") + QStringLiteral(". ") +
                             texts.pick("结束当前通话后才能拨打新电话", "End it before starting a new one");
    options.onTap = [] { returnToCall(); };
    // Known once the toast shows; its dismissal forgets only its own notice.
    const auto generation = std::make_shared<int>(-1);
    // A late dismissal of toast 4 leaves the notice of toast 5 and its listeners alone.
    options.onDismissed = [generation] {
        std::optional<Notice>& current = currentNotice();
        if (current && current->toast.generation == *generation) {
            cleanUp(*current);
            current.reset();
        }
    };
    const std::optional<ToastHandle> handle = showToast(alreadyOnCallNotice(context), std::move(options));
    if (!handle)
        return;
    notice.toast = *handle;
    *generation = handle->generation;
    // The in-call flag falling means no call runs any more.
    const int flagListener = inCallNotifier().addListener([](const bool&) { recheckNotice(); });
    notice.unfollow.emplace_back([flagListener] { inCallNotifier().removeListener(flagListener); });

    if (oneToOne) {
        const QMetaObject::Connection connection =
            QObject::connect(oneToOne.get(), &ActiveCallSession::changed, [] { recheckNotice(); });
        notice.unfollow.emplace_back([connection] { QObject::disconnect(connection); });
    } else if (group) {
        if (std::function<void()> stop = followEntry(hooks.group, group))
            notice.unfollow.push_back(std::move(stop));
    } else if (meeting) {
        if (std::function<void()> stop = followEntry(hooks.meeting, meeting))
            notice.unfollow.push_back(std::move(stop));
    }
    if (context) {
        // The caller's screen is gone: the notice goes with it.
        const QMetaObject::Connection connection = QObject::connect(context, &QObject::destroyed, [] { hideNotice(); });
        notice.unfollow.emplace_back([connection] { QObject::disconnect(connection); });
    }
    // Stored last, with its listeners complete, so that cleanUp can undo them.
    slot = std::move(notice);
}

void alreadyOnCallNoticeSlotChanged()
{
    recheckNotice();
}

bool isAlreadyOnCallNoticeShowing()
{
    return currentNotice().has_value();
}

}  // namespace quillo
