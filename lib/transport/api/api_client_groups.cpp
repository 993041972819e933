// The endpoint rows of groups, check-ins, calls and meetings.
#include "lib/transport/api/api_call_builder.h"
#include "lib/transport/api/api_client.h"

namespace quillo {

using api_call::make;
using api_call::path;
using api_call::query;
using api_call::value;

// The body does not go through make() as in startCall but is set on the finished call object,
// because it is an ordered object and not a QJsonObject.
QCoro::Task<ConversationDetailDto> HttpApiClient::createGroup(CreateGroupBody body, std::optional<QString> lang)
{
    ApiCall built = make("POST", QStringLiteral("/api/groups"), lang);
    // QJsonObject keeps its keys sorted, so passing the body as one would lose the order that
    // toOrderedJson() sets up. The assignment has to come before sendForObject(), which reads the
    // call object.
    built.orderedBody = body.toOrderedJson();
    co_return co_await sendForObject(built, &conversationDetailDtoFromJson);
}

// Which fields are changed is decided by what body.toOrderedJson() writes; the row neither adds
// nor drops keys. The full detail comes back, so the caller can replace its copy of the group.
QCoro::Task<ConversationDetailDto> HttpApiClient::updateGroup(QString groupId, GroupInfoUpdateBody body,
                                                              std::optional<QString> lang)
{
    ApiCall built = make("PATCH", path("/api/groups/", groupId), lang);
    built.orderedBody = body.toOrderedJson();
    co_return co_await sendForObject(built, &conversationDetailDtoFromJson);
}

QCoro::Task<ConversationDetailDto> HttpApiClient::updateGroupSettings(QString groupId, GroupSettingsUpdate settings,
                                                                      std::optional<QString> lang)
{
    ApiCall built = make("PATCH", path("/api/groups/", groupId, "/settings"), lang);
    // Here toJson() fills the ordered slot, although its name matches the methods whose result is
    // passed to make() elsewhere. The return type, not the name, decides which way a body has to
    // take.
    built.orderedBody = settings.toJson();
    co_return co_await sendForObject(built, &conversationDetailDtoFromJson);
}

// Deletes the group itself and returns nothing, while leaveGroup below posts to a path under the
// group and has a result to parse.
QCoro::Task<void> HttpApiClient::deleteGroup(QString groupId, std::optional<QString> lang)
{
    ApiCall built = make("DELETE", path("/api/groups/", groupId), lang);
    co_await send(built);
}

// A POST without a body: the request does not name who leaves, so the path with the group id is
// all the server gets from this row.
QCoro::Task<LeaveGroupResult> HttpApiClient::leaveGroup(QString groupId, std::optional<QString> lang)
{
    ApiCall built = make("POST", path("/api/groups/", groupId, "/leave"), lang);
    co_return co_await sendForObject(built, &leaveGroupResultFromJson);
}

// Lists one page of members, narrowed by the optional filters. The limit is a plain qint64, so
// every caller has to choose a page size, and the cursor selects where the page begins.
QCoro::Task<GroupMembersPage> HttpApiClient::listGroupMembers(QString groupId, std::optional<QString> q,
                                                              std::optional<QString> notInCall,
                                                              std::optional<bool> online, std::optional<QString> cursor,
                                                              qint64 limit, std::optional<QString> lang)
{
    ApiCall built = make("GET", path("/api/groups/", groupId, "/members"), lang);
    query(built, "q", value(q));
    // Despite its yes-or-no sound this filter is a text, not a bool, and is forwarded unchanged.
    query(built, "notInCall", value(notInCall));
    // An optional bool has three states: true, false and not set. Passing false is therefore a
    // different request from passing std::nullopt, and the two must not be merged.
    query(built, "online", value(online));
    query(built, "cursor", value(cursor));
    query(built, "limit", limit);
    co_return co_await sendForObject(built, &groupMembersPageFromJson);
}

// Posts to the path that listGroupMembers reads. Several users can be added in one request, and
// the reply is the updated conversation detail instead of a list of members.
QCoro::Task<ConversationDetailDto> HttpApiClient::addGroupMembers(QString groupId, UserIdsRequest body,
                                                                  std::optional<QString> lang)
{
    ApiCall built = make("POST", path("/api/groups/", groupId, "/members"), lang, body.toJson());
    co_return co_await sendForObject(built, &conversationDetailDtoFromJson);
}

QCoro::Task<void> HttpApiClient::removeGroupMember(QString groupId, QString userId, std::optional<QString> lang)
{
    // path() takes a single id in these rows, so the second one is appended through segment(). The
    // slash after "members" belongs to the literal: "g1" and "u2" give /api/groups/g1/members/u2,
    // and without it the words would run together.
    ApiCall built = make("DELETE", path("/api/groups/", groupId, "/members/") + api_call::segment(userId), lang);
    co_await send(built);
}

// Sets the role of one member; the role is in the body and both ids are in the path.
QCoro::Task<ConversationDetailDto> HttpApiClient::setGroupMemberRole(QString groupId, QString userId,
                                                                     RoleUpdateBody body, std::optional<QString> lang)
{
    // The path is put together from three pieces because text follows the second id as well. For
    // "g1" and "u2" the result is /api/groups/g1/members/u2/role.
    ApiCall built =
        make("PUT", path("/api/groups/", groupId, "/members/") + api_call::segment(userId) + QStringLiteral("/role"),
             lang, body.toJson());
    co_return co_await sendForObject(built, &conversationDetailDtoFromJson);
}

// The new owner is named in the body, not in the path as in setGroupMemberRole, so no second id
// has to be appended.
QCoro::Task<ConversationDetailDto> HttpApiClient::transferGroupOwnership(QString groupId, UserIdRequest body,
                                                                         std::optional<QString> lang)
{
    ApiCall built = make("POST", path("/api/groups/", groupId, "/transfer-ownership"), lang, body.toJson());
    co_return co_await sendForObject(built, &conversationDetailDtoFromJson);
}

// Sends no date and no user, so neither can be chosen by the caller. The matching queries below
// use a literal "me" in the path for the same reason.
QCoro::Task<GroupCheckInRecord> HttpApiClient::checkInGroup(QString groupId, std::optional<QString> lang)
{
    ApiCall built = make("POST", path("/api/groups/", groupId, "/checkins"), lang);
    co_return co_await sendForObject(built, &groupCheckInRecordFromJson);
}

// Reads the status without changing it: a GET below the path that checkInGroup posts to.
QCoro::Task<GroupCheckInStatus> HttpApiClient::getMyGroupCheckIn(QString groupId, std::optional<QString> lang)
{
    ApiCall built = make("GET", path("/api/groups/", groupId, "/checkins/me"), lang);
    co_return co_await sendForObject(built, &GroupCheckInStatus::fromJson);
}

// The month is a free text at this level. Its format is not checked here, so a caller has to pass
// the form the server expects.
QCoro::Task<GroupCheckInCalendar> HttpApiClient::getMyCheckInCalendar(QString groupId, std::optional<QString> month,
                                                                      std::optional<QString> lang)
{
    ApiCall built = make("GET", path("/api/groups/", groupId, "/checkins/me/calendar"), lang);
    query(built, "month", value(month));
    co_return co_await sendForObject(built, &GroupCheckInCalendar::fromJson);
}

// Starting gives the same CallJoinResponse as joinCall, so whoever starts a call can go on exactly
// like somebody who joins one.
QCoro::Task<CallJoinResponse> HttpApiClient::startCall(CreateCallRequest request, std::optional<QString> lang)
{
    ApiCall built = make("POST", QStringLiteral("/api/calls"), lang, request.toJson());
    co_return co_await sendForObject(built, &CallJoinResponse::fromJson);
}

// Needs only the call id; in contrast to leaveCall there is no body.
QCoro::Task<CallJoinResponse> HttpApiClient::joinCall(QString callId, std::optional<QString> lang)
{
    ApiCall built = make("POST", path("/api/calls/", callId, "/join"), lang);
    co_return co_await sendForObject(built, &CallJoinResponse::fromJson);
}

// Returns the CallRecord that inviteToCall also yields, so a record fetched here and one from an
// invitation are interchangeable for the caller.
QCoro::Task<CallRecord> HttpApiClient::getCall(QString callId, std::optional<QString> lang)
{
    ApiCall built = make("GET", path("/api/calls/", callId), lang);
    co_return co_await sendForObject(built, &callRecordFromJson);
}

// Carries a request body, while rejectCall sends only the path. Both drop the reply and finish
// once send() has.
QCoro::Task<void> HttpApiClient::leaveCall(QString callId, LeaveCallRequest request, std::optional<QString> lang)
{
    ApiCall built = make("POST", path("/api/calls/", callId, "/leave"), lang, request.toJson());
    co_await send(built);
}

QCoro::Task<void> HttpApiClient::rejectCall(QString callId, std::optional<QString> lang)
{
    ApiCall built = make("POST", path("/api/calls/", callId, "/reject"), lang);
    co_await send(built);
}

// Takes a UserIdsRequest, as addGroupMembers does. The reply is the call's record, unlike the
// invite method for meetings, which returns a result type of its own.
QCoro::Task<CallRecord> HttpApiClient::inviteToCall(QString callId, UserIdsRequest body, std::optional<QString> lang)
{
    ApiCall built = make("POST", path("/api/calls/", callId, "/invite"), lang, body.toJson());
    co_return co_await sendForObject(built, &callRecordFromJson);
}

// The reply is an event type, CallConnectedEvent, not a CallRecord; a caller that needs the record
// has to use getCall.
QCoro::Task<CallConnectedEvent> HttpApiClient::markConnected(QString callId, std::optional<QString> lang)
{
    ApiCall built = make("POST", path("/api/calls/", callId, "/connected"), lang);
    co_return co_await sendForObject(built, &CallConnectedEvent::fromJson);
}

QCoro::Task<IceServers> HttpApiClient::getIceServers(std::optional<QString> lang)
{
    // The literal stands where getCall puts its id, directly under /api/calls/. It is not tied to
    // a call, so the servers can be asked for before one exists.
    ApiCall built = make("GET", QStringLiteral("/api/calls/ice-servers"), lang);
    co_return co_await sendForObject(built, &iceServersFromJson);
}

// None of the meeting rows takes a language. Those with a body pass std::nullopt in its place, and
// those without one leave the argument out.
QCoro::Task<MeetingJoinResponse> HttpApiClient::createMeeting(StartMeetingRequest request)
{
    ApiCall built = make("POST", QStringLiteral("/api/meetings"), std::nullopt, request.toJson());
    co_return co_await sendForObject(built, &MeetingJoinResponse::fromJson);
}

QCoro::Task<Meeting> HttpApiClient::getMeeting(QString meetingId)
{
    ApiCall built = make("GET", path("/api/meetings/", meetingId));
    co_return co_await sendForObject(built, &Meeting::fromJson);
}

// Hands back the same MeetingJoinResponse as createMeeting, so creating and joining lead into one
// common path for the caller.
QCoro::Task<MeetingJoinResponse> HttpApiClient::joinMeeting(QString meetingId)
{
    ApiCall built = make("POST", path("/api/meetings/", meetingId, "/join"));
    co_return co_await sendForObject(built, &MeetingJoinResponse::fromJson);
}

QCoro::Task<void> HttpApiClient::leaveMeeting(QString meetingId)
{
    ApiCall built = make("POST", path("/api/meetings/", meetingId, "/leave"));
    co_await send(built);
}

// Pages through the participants of one meeting. The list argument is an optional text that picks
// a listing on the server side, while limit has no default in this definition and goes out as the
// caller gave it.
QCoro::Task<MeetingParticipantPage> HttpApiClient::listParticipants(QString meetingId, std::optional<QString> list,
                                                                    std::optional<QString> cursor, qint64 limit)
{
    ApiCall built = make("GET", path("/api/meetings/", meetingId, "/participants"));
    query(built, "list", value(list));
    query(built, "cursor", value(cursor));
    query(built, "limit", limit);
    co_return co_await sendForObject(built, &meetingParticipantsPageFromJson);
}

// Several users are invited with a single request, and the outcome comes back as one
// MeetingInviteResult for all of them.
QCoro::Task<MeetingInviteResult> HttpApiClient::invite(QString meetingId, UserIdsRequest body)
{
    ApiCall built = make("POST", path("/api/meetings/", meetingId, "/invite"), std::nullopt, body.toJson());
    co_return co_await sendForObject(built, &meetingInviteResultFromJson);
}

// Takes no on or off value and sends no body, so the request states nothing beyond the meeting id
// and the /mic action.
QCoro::Task<void> HttpApiClient::setMic(QString meetingId)
{
    ApiCall built = make("POST", path("/api/meetings/", meetingId, "/mic"));
    co_await send(built);
}

// In contrast to setMic this is a PUT with a body, and the reply is the whole Meeting, which the
// caller can use to refresh its view.
QCoro::Task<Meeting> HttpApiClient::setHand(QString meetingId, RaiseHandRequest request)
{
    ApiCall built = make("PUT", path("/api/meetings/", meetingId, "/hand"), std::nullopt, request.toJson());
    co_return co_await sendForObject(built, &Meeting::fromJson);
}

// One row serves every kind of decision, since the decision is in the body and not in the path.
// The user id names whose request is meant.
QCoro::Task<void> HttpApiClient::reviewJoinRequest(QString meetingId, QString userId, ReviewDecision decision)
{
    // "m1" and "u2" give /api/meetings/m1/join-requests/u2. The first id goes through path() and
    // the second through segment(), so both are treated as ids and not as raw path text.
    ApiCall built = make("POST", path("/api/meetings/", meetingId, "/join-requests/") + api_call::segment(userId),
                         std::nullopt, decision.toJson());
    co_await send(built);
}

// Has the same signature as reviewJoinRequest and the same decision type; the "hands" part of the
// path is what separates them. Mixing up the two calls would compile without complaint.
QCoro::Task<void> HttpApiClient::reviewHand(QString meetingId, QString userId, ReviewDecision decision)
{
    ApiCall built = make("POST", path("/api/meetings/", meetingId, "/hands/") + api_call::segment(userId), std::nullopt,
                         decision.toJson());
    co_await send(built);
}

// The DELETE addresses the participant entry itself, without a trailing action, whereas the next
// two rows post to an action below that entry.
QCoro::Task<void> HttpApiClient::removeParticipant(QString meetingId, QString userId)
{
    ApiCall built = make("DELETE", path("/api/meetings/", meetingId, "/participants/") + api_call::segment(userId));
    co_await send(built);
}

QCoro::Task<void> HttpApiClient::inviteToSpeak(QString meetingId, QString userId)
{
    // The action comes after the user id, so it has to be added as a third piece:
    // /api/meetings/m1/participants/u2/invite-to-speak.
    ApiCall built = make("POST", path("/api/meetings/", meetingId, "/participants/") + api_call::segment(userId) +
                                     QStringLiteral("/invite-to-speak"));
    co_await send(built);
}

// Mutes one person and returns nothing. muteAll, which names nobody, returns the Meeting instead,
// so after this call a caller has to learn the new state by other means.
QCoro::Task<void> HttpApiClient::muteParticipant(QString meetingId, QString userId)
{
    ApiCall built = make("POST", path("/api/meetings/", meetingId, "/participants/") + api_call::segment(userId) +
                                     QStringLiteral("/mute"));
    co_await send(built);
}

// Ends the meeting as a whole, while leaveMeeting posts to /leave. The two have the same
// signature, so the choice between them is made by name alone.
QCoro::Task<void> HttpApiClient::end(QString meetingId)
{
    ApiCall built = make("POST", path("/api/meetings/", meetingId, "/end"));
    co_await send(built);
}

QCoro::Task<Meeting> HttpApiClient::muteAll(QString meetingId)
{
    ApiCall built = make("POST", path("/api/meetings/", meetingId, "/mute-all"));
    co_return co_await sendForObject(built, &Meeting::fromJson);
}

// The PATCH body holds what update.toJson() writes, and the reply is the full Meeting, so the
// settings in force afterwards can be taken from the result.
QCoro::Task<Meeting> HttpApiClient::updateSettings(QString meetingId, MeetingSettingsUpdate update)
{
    ApiCall built = make("PATCH", path("/api/meetings/", meetingId, "/settings"), std::nullopt, update.toJson());
    co_return co_await sendForObject(built, &Meeting::fromJson);
}

}  // namespace quillo
