/*
 * Counts, extends and filters the list of groups shared with another user. The count comes from
 * the repository without loading the groups, while the list functions work on pages already
 * fetched and leave their inputs unchanged.
 */
#include "lib/contacts/common_groups.h"

#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/transport/repositories/contact_repositories.h"

#include <QSet>

namespace quillo {

// The arguments are taken by value so that the coroutine keeps the repository and the id alive
// while it is suspended.
QCoro::Task<std::optional<qint64>> commonGroupsCount(std::shared_ptr<UsersRepository> users, QString userId)
{
    try {
        const std::optional<QString> noCursor;
        // Only the page's total is read, so one group is enough to ask for.
        const std::optional<qint64> limit = 1;
        auto request = users->listCommonGroups(userId, noCursor, limit);
        const CommonGroupsResult page = co_await std::move(request);
        co_return page.total;
    } catch (...) {
        debugLog(QStringLiteral("[CommonGroups] count failed: ") + describeError(std::current_exception()));
    }
    // A failure ends here as no value, which keeps it apart from a count of zero.
    co_return std::nullopt;
}

QCoro::Task<std::optional<qint64>> commonGroupsCount(QString userId)
{
    const std::shared_ptr<UsersRepository> users = ServiceLocator::instance().get<UsersRepository>();
    auto counting = commonGroupsCount(users, userId);
    const std::optional<qint64> count = co_await std::move(counting);
    co_return count;
}

qint64 commonGroupMemberCount(const GroupConversation& group)
{
    if (group->memberCount)
        return *group->memberCount;
    return group->memberUsers.size();
}

QList<GroupConversation> appendNewCommonGroups(const QList<GroupConversation>& items,
                                               const QList<GroupConversation>& page)
{
    QSet<QString> listed;
    for (const GroupConversation& group : items)
        listed.insert(group->id);
    QList<GroupConversation> grown = items;
    for (const GroupConversation& group : page) {
        if (listed.contains(group->id))
            continue;
        // Also drops repeats within the page: items a, b and page b, c, c give a, b, c.
        listed.insert(group->id);
        grown.append(group);
    }
    return grown;
}

// The result holds positions in `items`, in their order, so it goes stale once that list changes.
// A blank query shows everything.
QList<qsizetype> filterCommonGroups(const QList<GroupConversation>& items, const QString& query)
{
    const QString needle = query.trimmed().toLower();
    QList<qsizetype> shown;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (needle.isEmpty() || items[i]->name.toLower().contains(needle))
            shown.append(i);
    }
    return shown;
}

}  // namespace quillo
