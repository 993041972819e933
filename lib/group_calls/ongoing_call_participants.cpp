/*
 * Keeps the joined people of one followed call up to date for its observers. setCall swaps the
 * call, empties the list and starts refresh; refresh loads the record and either stores the new
 * list or ends the following through setCall with no id. Both raise the same generation counter,
 * which is how a slow answer finds out that it is stale.
 */
#include "lib/group_calls/ongoing_call_participants.h"

#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/calls/call_record_rules.h"
#include "lib/calls/call_repository.h"

#include <QPointer>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("OngoingCallParticipants");

QString nonEmptyOr(const std::optional<QString>& value, const QString& fallback)
{
    return value && !value->isEmpty() ? *value : fallback;
}

}  // namespace

OngoingCallParticipants::OngoingCallParticipants(std::shared_ptr<CallRepository> calls) : calls_(std::move(calls)) {}

OngoingCallParticipants::~OngoingCallParticipants() = default;

QList<UserSummary> OngoingCallParticipants::joinedParticipantsOf(const CallRecord& call)
{
    QList<UserSummary> joined;
    for (const CallParticipant& participant : call.participants) {
        // The status is compared without regard to case, and a missing one counts as not joined.
        if (participant.status.value_or(QString()).toUpper() != QLatin1String("JOINED"))
            continue;
        const QString userId = participant.userId.value_or(QString());
        if (userId.isEmpty())
            continue;
        UserSummary::Fields fields;
        fields.id = userId;
        if (participant.user) {
            const UserBriefDto& user = *participant.user;
            fields.deleted = user.deletedAt.has_value();
            fields.displayName = nonEmptyOr(user.displayName, nonEmptyOr(user.nickname, userId));
            fields.avatarUrl = user.avatarUrl.value_or(QString());
        } else {
            fields.displayName = userId;
        }
        // A deleted account loses its name and picture in the summary itself.
        joined.append(UserSummary(std::move(fields)));
    }
    return joined;
}

void OngoingCallParticipants::setCall(std::optional<QString> callId)
{
    if (isDisposed() || callId == callId_)
        return;
    callId_ = std::move(callId);
    // Outdates a reload still in flight for the former call. With an id the counter moves twice,
    // say from 4 to 5 here and to 6 in refresh.
    ++generation_;
    participants_.clear();
    // Reset per call; left set, an empty first answer for the new call would be taken as its end.
    seenJoined_ = false;
    notifyIfActive();
    if (callId_)
        startDetached(refresh(), kTag, QStringLiteral("refresh"));
}

QCoro::Task<void> OngoingCallParticipants::refresh()
{
    if (isDisposed() || !callId_ || !calls_)
        co_return;
    const int generation = ++generation_;
    const QString id = *callId_;
    ++loads_;
    // The object may be destroyed while the load is suspended, so members are reached through this
    // pointer afterwards. The id and the repository are local copies for the same reason.
    QPointer<OngoingCallParticipants> self(this);
    const std::shared_ptr<CallRepository> calls = calls_;
    CallRecord call;
    try {
        auto loading = calls->getCall(id);
        call = co_await std::move(loading);
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[OngoingCallParticipants] refresh failed: ") + QString::fromUtf8(error.what()));
        co_return;
    }
    // A later reload, another call or the dispose knows better.
    if (!self || self->isDisposed() || self->generation_ != generation || self->callId_ != id)
        co_return;
    if (isClosedCallStatus(call)) {
        self->setCall(std::nullopt);
        co_return;
    }
    QList<UserSummary> joined = joinedParticipantsOf(call);
    // An empty list ends the call only after someone was seen: answers of nobody, one person,
    // nobody keep following twice and let go on the third.
    if (joined.isEmpty() && self->seenJoined_) {
        // The last one left: the call is over for the banner.
        self->setCall(std::nullopt);
        co_return;
    }
    if (!joined.isEmpty())
        self->seenJoined_ = true;
    self->participants_ = std::move(joined);
    self->notifyIfActive();
}

void OngoingCallParticipants::dispose()
{
    ++generation_;
    ViewModelBase::dispose();
}

}  // namespace quillo
