// The ICE restart on a new pipeline and the liveness watch, between two media
// layers inside the test network namespace.
#include "tests/calls/media/media_pair.h"

#include <gtest/gtest.h>

namespace quillo::testing {
namespace {

using namespace std::chrono_literals;

QCoro::Task<SdpMap> restartOf(CallMediaService& media)
{
    // No servers are passed. The list is a local of the coroutine, so it stays alive across the
    // wait below.
    const QList<QVariantMap> sameServers;
    SdpMap offer = co_await media.createIceRestartOffer(sameServers);
    co_return offer;
}

QCoro::Task<SdpMap> answerOf(CallMediaService& media, SdpMap offer)
{
    SdpMap answer = co_await media.createAnswer(std::move(offer));
    co_return answer;
}

QCoro::Task<void> applyAnswer(CallMediaService& media, SdpMap answer)
{
    co_await media.handleAnswer(std::move(answer));
}

const QString kUfrag = QStringLiteral("a=ice-ufrag:");
const QString kFingerprint = QStringLiteral("a=fingerprint:");

// Each test starts from a connected pair with video flowing. A restart adds a second pipeline
// beside the running one on each side, and the old one ends once the new one has connected, so the
// pipeline counts show how far a restart has got.
class RestartTest : public MediaTest {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked here before a pair is built on it.
        if (HasFatalFailure())
            return;
        pair_ = std::make_unique<MediaPair>();
        // Set before the pair connects, so that the first connection's states are in the list too.
        pair_->caller.controller().onIceConnectionState = [this](IceConnectionState state) {
            callerIce_.append(state);
        };
        runTask(pair_->connect(true), 20s);
        ASSERT_TRUE(pair_->flowing(true));
    }

    // The callback writes into the state list, which is declared after the pair and would be
    // destroyed first. Ending the pair here stops the reports while the list still exists.
    void TearDown() override { pair_.reset(); }

    // Looks only at reports from the given index on, so a state from before that point does not
    // count.
    bool callerReported(IceConnectionState state, qsizetype from) const { return callerIce_.indexOf(state, from) >= 0; }

    // The restart from the caller, with the callee's candidates held until
    // the caller has the answer.
    void restart(bool holdAnswerBehindCandidates)
    {
        MediaPair& p = *pair_;
        p.heldFromCallee.clear();
        p.holdCalleeCandidates = true;
        const SdpMap offer = runTask(restartOf(p.caller));
        // A new ufrag is what marks the offer as an ICE restart and not a repeat of the first
        // offer.
        EXPECT_NE(sdpAttribute(offer, kUfrag), sdpAttribute(p.firstOffer, kUfrag));
        EXPECT_NE(sdpAttribute(offer, kFingerprint), QString());
        // The old pipeline is still there beside the new one and carries the media until the
        // change is complete.
        EXPECT_EQ(p.caller.controller().pipelineCount(), 2);
        const SdpMap answer = runTask(answerOf(p.callee, offer));
        EXPECT_NE(sdpAttribute(answer, kUfrag), sdpAttribute(p.firstAnswer, kUfrag));
        EXPECT_EQ(p.callee.controller().pipelineCount(), 2);
        if (holdAnswerBehindCandidates) {
            // The callee's new pipeline gathers only after its answer went.
            ASSERT_TRUE(waitUntil([&] { return !p.heldFromCallee.isEmpty(); }));
            for (const QVariantMap& candidate : p.heldFromCallee)
                p.caller.addIceCandidate(candidate);
            // Candidates that arrive before the answer wait in the new pipeline's own queue. The
            // empty pending list shows that they were not put aside elsewhere.
            EXPECT_EQ(p.caller.controller().newestQueueSize(), p.heldFromCallee.size());
            EXPECT_TRUE(p.caller.controller().pendingCandidates().isEmpty());
            p.heldFromCallee.clear();
        }
        // Ends the holding before the answer is applied, so candidates gathered from now on go
        // straight to the caller.
        p.holdCalleeCandidates = false;
        runTask(applyAnswer(p.caller, answer));
        // Applying the answer must empty the queue; a candidate left in it would never be tried.
        EXPECT_EQ(p.caller.controller().newestQueueSize(), 0);
        for (const QVariantMap& candidate : p.heldFromCallee)
            p.caller.addIceCandidate(candidate);
        p.heldFromCallee.clear();
    }

    std::unique_ptr<MediaPair> pair_;
    QList<IceConnectionState> callerIce_;
};

TEST_F(RestartTest, MediaGoesOnOverTheNewPipeline)
{
    MediaPair& p = *pair_;
    const quint64 before = p.callee.controller().decodedFrames();
    // Frames keep coming while the new pipeline connects.
    restart(true);
    EXPECT_TRUE(waitUntil([&] { return p.callee.controller().decodedFrames() > before + 5; }));
    // Once the new one is connected the old one ends, on both sides.
    EXPECT_TRUE(waitUntil(
        [&] { return p.caller.controller().pipelineCount() == 1 && p.callee.controller().pipelineCount() == 1; }, 15s));
    // Counted afresh once both sides are down to one pipeline, so the further frames can only have
    // come over the new one. The earlier check could still be met by the old one.
    const quint64 after = p.callee.controller().decodedFrames();
    EXPECT_TRUE(waitUntil([&] { return p.callee.controller().decodedFrames() > after + 15; }));
    EXPECT_TRUE(waitUntil([&] { return p.caller.controller().decodedFrames() > 30; }));
    EXPECT_TRUE(p.caller.controller().remoteDescriptionSet());
}

TEST_F(RestartTest, ASecondRestartLeavesOneNewPipeline)
{
    MediaPair& p = *pair_;
    p.holdCalleeCandidates = true;
    // This offer is never answered. The next restart must replace its pipeline, which is why the
    // count stays at 2 and does not reach 3.
    const SdpMap dropped = runTask(restartOf(p.caller));
    EXPECT_EQ(p.caller.controller().pipelineCount(), 2);
    const SdpMap offer = runTask(restartOf(p.caller));
    EXPECT_EQ(p.caller.controller().pipelineCount(), 2);
    EXPECT_NE(sdpAttribute(offer, kUfrag), sdpAttribute(dropped, kUfrag));
    p.holdCalleeCandidates = false;
    const SdpMap answer = runTask(answerOf(p.callee, offer));
    runTask(applyAnswer(p.caller, answer));
    EXPECT_TRUE(waitUntil(
        [&] { return p.caller.controller().pipelineCount() == 1 && p.callee.controller().pipelineCount() == 1; }, 15s));
    const quint64 after = p.callee.controller().decodedFrames();
    EXPECT_TRUE(waitUntil([&] { return p.callee.controller().decodedFrames() > after + 15; }));
}

TEST_F(RestartTest, AClosedGateIsReportedAndARestartRecoversOnceItOpens)
{
    MediaPair& p = *pair_;
    // Waits for the first connection to be reported, so that a late report of it cannot land after
    // the mark taken next.
    ASSERT_TRUE(waitUntil([&] {
        return callerReported(IceConnectionState::Connected, 0) || callerReported(IceConnectionState::Completed, 0);
    }));
    // The list's size is the index of the next report. With three states recorded the mark is 3,
    // and the search for Disconnected starts at the fourth.
    const qsizetype mark = callerIce_.size();
    p.caller.controller().setNetworkGate(false);
    EXPECT_TRUE(waitUntil([&] { return callerReported(IceConnectionState::Disconnected, mark); }, 10s));
    EXPECT_EQ(p.caller.iceConnectionState(), IceConnectionState::Disconnected);

    // The restart runs while the network is still gone; the new pipeline is
    // gated too.
    restart(false);
    const quint64 stuck = p.callee.controller().decodedFrames();
    // Taken before the gate opens, so a connection reported right after the opening is not missed.
    const qsizetype reopened = callerIce_.size();
    p.caller.controller().setNetworkGate(true);
    EXPECT_TRUE(waitUntil(
        [&] {
            return callerReported(IceConnectionState::Connected, reopened) ||
                   callerReported(IceConnectionState::Completed, reopened);
        },
        30s));
    // A connected state alone does not prove that media flows again, so more than 15 further
    // frames must also be decoded.
    EXPECT_TRUE(waitUntil([&] { return p.callee.controller().decodedFrames() > stuck + 15; }, 30s));
}

}  // namespace
}  // namespace quillo::testing
