/*
 * Holds the app's fixed list of routes and translates in both directions between a location and a
 * row of that list. matchRoute normalises the path, cuts it at the slashes and walks the rows
 * until one fits, decoding path parameters on the way; namedLocation starts from a row's name and
 * puts encoded parameters back in. Both cut paths with segmentsOf, so the two directions agree on
 * what a segment is. The table is constant, so a pointer to one of its rows stays valid for the
 * whole run.
 */
#include "lib/app/route_table.h"

#include <QStringList>

namespace quillo {
namespace {

using enum RouteKind;
using enum RouteExtra;

// Order matters: matchRoute takes the first row that fits, so "/red-packets/send" has to stand
// before "/red-packets/:id", which would otherwise accept "send" as an id. Names are looked up
// separately from paths and may differ from them, as "input-code-organization" does for
// "/organization-code". Page rows carry a page key; Screen rows leave it null.
const RouteSpec kRoutes[] = {
    {"/", "splash", Page, None, "lib/screens/splash/splash_screen"},
    {"/first-launch-privacy", "first-launch-privacy", Page, None, "lib/screens/privacy/first_launch_privacy_screen"},
    {"/login", "login", Page, None, "lib/screens/auth/auth_tabs_screen"},
    {"/register", "register", Page, Optional, "lib/screens/auth/auth_tabs_screen"},
    {"/forgot-password", "forgot-password", Page, None, "lib/screens/auth/forgot_password/forgot_password_screen"},
    {"/reset-password", "reset-password", Page, None, "lib/screens/auth/reset_password/reset_password_screen"},
    {"/otp-verification", "otp-verification", Page, Optional, "lib/screens/auth/otp_verification_screen"},
    {"/organization-code", "input-code-organization", Page, Optional, "lib/screens/auth/register/company_code_screen"},
    {"/chats", "chats", Page, None, "lib/screens/chats/chat_list/chat_list_screen"},
    {"/contacts", "contacts", Screen, None},
    {"/profile", "profile", Screen, None},
    {"/add-friend", "add-friend", Screen, None},
    {"/new-group", "new-group", Screen, Optional},
    {"/new-group-info", "new-group-info", Screen, Required},
    {"/search-chats", "search-chats", Screen, Required},
    {"/chat-detail", "chat-detail", Screen, Required},
    {"/g/:code", "join-group-by-link", Screen, None},
    {"/group-chat", "group-chat", Screen, Required},
    {"/wallet", "wallet", Screen, None},
    {"/wallet/bills", "wallet-bills", Screen, None},
    {"/wallet/transfer", "wallet-transfer", Screen, None},
    {"/wallet/transfer/amount", "wallet-transfer-amount", Screen, Required},
    {"/wallet/transfer/sent", "wallet-transfer-sent", Screen, None},
    {"/wallet/transfer/detail", "wallet-transfer-detail", Screen, Required},
    {"/wallet/transfer/group", "wallet-transfer-group", Screen, Required},
    {"/red-packets/send", "red-packet-send", Screen, Required},
    {"/red-packets/:id", "red-packet", Screen, None},
    {"/direct-chat-info", "direct-chat-info", Screen, Required},
    {"/group-chat-info", "group-chat-info", Screen, Required},
    {"/common-groups", "common-groups", Screen, Required},
    {"/remark-name", "remark-name", Screen, Required},
    {"/group-members", "group-members", Screen, Required},
    {"/group-add-members", "group-add-members", Screen, Required},
    {"/group-member-profile", "group-member-profile", Screen, Required},
    {"/group-join-requests", "group-join-requests", Screen, Required},
    {"/group-transfer-ownership", "group-transfer-ownership", Screen, Required},
    {"/group-settings", "group-settings", Screen, Required},
    {"/shared-content", "shared-content", Screen, Required},
    {"/my-groups", "my-groups", Screen, None},
    {"/call", "call", Screen, Required},
    {"/voice-meeting-room", "voice-meeting-room", Screen, Required},
    {"/start-voice-meeting", "start-voice-meeting", Screen, Required},
    {"/incoming-call", "incoming-call", Page, Required, "lib/screens/chats/incoming_call/incoming_call_screen", true},
};

QStringList segmentsOf(const QString& path)
{
    // The leading slash yields an empty first piece: "/wallet/bills" splits into "", "wallet",
    // "bills" and ends as two segments. Only that one piece is dropped, so "/" still gives a
    // single empty segment.
    QStringList segments = path.split(u'/');
    if (!segments.isEmpty() && segments.first().isEmpty())
        segments.removeFirst();
    return segments;
}

// Removes a trailing "/" (not the root's), as the table's paths have none.
QString canonicalPath(QString path)
{
    if (path.isEmpty())
        return QStringLiteral("/");
    // Repeated slashes at the end go too: "/chats//" becomes "/chats", while "//" stops at "/"
    // because of the size check.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

}  // namespace

std::span<const RouteSpec> appRoutes()
{
    return kRoutes;
}

const RouteSpec* findRouteByName(const QString& name)
{
    for (const RouteSpec& route : kRoutes) {
        if (name == QLatin1String(route.name))
            return &route;
    }
    return nullptr;
}

std::optional<QString> RouteMatch::queryValue(const QString& key) const
{
    const QUrlQuery query(location);
    // Tells an absent key from an empty value: "?a=" yields an empty string for "a", not none.
    if (!query.hasQueryItem(key))
        return std::nullopt;
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

std::optional<RouteMatch> matchRoute(const QUrl& location)
{
    // The path stays percent-encoded until it has been split, so an encoded slash inside a
    // parameter does not add a segment.
    const QString path = canonicalPath(location.path(QUrl::FullyEncoded));
    const QStringList actual = path == QLatin1String("/") ? QStringList{} : segmentsOf(path);
    for (const RouteSpec& route : kRoutes) {
        const QString pattern = QString::fromLatin1(route.path);
        const QStringList expected = pattern == QLatin1String("/") ? QStringList{} : segmentsOf(pattern);
        if (expected.size() != actual.size())
            continue;
        QHash<QString, QString> parameters;
        bool matches = true;
        for (qsizetype i = 0; i < expected.size() && matches; ++i) {
            if (expected.at(i).startsWith(u':')) {
                // Decoding comes after the split: "/red-packets/a%2Fb" has two segments and gives
                // the id "a/b".
                const QString value = QUrl::fromPercentEncoding(actual.at(i).toUtf8());
                matches = !value.isEmpty();
                parameters.insert(expected.at(i).mid(1), value);
            } else {
                matches = expected.at(i) == actual.at(i);
            }
        }
        // Leaves extra empty and does not look at the row's RouteExtra; supplying a required extra
        // is up to the caller.
        if (matches)
            return RouteMatch{&route, location, parameters, {}};
    }
    return std::nullopt;
}

std::optional<QString> namedLocation(const QString& name, const QHash<QString, QString>& pathParameters,
                                     const QUrlQuery& query)
{
    const RouteSpec* route = findRouteByName(name);
    if (!route)
        return std::nullopt;
    // For "/" the single empty segment joins back to nothing, so the result is "/" again.
    QStringList segments = segmentsOf(QString::fromLatin1(route->path));
    for (QString& segment : segments) {
        if (!segment.startsWith(u':'))
            continue;
        const auto it = pathParameters.constFind(segment.mid(1));
        if (it == pathParameters.constEnd() || it.value().isEmpty())
            return std::nullopt;
        // Encodes the value so that it stays one segment: the id "a/b" gives "/red-packets/a%2Fb",
        // which matchRoute turns back into "a/b".
        segment = QString::fromUtf8(QUrl::toPercentEncoding(it.value()));
    }
    QString location = u'/' + segments.join(u'/');
    if (!query.isEmpty())
        location += u'?' + query.toString(QUrl::FullyEncoded);
    return location;
}

}  // namespace quillo
