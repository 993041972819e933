#pragma once

#include "lib/app/route_table.h"
#include "lib/app/ui_hooks.h"
#include "lib/base/completer.h"

#include <QPointer>
#include <QStackedWidget>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace quillo {

// Builds the page of a route from its match (location, path parameters,
// query and extra). The router owns the page from then on.
using PageBuilder = std::function<QWidget*(const RouteMatch& match)>;
using ErrorPageBuilder = std::function<QWidget*(const QUrl& location)>;
// Where a location must go instead, or none to stay.
using RouteRedirect = std::function<std::optional<QString>(const QUrl& location)>;

// A page whose way back is more than being popped: it closes something of
// its own first, asks, or stays while its work runs. The router's back
// gesture hands the decision to the page on top instead of popping it.
class PageBackHandler {
public:
    virtual ~PageBackHandler();
    // The back gesture reached this page on top of a stack it may leave.
    virtual void handleBackGesture() = 0;
};

// The root navigator: the app's route table over a stack of pages. Every
// navigation runs the redirect first (at most five redirects in a row, else
// the error page); go replaces the stack, push adds a page whose task
// completes with the value it is popped with. The back gesture (Escape, the
// mouse's back button, Alt+Left) is one rule of the router for every page.
class AppRouter : public QWidget, public RouterHooks {
    Q_OBJECT
public:
    static constexpr int kRedirectLimit = 5;

    explicit AppRouter(QWidget* parent = nullptr);
    ~AppRouter() override;

    // The root navigator: the router created first that still lives.
    static AppRouter* instance();
    // The router that holds the widget, or null.
    static AppRouter* of(const QWidget* widget);

    // Routes without a builder show a plain page naming the route.
    void setPageBuilder(const QString& routeName, PageBuilder builder);
    void setErrorPageBuilder(ErrorPageBuilder builder);
    // The app's redirect (consent, session check, sign-in) unless replaced.
    void setRedirect(RouteRedirect redirect);
    // Opens the initial location: "/" with consent given, else the consent page.
    void start();

    void go(const QString& location, const QVariant& extra = {}) override;
    QCoro::Task<QVariant> push(const QString& location, const QVariant& extra = {}) override;
    // Pushes a page that is no route of the table (a document opened from a page).
    QCoro::Task<QVariant> pushPage(QWidget* page);
    bool canPop() const override;
    void pop(const QVariant& result = {}) override;
    void refresh() override;
    QString currentLocation() const override;
    bool removePage(QObject* page) override;
    QObject* currentPage() const override { return topPage(); }

    int depth() const { return static_cast<int>(stack_.size()); }
    QWidget* topPage() const;
    // The name of the top route; "" for a pushed page, "error" for the error page.
    QString topRouteName() const;
    QStringList locations() const;

    // The back gesture: nothing on the last page; else the top page's own
    // back handling when it has one, else a pop without a result.
    void handleBackGesture();

signals:
    void locationChanged(const QString& location);
    // The page on top changed (pushed, popped or replaced).
    void topPageChanged(QWidget* top, QWidget* previous);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QString location;
        QString routeName;
        QPointer<QWidget> page;
        Completer<QVariant> popped;
    };
    struct Resolution {
        QUrl location;
        std::optional<RouteMatch> match;
    };

    Resolution resolve(const QString& location) const;
    QWidget* buildPage(const Resolution& resolution, const QVariant& extra);
    Entry makeEntry(const Resolution& resolution, const QVariant& extra);
    void dropEntry(Entry& entry, const QVariant& result);
    void showTop(QWidget* previous);
    bool isPageWidget(const QObject* object) const;
    bool backGestureAllowed() const;

    QStackedWidget* pages_;
    std::vector<std::unique_ptr<Entry>> stack_;
    QHash<QString, PageBuilder> builders_;
    ErrorPageBuilder errorBuilder_;
    RouteRedirect redirect_;
    int flagListeners_[2] = {0, 0};
};

// The router that holds the widget goes to the location, without extra.
void goFromContext(const QWidget* context, const QString& location);
// Whether the router that holds the widget can pop.
bool canPopFromContext(const QWidget* context);
// The router that holds the widget runs its back gesture (a page's back button).
void backFromContext(const QWidget* context);

}  // namespace quillo
