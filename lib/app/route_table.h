#pragma once

#include <QHash>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>

#include <optional>
#include <span>

namespace quillo {

// "page" routes build their full-screen page themselves; "screen" routes give
// a screen that the router wraps in its default page.
enum class RouteKind { Page, Screen };

// What a route expects as the navigation's extra.
enum class RouteExtra { None, Optional, Required };

struct RouteSpec {
    const char* path;  // with ":name" path parameters
    const char* name;
    RouteKind kind;
    RouteExtra extra;
    // For "page" routes: the module that builds the page.
    const char* pageKey = nullptr;
    // Shown as a full-screen dialog rather than a plain page.
    bool fullscreenDialog = false;
};

// The fixed table of the app's routes, in order.
std::span<const RouteSpec> appRoutes();
const RouteSpec* findRouteByName(const QString& name);

// A location resolved against the table.
struct RouteMatch {
    const RouteSpec* route = nullptr;
    QUrl location;
    QHash<QString, QString> pathParameters;
    QVariant extra;

    QString name() const { return route ? QString::fromLatin1(route->name) : QString(); }
    QString pathParameter(const QString& key) const { return pathParameters.value(key); }
    // A query value; none when the key is absent.
    std::optional<QString> queryValue(const QString& key) const;
};

// The route the location's path names, or none. A trailing "/" is ignored.
std::optional<RouteMatch> matchRoute(const QUrl& location);

// The location of a named route with its path parameters filled in and the
// query appended; none for an unknown name or a missing parameter.
std::optional<QString> namedLocation(const QString& name, const QHash<QString, QString>& pathParameters = {},
                                     const QUrlQuery& query = {});

}  // namespace quillo
