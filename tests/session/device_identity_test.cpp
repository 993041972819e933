// The device description of sign-in: the install id kept once and replaced
// when empty, a new id per process when the store refuses writes, the app
// version text, the device name rules, and the one shared result.
#include "lib/session/device_identity_service.h"
#include "lib/transport/stores/secure_store.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "tests/transport/support/memory_secure_storage.h"

#include <QUuid>
#include <gtest/gtest.h>

#include <stdexcept>

namespace quillo {
namespace {

using testing::runTask;

// The storage, the log and the failure flags belong to the fixture, while services come and go
// over them. What a second service still knows must therefore have been written to the storage.
class DeviceIdentityTest : public ::testing::Test {
protected:
    // A new process over the same secure store.
    std::unique_ptr<DeviceIdentityService> newProcess(
        PackageInfo package = {"0.2.13", ""},
        PlatformDeviceRecord record = LinuxDeviceRecord{"quillo-box", "Debian GNU/Linux 12 (bookworm)", "debian", "12"})
    {
        // The lambdas share ownership of the store, so it lives as long as the service does. They
        // hold the fixture by plain pointer, so a service must not outlive the test.
        auto store = std::make_shared<SecureStore>(&messenger);
        return std::make_unique<DeviceIdentityService>(
            [store](QString key) { return store->read(key); },
            [store](QString key, QString value) { return store->write(key, value); },
            [this, record]() { return readRecord(record); }, [this, package]() { return readPackage(package); });
    }

    QCoro::Task<PlatformDeviceRecord> readRecord(PlatformDeviceRecord record)
    {
        // Counted before the failure check, so a read that throws counts as well. The co_return
        // makes this a coroutine, and the exception therefore reaches whoever awaits the task, not
        // the caller that creates it.
        ++recordReads;
        if (failRecord)
            throw std::runtime_error("no device information");
        co_return record;
    }

    QCoro::Task<PackageInfo> readPackage(PackageInfo package)
    {
        if (failPackage)
            throw std::runtime_error("no package information");
        co_return package;
    }

    // Looks straight into the storage's values, so it adds nothing to the recorded calls. A
    // missing key gives nullopt, while an id stored as empty text gives an empty string.
    std::optional<QString> storedId() const
    {
        const QString key = QString::fromLatin1(session_key::kInstallDeviceId);
        return storage.values.contains(key) ? std::optional<QString>(storage.values.value(key)) : std::nullopt;
    }

    // Declared before the storage, which takes its address; members are built in this order and
    // destroyed in reverse.
    embedding::BinaryMessenger messenger;
    testing::MemorySecureStorage storage{&messenger};
    testing::LogCapture logs;
    int recordReads = 0;
    bool failRecord = false;
    bool failPackage = false;
};

TEST_F(DeviceIdentityTest, TheInstallIdIsMadeOnceAndKept)
{
    const DeviceInfo first = runTask(newProcess()->deviceInfo());
    EXPECT_EQ(QUuid::fromString(first.deviceId).version(), QUuid::Random);
    EXPECT_EQ(storedId(), first.deviceId);
    EXPECT_EQ(first.platform, QStringLiteral("DESKTOP"));
    EXPECT_EQ(first.deviceName, QStringLiteral("quillo-box"));
    // Made of the record's distribution id and version id, not of its long descriptive name.
    EXPECT_EQ(first.osVersion, QStringLiteral("debian 12"));
    EXPECT_EQ(first.appVersion, QStringLiteral("0.2.13"));
    const DeviceInfo later = runTask(newProcess()->deviceInfo());
    EXPECT_EQ(later.deviceId, first.deviceId);
    // Still one write after two processes: the second one found the id and did not save it again.
    EXPECT_EQ(storage.calls.count(QStringLiteral("write installDeviceId")), 1);

    // The key is present here but its text is empty, which must be treated like a missing id.
    storage.values.insert(QString::fromLatin1(session_key::kInstallDeviceId), QString());
    const DeviceInfo replaced = runTask(newProcess()->deviceInfo());
    EXPECT_FALSE(replaced.deviceId.isEmpty()) << "an empty stored id is replaced";
    EXPECT_NE(replaced.deviceId, first.deviceId);
    EXPECT_EQ(storedId(), replaced.deviceId);
}

TEST_F(DeviceIdentityTest, AStoreThatRefusesGivesANewIdPerProcessAndLogsIt)
{
    // The first process fails to read and then to write; the second reads, finds nothing, and
    // fails to write. That gives two log lines about persisting and one about reading, and shows
    // that a failed read still leads to an attempt to save the new id.
    storage.failures[QStringLiteral("write")] = 2;
    storage.failures[QStringLiteral("read")] = 1;
    const QString first = runTask(newProcess()->installDeviceId());
    const QString second = runTask(newProcess()->installDeviceId());
    EXPECT_NE(first, second);
    EXPECT_FALSE(storedId());
    EXPECT_EQ(logs.startingWith(QStringLiteral("[DeviceIdentityService] Unable to persist install device ID: ")).size(),
              2);
    EXPECT_EQ(logs.startingWith(QStringLiteral("[DeviceIdentityService] Unable to read install device ID: ")).size(),
              1);
}

TEST_F(DeviceIdentityTest, TheAppVersionText)
{
    struct Case {
        PackageInfo package;
        QString text;
    };
    // Both parts are trimmed and joined with "+". A version that already holds a "+" stays as it
    // is, so "1.4.0+27" with build "28" does not become "1.4.0+27+28". A blank part is dropped
    // together with the "+", and two blank parts give "unknown".
    const Case cases[] = {
        {{"1.4.0", "27"}, "1.4.0+27"},    {{" 1.4.0 ", " 27 "}, "1.4.0+27"},
        {{"1.4.0+27", "28"}, "1.4.0+27"}, {{"", "27"}, "27"},
        {{"1.4.0", ""}, "1.4.0"},         {{"", ""}, "unknown"},
        {{"  ", "  "}, "unknown"},
    };
    for (const Case& c : cases) {
        // The package is bound when the service is built, so each row needs a service of its own.
        EXPECT_EQ(runTask(newProcess(c.package)->appVersionText()), c.text)
            << c.package.version.toStdString() << " / " << c.package.buildNumber.toStdString();
    }
    failPackage = true;
    EXPECT_EQ(runTask(newProcess()->appVersion()), QStringLiteral("unknown"));
    EXPECT_EQ(logs.startingWith(QStringLiteral("[DeviceIdentityService] Unable to load app version: ")).size(), 1);
}

TEST(DescribeDevice, TheNameIsTheFirstNamingTextThatIsNotBlank)
{
    struct Case {
        const char* name;
        PlatformDeviceRecord record;
        DeviceDescription description;
    };
    // Names are tried in order and trimmed: the machine's name, then the system's descriptive
    // name, then a fixed text. For Windows the version is built from the three numbers, so 10, 0,
    // 22631 gives "Windows 10.0.22631". For Linux a missing distribution id leaves the version
    // number alone, "12", without a leading blank.
    const Case cases[] = {
        {"windows", WindowsDeviceRecord{"DESK-1", "Windows 11 Pro", 10, 0, 22631}, {"DESK-1", "Windows 10.0.22631"}},
        {"windows name of blanks",
         WindowsDeviceRecord{"  ", " Windows 11 Pro ", 10, 0, 1},
         {"Windows 11 Pro", "Windows 10.0.1"}},
        {"windows all blank", WindowsDeviceRecord{"", " ", 6, 1, 7601}, {"Windows PC", "Windows 6.1.7601"}},
        {"linux", LinuxDeviceRecord{" box ", "Debian", "debian", "12"}, {"box", "debian 12"}},
        {"linux without a host name",
         LinuxDeviceRecord{"", "Debian GNU/Linux 12", "", "12"},
         {"Debian GNU/Linux 12", "12"}},
        {"another platform", OtherDeviceRecord{}, {"Windows PC", "Windows"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describeDevice(c.record), c.description) << c.name;
    // Reads the real machine, so this part passes on Linux only. The name depends on the host,
    // hence the check that it is merely not empty.
    const auto here = runTask(readPlatformDeviceRecord());
    ASSERT_TRUE(std::holds_alternative<LinuxDeviceRecord>(here)) << "this machine gives its Linux record";
    EXPECT_FALSE(describeDevice(here).deviceName.isEmpty());
}

TEST_F(DeviceIdentityTest, ConcurrentFirstCallsShareOneDescriptionAndFailuresFallBack)
{
    failRecord = true;
    auto service = newProcess();
    // Both calls are made before either is awaited, so the second arrives without the first having
    // been waited for.
    auto first = service->deviceInfo();
    auto second = service->deviceInfo();
    const DeviceInfo a = runTask(std::move(first));
    const DeviceInfo b = runTask(std::move(second));
    EXPECT_EQ(a, b);
    // The one read failed and was not tried again for the second caller, who got the same fallback
    // description.
    EXPECT_EQ(recordReads, 1);
    EXPECT_EQ(storage.calls.count(QStringLiteral("read installDeviceId")), 1);
    EXPECT_EQ(a.deviceName, QStringLiteral("Windows PC"));
    EXPECT_EQ(a.osVersion, QStringLiteral("Windows"));
    EXPECT_EQ(logs.startingWith(QStringLiteral("[DeviceIdentityService] Unable to load device metadata: ")).size(), 1);
    EXPECT_EQ(runTask(service->deviceInfo()), a) << "kept for the process";
}

}  // namespace
}  // namespace quillo
