// The group chat's scrolling over a real message list (offscreen, the real
// bubbles) and a live group of two signed-in clients against the reference
// server on the sealed transport: the group's rules over the chats' scroll
// controller (an older page holds every reader, a jump highlights only a
// message that kept its place in the shown list, the keyboard needs the
// composer's focus, the newest message is followed by the group's rules and
// upload failures toast the group's way). Frames are ticks of a manual
// animation clock and the highlight's timer runs on the manual clock.
#include "lib/app/window_metrics_source.h"
#include "lib/base/detached_task.h"
#include "lib/screens/chats/chat/chat_scroller.h"
#include "lib/screens/chats/chat/message_bubble_row.h"
#include "lib/screens/chats/chat/message_list_model.h"
#include "lib/screens/chats/chat/message_list_view.h"
#include "lib/transport/http/api_error.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"
#include "tests/support/test_server.h"

#include <QJsonArray>
#include <QUuid>

using namespace quillo;
using namespace quillo::testing;

namespace {

// The limit given to the waits and task runs on real server traffic. It is separate from the
// manual clocks, which move when a test advances them.
constexpr auto kLong = std::chrono::seconds(15);

// An upload queue without uploads: a test hands it snapshots and the view model reacts as it would
// to real jobs. Starting a video job finishes at once and adds nothing to the list.
class ScriptedUploads : public AttachmentUploadJobs {
public:
    QList<AttachmentUploadSnapshot> jobs() const override { return list; }
    QCoro::Task<void> startVideoJob(VideoJobRequest, std::shared_ptr<VideoThumbnailSource>) override { co_return; }
    // Replaces the whole list, so a caller that wants earlier jobs kept must pass them again. The
    // list is stored before the signal, because a listener that calls jobs() from its slot must
    // find the new state.
    void set(QList<AttachmentUploadSnapshot> jobs)
    {
        list = std::move(jobs);
        Q_EMIT jobsChanged();
    }
    QList<AttachmentUploadSnapshot> list;
};

// Lets a test watch a running task without blocking on it: an empty optional means it has not
// finished. The task is taken by value and the result slot is shared, so both live as long as the
// coroutine does, whatever the caller's scope.
template <typename T> QCoro::Task<void> into(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> out)
{
    *out = co_await std::move(task);
}

// The number makes the texts of one group distinct, and the repeated part makes rows tall enough
// that offsets such as 500 exist to scroll to.
QString longText(int n)
{
    return QStringLiteral("Message %1: ").arg(n) +
           QStringLiteral("a line long enough to wrap over a few rows of the bubble, ").repeated(3);
}

// The group page's list as it hosts it: the shown list is the window (the
// page's own filter is not what these tests are about), the scroller has the
// group's rules, and the composer's focus is the test's.
struct GroupHost {
    GroupHost(std::shared_ptr<GroupChatViewModel> chat, Clock* clock, ChatScrollRules rules = ChatScrollRules::group(),
              WindowMetricsSource* metrics = nullptr)
        : vm(std::move(chat)), view(&model, messageBubbleRow, frames)
    {
        // A fixed size gives the list known geometry before the scroller first looks at it.
        view.resize(1280, 720);
        view.show();
        ChatScrollerConfig config;
        config.list = &view;
        config.viewModel = vm;
        config.rules = rules;
        config.metrics = metrics;
        config.frames = frames;
        config.clock = clock;
        // The callbacks capture this and read the flags at the moment of the call, so a test can
        // flip searching or composerFocused without building a new host.
        config.shownMessages = [this] { return shown(); };
        config.isSearching = [this] { return searching; };
        config.composerHasFocus = [this] { return composerFocused; };
        // A message can become the newest twice (its early copy, then the
        // server's); the page hears of each.
        config.onNewestChanged = [this](const ChatMessage& newest) {
            // Drops a repeat only when it directly follows the same text: A, A, B is kept as A, B,
            // while A, B, A stays as three entries.
            if (newestSeen.isEmpty() || newestSeen.last() != newest->content)
                newestSeen << newest->content;
        };
        config.rebuild = [this] { rebuild(); };
        scroller = std::make_unique<ChatScroller>(config);
        // The scroller is the connection's context, so the connection ends with it. That matters
        // because the view model is shared and can outlive the host, as in the jump test, where
        // three hosts follow one another on the same chat. The rows are rebuilt first so that the
        // scroller judges the change against a list that already shows it.
        QObject::connect(vm.get(), &ViewModelBase::changed, scroller.get(), [this] {
            rebuild();
            scroller->onViewModelChanged();
        });
        // The view model was opened before this host connected to it, so its earlier changes went
        // unheard. One pass by hand gives the list its rows and the scroller its starting state.
        rebuild();
        scroller->onViewModelChanged();
    }
    ~GroupHost()
    {
        // Done in the body, while the view, the model and the flags declared after the scroller
        // still exist; its callbacks reach all of them.
        scroller->dispose();
        scroller.reset();
    }
    // The one source for both the model's rows and the scroller's shownMessages, so that the two
    // agree on which message stands where.
    QList<ChatMessage> shown() const { return searching ? vm->searchResults() : vm->messages(); }
    void rebuild()
    {
        MessageListInputs inputs;
        inputs.messages = shown();
        inputs.isSearching = searching;
        // The scroller is null until its constructor has returned, so a rebuild asked for before
        // then has to manage without a pager or a highlight.
        inputs.pager = scroller ? scroller->pager() : nullptr;
        inputs.currentUserId = vm->myUserId();
        if (scroller) {
            inputs.highlightedId = scroller->highlightedMessageId();
            inputs.scrollAnimating = scroller->programmaticScroll();
        }
        model.setInputs(inputs);
        // Flushing and laying out here, in this order, lets tests read offsets and row rectangles
        // straight after a change.
        model.flush();
        view.layoutViewport();
    }
    // Moves animations by 16 per tick, so frame(30) is 480 of animation time. It leaves the
    // fixture's clock alone, so timers on that clock need their own advance.
    void frame(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            frames->advance(16);
    }
    // Ticks once before each check, so a condition is first read after one frame. The number of
    // frames that pass is not fixed; a test that needs an exact count calls frame(n) instead.
    bool tickUntil(const std::function<bool()>& condition)
    {
        return waitUntil(
            [&] {
                frame();
                return condition();
            },
            kLong);
    }

    std::shared_ptr<GroupChatViewModel> vm;
    // Shared by the view and the scroller, so one tick drives both. It and the model stand before
    // the view because members are initialised in declaration order and the view's constructor
    // takes both.
    std::shared_ptr<ManualAnimationClock> frames = std::make_shared<ManualAnimationClock>();
    MessageListModel model;
    MessageListView view;
    std::unique_ptr<ChatScroller> scroller;
    bool composerFocused = false;
    bool searching = false;
    // Holds the messages that became newest after the host was built. The one that was newest at
    // the start is not in it, as the expected list in the following test shows.
    QStringList newestSeen;
};

class GroupChatScrollerTest : public TwoClientChatTest {
protected:
    void SetUp() override
    {
        TwoClientChatTest::SetUp();
        // The toast controller is a singleton that outlives the fixture, so the recorder is
        // installed here and has to be taken out again in TearDown before it is destroyed.
        ToastController::instance().setPresenter(&toasts);
        // The fallback toast is compared as English text, so the language is pinned.
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
    }
    void TearDown() override
    {
        ToastController::instance().setPresenter(nullptr);
        TwoClientChatTest::TearDown();
    }

    // A group of the two with `count` long messages, alternating between them.
    QString longGroup(int count)
    {
        QJsonArray messages;
        // Odd numbers are Bob's and even ones Alice's, oldest first: with a count of 80 the newest
        // is message 80, from Alice.
        for (int n = 1; n <= count; ++n)
            messages.append(says(n % 2 ? bobId : aliceId, longText(n)));
        return world
            .addConversation(QJsonObject{{QStringLiteral("type"), QStringLiteral("GROUP")},
                                         {QStringLiteral("name"), QStringLiteral("Team")},
                                         {QStringLiteral("members"), QJsonArray{aliceId, bobId}},
                                         {QStringLiteral("owner"), aliceId},
                                         {QStringLiteral("messages"), messages}})
            .id;
    }
    // Opens the chat and returns once its first page is in and its socket is connected. The group
    // must hold at least 20 messages, or the wait runs to its limit.
    std::shared_ptr<GroupChatViewModel> openGroup(ChatClient& client, const QString& id)
    {
        GroupConversation::Fields f;
        f.id = id;
        f.name = QStringLiteral("Team");
        auto vm = client.newGroupChat(GroupConversation(std::move(f)));
        vm->open();
        // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(waitUntil([&] { return !vm->loading() && vm->myUserId() && vm->messages().size() == 20; }, kLong));
        // Connected before the test goes on, so messages sent afterwards by other clients can
        // reach this chat live.
        runTask(client.chat->ensureSocketConnected(), kLong);
        settle();
        return vm;
    }
    void send(ChatClient& from, const QString& id, const QString& content, const QString& type = "TEXT")
    {
        ChatRepository::SendOptions options;
        options.type = type;
        // A fresh id per send keeps two sends apart even when their text is the same.
        const QString clientId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        runTask(from.chat->sendMessage(clientId, content, id, std::nullopt, from.userId, options), kLong);
    }
    // Counts the page requests the server saw with a "before" cursor. The first load carries none,
    // so the count is 0 after opening and 1 after one older page. It adds up over the whole test.
    int olderRequests(const QString& conversation)
    {
        int n = 0;
        for (const QJsonValue& entry : admin.requestsTo(scope, messagesPath(conversation))) {
            const QJsonObject request = entry.toObject();
            if (request.value("method").toString() == "GET" && request.value("query").toObject().contains("before"))
                ++n;
        }
        return n;
    }

    RecordingToasts toasts;
};

TEST_F(GroupChatScrollerTest, AnOlderPageHoldsTheReaderWhereverTheyWere)
{
    const QString id = longGroup(80);
    auto aliceChat = openGroup(*alice, id);
    GroupHost host(aliceChat, &clock);
    // Rows measured on the way up make the list taller: go up until an
    // older page starts (the place it starts from is the one held).
    auto nearOldestEdge = [&](qint64 distance) {
        // Offsets count from the newest edge: 0 is the newest message and maxOffset the oldest. If
        // the maximum is 3000, a distance of 60 sets 2940; rows measured there may raise it to
        // 3200, leaving the view 260 short, so the next round aims at 3140. It stops once a page
        // is loading.
        for (int round = 0; round < 6 && !aliceChat->loadingOlder(); ++round)
            host.view.setOffset(host.view.maxOffset() - distance);
        return host.view.offset();
    };

    // 60 px from the edge, the reader scrolls 400 px down while the page
    // loads: the group brings them back to where the page started.
    hold("GET", messagesPath(id), 600);
    const qint64 started = nearOldestEdge(60);
    ASSERT_TRUE(waitUntil([&] { return aliceChat->loadingOlder(); }, kLong));
    host.view.setOffset(started - 400);
    // Waits for the pager and not for the message count, because the position is put back as part
    // of the pager's work and the rows may be there earlier.
    ASSERT_TRUE(host.tickUntil([&] { return host.scroller->pager()->state() == OlderMessagesPager::State::Idle; }));
    EXPECT_EQ(host.view.offset(), started);
    EXPECT_EQ(aliceChat->messages().size(), 40) << "a group page is 20";
    EXPECT_EQ(olderRequests(id), 1);

    // A reader further up than where the page started stays where they are.
    hold("GET", messagesPath(id), 600);
    const qint64 again = nearOldestEdge(70);
    ASSERT_TRUE(waitUntil([&] { return aliceChat->loadingOlder(); }, kLong));
    // From 70 px below the edge, 30 px up leaves 40 px to go, so the move is not cut off at the
    // maximum. The result is read back from the view for the comparison below.
    host.view.setOffset(again + 30);
    const qint64 further = host.view.offset();
    ASSERT_TRUE(host.tickUntil([&] { return host.scroller->pager()->state() == OlderMessagesPager::State::Idle; }));
    // Twenty rows were added above, yet the offset is the same number, since it is measured from
    // the newest edge.
    EXPECT_EQ(host.view.offset(), further);
    EXPECT_EQ(olderRequests(id), 2);
}

TEST_F(GroupChatScrollerTest, AJumpHighlightsOnlyAMessageThatKeptItsPlaceInTheShownList)
{
    // Sixty messages are just enough: the chat is shared by the cases, opens with 20, and two of
    // the cases load 20 more each.
    const QString id = longGroup(60);
    auto aliceChat = openGroup(*alice, id);
    struct Case {
        const char* what;
        ChatScrollRules rules;
        bool olderPageMeanwhile;
        bool highlighted;
    } cases[] = {
        {"group, nothing moved", ChatScrollRules::group(), false, true},
        {"group, an older page arrived during the scroll", ChatScrollRules::group(), true, false},
        {"direct rules highlight whatever moved", ChatScrollRules::direct(), true, true},
    };
    for (const Case& c : cases) {
        GroupHost host(aliceChat, &clock, c.rules);
        // The third newest message. In the second case it starts at index 17 of 20, and the older
        // page put in front moves it to 37 of 40, which is the change of place the group's rules
        // look at.
        const QString target = aliceChat->messages()[aliceChat->messages().size() - 3]->id;
        auto shown = std::make_shared<std::optional<bool>>();
        // A QCoro task starts running when it is called, so the scroll is already under way here
        // and needs only frames to go on.
        auto jump = into(host.scroller->scrollToMessage(target), shown);
        // Into the scroll's last step: the row is on screen and being aimed at.
        host.frame(3);
        // If the jump had already ended, the older page below would arrive too late to disturb it
        // and the case would prove nothing.
        ASSERT_FALSE(shown->has_value()) << c.what;
        if (c.olderPageMeanwhile) {
            const int before = static_cast<int>(aliceChat->messages().size());
            runTask(aliceChat->loadOlderMessages(), kLong);
            ASSERT_GT(aliceChat->messages().size(), before) << c.what;
        }
        bool sawHighlight = false;
        ASSERT_TRUE(host.tickUntil([&] {
            // Sampled on each tick, because the highlight is gone again by the time the jump
            // reports its result.
            sawHighlight = sawHighlight || host.scroller->highlightedMessageId() == target;
            // Frames move the scroll but not the highlight's timer. Without this the highlighted
            // cases would wait for a timeout that does not come.
            if (!shown->has_value())
                clock.advance(std::chrono::milliseconds(100));
            return shown->has_value();
        })) << c.what;
        EXPECT_EQ(sawHighlight, c.highlighted) << c.what;
        EXPECT_TRUE(**shown) << c.what << ": the scroll itself was not superseded";
        EXPECT_FALSE(host.scroller->highlightedMessageId()) << c.what;
        EXPECT_FALSE(host.scroller->jumpInProgress()) << c.what;
        // The position is looked up again after the jump, since an older page shifts it.
        const QRect row = host.view.rowRect(host.model.positionOfMessage(target));
        EXPECT_TRUE(host.view.viewport()->rect().intersects(row)) << c.what << ": brought into view";
        settle();
    }
}

TEST_F(GroupChatScrollerTest, TheKeyboardScrollsToTheNewestOnlyWhileTheComposerHasFocus)
{
    const QString id = longGroup(30);
    auto aliceChat = openGroup(*alice, id);
    // Declared before the host, so it is destroyed after the scroller that holds a pointer to it.
    WindowMetricsSource metrics;
    GroupHost host(aliceChat, &clock, ChatScrollRules::group(), &metrics);
    struct Case {
        bool focused;
        qint64 expected;
    } cases[] = {{false, 300}, {true, 0}};
    for (const Case& c : cases) {
        host.composerFocused = c.focused;
        // Starts both cases from the same place, 300 px above the newest. The inset then rises
        // from 0 to 280: without focus the offset stays 300, with focus it is 0. No frame is
        // ticked in between, so the move has to be immediate.
        host.view.setOffset(300);
        metrics.setBottomInset(280);
        EXPECT_EQ(host.view.offset(), c.expected) << "focused " << c.focused;
        // Back to 0 so that the next case sees the inset change again; the frames let whatever
        // that set going run out.
        metrics.setBottomInset(0);
        host.frame(12);
    }
}

TEST_F(GroupChatScrollerTest, FollowsTheNewestByTheGroupsRules)
{
    const QString id = longGroup(40);
    auto aliceChat = openGroup(*alice, id);
    GroupHost host(aliceChat, &clock);
    // A second client with Alice's user id: its messages are her own by sender, but they reach the
    // open chat from outside.
    ChatClient aliceElsewhere(admin, scope, aliceId, &clock);
    auto arrive = [&](ChatClient& from, const QString& text, const QString& type = "TEXT") {
        send(from, id, text, type);
        // A finished send says nothing about arrival, so this waits until the open chat has the
        // text as its newest. Each text must therefore differ from the one before it.
        ASSERT_TRUE(waitUntil(
            [&] { return !aliceChat->messages().isEmpty() && aliceChat->messages().last()->content == text; }, kLong))
            << text.toStdString();
    };

    // My own message from another device while 500 px up: back to the newest.
    host.view.setOffset(500);
    arrive(aliceElsewhere, "sent from my phone");
    // Offset 0 alone could be reached with the scroll still finishing, so its end is awaited too,
    // and the next step starts from rest.
    EXPECT_TRUE(host.tickUntil([&] { return host.view.offset() == 0 && !host.scroller->goToLatestRunning(); }));
    host.frame(30);

    // Someone else's message far up counts; my own SYSTEM message then only
    // clears the count, it does not move the list.
    host.view.setOffset(500);
    arrive(*bob, "far away");
    host.frame(30);
    // One and not two: Alice's own earlier message was followed, not counted.
    EXPECT_EQ(host.scroller->tracker()->newMessageCount(), 1);
    const qint64 reading = host.view.offset();
    arrive(aliceElsewhere, "I pinned something", "SYSTEM");
    host.frame(30);
    EXPECT_EQ(host.scroller->tracker()->newMessageCount(), 0);
    // At least, not equal: a row added at the newest edge raises the offset of everything above
    // it. A reader at 600 who gets a 50 px row below is at 650 and still sees the same messages.
    EXPECT_GE(host.view.offset(), reading) << "the list stays with what the reader sees";

    // Someone else's SYSTEM message near the bottom is followed like any other.
    host.view.setOffset(40);
    arrive(*bob, "Bob pinned something", "SYSTEM");
    EXPECT_TRUE(host.tickUntil([&] { return host.view.offset() == 0; }));

    // The page heard of every new newest message, in order.
    EXPECT_EQ(host.newestSeen,
              QStringList({"sent from my phone", "far away", "I pinned something", "Bob pinned something"}));
    // Waited for while the host still exists, with frames ticking, because a detached task may
    // need the animation clock to finish.
    EXPECT_TRUE(host.tickUntil([] { return runningDetachedTasks() == 0; }));
}

TEST_F(GroupChatScrollerTest, WhileSearchingTheOldestEdgePagesTheResultsAndNothingElse)
{
    QJsonArray messages;
    // Each of the 60 messages matches the search, so there are results for three pages and one
    // more load leaves some over.
    for (int n = 1; n <= 60; ++n)
        messages.append(says(n % 2 ? bobId : aliceId, QStringLiteral("needle ") + longText(n)));
    const QString id = world
                           .addConversation(QJsonObject{{QStringLiteral("type"), QStringLiteral("GROUP")},
                                                        {QStringLiteral("members"), QJsonArray{aliceId, bobId}},
                                                        {QStringLiteral("owner"), aliceId},
                                                        {QStringLiteral("messages"), messages}})
                           .id;
    auto aliceChat = openGroup(*alice, id);
    GroupHost host(aliceChat, &clock);
    // Set before the search, so rebuilds caused by its changes already show the results instead of
    // the window.
    host.searching = true;
    runTask(aliceChat->searchInChat(QStringLiteral("needle")), kLong);
    ASSERT_EQ(aliceChat->searchResults().size(), 20);
    ASSERT_TRUE(aliceChat->hasMoreSearchResults());
    // Flipping the flag notifies nobody, so the list is rebuilt by hand to be sure it shows the
    // results before scrolling.
    host.rebuild();
    // Like olderRequests, this counts the follow-up pages and leaves out the search's first
    // request.
    auto searchPages = [&] {
        int n = 0;
        for (const QJsonValue& entry : admin.requestsTo(scope, QStringLiteral("/api/search/messages"))) {
            if (entry.toObject().value("query").toObject().contains("before"))
                ++n;
        }
        return n;
    };

    for (int round = 0; round < 6 && !aliceChat->loadingMoreSearchResults(); ++round)
        host.view.setOffset(host.view.maxOffset() - 40);
    ASSERT_TRUE(waitUntil([&] { return aliceChat->searchResults().size() == 40; }, kLong));
    settle();
    EXPECT_EQ(searchPages(), 1);
    EXPECT_EQ(olderRequests(id), 0) << "the window behind the results pages nothing";
    EXPECT_EQ(aliceChat->messages().size(), 20);

    // Near the newest edge nothing pages while searching, not even in history.
    aliceChat->setHistoryModeForTesting(true);
    // Takes requests of all kinds for this chat's messages, not just those with "before", so that
    // a page towards the newer side would show up as well.
    const int pages = static_cast<int>(admin.requestsTo(scope, messagesPath(id)).size());
    // Moves away first, so that going to 0 is a real scroll to the newest edge.
    host.view.setOffset(100);
    host.view.setOffset(0);
    settle();
    EXPECT_EQ(admin.requestsTo(scope, messagesPath(id)).size(), pages);
    EXPECT_EQ(searchPages(), 1);
    EXPECT_EQ(host.scroller->pager()->state(), OlderMessagesPager::State::Idle);
    aliceChat->setHistoryModeForTesting(false);
}

TEST_F(GroupChatScrollerTest, UploadFailuresToastTheGroupsWay)
{
    // Two messages are too few for openGroup, which waits for 20, so this test opens the chat
    // itself.
    const QString id = longGroup(2);
    auto uploads = std::make_shared<ScriptedUploads>();
    // Replaced before the view model is made, so that the new chat is built on the scripted queue.
    alice->uploads = uploads;
    GroupConversation::Fields f;
    f.id = id;
    auto aliceChat = alice->newGroupChat(GroupConversation(std::move(f)));
    aliceChat->open();
    ASSERT_TRUE(waitUntil([&] { return !aliceChat->loading() && aliceChat->myUserId(); }, kLong));
    GroupHost host(aliceChat, &clock);
    // Builds one state of a job. The error is carried only when the status is Failed, so the same
    // arguments serve for both the running and the failed snapshot.
    auto job = [&](const QString& clientId, std::exception_ptr error, AttachmentUploadStatus status) {
        AttachmentUploadSnapshot snapshot;
        snapshot.request.createdAt = QDateTime::currentDateTime();
        snapshot.request.clientId = clientId;
        snapshot.request.conversationId = id;
        snapshot.request.senderId = aliceId;
        snapshot.request.type = QStringLiteral("VIDEO");
        snapshot.request.fileName = clientId + QStringLiteral(".mp4");
        snapshot.request.mimeType = QStringLiteral("video/mp4");
        snapshot.state.status = status;
        if (status == AttachmentUploadStatus::Failed)
            snapshot.state.error = error;
        return snapshot;
    };
    auto apiError = [](const char* message, bool presented) {
        ApiError::Fields fields;
        fields.statusCode = 507;
        fields.message = QString::fromLatin1(message);
        fields.messagePresented = presented;
        return std::make_exception_ptr(ApiError(fields));
    };
    struct Case {
        const char* what;
        std::exception_ptr error;
        QStringList toasts;
    } cases[] = {
        {"the server's text", apiError("Storage is full", false), {"Storage is full"}},
        {"already shown by the transport: nothing more", apiError("Shown in a dialog", true), {}},
        {"not a server call's: the fallback",
         std::make_exception_ptr(std::runtime_error("disk")),
         {"Failed to upload file"}},
    };
    QList<AttachmentUploadSnapshot> jobs;
    int n = 0;
    for (const Case& c : cases) {
        // Cleared per case, so the comparison below sees the toasts of this failure alone.
        toasts.shown.clear();
        const QString clientId = QStringLiteral("job-%1").arg(++n);
        // The job is first seen uploading and then failed under the same client id, so the chat
        // observes a change of state. Earlier failed jobs stay in the list, which also checks that
        // they are not toasted again.
        jobs << job(clientId, c.error, AttachmentUploadStatus::Uploading);
        uploads->set(jobs);
        jobs.last() = job(clientId, c.error, AttachmentUploadStatus::Failed);
        uploads->set(jobs);
        // The count grows to 1, 2 and 3 over the cases, including the second one, where the
        // failure counts although no toast is shown.
        EXPECT_EQ(aliceChat->uploadFailureCount(), n) << c.what;
        EXPECT_EQ(toasts.shown, c.toasts) << c.what;
    }
    // The pending videos were the user's own: the list went to them.
    EXPECT_TRUE(host.tickUntil([] { return runningDetachedTasks() == 0; }));
}

}  // namespace
