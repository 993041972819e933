#pragma once

#include "lib/models/group_conversation.h"
#include "lib/models/group_invite.h"
#include "lib/models/group_join_request.h"
#include "lib/transport/api/group_records.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class ApiClient;
class HttpClient;
class SecureStore;

// Leaving and dissolving: what leaving a group came to. Its text form is
// "GroupLeaveResult." followed by the value's name.
enum class GroupLeaveResult { left, ownerMustTransfer, failed };
QString toString(GroupLeaveResult result);
enum class DeleteConversationOutcome;  // lib/transport/api/chat_records.h

// The body of a group info update: each key only when a value is given (an
// empty description included, which clears it); {} when none is.
GroupInfoUpdateBody groupInfoUpdateBody(std::optional<QString> name, std::optional<QString> description,
                                        std::optional<QString> avatarFileId);

// The parts of a member-list query a caller may choose.
struct MemberListOptions {
    std::optional<QString> notInCall;  // a call id: only members not in it
    std::optional<bool> online;
    std::optional<QString> q;
    std::optional<QString> lang;  // the UI language for the server when none
    qint64 limit = 20;
};

// A group's invite link as its managers see it. The answer also carries the
// code, the expiry and the approval rule; the link alone is kept.
struct InviteLink {
    QString url;  // empty when the answer has none

    bool operator==(const InviteLink&) const = default;
};

// A group's detail, effective feature flags, members and invite link.
class GroupRepository {
public:
    GroupRepository(std::shared_ptr<ApiClient> api, std::shared_ptr<HttpClient> http,
                    std::shared_ptr<SecureStore> store);

    // `lang`: the UI language for the server when none.
    QCoro::Task<GroupConversation> getDetail(QString conversationId, std::optional<QString> lang = std::nullopt);
    // Sends the nine editable values of `settings` (PATCH
    // /api/groups/{id}/settings, `lang` "en"; `joinApproval` goes as true and
    // `inviteLinksAllowed` not at all) and answers the group as the server
    // then describes it. A failed request reaches the caller unchanged.
    QCoro::Task<GroupConversation> updateSettings(QString groupId, GroupSettings settings);
    // Feature name → its effective value; entries that are not an object
    // with a boolean `effective` are skipped. Fails only when the request does.
    QCoro::Task<QMap<QString, bool>> getFeatures(QString groupId);
    // The daily check-in of the signed-in user, each sending the UI language;
    // failures reach the caller. The calendar asks the server's current
    // month when none is given.
    QCoro::Task<GroupCheckInStatus> getMyCheckIn(QString groupId);
    QCoro::Task<GroupCheckInRecord> checkIn(QString groupId);
    QCoro::Task<GroupCheckInCalendar> getCheckInCalendar(QString groupId, std::optional<QString> month);
    // GET /api/groups/{id}/invite-link on the HTTP client, `lang` "en"; an
    // empty body reads as an answer without a link. Failures reach the caller.
    QCoro::Task<InviteLink> getInviteLink(QString groupId);
    // Invite link reset (group_repository_invite_link.cpp).
    // POST /api/groups/{id}/invite-link/reset on the HTTP client, no body,
    // `lang` "en": the new link; the old code stops working. Failures reach
    // the caller.
    QCoro::Task<InviteLink> resetInviteLink(QString groupId);
    // The invite API on the HTTP client: the code as one encoded path
    // segment, `lang` sent as given, no body; an empty answer reads as {}.
    // GET /api/group-invites/{code}, the avatar made absolute.
    QCoro::Task<GroupInvitePreview> previewInvite(QString code, QString lang);
    // POST /api/group-invites/{code}/join.
    QCoro::Task<GroupInviteJoinResult> joinByInvite(QString code, QString lang);
    QCoro::Task<GroupMembersPage> memberListQuery(std::optional<QString> cursor, QString groupId,
                                                  MemberListOptions options = {});
    // Every member's user id, once each, over pages of 20. A repeated cursor
    // ends the paging; fewer ids than the first page's total fail with
    // StateError "Could not load the complete group member list.".
    QCoro::Task<QSet<QString>> listAllMembers(QString groupId);

    // Member administration, each with `lang` "en"; a failed request reaches
    // the caller unchanged. The answers that carry the group's detail come
    // back as the group the server then describes.
    QCoro::Task<void> removeMember(QString groupId, QString userId);
    // PUT …/members/{userId}/chat-ban with {} to ban, DELETE without a body
    // to lift the ban; on the HTTP client, as the REST client has no call.
    QCoro::Task<void> setMemberChatBan(QString groupId, QString userId, bool banned);
    // `role`: "ADMIN" or "MEMBER".
    QCoro::Task<GroupConversation> setMemberRole(QString groupId, QString userId, QString role);
    QCoro::Task<GroupConversation> transferOwnership(QString groupId, QString userId);
    QCoro::Task<GroupConversation> addMembers(QString groupId, QStringList userIds);

    // Creating a group.
    // POST /api/groups with `lang` "en": the name and member ids as given (the
    // creator is not among them), the description and the photo's file id
    // only when given; the answer as the group it describes. Failures reach
    // the caller unchanged.
    QCoro::Task<GroupConversation> createGroup(QString name, QStringList memberIds, std::optional<QString> description,
                                               std::optional<QString> avatarFileId);

    // Leaving and dissolving.
    // Each with `lang` "en". POST /api/groups/{id}/leave answers the
    // `dissolved` flag; a 409 whose JSON body's code is "OWNER_MUST_TRANSFER"
    // throws OwnerMustTransferError, every other failure passes unchanged.
    QCoro::Task<bool> leaveGroup(QString groupId);
    // DELETE /api/groups/{id} (the owner dissolves the group).
    QCoro::Task<void> deleteGroup(QString groupId);
    // DELETE /api/conversations/{id}: the group's history goes, and so do I
    // (the server says how: left, dissolved or cleared).
    QCoro::Task<DeleteConversationOutcome> deleteConversation(QString conversationId);

    // Join requests.
    // On the HTTP client with no body; a missing answer reads as {}; every
    // user's avatar made absolute; failures reach the caller unchanged.
    // GET /api/groups/{id}/join-requests?limit=50, with `cursor` only when it
    // is a non-empty text.
    QCoro::Task<GroupJoinRequestPage> listJoinRequests(QString groupId, std::optional<QString> cursor);
    // POST …/join-requests/{requestId}/approve (or /reject), the request id as
    // one encoded path segment, `lang` as given.
    QCoro::Task<GroupJoinRequest> approveJoinRequest(QString groupId, QString lang, QString requestId);
    QCoro::Task<GroupJoinRequest> rejectJoinRequest(QString groupId, QString lang, QString requestId);

    // Editing the group's info.
    // PATCH /api/groups/{id} with `lang` "en" and groupInfoUpdateBody of the
    // given values; the group as the server then describes it. Failures reach
    // the caller unchanged.
    QCoro::Task<GroupConversation> updateGroupInfo(QString groupId, std::optional<QString> name,
                                                   std::optional<QString> description,
                                                   std::optional<QString> avatarFileId);

private:
    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<HttpClient> http_;
    std::shared_ptr<SecureStore> store_;
};

}  // namespace quillo
