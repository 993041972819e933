// The join requests of a group as its managers review them.
#include "lib/transport/api/api_call_builder.h"
#include "lib/transport/api/media_urls.h"
#include "lib/transport/http/http_client.h"
#include "lib/transport/repositories/group_repository.h"

namespace quillo {

namespace {

// The rule of absoluteMediaUrl, on this repository's own client: "" for
// none or a scheme other than http(s).
GroupJoinRequest withAbsoluteAvatar(const GroupJoinRequest& request, const QString& apiBaseUrl)
{
    const std::optional<QString> url = absoluteAvatarUrl(request.user.avatarUrl, apiBaseUrl).value_or(QString());
    return request.withUser(request.user.withAvatarUrl(url));
}

QJsonObject objectOf(const HttpResponse& response)
{
    return response.json().value_or(QJsonValue()).toObject();
}

// Both ids stay one path segment each, as the REST client keeps its ids.
QString reviewPath(const QString& groupId, const QString& requestId, const char* action)
{
    return QStringLiteral("/api/groups/") + api_call::segment(groupId) + QStringLiteral("/join-requests/") +
           api_call::segment(requestId) + QLatin1Char('/') + QString::fromLatin1(action);
}

}  // namespace

QCoro::Task<GroupJoinRequestPage> GroupRepository::listJoinRequests(QString groupId, std::optional<QString> cursor)
{
    HttpRequestOptions options = http_->newRequest("GET", api_call::path("/api/groups/", groupId, "/join-requests"));
    options.responseType = HttpResponseType::Json;
    options.query.append({QStringLiteral("limit"), QVariant(50)});
    if (cursor && !cursor->isEmpty())
        options.query.append({QStringLiteral("cursor"), QVariant(*cursor)});
    auto fetch = http_->fetch(options);
    const HttpResponse response = co_await std::move(fetch);
    GroupJoinRequestPage page = groupJoinRequestPageFromJson(objectOf(response));
    for (GroupJoinRequest& request : page.items)
        request = withAbsoluteAvatar(request, http_->baseUrl());
    co_return page;
}

QCoro::Task<GroupJoinRequest> GroupRepository::approveJoinRequest(QString groupId, QString lang, QString requestId)
{
    HttpRequestOptions options = http_->newRequest("POST", reviewPath(groupId, requestId, "approve"));
    options.responseType = HttpResponseType::Json;
    options.headers.set(QStringLiteral("lang"), lang);
    auto fetch = http_->fetch(options);
    const HttpResponse response = co_await std::move(fetch);
    co_return withAbsoluteAvatar(groupJoinRequestFromJson(objectOf(response)), http_->baseUrl());
}

QCoro::Task<GroupJoinRequest> GroupRepository::rejectJoinRequest(QString groupId, QString lang, QString requestId)
{
    HttpRequestOptions options = http_->newRequest("POST", reviewPath(groupId, requestId, "reject"));
    options.responseType = HttpResponseType::Json;
    options.headers.set(QStringLiteral("lang"), lang);
    auto fetch = http_->fetch(options);
    const HttpResponse response = co_await std::move(fetch);
    co_return withAbsoluteAvatar(groupJoinRequestFromJson(objectOf(response)), http_->baseUrl());
}

}  // namespace quillo
