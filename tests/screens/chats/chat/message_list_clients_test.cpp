// The direct chat's message list over a live chat of two signed-in clients,
// each with its own session, against the reference server on the sealed
// transport: Bob sends text, a file, voice, video and a sticker and types;
// the album, the system events and the call record come from the server's
// seed. Alice's list shows every kind with the real bubbles.
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/app_state.h"
#include "lib/base/service_locator.h"
#include "lib/media/attachment_cache.h"
#include "lib/media/upload_service.h"
#include "lib/messages/views/message_bubble.h"
#include "lib/messages/views/painted_part.h"
#include "lib/screens/chats/chat/message_bubble_row.h"
#include "lib/screens/chats/chat/message_list_model.h"
#include "lib/screens/chats/chat/message_list_view.h"
#include "lib/screens/chats/chat/older_messages_footer.h"
#include "lib/screens/chats/chat/typing_indicator.h"
#include "lib/session/tenant_endpoint_store.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"
#include "tests/support/test_server.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QUuid>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Takes messages from server to screen in stages: files and a first history are seeded, both
// clients open the chat, Bob sends over his connection, and Alice's view model collects the
// result. Her messages are then handed to a list model and view built by hand, with typing,
// loading and highlight set directly in the inputs. The attachment cache must be registered before
// the rows are built, since building them starts the prefetches that are checked. Locale, theme,
// reduced motion and the service locator are shared by the process, so they are put back at the
// end.
constexpr auto kLong = std::chrono::seconds(15);

// Describes one message for the server's seed. Content is left out altogether when empty, so
// images and system events carry no such field.
QJsonObject seeded(const QString& sender, const QString& type, const QJsonObject& metadata, const QString& content = {})
{
    QJsonObject message{{"sender", sender}, {"type", type}, {"metadata", metadata}};
    if (!content.isEmpty())
        message.insert("content", content);
    return message;
}

class MessageListClientsTest : public TwoClientChatTest {
protected:
    // Returns once the history is loaded, the user id is known and the socket is up, so that
    // messages sent afterwards can arrive live. The wait uses EXPECT because ASSERT cannot be used
    // in a function that returns a value.
    std::shared_ptr<ChatDetailViewModel> openDirect(ChatClient& client, ChatClient& peer, const QString& peerName,
                                                    const QString& id)
    {
        auto vm = client.newDirectChat();
        vm->open(newDirectConversationWith(peer.asPeer(peerName)), id, std::nullopt);
        EXPECT_TRUE(waitUntil([&] { return !vm->loading() && vm->myUserId(); }, kLong));
        runTask(client.chat->ensureSocketConnected(), kLong);
        settle();
        return vm;
    }

    // Bob's client sends the message over its own session.
    void send(const QString& id, const QString& type, std::optional<QString> content,
              std::optional<QString> attachmentId = std::nullopt, std::optional<qint64> durationMs = std::nullopt)
    {
        ChatRepository::SendOptions options;
        options.type = type;
        options.attachmentId = attachmentId;
        options.durationMs = durationMs;
        // A new id per call keeps two sends from passing as the same message.
        const QString clientId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        runTask(bob->chat->sendMessage(clientId, content, id, std::nullopt, bobId, options), kLong);
    }
    // Alice's attachment cache, registered as the app registers it, so that
    // the rows prefetch what they show.
    std::shared_ptr<AttachmentCache> registerAlicesCache()
    {
        // Built on Alice's own connection and store, so the cache fetches as her and not as Bob,
        // who owns the files.
        auto uploads = std::make_shared<UploadService>(alice->api, alice->http);
        auto endpoints = std::make_shared<TenantEndpointStore>(alice->store, alice->http, alice->sessions,
                                                               referenceDirectoryUrl().toString());
        AttachmentCacheOptions options;
        // The folder is looked up through the fixture whenever the cache asks, so the fixture has
        // to outlive the cache's work.
        options.supportFolder = [this] { return cacheFolder.path() + QStringLiteral("/support/"); };
        auto cache = std::make_shared<AttachmentCache>(uploads, alice->store, endpoints, options);
        runTask(cache->ensureReady(), kLong);
        // Registered only after it is ready, because from here on a row being built can find it.
        ServiceLocator::instance().registerSingleton<AttachmentCache>(cache);
        return cache;
    }
    // The order matters: prefetches are cancelled, what is still under way may settle, the cache
    // leaves the locator, and only then does the base class tear down. The check lets a test that
    // never registered a cache pass through here.
    void TearDown() override
    {
        // The cache outlives its downloads.
        if (ServiceLocator::instance().isRegistered<AttachmentCache>())
            ServiceLocator::instance().get<AttachmentCache>()->cancelPrefetches();
        settle();
        ServiceLocator::instance().unregister<AttachmentCache>();
        TwoClientChatTest::TearDown();
    }

    // Belongs to the fixture, so the directory is deleted when the fixture is destroyed, which is
    // after TearDown has stopped the downloads.
    QTemporaryDir cacheFolder;

    // Returns the ids from the server's answer in the order given there; the test picks files by
    // index and so relies on that order matching its request.
    QStringList seedFiles(const QJsonArray& files)
    {
        QStringList ids;
        for (const QJsonValue& v : world.seed(QJsonObject{{"files", files}}).value("files").toArray())
            ids << v.toString();
        return ids;
    }
};

// Covers delivery, row order, prefetching, the pin jump, the highlight's fade and colours, and
// screenshots in two themes and two languages.
TEST_F(MessageListClientsTest, AliceSeesEveryKindBobSendsWithTheBottomRows)
{
    const QStringList files = seedFiles(QJsonArray{
        QJsonObject{{"ownerId", bobId}, {"contentType", "image/jpeg"}, {"fileName", "a.jpg"}, {"size", 120000}},
        QJsonObject{{"ownerId", bobId}, {"contentType", "image/jpeg"}, {"fileName", "b.jpg"}, {"size", 120000}},
        QJsonObject{{"ownerId", bobId}, {"contentType", "image/jpeg"}, {"fileName", "c.jpg"}, {"size", 120000}},
        QJsonObject{
            {"ownerId", bobId}, {"contentType", "application/pdf"}, {"fileName", "plan.pdf"}, {"size", 2400000}},
        QJsonObject{{"ownerId", bobId}, {"contentType", "audio/mp4"}, {"fileName", "voice.m4a"}, {"size", 40000}},
        QJsonObject{{"ownerId", bobId}, {"contentType", "video/mp4"}, {"fileName", "clip.mp4"}, {"size", 900000}},
    });
    // Guards the indexing below: 0 to 2 are the album images, 3 the PDF, 4 the voice file and 5
    // the video.
    ASSERT_EQ(files.size(), 6);
    // All three images share one album id and one sender and are seeded in a row, which lets the
    // list join them.
    auto albumImage = [&](int n) {
        QJsonObject image = seeded(bobId, "IMAGE", QJsonObject{{"albumId", "trip"}});
        image.insert("attachmentId", files[n]);
        return image;
    };
    // None of the seeded messages is given this id; the jump is only recorded by a callback, so no
    // target has to be loaded.
    const QString pinned = QStringLiteral("m-pinned-earlier");
    const QString id = addDirectConversation(QJsonArray{
        says(bobId, QStringLiteral("Hi Alice, pictures from the trip")),
        albumImage(0),
        albumImage(1),
        albumImage(2),
        seeded(aliceId, "SYSTEM",
               QJsonObject{{"kind", "call"}, {"status", "ENDED"}, {"durationSec", 65}, {"callType", "AUDIO"}}),
        seeded(aliceId, "SYSTEM", QJsonObject{{"kind", "pin"}, {"messageId", pinned}}),
    });
    // Both chats are open before Bob sends anything, so his messages reach Alice as live updates
    // and not as part of her first load.
    auto aliceChat = openDirect(*alice, *bob, QStringLiteral("Bob"), id);
    auto bobChat = openDirect(*bob, *alice, QStringLiteral("Alice"), id);
    ASSERT_EQ(aliceChat->messages().size(), 6);
    const QString highlighted = aliceChat->messages().first()->id;

    // Bob, on his own client: text, a file, voice, video and a sticker.
    send(id, QStringLiteral("TEXT"), QStringLiteral("Did they arrive?"));
    send(id, QStringLiteral("FILE"), std::nullopt, files[3]);
    send(id, QStringLiteral("VOICE"), std::nullopt, files[4], 7000);
    send(id, QStringLiteral("VIDEO"), std::nullopt, files[5], 65000);
    send(id, QStringLiteral("STICKER"), QStringLiteral("https://stickers.example/cat.png"));
    // Six seeded messages and five sent ones make 11.
    ASSERT_TRUE(waitUntil([&] { return aliceChat->messages().size() == 11; }, kLong));
    bob->chat->sendTyping(id, true);
    ASSERT_TRUE(waitUntil([&] { return aliceChat->typingUserId().has_value(); }, kLong));
    settle();

    const std::shared_ptr<AttachmentCache> cache = registerAlicesCache();
    // The typing text is compared in English further down.
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
    // Animations are forced on, since the highlight is expected to start invisible and fade in.
    setReducedMotionOverride(false);
    OlderMessagesPager pager;
    // Declared before the model and view because the jump callback refers to it; locals are
    // destroyed in reverse order, so it outlives them.
    QStringList jumps;
    MessageListModel model;
    // Time moves only when the test advances it, so a tint can be read at an exact moment of its
    // fade.
    auto animations = std::make_shared<ManualAnimationClock>();
    MessageListView view(&model, messageBubbleRow, animations);
    view.resize(1280, 720);
    view.show();
    MessageListInputs inputs;
    inputs.messages = aliceChat->messages();
    inputs.pager = &pager;
    inputs.loadingNewer = true;
    // Set by hand: the wait on the typing user above proves that the signal arrived, while the
    // row's name comes from here.
    inputs.typingName = QStringLiteral("Bob");
    inputs.currentUserId = aliceId;
    inputs.highlightedId = highlighted;
    inputs.highlightAmber = true;
    inputs.onJumpToMessage = [&](const QString& messageId) { jumps << messageId; };
    model.setInputs(inputs);
    model.flush();
    // Rows come from the flush, their widgets from this layout pass, so the parts can be looked up
    // only after both.
    view.layoutViewport();

    using Kind = MessageListModel::RowKind;
    ASSERT_GE(model.rowCount(), 4);
    EXPECT_EQ(model.kindAt(0), Kind::LoadingNewer);
    EXPECT_EQ(model.kindAt(1), Kind::Typing);
    EXPECT_EQ(model.kindAt(model.rowCount() - 1), Kind::Footer);
    EXPECT_EQ(view.typingRow()->text(), QStringLiteral("Bob is typing ..."));
    // The three album images are one row; every other message one row each.
    EXPECT_EQ(model.entryCount(), aliceChat->messages().size() - 2);

    QStringList kinds;
    // Row 0 is at the newest end, so counting down yields the oldest first. The bounds skip the
    // footer at the end and the loading and typing rows at positions 0 and 1.
    for (int p = model.rowCount() - 2; p >= 2; --p) {
        const MessageRow& row = model.rowAt(p);
        kinds << row.entry.message->type + (row.entry.album ? QStringLiteral("x%1").arg(row.entry.album->size()) : "");
        auto* bubble = dynamic_cast<MessageBubble*>(view.partAt(p));
        // A row outside the laid-out part of the view may have no widget, so the bubble is checked
        // for live rows only, while the kind is collected for all.
        if (view.isLive(p)) {
            ASSERT_NE(bubble, nullptr);
            EXPECT_EQ(bubble->isOwn(), row.entry.message->senderId == aliceId) << row.entry.key().toStdString();
        }
    }
    // Building the album's row prefetched each of its images, the voice row its audio.
    for (const QString& fileId : {files[0], files[1], files[2], files[4]}) {
        EXPECT_TRUE(waitUntil(
            [&] {
                // Either sign will do, because a quick transfer may have ended before it is looked
                // at.
                return cache->taskFor(fileId) ||
                       cache->transferStateOf(fileId).status != AttachmentCacheTransferStatus::idle;
            },
            kLong))
            << fileId.toStdString();
    }
    EXPECT_EQ(kinds, QStringList({"TEXT", "IMAGEx3", "SYSTEM", "SYSTEM", "TEXT", "FILE", "VOICE", "VIDEO", "STICKER"}));

    // The pin event's View jumps to the pinned message.
    const int pinRow = model.positionOfMessage(aliceChat->messages()[5]->id);
    ASSERT_EQ(pinEventTarget(model.rowAt(pinRow).entry.message), pinned);
    ASSERT_TRUE(view.isLive(pinRow));
    ASSERT_TRUE(model.rowAt(pinRow).entry.message->type == QStringLiteral("SYSTEM"));
    auto* pinBubble = view.partAt(pinRow);
    bool tapped = false;
    // Finds the link without knowing its place: each non-empty area with a tap handler is tapped
    // at its centre until a jump is recorded. Comparing the whole list afterwards also shows that
    // there was just one jump.
    for (const HitArea& area : pinBubble->hitAreas()) {
        if (!tapped && area.onTap && !area.rect.isEmpty()) {
            pinBubble->tapAt(area.rect.center());
            tapped = !jumps.isEmpty();
        }
    }
    EXPECT_EQ(jumps, QStringList({pinned}));
    const int highlightedRow = model.positionOfMessage(highlighted);
    EXPECT_EQ(view.tintAt(highlightedRow).alpha(), 0);  // it fades in over 300 ms
    animations->advance(300);
    // rgb() leaves out the alpha, so this checks the hue and not how strong the tint is.
    EXPECT_EQ(view.tintAt(highlightedRow).rgb(), QColor(0xFF, 0xC1, 0x07).rgb());

    const QString folder = screenshotFolder();
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        for (const char* language : {"en", "zh"}) {
            applyAppTheme(brightness);
            appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(language)));
            QCoreApplication::processEvents();  // the new palette reaches the view
            // Offset 0 shows the newest messages; the previous round ended at the other end, so
            // each round has to return here first.
            view.setOffset(0);
            view.layoutViewport();
            const QString name = QStringLiteral("message_list_%1_%2.png")
                                     .arg(brightness == Brightness::Dark ? "dark" : "light", language);
            ASSERT_TRUE(view.grab().save(QDir(folder).filePath(name)));
            // The rows measured on the way up make the list taller: go up again.
            for (int round = 0; round < 3; ++round) {
                // The maximum is asked for again in each round, as it grows when estimated rows
                // are measured.
                view.setOffset(view.maxOffset());
                view.layoutViewport();
            }
            // mid(13) drops the prefix "message_list_", so "message_list_dark_zh.png" becomes
            // "message_list_top_dark_zh.png".
            ASSERT_TRUE(view.grab().save(QDir(folder).filePath(QStringLiteral("message_list_top_") + name.mid(13))));
        }
    }
    // Back to the light theme and English before the next colour is read, and for the tests that
    // follow.
    applyAppTheme(Brightness::Light);
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));

    // Blue once the highlight style flag is off.
    inputs.highlightAmber = false;
    model.setInputs(inputs);
    model.flush();
    // Runs the clock through another 300 ms, so that the colour is read after a fade of that
    // length would be over.
    animations->advance(300);
    EXPECT_EQ(view.tintAt(highlightedRow).rgb(), QColor(0x17, 0x7E, 0xFE).rgb());
    bob->chat->sendTyping(id, false);
    // Removes the override instead of setting it to true or false, so later tests get the normal
    // setting.
    setReducedMotionOverride(std::nullopt);
    (void)bobChat;
}

}  // namespace
