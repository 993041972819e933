#pragma once

#include "lib/models/call_records.h"
#include "lib/models/user_summary.h"

#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class GroupRepository;
class IncomingCallPresenter;
class OrderedIdSet;
class RouterHooks;

// Opens the page of an accepted call: the group call page of a group call
// (installed by the group calls, which this folder cannot include) with the
// call's placeholder group.
using IncomingGroupCallOpener = std::function<QCoro::Task<void>(CallRecord call, UserSummary caller)>;
void setIncomingGroupCallOpener(IncomingGroupCallOpener opener);

// The group's name for the page of an accepted group call: none for an
// empty id, none (logged) when the group cannot be read; without a
// repository, the process's.
QCoro::Task<std::optional<QString>> groupCallNameLookup(QString conversationId,
                                                        std::shared_ptr<GroupRepository> groups = nullptr);

// Takes an accepted incoming call from its incoming page to its call page.
class CallScreenLauncher {
public:
    static constexpr int kNavigatorChecks = 41;
    static constexpr std::chrono::milliseconds kNavigatorCheckInterval{250};

    explicit CallScreenLauncher(IncomingCallPresenter& presenter) : presenter_(presenter) {}
    ~CallScreenLauncher() { *alive_ = false; }
    CallScreenLauncher(const CallScreenLauncher&) = delete;
    CallScreenLauncher& operator=(const CallScreenLauncher&) = delete;

    // True also when nothing was to be done (already opening, ended, or the
    // running call); a failure to open is thrown.
    QCoro::Task<bool> launch(CallRecord call, UserSummary caller, const OrderedIdSet& endedCallIds, bool isSfu,
                             RouterHooks* navigator, QString runningCallId, QString runningGroupCallId);
    // The one-to-one call page through the call route (it joins the call),
    // or the group call page.
    static QCoro::Task<void> openCallScreen(CallRecord call, UserSummary caller, bool isGroup, RouterHooks* navigator);

    const std::optional<QString>& launchingCallId() const { return launchingCallId_; }

private:
    IncomingCallPresenter& presenter_;
    std::optional<QString> launchingCallId_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillo
