// Voice playback on Qt Multimedia's player with audio made at test time and
// served through the reference server's signed URLs: one message at a time,
// pause and resume, the preparing tap, stale starts in both orders, the
// sources of sent, pending and cached messages, the damaged cached file, the
// stop when the app leaves the foreground; the played marks per account; a
// stream stopped, played again and its player closed at once.
#include "lib/app/toast_controller.h"
#include "lib/base/app_preferences.h"
#include "lib/base/detached_task.h"
#include "lib/media/voice_playback_controller.h"
#include "lib/media/voice_played_marks.h"
#include "tests/media/media_playback_world.h"
#include "tests/support/screen_support.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QSignalSpy>

using namespace quillo;
using namespace quillo::testing;
using namespace std::chrono_literals;

namespace {

// The limit for waits on real loading, playing and downloading; a wait ends earlier when its
// condition holds.
constexpr auto kLong = std::chrono::seconds(20);

// The real player, able to hold a call after it did its work until the test
// opens that call's gate: "load:<location>", "resume:<location>", "stop".
class GatedVoicePlayer : public VoiceAudioPlayer {
public:
    // The controller is connected to this wrapper and not to the real player, so the signals have
    // to be passed on. Without that it would not learn that a recording has ended.
    GatedVoicePlayer()
    {
        connect(&real, &VoiceAudioPlayer::completed, this, &VoiceAudioPlayer::completed);
        connect(&real, &VoiceAudioPlayer::stateChanged, this, &VoiceAudioPlayer::stateChanged);
    }
    // Arms the gate for the next call of that name. It has to be closed before that call gets
    // there, since a call that finds no gate goes straight through.
    void close(const QString& gate) { gates.insert(gate, Completer<void>()); }
    // Works in both states of a gate: one that no call has reached is removed, so a later call
    // passes, and one that holds a call lets it go. Opening an unknown gate does nothing.
    void open(const QString& gate)
    {
        if (const auto found = gates.find(gate); found != gates.end()) {
            // The completer is copied and its entry erased before complete(), because completing
            // can resume the waiting coroutine, and that code may change these tables. The copies
            // share one state, so completing this one wakes the call that awaits another.
            Completer<void> waiting = *found;
            gates.erase(found);
            waiting.complete();
        }
        if (const auto found = passing.find(gate); found != passing.end()) {
            Completer<void> waiting = *found;
            passing.erase(found);
            waiting.complete();
        }
    }
    // True from the moment a call waits at the gate until that call has resumed. Tests wait for
    // this before they take the next step, which makes the order of two overlapping starts
    // certain.
    bool holding(const QString& gate) const { return held.contains(gate); }

    QCoro::Task<void> stop() override
    {
        // The real player stops first and the gate comes after it: while the gate holds, the sound
        // is already off but the caller still believes that the stop is running.
        auto stopping = real.stop();
        co_await std::move(stopping);
        const QString gate = QStringLiteral("stop");
        co_await pass(gate);
    }
    QCoro::Task<void> setVolume(double volume) override { return real.setVolume(volume); }
    QCoro::Task<void> setSource(AudioSource source) override
    {
        // Set before the load, so it names the source asked for last, even when its load is still
        // held or fails.
        location = source.location;
        auto loading = real.setSource(source);
        co_await std::move(loading);
        const QString gate = QStringLiteral("load:") + source.location;
        co_await pass(gate);
    }
    QCoro::Task<void> resume() override
    {
        // The name is built before the await. A newer start may change location while this resume
        // is suspended, and the older call would then look for the newer one's gate.
        const QString gate = QStringLiteral("resume:") + location;
        auto resuming = real.resume();
        co_await std::move(resuming);
        co_await pass(gate);
    }
    QCoro::Task<void> pause() override { return real.pause(); }
    bool isPlaying() const override { return real.isPlaying(); }

    ModuleVoiceAudioPlayer real;
    QString location;
    // Armed gates that no call has reached yet.
    QHash<QString, Completer<void>> gates;
    // The gates a call waits at.
    QHash<QString, Completer<void>> passing;
    // The names behind holding(). An entry stays until the held coroutine has run on, a little
    // longer than its entry in passing.
    QSet<QString> held;

private:
    // The name is taken by value, so the coroutine keeps its own copy across the wait and can
    // still remove it from held afterwards.
    QCoro::Task<void> pass(QString gate)
    {
        // A gate holds one call: the first that comes.
        const auto found = gates.find(gate);
        if (found == gates.end())
            co_return;
        // Copied before the erase, which makes the iterator invalid.
        const Completer<void> waiting = *found;
        // The gate is used up on arrival, so a second call of the same name passes. With "stop"
        // closed, one start can be held there while another start's stop goes through.
        gates.erase(found);
        passing.insert(gate, waiting);
        // Entered before the wait begins, so a test that sees holding() return true can open the
        // gate and be sure to find the call in passing.
        held.insert(gate);
        co_await waiting.future();
        held.remove(gate);
    }
};

// The result of a toggle that runs in the background. Once done is true, either outcome or error
// is set. The coroutine and the test share it, so it outlives whichever lets go first.
struct Toggled {
    bool done = false;
    std::optional<VoicePlaybackOutcome> outcome;
    std::exception_ptr error;
};

// Takes over a running toggle and records how it ends. A failure is kept in error, so it does not
// leave the detached task as an exception.
QCoro::Task<void> watchToggle(QCoro::Task<VoicePlaybackOutcome> task, std::shared_ptr<Toggled> into)
{
    try {
        into->outcome = co_await std::move(task);
    } catch (...) {
        into->error = std::current_exception();
    }
    // Set last, after the outcome or the error, so whoever waits for done finds the result
    // complete.
    into->done = true;
}

class CountingStorage : public SettingsFilePreferenceStorage {
public:
    using SettingsFilePreferenceStorage::SettingsFilePreferenceStorage;
    QCoro::Task<bool> write(QString key, QVariant value) override
    {
        // Counted before the write is handed on, so a write that fails counts too. The tests use
        // this to show that no write was even tried.
        ++writes;
        return SettingsFilePreferenceStorage::write(std::move(key), std::move(value));
    }
    int writes = 0;
};

// Runs the real controller on the gated player, with the base fixture's cache and lifecycle. Tests
// either wait for a toggle or start one in the background and steer it through the gates.
class VoicePlaybackTest : public MediaPlaybackTest {
protected:
    void SetUp() override
    {
        MediaPlaybackTest::SetUp();
        first = media.path() + QStringLiteral("/first.m4a");
        second = media.path() + QStringLiteral("/second.m4a");
        ASSERT_TRUE(makeTestAudio(first, 3.0));
        ASSERT_TRUE(makeTestAudio(second, 3.0));
        auto gated = std::make_unique<GatedVoicePlayer>();
        // The controller takes ownership of the player below. This plain pointer is valid only as
        // long as the controller lives, so TearDown uses it before the controller is released.
        player = gated.get();
        VoicePlaybackOptions options;
        options.lifecycle = &lifecycle;
        controller = std::make_shared<VoicePlaybackController>(cache, std::move(gated), options);
    }
    void TearDown() override
    {
        // Gates still armed are dropped first, otherwise the controller's stop below could be held
        // at one and never end.
        player->gates.clear();
        // keys() returns a list of its own, so open() may erase entries of passing during the
        // loop.
        for (const QString& gate : player->passing.keys())
            player->open(gate);
        // The clear ends downloads that the server holds.
        runTask(cache->clear());
        runTask(controller->stop());
        // Background toggles must have ended before the controller goes, also those a test started
        // and did not wait for. A test that fails half way leaves such toggles behind as well.
        for (const auto& toggle : toggles)
            EXPECT_TRUE(waitUntil([&] { return toggle->done; }, kLong));
        // Released before the base TearDown because the controller works on that fixture's cache
        // and lifecycle.
        controller.reset();
        MediaPlaybackTest::TearDown();
    }

    // Stores the file on the server under an attachment of its own, so two messages made from the
    // same recording have separate downloads, cache entries and pins.
    ChatMessage voice(const QString& path)
    {
        const QString id = storedFileFrom(path, QStringLiteral("audio/mp4"));
        return attachmentMessage(id, QStringLiteral("VOICE"), QStringLiteral("audio/mp4"));
    }
    // Returns while the toggle may still be running, for tests that act in the middle of a start.
    // The result is also kept in toggles so that TearDown can wait for it.
    std::shared_ptr<Toggled> startToggle(const ChatMessage& message)
    {
        auto into = std::make_shared<Toggled>();
        toggles.push_back(into);
        startDetached(watchToggle(controller->toggle(message), into), QStringLiteral("test"), QStringLiteral("toggle"));
        return into;
    }
    // Waits for the end, and a failure of the toggle reaches the test as an exception.
    VoicePlaybackOutcome toggle(const ChatMessage& message) { return runTask(controller->toggle(message), kLong); }
    bool finished(const std::shared_ptr<Toggled>& toggled)
    {
        return waitUntil([&] { return toggled->done; }, kLong);
    }

    QString first;
    QString second;
    GatedVoicePlayer* player = nullptr;
    std::shared_ptr<VoicePlaybackController> controller;
    std::vector<std::shared_ptr<Toggled>> toggles;
};

}  // namespace

TEST_F(VoicePlaybackTest, ASecondMessageStopsTheFirstAndATapPausesAndResumes)
{
    const ChatMessage a = voice(first);
    const ChatMessage b = voice(second);
    QSignalSpy changes(controller.get(), &VoicePlaybackController::changed);

    // A complete first start: the recording is downloaded, its cached file is pinned, and the
    // player plays from that file. The pin keeps the cache from removing the file while it is in
    // use.
    EXPECT_EQ(toggle(a), VoicePlaybackOutcome::started);
    EXPECT_TRUE(controller->isPlaying(a));
    EXPECT_FALSE(controller->isLoading(a));
    EXPECT_EQ(controller->pinnedAttachmentId(), a->attachmentId());
    EXPECT_EQ(cache->pinCount(*a->attachmentId()), 1) << "the file that plays is pinned";
    EXPECT_EQ(downloadsOf(*a->attachmentId()), 1) << "downloaded into the cache first";

    EXPECT_EQ(toggle(b), VoicePlaybackOutcome::started);
    EXPECT_FALSE(controller->isPlaying(a)) << "the first returns to idle";
    EXPECT_FALSE(controller->isLoading(a));
    EXPECT_TRUE(controller->isPlaying(b));
    // The pin moves with the playback: the count of the first goes back to 0 as the second reaches
    // 1, so a start that replaces another leaves no pin behind.
    EXPECT_EQ(cache->pinCount(*a->attachmentId()), 0);
    EXPECT_EQ(cache->pinCount(*b->attachmentId()), 1);

    EXPECT_EQ(toggle(b), VoicePlaybackOutcome::paused);
    EXPECT_FALSE(controller->isPlaying(b));
    EXPECT_EQ(controller->currentKey(), b->attachmentId()) << "paused, not idle";
    EXPECT_EQ(toggle(b), VoicePlaybackOutcome::resumed);
    EXPECT_TRUE(controller->isPlaying(b));
    // A lower bound, since the test does not fix how many signals a step sends.
    EXPECT_GE(changes.count(), 6);

    // A tap while the audio is being prepared changes nothing.
    const ChatMessage c = voice(first);
    // The server holds this download, which keeps the message in its loading state long enough to
    // tap it again.
    stallDownload(*c->attachmentId(), 64);
    const auto preparing = startToggle(c);
    ASSERT_TRUE(waitUntil([&] { return controller->isLoading(c); }));
    EXPECT_FALSE(controller->isPlaying(b)) << "a start stops what played";
    // The second tap neither pauses nor restarts: the message stays the one being loaded until the
    // stop below.
    EXPECT_EQ(toggle(c), VoicePlaybackOutcome::unchanged);
    // Ends a start whose download is still held. The toggle in preparing is not waited for here;
    // TearDown does that.
    runTask(controller->stop());
    EXPECT_FALSE(controller->isLoading(c));
    EXPECT_EQ(controller->pinnedAttachmentId(), std::nullopt);
    EXPECT_EQ(cache->pinCount(*b->attachmentId()), 0) << "the stop releases the pin";
}

TEST_F(VoicePlaybackTest, AStaleStartNeverKeepsPlayingAndLeavesANewerSourceAlone)
{
    const ChatMessage a = voice(first);
    const ChatMessage b = voice(second);
    // Both files are cached beforehand. No download then delays a start, and the paths, which are
    // part of the gate names, are known before the toggles begin.
    runTask(cache->fetch(attachmentDownloadRequestOf(a), AttachmentCachePriority::foreground));
    runTask(cache->fetch(attachmentDownloadRequestOf(b), AttachmentCachePriority::foreground));
    const QString pathA = cache->cachedEntry(*a->attachmentId())->path;
    const QString pathB = cache->cachedEntry(*b->attachmentId())->path;

    {
        SCOPED_TRACE("the stale start's load ends after the newer start stopped the player");
        player->close(QStringLiteral("load:") + pathA);
        const auto older = startToggle(a);
        ASSERT_TRUE(waitUntil([&] { return player->holding(QStringLiteral("load:") + pathA); }, kLong));
        // Closed only now that the older start waits at its load. The stop that arrives at this
        // gate is then the newer start's; closed earlier, it could have caught one made by the
        // older start.
        player->close(QStringLiteral("stop"));
        const auto newer = startToggle(b);
        ASSERT_TRUE(waitUntil([&] { return player->holding(QStringLiteral("stop")); }));
        // The older load returns while the newer start is still inside its stop. The older one has
        // to notice that it was replaced and give up before it calls resume, or it would play over
        // the newer message.
        player->open(QStringLiteral("load:") + pathA);
        ASSERT_TRUE(finished(older));
        EXPECT_EQ(older->outcome, VoicePlaybackOutcome::unchanged);
        EXPECT_FALSE(player->isPlaying()) << "the stale start does not begin to play";
        player->open(QStringLiteral("stop"));
        ASSERT_TRUE(finished(newer));
        EXPECT_EQ(newer->outcome, VoicePlaybackOutcome::started);
        EXPECT_TRUE(controller->isPlaying(b));
        EXPECT_EQ(player->location, pathB);
        // Brings the controller back to idle, so the second order begins without a message
        // playing.
        runTask(controller->stop());
    }
    {
        SCOPED_TRACE("the newer start set its source before the stale start ended");
        // The gate is behind the real resume, so the older message is already audible while its
        // start has not returned.
        player->close(QStringLiteral("resume:") + pathA);
        const auto older = startToggle(a);
        ASSERT_TRUE(waitUntil([&] { return player->holding(QStringLiteral("resume:") + pathA); }, kLong));
        EXPECT_TRUE(player->isPlaying()) << "the older one plays, its start not yet ended";
        // The newer start runs through completely while the older one is held, so the player has
        // the second file as its source.
        EXPECT_EQ(toggle(b), VoicePlaybackOutcome::started);
        // The older start now learns that it is stale. If it stopped the player to clean up, it
        // would silence the newer message, so it has to leave the player alone.
        player->open(QStringLiteral("resume:") + pathA);
        ASSERT_TRUE(finished(older));
        EXPECT_EQ(older->outcome, VoicePlaybackOutcome::unchanged);
        EXPECT_TRUE(controller->isPlaying(b)) << "the stale start leaves the newer message playing";
        EXPECT_EQ(player->location, pathB);
        // The older message's pin is given back and the newer one's stays, so the late end of a
        // stale start does not touch a pin that is not its own.
        EXPECT_EQ(cache->pinCount(*a->attachmentId()), 0);
        EXPECT_EQ(cache->pinCount(*b->attachmentId()), 1);
    }
}

TEST_F(VoicePlaybackTest, TheSourceComesFromTheCacheASentUrlOrThisDevicesPendingRecording)
{
    const QString id = storedFileFrom(first, QStringLiteral("audio/mp4"));
    const QString signedUrl = runTask(uploads->signedUrl(id)).value_or(QString());
    ASSERT_TRUE(signedUrl.startsWith(QLatin1String("http")));

    // Not sent yet: there is no attachment, only the path of the recording in the metadata.
    ChatMessage::Fields pending;
    pending.id = QStringLiteral("c-1");
    pending.clientId = QStringLiteral("c-1");
    pending.type = QStringLiteral("VOICE");
    pending.sendState = MessageSendState::Sending;
    pending.setMetadata(QJsonObject{{QStringLiteral("localAudioPath"), second}});
    ChatMessage::Fields sentWithUrl;
    sentWithUrl.id = QStringLiteral("m-url");
    sentWithUrl.type = QStringLiteral("VOICE");
    // The spaces around the address are deliberate: the case expects the bare signed URL, so the
    // address has to be trimmed before it is used.
    sentWithUrl.setMediaUrl(QStringLiteral("  ") + signedUrl + QStringLiteral(" "));
    sentWithUrl.setMimeType(QStringLiteral("audio/aac"));
    // Copied from the pending message, so it still carries the local path. The case expects the
    // cached file, which shows that the attachment goes before the local recording once the
    // message is sent.
    ChatMessage::Fields sentWithId = pending;
    sentWithId.sendState = MessageSendState::Sent;
    sentWithId.setAttachmentId(id);
    sentWithId.setMimeType(QStringLiteral("audio/mp4"));
    ChatMessage::Fields nothing;
    nothing.id = QStringLiteral("m-none");
    nothing.type = QStringLiteral("VOICE");
    // A file name without a scheme is no address to stream from, and the message has no attachment
    // and no local path either.
    nothing.setMediaUrl(QStringLiteral("file.m4a"));

    struct Case {
        const char* what;
        ChatMessage::Fields fields;
        std::optional<AudioSource> expected;  // none: the failure; a local path of the cache: "cache"
        bool fromCache = false;
    };
    const Case cases[] = {
        {"this device's pending recording", pending, localAudioSource(second)},
        {"a sent URL", sentWithUrl, remoteAudioSource(signedUrl, QStringLiteral("audio/aac"))},
        {"the same message once sent, from the cache", sentWithId, std::nullopt, true},
        {"nothing to play", nothing, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto resolving = controller->sourceFor(ChatMessage(c.fields));
        if (c.fromCache) {
            // The source is awaited before the cache entry is read, because resolving it is what
            // downloads the file; the expected path does not exist earlier.
            const AudioSource source = runTask(std::move(resolving), kLong);
            ASSERT_TRUE(cache->cachedEntry(id));
            EXPECT_EQ(source, localAudioSource(cache->cachedEntry(id)->path));
            continue;
        }
        if (!c.expected) {
            try {
                // The failure comes out of runTask. If a source is returned instead, the next line
                // records the failure of the test.
                runTask(std::move(resolving));
                ADD_FAILURE() << "no source expected";
            } catch (const VoiceAudioUnavailable& error) {
                EXPECT_STREQ(error.what(), "Voice attachment is unavailable");
            }
            continue;
        }
        EXPECT_EQ(runTask(std::move(resolving)), *c.expected);
    }
    // And they play: the pending recording, then the signed URL.
    EXPECT_EQ(toggle(ChatMessage(pending)), VoicePlaybackOutcome::started);
    EXPECT_EQ(player->location, second);
    EXPECT_EQ(controller->pinnedAttachmentId(), std::nullopt) << "no attachment, nothing pinned";
    EXPECT_EQ(toggle(ChatMessage(sentWithUrl)), VoicePlaybackOutcome::started);
    EXPECT_TRUE(controller->isPlaying(ChatMessage(sentWithUrl)));
}

TEST_F(VoicePlaybackTest, ACachedFileThePlayerRefusesIsDownloadedOnceMore)
{
    const ChatMessage a = voice(first);
    runTask(cache->fetch(attachmentDownloadRequestOf(a), AttachmentCachePriority::foreground));
    // The entry stays in the cache but its content is no longer playable, so the failure shows
    // only when the player loads the file.
    damageCachedFile(*a->attachmentId());
    EXPECT_EQ(toggle(a), VoicePlaybackOutcome::started);
    EXPECT_TRUE(controller->isPlaying(a));
    // One download is the fetch above and the other is the repeat after the player refused the
    // file. The toggle itself still reports an ordinary start.
    EXPECT_EQ(downloadsOf(*a->attachmentId()), 2) << "evicted and downloaded once";
    EXPECT_EQ(cache->pinCount(*a->attachmentId()), 1);
    runTask(controller->stop());

    // A file that is no audio on the server too: the second failure ends the start.
    const QString broken = storedFile(QByteArray(4096, 'z'), QStringLiteral("broken.m4a"), QStringLiteral("audio/mp4"));
    const ChatMessage b = attachmentMessage(broken, QStringLiteral("VOICE"), QStringLiteral("audio/mp4"));
    // The first copy is refused, the entry is downloaded again, and the second refusal reaches the
    // caller: two downloads and no third, so a broken recording cannot cause an endless loop.
    EXPECT_ANY_THROW(toggle(b));
    EXPECT_EQ(downloadsOf(broken), 2);
    EXPECT_FALSE(controller->isLoading(b));
    EXPECT_EQ(controller->currentKey(), std::nullopt) << "back to idle";
    EXPECT_EQ(cache->pinCount(broken), 0) << "the pin is released";
}

TEST_F(VoicePlaybackTest, LeavingTheForegroundStopsPlaybackAndAStartInProgressEndsUnchanged)
{
    const ChatMessage a = voice(first);
    EXPECT_EQ(toggle(a), VoicePlaybackOutcome::started);
    // Inactive is enough to stop; the app does not have to reach Paused. The stop runs
    // asynchronously, hence the wait on the next line.
    lifecycle.setState(AppLifecycleState::Inactive);
    ASSERT_TRUE(waitUntil([&] { return !player->isPlaying(); }));
    EXPECT_EQ(controller->currentKey(), std::nullopt);
    EXPECT_EQ(cache->pinCount(*a->attachmentId()), 0);
    lifecycle.setState(AppLifecycleState::Resumed);
    EXPECT_FALSE(player->isPlaying()) << "coming back does not resume";

    const ChatMessage b = voice(second);
    runTask(cache->fetch(attachmentDownloadRequestOf(b), AttachmentCachePriority::foreground));
    const QString pathB = cache->cachedEntry(*b->attachmentId())->path;
    // The second half leaves the foreground in the middle of a start, when nothing is playing yet
    // and there is only a pending load to give up.
    player->close(QStringLiteral("load:") + pathB);
    const auto starting = startToggle(b);
    ASSERT_TRUE(waitUntil([&] { return player->holding(QStringLiteral("load:") + pathB); }, kLong));
    lifecycle.setState(AppLifecycleState::Paused);
    // The load succeeds after the app has left the foreground. The start must check that it is
    // still wanted before it resumes, otherwise sound would begin in the background.
    player->open(QStringLiteral("load:") + pathB);
    ASSERT_TRUE(finished(starting));
    EXPECT_EQ(starting->outcome, VoicePlaybackOutcome::unchanged);
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(VoicePlaybackTest, IncomingMessagesAreMarkedPlayedPerAccountAndTheMarksGoAtSignOut)
{
    QTemporaryDir folder;
    auto storage = std::make_shared<CountingStorage>(folder.filePath(QStringLiteral("prefs.json")));
    auto preferences = std::make_shared<AppPreferences>(storage, QVariantMap());
    auto marks = std::make_shared<VoicePlayedMarks>(preferences, store);
    // Without an argument the account comes from the store, as the next check shows; further down
    // it is named explicitly.
    runTask(marks->load());
    ASSERT_EQ(marks->account(), me) << "the signed-in user";
    const QString key = QStringLiteral("chat.voice.played.") + me;
    RecordingToasts toasts;
    // The controller keeps pointing at a local object, so the presenter is set back to null before
    // this test ends.
    ToastController::instance().setPresenter(&toasts);
    QObject bubble;

    const ChatMessage incoming = voice(first);
    const ChatMessage outgoing = voice(second);
    // The last argument tells that the message is the user's own. It plays like any other, but
    // neither a mark nor a write follows.
    runTask(playVoiceMessageFromBubble(&bubble, outgoing, controller, marks, true), kLong);
    EXPECT_TRUE(controller->isPlaying(outgoing));
    EXPECT_FALSE(marks->isPlayed(outgoing)) << "the user's own message is never marked";
    EXPECT_EQ(storage->writes, 0);

    runTask(playVoiceMessageFromBubble(&bubble, incoming, controller, marks, false), kLong);
    EXPECT_TRUE(marks->isPlayed(incoming));
    // The mark is the attachment id, stored in a list under a key that contains the account, so
    // accounts on one device do not see each other's marks.
    EXPECT_EQ(preferences->getStringList(key), QStringList{*incoming->attachmentId()});
    EXPECT_EQ(storage->writes, 1);
    // Paused and resumed: played already, nothing written.
    runTask(playVoiceMessageFromBubble(&bubble, incoming, controller, marks, false), kLong);
    // The call before this one paused the message and this one resumes it. The write count stays
    // at 1, so a message that is already marked is not saved again.
    runTask(playVoiceMessageFromBubble(&bubble, incoming, controller, marks, false), kLong);
    EXPECT_TRUE(controller->isPlaying(incoming));
    EXPECT_EQ(storage->writes, 1);

    // A message without audio: the bubble's toast, in the app's language.
    ChatMessage::Fields silent;
    silent.id = QStringLiteral("m-silent");
    silent.type = QStringLiteral("VOICE");
    // There is no attachment, address or local recording, so no source can be found. The bubble's
    // function turns that failure into a toast and does not throw it.
    runTask(playVoiceMessageFromBubble(&bubble, ChatMessage(silent), controller, marks, false));
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Couldn't play this voice message")});
    ToastController::instance().setPresenter(nullptr);

    // Sign-out: the key goes; the next account starts empty.
    runTask(marks->clear());
    // The result is empty because the key itself is gone, which is different from a stored list
    // without entries.
    EXPECT_FALSE(preferences->getStringList(key));
    EXPECT_FALSE(marks->isPlayed(incoming));
    runTask(marks->load(QStringLiteral("u-next")));
    EXPECT_EQ(marks->account(), QStringLiteral("u-next"));
    EXPECT_TRUE(marks->playedKeys().isEmpty());
    // The marks of one account read back in the order they were played.
    runTask(preferences->setStringList(QStringLiteral("chat.voice.played.u-other"),
                                       {QStringLiteral("v2"), QStringLiteral("v1")}));
    // v2 comes before v1 in the stored list and must come out that way: loading neither sorts the
    // marks nor reverses them.
    runTask(marks->load(QStringLiteral("u-other")));
    EXPECT_EQ(marks->playedKeys(), (QStringList{QStringLiteral("v2"), QStringLiteral("v1")}));
}

// A player of a sent URL closed right after its stop, or given another
// source right after it, took its pipeline down while GStreamer's HTTP
// source answered the stop's seek with a new request: a crash in libsoup's
// thread, now and then and more often under load. Each round stops the
// stream at another moment of its download.
TEST_F(VoicePlaybackTest, AStreamStoppedPlaysAgainFromItsStartAndItsPlayerCanGoRightAfterTheStop)
{
    const QString id = storedFileFrom(first, QStringLiteral("audio/mp4"));
    const QString signedUrl = runTask(uploads->signedUrl(id)).value_or(QString());
    ASSERT_TRUE(signedUrl.startsWith(QLatin1String("http")));
    const AudioSource stream = remoteAudioSource(signedUrl, QStringLiteral("audio/mp4"));
    // The round number is also the playing time in milliseconds, so the stops are spread from 0 to
    // 23 ms after the stream began to play.
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        // A new player for each round, used directly without gates or controller, so that the test
        // alone decides when it is destroyed.
        auto audio = std::make_unique<ModuleVoiceAudioPlayer>();
        // A local file is played and stopped first, so the stream arrives as a change of source on
        // a player that has already been used.
        runTask(audio->setSource(localAudioSource(second)), kLong);
        runTask(audio->resume(), kLong);
        runTask(audio->stop());
        runTask(audio->setSource(stream), kLong);
        runTask(audio->resume(), kLong);
        ASSERT_TRUE(audio->isPlaying());
        QElapsedTimer playing;
        playing.start();
        // Ends when the round's time has passed, at most 23 ms, so the limit of 100 ms is only a
        // safeguard. Round 0 does not have to wait.
        waitUntil([&] { return playing.elapsed() >= round; }, std::chrono::milliseconds(100));
        runTask(audio->stop());
        EXPECT_FALSE(audio->isPlaying());
        // True for rounds 1, 4, 7 and so on up to 22, which makes 8 of the 24. In the others the
        // player is destroyed directly after the stream's stop.
        if (round % 3 == 1) {
            // The stopped stream plays again, then another source follows it at once.
            runTask(audio->resume(), kLong);
            EXPECT_TRUE(audio->isPlaying());
            runTask(audio->stop());
            // Called right after the stop with nothing in between, which is the second way to take
            // the stream's pipeline down early.
            runTask(audio->setSource(localAudioSource(second)), kLong);
        }
        // Destroys the player here, inside the round and with no wait before it, so the teardown
        // meets whatever the stop has left running.
        audio.reset();
    }
}
