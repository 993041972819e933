#include "lib/session/device_identity_service.h"

#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/transport/stores/secure_store.h"

#include <QSysInfo>
#include <QUuid>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("DeviceIdentityService");
const QString kFallbackDeviceName = QStringLiteral("Windows PC");
const QString kFallbackOsVersion = QStringLiteral("Windows");
const QString kUnknownVersion = QStringLiteral("unknown");

void logLine(const QString& text, const std::exception& error)
{
    debugLog(QStringLiteral("[%1] %2%3").arg(kTag, text, describeError(error)));
}

QString firstNamingText(std::initializer_list<QString> candidates)
{
    for (const QString& candidate : candidates) {
        const QString trimmed = candidate.trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return kFallbackDeviceName;
}

}  // namespace

DeviceDescription describeDevice(const PlatformDeviceRecord& record)
{
    if (const auto* windows = std::get_if<WindowsDeviceRecord>(&record)) {
        return {firstNamingText({windows->computerName, windows->productName}), QStringLiteral("Windows %1.%2.%3")
                                                                                    .arg(windows->majorVersion)
                                                                                    .arg(windows->minorVersion)
                                                                                    .arg(windows->buildNumber)};
    }
    if (const auto* desktop = std::get_if<LinuxDeviceRecord>(&record)) {
        return {firstNamingText({desktop->hostName, desktop->productName}),
                (desktop->systemName + u' ' + desktop->systemVersion).trimmed()};
    }
    return {kFallbackDeviceName, kFallbackOsVersion};
}

QCoro::Task<PlatformDeviceRecord> readPlatformDeviceRecord()
{
#if defined(Q_OS_LINUX)
    LinuxDeviceRecord record;
    record.hostName = QSysInfo::machineHostName();
    record.productName = QSysInfo::prettyProductName();
    record.systemName = QSysInfo::productType();
    record.systemVersion = QSysInfo::productVersion();
    co_return record;
#else
    co_return OtherDeviceRecord{};
#endif
}

QCoro::Task<PackageInfo> readAppPackageInfo()
{
    PackageInfo info;
    info.version = QStringLiteral(QUILLO_APP_VERSION);
    info.buildNumber = QStringLiteral(QUILLO_BUILD_NUMBER);
    co_return info;
}

struct DeviceIdentityService::State {
    ReadSecure readSecure;
    WriteSecure writeSecure;
    ReadPlatformDeviceInfo readPlatformDeviceInfo;
    ReadPackageInfo readPackageInfo;
    std::optional<Completer<DeviceInfo>> deviceInfoFuture;
    std::optional<Completer<QString>> appVersionFuture;
};

DeviceIdentityService::DeviceIdentityService(ReadSecure readSecure, WriteSecure writeSecure,
                                             ReadPlatformDeviceInfo readPlatformDeviceInfo,
                                             ReadPackageInfo readPackageInfo)
    : state_(std::make_shared<State>())
{
    state_->readSecure = std::move(readSecure);
    state_->writeSecure = std::move(writeSecure);
    state_->readPlatformDeviceInfo = std::move(readPlatformDeviceInfo);
    state_->readPackageInfo = std::move(readPackageInfo);
}

QCoro::Task<DeviceInfo> DeviceIdentityService::deviceInfo()
{
    if (!state_->deviceInfoFuture) {
        state_->deviceInfoFuture.emplace();
        startDetached(describe(state_), kTag, QStringLiteral("device description"));
    }
    const Completer<DeviceInfo> pending = *state_->deviceInfoFuture;
    co_return co_await pending.future();
}

QCoro::Task<QString> DeviceIdentityService::appVersion()
{
    co_return co_await sharedAppVersion(state_);
}

QCoro::Task<QString> DeviceIdentityService::sharedAppVersion(std::shared_ptr<State> state)
{
    if (!state->appVersionFuture) {
        state->appVersionFuture.emplace();
        startDetached(fillAppVersion(state), kTag, QStringLiteral("app version"));
    }
    const Completer<QString> pending = *state->appVersionFuture;
    co_return co_await pending.future();
}

QCoro::Task<void> DeviceIdentityService::fillAppVersion(std::shared_ptr<State> state)
{
    const QString text = co_await appVersionTextOf(state);
    state->appVersionFuture->complete(text);
}

QCoro::Task<void> DeviceIdentityService::describe(std::shared_ptr<State> state)
{
    // The three parts run side by side.
    auto id = installDeviceIdOf(state);
    auto metadata = deviceMetadataOf(state);
    auto version = sharedAppVersion(state);
    DeviceInfo info;
    info.deviceId = co_await std::move(id);
    const DeviceDescription description = co_await std::move(metadata);
    info.appVersion = co_await std::move(version);
    info.platform = QString::fromLatin1(kPlatform);
    info.deviceName = description.deviceName;
    info.osVersion = description.osVersion;
    state->deviceInfoFuture->complete(info);
}

QCoro::Task<QString> DeviceIdentityService::installDeviceId()
{
    co_return co_await installDeviceIdOf(state_);
}

QCoro::Task<QString> DeviceIdentityService::installDeviceIdOf(std::shared_ptr<State> state)
{
    const QString key = QString::fromLatin1(session_key::kInstallDeviceId);
    try {
        const std::optional<QString> stored = co_await state->readSecure(key);
        if (stored && !stored->isEmpty()) {
            const QString kept = *stored;
            co_return kept;
        }
    } catch (const std::exception& error) {
        logLine(QStringLiteral("Unable to read install device ID: "), error);
    }
    const QString created = QUuid::createUuid().toString(QUuid::WithoutBraces);
    try {
        co_await state->writeSecure(key, created);
    } catch (const std::exception& error) {
        // This process keeps the new id; the next one makes its own.
        logLine(QStringLiteral("Unable to persist install device ID: "), error);
    }
    co_return created;
}

QCoro::Task<DeviceDescription> DeviceIdentityService::deviceMetadata()
{
    co_return co_await deviceMetadataOf(state_);
}

QCoro::Task<DeviceDescription> DeviceIdentityService::deviceMetadataOf(std::shared_ptr<State> state)
{
    try {
        const PlatformDeviceRecord record = co_await state->readPlatformDeviceInfo();
        co_return describeDevice(record);
    } catch (const std::exception& error) {
        logLine(QStringLiteral("Unable to load device metadata: "), error);
    }
    co_return DeviceDescription{kFallbackDeviceName, kFallbackOsVersion};
}

QCoro::Task<QString> DeviceIdentityService::appVersionText()
{
    co_return co_await appVersionTextOf(state_);
}

QCoro::Task<QString> DeviceIdentityService::appVersionTextOf(std::shared_ptr<State> state)
{
    try {
        const PackageInfo info = co_await state->readPackageInfo();
        const QString version = info.version.trimmed();
        const QString build = info.buildNumber.trimmed();
        if (version.isEmpty() && build.isEmpty())
            co_return kUnknownVersion;
        if (version.isEmpty())
            co_return build;
        if (!build.isEmpty() && !version.contains(u'+'))
            co_return version + u'+' + build;
        co_return version;
    } catch (const std::exception& error) {
        logLine(QStringLiteral("Unable to load app version: "), error);
    }
    co_return kUnknownVersion;
}

}  // namespace quillo
