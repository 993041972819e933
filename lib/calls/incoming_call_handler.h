#pragma once

#include "lib/session/sign_in_hooks.h"

#include <QSet>
#include <QString>
#include <qcorotask.h>

#include <memory>

namespace quillo {

class ApiBaseUrlSource;
class SecureStore;
class SocketService;

// The incoming side of one-to-one calls, as far as sign-in and the stored
// session need it so far: starting it connects the socket with the stored
// access token and the organization's API base URL, once until the next
// reset. The call events and the incoming-call screen come with the calls
// themselves.
class IncomingCallHandler : public IncomingCallStarter {
public:
    IncomingCallHandler(std::shared_ptr<ApiBaseUrlSource> endpoint, std::shared_ptr<SecureStore> store,
                        std::shared_ptr<SocketService> socket);

    // Once until reset; later calls return at once. Without a stored token
    // nothing connects. A failed connect reaches the caller.
    QCoro::Task<void> start() override;
    // Sign-out: the next sign-in starts it again.
    virtual QCoro::Task<void> reset();
    // Shows a call from the conversation list again; no call is ever shown yet.
    QCoro::Task<bool> reopenIncoming(QString callId);
    // The call is answered on this device (a group chat joins it): it counts
    // as handled, so it never rings here again. No native call UI answers on
    // the desktop. An empty id changes nothing.
    void answer(const QString& callId);
    const QSet<QString>& handledCallIds() const { return handled_; }

    bool isStarted() const { return started_; }

private:
    std::shared_ptr<ApiBaseUrlSource> endpoint_;
    std::shared_ptr<SecureStore> store_;
    std::shared_ptr<SocketService> socket_;
    QSet<QString> handled_;
    bool started_ = false;
};

}  // namespace quillo
