// Two media layers in one process, inside the test network namespace:
// test sources, candidates and descriptions handed across directly.
#include "tests/calls/media/media_pair.h"
#include "tests/support/log_capture.h"

#include "lib/base/clock.h"
#include "lib/calls/media/remote_video_binder.h"
#include "lib/calls/media/video_renderer.h"

#include <gtest/gtest.h>

namespace quillo::testing {
namespace {

using namespace std::chrono_literals;

// Drives pairs of CallMediaService objects, each over its own GstWebRtcBackend with generated
// sound and pictures, through setup, candidate and offer buffering, closing, device switches and
// rendering. The coroutine helpers wrap single service steps so that runTask can drive them from a
// plain test body. A call follows one order: local stream, peer connection, offer, answer, answer
// applied; tests take it step by step to interfere in between, or through MediaPair::connect.
// Media is live and arrives through the event loop, so results are awaited with waitUntil on
// growing counters, not read right after a step.
QCoro::Task<void> ensureStream(CallMediaService& media, bool video)
{
    co_await media.ensureLocalStream(video);
}

QCoro::Task<SdpMap> offerOf(CallMediaService& media)
{
    SdpMap offer = co_await media.createOffer();
    co_return offer;
}

// The offer is taken by value so that the coroutine's own frame holds it; the service is held by
// reference and has to outlive the task.
QCoro::Task<SdpMap> answerOf(CallMediaService& media, SdpMap offer)
{
    SdpMap answer = co_await media.createAnswer(std::move(offer));
    co_return answer;
}

QCoro::Task<void> applyAnswer(CallMediaService& media, SdpMap answer)
{
    co_await media.handleAnswer(std::move(answer));
}

// An empty optional means no offer was buffered; that is a normal result, not an error.
QCoro::Task<std::optional<SdpMap>> answerPending(CallMediaService& media)
{
    std::optional<SdpMap> answer = co_await media.answerPendingOffer();
    co_return answer;
}

QCoro::Task<void> closeMedia(CallMediaService& media)
{
    co_await media.close();
}

// Connect: what each kind of call carries.
struct ConnectCase {
    // Becomes the last part of the test's name, so it has to be unique among the cases and hold
    // only letters, digits and underscores.
    const char* name;
    bool video;
    // The callee has a microphone in each case, so the caller is expected to hear sound even when
    // this is false.
    bool callerMicrophone;
};

class ConnectTest : public MediaTest, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(ConnectTest, CarriesTheMediaOfItsKind)
{
    const ConnectCase& c = GetParam();
    MediaPair pair(testSources(c.callerMicrophone), testSources());
    // Capturing starts before the connect, because the onTrack lines checked further down are
    // logged while the descriptions are exchanged.
    LogCapture log;
    QList<IceConnectionState> calleeIce;
    // Set before connecting so that the list covers the callee's states from the start of the
    // call.
    pair.callee.controller().onIceConnectionState = [&](IceConnectionState state) { calleeIce.append(state); };
    runTask(pair.connect(c.video), 20s);

    ASSERT_TRUE(pair.caller.localStream());
    // A missing microphone leaves the stream without an audio track; it does not make the stream
    // fail.
    EXPECT_EQ(pair.caller.localStream()->audioTracks().size(), c.callerMicrophone ? 1u : 0u);
    EXPECT_EQ(pair.caller.localStream()->videoTracks().size(), c.video ? 1u : 0u);
    EXPECT_TRUE(pair.caller.isReady());
    // sdpAttribute returns the rest of the first matching line, so it is empty exactly when the
    // offer has no video section with content: a voice call gives true == true, a video call false
    // == false.
    EXPECT_EQ(sdpAttribute(pair.firstOffer, QStringLiteral("m=video")).isEmpty(), !c.video);

    const bool video = c.video;
    // Requirements that do not apply are waived: a voice call needs no frames, and a caller
    // without a microphone need not be heard. For voice_without_microphone this leaves just the
    // caller's own count of received audio to pass 10.
    EXPECT_TRUE(waitUntil(
        [&] {
            const bool frames = !video || pair.callee.controller().decodedFrames() > 10;
            const bool calleeHears = !c.callerMicrophone || pair.callee.controller().audioBuffers() > 10;
            return frames && calleeHears && pair.caller.controller().audioBuffers() > 10;
        },
        10s))
        << "callee frames " << pair.callee.controller().decodedFrames() << ", callee audio "
        << pair.callee.controller().audioBuffers() << ", caller audio " << pair.caller.controller().audioBuffers();
    if (video) {
        // The local renderer shows the preview.
        VideoRenderer local;
        local.setStream(pair.caller.localStream());
        EXPECT_TRUE(waitUntil([&] { return local.framesShown() > 3; }));
        // The size is the default one of testSources, so the preview shows the capture unscaled.
        EXPECT_EQ(local.frame().size(), QSize(320, 240));
    } else {
        // Events still queued are delivered first; a stray frame among them would otherwise be
        // missed by the zero checks.
        drainEvents();
        EXPECT_EQ(pair.callee.controller().decodedFrames(), 0u);
        EXPECT_EQ(pair.caller.controller().decodedFrames(), 0u);
    }
    // The remote stream reached the streams with its tracks.
    ASSERT_TRUE(pair.caller.remoteStream());
    // A caller without a microphone sends nothing in a voice call.
    if (c.callerMicrophone || c.video) {
        EXPECT_TRUE(waitUntil([&] { return pair.callee.remoteStream() != nullptr; }));
    }
    // Holds in each case, since the callee sends audio in all of them and the caller therefore
    // gets an audio track.
    EXPECT_FALSE(log.startingWith(QStringLiteral("[WebRTC] onTrack: streamCount=1, trackKind=audio")).isEmpty());
    EXPECT_TRUE(log.startingWith(QStringLiteral("[WebRTC] Error creating stream: ")).isEmpty());
    // This line may be logged after media already flows, hence a wait and not a plain check.
    EXPECT_TRUE(waitUntil(
        [&] { return !log.startingWith(QStringLiteral("[WebRTC] Connected - RTCRtpReceivers count: ")).isEmpty(); }));
    if (!c.callerMicrophone && !c.video) {
        // The callee hears nothing but the caller's reports, and those keep
        // it connected.
        waitUntil([] { return false; }, 4500ms);
        // The predicate of the wait above stays false, so it lasts its full 4.5 seconds.
        // RoutingTest shows that a connected pipeline without packets is reported as Disconnected;
        // here that must not happen.
        EXPECT_FALSE(calleeIce.contains(IceConnectionState::Disconnected));
    }
}

// The generator appends the case name, giving for example
// Kinds/ConnectTest.CarriesTheMediaOfItsKind/voice.
INSTANTIATE_TEST_SUITE_P(Kinds, ConnectTest,
                         ::testing::Values(ConnectCase{"video", true, true}, ConnectCase{"voice", false, true},
                                           ConnectCase{"voice_without_microphone", false, false},
                                           ConnectCase{"video_without_microphone", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MediaTest, CandidatesBeforeTheRemoteDescriptionAreAddedInOrderAfterIt)
{
    MediaPair pair;
    // The wiring reads these flags by reference at each candidate, so they have to be set before
    // gathering begins and can be changed later.
    pair.holdCallerCandidates = true;
    pair.holdCalleeCandidates = true;
    runTask(ensureStream(pair.caller, true));
    pair.caller.createPeerConnection({}, true);
    runTask(ensureStream(pair.callee, true));
    pair.callee.createPeerConnection({}, true);
    const SdpMap offer = runTask(offerOf(pair.caller));
    // Stops the test if nothing was gathered, as the checks below would pass trivially on an empty
    // list.
    ASSERT_TRUE(waitUntil([&] { return !pair.heldFromCaller.isEmpty(); }));

    // The callee has no remote description yet: every candidate waits.
    const QList<QVariantMap> fromCaller = pair.heldFromCaller;
    // Works on a copy, because the held list can go on growing whenever the event loop turns.
    for (const QVariantMap& candidate : fromCaller)
        pair.callee.addIceCandidate(candidate);
    // Comparing whole lists checks order and count together.
    EXPECT_EQ(pair.callee.controller().pendingCandidates(), fromCaller);

    // Making the answer also sets the callee's remote description, and that is what empties the
    // queue.
    const SdpMap answer = runTask(answerOf(pair.callee, offer));
    EXPECT_TRUE(pair.callee.controller().pendingCandidates().isEmpty());
    EXPECT_TRUE(pair.callee.controller().remoteDescriptionSet());

    // The caller's side: the callee's candidates come before the answer.
    ASSERT_TRUE(waitUntil([&] { return !pair.heldFromCallee.isEmpty(); }));
    const QList<QVariantMap> fromCallee = pair.heldFromCallee;
    // An empty candidate text with a media id that no section carries. It goes in first, so if its
    // failure ended the emptying of the queue, none of the good candidates would be added.
    QVariantMap broken{{QStringLiteral("candidate"), QString()}, {QStringLiteral("sdpMid"), QStringLiteral("nowhere")}};
    pair.caller.addIceCandidate(broken);
    for (const QVariantMap& candidate : fromCallee)
        pair.caller.addIceCandidate(candidate);
    // The broken entry is queued like the others, since it is not judged until it is added. With
    // three real candidates the queue holds four, and mid(1) leaves those three in order.
    EXPECT_EQ(pair.caller.controller().pendingCandidates().size(), fromCallee.size() + 1);
    EXPECT_EQ(pair.caller.controller().pendingCandidates().mid(1), fromCallee);

    // The broken one is skipped and the rest connect the call.
    runTask(applyAnswer(pair.caller, answer));
    EXPECT_TRUE(pair.caller.controller().pendingCandidates().isEmpty());
    // From here new candidates cross directly. Those already held are not sent again, so the
    // connection rests on the copies added above and on what is gathered later.
    pair.holdCallerCandidates = false;
    pair.holdCalleeCandidates = false;
    EXPECT_TRUE(pair.flowing(true));
}

TEST_F(MediaTest, OnlyTheLastOfTheBufferedOffersIsAnswered)
{
    MediaPair pair;
    // Exists just to make a real offer whose ICE credentials differ from those of the pair's
    // caller.
    MediaPair other;
    runTask(ensureStream(other.caller, false));
    other.caller.createPeerConnection({}, false);
    const SdpMap stale = runTask(offerOf(other.caller));
    runTask(ensureStream(pair.caller, false));
    pair.caller.createPeerConnection({}, false);
    const SdpMap offer = runTask(offerOf(pair.caller));

    // Both arrive before the callee's media is ready.
    EXPECT_FALSE(pair.callee.isReady());
    // The order matters: the stale offer goes first, so that keeping the first one instead of the
    // last would show in the credentials below.
    pair.callee.bufferOffer(stale);
    pair.callee.bufferOffer(offer);
    EXPECT_TRUE(pair.callee.hasPendingOffer());
    runTask(ensureStream(pair.callee, false));
    pair.callee.createPeerConnection({}, false);
    const std::optional<SdpMap> answer = runTask(answerPending(pair.callee));
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(pair.callee.hasPendingOffer());
    // The username fragment tells which offer was applied. The callee's remote description is
    // plain text, so it is wrapped under the sdp key that sdpAttribute reads.
    EXPECT_EQ(
        sdpAttribute(SdpMap{{QStringLiteral("sdp"), pair.callee.controller().peerConnection()->remoteDescription()}},
                     QStringLiteral("a=ice-ufrag:")),
        sdpAttribute(offer, QStringLiteral("a=ice-ufrag:")));
    runTask(applyAnswer(pair.caller, *answer));
    EXPECT_TRUE(pair.flowing(false));

    // Nothing left to answer.
    EXPECT_FALSE(runTask(answerPending(pair.callee)).has_value());
}

TEST_F(MediaTest, ATrackWithoutAStreamGetsOneNamedAfterIt)
{
    MediaPair pair;
    runTask(ensureStream(pair.caller, false));
    pair.caller.createPeerConnection({}, false);
    runTask(ensureStream(pair.callee, false));
    pair.callee.createPeerConnection({}, false);
    SdpMap offer = runTask(offerOf(pair.caller));
    // A sender that names no stream.
    QString sdp = offer.value(QStringLiteral("sdp")).toString();
    // Each pattern takes the line ending along with the line, so no blank line is left inside the
    // description. The stream can be named at the section and at the ssrc, so both places are
    // cleared.
    sdp.remove(QRegularExpression(QStringLiteral("a=msid[^\r\n]*\r?\n")));
    sdp.remove(QRegularExpression(QStringLiteral("a=ssrc:[0-9]+ msid:[^\r\n]*\r?\n")));
    offer.insert(QStringLiteral("sdp"), sdp);
    // Just the callee sees the edited text; the caller's own local description stays as it was
    // made.
    const SdpMap answer = runTask(answerOf(pair.callee, offer));
    runTask(applyAnswer(pair.caller, answer));
    ASSERT_TRUE(pair.flowing(false));
    ASSERT_TRUE(waitUntil([&] { return pair.callee.remoteStream() != nullptr; }));
    const MediaStreamPtr remote = pair.callee.remoteStream();
    ASSERT_EQ(remote->audioTracks().size(), 1u);
    // A voice call has one audio track, so the made-up stream can take its id from that track
    // alone.
    EXPECT_EQ(remote->id(), QStringLiteral("remote_stream_") + remote->audioTracks().front()->id());
    // The caller's side names its stream: the stream of the description.
    ASSERT_TRUE(pair.caller.remoteStream());
    // The answer was not edited, so the callee's stream id travels to the caller unchanged.
    EXPECT_EQ(pair.caller.remoteStream()->id(), pair.callee.localStream()->id());
}

TEST_F(MediaTest, CloseEmptiesTheLayerForTheNextCall)
{
    // Declared before the pair so that it is destroyed after it: the pair's destructor closes both
    // sides, and those closes still need an answer to resetAudio.
    AudioRouteRecorder route;
    MediaPair pair;
    runTask(pair.connect(true), 20s);
    ASSERT_TRUE(pair.flowing(true));
    // Keeps the stream object alive past the close, so that its disposed state can be read
    // afterwards.
    const MediaStreamPtr first = pair.caller.localStream();

    runTask(closeMedia(pair.caller));
    EXPECT_EQ(route.resets, 1);
    runTask(closeMedia(pair.caller));
    // Closing twice is allowed, and the second close resets the audio route again although no call
    // is left.
    EXPECT_EQ(route.resets, 2);
    EXPECT_FALSE(pair.caller.isReady());
    EXPECT_FALSE(pair.caller.localStream());
    EXPECT_FALSE(pair.caller.remoteStream());
    EXPECT_TRUE(first->disposed());

    // A close started without waiting, with a call set up meanwhile: the new
    // call keeps its stream and the old capture is released.
    runTask(ensureStream(pair.caller, true));
    const MediaStreamPtr second = pair.caller.localStream();
    // While holding, the recorder keeps the result of resetAudio, which leaves the close below
    // suspended in the middle.
    route.holding = true;
    // A task runs at once up to its first suspension. The next check has no event loop turn in
    // between, so it shows that the local stream is given up in that first part, before the reset
    // is answered.
    QCoro::Task<void> closing = closeMedia(pair.caller);
    EXPECT_FALSE(pair.caller.localStream());
    runTask(ensureStream(pair.caller, true));
    const MediaStreamPtr third = pair.caller.localStream();
    // The audio reset of the old call answers only now.
    route.release();
    // The close resumes with the third stream already in place. It has to release the stream it
    // took at its start; clearing the current one here would end the new call's capture.
    runTask(std::move(closing));
    EXPECT_TRUE(second->disposed());
    EXPECT_NE(third, second);
    EXPECT_EQ(pair.caller.localStream(), third);
    EXPECT_FALSE(third->disposed());

    // The next call starts from nothing and connects.
    EXPECT_TRUE(pair.caller.controller().pendingCandidates().isEmpty());
    EXPECT_FALSE(pair.caller.hasPendingOffer());
    EXPECT_FALSE(pair.caller.controller().remoteDescriptionSet());
    // The callee is still in the first call and has to be closed too before the pair can connect
    // again.
    runTask(closeMedia(pair.callee));
    // No peer connection has been created since the close, yet the candidate is queued; the next
    // close must drop it so that it cannot leak into a later call.
    pair.caller.addIceCandidate(
        QVariantMap{{QStringLiteral("candidate"), QStringLiteral("candidate:1 1 UDP 1 10.77.0.9 9 typ host")},
                    {QStringLiteral("sdpMLineIndex"), 0}});
    EXPECT_EQ(pair.caller.controller().pendingCandidates().size(), 1);
    runTask(closeMedia(pair.caller));
    EXPECT_TRUE(pair.caller.controller().pendingCandidates().isEmpty());
    runTask(pair.connect(true), 20s);
    EXPECT_TRUE(pair.flowing(true));
}

TEST_F(MediaTest, AStepUnderWayWhenTheCallClosesFails)
{
    MediaPair pair;
    runTask(ensureStream(pair.caller, true));
    pair.caller.createPeerConnection({}, true);
    // The offer is left under way, and the close then runs to its end before the offer is awaited.
    QCoro::Task<SdpMap> offering = offerOf(pair.caller);
    runTask(closeMedia(pair.caller));
    // Three outcomes are told apart: an offer that completes, one that never ends and one that
    // fails. The timeout is caught first so that it cannot pass for the expected failure.
    try {
        runTask(std::move(offering));
        ADD_FAILURE() << "the offer went on after the close";
    } catch (const TaskTimeout&) {
        ADD_FAILURE() << "the offer never ended";
    } catch (const std::runtime_error&) {
        // Failed, as it should.
    }
    EXPECT_FALSE(pair.caller.isReady());
}

TEST_F(MediaTest, MicrophoneAndCameraSwitchesReachThePeer)
{
    MediaPair pair;
    runTask(pair.connect(true), 20s);
    ASSERT_TRUE(pair.flowing(true));
    // A sine at half scale peaks at about -6 dB and has an RMS level of about -9 dB, so -20 leaves
    // room for the codec, and -60 below is far from both.
    ASSERT_TRUE(waitUntil([&] { return pair.callee.controller().audioLevelDb() > -20; }))
        << pair.callee.controller().audioLevelDb();

    pair.caller.setMicrophoneEnabled(false);
    EXPECT_TRUE(waitUntil([&] { return pair.callee.controller().audioLevelDb() < -60; }))
        << pair.callee.controller().audioLevelDb();
    pair.caller.setMicrophoneEnabled(true);
    EXPECT_TRUE(waitUntil([&] { return pair.callee.controller().audioLevelDb() > -20; }))
        << pair.callee.controller().audioLevelDb();

    // Camera off: the count stops (steady over half a second); on: it rises.
    pair.caller.setCameraEnabled(false);
    // Frames already on their way can still arrive after the switch, so the count is followed
    // until it rests instead of being compared at once.
    quint64 last = pair.callee.controller().decodedFrames();
    QElapsedTimer steady;
    steady.start();
    // Each new frame restarts the timer. At 30 frames a second one is due about every 33 ms, so
    // 500 ms without any means some 15 are missing.
    EXPECT_TRUE(waitUntil(
        [&] {
            const quint64 now = pair.callee.controller().decodedFrames();
            if (now != last) {
                last = now;
                steady.restart();
            }
            return steady.elapsed() > 500;
        },
        5s));
    const quint64 stopped = pair.callee.controller().decodedFrames();
    pair.caller.setCameraEnabled(true);
    // Ten more than the resting count, so that a single late frame is not taken for a running
    // camera.
    EXPECT_TRUE(waitUntil([&] { return pair.callee.controller().decodedFrames() > stopped + 10; }));

    // One test camera: a switch mirrors.
    const bool front = pair.caller.localStream()->videoTracks().front()->frontFacing();
    pair.caller.switchCamera();
    EXPECT_NE(pair.caller.localStream()->videoTracks().front()->frontFacing(), front);
}

TEST_F(MediaTest, CameraOperationsOnAVoiceStreamFail)
{
    MediaPair pair;
    runTask(ensureStream(pair.caller, false));
    // Video is asked for but the sources have no camera: the stream is still made, just without a
    // video track.
    MediaPair noCamera(testSources(true, false));
    runTask(ensureStream(noCamera.caller, true));
    EXPECT_TRUE(noCamera.caller.localStream()->videoTracks().empty());
    // Three ways to lack a video track: a voice stream, a video stream without a camera, and no
    // local stream at all. All of them have to give the same error text.
    for (CallMediaService* media : {&pair.caller, &noCamera.caller, &pair.callee}) {
        for (int operation = 0; operation < 2; ++operation) {
            try {
                if (operation == 0)
                    media->setCameraEnabled(true);
                else
                    media->switchCamera();
                // Records the failure without leaving the loop, so the remaining combinations are
                // still tried.
                ADD_FAILURE() << "operation " << operation << " did not fail";
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "Video track is not available");
            }
        }
        // Off without a camera changes nothing.
        EXPECT_NO_THROW(media->setCameraEnabled(false));
    }
}

TEST_F(MediaTest, RemoteRendererFollowsTheRemoteStream)
{
    // The binder's retries run on this clock, so they happen when the test advances it and not
    // with real time.
    auto clock = std::make_shared<ManualClock>();
    MediaPair pair;
    VideoRenderer renderer;
    runTask(renderer.initialize());
    RemoteVideoBinder binder(pair.callee, *clock);
    // Binding is allowed before the call exists; the renderer stays empty and the binder keeps
    // looking for a stream.
    binder.bind(&renderer);
    EXPECT_FALSE(renderer.stream());
    EXPECT_TRUE(binder.retrying());
    runTask(pair.connect(true), 20s);
    ASSERT_TRUE(pair.flowing(true));
    ASSERT_TRUE(waitUntil([&] { return renderer.framesShown() > 5; }));
    EXPECT_EQ(renderer.frame().size(), QSize(320, 240));
    // With the stream already shown, one interval of 500 ms is enough for the retrying to end.
    clock->advance(500ms);
    EXPECT_FALSE(binder.retrying());

    // A renderer that lost its stream finds it again on the retry.
    VideoRenderer late;
    // A remote stream exists now, so binding sets it at once, without the clock moving.
    binder.bind(&late);
    EXPECT_EQ(late.stream(), pair.callee.remoteStream());
    late.setStream(nullptr);
    // The first interval puts the lost stream back; after the second, with the stream still in
    // place, the retrying has ended.
    clock->advance(500ms);
    EXPECT_EQ(late.stream(), pair.callee.remoteStream());
    clock->advance(500ms);
    EXPECT_FALSE(binder.retrying());
    // Stopped while the renderer it is bound to still exists, as late is declared after the binder
    // and is destroyed before it.
    binder.stop();

    // A remote stream's tracks come one by one: the same stream shown again
    // with its video track now shows that track's frames.
    VideoRenderer growing;
    auto stream = std::make_shared<MediaStream>(QStringLiteral("remote"));
    stream->addTrack(std::make_shared<MediaTrack>(QStringLiteral("audio0"), QStringLiteral("audio")));
    growing.setStream(stream);
    auto video = std::make_shared<MediaTrack>(QStringLiteral("video1"), QStringLiteral("video"));
    stream->addTrack(video);
    // The same pointer as before, but with one track more. A renderer that ignored an unchanged
    // stream would never listen to the video track.
    growing.setStream(stream);
    QImage picture(4, 4, QImage::Format_RGBX8888);
    picture.fill(Qt::red);
    video->pushFrame(picture);
    // Frames are delivered within pushFrame, so nothing is awaited. Exactly one also shows that
    // setting the stream twice does not deliver a frame twice.
    EXPECT_EQ(growing.framesShown(), 1u);
    EXPECT_EQ(growing.frame(), picture);
}

}  // namespace
}  // namespace quillo::testing
