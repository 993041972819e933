#include "lib/transport/repositories/group_repository.h"

#include "lib/transport/api/api_call_builder.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/http/http_client.h"
#include "lib/transport/http/language_interceptor.h"
#include "lib/transport/repositories/group_detail_mapper.h"
#include "lib/transport/repositories/repository_errors.h"
#include "lib/transport/stores/secure_store.h"

namespace quillo {

namespace {

QString languageOr(const std::optional<QString>& lang)
{
    return lang ? *lang : LanguageInterceptor::appLocaleApiLanguage();
}

}  // namespace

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
    const QJsonValue answer = response.json().value_or(QJsonValue());
    const QJsonValue features = answer.toObject().value(QStringLiteral("features"));
    if (!answer.isObject() || !features.isObject())
        co_return flags;
    const QJsonObject entries = features.toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const QJsonValue effective = it.value().toObject().value(QStringLiteral("effective"));
        if (it.value().isObject() && effective.isBool())
            flags.insert(it.key(), effective.toBool());
    }
    co_return flags;
}

QCoro::Task<GroupMembersPage> GroupRepository::memberListQuery(std::optional<QString> cursor, QString groupId,
                                                               MemberListOptions options)
{
    const std::optional<QString> language = languageOr(options.lang);
    auto call =
        api_->listGroupMembers(groupId, options.q, options.notInCall, options.online, cursor, options.limit, language);
    co_return co_await std::move(call);
}

QCoro::Task<QSet<QString>> GroupRepository::listAllMembers(QString groupId)
{
    QSet<QString> ids;
    QSet<QString> seenCursors;
    std::optional<QString> cursor;
    std::optional<qint64> total;
    while (true) {
        auto fetch = memberListQuery(cursor, groupId);
        const GroupMembersPage page = co_await std::move(fetch);
        if (!total)
            total = page.total;
        for (const GroupMemberDto& member : page.items) {
            const QString id = (member.userId ? *member.userId : member.id.value_or(QString())).trimmed();
            if (!id.isEmpty())
                ids.insert(id);
        }
        const QString next = page.nextCursor.value_or(QString()).trimmed();
        if (next.isEmpty() || seenCursors.contains(next))
            break;
        seenCursors.insert(next);
        cursor = next;
    }
    if (ids.size() < total.value_or(0))
        throw StateError(QStringLiteral("Could not load the complete group member list."));
    co_return ids;
}

}  // namespace quillo
