/*
 * Keeps a stack of pages in a stacked widget and turns locations into pages. A location first runs
 * through the redirects, is then matched to a route and built by that route's registered builder,
 * with placeholders where none is set. Each stack entry carries a completer that answers whoever
 * pushed it, whether the page is popped, removed, replaced or lost with the router. Navigation
 * changes the stack first, then announces the new top, and drops old entries last. An
 * application-wide event filter turns Escape, Alt+Left and the mouse's back button into back
 * gestures.
 */
#include "lib/app/widgets/app_router.h"

#include <algorithm>

#include "lib/app/router_redirect.h"
#include "lib/app/session_flags.h"
#include "lib/app/widgets/overlay_layer.h"
#include "lib/app/widgets/route_placeholder_page.h"
#include "lib/base/app_state.h"
#include "lib/base/logger.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace quillo {
namespace {

// Weak pointers, so a router that was destroyed reads as null here instead of dangling.
QList<QPointer<AppRouter>>& liveRouters()
{
    static QList<QPointer<AppRouter>> routers;
    return routers;
}

const QString kErrorRouteName = QStringLiteral("error");

}  // namespace

PageBackHandler::~PageBackHandler() = default;

AppRouter::AppRouter(QWidget* parent) : QWidget(parent), pages_(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("appRouter"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages_);
    liveRouters().append(this);
    // A change of the session flags re-runs the redirect for where the user is.
    flagListeners_[0] = signedInNotifier().addListener([this](const bool&) { refresh(); });
    flagListeners_[1] = authResolvedNotifier().addListener([this](const bool&) { refresh(); });
    // The back gesture is seen before the widget under the pointer or with
    // the focus takes it (a list takes every mouse button, a button an arrow key).
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

AppRouter::~AppRouter()
{
    // The listeners capture this router, so they must go before it does.
    signedInNotifier().removeListener(flagListeners_[0]);
    authResolvedNotifier().removeListener(flagListeners_[1]);
    // Another router may have been registered since; its registration is left alone.
    if (routerHooks() == this)
        setRouterHooks(nullptr);
    liveRouters().removeAll(this);
    // Whoever awaits a pushed page learns that it is gone.
    auto entries = std::move(stack_);
    // The stack has already been moved out, so code resumed by a completion does not find the old
    // entries in it.
    for (auto& entry : entries)
        entry->popped.complete(QVariant());
}

// Gives the earliest created router that is still alive, or null.
AppRouter* AppRouter::instance()
{
    auto& routers = liveRouters();
    routers.removeAll(nullptr);
    return routers.isEmpty() ? nullptr : routers.first().data();
}

// Walks up from the widget itself through its parents; the nearest router wins.
AppRouter* AppRouter::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* router = qobject_cast<const AppRouter*>(w))
            return const_cast<AppRouter*>(router);
    }
    return nullptr;
}

void AppRouter::setPageBuilder(const QString& routeName, PageBuilder builder)
{
    builders_.insert(routeName, std::move(builder));
}

void AppRouter::setErrorPageBuilder(ErrorPageBuilder builder)
{
    errorBuilder_ = std::move(builder);
}

void AppRouter::setRedirect(RouteRedirect redirect)
{
    redirect_ = std::move(redirect);
}

void AppRouter::start()
{
    // Only the first target is chosen here; go() still applies the redirect to it.
    const bool consent = privacyConsentNotifier().value();
    go(QString::fromLatin1(consent ? kSplashPath : kConsentPath));
}

AppRouter::Resolution AppRouter::resolve(const QString& location) const
{
    QUrl url(location);
    // Each target is fed back into the redirect until it gives none. The limit is tested before a
    // target is followed, so kRedirectLimit redirects are followed and one more gives the original
    // location without a match, which builds the error page.
    for (int redirects = 0;; ++redirects) {
        // A redirect set by setRedirect() takes the place of the default one; the two are not
        // combined.
        const auto target = redirect_ ? redirect_(url) : routerRedirect(url);
        if (!target)
            break;
        if (redirects == kRedirectLimit) {
            debugLog(QStringLiteral("[App] too many redirects for %1").arg(location));
            return Resolution{QUrl(location), std::nullopt};
        }
        url = QUrl(*target);
    }
    return Resolution{url, matchRoute(url)};
}

QWidget* AppRouter::buildPage(const Resolution& resolution, const QVariant& extra)
{
    QWidget* page = nullptr;
    if (!resolution.match) {
        page = errorBuilder_ ? errorBuilder_(resolution.location)
                             : new RoutePlaceholderPage(kErrorRouteName, resolution.location.toString());
    } else {
        // A copy, because the resolution is const and the extra belongs to this one navigation.
        RouteMatch match = *resolution.match;
        match.extra = extra;
        const auto builder = builders_.constFind(match.name());
        if (match.route->extra == RouteExtra::Required && !extra.isValid())
            debugLog(QStringLiteral("[App] route %1 was opened without its extra").arg(match.name()));
        // A builder that was registered as an empty function counts as none and gives the
        // placeholder too.
        page = builder != builders_.constEnd() && *builder
                   ? (*builder)(match)
                   : new RoutePlaceholderPage(match.name(), resolution.location.toString());
    }
    // A name given by the builder is kept; otherwise a route named settings gives settingsPage.
    if (page->objectName().isEmpty())
        page->setObjectName(resolution.match ? resolution.match->name() + QStringLiteral("Page")
                                             : QStringLiteral("errorPage"));
    return page;
}

AppRouter::Entry AppRouter::makeEntry(const Resolution& resolution, const QVariant& extra)
{
    Entry entry;
    entry.location = resolution.location.toString();
    entry.routeName = resolution.match ? resolution.match->name() : kErrorRouteName;
    // The builder runs before the entry joins the stack, so currentLocation() still gives the old
    // location inside it.
    entry.page = buildPage(resolution, extra);
    return entry;
}

// Expects an entry already taken off the stack. The waiter is completed even when the page was
// destroyed elsewhere, and it comes last, so resumed code finds the page gone from the view.
void AppRouter::dropEntry(Entry& entry, const QVariant& result)
{
    if (entry.page) {
        pages_->removeWidget(entry.page);
        entry.page->hide();
        // Later: the page may be the one whose code asked for this navigation.
        entry.page->deleteLater();
    }
    entry.popped.complete(result);
}

// Callers read the previous top before they change the stack, as it can't be found afterwards. The
// location is announced even when the top page stays the same.
void AppRouter::showTop(QWidget* previous)
{
    QWidget* top = topPage();
    if (top)
        pages_->setCurrentWidget(top);
    if (top != previous)
        emit topPageChanged(top, previous);
    emit locationChanged(currentLocation());
}

void AppRouter::go(const QString& location, const QVariant& extra)
{
    QWidget* previous = topPage();
    // Resolved before the comparison below, so a location that redirects to the page already shown
    // also keeps that page.
    const Resolution resolution = resolve(location);
    // Going where the app already is keeps the page and its state (a
    // splash keeps its running minimum time).
    if (stack_.size() == 1 && !extra.isValid() && stack_.front()->page &&
        stack_.front()->location == resolution.location.toString())
        return;
    auto entry = std::make_unique<Entry>(makeEntry(resolution, extra));
    // The old entries are held here until the new page is shown: listeners of topPageChanged still
    // get a live previous page, and waiters completed by the drop see the new stack.
    auto old = std::move(stack_);
    stack_.clear();
    pages_->addWidget(entry->page);
    stack_.push_back(std::move(entry));
    showTop(previous);
    for (auto& dropped : old)
        dropEntry(*dropped, QVariant());
}

QCoro::Task<QVariant> AppRouter::push(const QString& location, const QVariant& extra)
{
    QWidget* previous = topPage();
    const Resolution resolution = resolve(location);
    auto entry = std::make_unique<Entry>(makeEntry(resolution, extra));
    // Copied before the entry moves into the stack, because a listener called by showTop() may
    // navigate and drop that entry; the task can still be handed out.
    Completer<QVariant> popped = entry->popped;
    pages_->addWidget(entry->page);
    stack_.push_back(std::move(entry));
    showTop(previous);
    return popped.future();
}

QCoro::Task<QVariant> AppRouter::pushPage(QWidget* page)
{
    QWidget* previous = topPage();
    auto entry = std::make_unique<Entry>();
    // The page has no location of its own and takes that of the page below. Over /a it also counts
    // as /a, so refresh() leaves it in place as long as /a is not redirected.
    entry->location = currentLocation();
    entry->page = page;
    Completer<QVariant> popped = entry->popped;
    pages_->addWidget(page);
    stack_.push_back(std::move(entry));
    showTop(previous);
    return popped.future();
}

bool AppRouter::canPop() const
{
    return stack_.size() > 1;
}

void AppRouter::pop(const QVariant& result)
{
    if (!canPop())
        return;
    QWidget* previous = topPage();
    // Taken off before showTop(), so the page below becomes the top, and dropped after it, so the
    // leaving page is still alive when the change is announced.
    auto entry = std::move(stack_.back());
    stack_.pop_back();
    showTop(previous);
    dropEntry(*entry, result);
}

bool AppRouter::removePage(QObject* page)
{
    // With fewer than two entries nothing is removed, so the router does not end up without a
    // page.
    if (!page || stack_.size() < 2)
        return false;
    const auto found =
        std::find_if(stack_.begin(), stack_.end(), [page](const auto& entry) { return entry->page.data() == page; });
    if (found == stack_.end())
        return false;
    // The top page goes through pop(), which also shows the page below and announces the change.
    if (found + 1 == stack_.end()) {
        pop();
        return true;
    }
    // Moved out first, since erasing the slot would destroy the entry before its waiter is
    // answered.
    auto entry = std::move(*found);
    stack_.erase(found);
    // Below the top the visible page stays; only the location list changes.
    emit locationChanged(currentLocation());
    dropEntry(*entry, {});
    return true;
}

// Checks the top location alone. If the redirect now leads elsewhere, go() replaces the whole
// stack: with /a and /b open and /b redirected to /login, just /login remains and the push of /b
// completes without a value.
void AppRouter::refresh()
{
    if (stack_.empty())
        return;
    const QString current = stack_.back()->location;
    const Resolution resolution = resolve(current);
    if (resolution.location.toString() != current)
        go(resolution.location.toString());
}

QString AppRouter::currentLocation() const
{
    return stack_.empty() ? QString() : stack_.back()->location;
}

QWidget* AppRouter::topPage() const
{
    return stack_.empty() ? nullptr : stack_.back()->page.data();
}

QString AppRouter::topRouteName() const
{
    return stack_.empty() ? QString() : stack_.back()->routeName;
}

QStringList AppRouter::locations() const
{
    QStringList result;
    for (const auto& entry : stack_)
        result.append(entry->location);
    return result;
}

void AppRouter::handleBackGesture()
{
    if (!canPop())
        return;
    // A page that implements the handler decides for itself, for example to close something of its
    // own first; the router then pops nothing.
    if (auto* handler = dynamic_cast<PageBackHandler*>(topPage())) {
        handler->handleBackGesture();
        return;
    }
    pop();
}

bool AppRouter::isPageWidget(const QObject* object) const
{
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget && (widget == this || isAncestorOf(widget));
}

bool AppRouter::backGestureAllowed() const
{
    // An open dialog, sheet or progress card answers the gesture itself (or
    // refuses it); the page under it stays.
    return canPop() && !modalOverlayShownOver(window());
}

// Installed on the application, so it sees events for other windows and overlays too and has to
// check where each one was headed. Returning true stops the event there; what is not a back
// gesture goes on unchanged.
bool AppRouter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        // Some platforms mark arrow keys as keypad keys; without the mask Alt+Left would not
        // compare equal there.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const bool escape = key->key() == Qt::Key_Escape && modifiers == Qt::NoModifier;
        const bool altLeft = key->key() == Qt::Key_Left && modifiers == Qt::AltModifier;
        if (!escape && !altLeft)
            return QWidget::eventFilter(watched, event);
        // Escape belongs first to the page's widgets (an inline alert, an
        // open editor): the router takes only one that none of them took and
        // that reached the window. Alt+Left means nothing else to a page.
        const bool reached = watched == window() || (altLeft && isPageWidget(watched));
        // Escape sent to a list inside a page passes on here and counts once it reaches the
        // window; Alt+Left counts at the page widget that gets it first.
        if (!reached || !backGestureAllowed())
            return QWidget::eventFilter(watched, event);
        // A key that began outside the pages (an overlay, a lock) is not theirs.
        const QWidget* focus = QApplication::focusWidget();
        // With no focus widget, or with the focus on the window itself, the key still counts.
        if (focus && focus != window() && !isPageWidget(focus))
            return QWidget::eventFilter(watched, event);
        // A held key leaves one page, not the whole stack.
        if (!key->isAutoRepeat())
            handleBackGesture();
        // Repeats are swallowed as well, so a held key does not reach the page that has just come
        // up.
        return true;
    }
    // The second of two quick presses arrives as a double click; taking both kinds makes two
    // presses go back twice.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        if (mouse->button() == Qt::BackButton && isPageWidget(watched) && backGestureAllowed()) {
            handleBackGesture();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Does nothing when the context is null or lies in no router.
void goFromContext(const QWidget* context, const QString& location)
{
    if (AppRouter* router = AppRouter::of(context))
        router->go(location);
}

bool canPopFromContext(const QWidget* context)
{
    AppRouter* router = AppRouter::of(context);
    return router && router->canPop();
}

// Goes through the gesture handler and not straight to pop(), so a page with its own back handling
// is asked here too.
void backFromContext(const QWidget* context)
{
    if (AppRouter* router = AppRouter::of(context))
        router->handleBackGesture();
}

}  // namespace quillo
