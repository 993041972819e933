#pragma once

#include <QList>
#include <QString>
#include <qcorotask.h>

#include <memory>

namespace quillo {

// An operating-system capability that calls and messages can need and that
// the user grants outside the app: "overlay" (showing over other apps),
// "backgroundPopup" and "backgroundExecution".
struct SystemCapability {
    QString key;
    bool granted = false;

    bool operator==(const SystemCapability&) const = default;
};

// Where the capabilities come from: how the platform reports and requests them.
class SystemCapabilitySource {
public:
    virtual ~SystemCapabilitySource() = default;
    virtual QCoro::Task<QList<SystemCapability>> capabilities() = 0;
    // True when the capability was granted.
    virtual QCoro::Task<bool> request(QString key) = 0;
};

// This desktop has none of these capabilities: the list is empty and every
// request is refused.
class DesktopCapabilitySource : public SystemCapabilitySource {
public:
    QCoro::Task<QList<SystemCapability>> capabilities() override;
    QCoro::Task<bool> request(QString key) override;
};

// The capabilities of the calls and background section and of the prompt
// after a sign-in, over a capability source (the desktop's by default).
class SystemPermissions {
public:
    explicit SystemPermissions(std::shared_ptr<SystemCapabilitySource> source = {});

    QCoro::Task<QList<SystemCapability>> capabilities();
    // True when the capability `permission` was granted; false for any
    // refusal or failure. Never fails.
    QCoro::Task<bool> requestSystemPermission(QString permission);
    // A prompt is due while the platform lists the capability ungranted.
    QCoro::Task<bool> isOverlayPromptDue();
    QCoro::Task<bool> isBackgroundExecutionPromptDue();

private:
    static QCoro::Task<bool> isUngranted(std::shared_ptr<SystemCapabilitySource> source, QString key);

    std::shared_ptr<SystemCapabilitySource> source_;
};

}  // namespace quillo
