#pragma once

#include "lib/models/group_conversation.h"
#include "lib/models/user_summary.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class UsersRepository;

// The number of groups the signed-in user shares with `userId`, as the
// profile pages show it: the total of a one-group page. None on any failure.
QCoro::Task<std::optional<qint64>> commonGroupsCount(std::shared_ptr<UsersRepository> users, QString userId);
// Over the located users repository.
QCoro::Task<std::optional<qint64>> commonGroupsCount(QString userId);

// The group's member count, else the length of its member users' list.
qint64 commonGroupMemberCount(const GroupConversation& group);

// `items` followed by the groups of `page` whose id is not yet listed (nor
// earlier in the page), in order.
QList<GroupConversation> appendNewCommonGroups(const QList<GroupConversation>& items,
                                               const QList<GroupConversation>& page);

// The positions in `items` of the groups whose lower-cased name contains the
// trimmed, lower-cased query; every position for a blank query.
QList<qsizetype> filterCommonGroups(const QList<GroupConversation>& items, const QString& query);

}  // namespace quillo

// The extra of "/common-groups": the other user.
Q_DECLARE_METATYPE(quillo::UserSummary)
