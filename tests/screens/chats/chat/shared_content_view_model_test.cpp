// The shared-content view model of a conversation between two signed-in
// clients against the reference server on the sealed transport: Alice sends
// media, files and links, Bob browses them. Paging, the guards of load and
// loadMore, the strict readers (through canned answers of the server), a
// refresh overtaking a next page, and the one save to the device.
#include "lib/base/detached_task.h"
#include "lib/media/attachment_cache.h"
#include "lib/media/attachment_download_service.h"
#include "lib/media/downloads_folder_saver.h"
#include "lib/media/upload_service.h"
#include "lib/screens/chats/chat/shared_content_view_model.h"
#include "lib/session/tenant_endpoint_store.h"
#include "lib/transport/repositories/chat_repository.h"
#include "lib/transport/repositories/conversation_repository.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"
#include "tests/support/test_server.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QUuid>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Upper limit for each task run here. The longest delay used in the canned answers is 400 ms, so
// reaching it means that something hangs.
constexpr auto kLong = std::chrono::seconds(15);

// Keeps order and duplicates, so a comparison with a list of ids checks both; the twin "m7"
// entries below depend on that.
QStringList idsOf(const QList<ChatMessage>& messages)
{
    QStringList ids;
    for (const ChatMessage& m : messages)
        ids << m->id;
    return ids;
}

// Builds a message as the server would send it. Only id and seq vary; the creation time is the
// same for all, so an expected order can come only from the position in the list or from seq. The
// conversation id is a fixed text, not that of the test's chat.
QJsonObject wireMessage(const QString& id, qint64 seq)
{
    return QJsonObject{{"id", id},
                       {"conversationId", "c-canned"},
                       {"senderId", "u-x"},
                       {"type", "FILE"},
                       {"content", "file " + id},
                       {"seq", seq},
                       {"createdAt", "2026-03-05T10:00:00.000Z"}};
}

// Holds the view model under test and counts its change signals. Besides real messages it can
// plant canned answers, which allow malformed pages and exact timing that the real data would not
// give.
class SharedContentViewModelTest : public TwoClientChatTest {
protected:
    void TearDown() override
    {
        // The order matters: dispose stops notifications, settle lets running requests end while
        // the object still exists, and only then is it released. All this comes before the base
        // class takes down the clients whose repositories it uses.
        if (viewModel)
            viewModel->dispose();
        settle();
        viewModel.reset();
        TwoClientChatTest::TearDown();
    }

    // Alice sends into a new direct chat of the two: `files` files, two
    // pictures, three links and a plain text; answers the conversation id.
    QString sendSharedItems(int files)
    {
        const QString id = addDirectConversation();
        const QJsonObject seeded = world.seed(
            QJsonObject{{"files", QJsonArray{QJsonObject{{"ownerId", aliceId}, {"fileName", "plan.pdf"}, {"size", 10}},
                                             QJsonObject{{"ownerId", aliceId},
                                                         {"fileName", "beach.jpg"},
                                                         {"contentType", "image/jpeg"},
                                                         {"size", 10}}}}});
        // The ids come back in the order in which the files were seeded, the PDF first and the
        // picture second.
        const QString pdf = seeded.value("files").toArray().at(0).toString();
        const QString jpg = seeded.value("files").toArray().at(1).toString();
        // Each send is finished before the next one starts, which fixes the order on the server
        // that the tests compare against.
        auto send = [&](const QString& type, std::optional<QString> content, std::optional<QString> attachment) {
            ChatSendOptions options;
            options.type = type;
            options.attachmentId = attachment;
            runTask(alice->chat->sendMessage(QUuid::createUuid().toString(QUuid::WithoutBraces), content, id,
                                             std::nullopt, aliceId, options),
                    kLong);
        };
        for (int i = 0; i < files; ++i)
            send("FILE", std::nullopt, pdf);
        send("IMAGE", std::nullopt, jpg);
        send("IMAGE", std::nullopt, jpg);
        // One of the four texts has no link in it, so a links tab or count of 4 would mean that
        // plain texts slip through.
        send("TEXT", QStringLiteral("see https://example.com/a"), std::nullopt);
        send("TEXT", QStringLiteral("no link here"), std::nullopt);
        send("TEXT", QStringLiteral("http://example.org/b"), std::nullopt);
        send("TEXT", QStringLiteral("https://example.net"), std::nullopt);
        return id;
    }
    std::shared_ptr<SharedContentViewModel> bobsViewModel(const QString& conversationId,
                                                          std::shared_ptr<AttachmentDownloadService> downloads = {})
    {
        // Replaces the fixture's view model. TearDown disposes only the last one, so a test that
        // makes several disposes the others itself. Without a download service the pointer stays
        // null.
        viewModel = std::make_shared<SharedContentViewModel>(conversationId, bob->chat, bob->conversations,
                                                             std::move(downloads));
        // The counter is never reset, so tests compare it with a value taken just before the step
        // they check.
        QObject::connect(viewModel.get(), &ViewModelBase::changed, [this] { ++notified; });
        return viewModel;
    }
    QString sharedPath(const QString& conversationId) const
    {
        return QStringLiteral("/api/conversations/") + conversationId + QStringLiteral("/shared");
    }
    void answerOnce(const QString& path, const QJsonValue& body, int delayMs = 0, const QJsonObject& query = {})
    {
        // The rule matches by path and, when a query is given, also by its parameters. An empty
        // query is left out, so such a rule does not look at the parameters. The status is 200
        // here; failures are set up with hold.
        QJsonObject rule{{"method", "GET"}, {"path", path}, {"delayMs", delayMs}};
        rule.insert("respond", QJsonObject{{"status", 200}, {"body", body}});
        if (!query.isEmpty())
            rule.insert("query", query);
        admin.addRule(scope, rule);
    }

    std::shared_ptr<SharedContentViewModel> viewModel;
    int notified = 0;
};

TEST_F(SharedContentViewModelTest, BobPagesThroughWhatAliceSentInTheServersOrder)
{
    // 21 files are one more than a page holds, which gives a full first page and a second one with
    // a single item.
    const QString id = sendSharedItems(21);
    auto vm = bobsViewModel(id);
    for (SharedKind kind : {SharedKind::media, SharedKind::files, SharedKind::links, SharedKind::stickersGifs}) {
        EXPECT_FALSE(vm->tabStateOf(kind).loaded);
        EXPECT_TRUE(vm->tabStateOf(kind).items.isEmpty());
    }
    EXPECT_EQ(vm->counts(), SharedCounts{});
    runTask(vm->loadCounts(), kLong);
    // The fields are media, files, links and stickersGifs in this order: two pictures, 21 files,
    // three texts with a link, no stickers.
    EXPECT_EQ(vm->counts(), (SharedCounts{2, 21, 3, 0}));

    // The flag is checked before the task is run, because load must set it before its first
    // suspension. A second call made right away can then see it and stop.
    auto first = vm->load(SharedKind::files);
    EXPECT_TRUE(vm->tabStateOf(SharedKind::files).loading);
    runTask(std::move(first), kLong);
    const SharedTabState& page = vm->tabStateOf(SharedKind::files);
    EXPECT_FALSE(page.loading);
    EXPECT_TRUE(page.loaded);
    ASSERT_EQ(page.items.size(), 20);
    EXPECT_TRUE(page.hasMore());
    // Newest first as the server sends them, not re-ordered by seq.
    EXPECT_GT(*page.items.first()->seq, *page.items.last()->seq);
    EXPECT_EQ(page.items.first()->fileName(), QStringLiteral("plan.pdf"));

    runTask(vm->loadMore(SharedKind::files), kLong);
    const SharedTabState& all = vm->tabStateOf(SharedKind::files);
    ASSERT_EQ(all.items.size(), 21);
    EXPECT_FALSE(all.hasMore());
    EXPECT_FALSE(all.loadingMore);
    // The number of requests shows what the guards do: loadMore without a further page and load on
    // a loaded kind must not reach the server, while the refresh adds exactly one request.
    const int requests = requestCount("GET", sharedPath(id));
    runTask(vm->loadMore(SharedKind::files), kLong);
    runTask(vm->load(SharedKind::files), kLong);
    EXPECT_EQ(requestCount("GET", sharedPath(id)), requests) << "no page left; loaded without refresh";
    runTask(vm->load(SharedKind::files, true), kLong);
    EXPECT_EQ(requestCount("GET", sharedPath(id)), requests + 1);
    // The refresh starts again from the first page, so the list shrinks from 21 to 20 and the rest
    // has to be paged in again.
    EXPECT_EQ(vm->tabStateOf(SharedKind::files).items.size(), 20) << "a refresh replaces the list";

    runTask(vm->load(SharedKind::links), kLong);
    QStringList links;
    for (const ChatMessage& m : vm->tabStateOf(SharedKind::links).items)
        links << m->content;
    EXPECT_EQ(links, QStringList({"https://example.net", "http://example.org/b", "see https://example.com/a"}));
    runTask(vm->load(SharedKind::media), kLong);
    EXPECT_EQ(vm->tabStateOf(SharedKind::media).items.size(), 2);
    EXPECT_EQ(vm->counts(), (SharedCounts{2, 21, 3, 0})) << "loads never change the counts";
}

TEST_F(SharedContentViewModelTest, ANonMemberGetsAnEmptyLoadedTabAndNoCounts)
{
    const QStringList carol = world.addUsers({QStringLiteral("Carol")});
    // The chat is between Alice and Carol and does contain a link. If Bob were let in, his links
    // tab would have an item, so the empty list really shows the refusal.
    const QString theirs = world
                               .addConversation(QJsonObject{{"type", "DIRECT"},
                                                            {"members", QJsonArray{aliceId, carol.first()}},
                                                            {"messages", QJsonArray{says(aliceId, "https://x.io")}}})
                               .id;
    auto vm = bobsViewModel(theirs);
    runTask(vm->loadCounts(), kLong);
    runTask(vm->load(SharedKind::links), kLong);
    EXPECT_EQ(vm->counts(), SharedCounts{});
    // A refused load still ends as loaded with no items, so the tab shows its empty state and does
    // not keep loading.
    EXPECT_TRUE(vm->tabStateOf(SharedKind::links).loaded);
    EXPECT_FALSE(vm->tabStateOf(SharedKind::links).loading);
    EXPECT_TRUE(vm->tabStateOf(SharedKind::links).items.isEmpty());
    // The refusal is the server's own, not a client shortcut.
    ASSERT_EQ(requestCount("GET", sharedPath(theirs)), 1);
}

TEST_F(SharedContentViewModelTest, PageReadersAreStrictAboutElementsAndCursors)
{
    const QString id = addDirectConversation();
    // Each row gives an answer body and the state it must lead to. A page that fails to parse
    // counts as loaded too, but loses everything: its good element m1 is not kept, and neither is
    // its cursor.
    struct Case {
        const char* what;
        QJsonValue body;
        bool loaded;
        int items;
        std::optional<QString> cursor;
    } cases[] = {
        {"items not a list: empty with the answer's cursor", QJsonObject{{"items", "oops"}, {"nextCursor", "c9"}}, true,
         0, QStringLiteral("c9")},
        {"an element that is not an object fails the page",
         QJsonObject{{"items", QJsonArray{wireMessage("m1", 1), 7}}, {"nextCursor", "c9"}}, true, 0, std::nullopt},
        {"a cursor that is not a text fails the page",
         QJsonObject{{"items", QJsonArray{wireMessage("m1", 1)}}, {"nextCursor", 5}}, true, 0, std::nullopt},
        {"a null cursor ends the paging",
         QJsonObject{{"items", QJsonArray{wireMessage("m1", 1)}}, {"nextCursor", QJsonValue::Null}}, true, 1,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh view model per case, since load without refresh does nothing once the kind has
        // been loaded.
        auto vm = bobsViewModel(id);
        answerOnce(sharedPath(id), c.body);
        runTask(vm->load(SharedKind::files), kLong);
        const SharedTabState& state = vm->tabStateOf(SharedKind::files);
        EXPECT_EQ(state.loaded, c.loaded);
        EXPECT_FALSE(state.loading);
        EXPECT_EQ(state.items.size(), c.items);
        EXPECT_EQ(state.nextCursor, c.cursor);
        // Disposed here because the next round overwrites the fixture's pointer, after which
        // TearDown can no longer reach this one.
        vm->dispose();
    }
}

TEST_F(SharedContentViewModelTest, CountsReadersKeepOldCountsOnAWrongKind)
{
    const QString id = addDirectConversation();
    const QString path = sharedPath(id) + QStringLiteral("/counts");
    auto vm = bobsViewModel(id);
    // Covers what the reader tolerates: 7.9 becomes 7, and null or a missing field becomes 0. A
    // number of the wrong form is thus accepted, but not another kind of value, as the second
    // answer shows.
    answerOnce(path, QJsonObject{{"media", 2}, {"files", 7.9}, {"links", QJsonValue::Null}});
    runTask(vm->loadCounts(), kLong);
    EXPECT_EQ(vm->counts(), (SharedCounts{2, 7, 0, 0})) << "missing stickersGifs and null read 0, a fraction is cut";
    const int before = notified;
    // Only "files" is of the wrong kind, yet media 9 and links 4 must not be taken over either:
    // the counts are replaced as a whole or not at all, and in the second case no change is
    // signalled.
    answerOnce(path, QJsonObject{{"media", 9}, {"files", "3"}, {"links", 4}, {"stickersGifs", 1}});
    runTask(vm->loadCounts(), kLong);
    EXPECT_EQ(vm->counts(), (SharedCounts{2, 7, 0, 0})) << "one string keeps every old count";
    EXPECT_EQ(notified, before);
}

TEST_F(SharedContentViewModelTest, ANextPageAppendsOnlyNewIdsButKeepsTwinsInsideOnePage)
{
    const QString id = addDirectConversation();
    auto vm = bobsViewModel(id);
    // The first page ends at m8, and its cursor makes hasMore true, which loadMore needs to send a
    // request at all.
    answerOnce(sharedPath(id),
               QJsonObject{{"items", QJsonArray{wireMessage("m9", 9), wireMessage("m8", 8)}}, {"nextCursor", "m8"}});
    runTask(vm->load(SharedKind::files), kLong);
    // An older seq first: the server's order stays.
    answerOnce(sharedPath(id), QJsonObject{{"items", QJsonArray{wireMessage("m8", 8), wireMessage("m2", 2),
                                                                wireMessage("m7", 7), wireMessage("m7", 7)}},
                                           {"nextCursor", ""}});
    runTask(vm->loadMore(SharedKind::files), kLong);
    // Traced: m8 is already in the list and is dropped, m2 is new, and both m7 are kept because
    // ids are compared with the list as it was before this page. m2 stays ahead of m7 although its
    // seq is lower.
    EXPECT_EQ(idsOf(vm->tabStateOf(SharedKind::files).items), QStringList({"m9", "m8", "m2", "m7", "m7"}));
    EXPECT_FALSE(vm->tabStateOf(SharedKind::files).hasMore()) << "an empty cursor ends the paging";
    const int requests = requestCount("GET", sharedPath(id));
    // The task is ready without running the event loop, so the guard returned before anything was
    // awaited.
    auto more = vm->loadMore(SharedKind::files);
    EXPECT_TRUE(more.isReady());
    EXPECT_EQ(requestCount("GET", sharedPath(id)), requests);
}

TEST_F(SharedContentViewModelTest, LoadWhileLoadingDoesNothingAndAFailedNextPageKeepsTheList)
{
    const QString id = addDirectConversation();
    auto vm = bobsViewModel(id);
    // The delay of 300 ms keeps the first load running while the second call is made.
    answerOnce(sharedPath(id), QJsonObject{{"items", QJsonArray{wireMessage("m5", 5)}}, {"nextCursor", "m5"}}, 300);
    auto first = vm->load(SharedKind::files);
    EXPECT_TRUE(vm->tabStateOf(SharedKind::files).loading);
    auto again = vm->load(SharedKind::files, true);
    EXPECT_TRUE(again.isReady()) << "nothing while the kind loads, even with refresh";
    runTask(std::move(first), kLong);
    // The request count confirms it: the call with refresh was dropped, not queued behind the
    // first one.
    EXPECT_EQ(requestCount("GET", sharedPath(id)), 1);
    EXPECT_EQ(idsOf(vm->tabStateOf(SharedKind::files).items), QStringList({"m5"}));

    // Lets the next page fail with status 500. List and cursor must survive and only loadingMore
    // may be cleared; otherwise the tab could never ask for that page again.
    hold("GET", sharedPath(id), 0, 500, QJsonObject{{"code", "INTERNAL"}, {"message", "down"}});
    auto more = vm->loadMore(SharedKind::files);
    EXPECT_TRUE(vm->tabStateOf(SharedKind::files).loadingMore);
    runTask(std::move(more), kLong);
    const SharedTabState& state = vm->tabStateOf(SharedKind::files);
    EXPECT_FALSE(state.loadingMore);
    EXPECT_EQ(idsOf(state.items), QStringList({"m5"}));
    EXPECT_EQ(state.nextCursor, QStringLiteral("m5")) << "the next scroll retries";

    // After dispose a late answer still lands but notifies nobody.
    answerOnce(sharedPath(id),
               QJsonObject{{"items", QJsonArray{wireMessage("m1", 1)}}, {"nextCursor", QJsonValue::Null}}, 200);
    // The answer takes 200 ms, so dispose surely comes before it. The baseline of the counter is
    // taken after dispose, as starting the load may itself notify.
    auto late = vm->load(SharedKind::files, true);
    vm->dispose();
    const int before = notified;
    runTask(std::move(late), kLong);
    EXPECT_EQ(idsOf(vm->tabStateOf(SharedKind::files).items), QStringList({"m1"}));
    EXPECT_EQ(notified, before);
}

// Checks that an older next page cannot be appended to a list which a refresh has replaced in the
// meantime.
TEST_F(SharedContentViewModelTest, ARefreshThatStartsDuringANextPageWins)
{
    const QString id = addDirectConversation();
    auto vm = bobsViewModel(id);
    answerOnce(sharedPath(id), QJsonObject{{"items", QJsonArray{wireMessage("m9", 9)}}, {"nextCursor", "m9"}});
    runTask(vm->load(SharedKind::files), kLong);
    // The next page is slow; the refresh behind it is quick.
    answerOnce(sharedPath(id), QJsonObject{{"items", QJsonArray{wireMessage("m3", 3)}}, {"nextCursor", "m3"}}, 400,
               QJsonObject{{"before", "m9"}});
    answerOnce(sharedPath(id),
               QJsonObject{{"items", QJsonArray{wireMessage("m10", 10), wireMessage("m9", 9)}}, {"nextCursor", "m9"}});
    auto more = vm->loadMore(SharedKind::files);
    // Allowed although a next page is on its way: load is held back by loading, not by
    // loadingMore.
    auto refresh = vm->load(SharedKind::files, true);
    runTask(std::move(refresh), kLong);
    EXPECT_EQ(idsOf(vm->tabStateOf(SharedKind::files).items), QStringList({"m10", "m9"}));
    // The late page with m3 arrives now. Had it been applied, the list would read m10, m9, m3 and
    // the cursor m3, and paging would go on from a position that no longer fits the list.
    runTask(std::move(more), kLong);
    const SharedTabState& state = vm->tabStateOf(SharedKind::files);
    EXPECT_EQ(idsOf(state.items), QStringList({"m10", "m9"})) << "the older page is dropped";
    EXPECT_FALSE(state.loadingMore) << "and its flag cleared";
    EXPECT_EQ(state.nextCursor, QStringLiteral("m9"));
}

// Adds a real download service to the fixture, so that saving can be followed from the upload by
// Alice to the bytes in Bob's folder.
class SharedContentSaveTest : public SharedContentViewModelTest {
protected:
    // Bob's download service as the app registers it, saving into a
    // temporary Downloads folder.
    std::shared_ptr<AttachmentDownloadService> bobsDownloads()
    {
        EXPECT_TRUE(folders.isValid());
        DownloadsFolderOptions saving;
        // The folder functions capture this and read the temporary directory when called, so the
        // services must not run after the fixture is gone.
        saving.downloadsFolder = [this] { return std::optional<QString>(downloadsFolder()); };
        saving.documentsFolder = [this] { return folders.path() + QStringLiteral("/Documents"); };
        UploadServiceOptions uploadOptions;
        // The saver is handed to the upload service, which the download service receives below;
        // this is how a save reaches the temporary folder and not the user's own Downloads.
        uploadOptions.downloadsSaver = std::make_shared<DownloadsFolderSaver>(saving);
        auto uploads = std::make_shared<UploadService>(bob->api, bob->http, uploadOptions);
        auto endpoints = std::make_shared<TenantEndpointStore>(bob->store, bob->http, bob->sessions,
                                                               referenceDirectoryUrl().toString());
        AttachmentCacheOptions cacheOptions;
        cacheOptions.supportFolder = [this] { return folders.path() + QStringLiteral("/support/"); };
        cache = std::make_shared<AttachmentCache>(uploads, bob->store, endpoints, cacheOptions);
        // The cache is made ready before the download service gets it, so the test does not depend
        // on when its setup finishes.
        runTask(cache->ensureReady(), kLong);
        AttachmentDownloadServiceOptions serviceOptions;
        serviceOptions.documentsFolder = [this] { return folders.path() + QStringLiteral("/Documents"); };
        return std::make_shared<AttachmentDownloadService>(uploads, cache, serviceOptions);
    }
    void TearDown() override
    {
        // Stops background fetches before the base TearDown waits for outstanding work. The
        // pointer is null when a test never called bobsDownloads.
        if (cache)
            cache->cancelPrefetches();
        SharedContentViewModelTest::TearDown();
    }
    QString downloadsFolder() const { return folders.path() + QStringLiteral("/Downloads"); }

    QTemporaryDir folders;
    std::shared_ptr<AttachmentCache> cache;
};

TEST_F(SharedContentSaveTest, SavesAlicesFileIntoBobsDownloadsOneAtATime)
{
    // A 9-byte header and 4000 filler bytes, 4009 in all. The file is really uploaded instead of
    // being seeded as a record, because its content is compared after the save.
    const QByteArray bytes = QByteArray("%PDF-1.4\n") + QByteArray(4000, 'x');
    UploadService alicesUploads(alice->api, alice->http);
    const QString fileId =
        runTask(alicesUploads.uploadBytes(bytes, "application/pdf", "plan.pdf", "MESSAGE"), kLong).id;
    const QString id = addDirectConversation(
        {QJsonObject{{"sender", aliceId}, {"type", "FILE"}, {"attachmentId", fileId}, {"content", "the plan"}}});
    auto vm = bobsViewModel(id, bobsDownloads());
    runTask(vm->load(SharedKind::files), kLong);
    ASSERT_EQ(vm->tabStateOf(SharedKind::files).items.size(), 1);
    // A copy, so the message stays valid whatever happens to the tab's list.
    const ChatMessage file = vm->tabStateOf(SharedKind::files).items.first();

    ChatMessage::Fields plain = file.fields();
    // The id is present but empty. It must count as no attachment: the save ends without a path
    // and without a single notification.
    plain.setAttachmentId(QString());
    int before = notified;
    EXPECT_EQ(runTask(vm->saveToDevice(ChatMessage(plain)), kLong), std::nullopt) << "an empty attachment id";
    EXPECT_EQ(notified, before);

    auto saving = vm->saveToDevice(file);
    // Set before the save first suspends, so that the tab can mark the item at once and a second
    // save finds it occupied.
    EXPECT_EQ(vm->savingMessageId(), file->id);
    // Taken again, because starting the first save may have notified; only signals caused by the
    // second call shall count.
    before = notified;
    auto second = vm->saveToDevice(file);
    ASSERT_TRUE(second.isReady());
    EXPECT_EQ(runTask(std::move(second), kLong), std::nullopt);
    EXPECT_EQ(notified, before) << "the second save touches nothing";
    const std::optional<QString> path = runTask(std::move(saving), kLong);
    ASSERT_TRUE(path);
    // Compares the folder alone and leaves the file name to the saver.
    EXPECT_EQ(QFileInfo(*path).dir().path(), downloadsFolder());
    EXPECT_FALSE(vm->savingMessageId());
    EXPECT_FALSE(vm->lastError());
    QFile saved(*path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), bytes);

    // A file the server no longer has: no path, the failure kept for the toast.
    ChatMessage::Fields gone = file.fields();
    // A different message id and an attachment the server does not know. The save ends without a
    // path, and savingMessageId must be cleared after a failure as well, or no later save could
    // start.
    gone.id = QStringLiteral("m-gone");
    gone.setAttachmentId(QStringLiteral("f-gone"));
    EXPECT_EQ(runTask(vm->saveToDevice(ChatMessage(gone)), kLong), std::nullopt);
    EXPECT_FALSE(vm->savingMessageId());
}

}  // namespace
