/*
 * Checks how permission answers become a yes or no, and when the user is asked. A scripted backend
 * supplies the status reads and the request answers, the service under test works through them,
 * and its pauses are added up in a counter instead of being waited for. The tests then compare the
 * result, the number of requests, the summed pauses and the log lines. The last test uses the real
 * device backend with real timers.
 */
#include "lib/app/permissions/device_permission_backend.h"
#include "lib/app/permissions/permission_service.h"
#include "tests/app/permissions/scripted_permission_backend.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

#include <QAudioDevice>
#include <QCameraDevice>
#include <QMediaDevices>
#include <gtest/gtest.h>

#include <chrono>

namespace quillo {
namespace {

using namespace std::chrono_literals;
using S = PermissionStatus;
using testing::LogCapture;
using testing::runTask;
using testing::ScriptedPermissionBackend;

// Holds one service wired to the scripted backend. A test scripts the backend first, runs one call
// to its end with runTask, and then reads the counters.
class PermissionServiceTest : public ::testing::Test {
protected:
    PermissionServiceTest()
        : backend(std::make_shared<ScriptedPermissionBackend>()),
          // Pauses pass on a clock of the test's own instead of real time.
          service(backend, [this](std::chrono::milliseconds pause) { return pass(pause); })
    {
    }

    // Finishes without suspending, so polling runs straight through while waited records the time
    // it would have taken.
    QCoro::Task<void> pass(std::chrono::milliseconds pause)
    {
        waited += pause;
        co_return;
    }

    // Declared before service because members are initialised in this order; the service would
    // otherwise be given a pointer that is not yet set.
    std::shared_ptr<ScriptedPermissionBackend> backend;
    std::chrono::milliseconds waited{0};
    PermissionService service;
    LogCapture log;
};

TEST_F(PermissionServiceTest, MicrophoneAlreadyGrantedAsksNothing)
{
    backend->setStatus(Permission::Microphone, S::Granted);
    EXPECT_TRUE(runTask(service.ensureMicrophonePermission()));
    EXPECT_EQ(backend->requestCount(Permission::Microphone), 0);
    // The exact list also shows that nothing was polled, since a poll would add a line.
    EXPECT_EQ(log.lines(), QStringList({QStringLiteral("[PermissionService] initial status: granted granted=true "
                                                       "limited=false denied=false permDenied=false "
                                                       "restricted=false")}));
}

TEST_F(PermissionServiceTest, FinalRefusalsAreNotAskedAgain)
{
    for (const S status : {S::Restricted, S::PermanentlyDenied}) {
        backend->setStatus(Permission::Microphone, status);
        // Removes the lines of the previous status, so the check below can be met only by this
        // round.
        log.clear();
        // The count runs on through the loop, so each round is compared with its own starting
        // value.
        const int before = backend->requestCount(Permission::Microphone);
        EXPECT_FALSE(runTask(service.ensureMicrophonePermission()));
        EXPECT_EQ(backend->requestCount(Permission::Microphone), before);
        EXPECT_TRUE(
            log.contains(QStringLiteral("[PermissionService] permanently denied: ") + permissionStatusName(status)));
    }
}

TEST_F(PermissionServiceTest, DeniedRequestThatTurnsGrantedOnTheThirdPoll)
{
    // The first read is the initial status and the other three are polls. The refusal given to the
    // request does not end the matter: the status is read again until it changes.
    backend->scriptReads(Permission::Microphone, {S::Denied, S::Denied, S::Denied, S::Granted});
    backend->setRequestAnswer(Permission::Microphone, S::Denied);
    EXPECT_TRUE(runTask(service.ensureMicrophonePermission()));
    // Each poll is preceded by a pause of 200 ms, and the third one succeeds: 3 * 200 = 600.
    EXPECT_EQ(waited, 600ms);
    EXPECT_EQ(backend->requestCount(Permission::Microphone), 1);
    EXPECT_EQ(log.lines(), QStringList({
                               QStringLiteral("[PermissionService] initial status: denied granted=false limited=false "
                                              "denied=true permDenied=false restricted=false"),
                               QStringLiteral("[PermissionService] request: denied granted=false"),
                               QStringLiteral("[PermissionService] poll[0]: denied granted=false"),
                               QStringLiteral("[PermissionService] poll[1]: denied granted=false"),
                               QStringLiteral("[PermissionService] poll[2]: granted granted=true"),
                           }));
}

TEST_F(PermissionServiceTest, PollingGivesUpAfterSixAttemptsOrAFinalRefusal)
{
    // A single scripted status repeats for as long as it is read, and the backend's request leaves
    // it unchanged, so the polls keep seeing a refusal.
    backend->setStatus(Permission::Microphone, S::Denied);
    backend->setRequestAnswer(Permission::Microphone, S::Denied);
    EXPECT_FALSE(runTask(service.ensureMicrophonePermission()));
    // Six polls of 200 ms each, after which the answer is no.
    EXPECT_EQ(waited, 1200ms);
    EXPECT_EQ(log.startingWith(QStringLiteral("[PermissionService] poll[")).size(), 6);

    waited = 0ms;
    // The first entry is the initial read, the second the first poll. A permanent refusal stops
    // the polling there, after one pause.
    backend->scriptReads(Permission::Microphone, {S::Denied, S::PermanentlyDenied});
    EXPECT_FALSE(runTask(service.ensureMicrophonePermission()));
    EXPECT_EQ(waited, 200ms);
}

TEST_F(PermissionServiceTest, TheCameraFollowsTheMicrophonesRule)
{
    struct Case {
        const char* name;
        // Status reads in order, the first for the initial check and the rest for the polls; the
        // last one repeats.
        std::deque<std::optional<S>> reads;
        // Left empty in the rows that must be settled without a request.
        std::optional<S> answer;
        bool allowed;
        int requests;
        std::chrono::milliseconds waited;
        bool permanently;
    };
    const Case cases[] = {
        {"granted", {S::Granted}, std::nullopt, true, 0, 0ms, false},
        {"limited", {S::Limited}, std::nullopt, true, 0, 0ms, false},
        {"refused for good, not asked", {S::PermanentlyDenied}, std::nullopt, false, 0, 0ms, true},
        {"restricted, not asked", {S::Restricted}, std::nullopt, false, 0, 0ms, false},
        {"granted when asked", {S::Denied}, S::Granted, true, 1, 0ms, false},
        {"settles on the second poll", {S::Denied, S::Denied, S::Granted}, S::Denied, true, 1, 400ms, false},
        {"a final refusal ends the polls", {S::Denied, S::PermanentlyDenied}, S::Denied, false, 1, 200ms, true},
        {"six polls, then no", {S::Denied}, S::Denied, false, 1, 1200ms, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new backend and service for each row let the request counts start at zero. The
        // fixture's own service keeps the old backend and is not used here.
        backend = std::make_shared<ScriptedPermissionBackend>();
        PermissionService camera(backend, [this](std::chrono::milliseconds pause) { return pass(pause); });
        waited = 0ms;
        backend->scriptReads(Permission::Camera, c.reads);
        backend->setRequestAnswer(Permission::Camera, c.answer);
        EXPECT_EQ(runTask(camera.ensureCameraPermission()), c.allowed);
        EXPECT_EQ(backend->requestCount(Permission::Camera), c.requests);
        EXPECT_EQ(waited, c.waited);
        // Guards against the camera path asking for the wrong device.
        EXPECT_EQ(backend->requestCount(Permission::Microphone), 0);
        // The last scripted status still repeats, so this reads where the row ended. A restricted
        // camera is refused without being asked but does not count as permanently denied.
        EXPECT_EQ(runTask(camera.isCameraPermanentlyDenied()), c.permanently);
    }
}

TEST_F(PermissionServiceTest, RequestOutcomesOfTheMicrophone)
{
    struct Case {
        std::optional<S> answer;
        bool allowed;
        bool polls;
    };
    // Granted and limited are accepted at once, restricted and permanently denied are refused at
    // once. A provisional or absent answer settles nothing and leads to polling, which fails here
    // because the status stays denied.
    const Case cases[] = {
        {S::Granted, true, false},     {S::Limited, true, false},
        {S::Restricted, false, false}, {S::PermanentlyDenied, false, false},
        {S::Provisional, false, true}, {std::nullopt, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer ? permissionStatusName(*c.answer).toStdString() : std::string("no answer"));
        backend->setStatus(Permission::Microphone, S::Denied);
        backend->setRequestAnswer(Permission::Microphone, c.answer);
        waited = 0ms;
        EXPECT_EQ(runTask(service.ensureMicrophonePermission()), c.allowed);
        // Time passes only in the pauses between polls, so a total above zero means that polling
        // took place.
        EXPECT_EQ(waited > 0ms, c.polls);
    }
}

TEST_F(PermissionServiceTest, TheSecondAskOfTheMicrophoneIsOneRequestAndTheCameraIsReadWithoutAsking)
{
    const std::pair<std::optional<S>, bool> answers[] = {
        {S::Granted, true},      {S::Limited, true},    {S::Denied, false}, {S::PermanentlyDenied, false},
        {S::Provisional, false}, {std::nullopt, false},
    };
    for (const auto& [answer, allowed] : answers) {
        SCOPED_TRACE(answer ? permissionStatusName(*answer).toStdString() : std::string("no answer"));
        backend->setStatus(Permission::Microphone, S::Denied);
        backend->setRequestAnswer(Permission::Microphone, answer);
        // Taken before the call because the backend is shared by all the answers in the loop.
        const int requests = backend->requestCount(Permission::Microphone);
        waited = 0ms;
        // Unlike the ensure call, this one takes the answer as final: a plain refusal or no answer
        // gives false without a poll.
        EXPECT_EQ(runTask(service.requestMicrophonePermission()), allowed);
        EXPECT_EQ(backend->requestCount(Permission::Microphone), requests + 1) << "asked once";
        EXPECT_EQ(waited, 0ms) << "no polling";
    }
    for (const auto& [status, allowed] : {std::pair{S::Granted, true}, std::pair{S::Limited, true},
                                          std::pair{S::Denied, false}, std::pair{S::PermanentlyDenied, false}}) {
        backend->setStatus(Permission::Camera, status);
        EXPECT_EQ(runTask(service.isCameraAllowed()), allowed);
    }
    // Covers the four statuses above together: reading the camera's state must not bring up a
    // request.
    EXPECT_EQ(backend->requestCount(Permission::Camera), 0);
}

TEST_F(PermissionServiceTest, PlatformWithoutAnAnswerCountsAsDenied)
{
    // No request answer is set either, so both a read and a request come back empty.
    backend->setStatus(Permission::Camera, std::nullopt);
    EXPECT_EQ(runTask(service.requestPermission(Permission::Camera)), S::Denied);
    // The microphone was never scripted, and a missing status must not be taken for a permanent
    // refusal.
    EXPECT_FALSE(runTask(service.isMicrophonePermanentlyDenied()));
    // From here on, reads and requests throw. The service must turn that into a refusal instead of
    // passing the exception on.
    backend->setThrows(true);
    EXPECT_EQ(runTask(service.requestPermission(Permission::Camera)), S::Denied);
    EXPECT_FALSE(runTask(service.ensureNotificationPermission()));
    // Opening the settings does not throw in this backend; the false is its default answer.
    EXPECT_FALSE(runTask(service.openSystemAppSettings()));
}

TEST_F(PermissionServiceTest, NotificationsAskOnceWithoutPolling)
{
    backend->setStatus(Permission::Notifications, S::Denied);
    // A provisional answer is not enough for notifications, and it is not followed by polling as
    // it is for the microphone.
    backend->setRequestAnswer(Permission::Notifications, S::Provisional);
    EXPECT_FALSE(runTask(service.ensureNotificationPermission()));
    EXPECT_EQ(waited, 0ms);
    // The one read is the initial status; the result comes from the request's answer.
    EXPECT_EQ(backend->readCount(Permission::Notifications), 1);
    EXPECT_EQ(log.lines(), QStringList({QStringLiteral("[PermissionService] notification initial: denied"),
                                        QStringLiteral("[PermissionService] notification request: provisional")}));

    // The scripted status is still denied, so the service asks a second time and now accepts the
    // answer.
    backend->setRequestAnswer(Permission::Notifications, S::Granted);
    EXPECT_TRUE(runTask(service.ensureNotificationPermission()));
    backend->setStatus(Permission::Notifications, S::Restricted);
    EXPECT_FALSE(runTask(service.ensureNotificationPermission()));
    // The two requests are those of the first two calls. The restricted status was refused without
    // a third.
    EXPECT_EQ(backend->requestCount(Permission::Notifications), 2);
}

TEST_F(PermissionServiceTest, PermanentlyDeniedMicrophoneAndTheSettingsPage)
{
    backend->setStatus(Permission::Microphone, S::PermanentlyDenied);
    EXPECT_TRUE(runTask(service.isMicrophonePermanentlyDenied()));
    // The result of the service is the backend's own, so the backend must be told to succeed.
    backend->setOpensSettings(true);
    EXPECT_TRUE(runTask(service.openSystemAppSettings()));
    EXPECT_EQ(backend->settingsOpened(), 1);
}

// The desktop backend answers from the devices this machine has.
TEST(DevicePermissionBackendTest, AnswersFromTheDevicesPresent)
{
    DevicePermissionBackend backend;
    // Expected answers come from the devices Qt lists, so the test fits machines with and without
    // them.
    const S microphone = QMediaDevices::audioInputs().isEmpty() ? S::Denied : S::Granted;
    const S camera = QMediaDevices::videoInputs().isEmpty() ? S::Denied : S::Granted;
    EXPECT_EQ(runTask(backend.status(Permission::Microphone)), microphone);
    // A request gives the same answer as a read, since it depends on whether a device is present.
    EXPECT_EQ(runTask(backend.request(Permission::Microphone)), microphone);
    EXPECT_EQ(runTask(backend.status(Permission::Camera)), camera);
    EXPECT_EQ(runTask(backend.status(Permission::Notifications)), S::Granted);
    // Location has no answer here, which differs from a denial.
    EXPECT_EQ(runTask(backend.status(Permission::Location)), std::nullopt);
    EXPECT_FALSE(runTask(backend.openAppSettings()));

    // Through the service with its real timers.
    PermissionService service(std::make_shared<DevicePermissionBackend>());
    EXPECT_EQ(runTask(service.ensureNotificationPermission()), true);
    // Without a microphone the service would ask and then poll six times at 200 ms in real time,
    // so just the granted case is run.
    if (microphone == S::Granted) {
        EXPECT_TRUE(runTask(service.ensureMicrophonePermission()));
    }
}

}  // namespace
}  // namespace quillo
