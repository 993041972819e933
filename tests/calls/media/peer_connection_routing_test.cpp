// How the peer connection routes between the pipelines of a restart, over
// the scripted stack: which states reach the call session, where the peer's
// candidates go and when the new pipeline's own are handed on.
#include "tests/calls/support/scripted_web_rtc_backend.h"
#include "tests/support/run_task.h"

#include "lib/calls/media/call_media_service.h"
#include "lib/calls/native_call_bridges.h"

#include <gtest/gtest.h>

namespace quillo::testing {
namespace {

QCoro::Task<void> setUpCaller(CallMediaService& media)
{
    co_await media.ensureLocalStream(true);
    const QList<QVariantMap> servers{{{QStringLiteral("urls"), QStringList{QStringLiteral("stun:10.77.0.1:3478")}}}};
    media.createPeerConnection(servers, true);
    SdpMap offer = co_await media.createOffer();
    (void)offer;
}

QCoro::Task<void> apply(CallMediaService& media, SdpMap answer)
{
    co_await media.handleAnswer(std::move(answer));
}

QCoro::Task<SdpMap> restart(CallMediaService& media)
{
    const QList<QVariantMap> servers;
    SdpMap offer = co_await media.createIceRestartOffer(servers);
    co_return offer;
}

QCoro::Task<SdpMap> answer(CallMediaService& media, SdpMap offer)
{
    SdpMap made = co_await media.createAnswer(std::move(offer));
    co_return made;
}

QVariantMap candidate(const QString& text)
{
    return {{QStringLiteral("candidate"), text},
            {QStringLiteral("sdpMid"), QStringLiteral("audio0")},
            {QStringLiteral("sdpMLineIndex"), 0}};
}

class RoutingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        backend_ = std::make_shared<ScriptedWebRtcBackend>();
        media_ = std::make_unique<CallMediaService>(backend_, audio_);
        auto& controller = media_->controller();
        controller.onIceCandidate = [this](const QVariantMap& c) {
            sent_.append(c.value(QStringLiteral("candidate")).toString());
        };
        controller.onIceConnectionState = [this](IceConnectionState state) { ice_.append(state); };
        controller.onConnectionState = [this](PeerConnectionState state) { peer_.append(state); };
        runTask(setUpCaller(*media_));
    }
    void TearDown() override { runTask(media_->close()); }

    SdpMap remoteAnswer(const QString& ufrag) const
    {
        return {{QStringLiteral("type"), QStringLiteral("answer")},
                {QStringLiteral("sdp"),
                 QStringLiteral("v=0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:audio0\r\na=ice-ufrag:") + ufrag +
                     QStringLiteral("\r\na=fingerprint:sha-256 AA\r\n")}};
    }

    CallAudio audio_;
    std::shared_ptr<ScriptedWebRtcBackend> backend_;
    std::unique_ptr<CallMediaService> media_;
    QStringList sent_;
    QList<IceConnectionState> ice_;
    QList<PeerConnectionState> peer_;
};

TEST_F(RoutingTest, TheFirstPipelineQueuesSkipsAndReports)
{
    ScriptedPeer& first = *backend_->peer(0);
    EXPECT_EQ(first.config.iceServers.size(), 1);
    // Before the answer: queued in order; one of them fails when added.
    first.failing = {QStringLiteral("candidate:bad")};
    for (const char* text : {"candidate:a", "candidate:bad", "candidate:b"})
        media_->addIceCandidate(candidate(QString::fromLatin1(text)));
    EXPECT_EQ(media_->controller().pendingCandidates().size(), 3);
    EXPECT_TRUE(first.candidates.isEmpty());
    runTask(apply(*media_, remoteAnswer(QStringLiteral("peer0"))));
    ASSERT_EQ(first.candidates.size(), 2);
    EXPECT_EQ(first.candidates[0].value(QStringLiteral("candidate")), QStringLiteral("candidate:a"));
    EXPECT_EQ(first.candidates[1].value(QStringLiteral("candidate")), QStringLiteral("candidate:b"));
    EXPECT_TRUE(media_->controller().pendingCandidates().isEmpty());
    // After it: added at once.
    media_->addIceCandidate(candidate(QStringLiteral("candidate:c")));
    EXPECT_EQ(first.candidates.size(), 3);

    // Local candidates: the empty end of gathering is dropped.
    first.raiseCandidate(QStringLiteral("candidate:local"));
    first.raiseCandidate(QString());
    EXPECT_EQ(sent_, QStringList{QStringLiteral("candidate:local")});
    first.raiseIceState(IceConnectionState::Connected);
    first.raiseConnectionState(PeerConnectionState::Connected);
    EXPECT_EQ(ice_, QList<IceConnectionState>{IceConnectionState::Connected});
    EXPECT_EQ(peer_, QList<PeerConnectionState>{PeerConnectionState::Connected});
    EXPECT_EQ(media_->iceConnectionState(), IceConnectionState::Connected);
}

TEST_F(RoutingTest, ARestartRoutesByPipeline)
{
    runTask(apply(*media_, remoteAnswer(QStringLiteral("peer0"))));
    ScriptedPeer& old = *backend_->peer(0);
    old.raiseIceState(IceConnectionState::Connected);
    ice_.clear();
    sent_.clear();

    // The new pipeline's own candidates wait until its offer was made.
    backend_->offerGate = std::make_shared<Completer<void>>();
    QCoro::Task<SdpMap> restarting = restart(*media_);
    ScriptedPeer& fresh = *backend_->peer(1);
    fresh.raiseCandidate(QStringLiteral("candidate:early"));
    EXPECT_TRUE(sent_.isEmpty());
    backend_->offerGate->complete();
    const SdpMap offer = runTask(std::move(restarting));
    EXPECT_EQ(sent_, QStringList{QStringLiteral("candidate:early")});
    sent_.clear();
    EXPECT_TRUE(offer.value(QStringLiteral("sdp")).toString().contains(fresh.ufrag()));
    EXPECT_EQ(fresh.localDescriptions.size(), 1);
    EXPECT_TRUE(fresh.config.video);
    // The old pipeline's states and candidates no longer reach the session.
    old.raiseIceState(IceConnectionState::Disconnected);
    old.raiseCandidate(QStringLiteral("candidate:old"));
    EXPECT_TRUE(ice_.isEmpty());
    EXPECT_TRUE(sent_.isEmpty());
    // The peer's candidates wait for the new pipeline's answer, not for the
    // old one.
    media_->addIceCandidate(candidate(QStringLiteral("candidate:new-peer")));
    EXPECT_EQ(media_->controller().newestQueueSize(), 1);
    EXPECT_EQ(old.candidates.size(), 0);
    runTask(apply(*media_, remoteAnswer(QStringLiteral("peer1"))));
    ASSERT_EQ(fresh.candidates.size(), 1);
    EXPECT_EQ(old.remoteDescriptions.size(), 1);
    EXPECT_TRUE(media_->controller().remoteDescriptionSet());
    // The new one connects: the old one ends.
    fresh.raiseIceState(IceConnectionState::Connected);
    EXPECT_EQ(ice_, QList<IceConnectionState>{IceConnectionState::Connected});
    EXPECT_EQ(media_->controller().pipelineCount(), 1);
    EXPECT_EQ(backend_->peer(0), nullptr);
}

TEST_F(RoutingTest, OnlyAConnectedPipelineCanFallSilent)
{
    runTask(apply(*media_, remoteAnswer(QStringLiteral("peer0"))));
    ScriptedPeer& old = *backend_->peer(0);
    old.raiseIceState(IceConnectionState::Connected);
    // A restart whose new pipeline has not connected yet: no packets there,
    // and none expected.
    runTask(restart(*media_));
    ScriptedPeer& fresh = *backend_->peer(1);
    ice_.clear();
    waitUntil([] { return false; }, std::chrono::milliseconds(3500));
    EXPECT_TRUE(ice_.isEmpty());
    // Once it connected, its silence is reported, and its next packet
    // connects again.
    fresh.raiseIceState(IceConnectionState::Completed);
    EXPECT_TRUE(waitUntil([&] { return ice_.contains(IceConnectionState::Disconnected); }, std::chrono::seconds(6)));
    fresh.packets = 1;
    EXPECT_TRUE(waitUntil([&] { return ice_.back() == IceConnectionState::Connected; }));
    EXPECT_EQ(media_->iceConnectionState(), IceConnectionState::Connected);
}

TEST_F(RoutingTest, AnOfferWithNewCredentialsGetsANewPipeline)
{
    // The callee's side: the first offer, then one with new credentials.
    runTask(media_->close());
    backend_->peers.clear();
    runTask(media_->ensureLocalStream(false));
    media_->createPeerConnection({}, false);
    ScriptedPeer& first = *backend_->peer(0);
    const SdpMap firstOffer = remoteAnswer(QStringLiteral("caller0"));
    SdpMap offer = firstOffer;
    offer.insert(QStringLiteral("type"), QStringLiteral("offer"));
    runTask(answer(*media_, offer));
    EXPECT_EQ(media_->controller().pipelineCount(), 1);
    // The same credentials again: answered on the same pipeline.
    runTask(answer(*media_, offer));
    EXPECT_EQ(media_->controller().pipelineCount(), 1);
    EXPECT_EQ(first.remoteDescriptions.size(), 2);

    SdpMap restarted = remoteAnswer(QStringLiteral("caller1"));
    restarted.insert(QStringLiteral("type"), QStringLiteral("offer"));
    QCoro::Task<SdpMap> answering = answer(*media_, restarted);
    const SdpMap made = runTask(std::move(answering));
    ASSERT_EQ(media_->controller().pipelineCount(), 2);
    ScriptedPeer& fresh = *backend_->peer(1);
    EXPECT_TRUE(made.value(QStringLiteral("sdp")).toString().contains(fresh.ufrag()));
    fresh.raiseCandidate(QStringLiteral("candidate:fresh"));
    EXPECT_EQ(sent_, QStringList{QStringLiteral("candidate:fresh")});
}

}  // namespace
}  // namespace quillo::testing
