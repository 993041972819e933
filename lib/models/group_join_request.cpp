/*
 * Reads the join requests shown to those who review them, one page at a time: the page parser
 * builds each request, which in turn builds its user. Missing texts become empty or stay unset,
 * and a missing creation time is replaced by the current time. The with-methods return altered
 * copies and leave the original as it was.
 */
#include "lib/models/group_join_request.h"

#include "lib/base/clock.h"
#include "lib/models/json_reader.h"

#include <chrono>

namespace quillo {

namespace {

QDateTime wallNow()
{
    // The clock's time since the epoch is cut to whole milliseconds, so 1.9996 s becomes 1999 ms.
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(appClock().wallNow());
    return QDateTime::fromMSecsSinceEpoch(sinceEpoch.count(), Qt::UTC);
}

}  // namespace

// Blank names are skipped: a display name of "  " with nickname " Bo " gives "Bo". The id comes
// last and untrimmed, so the result is empty only when the id is.
QString GroupJoinRequestUser::name() const
{
    const QString display = displayName.trimmed();
    if (!display.isEmpty())
        return display;
    const QString nick = nickname.value_or(QString()).trimmed();
    if (!nick.isEmpty())
        return nick;
    return id;
}

GroupJoinRequestUser GroupJoinRequestUser::withAvatarUrl(std::optional<QString> url) const
{
    GroupJoinRequestUser copy = *this;
    // Passing no URL removes the avatar from the copy.
    copy.avatarUrl = std::move(url);
    return copy;
}

GroupJoinRequestUser groupJoinRequestUserFromJson(const QJsonObject& json)
{
    const JsonReader read(json, QStringLiteral("GroupJoinRequestUser"));
    GroupJoinRequestUser user;
    user.id = read.textForm(QStringLiteral("id")).value_or(QString());
    user.displayName = read.textForm(QStringLiteral("displayName")).value_or(QString());
    user.nickname = read.textForm(QStringLiteral("nickname"));
    user.avatarUrl = read.textForm(QStringLiteral("avatarUrl"));
    user.deletedAt = read.timestamp(QStringLiteral("deletedAt"));
    user.isCustomerService = read.strictTruth(QStringLiteral("isCustomerService"));
    return user;
}

GroupJoinRequest GroupJoinRequest::withUser(GroupJoinRequestUser replacement) const
{
    GroupJoinRequest copy = *this;
    copy.user = std::move(replacement);
    return copy;
}

GroupJoinRequest groupJoinRequestFromJson(const QJsonObject& json)
{
    const JsonReader read(json, QStringLiteral("GroupJoinRequest"));
    GroupJoinRequest request;
    request.id = read.textForm(QStringLiteral("id")).value_or(QString());
    request.conversationId = read.textForm(QStringLiteral("conversationId")).value_or(QString());
    request.status =
        parseGroupJoinRequestStatus(read.value(QStringLiteral("status"))).value_or(GroupJoinRequestStatus::Pending);
    // Without a nested user the request keeps a default-built one.
    if (const std::optional<QJsonObject> user = read.nestedObject(QStringLiteral("user")))
        request.user = groupJoinRequestUserFromJson(*user);
    const std::optional<QDateTime> created = read.timestamp(QStringLiteral("createdAt"));
    // Because of this fallback, parsing the same answer twice without createdAt can give different
    // times. reviewedAt has no such fallback and stays empty.
    request.createdAt = created ? *created : wallNow();
    request.reviewedAt = read.timestamp(QStringLiteral("reviewedAt"));
    return request;
}

GroupJoinRequestPage groupJoinRequestPageFromJson(const QJsonObject& json)
{
    const JsonReader read(json, QStringLiteral("GroupJoinRequestPage"));
    GroupJoinRequestPage page;
    page.items = read.objectList(QStringLiteral("items"), groupJoinRequestFromJson);
    // Taken from the answer rather than counted, so it need not equal the number of items on this
    // page.
    page.total = read.integerOr(QStringLiteral("total"), 0);
    page.nextCursor = read.textForm(QStringLiteral("nextCursor"));
    return page;
}

}  // namespace quillo
