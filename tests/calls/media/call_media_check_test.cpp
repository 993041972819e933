// What fails user media before any pipeline runs: a missing module and a
// missing element. Their own process: the element check removes an element
// from GStreamer's registry for good.
#include "tests/calls/media/media_pair.h"
#include "tests/support/log_capture.h"

#include "lib/calls/media/webrtc_module.h"

#include <gtest/gtest.h>

namespace quillo::testing {
namespace {

// Turns the call into a task without a result, as these tests only care whether it throws.
QCoro::Task<void> ensureStream(CallMediaService& media, bool video)
{
    co_await media.ensureLocalStream(video);
}

// Returns the text of the exception, or an empty string when the stream was made. An empty result
// therefore means success, which the voice check below relies on.
std::string failureOf(CallMediaService& media, bool video)
{
    try {
        runTask(ensureStream(media, video), std::chrono::seconds(20));
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

TEST(CallMediaCheckTest, AMissingModuleFailsUserMediaWithItsName)
{
    // The path does not exist, so the loader has nothing to load. It is handed on by address and
    // declared before the media service, so it outlives the backend that uses it.
    WebRtcModuleLoader loader(QStringLiteral("/nonexistent/libquillo_webrtc_module.so"));
    CallAudio audio;
    CallMediaService media(std::make_shared<GstWebRtcBackend>(testSources(), &loader), audio);
    LogCapture log;
    const std::string error = failureOf(media, true);
    EXPECT_NE(error.find("/nonexistent/libquillo_webrtc_module.so"), std::string::npos) << error;
    // Exactly one line is expected, so the failure must not be logged again on its way up to the
    // caller.
    const QStringList lines = log.startingWith(QStringLiteral("[WebRTC] Error creating stream: "));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.front().contains(QStringLiteral("libquillo_webrtc_module.so"))) << lines.front().toStdString();
    EXPECT_FALSE(media.localStream());
}

TEST(CallMediaCheckTest, AMissingElementIsNamed)
{
    // Takes only the video encoder away, so the error must name vp8enc and leave out opusenc,
    // which is still there.
    webRtcModuleLoader().module().hideElementForTesting("vp8enc");
    CallAudio audio;
    CallMediaService media(std::make_shared<GstWebRtcBackend>(testSources()), audio);
    LogCapture log;
    const std::string video = failureOf(media, true);
    EXPECT_NE(video.find("vp8enc"), std::string::npos) << video;
    EXPECT_EQ(video.find("opusenc"), std::string::npos) << video;
    const QStringList lines = log.startingWith(QStringLiteral("[WebRTC] Error creating stream: "));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.front().contains(QStringLiteral("vp8enc")));
    // A voice call needs no video encoder.
    EXPECT_EQ(failureOf(media, false), std::string());
    // The voice attempt succeeded on the same service after the failed video one, so there is now
    // a stream to close.
    runTask(media.close());
}

}  // namespace
}  // namespace quillo::testing
