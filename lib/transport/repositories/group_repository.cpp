/*
 * Carries out group requests against the server and turns the answers into models. Methods that
 * receive a group's detail share one path: await the REST call, read the signed-in user's id from
 * the store, then map both with the HTTP client's base URL. Other endpoints are requested directly
 * on the HTTP client, and their JSON is read leniently, so a body of another shape gives empty
 * values. Failures are not caught here; they surface at the co_await. Parameters are taken by
 * value because a coroutine can outlive its caller's arguments.
 */
#include "lib/transport/repositories/group_repository.h"

#include "lib/transport/api/api_call_builder.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/api/media_urls.h"
#include "lib/transport/http/http_client.h"
#include "lib/transport/http/language_interceptor.h"
#include "lib/transport/repositories/group_detail_mapper.h"
#include "lib/transport/repositories/repository_errors.h"
#include "lib/transport/stores/secure_store.h"

namespace quillo {

namespace {

// Only an absent language falls back to the app's; an empty text that was given is passed on as it
// is.
QString languageOr(const std::optional<QString>& lang)
{
    return lang ? *lang : LanguageInterceptor::appLocaleApiLanguage();
}

}  // namespace

// The methods dereference these pointers without a check, so none may be null. Sharing ownership
// keeps the clients and the store alive as long as the repository.
GroupRepository::GroupRepository(std::shared_ptr<ApiClient> api, std::shared_ptr<HttpClient> http,
                                 std::shared_ptr<SecureStore> store)
    : api_(std::move(api)), http_(std::move(http)), store_(std::move(store))
{
}

QCoro::Task<GroupConversation> GroupRepository::getDetail(QString conversationId, std::optional<QString> lang)
{
    const std::optional<QString> language = languageOr(lang);
    auto call = api_->getConversation(conversationId, language);
    const ConversationDetailDto detail = co_await std::move(call);
    // Read after the answer has arrived, so a failed request never reaches the store. The id is
    // needed because the mapper settles the owner partly from who is asking.
    auto who = readCurrentUserId(*store_);
    const std::optional<QString> ownUserId = co_await std::move(who);
    co_return groupDetailToConversation(detail, ownUserId, http_->baseUrl());
}

QCoro::Task<GroupConversation> GroupRepository::updateSettings(QString groupId, GroupSettings settings)
{
    const std::optional<QString> language = QStringLiteral("en");
    auto call = api_->updateGroupSettings(groupId, GroupSettingsUpdate::fromSettings(settings), language);
    const ConversationDetailDto detail = co_await std::move(call);
    auto who = readCurrentUserId(*store_);
    const std::optional<QString> ownUserId = co_await std::move(who);
    // The group is built from the answer, not from `settings`. If the answer leaves out
    // redPacketPermission, the result says admins, whatever was sent.
    co_return groupDetailToConversation(detail, ownUserId, http_->baseUrl());
}

QCoro::Task<QMap<QString, bool>> GroupRepository::getFeatures(QString groupId)
{
    // Built by hand on the HTTP client, yet the id stays one path segment
    // like every parameter of the REST client.
    HttpRequestOptions options = http_->newRequest("GET", api_call::path("/api/groups/", groupId, "/features"));
    options.responseType = HttpResponseType::Json;
    auto fetch = http_->fetch(options);
    const HttpResponse response = co_await std::move(fetch);
    QMap<QString, bool> flags;
    // A missing body becomes a JSON null, and toObject() on a value that is no object gives an
    // empty object, so the lookups below need no guard of their own.
    const QJsonValue answer = response.json().value_or(QJsonValue());
    const QJsonValue features = answer.toObject().value(QStringLiteral("features"));
    // An answer of another shape gives an empty map, not an error.
    if (!answer.isObject() || !features.isObject())
        co_return flags;
    const QJsonObject entries = features.toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        // Example: {"a":{"effective":false},"b":true,"c":{"effective":1}} gives only a → false.
        // The entry b is no object, and 1 is a number, not a boolean. A flag that is off is
        // therefore present as false, while a skipped one is missing from the map.
        const QJsonValue effective = it.value().toObject().value(QStringLiteral("effective"));
        if (it.value().isObject() && effective.isBool())
            flags.insert(it.key(), effective.toBool());
    }
    co_return flags;
}

QCoro::Task<InviteLink> GroupRepository::getInviteLink(QString groupId)
{
    HttpRequestOptions options = http_->newRequest("GET", api_call::path("/api/groups/", groupId, "/invite-link"));
    options.responseType = HttpResponseType::Json;
    options.headers.set(QStringLiteral("lang"), QStringLiteral("en"));
    auto fetch = http_->fetch(options);
    const HttpResponse response = co_await std::move(fetch);
    const QJsonObject answer = response.json().value_or(QJsonValue()).toObject();
    InviteLink link;
    // A missing url, or one that is not a string, reads as an empty text.
    link.url = answer.value(QStringLiteral("url")).toString();
    co_return link;
}

QCoro::Task<GroupInvitePreview> GroupRepository::previewInvite(QString code, QString lang)
{
    HttpRequestOptions options = http_->newRequest("GET", api_call::path("/api/group-invites/", code));
    options.responseType = HttpResponseType::Json;
    options.headers.set(QStringLiteral("lang"), lang);
    auto fetch = http_->fetch(options);
    const HttpResponse response = co_await std::move(fetch);
    const GroupInvitePreview preview = groupInvitePreviewFromJson(response.json().value_or(QJsonValue()).toObject());
    GroupInvitePreview::Changes changes;
    // Set in every case: when no absolute address results, the change carries an empty text and
    // not an unset value.
    changes.avatarUrl =
        std::optional<QString>(absoluteAvatarUrl(preview.avatarUrl, http_->baseUrl()).value_or(QString()));
    co_return preview.copyWith(changes);
}

QCoro::Task<GroupInviteJoinResult> GroupRepository::joinByInvite(QString code, QString lang)
{
    // The code sits in the middle of the path, so it has to stay one segment; a slash left raw
    // inside it would address another route.
    HttpRequestOptions options = http_->newRequest("POST", api_call::path("/api/group-invites/", code, "/join"));
    options.responseType = HttpResponseType::Json;
    options.headers.set(QStringLiteral("lang"), lang);
    auto fetch = http_->fetch(options);
    const HttpResponse response = co_await std::move(fetch);
    co_return groupInviteJoinResultFromJson(response.json().value_or(QJsonValue()).toObject());
}

// Fetches a single page and hands it back unmapped. listAllMembers walks the pages by feeding each
// nextCursor back in, starting with none.
QCoro::Task<GroupMembersPage> GroupRepository::memberListQuery(std::optional<QString> cursor, QString groupId,
                                                               MemberListOptions options)
{
    const std::optional<QString> language = languageOr(options.lang);
    auto call =
        api_->listGroupMembers(groupId, options.q, options.notInCall, options.online, cursor, options.limit, language);
    co_return co_await std::move(call);
}

// Collects ids page by page into a set, so a member who shows up on two pages counts once. The
// final count check turns an incomplete walk into an error, so a caller never receives a partial
// set as if it were whole.
QCoro::Task<QSet<QString>> GroupRepository::listAllMembers(QString groupId)
{
    QSet<QString> ids;
    QSet<QString> seenCursors;
    std::optional<QString> cursor;
    std::optional<qint64> total;
    while (true) {
        // The default options carry no filter, which is what makes the page total comparable with
        // the number of ids collected.
        auto fetch = memberListQuery(cursor, groupId);
        const GroupMembersPage page = co_await std::move(fetch);
        // Taken once and then kept, so a total that changes during the paging does not move the
        // target.
        if (!total)
            total = page.total;
        for (const GroupMemberDto& member : page.items) {
            // The same id choice as in groupMemberFromEntry, but trimmed; an entry whose id is
            // blank is left out and so lowers the count.
            const QString id = (member.userId ? *member.userId : member.id.value_or(QString())).trimmed();
            if (!id.isEmpty())
                ids.insert(id);
        }
        const QString next = page.nextCursor.value_or(QString()).trimmed();
        // Every cursor followed is remembered, not just the last, so longer cycles end too. With
        // next cursors A, B, A the third page's members are still collected, and then the loop
        // stops.
        if (next.isEmpty() || seenCursors.contains(next))
            break;
        seenCursors.insert(next);
        cursor = next;
    }
    // With a total of 45, pages of 20, 20 and 5 distinct ids pass. If one id came twice and
    // another was missed, 44 is below 45 and it throws. More ids than the total pass, and an unset
    // total counts as 0.
    if (ids.size() < total.value_or(0))
        throw StateError(QStringLiteral("Could not load the complete group member list."));
    co_return ids;
}

QCoro::Task<void> GroupRepository::removeMember(QString groupId, QString userId)
{
    const std::optional<QString> language = QStringLiteral("en");
    auto call = api_->removeGroupMember(groupId, userId, language);
    co_await std::move(call);
}

QCoro::Task<void> GroupRepository::setMemberChatBan(QString groupId, QString userId, bool banned)
{
    // `banned` decides both the method and, further down, whether a body is set; the two choices
    // must stay in step.
    QByteArray method = "DELETE";
    if (banned)
        method = "PUT";
    // Both ids stay one path segment each, as with the REST client's calls.
    const QString path =
        api_call::path("/api/groups/", groupId, "/members/") + api_call::segment(userId) + QStringLiteral("/chat-ban");
    HttpRequestOptions options = http_->newRequest(method, path);
    options.responseType = HttpResponseType::Json;
    options.headers.set(QStringLiteral("lang"), QStringLiteral("en"));
    if (banned)
        options.body = HttpBody::fromJson(QJsonObject());
    auto fetch = http_->fetch(options);
    // The response is not used, but the await is still needed: it holds the task open until the
    // request ends and lets a failure reach the caller.
    co_await std::move(fetch);
}

QCoro::Task<GroupConversation> GroupRepository::setMemberRole(QString groupId, QString userId, QString role)
{
    const std::optional<QString> language = QStringLiteral("en");
    RoleUpdateBody body;
    // Passed on as given; no check of the text is made here.
    body.role = role;
    auto call = api_->setGroupMemberRole(groupId, userId, body, language);
    const ConversationDetailDto detail = co_await std::move(call);
    auto who = readCurrentUserId(*store_);
    const std::optional<QString> ownUserId = co_await std::move(who);
    co_return groupDetailToConversation(detail, ownUserId, http_->baseUrl());
}

QCoro::Task<GroupConversation> GroupRepository::transferOwnership(QString groupId, QString userId)
{
    const std::optional<QString> language = QStringLiteral("en");
    UserIdRequest body;
    body.userId = userId;
    auto call = api_->transferGroupOwnership(groupId, body, language);
    const ConversationDetailDto detail = co_await std::move(call);
    auto who = readCurrentUserId(*store_);
    const std::optional<QString> ownUserId = co_await std::move(who);
    co_return groupDetailToConversation(detail, ownUserId, http_->baseUrl());
}

QCoro::Task<GroupConversation> GroupRepository::addMembers(QString groupId, QStringList userIds)
{
    const std::optional<QString> language = QStringLiteral("en");
    UserIdsRequest body;
    // Sent as given, with duplicates or an empty list left for the server to judge.
    body.userIds = userIds;
    auto call = api_->addGroupMembers(groupId, body, language);
    const ConversationDetailDto detail = co_await std::move(call);
    auto who = readCurrentUserId(*store_);
    const std::optional<QString> ownUserId = co_await std::move(who);
    co_return groupDetailToConversation(detail, ownUserId, http_->baseUrl());
}

QCoro::Task<GroupCheckInStatus> GroupRepository::getMyCheckIn(QString groupId)
{
    // No language can be chosen by the caller here, so this always resolves to the app's own; the
    // check-in methods below do the same.
    const std::optional<QString> language = languageOr(std::nullopt);
    auto call = api_->getMyGroupCheckIn(groupId, language);
    co_return co_await std::move(call);
}

QCoro::Task<GroupCheckInRecord> GroupRepository::checkIn(QString groupId)
{
    const std::optional<QString> language = languageOr(std::nullopt);
    auto call = api_->checkInGroup(groupId, language);
    co_return co_await std::move(call);
}

QCoro::Task<GroupCheckInCalendar> GroupRepository::getCheckInCalendar(QString groupId, std::optional<QString> month)
{
    const std::optional<QString> language = languageOr(std::nullopt);
    // A month of none is handed on as none; no local date is filled in here.
    auto call = api_->getMyCheckInCalendar(groupId, month, language);
    co_return co_await std::move(call);
}

}  // namespace quillo
