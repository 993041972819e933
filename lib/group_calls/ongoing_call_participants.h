#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/calls/call_record_rules.h"
#include "lib/models/call_records.h"

#include <QList>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class ApiClient;

// The participants of a group's running call, as the ongoing-call banner
// shows them: set to a call id, it loads the call and keeps those who have
// joined. A generation raised by every new call id (and by dispose) drops a
// load that answers for an older one. Log tag "[OngoingCallParticipants]".
class OngoingCallParticipants : public ViewModelBase {
    Q_OBJECT
public:
    // Without an API client nothing loads.
    explicit OngoingCallParticipants(std::shared_ptr<ApiClient> api);
    ~OngoingCallParticipants() override;

    const std::optional<QString>& callId() const { return callId_; }
    const QList<CallParticipant>& participants() const { return participants_; }
    int generation() const { return generation_; }
    int loadCount() const { return loads_; }

    // Nothing when it is the current id; else stores it, raises the
    // generation, clears the list, notifies and, for an id, refreshes.
    void setCall(std::optional<QString> callId);
    // Loads the current call: an ended, missed, rejected or cancelled call
    // clears the list (and the id); else the joined participants. A failure
    // keeps the list. Never throws.
    QCoro::Task<void> refresh();
    void dispose() override;

private:
    std::shared_ptr<ApiClient> api_;
    std::optional<QString> callId_;
    QList<CallParticipant> participants_;
    int generation_ = 0;
    int loads_ = 0;
};

}  // namespace quillo
