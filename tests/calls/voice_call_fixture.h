#pragma once

#include "lib/app/connectivity_monitor.h"
#include "lib/app/permissions/permission_service.h"
#include "lib/calls/call_waiting_tone.h"
#include "lib/calls/media/call_media_service.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/calls/voice_call.h"
#include "tests/app/permissions/scripted_permission_backend.h"
#include "tests/calls/calls_server_fixture.h"
#include "tests/calls/support/scripted_web_rtc_backend.h"

#include <QJsonArray>
#include <QList>

#include <memory>

namespace quillo::testing {

// One user's side of a call: the client of CallsServerTest with a media
// layer over the scripted stack, permissions over a scripted platform, a
// scripted connectivity source, the native bridges and real tones.
struct CallSide {
    CallSide(ChatClient& client, std::shared_ptr<CallRepository> calls, ManualClock& clock);

    VoiceCallDependencies deps() const;
    // The media the next session uses; a session disposed meanwhile keeps
    // the service, as the process's one service is kept.
    ScriptedPeer* peer() const;

    ChatClient& client;
    std::shared_ptr<CallRepository> calls;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<ScriptedWebRtcBackend> backend = std::make_shared<ScriptedWebRtcBackend>();
    std::shared_ptr<CallAudio> audio = std::make_shared<CallAudio>();
    std::shared_ptr<CallMediaService> media;
    std::shared_ptr<ScriptedPermissionBackend> platform = std::make_shared<ScriptedPermissionBackend>();
    std::shared_ptr<PermissionService> permissions;
    std::unique_ptr<ScriptedConnectivity> connectivity = std::make_unique<ScriptedConnectivity>();
    std::shared_ptr<CallUiBridge> callUi = std::make_shared<CallUiBridge>();
    std::shared_ptr<CallService> callService = std::make_shared<CallService>();
    std::shared_ptr<CallWaitingTone> tone = std::make_shared<CallWaitingTone>();
};

class VoiceCallTest : public CallsServerTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<VoiceCall> session(CallSide& side, const QString& callType = QStringLiteral("AUDIO"),
                                       std::optional<QString> conversation = std::nullopt);
    // Starts the task without waiting for it.
    void start(QCoro::Task<void> task);
    bool waitFor(const std::function<bool()>& condition);
    // The leave requests of the call that reached the server, their bodies.
    QList<QJsonValue> leaves(const QString& callId);
    int joins(const QString& callId);
    // Moves the manual clock in steps, letting the event loop run between.
    void advance(std::chrono::milliseconds by);

    std::unique_ptr<CallSide> aliceSide;
    std::unique_ptr<CallSide> bobSide;
    std::vector<std::shared_ptr<VoiceCall>> sessions;
};

}  // namespace quillo::testing
