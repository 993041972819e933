#pragma once

#include <QJsonValue>
#include <QString>
#include <qcorotask.h>

namespace quillo {

// What the HTTP pipeline needs from the app around it when a session ends
// or the server forbids an action. The shell registers its implementation
// at start-up (router, dialogs, signed-in state, session services, teen
// mode); tests register their own. Without one every hook does nothing.
class TransportUiHooks {
public:
    virtual ~TransportUiHooks();

    // The root navigator has a current screen to show a dialog on.
    virtual bool hasNavigatorContext() const;
    // The shown texts are the Chinese ones.
    virtual bool isChinese() const;
    // The shared information dialog; completes when it is closed.
    virtual QCoro::Task<void> showInfoDialog(QString title, QString message);
    // Resets every registered session service; completes when all are done.
    virtual QCoro::Task<void> resetSessionServices();
    virtual void setSignedIn(bool signedIn);
    // The signed-out landing page, without a back button.
    virtual void goToOrganizationCode();
    // Hands a 403 body with TEEN_MODE_LOCKED to the teen-mode service when
    // one is registered; returns at once.
    virtual void onTeenModeLocked(const QJsonValue& body);
};

// Not owned; null restores the do-nothing hooks.
void setTransportUiHooks(TransportUiHooks* hooks);
TransportUiHooks& transportUiHooks();

}  // namespace quillo
