// The caller's tones on the multimedia module's real player, into the test
// audio server's null sink: the ring-back loops until stopped, the
// unavailable tone plays once and its player is released; the module opens
// on a worker, and what is asked for meanwhile plays once it is open; the
// connected click plays and ends.

#include "lib/app/multimedia/multimedia_module.h"
#include "lib/base/detached_task.h"
#include "lib/calls/call_waiting_tone.h"
#include "tests/support/held_thread_pool.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

#include "embedding/asset_bundle.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace quillo {
namespace {

using testing::HeldThreadPool;
using testing::LogCapture;
using testing::runTask;
using testing::waitUntil;

class CallWaitingToneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so without the audio
        // server no tone is ever started.
        ASSERT_FALSE(qEnvironmentVariable("PULSE_SERVER").isEmpty()) << "run through ctest: it starts the audio server";
        // The asset root is global and one test points it at a missing folder, so it is set again
        // before each test.
        embedding::AssetBundle::setRoot(QStringLiteral(QUILLO_SOURCE_DIR));
    }
};

// Follows one player through its life: play creates it, a second play keeps it, stop silences it
// but leaves it in place, and only dispose takes it away.
TEST_F(CallWaitingToneTest, TheRingBackLoopsUntilStopped)
{
    // Declared before the tone and therefore destroyed after it, so the capture is in place for as
    // long as the tone exists.
    LogCapture log;
    CallWaitingTone tone;
    runTask(tone.play());
    ASSERT_TRUE(tone.isPlaying());
    ASSERT_NE(tone.player(), nullptr);
    // Kept to compare by address later: an equal pointer shows that the second play did not put a
    // new player in place of the first.
    const ModuleAudioPlayer* player = tone.player();
    runTask(tone.play());
    EXPECT_EQ(tone.player(), player) << "a second play while playing does nothing";
    // isPlaying() already holds once play() has finished, but the player reaches its playing state
    // in its own time, so that is waited for separately.
    ASSERT_TRUE(
        waitUntil([&] { return player->state() == ModuleAudioPlayer::State::playing; }, std::chrono::seconds(10)));
    // The tone file lasts 3 s; past its end it plays on.
    QElapsedTimer elapsed;
    elapsed.start();
    bool stoppedEarly = false;
    // The result of the wait is not used; it only keeps events running for a little over 4 s, past
    // the end of the 3 s file. The flag latches, so a stop seen at any poll counts even if the
    // player is playing again at the next. The 6 s limit only has to be longer than the 4 s.
    waitUntil(
        [&] {
            stoppedEarly = stoppedEarly || player->state() != ModuleAudioPlayer::State::playing;
            return elapsed.elapsed() > 4000;
        },
        std::chrono::seconds(6));
    EXPECT_FALSE(stoppedEarly) << "it stopped at the end of the file instead of looping";
    EXPECT_TRUE(tone.isPlaying());

    runTask(tone.stop());
    EXPECT_FALSE(tone.isPlaying());
    // The player may report the stop later than isPlaying() does. The pointer is still good here,
    // as the player is given up only by dispose below.
    EXPECT_TRUE(waitUntil([&] { return player->state() == ModuleAudioPlayer::State::stopped; }));
    runTask(tone.dispose());
    EXPECT_EQ(tone.player(), nullptr);
    EXPECT_TRUE(log.startingWith("[CallWaitingTone]").isEmpty()) << log.lines().join('\n').toStdString();
}

TEST_F(CallWaitingToneTest, TheUnavailableTonePlaysOnceAndReleasesItsPlayer)
{
    LogCapture log;
    CallWaitingTone tone;
    runTask(tone.playUnavailable());
    // playUnavailable() finishes once the tone has begun, not when it is over, so its player is
    // still counted here.
    EXPECT_EQ(tone.unavailablePlayers(), 1);
    EXPECT_FALSE(tone.isPlaying()) << "the ring-back stays off";
    // 1.4 s of tone, then the player goes.
    EXPECT_TRUE(waitUntil([&] { return tone.unavailablePlayers() == 0; }, std::chrono::seconds(10)));
    EXPECT_TRUE(log.startingWith("[CallWaitingTone]").isEmpty()) << log.lines().join('\n').toStdString();
}

TEST_F(CallWaitingToneTest, AMissingToneIsLoggedAndItsPlayerReleased)
{
    // Only the tone files are missing; the multimedia module itself opens. Failures therefore come
    // from the player, after the call has been made.
    embedding::AssetBundle::setRoot(QStringLiteral(QUILLO_SOURCE_DIR "/no-such-bundle"));
    LogCapture log;
    CallWaitingTone tone;
    runTask(tone.playUnavailable());
    EXPECT_TRUE(waitUntil([&] { return tone.unavailablePlayers() == 0; }, std::chrono::seconds(10)));
    // Exactly one line: a failure reported twice would fail the test just as a silent one would.
    EXPECT_EQ(log.startingWith("[CallWaitingTone] playUnavailable failed: ").size(), 1);
    runTask(tone.play());
    // The ring-back may count as playing until the player reports that the file is missing, so the
    // change to false is waited for.
    EXPECT_TRUE(waitUntil([&] { return !tone.isPlaying(); }, std::chrono::seconds(10)));
    EXPECT_EQ(log.startingWith("[CallWaitingTone] play failed: ").size(), 1);
}

// Each tone is given a different order of requests while the module cannot open, and the last
// request must decide. For example play, stop, play ends in playing, while play, stop ends with no
// player at all.
TEST_F(CallWaitingToneTest, TonesAskedForWhileTheModuleOpensPlayOnceItIsOpenUnlessStoppedOrGone)
{
    LogCapture log;
    // A loader of its own, so that its first opening is this test's; the
    // opening waits behind the held pool.
    MultimediaModuleLoader loader;
    HeldThreadPool held;
    // The tones share one loader, which is declared first and so outlives them.
    CallWaitingTone ringing(&loader);
    CallWaitingTone stopped(&loader);
    CallWaitingTone restarted(&loader);
    CallWaitingTone disposed(&loader);
    CallWaitingTone unavailable(&loader);
    // Held by pointer, unlike the others, so that it can be destroyed in the middle of the test.
    auto gone = std::make_unique<CallWaitingTone>(&loader);
    const QString tag = QStringLiteral("test");
    // These requests are started without waiting. Waiting for one here would never end, because
    // the module opens only after held.release(), which this same thread calls further down.
    startDetached(ringing.play(), tag, QStringLiteral("play"));
    startDetached(ringing.play(), tag, QStringLiteral("second play"));
    startDetached(stopped.play(), tag, QStringLiteral("play"));
    startDetached(stopped.stop(), tag, QStringLiteral("stop"));
    startDetached(restarted.play(), tag, QStringLiteral("play"));
    startDetached(restarted.stop(), tag, QStringLiteral("stop"));
    // The first play is still waiting when this one is asked for, so the stop in between must
    // cancel the earlier request without cancelling this one.
    startDetached(restarted.play(), tag, QStringLiteral("play again"));
    startDetached(disposed.play(), tag, QStringLiteral("play"));
    startDetached(disposed.dispose(), tag, QStringLiteral("dispose"));
    startDetached(unavailable.playUnavailable(), tag, QStringLiteral("unavailable"));
    startDetached(gone->play(), tag, QStringLiteral("play"));
    startDetached(gone->playUnavailable(), tag, QStringLiteral("unavailable"));

    // The UI thread turns on while the module waits for the pool.
    waitUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_FALSE(loader.isLoaded()) << "the module opens on the pool, not on the UI thread";
    EXPECT_EQ(ringing.player(), nullptr);
    // isPlaying() tells what was asked for, not what is heard: it is true here although no player
    // exists yet.
    EXPECT_TRUE(ringing.isPlaying()) << "asked for";
    EXPECT_EQ(unavailable.unavailablePlayers(), 0);
    // Both of its requests are still waiting for the module at this point. They have to end
    // without their owner, as the wait for zero running tasks below also requires.
    gone.reset();

    held.release();
    // With no detached task left, every request has been settled and the states read below will
    // not change through a late one.
    ASSERT_TRUE(waitUntil([&] { return runningDetachedTasks() == 0; }, std::chrono::seconds(10)));
    ASSERT_TRUE(loader.isLoaded());
    struct Case {
        const char* name;
        // A reference, so each row reads the state of the tone itself at the time of the check.
        const CallWaitingTone& tone;
        bool plays;
    };
    const Case cases[] = {
        {"asked for twice", ringing, true},
        {"stopped meanwhile", stopped, false},
        {"stopped and asked for again", restarted, true},
        {"disposed meanwhile", disposed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.tone.isPlaying(), c.plays);
        // A tone that was stopped or disposed while waiting must not even have created a player,
        // which is more than being silent.
        if (!c.plays) {
            EXPECT_EQ(c.tone.player(), nullptr);
            continue;
        }
        ASSERT_NE(c.tone.player(), nullptr);
        const ModuleAudioPlayer* player = c.tone.player();
        EXPECT_TRUE(
            waitUntil([&] { return player->state() == ModuleAudioPlayer::State::playing; }, std::chrono::seconds(10)));
    }
    EXPECT_EQ(unavailable.unavailablePlayers(), 1) << "the unavailable tone plays once the module is open";
    EXPECT_TRUE(waitUntil([&] { return unavailable.unavailablePlayers() == 0; }, std::chrono::seconds(10)));
    // Only these two still loop; the others were stopped, disposed, destroyed or have run out.
    runTask(ringing.dispose());
    runTask(restarted.dispose());
    EXPECT_TRUE(log.startingWith("[CallWaitingTone]").isEmpty()) << log.lines().join('\n').toStdString();
}

// The failure is logged and the task ends normally, so callers need not handle an error from
// play() or playUnavailable().
TEST_F(CallWaitingToneTest, AModuleThatCannotBeOpenedIsLoggedAndPlaysNothing)
{
    LogCapture log;
    MultimediaModuleLoader missing(QStringLiteral(QUILLO_SOURCE_DIR "/no-such-module.so"));
    CallWaitingTone tone(&missing);
    runTask(tone.play());
    EXPECT_FALSE(tone.isPlaying());
    EXPECT_EQ(tone.player(), nullptr);
    runTask(tone.playUnavailable());
    EXPECT_EQ(tone.unavailablePlayers(), 0);
    // Counted before the third request below, which would add a line of its own.
    EXPECT_EQ(log.startingWith("[CallWaitingTone] play failed: ").size(), 1);
    EXPECT_EQ(log.startingWith("[CallWaitingTone] playUnavailable failed: ").size(), 1);
    runTask(tone.play());
    EXPECT_FALSE(tone.isPlaying()) << "a later play fails the same way";
}

// The click of a call becoming connected: a short sound of its own, played
// and released without a failure; two at once both finish.
TEST_F(CallWaitingToneTest, TheConnectedClickPlaysAndEnds)
{
    LogCapture log;
    // Measures both clicks together, from before the first is asked for until the second has
    // ended.
    QElapsedTimer elapsed;
    elapsed.start();
    // Both are asked for before either is waited on, so that they overlap.
    auto first = playClickSound();
    auto second = playClickSound();
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_LT(elapsed.elapsed(), 5000);
    EXPECT_TRUE(log.startingWith("[ClickSound]").isEmpty()) << log.lines().join('\n').toStdString();
}

}  // namespace
}  // namespace quillo
