#pragma once

#include "lib/transport/http/transport_ui_hooks.h"

namespace quillo {

// The transport's view of the app: the shell's router, dialogs, texts and
// signed-in state, and the session services' reset.
class ShellTransportHooks : public TransportUiHooks {
public:
    bool hasNavigatorContext() const override;
    bool isChinese() const override;
    QCoro::Task<void> showInfoDialog(QString title, QString message) override;
    QCoro::Task<void> resetSessionServices() override;
    void setSignedIn(bool signedIn) override;
    void goToOrganizationCode() override;
    // Hands the lock to the teen-mode service when it is registered.
    void onTeenModeLocked(const QJsonValue& body) override;
};

}  // namespace quillo
