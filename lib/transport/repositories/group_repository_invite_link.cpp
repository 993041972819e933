#include "lib/transport/api/api_call_builder.h"
#include "lib/transport/http/http_client.h"
#include "lib/transport/repositories/group_repository.h"

#include <QJsonObject>

namespace quillo {

QCoro::Task<InviteLink> GroupRepository::resetInviteLink(QString groupId)
{
    HttpRequestOptions options =
        http_->newRequest("POST", api_call::path("/api/groups/", groupId, "/invite-link/reset"));
    options.responseType = HttpResponseType::Json;
    options.headers.set(QStringLiteral("lang"), QStringLiteral("en"));
    auto fetch = http_->fetch(options);
    const HttpResponse response = co_await std::move(fetch);
    // The answer also names the code, its expiry and the approval rule; the
    // managers' pages show the link alone.
    const QJsonObject answer = response.json().value_or(QJsonValue()).toObject();
    InviteLink link;
    link.url = answer.value(QStringLiteral("url")).toString();
    co_return link;
}

}  // namespace quillo
