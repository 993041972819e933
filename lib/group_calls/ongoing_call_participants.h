#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/models/call_records.h"
#include "lib/models/user_summary.h"

#include <QList>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class CallRepository;

// The people in a group's running call, as the chat's ongoing-call banner
// shows them. One per open group chat. A generation raised by every reload,
// every change of call and the dispose lets only the newest reload for the
// still followed call apply its answer. The source lets go of the call by
// itself once the server calls it over, or once nobody is joined any more
// after somebody was; the chat takes that as the call's end. Log tag
// "[OngoingCallParticipants]".
class OngoingCallParticipants : public ViewModelBase {
    Q_OBJECT
public:
    // Without a repository nothing loads.
    explicit OngoingCallParticipants(std::shared_ptr<CallRepository> calls);
    ~OngoingCallParticipants() override;

    // The joined participants of the record, in record order, those without
    // a user id left out: named by the display name, else the nickname, else
    // the user id; a deleted account keeps only its id. Nobody is online, a
    // friend or has a remark here.
    static QList<UserSummary> joinedParticipantsOf(const CallRecord& call);

    const std::optional<QString>& callId() const { return callId_; }
    const QList<UserSummary>& participants() const { return participants_; }
    int generation() const { return generation_; }
    bool seenJoined() const { return seenJoined_; }
    // How many reloads were started, for the tests.
    int loadCount() const { return loads_; }

    // Nothing for the current id (none included); else follows the new one
    // with an empty list, notifies and, for an id, reloads.
    void setCall(std::optional<QString> callId);
    // Reloads the followed call. A failure is logged and changes nothing.
    // Never throws.
    QCoro::Task<void> refresh();
    void dispose() override;

private:
    std::shared_ptr<CallRepository> calls_;
    std::optional<QString> callId_;
    QList<UserSummary> participants_;
    int generation_ = 0;
    bool seenJoined_ = false;
    int loads_ = 0;
};

}  // namespace quillo
