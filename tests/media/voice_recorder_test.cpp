// The voice recorder on Qt Multimedia with the private audio server's
// sine-wave microphone: the file's format read from its own MP4 boxes, the
// recording played back by the voice player as "audio/mp4"; stop, cancel and
// cancelling during the start; the chat screen's discard operations on its
// recording state, and a recorder that fails to stop.
#include "lib/app/local_temp_files.h"
#include "lib/app/multimedia/multimedia_module.h"
#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/chat/voice_recording_state.h"
#include "lib/media/attachment_picking.h"
#include "lib/media/media_registration.h"
#include "lib/media/voice_audio_player.h"
#include "lib/media/voice_recorder.h"
#include "lib/media/voice_recording_discard.h"
#include "tests/support/held_thread_pool.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <optional>

using namespace quillo;
using namespace quillo::testing;
using namespace std::chrono_literals;

namespace {

// Drives a real VoiceRecorder against live audio input and checks what it leaves on disk and in
// the chat screen's state. The fixture hands out recording paths, installs a manual app clock and
// deletes the files afterwards, while recording lengths are measured in real time. Most steps run
// a coroutine to its end through runTask with this limit; tests that must act in the middle of a
// start or a cancel detach the coroutine and poll a flag instead. The finished file is parsed by a
// small box reader, so the format checks rest on the file's bytes and not on the recorder's
// settings.
constexpr auto kLong = std::chrono::seconds(20);

// What the file's own boxes say about its one audio track.
struct Mp4Audio {
    QByteArray brand;        // ftyp's major brand
    QByteArray sampleEntry;  // "mp4a" for AAC
    int objectType = 0;      // 2: AAC-LC
    // Stays 0 when no decoder configuration was read or its rate index is 13 or more, so the 44100
    // check fails instead of passing by default.
    int sampleRate = 0;
    int channels = 0;
    // Taken from the track's media header as duration divided by timescale: 132300 units at 44100
    // per second give 3.0. A timescale of 0 leaves it at 0.
    double seconds = 0;
    qint64 mediaBytes = 0;  // the mdat payload
};

// Reads four bytes, most significant first, as MP4 stores its numbers. Each byte goes through
// quint8 because char may be signed, and a byte such as 0x80 would otherwise widen to a negative
// number and spoil the upper bits. The caller must make sure that at + 3 lies inside the array.
quint32 be32(const QByteArray& bytes, qsizetype at)
{
    return (quint32(quint8(bytes[at])) << 24) | (quint32(quint8(bytes[at + 1])) << 16) |
           (quint32(quint8(bytes[at + 2])) << 8) | quint32(quint8(bytes[at + 3]));
}

// Walks the boxes from `begin` to `end`, descending into the containers on
// the way to the sample description.
void readBoxes(const QByteArray& file, qsizetype begin, qsizetype end, Mp4Audio& into)
{
    qsizetype at = begin;
    while (at + 8 <= end) {
        qint64 size = be32(file, at);
        const QByteArray type = file.mid(at + 4, 4);
        qsizetype header = 8;
        // A 32-bit size of 1 means the real size follows the type as 64 bits, which makes the
        // header 16 bytes long. A size of 0 means the box runs to the end of its parent.
        if (size == 1) {
            size = (qint64(be32(file, at + 8)) << 32) | be32(file, at + 12);
            header = 16;
        } else if (size == 0) {
            size = end - at;
        }
        // Ends this level on a damaged size and keeps what was found so far. A size below the
        // header length would put the next step inside the same box, and one past the end would
        // read bytes of another box.
        if (size < header || at + size > end)
            return;
        const qsizetype body = at + header;
        if (type == "ftyp") {
            into.brand = file.mid(body, 4);
        } else if (type == "mdat") {
            // Counts the sound data without the box header, and adds up because a file may hold
            // several such boxes. The bit rate check divides this sum by the duration.
            into.mediaBytes += size - header;
        } else if (type == "moov" || type == "trak" || type == "mdia" || type == "minf" || type == "stbl") {
            readBoxes(file, body, at + size, into);
        } else if (type == "mdhd") {
            const int version = quint8(file[body]);
            // After version and flags (4 bytes) come two timestamps, 4 bytes each in version 0 and
            // 8 bytes each in version 1. The timescale is therefore at body + 12 or body + 20, and
            // the duration right behind it is 32 or 64 bits wide.
            const qsizetype fields = body + 4 + (version == 1 ? 16 : 8);
            const quint32 timescale = be32(file, fields);
            const double duration = version == 1
                                        ? double((qint64(be32(file, fields + 4)) << 32) | be32(file, fields + 8))
                                        : double(be32(file, fields + 4));
            if (timescale > 0)
                into.seconds = duration / timescale;
        } else if (type == "stsd") {
            // Version and flags, the entry count, then the first entry.
            readBoxes(file, body + 8, at + size, into);
        } else if (type == "mp4a") {
            into.sampleEntry = type;
            // The audio sample entry's fixed part is 28 bytes; its boxes follow.
            readBoxes(file, body + 28, at + size, into);
        } else if (type == "esds") {
            // The AudioSpecificConfig is the payload of descriptor tag 5.
            for (qsizetype i = body + 4; i + 2 < at + size; ++i) {
                if (quint8(file[i]) != 0x05)
                    continue;
                qsizetype p = i + 1;
                // The descriptor's length takes one or more bytes, with the high bit set on all
                // but the last. The loop passes the marked ones and the step after it passes the
                // last: in 05 80 80 80 02 12 08, p ends on 12.
                while (p < at + size && (quint8(file[p]) & 0x80))
                    ++p;
                ++p;
                if (p + 2 > at + size)
                    break;
                // Two bytes packed as 5 bits of object type, 4 bits of rate index and 4 bits of
                // channel count, then 3 bits not used here. 0x1208 gives 4616 >> 11 = 2, (4616 >>
                // 7) & 15 = 4, which is 44100 in the table, and (4616 >> 3) & 15 = 1 channel.
                const quint16 config = quint16((quint8(file[p]) << 8) | quint8(file[p + 1]));
                into.objectType = config >> 11;
                static const int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                             22050, 16000, 12000, 11025, 8000,  7350};
                const int index = (config >> 7) & 0x0F;
                into.sampleRate = index < 13 ? kRates[index] : 0;
                into.channels = (config >> 3) & 0x0F;
                // Leaves just the byte search; the walk goes on with the next box.
                break;
            }
        }
        at += size;
    }
}

// Loads the whole file and walks it from the top level. A file that cannot be opened gives an
// empty result, which the brand and format expectations then reject.
Mp4Audio readMp4Audio(const QString& path)
{
    QFile file(path);
    Mp4Audio audio;
    if (!file.open(QIODevice::ReadOnly))
        return audio;
    const QByteArray bytes = file.readAll();
    readBoxes(bytes, 0, bytes.size(), audio);
    return audio;
}

// The module's real recorder whose stop finishes the file and then reports a
// failure, as an encoder that errors at the end would.
class FailingStopRecorder final : public ModuleAudioRecorder {
public:
    FailingStopRecorder() : real_(multimediaModule().openAudioRecorder()) {}
    void start(const QString& path, Format format, Done started) override
    {
        real_->start(path, format, std::move(started));
    }
    // The wrapped recorder really stops first, so the file is finished and the microphone released
    // before the caller hears of an error. The path is passed on unchanged, and the real outcome's
    // text is replaced by a fixed, non-empty one.
    void stop(Stopped stopped) override
    {
        real_->stop(
            [stopped](const QString& path, const QString&) { stopped(path, QStringLiteral("encoder failed")); });
    }
    bool isRecording() const override { return real_->isRecording(); }

private:
    std::unique_ptr<ModuleAudioRecorder> real_;
};

// Shared between a detached start and the test that watches it. The flag is also set after a
// failed start, so a test has to look at the error separately.
struct Started {
    bool done = false;
    std::exception_ptr error;
};

// Both parameters are taken by value, so the coroutine's frame owns the task and a share of the
// result even if the test has already left. The flag is set last: once it is true, the error no
// longer changes.
QCoro::Task<void> watchStart(QCoro::Task<void> task, std::shared_ptr<Started> into)
{
    try {
        co_await std::move(task);
    } catch (...) {
        into->error = std::current_exception();
    }
    into->done = true;
}

// Holds references, so the recorder and the flag must outlive the coroutine; the test that uses it
// waits for the flag before it returns. If the cancel throws, the flag stays false.
QCoro::Task<void> cancelInto(VoiceRecorder& recorder, bool& cancelled)
{
    co_await recorder.cancel();
    cancelled = true;
}

class VoiceRecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // App time stands still until a test advances this clock, which makes tickers and the
        // stopwatch exact. The recorder's sound still arrives in real time.
        setAppClock(clock);
        ASSERT_FALSE(qEnvironmentVariable("PULSE_SERVER").isEmpty()) << "run through ctest: it starts the audio server";
        ASSERT_TRUE(multimediaModule().hasAudioInput()) << "the audio server's microphone is not seen";
    }
    void TearDown() override
    {
        // Runs after failed assertions too, so recordings that a test kept or never got to cancel
        // do not pile up. Removing a path whose file is already gone just returns false.
        for (const QString& path : made)
            QFile::remove(path);
        setAppClock(nullptr);
    }

    // A fresh recording path in the chat media folder, where the app may delete.
    QString newPath()
    {
        // The random part keeps recordings apart, also within one test. The path is noted before a
        // file exists there, so cleanup covers a test that breaks off early.
        const QString path = chatMediaPath(QStringLiteral("voice_") +
                                           QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".m4a"));
        made << path;
        return path;
    }
    // The microphone delivers sound in real time, so a recording of some
    // length takes that long; the event loop runs meanwhile.
    void recordFor(std::chrono::milliseconds length)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        // The limit lies one second above the length, so the elapsed time and not the limit ends
        // the wait: 500 ms may take up to 1.5 s.
        waitUntil([&] { return elapsed.elapsed() >= length.count(); }, length + 1s);
    }
    // A QCoro task begins running as soon as it is called, so start() has already reached its
    // first suspension when this returns. The rest goes on when the event loop turns.
    std::shared_ptr<Started> startDetachedRecording(VoiceRecorder& recorder, const QString& path)
    {
        auto into = std::make_shared<Started>();
        startDetached(watchStart(recorder.start(path), into), QStringLiteral("test"), QStringLiteral("start"));
        return into;
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    QStringList made;
};

}  // namespace

TEST_F(VoiceRecorderTest, RecordsAacLcMonoAt44kHzAndAbout64kbitPerSecondThatTheVoicePlayerPlays)
{
    VoiceRecorder recorder;
    const QString path = newPath();
    runTask(recorder.start(path), kLong);
    EXPECT_TRUE(recorder.isRecording());
    recordFor(3s);
    const std::optional<QString> finished = runTask(recorder.stop(), kLong);
    ASSERT_TRUE(finished);
    // Canonical paths are compared, so a link or another spelling of the folder makes no
    // difference.
    EXPECT_EQ(QFileInfo(*finished).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
    EXPECT_FALSE(recorder.isRecording());

    const Mp4Audio audio = readMp4Audio(path);
    EXPECT_TRUE(audio.brand == "M4A " || audio.brand == "mp42" || audio.brand == "isom") << audio.brand.constData();
    EXPECT_EQ(audio.sampleEntry, QByteArray("mp4a"));
    EXPECT_EQ(audio.objectType, 2) << "AAC-LC";
    EXPECT_EQ(audio.sampleRate, 44100);
    EXPECT_EQ(audio.channels, 1);
    // The three seconds recorded, give or take the pipeline's start.
    ASSERT_GT(audio.seconds, 2.0);
    EXPECT_LT(audio.seconds, 4.0);
    // Payload bytes times 8 over the duration: 24000 bytes in 3 s are 64000 bit/s, and 51200 to
    // 76800 is accepted. The fatal check on the duration above also keeps this from dividing by
    // zero.
    const double bitRate = audio.mediaBytes * 8 / audio.seconds;
    EXPECT_GT(bitRate, 64000 * 0.8) << bitRate;
    EXPECT_LT(bitRate, 64000 * 1.2) << bitRate;

    // The voice player of the chats plays the file as the sender's pending
    // recording, "audio/mp4", to its end.
    const AudioSource source = audioSourceOf(path);
    EXPECT_TRUE(source.isLocal());
    EXPECT_EQ(source.mimeType, QStringLiteral("audio/mp4"));
    ModuleVoiceAudioPlayer player;
    // Connected before playback begins, so the completion signal cannot be missed.
    QSignalSpy completed(&player, &VoiceAudioPlayer::completed);
    runTask(player.setSource(source), kLong);
    runTask(player.resume(), kLong);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_TRUE(waitUntil([&] { return completed.count() > 0; }, kLong));
    runTask(player.stop());
}

TEST_F(VoiceRecorderTest, StopAnswersThePathOnceAndCancelLeavesNoFile)
{
    VoiceRecorder recorder;
    // Nothing records: stop answers none and cancel does nothing.
    EXPECT_EQ(runTask(recorder.stop(), kLong), std::nullopt);
    runTask(recorder.cancel(), kLong);

    const QString kept = newPath();
    runTask(recorder.start(kept), kLong);
    // The refused start must not disturb the running recording: the stop below still answers the
    // first path.
    EXPECT_THROW(runTask(recorder.start(newPath()), kLong), VoiceRecorderError) << "one recording at a time";
    recordFor(500ms);
    EXPECT_EQ(runTask(recorder.stop(), kLong), std::optional<QString>(kept));
    EXPECT_EQ(runTask(recorder.stop(), kLong), std::nullopt) << "a second stop has nothing to finish";
    EXPECT_TRUE(QFileInfo(kept).isFile());

    // The same recorder records again, and a cancel discards that file.
    const QString discarded = newPath();
    runTask(recorder.start(discarded), kLong);
    recordFor(500ms);
    runTask(recorder.cancel(), kLong);
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(QFileInfo::exists(discarded));
    EXPECT_TRUE(QFileInfo(kept).isFile()) << "the finished recording is left alone";
}

TEST_F(VoiceRecorderTest, CancellingWhileTheRecorderStartsLeavesNoFile)
{
    // Straight on the recorder, and through the chat screen's discard while
    // its state says the start is under way.
    for (const bool throughTheScreen : {false, true}) {
        SCOPED_TRACE(throughTheScreen ? "cancelVoiceRecording" : "VoiceRecorder::cancel");
        auto recorder = std::make_shared<VoiceRecorder>();
        const QString path = newPath();
        const auto started = startDetachedRecording(*recorder, path);
        // Checked before the event loop turns again. Were the start already over here, the cancel
        // below would test an ordinary recording and not the start.
        ASSERT_FALSE(started->done) << "the start waits for the recorder";
        if (throughTheScreen) {
            // Set by hand to what the screen holds during a start: pressed and starting, the path
            // known, recording still false.
            VoiceRecordingState state(clock.get());
            state.pressed = true;
            state.starting = true;
            state.filePath = path;
            runTask(cancelVoiceRecording(state, recorder), kLong);
            EXPECT_FALSE(state.starting);
            EXPECT_FALSE(state.filePath);
        } else {
            runTask(recorder->cancel(), kLong);
        }
        ASSERT_TRUE(waitUntil([&] { return started->done; }, kLong));
        EXPECT_FALSE(started->error) << "the start itself succeeded";
        EXPECT_FALSE(recorder->isRecording());
        // Lets late events of the start run first, since one of them could still create the file
        // after the cancel.
        drainEvents();
        EXPECT_FALSE(QFileInfo::exists(path));
    }
}

TEST_F(VoiceRecorderTest, AStartThatCannotWriteFailsAndLeavesTheRecorderFree)
{
    VoiceRecorder recorder;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A file where the recording's folder should be.
    QFile blocker(folder.filePath(QStringLiteral("taken")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // "taken" is a plain file, so no folder of that name can be made and the start has to fail.
    // The second start on the same recorder then shows that the failure left nothing behind that
    // blocks it.
    EXPECT_THROW(runTask(recorder.start(folder.filePath(QStringLiteral("taken/voice.m4a"))), kLong),
                 VoiceRecorderError);
    EXPECT_FALSE(recorder.isRecording());

    const QString path = newPath();
    runTask(recorder.start(path), kLong);
    EXPECT_TRUE(recorder.isRecording());
    runTask(recorder.cancel(), kLong);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(VoiceRecorderTest, TheFolderIsMadeAndTheCancelledFileRemovedOnThePoolInTheirOrder)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString folder = base.filePath(QStringLiteral("new/voice"));
    const QString path = folder + QStringLiteral("/voice.m4a");
    VoiceRecorder recorder;
    std::shared_ptr<Started> started;
    {
        // Work given to the pool waits while this object lives. The end of the block releases it,
        // so the checks inside see the state before the folder is made and the ones after it the
        // state once it exists.
        HeldThreadPool held;
        started = startDetachedRecording(recorder, path);
        // The UI thread turns on while the folder waits for the pool; the
        // recorder starts only once it is made.
        waitUntil([] { return false; }, 300ms);
        EXPECT_FALSE(QFileInfo::exists(folder)) << "the folder is made on the pool";
        EXPECT_FALSE(started->done);
        EXPECT_FALSE(recorder.isRecording());
    }
    ASSERT_TRUE(waitUntil([&] { return started->done; }, kLong));
    ASSERT_FALSE(started->error);
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    recordFor(300ms);

    bool cancelled = false;
    {
        HeldThreadPool held;
        startDetached(cancelInto(recorder, cancelled), QStringLiteral("test"), QStringLiteral("cancel"));
        // The recording stops meanwhile; the removal waits for the pool, and
        // the cancel ends only after it.
        waitUntil([&] { return !recorder.isRecording(); }, kLong);
        waitUntil([] { return false; }, 300ms);
        EXPECT_FALSE(cancelled);
        EXPECT_TRUE(QFileInfo(path).isFile());
    }
    ASSERT_TRUE(waitUntil([&] { return cancelled; }, kLong));
    EXPECT_FALSE(QFileInfo::exists(path)) << "gone when the cancel ends";
}

TEST_F(VoiceRecorderTest, ARecorderThatFailsToStopStillLosesItsFile)
{
    // The failing recorder is handed in through the constructor. stopRecorderAndDelete must
    // swallow its error and still delete: runTask passes exceptions on, so a leak would fail the
    // test here.
    auto recorder = std::make_shared<VoiceRecorder>(std::make_unique<FailingStopRecorder>());
    const QString path = newPath();
    runTask(recorder->start(path), kLong);
    recordFor(500ms);
    runTask(stopRecorderAndDelete(recorder, path), kLong);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(recorder->isRecording());

    // Straight on the recorder the failure is reported.
    const QString second = newPath();
    runTask(recorder->start(second), kLong);
    // The file of this failed stop is not looked at; TearDown removes it.
    EXPECT_THROW(runTask(recorder->stop(), kLong), VoiceRecorderError);
}

TEST_F(VoiceRecorderTest, CancellingARecordingResetsTheScreensStateAndDeletesTheFile)
{
    auto recorder = std::make_shared<VoiceRecorder>();
    const QString path = newPath();
    runTask(recorder->start(path), kLong);
    recordFor(500ms);

    // Everything a recording can leave set is given a value other than its reset one, so a field
    // the cancel forgets shows up below.
    VoiceRecordingState state(clock.get());
    state.pressed = true;
    state.recording = true;
    state.overCancel = true;
    state.stopping = true;
    state.generation = 4;
    state.filePath = path;
    state.elapsed = 5s;
    state.startStopwatch();
    int ticks = 0;
    state.elapsedTicker = clock->start(100ms, [&] { ++ticks; });
    state.sizeTicker = clock->start(250ms, [&] { ++ticks; });
    // Created after the fields are set, so it counts just the notifications of the cancel itself.
    QSignalSpy changed(&state, &VoiceRecordingState::changed);

    runTask(cancelVoiceRecording(state, recorder), kLong);
    EXPECT_FALSE(state.pressed);
    // Raised by one, 4 to 5, and not reset like the fields around it.
    EXPECT_EQ(state.generation, 5);
    EXPECT_FALSE(state.recording);
    EXPECT_FALSE(state.starting);
    EXPECT_FALSE(state.overCancel);
    EXPECT_FALSE(state.stopping);
    EXPECT_FALSE(state.filePath);
    EXPECT_EQ(state.elapsed, 0ms);
    EXPECT_FALSE(state.elapsedTicker);
    EXPECT_FALSE(state.sizeTicker);
    // One second is past both periods, 100 ms and 250 ms, so a ticker that survived would have
    // raised the count. The stopwatch reading 0 afterwards shows that it is stopped as well as
    // cleared.
    clock->advance(1s);
    EXPECT_EQ(state.stopwatchElapsed(), 0ms) << "the stopwatch is reset";
    EXPECT_EQ(ticks, 0) << "both timers are cancelled";
    EXPECT_GE(changed.count(), 1);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_FALSE(QFileInfo::exists(path));
}

// With nothing recording, the cancel must leave the running ticker, the stopwatch and the elapsed
// time alone and emit no change signal, though the hold ends and the generation goes from 7 to 8.
TEST_F(VoiceRecorderTest, CancellingOnAScreenThatRecordsNothingChangesOnlyTheHoldAndTheGeneration)
{
    // Without a recorder (the screen never made one) and with an idle one.
    for (const bool withRecorder : {false, true}) {
        SCOPED_TRACE(withRecorder ? "idle recorder" : "no recorder");
        std::shared_ptr<VoiceRecorder> recorder;
        if (withRecorder)
            recorder = std::make_shared<VoiceRecorder>();
        VoiceRecordingState state(clock.get());
        state.pressed = true;
        state.overCancel = true;
        state.sizeCheckBusy = true;
        state.generation = 7;
        state.elapsed = 3s;
        state.startStopwatch();
        bool ticked = false;
        state.elapsedTicker = clock->start(100ms, [&] { ticked = true; });
        QSignalSpy changed(&state, &VoiceRecordingState::changed);

        runTask(cancelVoiceRecording(state, recorder), kLong);
        EXPECT_FALSE(state.pressed);
        EXPECT_EQ(state.generation, 8);
        // Everything else stays as it was.
        EXPECT_TRUE(state.overCancel);
        EXPECT_TRUE(state.sizeCheckBusy);
        EXPECT_FALSE(state.recording || state.starting || state.stopping);
        EXPECT_EQ(state.elapsed, 3s);
        EXPECT_TRUE(state.elapsedTicker);
        // Exactly one ticker period: the callback is due, and the stopwatch, started at the same
        // app time, reads the same 100 ms. state.elapsed stays at 3 s because this callback sets
        // nothing but its flag.
        clock->advance(100ms);
        EXPECT_TRUE(ticked);
        EXPECT_EQ(state.stopwatchElapsed(), 100ms);
        EXPECT_EQ(changed.count(), 0);
    }
}

TEST_F(VoiceRecorderTest, DeletingLeavesFilesOutsideTheAppsFoldersAndMissingFilesAlone)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString foreign = elsewhere.filePath(QStringLiteral("voice.m4a"));
    QFile file(foreign);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not ours");
    file.close();
    // Without a recorder there is nothing to stop, so what is tested is the deletion alone. The
    // two calls further down, with a path that has no file and with no path, must end without an
    // exception.
    runTask(stopRecorderAndDelete(nullptr, foreign));
    EXPECT_TRUE(QFileInfo::exists(foreign)) << "only the app's own temporary files are deleted";
    runTask(stopRecorderAndDelete(nullptr, newPath()));
    runTask(stopRecorderAndDelete(nullptr, std::nullopt));
}

TEST_F(VoiceRecorderTest, EachChatScreenGetsARecorderOfItsOwnFromTheWiring)
{
    registerMediaServices();
    auto& locator = ServiceLocator::instance();
    const auto first = locator.get<VoiceRecorder>();
    const auto second = locator.get<VoiceRecorder>();
    ASSERT_TRUE(first && second);
    // Two requests must give two objects. With a shared one, the second start below would be
    // refused, as a recorder takes one recording at a time.
    EXPECT_NE(first, second);
    // The two record side by side into their own files.
    const QString a = newPath();
    const QString b = newPath();
    runTask(first->start(a), kLong);
    runTask(second->start(b), kLong);
    recordFor(300ms);
    EXPECT_EQ(runTask(first->stop(), kLong), std::optional<QString>(a));
    // Cancelled after the first has stopped, to show that it removes its own file and leaves the
    // finished one in place.
    runTask(second->cancel(), kLong);
    EXPECT_TRUE(QFileInfo(a).isFile());
    EXPECT_FALSE(QFileInfo::exists(b));
    // The locator is one instance for the whole process, so what was registered here should not
    // reach later tests.
    locator.reset();
}
