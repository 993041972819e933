#pragma once

#include "lib/settings/system_permissions.h"

#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace quillo {

class SettingsSectionCard;
class SettingsSectionHeader;
class SettingsSwitchRow;

// The calls and background section at the end of the notifications page:
// one switch per capability the platform lists ("overlay",
// "backgroundPopup", "backgroundExecution"; any other key is skipped with a
// log line), under "Calls & background". It takes no space without rows.
// It loads the list at start and again on every resume of the app; a
// toggle requests the capability and toasts when the answer is not yes.
class CallPermissionsPage : public QWidget {
    Q_OBJECT
public:
    explicit CallPermissionsPage(QWidget* parent = nullptr);

    const std::optional<QList<SystemCapability>>& capabilities() const { return capabilities_; }
    // The rows' keys, in order.
    QStringList rowKeys() const { return rowKeys_; }
    QList<SettingsSwitchRow*> rows() const { return rows_; }
    SettingsSectionHeader* header() const { return header_; }
    SettingsSectionCard* card() const { return card_; }
    // How many lists have arrived (tests).
    int loadCount() const { return loads_; }

    void loadCapabilities();

private:
    static QCoro::Task<void> runLoad(QPointer<CallPermissionsPage> self, std::shared_ptr<SystemPermissions> service);
    static QCoro::Task<void> runRequest(QPointer<CallPermissionsPage> self, std::shared_ptr<SystemPermissions> service,
                                        QString key);
    std::shared_ptr<SystemPermissions> service();
    void rebuild();
    void retranslate();
    void clearRows();
    void showGranted();

    std::shared_ptr<SystemPermissions> service_;
    std::optional<QList<SystemCapability>> capabilities_;
    QVBoxLayout* layout_ = nullptr;
    SettingsSectionHeader* header_ = nullptr;
    SettingsSectionCard* card_ = nullptr;
    QList<SettingsSwitchRow*> rows_;
    QStringList rowKeys_;
    int loads_ = 0;
};

}  // namespace quillo
