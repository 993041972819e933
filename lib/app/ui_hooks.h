#pragma once

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QString>
#include <QVariant>
#include <qcorotask.h>

#include <functional>
#include <optional>

namespace quillo {

// What logic code may ask of the root navigator. The shell registers its
// router at start-up; tests register their own. Without one, navigation
// does nothing and a push completes at once with no result.
class RouterHooks {
public:
    virtual ~RouterHooks();
    // Replaces the stack with the location (after the redirect).
    virtual void go(const QString& location, const QVariant& extra) = 0;
    // Pushes the location; completes with the value it is popped with.
    virtual QCoro::Task<QVariant> push(const QString& location, const QVariant& extra) = 0;
    virtual bool canPop() const = 0;
    virtual void pop(const QVariant& result) = 0;
    // Re-runs the redirect for the current location.
    virtual void refresh() = 0;
    virtual QString currentLocation() const = 0;
    // Removes the one given page wherever it lies in the stack (on top it is
    // popped), completing its push without a result; the last page stays.
    // Whether it was removed. Routers without pages of their own remove nothing.
    virtual bool removePage(QObject* page);
    // The page on top, so that a caller can remove that page later wherever
    // it then lies; null when the router keeps no pages of its own.
    virtual QObject* currentPage() const;
};

void setRouterHooks(RouterHooks* hooks);
RouterHooks* routerHooks();

void goToChats();
void goToLocation(const QString& location, const QVariant& extra = {});
QCoro::Task<QVariant> pushRoute(const QString& location, const QVariant& extra = {});
bool routerCanPop();
void routerPopIfPossible(const QVariant& result = {});
void refreshRouter();
QString currentRouterLocation();
bool routerRemovePage(QObject* page);

// The icon sign shown above a dialog's title.
enum class DialogSign { Automatic, Information, Warning, Error };

struct ConfirmDialogRequest {
    ConfirmDialogRequest() = default;
    ConfirmDialogRequest(QString title, QString message, QString confirmLabel)
        : title(std::move(title)), message(std::move(message)), confirmLabel(std::move(confirmLabel))
    {
    }

    QString title;
    QString message;
    QString confirmLabel;
    // "取消" / "Cancel" when none.
    std::optional<QString> cancelLabel;
    bool destructive = false;
    // Automatic: a warning sign when destructive, else an information sign.
    DialogSign sign = DialogSign::Automatic;
    QIcon icon;  // replaces the sign when set
    std::optional<QColor> iconBackground;
    int spacing = 24;
    // What a button does in place of closing the dialog with true (confirm)
    // or false (cancel). The action gets the way to close the dialog with an
    // answer; it may close it later or not at all (the dialog stays open).
    using Action = std::function<void(const std::function<void(bool)>& close)>;
    Action onConfirm;
    Action onCancel;
};

struct InfoDialogRequest {
    InfoDialogRequest() = default;
    InfoDialogRequest(QString title, QString message, bool dismissible = true)
        : title(std::move(title)), message(std::move(message)), dismissible(dismissible)
    {
    }

    QString title;
    QString message;
    // Whether a click outside the card closes it.
    bool dismissible = true;
};

// The shell's modal dialogs above every route.
class DialogHooks {
public:
    virtual ~DialogHooks();
    // True when confirmed; false when cancelled or dismissed in any other way.
    virtual QCoro::Task<bool> confirm(ConfirmDialogRequest request) = 0;
    virtual QCoro::Task<void> inform(InfoDialogRequest request) = 0;
};

void setDialogHooks(DialogHooks* hooks);
DialogHooks* dialogHooks();

// Without registered dialogs the confirmation answers false and the
// information completes at once.
QCoro::Task<bool> showConfirmDialog(ConfirmDialogRequest request);
QCoro::Task<void> showInfoDialog(InfoDialogRequest request);

}  // namespace quillo
