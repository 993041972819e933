// The direct chat's scrolling over a real message list (offscreen, the real
// bubbles) and a live chat of two signed-in clients against the reference
// server on the sealed transport: following the newest message, jumps to a
// message with their highlight, the return to the latest page and the
// paging that the scroll position starts. Frames are ticks of a manual
// animation clock and the highlight's timer runs on the manual clock.
#include "lib/app/app_localizations.h"
#include "lib/app/window_metrics_source.h"
#include "lib/base/detached_task.h"
#include "lib/chat/message_height_estimate.h"
#include "lib/screens/chats/chat/chat_scroller.h"
#include "lib/screens/chats/chat/chat_symbols.h"
#include "lib/screens/chats/chat/jump_loading_banner.h"
#include "lib/screens/chats/chat/message_bubble_row.h"
#include "lib/screens/chats/chat/message_list_model.h"
#include "lib/screens/chats/chat/message_list_view.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"
#include "tests/support/test_server.h"

#include <QJsonArray>
#include <QLabel>
#include <QUuid>
#include <QWheelEvent>

using namespace quillo;
using namespace quillo::testing;

namespace {

// An upper bound, not a delay: a wait ends as soon as its condition holds, so a passing run rarely
// comes near it.
constexpr auto kLong = std::chrono::seconds(15);

// Upload jobs as the test sets them: the failures the list rebuild meets.
// The real jobs have tests of their own in the media suite.
class ScriptedUploads : public AttachmentUploadJobs {
public:
    // Hands out whatever set() stored last, so a reader that reacts to jobsChanged sees the new
    // list and no mixture of old and new.
    QList<AttachmentUploadSnapshot> jobs() const override { return list; }
    QCoro::Task<void> startVideoJob(VideoJobRequest, std::shared_ptr<VideoThumbnailSource>) override { co_return; }
    void set(QList<AttachmentUploadSnapshot> jobs)
    {
        // The list is replaced before the signal goes out, because listeners call jobs() from
        // inside it. One call is one change, however many jobs differ.
        list = std::move(jobs);
        Q_EMIT jobsChanged();
    }
    QList<AttachmentUploadSnapshot> list;
};

// Turns a task's result into something a test can poll. The optional stays empty while the task
// runs, so "not finished" differs from "finished with false". The coroutine holds its own copy of
// the shared pointer, so the result has a place to go even if the test returned early. A task that
// throws leaves it empty.
template <typename T> QCoro::Task<void> into(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> out)
{
    *out = co_await std::move(task);
}

// The same for tasks without a value. QCoro tasks start at the call and run to their first
// suspension, so the flag can already be true when this returns.
QCoro::Task<void> intoDone(QCoro::Task<void> task, std::shared_ptr<bool> done)
{
    co_await std::move(task);
    *done = true;
}

QString longText(int n)
{
    // The number keeps the texts apart. Message 1 has 11 + 3 × 58 = 185 characters, six lines at
    // the 32 per line that the estimate test expects, so a few rows already fill the 720 px view.
    return QStringLiteral("Message %1: ").arg(n) +
           QStringLiteral("a line long enough to wrap over a few rows of the bubble, ").repeated(3);
}

// One hosted list as the page hosts it: the model, the view, the scroller and
// the rebuild that hands the list its inputs.
struct Host {
    Host(std::shared_ptr<ChatDetailViewModel> chat, Clock* clock, WindowMetricsSource* metrics = nullptr)
        : vm(std::move(chat)), view(&model, messageBubbleRow, frames)
    {
        // A fixed size keeps row wrapping and the viewport height the same from run to run; the
        // pixel distances in the tests rely on it.
        view.resize(1280, 720);
        view.show();
        ChatScrollerConfig config;
        config.list = &view;
        config.viewModel = vm;
        config.metrics = metrics;
        config.frames = frames;
        config.clock = clock;
        // This callback can run while `scroller` is still null, since the pointer is assigned only
        // after the constructor returns. That is why rebuild() tests it.
        config.rebuild = [this] { rebuild(); };
        scroller = std::make_unique<ChatScroller>(config);
        // The scroller is the context object, so the connection ends with it. The list is rebuilt
        // first, so that onViewModelChanged() decides about scrolling with the new rows already in
        // place.
        QObject::connect(vm.get(), &ViewModelBase::changed, scroller.get(), [this] {
            rebuild();
            scroller->onViewModelChanged();
        });
        // The chat has loaded before a Host is made, so its change signals have already passed.
        // This runs the same two steps once by hand, in the same order.
        rebuild();
        scroller->onViewModelChanged();
    }
    ~Host()
    {
        // The scroller works on the view and the view model through its config, so it is shut down
        // and destroyed while both still exist.
        scroller->dispose();
        scroller.reset();
    }
    void rebuild()
    {
        MessageListInputs inputs;
        inputs.messages = vm->messages();
        inputs.pager = scroller ? scroller->pager() : nullptr;
        inputs.currentUserId = vm->myUserId();
        // Without a scroller the highlight and the animating flag keep their defaults, and the
        // pager above is null.
        if (scroller) {
            inputs.highlightedId = scroller->highlightedMessageId();
            inputs.scrollAnimating = scroller->programmaticScroll();
        }
        model.setInputs(inputs);
        // Applying the inputs and laying out in the same call lets a test read offsets and row
        // positions right after a change, without another turn of the event loop.
        model.flush();
        view.layoutViewport();
    }
    void frame(int n = 1)
    {
        // One frame is 16 ms, so frame(30) is 480 ms of animation. Only the animation clock moves;
        // the highlight's timer stands still until a test advances `clock`.
        for (int i = 0; i < n; ++i)
            frames->advance(16);
    }
    // Ticks frames while the event loop runs until the condition holds.
    bool tickUntil(const std::function<bool()>& condition)
    {
        return waitUntil(
            [&] {
                // The frame comes before the check, so even a condition that already holds costs
                // one frame. Tests that must see the state before any frame use waitUntil instead.
                frame();
                return condition();
            },
            kLong);
    }
    // The highlight is optional: with none set this is false for whatever id is asked.
    bool highlighted(const QString& id) const { return scroller->highlightedMessageId() == id; }

    // The order of these members matters. The view is built from `model` and `frames`, so both
    // must stand before it, and members are destroyed in reverse, which takes the view down before
    // the model it points to.
    std::shared_ptr<ChatDetailViewModel> vm;
    std::shared_ptr<ManualAnimationClock> frames = std::make_shared<ManualAnimationClock>();
    MessageListModel model;
    MessageListView view;
    std::unique_ptr<ChatScroller> scroller;
};

class DirectChatScrollerTest : public TwoClientChatTest {
protected:
    void SetUp() override
    {
        TwoClientChatTest::SetUp();
        // The toast controller is a singleton that outlives the test, so TearDown detaches this
        // presenter before the fixture and its `toasts` member go.
        ToastController::instance().setPresenter(&toasts);
        // The toast and banner assertions compare English text, so the locale is pinned.
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
    }
    void TearDown() override
    {
        ToastController::instance().setPresenter(nullptr);
        TwoClientChatTest::TearDown();
    }

    // A chat of `count` long messages, alternating between the two.
    QString longChat(int count)
    {
        QJsonArray messages;
        // Odd numbers are Bob's and even ones Alice's, so in a chat of 40 the newest message,
        // number 40, is Alice's own.
        for (int n = 1; n <= count; ++n)
            messages.append(says(n % 2 ? bobId : aliceId, longText(n)));
        return addDirectConversation(messages);
    }
    std::shared_ptr<ChatDetailViewModel> openDirect(ChatClient& client, ChatClient& peer, const QString& peerName,
                                                    const QString& id)
    {
        auto vm = client.newDirectChat();
        vm->open(newDirectConversationWith(peer.asPeer(peerName)), id, std::nullopt);
        // The user id is awaited as well as the page, because the rebuild passes it on to tell own
        // messages from the peer's.
        EXPECT_TRUE(waitUntil([&] { return !vm->loading() && vm->myUserId(); }, kLong));
        // Messages sent later reach this view model over the socket, so it has to be connected
        // before a test sends one.
        runTask(client.chat->ensureSocketConnected(), kLong);
        settle();
        return vm;
    }
    void send(ChatClient& from, const QString& id, const QString& content, const QString& type = "TEXT")
    {
        // This goes through the sender's repository, not through a view model, so the open chat
        // learns of the message only from the server, even when the sender is the same user.
        ChatRepository::SendOptions options;
        options.type = type;
        const QString clientId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        runTask(from.chat->sendMessage(clientId, content, id, std::nullopt, from.userId, options), kLong);
    }
    // The message id of the seeded message `n` (1 = oldest).
    QString seededId(const QString& conversation, int n)
    {
        // Read from the server's store, so it also gives ids of messages the client has not
        // loaded. Those are what the jumps into history need.
        return world.storedMessages(conversation).at(n - 1).toObject().value("id").toString();
    }
    QList<QJsonObject> pageRequests(const QString& conversation, const QString& key = {})
    {
        QList<QJsonObject> found;
        for (const QJsonValue& entry : admin.requestsTo(scope, messagesPath(conversation))) {
            const QJsonObject request = entry.toObject();
            // Sends may share this path, so only GETs count. An empty key takes them all;
            // otherwise the query must contain the key, such as "around" or "before".
            if (request.value("method").toString() == "GET" &&
                (key.isEmpty() || request.value("query").toObject().contains(key)))
                found << request.value("query").toObject();
        }
        return found;
    }
    // A latest-page request: no cursor.
    int latestRequests(const QString& conversation, const QString& limit)
    {
        int n = 0;
        for (const QJsonObject& q : pageRequests(conversation)) {
            // The limit is compared as text because query values are recorded as strings. It
            // separates the return to the latest page, which asks for 20, from other requests
            // without a cursor.
            if (!q.contains("before") && !q.contains("after") && !q.contains("around") &&
                q.value("limit").toString() == limit)
                ++n;
        }
        return n;
    }

    RecordingToasts toasts;
};

TEST(EstimatedMessageHeightTest, LinesMediaStickersAndReplies)
{
    // Builds a message with only the fields the estimate looks at. The text is `length` times the
    // letter x, so a case controls the line count exactly. Width and height can each be left out.
    auto make = [](const QString& type, int length, std::optional<qint64> w = {}, std::optional<qint64> h = {},
                   bool reply = false) {
        ChatMessage::Fields f;
        f.id = QStringLiteral("m");
        f.type = type;
        f.content = QString(length, QLatin1Char('x'));
        f.setWidth(w);
        f.setHeight(h);
        if (reply)
            f.setReplyToId(QStringLiteral("quoted"));
        return ChatMessage(std::move(f));
    };
    // The three results fit the width less 80, kept between 120 and 320: 1280 reaches the ceiling,
    // 100 the floor, and 300 gives 220.
    const double media = estimateMediaWidth(1280);
    EXPECT_EQ(media, 320);
    EXPECT_EQ(estimateMediaWidth(100), 120);
    EXPECT_EQ(estimateMediaWidth(300), 220);
    // The text cases fit 32 characters a line, 46 for the first line and 18 for each further one,
    // up to six: 96 characters are three lines, 46 + 36 = 82. Media scale to the 320 width: 400 ×
    // 300 becomes 240 high, 100 × 1000 would be 3200 and stops at 260, 1000 × 10 would be 3.2 and
    // is raised to 90. A quote adds 28.
    struct Case {
        const char* what;
        ChatMessage message;
        double height;
    } cases[] = {
        {"empty text: one line", make("TEXT", 0), 46},
        {"32 characters: one line", make("TEXT", 32), 46},
        {"33 characters: two lines", make("TEXT", 33), 64},
        {"three lines", make("TEXT", 96), 82},
        {"six lines", make("TEXT", 192), 136},
        {"beyond six lines: six", make("TEXT", 1000), 136},
        {"image by aspect", make("IMAGE", 0, 400, 300), 46 + 240},
        {"tall image clamped to 260", make("IMAGE", 0, 100, 1000), 46 + 260},
        {"wide file clamped to 90", make("FILE", 0, 1000, 10), 46 + 90},
        {"image without size", make("IMAGE", 0), 46 + 140},
        {"file with one side only", make("FILE", 0, 300, std::nullopt), 46 + 140},
        {"sticker", make("STICKER", 0), 46 + 120},
        {"gif", make("GIF", 0), 46 + 120},
        {"voice: text only", make("VOICE", 0), 46},
        {"reply", make("TEXT", 40, std::nullopt, std::nullopt, true), 64 + 28},
        {"image reply", make("IMAGE", 0, 400, 300, true), 46 + 240 + 28},
    };
    // The heights are doubles compared exactly, which works because the sizes were picked to give
    // whole numbers, such as 320 × 300 / 400 = 240.
    for (const Case& c : cases)
        EXPECT_EQ(estimatedMessageHeight(c.message, media), c.height) << c.what;
}

// Walks one chat through the distance bands. Offsets count from the newest message, 0 being the
// bottom, so a row arriving below raises the offset of a list that keeps its place. The blocks
// build on each other: the new message count carries over from one to the next.
TEST_F(DirectChatScrollerTest, FollowsTheNewestByWhoSentItAndHowFarAwayTheListIs)
{
    const QString id = longChat(40);
    auto aliceChat = openDirect(*alice, *bob, "Bob", id);
    Host host(aliceChat, &clock);
    // The cases go up to 500 px from the bottom. The list must be much taller than that, or those
    // offsets would be clamped or lie near the oldest edge, where older pages start loading.
    ASSERT_GT(host.view.maxOffset(), 1200);
    auto arrive = [&](ChatClient& from, const QString& text, const QString& type = "TEXT") {
        send(from, id, text, type);
        // An ASSERT inside a lambda leaves only the lambda, not the test. The text is streamed out
        // so that a timeout names the message it was waiting for.
        ASSERT_TRUE(waitUntil(
            [&] { return !aliceChat->messages().isEmpty() && aliceChat->messages().last()->content == text; }, kLong))
            << text.toStdString();
    };

    // My own message from another device while 500 px up: back to the newest.
    ChatClient aliceElsewhere(admin, scope, aliceId, &clock);
    host.view.setOffset(500);
    arrive(aliceElsewhere, "sent from my phone");
    // Both conditions are needed: the offset can reach 0 while goToLatest() is still finishing,
    // and the next step must not start in the middle of it.
    EXPECT_TRUE(host.tickUntil([&] { return host.view.offset() == 0 && !host.scroller->goToLatestRunning(); }));
    host.frame(30);

    // A peer's message within 80 px: animated to it, not jumped.
    host.view.setOffset(70);
    arrive(*bob, "close to the bottom");
    // The new row comes in below, so the offset becomes 70 plus that row's height before any frame
    // has run.
    const qint64 anchored = host.view.offset();
    EXPECT_GT(anchored, 70) << "the list keeps what it shows while the row arrives";
    // Four frames are 64 ms, meant to catch the animation partway: a jump would already be at 0,
    // and no animation would still be at `anchored`.
    host.frame(4);
    EXPECT_GT(host.view.offset(), 0) << "it animates over frames";
    EXPECT_LT(host.view.offset(), anchored);
    EXPECT_TRUE(host.tickUntil([&] { return host.view.offset() == 0; }));
    host.frame(30);
    EXPECT_EQ(host.view.offset(), 0);
    EXPECT_EQ(host.scroller->tracker()->newMessageCount(), 0);

    // Between 80 and 300 px: stays put and counts nothing; beyond 300: one more each.
    struct Case {
        qint64 offset;
        // A running total, not an amount per case: the first two leave it at 0, the two at 450
        // bring it to 1 and then 2.
        int counted;
    } cases[] = {{150, 0}, {290, 0}, {450, 1}, {450, 2}};
    for (const Case& c : cases) {
        host.view.setOffset(c.offset);
        arrive(*bob, QStringLiteral("away at %1").arg(c.offset));
        // Taken after the arrival, since the new row itself has raised the offset. The 30 frames
        // then give an unwanted animation 480 ms to show itself.
        const qint64 shown = host.view.offset();
        host.frame(30);
        EXPECT_EQ(host.view.offset(), shown) << c.offset;
        EXPECT_EQ(host.scroller->tracker()->newMessageCount(), c.counted) << c.offset;
    }

    // SYSTEM messages never move the list nor count, from either side, near or far.
    for (const qint64 at : {qint64(500), qint64(150), qint64(40), qint64(0)}) {
        host.view.setOffset(at);
        // Read after the move, because reaching the bottom may itself change the count. Only what
        // the two SYSTEM messages do is measured.
        const int counted = host.scroller->tracker()->newMessageCount();
        arrive(*bob, "pinned something", "SYSTEM");
        arrive(aliceElsewhere, "pinned too", "SYSTEM");
        const qint64 shown = host.view.offset();
        host.frame(30);
        EXPECT_EQ(host.view.offset(), shown) << at;
        EXPECT_EQ(host.scroller->tracker()->newMessageCount(), counted) << at;
    }

    // During a jump nothing moves or counts: the jump holds its highlight.
    const QString target = aliceChat->messages()[aliceChat->messages().size() - 6]->id;
    auto jumped = std::make_shared<std::optional<bool>>();
    auto jumping = into(host.scroller->scrollToMessage(target), jumped);
    ASSERT_TRUE(host.tickUntil([&] { return host.highlighted(target); }));
    // More than 300 px up, where outside a jump Bob's message would be counted and Alice's own
    // would pull the list down. Neither may happen while the highlight lasts.
    host.view.setOffset(host.view.offset() + 400);
    const qint64 held = host.view.offset();
    const int countedBeforeJump = host.scroller->tracker()->newMessageCount();
    arrive(*bob, "during the jump");
    arrive(aliceElsewhere, "mine during the jump");
    const qint64 anchoredDuringJump = host.view.offset();
    EXPECT_GT(anchoredDuringJump, held);
    host.frame(30);
    EXPECT_EQ(host.view.offset(), anchoredDuringJump);
    EXPECT_EQ(host.scroller->tracker()->newMessageCount(), countedBeforeJump);
    // The jump's task completes only when its highlight ends, so time has to pass on the manual
    // clock before a result can appear.
    clock.advance(std::chrono::milliseconds(1200));
    ASSERT_TRUE(waitUntil([&] { return jumped->has_value(); }, kLong));
    // The first star opens the shared pointer, the second the optional. True means the message was
    // shown.
    EXPECT_TRUE(**jumped);

    // In history a peer's message only counts, even at the bottom.
    auto jumpedBack = std::make_shared<std::optional<bool>>();
    // Message 3 is far older than the loaded page, so the jump replaces the window with the page
    // around it and the chat enters history mode.
    auto back = into(host.scroller->scrollToMessage(seededId(id, 3)), jumpedBack);
    ASSERT_TRUE(host.tickUntil([&] { return host.highlighted(seededId(id, 3)); }));
    clock.advance(std::chrono::milliseconds(1200));
    ASSERT_TRUE(waitUntil([&] { return jumpedBack->has_value(); }, kLong));
    ASSERT_TRUE(aliceChat->historyMode());
    const int counted = host.scroller->tracker()->newMessageCount();
    send(*bob, id, "while I read old ones");
    // arrive() cannot be used here: in history the new message does not join the window, so its
    // content would never become the last one. The unseen counter tells that it came.
    ASSERT_TRUE(waitUntil([&] { return aliceChat->unseenWhileInHistory() == 1; }, kLong));
    EXPECT_EQ(host.scroller->tracker()->newMessageCount(), counted + 1);
    EXPECT_TRUE(host.scroller->tracker()->showButton());
    settle();
}

// The toast follows a rise in the failure count and not the number of failed jobs. Jobs that stay
// failed in a later list must not be announced again.
TEST_F(DirectChatScrollerTest, UploadFailuresToastOncePerChange)
{
    const QString id = addDirectConversation({says(bobId, "hello")});
    auto uploads = std::make_shared<ScriptedUploads>();
    // Installed before openDirect(), which creates the view model that is to read these jobs.
    alice->uploads = uploads;
    auto aliceChat = openDirect(*alice, *bob, "Bob", id);
    Host host(aliceChat, &clock);
    auto job = [&](const QString& clientId, AttachmentUploadStatus status, const char* error) {
        AttachmentUploadSnapshot snapshot;
        snapshot.request.createdAt = QDateTime::currentDateTime();
        snapshot.request.clientId = clientId;
        snapshot.request.conversationId = id;
        snapshot.request.senderId = aliceId;
        snapshot.request.type = QStringLiteral("VIDEO");
        snapshot.request.fileName = clientId + QStringLiteral(".mp4");
        snapshot.request.mimeType = QStringLiteral("video/mp4");
        snapshot.state.status = status;
        // Without a text the error stays a null exception pointer, as for a job that has not
        // failed.
        if (error)
            snapshot.state.error = std::make_exception_ptr(std::runtime_error(error));
        return snapshot;
    };
    const auto running = AttachmentUploadStatus::Uploading;
    const auto failed = AttachmentUploadStatus::Failed;
    const char* refused = "storage refused";
    uploads->set({job("a", running, nullptr), job("b", running, nullptr)});
    // Uploads that merely run count as no failure, so the rise to 2 below comes from the next
    // set() alone.
    ASSERT_EQ(aliceChat->uploadFailureCount(), 0);
    uploads->set({job("a", failed, refused), job("b", failed, refused)});
    ASSERT_EQ(aliceChat->uploadFailureCount(), 2);
    // A failure without a text of its own shows the fallback.
    EXPECT_EQ(toasts.shown, QStringList({"Failed to upload file"})) << "two failures in one change: one toast";
    uploads->set({job("a", failed, refused), job("b", failed, refused), job("c", running, nullptr)});
    // Three jobs are failed now, but only "c" is new: the count goes from 2 to 3 and one toast is
    // due. The exception's own text, "storage is full", is not what the user sees.
    uploads->set({job("a", failed, refused), job("b", failed, refused), job("c", failed, "storage is full")});
    EXPECT_EQ(toasts.shown, QStringList({"Failed to upload file", "Failed to upload file"}))
        << "the next failure: another";
    aliceChat->refresh();
    EXPECT_EQ(toasts.shown.size(), 2) << "a change without a new failure shows nothing";
}

TEST_F(DirectChatScrollerTest, JumpsToQuotesAndPinsLoadTheirPageAndHighlight)
{
    const QString id = longChat(40);
    auto aliceChat = openDirect(*alice, *bob, "Bob", id);
    Host host(aliceChat, &clock);
    // Opening the chat has already requested a page, so later counts are compared with this and
    // not with zero.
    const int pagesBefore = static_cast<int>(pageRequests(id).size());

    // A loaded quote: scrolled to without a request, highlighted for 1.2 s.
    ChatMessage::Fields quoting;
    // This message is never in the list. Only its reply id matters, which openQuotedMessage()
    // takes as the target.
    quoting.id = QStringLiteral("quoting");
    quoting.setReplyToId(aliceChat->messages()[3]->id);
    const QString loaded = *quoting.replyToId();
    auto done = std::make_shared<bool>(false);
    auto opening = intoDone(host.scroller->openQuotedMessage(ChatMessage(quoting)), done);
    ASSERT_TRUE(host.tickUntil([&] { return host.highlighted(loaded); }));
    EXPECT_EQ(pageRequests(id).size(), pagesBefore) << "a loaded message needs no page";
    EXPECT_FALSE(aliceChat->historyMode());
    const QRect row = host.view.rowRect(host.model.positionOfMessage(loaded));
    EXPECT_TRUE(host.view.viewport()->rect().intersects(row)) << "brought into view";
    // 1199 ms and then 1 more pin the limit at exactly 1200. The highlight is read with no wait
    // after the last step, because the timer fires inside advance().
    clock.advance(std::chrono::milliseconds(1199));
    EXPECT_TRUE(host.highlighted(loaded));
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(host.scroller->highlightedMessageId());
    ASSERT_TRUE(waitUntil([&] { return *done; }, kLong));
    EXPECT_FALSE(host.scroller->jumpInProgress());
    EXPECT_TRUE(toasts.shown.isEmpty());

    // An unloaded one: the 10 around it, history mode, the highlight.
    const QString old = seededId(id, 5);
    quoting.setReplyToId(old);
    *done = false;
    // The flag can be used again because the previous jump has finished and will not set it a
    // second time.
    auto far = intoDone(host.scroller->openQuotedMessage(ChatMessage(quoting)), done);
    ASSERT_TRUE(host.tickUntil([&] { return host.highlighted(old); }));
    const QList<QJsonObject> around = pageRequests(id, "around");
    ASSERT_EQ(around.size(), 1);
    EXPECT_EQ(around[0].value("around").toString(), old);
    EXPECT_EQ(around[0].value("limit").toString(), "10");
    EXPECT_TRUE(aliceChat->historyMode());
    EXPECT_TRUE(host.scroller->tracker()->historyMode());
    EXPECT_TRUE(host.scroller->tracker()->showButton());
    // Exactly 10: the page around the target replaces the loaded window instead of being merged
    // with it, which would leave a gap between old and recent messages.
    EXPECT_EQ(aliceChat->messages().size(), 10);
    clock.advance(std::chrono::milliseconds(1200));
    ASSERT_TRUE(waitUntil([&] { return *done; }, kLong));
    EXPECT_FALSE(host.scroller->highlightedMessageId());

    // A message that is gone: the toast, and the window stays.
    const QList<ChatMessage> window = aliceChat->messages();
    quoting.setReplyToId(QStringLiteral("m-no-longer-there"));
    *done = false;
    auto gone = intoDone(host.scroller->openQuotedMessage(ChatMessage(quoting)), done);
    // Waits for the task itself, since a target that does not exist never gets a highlight to wait
    // for.
    ASSERT_TRUE(host.tickUntil([&] { return *done; }));
    EXPECT_EQ(toasts.shown, QStringList({"The original message is no longer available"}));
    EXPECT_EQ(aliceChat->messages(), window);
    EXPECT_FALSE(host.scroller->programmaticScroll());
    EXPECT_FALSE(host.scroller->jumpInProgress());
}

TEST_F(DirectChatScrollerTest, ABannerJumpShowsLoadingAndItsCancelKeepsTheWindow)
{
    const QString id = longChat(40);
    auto aliceChat = openDirect(*alice, *bob, "Bob", id);
    Host host(aliceChat, &clock);
    JumpLoadingBanner banner({}, host.frames);
    // The banner is the context and is declared after the host, so it is destroyed first and takes
    // this connection along. No change signal reaches a dead banner while the host shuts down.
    QObject::connect(host.scroller->pager(), &ViewModelBase::changed, &banner, [&] {
        banner.setConfig({host.scroller->pager()->jumpLoading(), [&] { host.scroller->cancelJump(); }});
    });
    const QList<ChatMessage> window = aliceChat->messages();

    // The page's answer is delayed by 800 ms, which leaves room to look at the loading state and
    // to cancel before it arrives.
    hold("GET", messagesPath(id), 800);
    auto shown = std::make_shared<std::optional<bool>>();
    // The jump starts inside this call and runs to its first suspension, so the loading flag and
    // the banner can be checked on the next lines without waiting.
    auto jumping = into(host.scroller->openPinnedMessage(seededId(id, 4)), shown);
    EXPECT_TRUE(host.scroller->pager()->jumpLoading());
    EXPECT_EQ(banner.label()->text(), QStringLiteral("Loading message…"));
    const qint64 before = host.view.offset();
    host.view.setOffset(before + 300);
    EXPECT_EQ(host.view.offset(), before) << "the list holds still while the page loads";
    // Nothing pages meanwhile, even at the oldest edge.
    host.scroller->onScroll();
    banner.cancelButton()->click();
    EXPECT_FALSE(host.scroller->pager()->jumpLoading());
    // Cancelling must still complete the task, with false. A caller awaiting the jump would
    // otherwise hang.
    ASSERT_TRUE(host.tickUntil([&] { return shown->has_value(); }));
    EXPECT_FALSE(**shown);
    EXPECT_EQ(aliceChat->messages(), window) << "Cancel keeps the window";
    EXPECT_FALSE(aliceChat->historyMode());
    EXPECT_FALSE(host.scroller->highlightedMessageId());
    EXPECT_FALSE(host.scroller->programmaticScroll()) << "the cancelled jump leaves no flag behind";
    EXPECT_EQ(pageRequests(id, "before").size(), 0);

    // Uncancelled, the banner jump holds its highlight 1.4 s.
    auto shownAgain = std::make_shared<std::optional<bool>>();
    // The same target as before, so success here also shows that the cancelled attempt left
    // nothing that blocks a new jump.
    auto again = into(host.scroller->openPinnedMessage(seededId(id, 4)), shownAgain);
    ASSERT_TRUE(host.tickUntil([&] { return host.highlighted(seededId(id, 4)); }));
    EXPECT_TRUE(aliceChat->historyMode());
    clock.advance(std::chrono::milliseconds(1399));
    EXPECT_TRUE(host.highlighted(seededId(id, 4)));
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return shownAgain->has_value(); }, kLong));
    EXPECT_TRUE(**shownAgain);
}

// Both orders of arrival are forced by delaying one of the two pages. Whatever the order, the
// later jump alone may set the window and the highlight, and the earlier one must end quietly.
TEST_F(DirectChatScrollerTest, ASecondJumpWinsWhicheverPageArrivesLast)
{
    const QString id = longChat(60);
    auto aliceChat = openDirect(*alice, *bob, "Bob", id);
    Host host(aliceChat, &clock);
    struct Case {
        const char* what;
        int firstDelayMs;
        int secondDelayMs;
    } cases[] = {{"the first page arrives last", 900, 0}, {"the first page arrives first", 0, 900}};
    int round = 0;
    for (const Case& c : cases) {
        // The first round uses messages 3 and 13, the second 23 and 33. The ten around 13 do not
        // reach 23, and the latest page of a chat of 60 does not reach back to 33, so each jump
        // has to request its page.
        const QString first = seededId(id, 3 + round * 20);
        const QString second = seededId(id, 13 + round * 20);
        ++round;
        if (c.firstDelayMs)
            hold("GET", messagesPath(id), c.firstDelayMs);
        // The first is a quote: being overtaken is no failure, so no toast.
        ChatMessage::Fields quoting;
        quoting.id = QStringLiteral("quoting");
        quoting.setReplyToId(first);
        auto firstDone = std::make_shared<bool>(false);
        auto one = intoDone(host.scroller->openQuotedMessage(ChatMessage(quoting)), firstDone);
        // The first request must have reached the server before the second delay is set, or that
        // delay could fall on the wrong page. `round` is already raised, so the totals expected
        // here are 1 and then 3.
        ASSERT_TRUE(waitUntil([&] { return pageRequests(id, "around").size() == round * 2 - 1; }, kLong));
        if (c.secondDelayMs)
            hold("GET", messagesPath(id), c.secondDelayMs);
        auto secondShown = std::make_shared<std::optional<bool>>();
        auto two = into(host.scroller->scrollToMessage(second), secondShown);
        bool firstHighlighted = false;
        ASSERT_TRUE(host.tickUntil([&] {
            // Remembered across ticks, because a highlight that appeared briefly and went again
            // would be missed by a single look at the end.
            firstHighlighted = firstHighlighted || host.highlighted(first);
            return host.highlighted(second) && *firstDone;
        })) << c.what;
        ASSERT_TRUE(waitUntil([&] { return pageRequests(id, "around").size() == round * 2; }, kLong));
        host.frame(5);
        EXPECT_TRUE(toasts.shown.isEmpty()) << c.what;
        EXPECT_FALSE(firstHighlighted) << c.what;
        EXPECT_TRUE(aliceChat->hasMessage(second)) << c.what << ": the second's window stays";
        clock.advance(std::chrono::milliseconds(1200));
        ASSERT_TRUE(waitUntil([&] { return secondShown->has_value(); }, kLong));
        EXPECT_TRUE(**secondShown) << c.what;
    }
}

TEST_F(DirectChatScrollerTest, GoToLatestReturnsFromHistoryOnceAndKeepsHistoryWhenTheLatestPageIsEmpty)
{
    const QString id = longChat(40);
    auto aliceChat = openDirect(*alice, *bob, "Bob", id);
    Host host(aliceChat, &clock);
    // Leaves the chat in history mode with the jump fully over. The highlight has to run out
    // first, since a jump still in progress would affect the scrolling that follows.
    auto enterHistory = [&] {
        auto shown = std::make_shared<std::optional<bool>>();
        auto jump = into(host.scroller->scrollToMessage(seededId(id, 6)), shown);
        ASSERT_TRUE(host.tickUntil([&] { return host.highlighted(seededId(id, 6)); }));
        clock.advance(std::chrono::milliseconds(1200));
        ASSERT_TRUE(waitUntil([&] { return shown->has_value(); }, kLong));
        ASSERT_TRUE(aliceChat->historyMode());
    };
    enterHistory();
    send(*bob, id, "new while away");
    // The count must be 1 before the return, so that the later check for 0 shows it was really
    // cleared.
    ASSERT_TRUE(waitUntil([&] { return host.scroller->tracker()->newMessageCount() == 1; }, kLong));

    // An empty latest page: the toast, history stays.
    hold("GET", messagesPath(id), 0, 200, QJsonObject{{"items", QJsonArray()}, {"hasMore", false}});
    auto failed = std::make_shared<bool>(false);
    auto failing = intoDone(host.scroller->goToLatest(), failed);
    ASSERT_TRUE(host.tickUntil([&] { return *failed; }));
    EXPECT_EQ(toasts.shown, QStringList({"Could not load messages. Try again"}));
    EXPECT_TRUE(aliceChat->historyMode());
    EXPECT_TRUE(host.scroller->tracker()->historyMode());
    EXPECT_FALSE(host.scroller->tracker()->loadingLatest());

    // Two taps run once: the latest 20, offset 0, the count cleared, history left.
    const int latestBefore = latestRequests(id, "20");
    host.view.setOffset(300);
    auto tapped = std::make_shared<bool>(false);
    auto again = std::make_shared<bool>(false);
    // Both calls are made before the event loop runs again. The first gets as far as its request,
    // so the second finds a return under way and finishes within its own call.
    auto first = intoDone(host.scroller->goToLatest(), tapped);
    auto second = intoDone(host.scroller->goToLatest(), again);
    EXPECT_TRUE(*again) << "the second tap returns at once";
    EXPECT_TRUE(host.scroller->tracker()->loadingLatest());
    ASSERT_TRUE(host.tickUntil([&] { return *tapped; }));
    EXPECT_EQ(latestRequests(id, "20"), latestBefore + 1);
    EXPECT_EQ(aliceChat->messages().size(), 20);
    EXPECT_EQ(aliceChat->messages().last()->content, QStringLiteral("new while away"));
    EXPECT_EQ(host.view.offset(), 0);
    EXPECT_FALSE(aliceChat->historyMode());
    EXPECT_FALSE(host.scroller->tracker()->historyMode());
    EXPECT_EQ(host.scroller->tracker()->newMessageCount(), 0);
    EXPECT_FALSE(host.scroller->tracker()->loadingLatest());
    // Still the one toast from the empty page: neither the successful return nor the ignored tap
    // shows another.
    EXPECT_EQ(toasts.shown.size(), 1);

    // A wheel turn during the return leaves the list where the user put it;
    // the latest page still comes in.
    enterHistory();
    hold("GET", messagesPath(id), 500);
    auto returned = std::make_shared<bool>(false);
    auto back = intoDone(host.scroller->goToLatest(), returned);
    const QPointF inside(200, 200);
    // Qt counts 120 units of angle per wheel notch, so 240 is two notches, and a positive value
    // scrolls up towards older messages. sendEvent() delivers it at once, while the latest page is
    // still held back.
    QWheelEvent wheel(inside, host.view.viewport()->mapToGlobal(inside), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(host.view.viewport(), &wheel);
    ASSERT_TRUE(host.tickUntil([&] { return *returned; }));
    EXPECT_FALSE(aliceChat->historyMode());
    EXPECT_EQ(aliceChat->messages().size(), 20);
    EXPECT_GT(host.view.offset(), 0) << "not pulled back to the newest";
}

TEST_F(DirectChatScrollerTest, TheScrollPositionPagesOlderAndNewerButNotDuringOwnScrolls)
{
    const QString id = longChat(80);
    auto aliceChat = openDirect(*alice, *bob, "Bob", id);
    WindowMetricsSource metrics;
    Host host(aliceChat, &clock, &metrics);
    auto olderRequests = [&] { return static_cast<int>(pageRequests(id, "before").size()); };
    // Rows measured on the way up make the list taller: go up until an
    // older page starts (the place it starts from is the one kept).
    auto nearOldestEdge = [&](qint64 distance) {
        // Setting an offset near the top can measure rows and raise maxOffset(), which leaves the
        // list further from the edge than asked. Repeating closes the gap; the loop stops once a
        // page is loading or after six rounds.
        for (int round = 0; round < 6 && !aliceChat->loadingOlder(); ++round)
            host.view.setOffset(host.view.maxOffset() - distance);
        return host.view.offset();
    };
    auto newerRequests = [&] { return static_cast<int>(pageRequests(id, "after").size()); };

    // Not at the oldest edge: the position the user moved to meanwhile stays.
    nearOldestEdge(79);
    ASSERT_TRUE(waitUntil([&] { return aliceChat->loadingOlder(); }, kLong)) << "within 80 px of the oldest edge";
    EXPECT_EQ(host.scroller->pager()->state(), OlderMessagesPager::State::Loading);
    ASSERT_TRUE(host.tickUntil([&] { return host.scroller->pager()->state() == OlderMessagesPager::State::Idle; }));
    EXPECT_EQ(olderRequests(), 1);
    EXPECT_EQ(aliceChat->messages().size(), 30);

    // At the oldest edge: held there though the list moved under the page.
    // The rows at the top are measured first, while a latest page loads and
    // nothing pages.
    hold("GET", messagesPath(id), 300);
    startDetached(aliceChat->loadMessages(), "test", "loadMessages");
    for (int round = 0; round < 6; ++round)
        host.view.setOffset(host.view.maxOffset());
    EXPECT_EQ(olderRequests(), 1);
    // The load was started without a handle, so the count of running detached tasks is what tells
    // that it has ended.
    ASSERT_TRUE(host.tickUntil([] { return runningDetachedTasks() == 0; }));
    hold("GET", messagesPath(id), 600);
    host.view.setOffset(host.view.maxOffset() - 1);
    const qint64 edge = host.view.offset();
    ASSERT_TRUE(waitUntil([&] { return aliceChat->loadingOlder(); }, kLong));
    // A move of 400 px while the page loads. Since it began at the oldest edge, the list is
    // expected back at `edge`; the next block makes the same move from 60 px away and expects it
    // to stand.
    host.view.setOffset(edge - 400);
    ASSERT_TRUE(host.tickUntil([&] { return host.scroller->pager()->state() == OlderMessagesPager::State::Idle; }));
    EXPECT_EQ(host.view.offset(), edge);
    // 30 messages before, 45 now: this older page brought 15.
    EXPECT_EQ(aliceChat->messages().size(), 45);

    // From anywhere else the user's place is theirs.
    hold("GET", messagesPath(id), 600);
    const qint64 nearEdge = nearOldestEdge(60);
    ASSERT_TRUE(waitUntil([&] { return aliceChat->loadingOlder(); }, kLong));
    host.view.setOffset(nearEdge - 400);
    ASSERT_TRUE(host.tickUntil([&] { return host.scroller->pager()->state() == OlderMessagesPager::State::Idle; }));
    EXPECT_EQ(host.view.offset(), nearEdge - 400);
    EXPECT_EQ(olderRequests(), 3);

    // Outside history the bottom pages nothing; the keyboard's inset scrolls to the newest.
    host.view.setOffset(100);
    host.frame(3);
    EXPECT_EQ(newerRequests(), 0);
    metrics.setBottomInset(280);
    // Read without a frame in between: the inset moves the list within the call, and the frames
    // that follow only hold it there.
    EXPECT_EQ(host.view.offset(), 0);
    EXPECT_TRUE(host.scroller->programmaticScroll());
    // A move to the oldest edge would normally request an older page. During the programmatic
    // scroll it must not, and one frame brings the list back.
    host.view.setOffset(host.view.maxOffset());
    host.frame();
    EXPECT_EQ(host.view.offset(), 0) << "settled back to the newest";
    // With the frame before, 13 × 16 = 208 ms have passed, after which the flag must be down or
    // paging would stay blocked.
    host.frame(12);
    EXPECT_FALSE(host.scroller->programmaticScroll());
    EXPECT_EQ(olderRequests(), 3) << "nothing paged during the programmatic scroll";
    // Back to zero so that the 300 set later is again a rise from nothing, as when a keyboard
    // opens.
    metrics.setBottomInset(0);

    // In history: near the bottom loads newer pages; the inset does nothing.
    auto shown = std::make_shared<std::optional<bool>>();
    // The target must not be loaded, even after three older pages. Otherwise the jump would scroll
    // within the window and never enter history mode.
    ASSERT_FALSE(aliceChat->hasMessage(seededId(id, 10)));
    auto jump = into(host.scroller->scrollToMessage(seededId(id, 10)), shown);
    ASSERT_TRUE(host.tickUntil([&] { return host.highlighted(seededId(id, 10)); }));
    ASSERT_TRUE(aliceChat->historyMode());
    // Touches the newest and then the oldest edge while the highlight lasts, the two places where
    // paging would start.
    host.view.setOffset(0);
    host.view.setOffset(host.view.maxOffset());
    host.frame(3);
    EXPECT_EQ(newerRequests(), 0) << "the jump's own scrolling pages nothing";
    EXPECT_EQ(olderRequests(), 3);
    clock.advance(std::chrono::milliseconds(1200));
    ASSERT_TRUE(waitUntil([&] { return shown->has_value(); }, kLong));
    // The middle of the window, away from both edges, so that the inset is the only thing that
    // could move the list.
    const qint64 reading = host.view.maxOffset() / 2;
    host.view.setOffset(reading);
    metrics.setBottomInset(300);
    EXPECT_EQ(host.view.offset(), reading) << "in history the inset leaves the list alone";
    host.view.setOffset(200);
    ASSERT_TRUE(waitUntil([&] { return newerRequests() == 1; }, kLong)) << "offset 200 in history";
    const QJsonObject newer = pageRequests(id, "after").first();
    // The window after the jump held 10 messages, so index 9 was its newest and is the cursor.
    // Newer messages are added behind it, so the index still fits if the page has already come in.
    EXPECT_EQ(newer.value("after").toString(), aliceChat->messages()[9]->id);
    ASSERT_TRUE(host.tickUntil([] { return runningDetachedTasks() == 0; }));

    // Nothing during the latest page's load either.
    hold("GET", messagesPath(id), 600);
    startDetached(aliceChat->loadMessages(), "test", "loadMessages");
    // The loading state is set before the load first suspends, so the scrolls below surely fall
    // within it.
    ASSERT_TRUE(aliceChat->loading());
    host.view.setOffset(host.view.maxOffset());
    // 150 is closer to the bottom than the 200 that started a newer page above, so only the
    // running load keeps this one from starting.
    host.view.setOffset(150);
    EXPECT_EQ(olderRequests(), 3);
    EXPECT_EQ(newerRequests(), 1);
    // Ends the held load before the host, the metrics and the view model go out of scope.
    ASSERT_TRUE(host.tickUntil([] { return runningDetachedTasks() == 0; }));
}

}  // namespace
