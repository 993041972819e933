/*
 * Checks how MpvLibrary loads libmpv at run time and whether the loaded functions can really play
 * and draw media. One test feeds it unusable libraries and compares the error text, the log and
 * the process's mapped libraries. The other takes the shared mpvLibrary() from unopened, through a
 * sound and a video frame, to a second sound, and expects a single load line in the log. Its
 * helpers take the MpvFunctions table, create a player of their own and destroy it before they
 * return. Its checks that nothing is mapped hold only while nothing earlier in the process has
 * opened libmpv.
 */
#include "lib/media/mpv_library.h"
#include "lib/media/mpv_runtime.h"
#include "tests/support/log_capture.h"
#include "tests/support/mapped_libraries.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <vector>

using namespace quillo;
using quillo::testing::LogCapture;
using quillo::testing::mappedLibraries;

namespace {

// Turns the exception from functions() into its message, so that a test can compare the text.
// Accepting the library is recorded as a failure but does not stop the test; the null string
// returned then fails the caller's comparison too.
QString failureOf(MpvLibrary& library)
{
    try {
        library.functions();
    } catch (const LibraryUnavailableError& error) {
        return QString::fromUtf8(error.what());
    }
    ADD_FAILURE() << "the library was accepted";
    return QString();
}

TEST(MpvLibraryTest, UnusableLibrariesAreReportedOnceWithTheirReason)
{
    const QString missing = QStringLiteral("libquillo-no-such-mpv.so.2");
    const QString oldApi = QStringLiteral(FAKE_MPV_OLD_API);
    const QString newApi = QStringLiteral(FAKE_MPV_NEW_API);
    const QString partial = QStringLiteral(FAKE_MPV_PARTIAL);
    // The file to load and the full text the exception must carry.
    struct Case {
        QString fileName;
        QString reason;
    };
    // A single arg() call fills both %1 places of the first reason: the app's own prefix names the
    // file, and so does the loader's message after it.
    const Case cases[] = {
        {missing,
         QStringLiteral("cannot open %1: %1: cannot open shared object file: No such file or directory").arg(missing)},
        {oldApi, oldApi + QStringLiteral(" has client API 1.109, the app needs 2.0")},
        {newApi, newApi + QStringLiteral(" has client API 3.0, the app needs 2.0")},
        // The version matches but the functions are missing: the first one named.
        {partial, partial + QStringLiteral(" has no mpv_error_string")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName.toStdString());
        // A fresh capture for each case, made before the library, so the list compared below holds
        // this case's lines alone.
        LogCapture log;
        MpvLibrary library(c.fileName);
        EXPECT_EQ(failureOf(library), c.reason);
        // The second attempt must fail with the same text, while the log check below still allows
        // one line for both.
        EXPECT_EQ(failureOf(library), c.reason);
        EXPECT_FALSE(library.isLoaded());
        EXPECT_EQ(log.startingWith(QStringLiteral("[MpvLibrary]")),
                  QStringList{QStringLiteral("[MpvLibrary] load failed: ") + c.reason});
    }
    // None of the failed attempts may have brought in a real libmpv instead. The playback test
    // depends on this too, as it expects an unmapped library at its start.
    EXPECT_TRUE(mappedLibraries(QStringLiteral("libmpv.")).isEmpty());
}

// Half a second of a 440 Hz tone, 8 kHz mono 16-bit: a voice message's worth.
QString writeTone(const QTemporaryDir& dir)
{
    // 8000 samples a second for half a second gives 4000 samples, or 8000 bytes of sound at two
    // bytes each.
    const int rate = 8000;
    const int samples = rate / 2;
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    // WAV numbers are little-endian, while QDataStream writes big-endian unless told otherwise.
    // The tags go through writeRawData because << would put a length before the text.
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36, plus 8000 of sound, so 8036 in a file of 8044 bytes.
    out << quint32(36 + samples * 2);
    out.writeRawData("WAVEfmt ", 8);
    // In order: chunk size, PCM, one channel, sample rate, bytes per second (16000), bytes per
    // sample frame, bits per sample.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(samples * 2);
    for (int i = 0; i < samples; ++i)
        out << qint16(std::lround(8000 * std::sin(2 * M_PI * 440 * i / rate)));
    const QString path = dir.filePath(QStringLiteral("tone.wav"));
    // The file object closes when the function returns, which flushes the bytes before the caller
    // gives the path to mpv. An empty path tells the caller that writing failed.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(wav) != wav.size())
        return QString();
    return path;
}

// What playToEnd() saw. mpv's end reasons start at 0, so -1 means that no end event came, and a
// duration of -1 that none was read.
struct Playback {
    double duration = -1;
    int endReason = -1;
    int endError = 0;
};

// Plays the source to its end without audio or video output.
Playback playToEnd(const MpvFunctions& mpv, const QString& source)
{
    Playback result;
    mpv_handle* player = mpv.create();
    if (!player)
        return result;
    // Options that choose the outputs are set between create and initialize, so the player never
    // opens a window or a sound device.
    mpv.setOptionString(player, "vo", "null");
    mpv.setOptionString(player, "ao", "null");
    if (mpv.initialize(player) < 0) {
        // A player that was created has to be destroyed even when it failed to initialise.
        mpv.terminateDestroy(player);
        return result;
    }
    const QByteArray path = source.toUtf8();
    // mpv finds the end of the argument list by the null pointer. The array points into path,
    // which therefore has to be a named variable and not a temporary.
    const char* load[] = {"loadfile", path.constData(), nullptr};
    mpv.command(player, load);
    QElapsedTimer clock;
    clock.start();
    // waitEvent returns after at most a second, with an empty event if nothing happened, so the 20
    // second limit is checked even when the player is silent.
    while (result.endReason < 0 && clock.elapsed() < 20000) {
        const mpv_event* event = mpv.waitEvent(player, 1);
        if (event->event_id == MPV_EVENT_FILE_LOADED)
            mpv.getProperty(player, "duration", MPV_FORMAT_DOUBLE, &result.duration);
        if (event->event_id == MPV_EVENT_END_FILE) {
            // The event's data belongs to mpv and lasts until the next waitEvent call, so the
            // reason and the error are copied out here.
            const auto* end = static_cast<const mpv_event_end_file*>(event->data);
            result.endReason = end->reason;
            result.endError = end->error;
        }
    }
    mpv.terminateDestroy(player);
    return result;
}

// mpv may call this from a thread of its own and forbids calls back into its API from here. It
// just raises the flag; firstFrame() does the rest on its own thread.
void onFrameUpdate(void* flag)
{
    static_cast<std::atomic<bool>*>(flag)->store(true);
}

// The first frame of a video, drawn by the software render API into memory:
// the way the thumbnails and the video view get their pictures.
std::optional<QImage> firstFrame(const MpvFunctions& mpv, const QString& source, QSize size)
{
    mpv_handle* player = mpv.create();
    if (!player)
        return std::nullopt;
    // With this output mpv hands its frames to the render context, which is why the context is
    // created before the file is loaded.
    mpv.setOptionString(player, "vo", "libmpv");
    mpv.setOptionString(player, "ao", "null");
    std::optional<QImage> frame;
    mpv_render_context* renderer = nullptr;
    // Parameters take a void pointer, so the names are writable arrays; a string literal would not
    // convert.
    char apiType[] = MPV_RENDER_API_TYPE_SW;
    mpv_render_param create[] = {{MPV_RENDER_PARAM_API_TYPE, apiType}, {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv.initialize(player) >= 0 && mpv.renderContextCreate(&renderer, player, create) >= 0) {
        std::atomic<bool> update = false;
        mpv.renderContextSetUpdateCallback(renderer, &onFrameUpdate, &update);
        const QByteArray path = source.toUtf8();
        const char* load[] = {"loadfile", path.constData(), nullptr};
        mpv.command(player, load);
        QElapsedTimer clock;
        clock.start();
        bool ended = false;
        while (!frame && !ended && clock.elapsed() < 20000) {
            // The frame callback sets a flag and does not wake this wait, so the timeout is short:
            // a new frame is noticed within about 20 ms.
            const mpv_event* event = mpv.waitEvent(player, 0.02);
            ended = event->event_id == MPV_EVENT_END_FILE || event->event_id == MPV_EVENT_SHUTDOWN;
            // The flag is cleared before mpv is asked what changed. A callback that arrives in
            // between raises it again and is handled in the next round, not lost.
            if (!update.exchange(false) || !(mpv.renderContextUpdate(renderer) & MPV_RENDER_UPDATE_FRAME))
                continue;
            QImage image(size, QImage::Format_RGB32);
            int dimensions[2] = {size.width(), size.height()};
            // Blue, green, red and a padding byte is how RGB32 lies in memory on a little-endian
            // machine, so mpv draws straight into the image without a conversion.
            char format[] = "bgr0";
            // The bytes from one row to the next, 256 for a width of 64. mpv reads this through a
            // size_t pointer, so the int has to be widened first.
            size_t stride = static_cast<size_t>(image.bytesPerLine());
            mpv_render_param render[] = {{MPV_RENDER_PARAM_SW_SIZE, dimensions},
                                         {MPV_RENDER_PARAM_SW_FORMAT, format},
                                         {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                         {MPV_RENDER_PARAM_SW_POINTER, image.bits()},
                                         {MPV_RENDER_PARAM_INVALID, nullptr}};
            if (mpv.renderContextRender(renderer, render) >= 0)
                frame = image;
        }
        // Freed inside this block, while the flag given to the callback still exists, and before
        // the player is destroyed, as mpv requires.
        mpv.renderContextFree(renderer);
    }
    mpv.terminateDestroy(player);
    return frame;
}

// Counts the colours among every fourth pixel of every fourth row: 16 by 12, so 192 samples of a
// 64 by 48 image. An evenly filled image gives 1.
int distinctColours(const QImage& image)
{
    std::vector<QRgb> seen;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            const QRgb pixel = image.pixel(x, y);
            if (std::find(seen.begin(), seen.end(), pixel) == seen.end())
                seen.push_back(pixel);
        }
    }
    return static_cast<int>(seen.size());
}

TEST(MpvLibraryTest, FirstPlaybackAfterStartLoadsTheLibraryOnce)
{
    QTemporaryDir dir;
    const QString tone = writeTone(dir);
    ASSERT_FALSE(tone.isEmpty());
    // Capturing starts before the first use of the library, so the load line cannot be missed.
    LogCapture log;

    // The start-up step prepares the process and opens nothing.
    initializeMediaRuntime();
    EXPECT_FALSE(mpvLibrary().isLoaded());
    EXPECT_TRUE(mappedLibraries(QStringLiteral("libmpv.")).isEmpty());
    // libmpv brings libavcodec with it, so its absence also shows that no media code was opened by
    // another way.
    EXPECT_TRUE(mappedLibraries(QStringLiteral("libavcodec.")).isEmpty());

    // The first playback opens it.
    const Playback voice = playToEnd(mpvLibrary().functions(), tone);
    EXPECT_TRUE(mpvLibrary().isLoaded());
    EXPECT_EQ(voice.endReason, MPV_END_FILE_REASON_EOF) << voice.endError;
    // 4000 samples at 8000 a second last 0.5 seconds.
    EXPECT_NEAR(voice.duration, 0.5, 0.01);
    EXPECT_EQ(mappedLibraries(QStringLiteral("libmpv.")).size(), 1);

    // A video and its first frame use the library already open.
    const std::optional<QImage> frame = firstFrame(
        mpvLibrary().functions(), QStringLiteral("av://lavfi:testsrc=duration=1:size=64x48:rate=10"), QSize(64, 48));
    // An assertion that stops the test, since the next line dereferences the frame.
    ASSERT_TRUE(frame.has_value());
    // A frame that was never drawn would be nearly one colour; the test pattern has many.
    EXPECT_GT(distinctColours(*frame), 4);
    EXPECT_EQ(playToEnd(mpvLibrary().functions(), tone).endReason, MPV_END_FILE_REASON_EOF);

    // Two playbacks and one frame have asked for the functions by now, and one load line has to
    // cover them all.
    EXPECT_EQ(log.startingWith(QStringLiteral("[MpvLibrary]")),
              QStringList{QStringLiteral("[MpvLibrary] loaded ") + MpvLibrary::defaultFileName()});
    EXPECT_EQ(MpvLibrary::defaultFileName(), QStringLiteral("libmpv.so.2"));
}

}  // namespace
