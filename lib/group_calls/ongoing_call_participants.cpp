#include "lib/group_calls/ongoing_call_participants.h"

#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/calls/call_record_rules.h"
#include "lib/transport/api/api_client.h"

#include <QPointer>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("OngoingCallParticipants");

}  // namespace

OngoingCallParticipants::OngoingCallParticipants(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

OngoingCallParticipants::~OngoingCallParticipants() = default;

void OngoingCallParticipants::setCall(std::optional<QString> callId)
{
    if (isDisposed() || callId == callId_)
        return;
    callId_ = std::move(callId);
    ++generation_;
    participants_.clear();
    notifyIfActive();
    if (callId_)
        startDetached(refresh(), kTag, QStringLiteral("refresh"));
}

QCoro::Task<void> OngoingCallParticipants::refresh()
{
    if (isDisposed() || !callId_ || !api_)
        co_return;
    const QString id = *callId_;
    const int generation = generation_;
    ++loads_;
    QPointer<OngoingCallParticipants> self(this);
    const std::shared_ptr<ApiClient> api = api_;
    try {
        auto loading = api->getCall(id);
        const CallRecord call = co_await std::move(loading);
        if (!self || self->isDisposed() || self->generation_ != generation)
            co_return;
        if (isClosedCallStatus(call)) {
            // The call no longer runs: the banner has nothing to show.
            self->participants_.clear();
            self->callId_.reset();
        } else {
            QList<CallParticipant> joined;
            for (const CallParticipant& participant : call.participants) {
                if (participant.status.value_or(QString()).toUpper() == QLatin1String("JOINED"))
                    joined.append(participant);
            }
            self->participants_ = joined;
        }
        self->notifyIfActive();
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[OngoingCallParticipants] Load failed: ") + QString::fromUtf8(error.what()));
    }
}

void OngoingCallParticipants::dispose()
{
    ++generation_;
    ViewModelBase::dispose();
}

}  // namespace quillo
