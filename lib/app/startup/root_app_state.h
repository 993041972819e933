#pragma once

#include "lib/app/app_lifecycle.h"
#include "lib/app/connectivity_monitor.h"

#include <QObject>
#include <QPointer>
#include <qcorotask.h>

namespace quillo {

// The one place that reacts to process-wide events for the whole app: the
// privacy consent, the app lifecycle, connectivity, the signed-in state,
// language changes and the socket's IP-blocked notice. Before consent only
// the consent and language listeners run and nothing talks to a server;
// the first time consent is true it runs the start-up once (handshake,
// stored session, push and badge). Every service is looked up only when it
// is registered, so a failed wiring leaves it idle instead of failing.
class RootAppState : public QObject {
    Q_OBJECT
public:
    RootAppState(AppLifecycleSource& lifecycle, ConnectivityMonitor& connectivity, QObject* parent = nullptr);
    ~RootAppState() override;

    bool started() const { return started_; }

    // Returns at once when started or without consent.
    void startAfterConsent();
    void onConnectivityChanged(const QList<ConnectionKind>& kinds);
    void onAppLifecycleChanged(AppLifecycleState state);
    void onLocaleChanged();
    void onSignedInChanged(bool signedIn);

private:
    AppLifecycleSource& lifecycle_;
    QPointer<ConnectivityMonitor> connectivity_;
    bool started_ = false;
    bool signedInListening_ = false;
    int consentListener_ = 0;
    int localeListener_ = 0;
    int signedInListener_ = 0;
    QMetaObject::Connection connectivitySubscription_;
    QMetaObject::Connection ipBlockedSubscription_;
};

// The start-up's encryption handshake against the organization's API base
// URL; failures are logged "[App] encryption handshake failed: ".
QCoro::Task<void> performEncryptionHandshake();

// Push, pending chat, badge and VoIP start-up; failures logged, never thrown.
QCoro::Task<void> initPushAndVoip();

}  // namespace quillo
