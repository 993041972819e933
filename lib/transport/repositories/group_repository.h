#pragma once

#include "lib/models/group_conversation.h"
#include "lib/transport/api/group_records.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class ApiClient;
class HttpClient;
class SecureStore;

// The parts of a member-list query a caller may choose.
struct MemberListOptions {
    std::optional<QString> notInCall;  // a call id: only members not in it
    std::optional<bool> online;
    std::optional<QString> q;
    std::optional<QString> lang;  // the UI language for the server when none
    qint64 limit = 20;
};

// A group's detail, effective feature flags and members.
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
    QCoro::Task<GroupMembersPage> memberListQuery(std::optional<QString> cursor, QString groupId,
                                                  MemberListOptions options = {});
    // Every member's user id, once each, over pages of 20. A repeated cursor
    // ends the paging; fewer ids than the first page's total fail with
    // StateError "Could not load the complete group member list.".
    QCoro::Task<QSet<QString>> listAllMembers(QString groupId);

private:
    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<HttpClient> http_;
    std::shared_ptr<SecureStore> store_;
};

}  // namespace quillo
