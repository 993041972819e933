/*
 * Builds the two sides of a call test and drives their sessions on a manual clock. SetUp makes one
 * CallSide per client, and deps() copies that side's pointers into a session's dependencies, so a
 * part swapped on the side reaches the sessions made after the swap. Sessions are also held in a
 * list, which TearDown disposes of before it drops the sides. Session time moves through
 * advance(), while waitFor() allows up to 10 s for a condition.
 */
#include "tests/calls/voice_call_fixture.h"

#include "lib/base/completer.h"
#include "lib/base/detached_task.h"
#include "lib/transport/stores/secure_store.h"
#include "tests/support/run_task.h"

#include "embedding/asset_bundle.h"

namespace quillo::testing {
namespace {

// The clock is taken by value, so the coroutine's frame keeps its own share of it while the wait
// is suspended.
QCoro::Task<void> pauseOn(std::shared_ptr<Clock> clock, std::chrono::milliseconds delay)
{
    Completer<void> waited;
    const std::unique_ptr<ClockTimer> timer = clock->start(delay, [waited]() mutable { waited.complete(); });
    co_await waited.future();
}

}  // namespace

// The clock pointer is built with an empty owner: it points at the fixture's ManualClock without
// counting or deleting it, so that clock must outlive the side and its sessions.
CallSide::CallSide(ChatClient& user, std::shared_ptr<CallRepository> repository, ManualClock& manual)
    : client(user), calls(std::move(repository)), clock(std::shared_ptr<Clock>(), &manual)
{
    media = std::make_shared<CallMediaService>(backend, audio);
    // A local copy lets the delay function capture the pointer instead of this, so the permission
    // service does not depend on the side's address.
    const std::shared_ptr<Clock> timers = clock;
    permissions = std::make_shared<PermissionService>(
        platform, [timers](std::chrono::milliseconds delay) { return pauseOn(timers, delay); });
    platform->setStatus(Permission::Microphone, PermissionStatus::Granted);
    platform->setStatus(Permission::Camera, PermissionStatus::Granted);
}

VoiceCallDependencies CallSide::deps() const
{
    VoiceCallDependencies deps;
    deps.media = media;
    deps.socket = client.socket;
    deps.calls = calls;
    const std::shared_ptr<SecureStore> store = client.store;
    deps.currentUserId = [store] { return readCurrentUserId(*store); };
    deps.permissions = permissions;
    deps.connectivity = connectivity.get();
    deps.clock = clock;
    deps.callUi = callUi;
    deps.callService = callService;
    deps.audio = audio;
    deps.waitingTone = tone;
    return deps;
}

ScriptedPeer* CallSide::peer() const
{
    return backend->peers.empty() ? nullptr : backend->peers.back().data();
}

void VoiceCallTest::SetUp()
{
    CallsServerTest::SetUp();
    // A failed assertion returns from this function alone and leaves both sides null; a derived
    // SetUp has to check HasFatalFailure() before it uses them.
    ASSERT_FALSE(qEnvironmentVariable("PULSE_SERVER").isEmpty()) << "run through ctest: it starts the audio server";
    embedding::AssetBundle::setRoot(QStringLiteral(QUILLO_SOURCE_DIR));
    aliceSide = std::make_unique<CallSide>(*alice, aliceCalls, clock);
    bobSide = std::make_unique<CallSide>(*bob, bobCalls, clock);
}

void VoiceCallTest::TearDown()
{
    for (const auto& call : sessions)
        call->dispose();
    // Work set off by the disposals, such as a leave request, gets to run here while the clients
    // and sides still exist.
    settle();
    sessions.clear();
    aliceSide.reset();
    bobSide.reset();
    CallsServerTest::TearDown();
}

std::shared_ptr<VoiceCall> VoiceCallTest::session(CallSide& side, const QString& callType,
                                                  std::optional<QString> conversation)
{
    auto call = std::make_shared<VoiceCall>(side.deps(), conversation.value_or(conversationId), QStringLiteral("Peer"),
                                            callType);
    sessions.push_back(call);
    return call;
}

void VoiceCallTest::start(QCoro::Task<void> task)
{
    startDetached(std::move(task), QStringLiteral("test"), QStringLiteral("session step"));
}

bool VoiceCallTest::waitFor(const std::function<bool()>& condition)
{
    return waitUntil(condition, std::chrono::seconds(10));
}

QList<QJsonValue> VoiceCallTest::leaves(const QString& callId)
{
    QList<QJsonValue> bodies;
    const QJsonArray requests = admin.requestsTo(scope, QStringLiteral("/api/calls/") + callId + "/leave");
    for (const QJsonValue& request : requests)
        bodies.append(request.toObject().value("body"));
    return bodies;
}

int VoiceCallTest::joins(const QString& callId)
{
    return int(admin.requestsTo(scope, QStringLiteral("/api/calls/") + callId + "/join").size());
}

void VoiceCallTest::advance(std::chrono::milliseconds by)
{
    const std::chrono::milliseconds step(100);
    // The last step is cut to what remains: 250 ms runs as 100, 100 and 50. Timers set by a
    // handler in one step can thus fire in a later one.
    for (std::chrono::milliseconds done(0); done < by; done += step) {
        clock.advance(std::min(step, by - done));
        QCoreApplication::processEvents();
    }
}

}  // namespace quillo::testing
