// The message options of a live direct chat between two signed-in clients,
// each with its own session, against the reference server on the sealed
// transport: a reaction and the pin chosen in Alice's overlay reach Bob, and
// a file's Download and Open go through the download service into real
// folders. The overlay's time moves on manual clocks.
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/app_state.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/media/attachment_cache.h"
#include "lib/media/attachment_download_service.h"
#include "lib/media/downloads_folder_saver.h"
#include "lib/media/file_opener.h"
#include "lib/media/upload_service.h"
#include "lib/messages/views/painted_part.h"
#include "lib/screens/chats/chat/direct_message_options.h"
#include "lib/screens/chats/chat/message_options_sheet.h"
#include "lib/screens/chats/chat/quick_reaction_bar.h"
#include "lib/session/tenant_endpoint_store.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"
#include "tests/support/test_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Bound for waits that depend on real server traffic. They run on wall time, while the overlay's
// animation and delay move only when a test advances its manual clocks.
constexpr auto kLong = std::chrono::seconds(15);
const QString kThumb = QStringLiteral("👍");

// A file that cannot be opened reads as empty bytes, so against the non-empty expected content it
// fails the comparison.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Both clients look at one conversation through their own view models. A test calls openDirect for
// each side, openOptions for Alice's overlay and tapEntry to pick an entry, then waits until both
// view models show the change. The download test calls registerAlicesDownloads first.
class MessageOptionsClientsTest : public TwoClientChatTest {
protected:
    void SetUp() override
    {
        TwoClientChatTest::SetUp();
        // The tests look up entries by their English labels, so the language is set before an
        // overlay is built.
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        applyAppTheme(Brightness::Light);
        // With reduced motion the overlay skips its entrance and exit, so the setting is fixed to
        // keep the manual steps meaningful.
        setReducedMotionOverride(false);
        setAppAnimationClock(animation);
        window.resize(1280, 720);
        window.show();
    }
    void TearDown() override
    {
        // Closed overlays wait in deferred deletion. Delivering it first destroys them while the
        // clocks and services they may use are still there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Only the download test registers a cache, so the other test must not ask the locator for
        // one.
        if (ServiceLocator::instance().isRegistered<AttachmentCache>())
            ServiceLocator::instance().get<AttachmentCache>()->cancelPrefetches();
        settle();
        // Holds a value only when registerAlicesDownloads replaced the opener. The recorder
        // captures this fixture, so it has to be taken out before the fixture is destroyed.
        if (previousOpener)
            setSystemUrlOpener(*previousOpener);
        // The download service goes before the cache it was built on, the reverse of the
        // registration order.
        ServiceLocator::instance().unregister<AttachmentDownloadService>();
        ServiceLocator::instance().unregister<AttachmentCache>();
        setAppAnimationClock(nullptr);
        setReducedMotionOverride(std::nullopt);
        TwoClientChatTest::TearDown();
    }

    // Returns a view model whose conversation is loaded and whose signed-in id is known; the
    // overlay needs that id to tell whose message it shows. The wait uses EXPECT because a gtest
    // ASSERT cannot be used in a function that returns a value.
    std::shared_ptr<ChatDetailViewModel> openDirect(ChatClient& client, ChatClient& peer, const QString& peerName,
                                                    const QString& id)
    {
        auto vm = client.newDirectChat();
        vm->open(newDirectConversationWith(peer.asPeer(peerName)), id, std::nullopt);
        EXPECT_TRUE(waitUntil([&] { return !vm->loading() && vm->myUserId(); }, kLong));
        // The tests do not reload the peer's chat, so the connection must be up before the other
        // side acts.
        runTask(client.chat->ensureSocketConnected(), kLong);
        settle();
        return vm;
    }

    // Alice's overlay on the message, with the bar and the menu shown.
    MessageOptionsSheet* openOptions(const std::shared_ptr<ChatDetailViewModel>& chat, const ChatMessage& message)
    {
        // The task is kept so that tapEntry can check that it completes. The row is a made-up
        // place in window coordinates, with room below it: a six-row menu starts at 300 + 60 + 10
        // = 370 and ends at 670 of 720.
        shown.push_back(showMessageOptions(
            &window, directMessageOptionsInputs(message, chat, QRect(12, 300, 600, 60), screen, &window),
            {animation, &clock}));
        // Entrance, wait, fade, in that order. The entrance and the fade follow the animation
        // clock and the wait follows the timer clock, so advancing just one of them leaves the
        // entries hidden.
        animation->advance(MessageOptionsSheet::kTransitionMs);
        clock.advance(std::chrono::milliseconds(MessageOptionsSheet::kEntriesDelayMs));
        animation->advance(MessageOptionsSheet::kEntriesFadeMs);
        // Finds the first overlay in the window, so the previous one must already be deleted. The
        // result is null when the message opened none, which the callers assert against.
        return window.findChild<MessageOptionsSheet*>();
    }
    // Needs a preceding openOptions, since it reads the newest task in shown. A failed ASSERT
    // leaves this helper but not the calling test.
    void tapEntry(MessageOptionsSheet* sheet, const QString& label)
    {
        MessageOptionsMenuRow* row = sheet->menu()->rowLabelled(label);
        ASSERT_NE(row, nullptr) << label.toStdString();
        QTest::mouseClick(row, Qt::LeftButton);
        // The task completes with the tap itself, before the exit animation has moved.
        EXPECT_TRUE(shown.back().isReady());
        // Plays the exit and delivers the deferred deletion, so that the next openOptions finds
        // its own overlay and not this one.
        animation->advance(MessageOptionsSheet::kTransitionMs);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Alice's download service as the app registers it, saving into a
    // temporary Downloads folder and opening files through a recorder.
    void registerAlicesDownloads()
    {
        ASSERT_TRUE(folders.isValid());
        DownloadsFolderOptions saving;
        // The folder callbacks capture this fixture; TearDown unregisters the services that hold
        // them before the fixture goes away.
        saving.downloadsFolder = [this] { return std::optional<QString>(downloads()); };
        saving.documentsFolder = [this] { return folders.path() + QStringLiteral("/Documents"); };
        UploadServiceOptions uploadOptions;
        uploadOptions.downloadsSaver = std::make_shared<DownloadsFolderSaver>(saving);
        auto uploads = std::make_shared<UploadService>(alice->api, alice->http, uploadOptions);
        auto endpoints = std::make_shared<TenantEndpointStore>(alice->store, alice->http, alice->sessions,
                                                               referenceDirectoryUrl().toString());
        AttachmentCacheOptions cacheOptions;
        cacheOptions.supportFolder = [this] { return folders.path() + QStringLiteral("/support/"); };
        auto cache = std::make_shared<AttachmentCache>(uploads, alice->store, endpoints, cacheOptions);
        // Waits for the cache to be ready before it is registered, so a test does not start with
        // it half prepared.
        runTask(cache->ensureReady(), kLong);
        AttachmentDownloadServiceOptions serviceOptions;
        serviceOptions.documentsFolder = [this] { return folders.path() + QStringLiteral("/Documents"); };
        ServiceLocator::instance().registerSingleton<AttachmentCache>(cache);
        ServiceLocator::instance().registerSingleton<AttachmentDownloadService>(
            std::make_shared<AttachmentDownloadService>(uploads, cache, serviceOptions));
        // The setter hands back the opener it replaces, which TearDown restores. Returning true
        // reports success without starting a desktop application.
        previousOpener = setSystemUrlOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
    }
    QString downloads() const { return folders.path() + QStringLiteral("/Downloads"); }

    std::shared_ptr<ManualAnimationClock> animation = std::make_shared<ManualAnimationClock>();
    // The page's own actions are not what these tests follow.
    DirectMessageScreenActions screen{[](const ChatMessage&) {}, [](const ChatMessage&) {}, [](const ChatMessage&) {},
                                      [](const ChatMessage&) {}, [](const ChatMessage&) {}};
    // Members are destroyed in reverse order: first the tasks, then the window with any overlay
    // still in it, then the animation clock the overlays run on.
    QWidget window;
    std::vector<QCoro::Task<void>> shown;
    QTemporaryDir folders;
    QList<QUrl> opened;
    std::optional<SystemUrlOpener> previousOpener;
};

TEST_F(MessageOptionsClientsTest, AReactionAndThePinChosenInTheOverlayReachThePeer)
{
    // Bob is the sender, so for Alice the message is a received one and for Bob it is his own.
    const QString id = addDirectConversation({says(bobId, QStringLiteral("Lunch at noon?"))});
    auto aliceChat = openDirect(*alice, *bob, QStringLiteral("Bob"), id);
    auto bobChat = openDirect(*bob, *alice, QStringLiteral("Alice"), id);
    ASSERT_EQ(aliceChat->messages().size(), 1);

    MessageOptionsSheet* sheet = openOptions(aliceChat, aliceChat->messages().first());
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->inputs().isMine) << "Bob's message, by the signed-in id";
    EXPECT_EQ(sheet->inputs().myUserId, aliceId);
    ASSERT_NE(sheet->reactionBar(), nullptr);
    EXPECT_EQ(sheet->reactionBar()->currentEmoji(), std::nullopt);
    ASSERT_EQ(sheet->reactionBar()->emojiButtons().size(), 6);
    // The first button carries the thumb, the emoji expected as kThumb below.
    QTest::mouseClick(sheet->reactionBar()->emojiButtons().at(0), Qt::LeftButton);
    EXPECT_TRUE(shown.back().isReady());
    animation->advance(MessageOptionsSheet::kTransitionMs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The same single reaction seen from two sides: the count is 1 for both, and the last field is
    // true only for Alice, who reacted.
    const QList<ReactionSummary> mine{{kThumb, 1, true}};
    const QList<ReactionSummary> theirs{{kThumb, 1, false}};
    // Alice's own list is compared without waiting for the server; only Bob's side is polled.
    EXPECT_EQ(aliceChat->messages().first()->reactions(), mine) << "at once";
    ASSERT_TRUE(waitUntil([&] { return bobChat->messages().first()->reactions() == theirs; }, kLong));
    settle();

    // The next overlay marks the reaction, and Pin pins for both.
    sheet = openOptions(aliceChat, aliceChat->messages().first());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->reactionBar()->currentEmoji(), kThumb);
    tapEntry(sheet, QStringLiteral("Pin"));
    const QString messageId = aliceChat->messages().first()->id;
    // Here Alice's side is polled as well, unlike her reaction above.
    ASSERT_TRUE(waitUntil([&] { return aliceChat->isPinned(messageId); }, kLong));
    ASSERT_TRUE(waitUntil([&] { return bobChat->pinnedMessages().size() == 1; }, kLong));
    settle();

    // Whether the menu says Pin or Unpin is settled when an overlay is built, so the change needs
    // a new overlay to show.
    sheet = openOptions(aliceChat, aliceChat->messages().first());
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->menu()->labels().contains(QStringLiteral("Unpin")));
    tapEntry(sheet, QStringLiteral("Unpin"));
    ASSERT_TRUE(waitUntil([&] { return !aliceChat->isPinned(messageId); }, kLong));
    ASSERT_TRUE(waitUntil([&] { return bobChat->pinnedMessages().isEmpty(); }, kLong));
}

TEST_F(MessageOptionsClientsTest, DownloadSavesTheFileAndOpenOpensIt)
{
    registerAlicesDownloads();
    // Bob's file, uploaded over his own session.
    QByteArray pdf = QByteArrayLiteral("%PDF-1.4\n");
    // Pads the 9-byte header to 24000 bytes with a pattern of 5, 16, 27 and so on that repeats
    // every 251 bytes, so lost or shifted parts would show in the comparison.
    for (int i = 0; pdf.size() < 24000; ++i)
        pdf.append(static_cast<char>((i * 11 + 5) % 251));
    UploadService bobsUploads(bob->api, bob->http);
    const QString fileId = runTask(bobsUploads.uploadBytes(pdf, QStringLiteral("application/pdf"),
                                                           QStringLiteral("plan.pdf"), QStringLiteral("MESSAGE")),
                                   kLong)
                               .id;
    // An empty id would seed a message without a usable attachment, so the test stops here.
    ASSERT_FALSE(fileId.isEmpty());
    QJsonObject file{{"sender", bobId},
                     {"type", "FILE"},
                     {"attachmentId", fileId},
                     {"metadata", QJsonObject{{"fileName", "plan.pdf"}, {"size", pdf.size()}}}};
    const QString id = addDirectConversation({file});
    auto aliceChat = openDirect(*alice, *bob, QStringLiteral("Bob"), id);
    ASSERT_EQ(aliceChat->messages().size(), 1);
    const ChatMessage message = aliceChat->messages().first();

    MessageOptionsSheet* sheet = openOptions(aliceChat, message);
    ASSERT_NE(sheet, nullptr);
    // A received file has Download and Open but neither Edit nor Delete. The comparison covers the
    // order too.
    EXPECT_EQ(sheet->menu()->labels(),
              (QStringList{QStringLiteral("Reply"), QStringLiteral("Forward"), QStringLiteral("Copy"),
                           QStringLiteral("Download"), QStringLiteral("Open"), QStringLiteral("Pin")}));
    tapEntry(sheet, QStringLiteral("Download"));
    // The tap merely starts the save, and the overlay closes without waiting for it. The folder is
    // read once no detached task is left.
    ASSERT_TRUE(waitUntil([&] { return runningDetachedTasks() == 0; }, kLong));
    const QFileInfoList saved = QDir(downloads()).entryInfoList(QDir::Files);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().fileName(), QStringLiteral("plan.pdf"));
    EXPECT_EQ(readFile(saved.first().filePath()), pdf);
    EXPECT_TRUE(opened.isEmpty()) << "saving opens nothing";

    sheet = openOptions(aliceChat, message);
    ASSERT_NE(sheet, nullptr);
    tapEntry(sheet, QStringLiteral("Open"));
    // Waits for the URL and for the running tasks to end, so that a second open would be counted
    // below.
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty() && runningDetachedTasks() == 0; }, kLong));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().isLocalFile());
    // Compares the content and not the path, since the opened file need not lie in the Downloads
    // folder.
    EXPECT_EQ(readFile(opened.first().toLocalFile()), pdf);
    EXPECT_EQ(QDir(downloads()).entryInfoList(QDir::Files).size(), 1) << "opening saves no second copy";
}

}  // namespace
