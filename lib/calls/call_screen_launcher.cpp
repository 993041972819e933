/*
 * Moves an accepted call from its incoming page to its call page. launch drops repeats, ended
 * calls and the call already running, then answers the native call UI in the background, takes
 * down the incoming page and waits for openCallScreen. That waits for a router, then pushes the
 * one-to-one route or hands the call to the installed group opener. Pages run detached, so launch
 * ends once a page is started, not when it is closed.
 */
#include "lib/calls/call_screen_launcher.h"

#include "lib/app/ui_hooks.h"
#include "lib/base/bounded_wait.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/calls/incoming_call_presenter.h"
#include "lib/models/chat_session_records.h"
#include "lib/transport/repositories/group_repository.h"

#include <QVariant>

#include <stdexcept>

namespace quillo {

namespace {

const QString kTag = QStringLiteral("CallScreenLauncher");

IncomingGroupCallOpener& groupOpener()
{
    static IncomingGroupCallOpener opener;
    return opener;
}

QCoro::Task<void> answerCallUi(IncomingCallPresenter* presenter, QString callId)
{
    try {
        co_await presenter->answerInCallUi(callId);
    } catch (...) {
        debugLog(QStringLiteral("[IncomingCall] CallKit answer failed: ") + describeError(std::current_exception()));
    }
}

// Turns the push's task into one without a result, the kind startDetached is given here.
QCoro::Task<void> awaitClosed(QCoro::Task<QVariant> pushing)
{
    co_await std::move(pushing);
}

}  // namespace

// Replaces an earlier opener; with an empty one, accepted group calls open no page.
void setIncomingGroupCallOpener(IncomingGroupCallOpener opener)
{
    groupOpener() = std::move(opener);
}

QCoro::Task<std::optional<QString>> groupCallNameLookup(QString conversationId, std::shared_ptr<GroupRepository> groups)
{
    if (conversationId.isEmpty())
        co_return std::nullopt;
    try {
        if (!groups)
            groups = ServiceLocator::instance().get<GroupRepository>();
        const GroupConversation group = co_await groups->getDetail(conversationId);
        co_return group->name;
    } catch (...) {
        debugLog(QStringLiteral("[IncomingCall] Group name unavailable: ") + describeError(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<bool> CallScreenLauncher::launch(CallRecord call, UserSummary caller, const OrderedIdSet& endedCallIds,
                                             bool isSfu, RouterHooks* navigator, QString runningCallId,
                                             QString runningGroupCallId)
{
    // Copied because call is moved into openCallScreen below while the id is still needed.
    const QString callId = call.id;
    if (launchingCallId_ == callId)
        co_return true;
    if (endedCallIds.contains(callId))
        co_return true;
    // Without the empty check, a call with an empty id would count as running whenever
    // runningCallId is empty too.
    if (!callId.isEmpty() && (runningCallId == callId || runningGroupCallId == callId))
        co_return true;
    launchingCallId_ = callId;
    const bool isGroup = isSfu || (call.mode && call.mode->toUpper() == QStringLiteral("SFU"));
    IncomingCallPresenter* presenter = &presenter_;
    // Held by the coroutine itself: after the wait the launcher may be gone, and this flag tells
    // whether its members can still be used.
    const auto alive = alive_;
    try {
        startDetached(answerCallUi(presenter, callId), kTag, QStringLiteral("answer call UI"));
        const bool popped = presenter->popIncomingOnAccept(callId);
        co_await openCallScreen(std::move(call), std::move(caller), isGroup, navigator);
        // The launcher lives as long as the presenter (both the handler's).
        if (*alive && !popped)
            presenter->clearIfActive(callId);
    } catch (...) {
        // Cleared on failure too, so that the same call can be launched again.
        if (*alive)
            launchingCallId_.reset();
        throw;
    }
    if (*alive)
        launchingCallId_.reset();
    co_return true;
}

QCoro::Task<void> CallScreenLauncher::openCallScreen(CallRecord call, UserSummary caller, bool isGroup,
                                                     RouterHooks* navigator)
{
    RouterHooks* router = navigator ? navigator : routerHooks();
    // One check before the loop and up to 40 in it, 250 ms apart: about 10 seconds before giving
    // up.
    for (int check = 1; !router && check < kNavigatorChecks; ++check) {
        co_await waitFor(kNavigatorCheckInterval);
        router = navigator ? navigator : routerHooks();
    }
    if (!router)
        throw std::runtime_error("Navigator not ready to show call screen");
    if (isGroup) {
        // Without an opener the group call ends here quietly and launch still gives true.
        if (groupOpener())
            startDetached(groupOpener()(std::move(call), std::move(caller)), kTag, QStringLiteral("group call page"));
        co_return;
    }
    CallStartArgs args;
    args.peer = caller;
    args.conversationId = call.conversationId.value_or(QString());
    args.callType = call.type.value_or(QStringLiteral("AUDIO"));
    args.answeredCallId = call.id;
    startDetached(awaitClosed(router->push(QStringLiteral("/call"), QVariant::fromValue(args))), kTag,
                  QStringLiteral("call page"));
}

}  // namespace quillo
