// The direct chat page's attachments over a live chat of two signed-in
// clients against the reference server, with the real upload jobs, offscreen
// at 1280 x 720: the staged file sent with its caption, the 25 MiB limit of
// the send action, a thrown send's toast, the attachments button before the
// flags and while editing, the five menu entries, the list's actions on
// pending and failed uploads, and the staged card's screenshots.
#include "lib/app/app_lifecycle.h"
#include "lib/app/app_localizations.h"
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/dialog_overlay.h"
#include "lib/base/app_state.h"
#include "lib/base/detached_task.h"
#include "lib/media/attachment_picking.h"
#include "lib/media/views/camera_capture_screen.h"
#include "lib/models/chat_session_records.h"
#include "lib/screens/chats/chat/chat_composer.h"
#include "lib/screens/chats/chat/direct_chat_attachment_actions.h"
#include "lib/screens/chats/chat/direct_chat_screen.h"
#include "lib/screens/chats/chat/mention_text_controller.h"
#include "lib/screens/chats/chat/message_list_model.h"
#include "lib/transport/stores/account_feature_store.h"
#include "lib/transport/stores/secure_store.h"
#include "tests/media/scripted_camera.h"
#include "tests/media/upload_jobs.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QVBoxLayout>

using namespace quillo;
using namespace quillo::testing;

namespace {

// The upper limit for one wait. Server and upload jobs work asynchronously, so the tests wait for
// conditions and not for fixed times.
constexpr auto kWait = std::chrono::seconds(20);

// Encodes a real image, so code that decodes the bytes finds the size asked for. The photo library
// entry needs that, as it compresses the picture again.
QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The file dialog: answers with the file the test put there.
class ScriptedPicker : public FilePicker {
public:
    std::optional<PickedFile> next;
    int asked = 0;
    QCoro::Task<std::optional<PickedFile>> pickFile(QList<FilePickerTypeGroup>) override
    {
        // The answer is copied and next is left in place, so a second request gets the same file
        // until a test sets another. The count shows which menu entries went through the picker.
        ++asked;
        const std::optional<PickedFile> answer = next;
        co_return answer;
    }
};

// Returns the first match in list order, or nothing. Callers wait until it has a value before they
// dereference it.
std::optional<ChatMessage> byType(const QList<ChatMessage>& messages, const QString& type)
{
    for (const ChatMessage& m : messages) {
        if (m->type == type)
            return m;
    }
    return std::nullopt;
}

// Alice is the side with a page on screen. Bob has no widgets: a bare view model sends his
// messages and shows what reached him. The dialog hooks, toast presenter, file picker, locale and
// theme are app-wide, so set-up and tear-down must stay in step.
class DirectChatAttachmentsTest : public UploadJobsTest {
protected:
    void SetUp() override
    {
        UploadJobsTest::SetUp();
        // The chat hands its attachments to this service. One test takes it away again to make the
        // hand-over throw.
        alice->uploads = service;
        world.seed(QJsonObject{{"friends", QJsonArray{QJsonObject{{"a", aliceId}, {"b", bobId}}}}});
        setLanguage(QStringLiteral("en"));
        applyAppTheme(Brightness::Light);
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        layout = new QVBoxLayout(window.get());
        // Without margins the page fills the whole 1280 x 720 window, and so the whole screenshot.
        layout->setContentsMargins(0, 0, 0, 0);
        setDialogHooks(&dialogs);
        ToastController::instance().setPresenter(&toasts);
        window->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The page goes first, while its repositories, lifecycle source and clock still exist. The
        // pointer is null when a test has already deleted the page, and deleting null does
        // nothing.
        delete page.data();
        if (bobChat)
            bobChat->dispose();
        // Detached tasks are drained before the picker, hooks and presenter are removed, since a
        // task still running could call on them.
        settle();
        setFilePicker(nullptr);
        setDialogHooks(nullptr);
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(nullptr);
        window.reset();
        UploadJobsTest::TearDown();
    }
    static void setLanguage(const QString& code) { appLocaleNotifier().setValue(AppLocale::fromLanguageCode(code)); }

    // The factory holds a bare pointer to Alice's client, so the client must outlive the page. The
    // features member is copied as it is now and is null until loadFeatures has run, so a test
    // that needs flags calls that before it opens the page.
    DirectChatScreenServices services()
    {
        DirectChatScreenServices s;
        ChatClient* own = alice.get();
        s.newViewModel = [own] { return own->newDirectChat(); };
        s.chatRepository = alice->chat;
        s.remarks = alice->remarks;
        s.lifecycle = &lifecycle;
        s.clock = &clock;
        s.features = features;
        return s;
    }
    DirectChatRouteArgs args()
    {
        DirectConversation::Fields f;
        f.id = conversationId;
        f.relationship = QStringLiteral("FRIEND");
        f.peer = bob->asPeer(QStringLiteral("Bob"));
        DirectChatRouteArgs a;
        a.conversation = DirectConversation(f);
        a.conversationId = conversationId;
        return a;
    }
    // Alice's page, in the window or pushed on a router when one is given.
    DirectChatScreen* openPage(AppRouter* router = nullptr)
    {
        // The page is created without a parent, because its owner is either the router or the
        // window, decided below.
        page = new DirectChatScreen(args(), services());
        if (router) {
            // The push ends only when the page is popped, so waiting for it here would hang. The
            // lambda takes the router and page as parameters, not captures: parameters are copied
            // into the coroutine's frame, whereas captures would die with the temporary lambda.
            startDetached(
                [](QPointer<AppRouter> r, QWidget* shown) -> QCoro::Task<void> {
                    if (r)
                        co_await r->pushPage(shown);
                }(router, page),
                QStringLiteral("Test"), QStringLiteral("push page"));
        } else {
            page->setParent(window.get());
            layout->addWidget(page);
        }
        page->show();
        // EXPECT is used because the ASSERT macros return without a value and cannot be used in a
        // function that returns a pointer.
        EXPECT_TRUE(waitUntil(
            [&] { return !page->viewModel()->loading() && page->viewModel()->myUserId().has_value(); }, kWait));
        // The connection is made before the page is handed back, so that a test can count on live
        // messages from the start.
        runTask(alice->chat->ensureSocketConnected(), kWait);
        // A page on a router keeps its push running until it is popped.
        settleAllBut(router ? 1 : 0);
        QCoreApplication::processEvents();
        return page;
    }
    // Waits for an exact number of detached tasks. With a routed page the push itself counts as
    // one, so waiting for zero would time out.
    void settleAllBut(int running)
    {
        EXPECT_TRUE(waitUntil([&] { return runningDetachedTasks() == running; }, kWait));
    }
    // Opens the same conversation from the other side, with Alice as the peer. The connected
    // socket lets later checks on bobChat see what the server really delivered.
    void openBobs()
    {
        bobChat = bob->newDirectChat();
        DirectConversation::Fields f;
        f.id = conversationId;
        f.relationship = QStringLiteral("FRIEND");
        f.peer = alice->asPeer(QStringLiteral("Alice"));
        bobChat->open(DirectConversation(f), conversationId, std::nullopt);
        EXPECT_TRUE(waitUntil([&] { return !bobChat->loading() && bobChat->myUserId(); }, kWait));
        runTask(bob->chat->ensureSocketConnected(), kWait);
        settle();
    }
    // Puts the flags on the server and builds a store that reads them through Alice's API client.
    // Nothing is fetched here: the store stays empty until its user loads it, which the menu test
    // depends on.
    void loadFeatures(const QJsonObject& flags)
    {
        world.seed(QJsonObject{
            {QStringLiteral("userFeatures"),
             QJsonArray{QJsonObject{{QStringLiteral("userId"), aliceId}, {QStringLiteral("features"), flags}}}}});
        const std::shared_ptr<SecureStore> secure = alice->store;
        features =
            std::make_shared<AccountFeatureStore>(std::make_shared<FeatureSourceOverApi>(alice->api),
                                                  alice->preferences, [secure] { return readCurrentUserId(*secure); });
    }
    // Replaces the whole composer value in one step, with the caret after the last character. No
    // key events are sent.
    void type(const QString& text) { page->textController()->setValue(ComposerValue::withCaret(text, text.size())); }
    void save(const QString& name)
    {
        window->grab().save(screenshotFolder() + QStringLiteral("/direct_chat_attachments_") + name +
                            QStringLiteral(".png"));
    }
    // The name is only a suffix to a fresh UUID, so ".png" becomes a unique file that keeps its
    // extension. The file is closed when the QFile goes out of scope, so callers can read its full
    // size straight away.
    QString tempFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = localTempPath(QUuid::createUuid().toString(QUuid::WithoutBraces) + name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    std::unique_ptr<QWidget> window;
    QVBoxLayout* layout = nullptr;
    // The window or the router owns the page, and tests also delete it directly. The guarded
    // pointer turns null in each case, so tear-down does not delete it twice.
    QPointer<DirectChatScreen> page;
    WidgetDialogHooks dialogs;
    RecordingToasts toasts;
    ScriptedLifecycleSource lifecycle;
    std::shared_ptr<AccountFeatureStore> features;
    std::shared_ptr<ChatDetailViewModel> bobChat;
};

// ---------------------------------------------------------------- send

TEST_F(DirectChatAttachmentsTest, AStagedImageGoesOutWithTheTextAsItsCaptionAndClearsTheComposer)
{
    openBobs();
    openPage();
    // Bob's message is there to be replied to. Without an active reply, the check that the image
    // carries none would prove nothing.
    ASSERT_TRUE(runTask(bobChat->sendMessage(std::nullopt, std::nullopt, QStringLiteral("where?")), kWait));
    ASSERT_TRUE(waitUntil([&] { return !page->viewModel()->messages().isEmpty(); }, kWait));
    page->reply(page->viewModel()->messages().last());
    // The 48 x 32 given here must come out at the peer, so both numbers are compared again on the
    // received message.
    page->viewModel()->stageAttachment(pngBytes(48, 32), QStringLiteral("image/png"), QStringLiteral("a.png"), 48, 32);
    // The outer spaces must be trimmed: the peer is expected to get "our table".
    type(QStringLiteral("  our table  "));
    // The end of this task means the composer is free again, not that the peer has the image. That
    // is why Bob's list is waited for separately below.
    runTask(page->onSendPressed(), kWait);
    EXPECT_FALSE(page->sending());
    EXPECT_EQ(page->textController()->text(), QString());
    EXPECT_FALSE(page->replyTarget().has_value());
    EXPECT_FALSE(page->viewModel()->stagedAttachment().has_value());
    EXPECT_FALSE(page->composer()->config().stagedBytes.has_value()) << "the staged card is gone";
    ASSERT_TRUE(waitUntil([&] { return byType(bobChat->messages(), QStringLiteral("IMAGE")).has_value(); }, kWait));
    const ChatMessage image = *byType(bobChat->messages(), QStringLiteral("IMAGE"));
    EXPECT_EQ(image->content, QStringLiteral("our table"));
    EXPECT_EQ(image->width(), 48);
    EXPECT_EQ(image->height(), 32);
    EXPECT_FALSE(image->replyToId().has_value()) << "a direct attachment carries no reply";
    EXPECT_TRUE(toasts.shown.isEmpty());
}

TEST_F(DirectChatAttachmentsTest, TheSendActionTakes25MiBAndToastsTheLimitOneByteAbove)
{
    openPage();
    // Goes offline after the page has loaded, which needs the server. The accepted file then stays
    // a waiting job, and 25 MiB are not really uploaded.
    goOffline();
    struct Case {
        qint64 size;
        bool sent;
    };
    // 25 x 1024 x 1024 = 26,214,400 bytes is still accepted and one byte more is refused. The
    // refused file stays staged, and the next round's stageAttachment takes its place.
    const Case cases[] = {{26'214'401, false}, {26'214'400, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        toasts.shown.clear();
        page->viewModel()->stageAttachment(QByteArray(static_cast<int>(c.size), 'z'),
                                           QStringLiteral("application/octet-stream"), QStringLiteral("big.bin"));
        type(QStringLiteral("big one"));
        runTask(page->onSendPressed(), kWait);
        // Refusal must lose nothing: the file and the text both stay. Acceptance clears both.
        EXPECT_EQ(page->viewModel()->stagedAttachment().has_value(), !c.sent);
        EXPECT_EQ(page->textController()->text(), c.sent ? QString() : QStringLiteral("big one"));
        if (c.sent)
            EXPECT_TRUE(toasts.shown.isEmpty());
        else
            EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("File is too large. Maximum size is 25 MB.")});
        EXPECT_FALSE(page->sending());
    }
    // Only the accepted round made a job, so the limit is applied before the upload service is
    // involved.
    EXPECT_EQ(service->jobs().size(), 1);
    EXPECT_EQ(creates(), 0);
    // The accepted job is still waiting for a network, so it is dropped before the fixture is torn
    // down.
    service->resetAll();
}

TEST_F(DirectChatAttachmentsTest, ASendThatThrowsToastsFailedToUploadFileInEitherLanguage)
{
    // No upload service runs for this client: the hand-over throws.
    alice->uploads = nullptr;
    for (const char* language : {"en", "zh"}) {
        setLanguage(QString::fromLatin1(language));
        // Each language gets a new page, opened after the switch.
        openPage();
        toasts.shown.clear();
        page->viewModel()->stageAttachment(QByteArray("%PDF"), QStringLiteral("application/pdf"),
                                           QStringLiteral("a.pdf"));
        type(QStringLiteral("caption"));
        runTask(page->onSendPressed(), kWait);
        // The first comparison ties the toast to the shared text; the literal further down pins
        // the wording, so a wrong text in the helper is also noticed.
        EXPECT_EQ(toasts.shown, QStringList{DirectChatAttachmentActions::uploadFailedText()});
        const QString expected = QString::fromLatin1(language) == QStringLiteral("en")
                                     ? QStringLiteral("Failed to upload file")
                                     : QStringLiteral("文件上传失败");
        EXPECT_EQ(toasts.shown.value(0), expected);
        // After a throw the file and the caption are still in the composer and sending is off, so
        // the user can press send again.
        EXPECT_TRUE(page->viewModel()->stagedAttachment().has_value());
        EXPECT_EQ(page->textController()->text(), QStringLiteral("caption"));
        EXPECT_FALSE(page->sending());
        // The old page is removed before the next round adds another to the same layout.
        delete page.data();
        settle();
    }
    EXPECT_EQ(sends(), 0);
}

// ---------------------------------------------------------------- menu

TEST_F(DirectChatAttachmentsTest, TheAttachmentsButtonWaitsForTheFlagsAndDoesNothingWhileEditing)
{
    // One flag is off and one on, so the hidden set must hold the transfer entry alone. Hiding
    // both or neither would fail.
    loadFeatures(
        QJsonObject{{QStringLiteral("wallet.transfer"), false}, {QStringLiteral("wallet.directRedPacket"), true}});
    // The flags arrive a moment after the page opens.
    hold(QStringLiteral("GET"), QStringLiteral("/api/me/features"), 1500);
    // openPage is not used here because it waits for every detached task, and by then the delayed
    // flags could have arrived.
    page = new DirectChatScreen(args(), services(), window.get());
    layout->addWidget(page);
    page->show();
    // The conversation is already known from the route arguments, so the menu that stays shut
    // below can only be waiting for the flags.
    ASSERT_TRUE(page->viewModel()->hasConversation());
    ASSERT_FALSE(features->features().has_value());
    page->toggleAttachments();
    EXPECT_FALSE(page->attachmentsOpen()) << "before the flags load";
    ASSERT_TRUE(waitUntil([&] { return features->features().has_value(); }, kWait));
    settle();
    QCoreApplication::processEvents();
    EXPECT_EQ(page->composer()->config().hiddenAttachmentEntries,
              (QSet<AttachmentMenuItem>{AttachmentMenuItem::transferMoney}));
    page->toggleAttachments();
    EXPECT_TRUE(page->attachmentsOpen());
    EXPECT_TRUE(page->composer()->config().attachmentsOpen);
    page->toggleAttachments();
    EXPECT_FALSE(page->attachmentsOpen());

    // Editing: the button does nothing.
    ASSERT_TRUE(runTask(page->viewModel()->sendMessage(std::nullopt, std::nullopt, QStringLiteral("typo")), kWait));
    settle();
    // Edits the message sent just above, which is Alice's own and the last in the list.
    page->beginEdit(page->viewModel()->messages().last());
    ASSERT_TRUE(page->editingMessage().has_value());
    page->toggleAttachments();
    EXPECT_FALSE(page->attachmentsOpen());
    // The same press works once editing ends, which shows that the edit was what blocked it.
    page->cancelEdit();
    page->toggleAttachments();
    EXPECT_TRUE(page->attachmentsOpen());
}

TEST_F(DirectChatAttachmentsTest, EachEntryClosesTheMenuAndOpensItsSourceOrRoute)
{
    // Both wallet flags are on, so that all five entries can be tried in one run.
    loadFeatures(
        QJsonObject{{QStringLiteral("wallet.transfer"), true}, {QStringLiteral("wallet.directRedPacket"), true}});
    auto* router = new AppRouter(window.get());
    layout->addWidget(router);
    // An empty answer means no redirect, so routes open as asked.
    router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
    setRouterHooks(router);
    // The page builders write what each route received into these two values. The routes get empty
    // widgets, since only their arguments matter here.
    QVariant redPacketExtra;
    QVariant giftExtra;
    router->setPageBuilder(QStringLiteral("red-packet-send"), [&](const RouteMatch& match) {
        redPacketExtra = match.extra;
        return new QWidget();
    });
    router->setPageBuilder(QStringLiteral("wallet-transfer-amount"), [&](const RouteMatch& match) {
        giftExtra = match.extra;
        return new QWidget();
    });
    // Gives the router a first page, on top of which the chat is pushed and to which nothing here
    // needs to return.
    router->go(QStringLiteral("/chats"));
    openPage(router);
    ASSERT_TRUE(waitUntil([&] { return features->features().has_value(); }, kWait));
    auto picker = std::make_shared<ScriptedPicker>();
    setFilePicker(picker);
    // The entry is started and not awaited, because some entries finish only when the page they
    // open is popped. The menu is checked right after the start, so onAttachmentEntry must close
    // it before its first real wait.
    const auto choose = [&](AttachmentMenuItem entry) {
        page->toggleAttachments();
        EXPECT_TRUE(page->attachmentsOpen());
        startDetached(page->attachmentActions()->onAttachmentEntry(entry), QStringLiteral("Test"),
                      QStringLiteral("entry"));
        EXPECT_FALSE(page->attachmentsOpen()) << "the menu closes first";
    };

    // Photo library: the picked image is compressed and staged.
    const QString photo = tempFile(QStringLiteral(".png"), pngBytes(64, 40));
    picker->next = PickedFile{QStringLiteral("photo.png"), photo, QFileInfo(photo).size()};
    choose(AttachmentMenuItem::photoLibrary);
    ASSERT_TRUE(waitUntil([&] { return page->viewModel()->stagedAttachment().has_value(); }, kWait));
    // A PNG went in and a JPEG is staged, which proves that the compression ran; the width of 64
    // is kept.
    EXPECT_EQ(page->viewModel()->stagedAttachment()->mimeType, QStringLiteral("image/jpeg"));
    EXPECT_EQ(page->viewModel()->stagedAttachment()->width, 64);
    // Cleared so that the wait for the next entry cannot be met by this file.
    page->viewModel()->clearStagedAttachment();

    // File: the document as read.
    const QString pdf = tempFile(QStringLiteral(".pdf"), QByteArray("%PDF-1.4 doc"));
    picker->next = PickedFile{QStringLiteral("doc.pdf"), pdf, QFileInfo(pdf).size()};
    choose(AttachmentMenuItem::file);
    ASSERT_TRUE(waitUntil([&] { return page->viewModel()->stagedAttachment().has_value(); }, kWait));
    EXPECT_EQ(page->viewModel()->stagedAttachment()->mimeType, QStringLiteral("application/pdf"));
    // One request for the photo and one for the document: both entries use the same picker.
    EXPECT_EQ(picker->asked, 2);
    page->viewModel()->clearStagedAttachment();

    // Camera: the in-app camera page goes on the chat's navigator (a
    // machine without cameras: the page shows that and is closed).
    setCameraLibrary(std::make_shared<ScriptedCameraLibrary>());
    choose(AttachmentMenuItem::camera);
    // The type of the top page is checked, so a different page opened by mistake would not pass.
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<CameraCaptureScreen*>(router->topPage()) != nullptr; }, kWait));
    router->pop();
    ASSERT_TRUE(waitUntil([&] { return router->topPage() == page; }, kWait));
    // Back to the chat's own push as the only running task, which means the camera entry has
    // finished before the check that nothing was staged.
    settleAllBut(1);
    EXPECT_FALSE(page->viewModel()->stagedAttachment().has_value());

    // Red envelope and gift: their routes with the chat's arguments.
    choose(AttachmentMenuItem::redEnvelope);
    ASSERT_TRUE(waitUntil([&] { return router->topRouteName() == QStringLiteral("red-packet-send"); }, kWait));
    // Checked before value(), which would quietly return a default-made object if the route had
    // received another type.
    ASSERT_TRUE(redPacketExtra.canConvert<SendRedPacketArgs>());
    EXPECT_EQ(redPacketExtra.value<SendRedPacketArgs>().conversationId, conversationId);
    EXPECT_FALSE(redPacketExtra.value<SendRedPacketArgs>().isGroup);
    router->pop();
    choose(AttachmentMenuItem::transferMoney);
    ASSERT_TRUE(waitUntil([&] { return router->topRouteName() == QStringLiteral("wallet-transfer-amount"); }, kWait));
    ASSERT_TRUE(giftExtra.canConvert<GiftTarget>());
    const GiftTarget gift = giftExtra.value<GiftTarget>();
    EXPECT_EQ(gift.userId, bobId);
    EXPECT_EQ(gift.displayName, QStringLiteral("Bob"));
    // A gift from a direct chat names the peer and the conversation, and no group.
    EXPECT_EQ(gift.group, std::nullopt);
    EXPECT_EQ(gift.conversationId, conversationId);
    router->pop();
    settleAllBut(1);
    // The hooks are cleared before the router is deleted, so nothing can reach it through them.
    // The settle at the end waits for the tasks that were tied to it.
    setRouterHooks(nullptr);
    setCameraLibrary(nullptr);
    delete router;
    settle();
}

// ---------------------------------------------------------------- list actions

TEST_F(DirectChatAttachmentsTest, TheListRetriesAFailedUploadDiscardsAPendingOneAndDeletesASentOne)
{
    openBobs();
    openPage();
    // The list's callbacks are called directly below, so each one must be set before the test goes
    // on.
    ASSERT_TRUE(page->listModel()->inputs().onRetryUpload);
    ASSERT_TRUE(page->listModel()->inputs().onCancelUpload);
    ASSERT_TRUE(page->listModel()->inputs().onDeleteFailed);

    // A failed upload, retried from the list, reaches the peer.
    admin.addRule(scope,
                  QJsonObject{{"method", "POST"},
                              {"path", "/api/files"},
                              {"times", 1},
                              {"respond", QJsonObject{{"status", 400}, {"body", QJsonObject{{"code", "BAD"}}}}}});
    // The rule above answers a single POST with status 400, so this first upload fails and the
    // retry gets through to the server.
    page->viewModel()->stageAttachment(QByteArray("%PDF-1.4 r"), QStringLiteral("application/pdf"),
                                       QStringLiteral("r.pdf"));
    runTask(page->onSendPressed(), kWait);
    ASSERT_TRUE(waitUntil(
        [&] {
            return !page->viewModel()->messages().isEmpty() &&
                   page->viewModel()->messages().last()->sendState == MessageSendState::Failed;
        },
        kWait));
    QCoreApplication::processEvents();
    page->listModel()->inputs().onRetryUpload(page->viewModel()->messages().last());
    // The state must change within the callback itself, before any event is processed, so the list
    // shows the retry at once.
    EXPECT_EQ(page->viewModel()->messages().last()->sendState, MessageSendState::Sending);
    ASSERT_TRUE(waitUntil([&] { return byType(bobChat->messages(), QStringLiteral("FILE")).has_value(); }, kWait));
    ASSERT_TRUE(
        waitUntil([&] { return page->viewModel()->messages().last()->sendState == MessageSendState::Sent; }, kWait));

    // A pending voice message waiting for the network, discarded.
    goOffline();
    // A real file on disk, because discarding the upload must delete it too. Its 80 bytes match
    // the size passed to sendVoiceMessage.
    const QString path = tempFile(QStringLiteral(".m4a"), patternBytes(80));
    ASSERT_TRUE(
        runTask(page->viewModel()->sendVoiceMessage(
                    700, QStringLiteral("voice_1.m4a"), [path] { return std::shared_ptr<QIODevice>(); }, path, 80),
                kWait));
    // A copy is kept, since the message leaves the list and its client id is still needed to look
    // up the job.
    const ChatMessage voice = page->viewModel()->messages().last();
    // The job must have settled into its wait for the network first; otherwise the cancel could
    // hit it at an earlier stage.
    ASSERT_TRUE(reaches(*voice->clientId, AttachmentUploadStatus::WaitingForNetwork));
    page->listModel()->inputs().onCancelUpload(voice);
    // Discarding has three effects, all checked: the local file, the message in the list and the
    // job's state are gone.
    ASSERT_TRUE(waitUntil([&] { return !QFile::exists(path); }, kWait));
    EXPECT_FALSE(byType(page->viewModel()->messages(), QStringLiteral("VOICE")).has_value());
    EXPECT_FALSE(service->uploadStateOf(*voice->clientId).has_value());
    goOnline();

    // The sent file, deleted from the list: gone here and deleted on the server.
    const ChatMessage sent = page->viewModel()->messages().last();
    page->listModel()->inputs().onDeleteFailed(sent);
    ASSERT_TRUE(waitUntil(
        [&] { return requestCount(QStringLiteral("DELETE"), QStringLiteral("/api/messages/") + sent->id) == 1; },
        kWait));
    EXPECT_FALSE(byType(page->viewModel()->messages(), QStringLiteral("FILE")).has_value());
}

// ---------------------------------------------------------------- screenshots

TEST_F(DirectChatAttachmentsTest, ScreenshotsOfTheStagedCardWithACaption)
{
    openBobs();
    // Sent before any page opens, so all four pages load it as history and show the same
    // conversation.
    ASSERT_TRUE(runTask(bobChat->sendMessage(std::nullopt, std::nullopt, QStringLiteral("Send me the photo?")), kWait));
    // The card's entrance runs on a clock of the test's.
    const auto frames = std::make_shared<ManualAnimationClock>();
    // Time for the animation now moves only when the test advances it, so the pictures do not
    // depend on the speed of the machine.
    setAppAnimationClock(frames);
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        for (const char* language : {"en", "zh"}) {
            applyAppTheme(brightness);
            setLanguage(QString::fromLatin1(language));
            openPage();
            page->viewModel()->stageAttachment(pngBytes(320, 200), QStringLiteral("image/png"),
                                               QStringLiteral("harbour.png"), 320, 200);
            type(QString::fromLatin1(language) == QStringLiteral("en") ? QStringLiteral("The harbour this morning")
                                                                       : QStringLiteral("今天早上的港口"));
            // Events are handled once so that the new card can start its entrance, then the clock
            // moves, then events are handled again so that the result is laid out before the grab.
            QCoreApplication::processEvents();
            frames->advance(250);
            QCoreApplication::processEvents();
            EXPECT_TRUE(page->composer()->config().stagedBytes.has_value());
            save(QStringLiteral("staged_") +
                 (brightness == Brightness::Dark ? QStringLiteral("dark_") : QStringLiteral("light_")) +
                 QString::fromLatin1(language));
            // Removes the page along with its staged file, so the next round starts from an empty
            // composer in its own theme and language.
            delete page.data();
            settle();
        }
    }
    // The clock is app-wide, so it is taken out again; otherwise later animations would wait for a
    // clock that nobody advances.
    setAppAnimationClock(nullptr);
    applyAppTheme(Brightness::Light);
}

}  // namespace
