#pragma once

#include "lib/base/completer.h"
#include "lib/transport/api/auth_records.h"

#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace quillo {

// What the platform tells about this machine, by the kind of platform.
struct WindowsDeviceRecord {
    QString computerName;
    QString productName;
    int majorVersion = 0;
    int minorVersion = 0;
    int buildNumber = 0;
};

struct LinuxDeviceRecord {
    QString hostName;
    QString productName;  // the distribution's full name, e.g. "Debian GNU/Linux 12 (bookworm)"
    QString systemName;
    QString systemVersion;
};

struct OtherDeviceRecord {};

using PlatformDeviceRecord = std::variant<WindowsDeviceRecord, LinuxDeviceRecord, OtherDeviceRecord>;

// The app's version and build number as packaged.
struct PackageInfo {
    QString version;
    QString buildNumber;
};

struct DeviceDescription {
    QString deviceName;
    QString osVersion;

    bool operator==(const DeviceDescription&) const = default;
};

// The device name (the first naming text of the record that is not blank,
// trimmed; else "Windows PC") and the operating-system text of a record.
DeviceDescription describeDevice(const PlatformDeviceRecord& record);

// This machine's record (host name, product name, system name and version)
// and this build's package information.
QCoro::Task<PlatformDeviceRecord> readPlatformDeviceRecord();
QCoro::Task<PackageInfo> readAppPackageInfo();

// The description of this device that sign-in and sign-up send: a stable
// install id kept in the secure store ("installDeviceId"), the platform
// "DESKTOP", the device name, the operating-system text and the app version.
// Built once per process; concurrent first calls share one result. Nothing
// here fails: every step has its fallback and a log line.
class DeviceIdentityService {
public:
    using ReadSecure = std::function<QCoro::Task<std::optional<QString>>(QString key)>;
    using WriteSecure = std::function<QCoro::Task<void>(QString key, QString value)>;
    using ReadPlatformDeviceInfo = std::function<QCoro::Task<PlatformDeviceRecord>()>;
    using ReadPackageInfo = std::function<QCoro::Task<PackageInfo>()>;

    static constexpr const char* kPlatform = "DESKTOP";

    DeviceIdentityService(ReadSecure readSecure, WriteSecure writeSecure, ReadPlatformDeviceInfo readPlatformDeviceInfo,
                          ReadPackageInfo readPackageInfo);

    QCoro::Task<DeviceInfo> deviceInfo();
    QCoro::Task<QString> appVersion();

    // The stored install id, else a new UUID v4 written back (returned even
    // when the write fails).
    QCoro::Task<QString> installDeviceId();
    QCoro::Task<DeviceDescription> deviceMetadata();
    // "version+build", the version alone (when it has a "+" already or there
    // is no build number), the build number alone, or "unknown".
    QCoro::Task<QString> appVersionText();

private:
    struct State;
    static QCoro::Task<void> describe(std::shared_ptr<State> state);
    static QCoro::Task<void> fillAppVersion(std::shared_ptr<State> state);
    static QCoro::Task<QString> sharedAppVersion(std::shared_ptr<State> state);
    static QCoro::Task<QString> installDeviceIdOf(std::shared_ptr<State> state);
    static QCoro::Task<DeviceDescription> deviceMetadataOf(std::shared_ptr<State> state);
    static QCoro::Task<QString> appVersionTextOf(std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
};

}  // namespace quillo
