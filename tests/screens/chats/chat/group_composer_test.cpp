// The group composer over a live group of two clients on the reference
// server, offscreen at 1280 x 720: admin-only's read-only field, the staged
// file's limit and its name and type, the attachments button and wallet
// entries behind the confirmed access, edit mode with its draft and
// mentions, the microphone's press conditions, the mention query with its
// picker, the staged send and the menu's wallet routes, and screenshots of
// the admin-only and locked composers and of the picker.
#include "lib/app/app_localizations.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/app_state.h"
#include "lib/base/detached_task.h"
#include "lib/chat/voice_recording_state.h"
#include "lib/media/attachment_picking.h"
#include "lib/media/views/attachment_menu.h"
#include "lib/media/views/attachment_preview_sheet.h"
#include "lib/models/chat_session_records.h"
#include "lib/screens/chats/chat/chat_composer.h"
#include "lib/screens/chats/chat/composer_buttons.h"
#include "lib/screens/chats/chat/composer_text_input.h"
#include "lib/screens/chats/chat/group_chat_attachment_actions.h"
#include "lib/screens/chats/chat/group_chat_composer_controller.h"
#include "lib/screens/chats/chat/group_chat_mentions.h"
#include "lib/screens/chats/chat/group_locked_banner.h"
#include "lib/screens/chats/chat/mention_composer_state.h"
#include "lib/screens/chats/chat/mention_member_list.h"
#include "lib/screens/chats/chat/mention_picker_view.h"
#include "lib/screens/chats/chat/mention_text_controller.h"
#include "lib/screens/chats/chat/reply_bar.h"
#include "lib/screens/chats/chat/voice_recording_controller.h"
#include "lib/transport/repositories/group_repository.h"
#include "tests/media/upload_jobs.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

using namespace quillo;
using namespace quillo::testing;
using namespace std::chrono_literals;

namespace {

// A ChatComposer in a window is wired to a view model, the composer controller, the mentions and
// the attachment actions through hosts whose callbacks read and write plain fields of the fixture.
// A test changes the conditions by assigning those fields; each rebuild() then fills a fresh
// config from them and from the controller and hands it to the composer, whose buttons call back
// into the fixture. build() must run before the composer is touched, and a test that builds
// repeatedly deletes the previous parts itself. Edits, staged sends and member lookups go to the
// server, whose request log shows what was sent, while the mention query's pause runs on the
// fixture's clock.
constexpr auto kWait = std::chrono::seconds(20);

GroupMember memberOf(const UserSummary& user, GroupRole role)
{
    GroupMember member;
    member.user = user;
    member.role = role;
    return member;
}

// Ownership is split: the fixture deletes `text` and `state` itself, while the composer, the
// controller, the mentions and the attachment actions go down with the window unless a test
// deletes them earlier.
class GroupComposerTest : public UploadJobsTest {
protected:
    void SetUp() override
    {
        UploadJobsTest::SetUp();
        // Gives Alice's client the upload service of the base fixture; one test takes it away
        // again to make a send throw.
        alice->uploads = service;
        setLanguage(QStringLiteral("en"));
        applyAppTheme(Brightness::Light);
        carolId = world.addUsers({QStringLiteral("Carol")}).value(0);
        groupId = world
                      .addConversation(QJsonObject{{"type", "GROUP"},
                                                   {"name", "Team"},
                                                   {"members", QJsonArray{aliceId, bobId, carolId}},
                                                   {"owner", aliceId}})
                      .id;
        groups = std::make_shared<GroupRepository>(alice->api, alice->http, alice->store);
        ToastController::instance().setPresenter(&toasts);
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // The stretch keeps the section at the bottom of the window and leaves the room above it
        // into which the mention picker grows.
        column->addStretch(1);
        section = new QWidget(window.get());
        sectionLayout = new QVBoxLayout(section);
        sectionLayout->setContentsMargins(0, 0, 0, 0);
        column->addWidget(section);
        // Shown from the start, because Qt's isVisible() is false for a child as long as its
        // window is hidden, and the tests check the visibility of buttons.
        window->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The order matters. The parts are disposed first so that they start nothing new, settle()
        // lets running work end, and only then does the window go with its children. The checks
        // cover tests that have already deleted their parts.
        if (mentions)
            mentions->dispose();
        if (controller)
            controller->dispose();
        if (attachments)
            attachments->dispose();
        settle();
        window.reset();
        // These go after the window, because the composer and the controllers were given plain
        // pointers to them, and `state` goes before the `text` it was made from. Both are null
        // when a test has cleaned up by itself, and deleting null does nothing.
        delete state;
        delete text;
        // The router hooks and the toast controller are process-wide. A test that ended at a
        // failed assertion would otherwise leave its pointers behind for the next one.
        setRouterHooks(nullptr);
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(nullptr);
        UploadJobsTest::TearDown();
    }
    static void setLanguage(const QString& code) { appLocaleNotifier().setValue(AppLocale::fromLanguageCode(code)); }

    UserSummary user(const QString& id, const QString& name) const
    {
        UserSummary::Fields f;
        f.id = id;
        f.displayName = name;
        return UserSummary(std::move(f));
    }
    // Alice's record of the group: she has `myRole`, sending is for
    // `sendMessages`; locked when asked.
    GroupConversation record(GroupRole myRole, GroupPermission sendMessages = GroupPermission::Everyone,
                             bool locked = false, QMap<QString, bool> features = {})
    {
        // The record stays on the client. On the server Alice owns the group whatever role a test
        // gives her here, so the tests of roles and locks exercise the client's own checks.
        GroupConversation::Fields f;
        f.id = groupId;
        f.name = QStringLiteral("Team");
        f.myUserId = aliceId;
        // The group needs an owner in every case. With Alice as a member or an admin that is
        // Carol, and with Alice as the owner Carol is an admin; Bob is a plain member throughout.
        f.ownerId = myRole == GroupRole::Owner ? aliceId : carolId;
        const UserSummary a = user(aliceId, QStringLiteral("Alice"));
        const UserSummary b = user(bobId, QStringLiteral("Bob"));
        const UserSummary c = user(carolId, QStringLiteral("Carol"));
        f.memberUsers = {a, b, c};
        f.members = {memberOf(a, myRole), memberOf(b, GroupRole::Member),
                     memberOf(c, myRole == GroupRole::Owner ? GroupRole::Admin : GroupRole::Owner)};
        f.settings.sendMessages = sendMessages;
        // The lock is expressed by its time alone: a record without one is not locked.
        if (locked)
            f.lockedAt = QDateTime::currentDateTimeUtc();
        f.features = std::move(features);
        return GroupConversation(std::move(f));
    }

    // The section as the page builds it: Alice's view model, the text and
    // mention state, the controllers, and the composer they configure.
    void build(GroupConversation shown)
    {
        // The order follows the dependencies: `state` needs `text`, the controllers need the view
        // model and `state`, and the picker's slot exists only once the composer does. The hosts
        // capture this fixture and read its fields on each call, so a later change to `group` or
        // `access` is seen without building again.
        group = shown;
        viewModel = alice->newGroupChat(group);
        text = new MentionTextController();
        state = new MentionComposerState(text);
        GroupChatComposerHost host;
        host.page = window.get();
        host.group = [this] { return group; };
        host.accessConfirmed = [this] { return access; };
        // Reads `mentions`, which is created only further down, so it must not be called before
        // then. It joins the record's members with those the mention list has loaded; a member
        // found in both appears twice.
        host.knownMembers = [this] {
            QList<UserSummary> known = group->memberUsers;
            known.append(mentions->memberList()->loadedMembers());
            return known;
        };
        host.replyTarget = [this] { return reply; };
        host.replySenderId = [this] { return replySender; };
        host.setReply = [this](std::optional<ChatMessage> target, std::optional<QString> sender) {
            reply = std::move(target);
            replySender = std::move(sender);
        };
        host.senderDisplayName = [this](const QString& id) {
            return id == aliceId ? QStringLiteral("You") : QStringLiteral("Name of ") + id;
        };
        host.sending = [this] { return sending; };
        // A change reported by the controller ends in the same rebuild() as one from the view
        // model or a button, so there is one path by which the composer is updated.
        host.changed = [this] { rebuild(); };
        controller = new GroupChatComposerController(viewModel, state, host, {}, {}, &clock, window.get());
        GroupChatMentionsHost mentionHost;
        mentionHost.page = window.get();
        mentionHost.group = [this] { return group; };
        mentionHost.searching = [this] { return searching; };
        mentionHost.composerFocused = [this] { return focused; };
        mentionHost.signedInUserId = [this] { return aliceId; };
        mentionHost.memberCount = [this] { return static_cast<qint64>(group->memberUsers.size()); };
        mentionHost.focusComposer = [this] { ++focusRequests; };
        mentionHost.bottomInset = [this] { return inset; };
        mentions = new GroupChatMentions(state, groups, groupId, mentionHost, &clock, window.get());
        GroupChatAttachmentHost attachmentHost;
        attachmentHost.page = window.get();
        attachmentHost.group = [this] { return group; };
        attachmentHost.setSending = [this](bool on) { sendingMarks.append(on); };
        // The text and the reply are cleared only here, after a send that went through, so a
        // failed one leaves what was written.
        attachmentHost.onStagedSent = [this] {
            ++stagedSent;
            text->setText(QString());
            reply.reset();
            replySender.reset();
        };
        attachmentHost.scrollToNewest = [this] { ++scrolls; };
        attachmentHost.closeMenu = [this] {
            attachmentsOpen = false;
            rebuild();
        };
        attachments = new GroupChatAttachmentActions(viewModel, attachmentHost, window.get());
        composer = new ChatComposer(ChatComposerConfig{}, section);
        sectionLayout->addWidget(composer);
        mentions->setPickerSlot(composer->mentionSlot());
        // The composer is the connection's context, so Qt drops the connection when a test deletes
        // the composer, even if the view model lives on.
        QObject::connect(viewModel.get(), &ViewModelBase::changed, composer, [this] { rebuild(); });
        rebuild();
        QCoreApplication::processEvents();
    }
    void rebuild()
    {
        // The controller and the mentions can report a change while build() is still wiring them,
        // before there is a composer. The pointer is null again after a test has deleted it.
        if (!composer)
            return;
        // Starts from an empty config each time, so nothing of the last state lingers. The page's
        // part is filled in first, then fillConfig() adds the controller's, and only then is the
        // whole handed over. The picker comes last and finds a composer that is already up to
        // date.
        ChatComposerConfig c;
        c.textController = text;
        c.emojiOpen = emojiOpen;
        // Each of the two toggles closes the other's panel, so emoji and attachments are never
        // opened together by the buttons.
        c.onToggleEmoji = [this] {
            emojiOpen = !emojiOpen;
            attachmentsOpen = false;
            rebuild();
        };
        c.attachmentsOpen = attachmentsOpen;
        c.onToggleAttachments = [this] {
            attachmentsOpen = !attachmentsOpen;
            emojiOpen = false;
            rebuild();
        };
        c.onAttachmentEntry = [this](AttachmentMenuItem entry) { entries.append(entry); };
        c.onSend = [this] { ++sendPresses; };
        c.replyTo = reply;
        c.onCancelReply = [this] {
            reply.reset();
            rebuild();
        };
        c.onCancelEdit = [this] { controller->cancelEdit(); };
        c.onSubmitEdit = [this] {
            startDetached(controller->saveEdit(), QStringLiteral("Test"), QStringLiteral("save"));
        };
        c.hold = controller->recording()->holdActions();
        controller->fillConfig(c);
        composer->setConfig(c);
        mentions->rebuildPicker();
    }
    // Replaces the whole text and puts the caret at its end, where the mention query looks for its
    // word. To go on with a text, a test passes text->text() plus the addition; mentions in the
    // unchanged front part are kept.
    void type(const QString& value) { text->setValue(ComposerValue::withCaret(value, int(value.size()))); }
    QSet<AttachmentMenuItem> hiddenEntries() const { return composer->config().hiddenAttachmentEntries; }
    QString messagesPathOf() const { return messagesPath(groupId); }
    void save(QWidget* what, const QString& name)
    {
        EXPECT_TRUE(
            what->grab().save(screenshotFolder() + QStringLiteral("/group_composer_") + name + QStringLiteral(".png")));
    }

    QString carolId;
    QString groupId;
    std::shared_ptr<GroupRepository> groups;
    RecordingToasts toasts;
    std::unique_ptr<QWidget> window;
    QWidget* section = nullptr;
    QVBoxLayout* sectionLayout = nullptr;

    GroupConversation group;
    // The hosts read these fields when they are called, but assigning one tells nobody. A test
    // follows up with rebuild(), or with syncMentionQuery() for the mention conditions.
    bool access = true;
    bool searching = false;
    bool focused = true;
    bool sending = false;
    bool emojiOpen = false;
    bool attachmentsOpen = false;
    std::optional<ChatMessage> reply;
    std::optional<QString> replySender;
    int focusRequests = 0;
    int inset = 0;
    int sendPresses = 0;
    int stagedSent = 0;
    int scrolls = 0;
    // Gets one entry for each call, so a send that started and ended leaves exactly true, false.
    QList<bool> sendingMarks;
    QList<AttachmentMenuItem> entries;

    std::shared_ptr<GroupChatViewModel> viewModel;
    MentionTextController* text = nullptr;
    MentionComposerState* state = nullptr;
    // These pointers turn null when their object is deleted, by a test or with the window, and
    // TearDown's checks rely on that. `text` and `state` are plain pointers, so whoever deletes
    // them early must also set them to null.
    QPointer<GroupChatComposerController> controller;
    QPointer<GroupChatMentions> mentions;
    QPointer<GroupChatAttachmentActions> attachments;
    QPointer<ChatComposer> composer;
};

// ---------------------------------------------------------------- the right to send

TEST(GroupSendRight, LockAndTheSendPermissionDecide)
{
    struct Case {
        const char* what;
        GroupRole role;
        GroupPermission permission;
        bool locked;
        bool canSend;
    };
    const QList<Case> cases{
        {"a member where everyone sends", GroupRole::Member, GroupPermission::Everyone, false, true},
        {"a member of an admin-only group", GroupRole::Member, GroupPermission::Admins, false, false},
        {"an admin of an admin-only group", GroupRole::Admin, GroupPermission::Admins, false, true},
        {"the owner of an admin-only group", GroupRole::Owner, GroupPermission::Admins, false, true},
        {"the owner of a locked group", GroupRole::Owner, GroupPermission::Everyone, true, false},
        {"an admin of a locked group", GroupRole::Admin, GroupPermission::Admins, true, false},
    };
    for (const Case& c : cases) {
        GroupConversation::Fields f;
        f.id = QStringLiteral("g");
        f.myUserId = QStringLiteral("me");
        UserSummary::Fields me;
        me.id = QStringLiteral("me");
        // No role is stated for the signed-in user directly; it has to be found through the member
        // whose id equals myUserId.
        f.members = {memberOf(UserSummary(me), c.role)};
        f.settings.sendMessages = c.permission;
        if (c.locked)
            f.lockedAt = QDateTime::currentDateTimeUtc();
        const GroupConversation group(std::move(f));
        EXPECT_EQ(groupCanSendMessages(group), c.canSend) << c.what;
        // The permission is a separate question from the lock. For the owner of the locked group
        // it is still granted, although groupCanSendMessages() refuses; for the member of the
        // admin-only group both say no.
        EXPECT_EQ(groupPermissionAllows(group, c.permission),
                  c.role != GroupRole::Member || c.permission == GroupPermission::Everyone)
            << c.what;
    }
}

TEST_F(GroupComposerTest, AMemberOfAnAdminOnlyGroupGetsAReadOnlyComposerWhileAdminsSend)
{
    struct Case {
        const char* what;
        GroupRole role;
        bool readOnly;
    };
    for (const Case& c : QList<Case>{{"member", GroupRole::Member, true},
                                     {"admin", GroupRole::Admin, false},
                                     {"owner", GroupRole::Owner, false}}) {
        build(record(c.role, GroupPermission::Admins));
        // The refusal reaches the editor, the emoji button and the attachments button alike, so
        // all three are compared with the same flag.
        EXPECT_EQ(composer->textInput()->editor()->isReadOnly(), c.readOnly) << c.what;
        EXPECT_EQ(composer->groupEmojiButton()->isEnabled(), !c.readOnly) << c.what;
        EXPECT_EQ(composer->groupAttachmentsButton()->isEnabled(), !c.readOnly) << c.what;
        if (c.readOnly) {
            EXPECT_EQ(composer->textInput()->hint(), QStringLiteral("Only admins can send messages"));
            EXPECT_EQ(composer->action(), ChatComposer::Action::Send) << "a send button in place of the microphone";
            EXPECT_TRUE(composer->sendButton()->isVisible());
            EXPECT_FALSE(composer->sendButton()->isEnabled());
            EXPECT_FALSE(composer->holdButton()->isVisible());
            EXPECT_FALSE(controller->mayPressRecord());
            // A tap on the attachments button does nothing.
            composer->groupAttachmentsButton()->click();
            // The button was found disabled above, and Qt's click() does nothing on a disabled
            // button.
            EXPECT_FALSE(attachmentsOpen);
            // The test calls no rebuild() after switching the language, so the change of locale
            // alone has to bring the new hint.
            setLanguage(QStringLiteral("zh"));
            EXPECT_EQ(composer->textInput()->hint(), QStringLiteral("仅管理员可发送消息"));
            setLanguage(QStringLiteral("en"));
        } else {
            EXPECT_EQ(composer->textInput()->hint(), QStringLiteral("Message…")) << c.what;
            EXPECT_EQ(composer->action(), ChatComposer::Action::HoldToRecord) << c.what;
            // Text is what turns the microphone into a send button; before it the action was
            // HoldToRecord.
            type(QStringLiteral("hello"));
            EXPECT_EQ(composer->action(), ChatComposer::Action::Send) << c.what;
            EXPECT_TRUE(composer->sendButton()->isEnabled()) << c.what;
        }
        // build() overwrites its pointers without deleting anything, so each round removes its own
        // parts: the composer first, then the controllers, and last the state and the text they
        // use. The two plain pointers are set to null because TearDown deletes them once more
        // after the last round.
        delete composer.data();
        delete controller.data();
        delete mentions.data();
        delete attachments.data();
        delete state;
        delete text;
        state = nullptr;
        text = nullptr;
    }
}

// ---------------------------------------------------------------- staged file

TEST_F(GroupComposerTest, AStagedFileNeedsANameAMimeTypeAndAtMostTheLimit)
{
    build(record(GroupRole::Member));
    struct Case {
        const char* what;
        qint64 size;
        QString mimeType;
        QString name;
        bool acceptable;
    };
    // The limit is 25 * 1024 * 1024 = 26'214'400 bytes. A file of exactly that size still passes
    // and one byte more does not. A missing type or name refuses a file of any size.
    const QList<Case> cases{
        {"exactly the limit", 26'214'400, QStringLiteral("application/pdf"), QStringLiteral("a.pdf"), true},
        {"one byte more", 26'214'401, QStringLiteral("application/pdf"), QStringLiteral("a.pdf"), false},
        {"no MIME type", 10, QString(), QStringLiteral("a.bin"), false},
        {"no name", 10, QStringLiteral("text/plain"), QString(), false},
        {"small and complete", 10, QStringLiteral("text/plain"), QStringLiteral("a.txt"), true},
    };
    for (const Case& c : cases) {
        // No rebuild() is needed after staging or clearing: the view model reports the change, and
        // the connection made in build() updates the composer.
        viewModel->stageAttachment(QByteArray(int(c.size), 'x'), c.mimeType, c.name);
        ASSERT_NE(composer->stagedCard(), nullptr) << c.what;
        // The card's tooLarge() marks any refused file, not only a big one: it is also true for
        // the files of ten bytes that lack a type or a name.
        EXPECT_EQ(composer->stagedCard()->tooLarge(), !c.acceptable) << c.what;
        EXPECT_EQ(controller->stagedFileAcceptable(), c.acceptable) << c.what;
        EXPECT_EQ(groupStagedFileAcceptable(viewModel->stagedAttachment()), c.acceptable) << c.what;
        EXPECT_EQ(composer->action(), ChatComposer::Action::Send) << c.what;
        EXPECT_EQ(composer->sendButton()->isEnabled(), c.acceptable) << c.what;
        EXPECT_EQ(composer->textInput()->hint(), QStringLiteral("Add a caption…")) << c.what;
        EXPECT_FALSE(controller->mayPressRecord()) << c.what;
        viewModel->clearStagedAttachment();
    }
    // The send action leaves a file it may not send where it is.
    viewModel->stageAttachment(QByteArray(10, 'x'), QString(), QStringLiteral("a.bin"));
    // The refusal comes before anything starts. There is no sending mark and no toast, and the
    // file stays staged.
    runTask(attachments->sendStaged(QString(), false, {}, std::nullopt, std::nullopt), kWait);
    EXPECT_TRUE(viewModel->stagedAttachment().has_value());
    EXPECT_TRUE(sendingMarks.isEmpty());
    EXPECT_TRUE(toasts.shown.isEmpty());
}

// ---------------------------------------------------------------- attachments

TEST_F(GroupComposerTest, AttachmentsAndWalletEntriesWaitForTheConfirmedAccessAndTheirFeature)
{
    struct Case {
        const char* what;
        bool access;
        QMap<QString, bool> features;
        QSet<AttachmentMenuItem> hidden;
    };
    const QSet<AttachmentMenuItem> both{AttachmentMenuItem::redEnvelope, AttachmentMenuItem::transferMoney};
    const QList<Case> cases{
        {"access not confirmed", false, {{"wallet.transfer", true}, {"wallet.redPacket", true}}, both},
        {"both features on", true, {{"wallet.transfer", true}, {"wallet.redPacket", true}}, {}},
        {"no features", true, {}, both},
        {"transfer off",
         true,
         {{"wallet.transfer", false}, {"wallet.redPacket", true}},
         {AttachmentMenuItem::transferMoney}},
        {"only transfer", true, {{"wallet.transfer", true}}, {AttachmentMenuItem::redEnvelope}},
    };
    // An entry needs the confirmed access and its own feature set to true. A missing key counts as
    // off, so a record with only "wallet.transfer" still hides the red envelope.
    for (const Case& c : cases) {
        const GroupConversation shown = record(GroupRole::Member, GroupPermission::Everyone, false, c.features);
        EXPECT_EQ(groupAttachmentHiddenEntries(shown, c.access), c.hidden) << c.what;
    }

    build(record(GroupRole::Member, GroupPermission::Everyone, false,
                 {{"wallet.transfer", true}, {"wallet.redPacket", true}}));
    access = false;
    rebuild();
    EXPECT_EQ(hiddenEntries(), both);
    // The record has both features on, so the unconfirmed access alone is what stops this click.
    // The same click works below once `access` is true.
    composer->groupAttachmentsButton()->click();
    EXPECT_FALSE(attachmentsOpen) << "no action before the access is confirmed";
    access = true;
    rebuild();
    EXPECT_TRUE(hiddenEntries().isEmpty());
    composer->groupAttachmentsButton()->click();
    EXPECT_TRUE(attachmentsOpen);
    ASSERT_NE(composer->attachmentMenu(), nullptr);
}

TEST_F(GroupComposerTest, DuringAnEditEmojiOpensAttachmentsDoNothingAndCheckNeedsText)
{
    build(record(GroupRole::Member));
    ChatMessage::Fields m;
    // The message exists only on the client. That is enough here, since nothing is saved in this
    // test.
    m.id = QStringLiteral("m1");
    m.senderId = aliceId;
    m.content = QStringLiteral("old");
    controller->beginEdit(ChatMessage(m));
    ASSERT_TRUE(controller->editingMessage().has_value());
    // While a message is edited the action is Check, but it still uses sendButton(), so the
    // button's enabled state below is that of the check mark.
    EXPECT_EQ(composer->action(), ChatComposer::Action::Check);
    EXPECT_FALSE(composer->editMicrophone()->isVisible()) << "the group's edit row has no microphone";
    composer->groupAttachmentsButton()->click();
    EXPECT_FALSE(attachmentsOpen);
    composer->groupEmojiButton()->click();
    EXPECT_TRUE(emojiOpen);
    EXPECT_TRUE(composer->sendButton()->isEnabled());
    type(QStringLiteral("   "));
    // Three blanks are not empty text, so the check must look at the trimmed content.
    EXPECT_FALSE(composer->sendButton()->isEnabled()) << "blank text";
    EXPECT_FALSE(controller->sendAllowed());
    EXPECT_FALSE(controller->mayPressRecord()) << "no recording while editing";
}

// ---------------------------------------------------------------- edit mode

TEST_F(GroupComposerTest, EditModePutsTheDraftAsideAndCancelBringsItBackWithItsMentions)
{
    build(record(GroupRole::Member));
    // The draft: a reply and a mention of Bob.
    ChatMessage::Fields r;
    r.id = QStringLiteral("r1");
    r.senderId = carolId;
    r.content = QStringLiteral("question");
    reply = ChatMessage(r);
    replySender = carolId;
    type(QStringLiteral("hi @Bo"));
    // The word at the caret, "@Bo", is replaced by the label and a blank, so the draft reads "hi
    // @Bob ". The mention itself is kept beside the text as a span with Bob's id.
    ASSERT_TRUE(state->mentionMember(QStringLiteral("@Bob"), bobId));
    ASSERT_EQ(state->spans().size(), 1);
    // `reply` was assigned by hand, which reports no change, so the composer has to be rebuilt for
    // its reply bar to appear.
    rebuild();
    ASSERT_NE(composer->replyBar(), nullptr);
    EXPECT_TRUE(composer->replyBar()->title().contains(QStringLiteral("Name of ") + carolId))
        << composer->replyBar()->title().toStdString();
    const QString draft = text->text();

    // The edited message mentions Carol and everyone.
    ChatMessage::Fields m;
    m.id = QStringLiteral("m1");
    m.senderId = aliceId;
    m.content = QStringLiteral("@Carol and @all look");
    m.setMentionedUserIds({carolId});
    m.mentionsAll = true;
    controller->beginEdit(ChatMessage(m));
    // The message was given Carol's id and the mark for everyone, but no positions. Beginning the
    // edit therefore has to find "@Carol" and "@all" in the text to make the two spans checked
    // next.
    EXPECT_EQ(text->text(), QStringLiteral("@Carol and @all look"));
    ASSERT_EQ(state->spans().size(), 2);
    EXPECT_EQ(state->mentionedUserIds(), QStringList{carolId});
    EXPECT_TRUE(state->mentionsAll());
    EXPECT_EQ(text->mentionSpans().size(), 2) << "the controller draws them";
    // The reply belongs to the draft and is put aside with it, so the edit bar does not stand
    // beside a reply bar.
    EXPECT_FALSE(reply.has_value());
    EXPECT_EQ(composer->replyBar(), nullptr);
    ASSERT_NE(composer->editBar(), nullptr);

    controller->cancelEdit();
    EXPECT_FALSE(controller->editingMessage().has_value());
    EXPECT_EQ(text->text(), draft);
    EXPECT_EQ(text->value().selectionExtent, draft.size()) << "the caret at the end";
    // The span comes back along with the text. Restoring the characters alone would show "@Bob"
    // without his id, and the message would no longer mention him.
    ASSERT_EQ(state->spans().size(), 1);
    EXPECT_EQ(state->mentionedUserIds(), QStringList{bobId});
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply.value()->id, QStringLiteral("r1"));
    EXPECT_EQ(replySender, carolId);
    EXPECT_EQ(composer->editBar(), nullptr);
    // Cancelling uses up the saved draft, so a second cancel has no old text to bring back.
    EXPECT_FALSE(controller->hasSavedDraft());

    // A new lock ends edit mode and the reply and brings nothing back.
    controller->beginEdit(ChatMessage(m));
    // With false the saved draft and reply are dropped instead of restored. The field keeps the
    // edited message's text, because leaving edit mode this way does not touch it.
    controller->leaveEditMode(false);
    EXPECT_FALSE(controller->editingMessage().has_value());
    EXPECT_FALSE(reply.has_value());
    EXPECT_EQ(text->text(), QStringLiteral("@Carol and @all look")) << "the page clears the text itself";
    EXPECT_FALSE(controller->hasSavedDraft());
}

TEST_F(GroupComposerTest, SaveSubmitsTheEditWithItsMentionsAndAFailureKeepsEditMode)
{
    build(record(GroupRole::Member));
    viewModel->open();
    ASSERT_TRUE(waitUntil([&] { return viewModel->pinnedLoaded() && !viewModel->loading(); }, kWait));
    // Unlike in the test before, the edit is saved on the server, so the message has to exist
    // there and is sent first.
    ASSERT_TRUE(runTask(viewModel->sendMessage(false, {}, std::nullopt, std::nullopt, QStringLiteral("first")), kWait));
    const ChatMessage sent = viewModel->messages().last();
    type(QStringLiteral("draft"));
    controller->beginEdit(sent);
    type(QStringLiteral("@a"));
    // The "@a" only gives mentionMember() a word to replace. The text becomes "@Bob " and the next
    // line adds "fixed", which keeps the span because the mention stands unchanged in front.
    ASSERT_TRUE(state->mentionMember(QStringLiteral("@Bob"), bobId));
    type(text->text() + QStringLiteral("fixed"));
    ASSERT_EQ(state->mentionedUserIds(), QStringList{bobId});

    const QString path = QStringLiteral("/api/messages/") + sent->id;
    // The rule spoils the first save with a status of 500. The second save below gets through
    // without the rule being removed.
    admin.addRule(scope,
                  QJsonObject{{"pathPrefix", path},
                              {"respond", QJsonObject{{"status", 500}, {"body", QJsonObject{{"code", "ODD"}}}}}});
    runTask(controller->saveEdit(), kWait);
    EXPECT_TRUE(controller->editingMessage().has_value()) << "a failure keeps edit mode";
    EXPECT_FALSE(controller->editBusy());
    EXPECT_EQ(toasts.shown.value(0), QStringLiteral("Couldn't edit this message"));

    runTask(controller->saveEdit(), kWait);
    EXPECT_FALSE(controller->editingMessage().has_value());
    // The draft typed before beginEdit() outlived the failed attempt as well, and returns only
    // after the save that succeeded.
    EXPECT_EQ(text->text(), QStringLiteral("draft")) << "the draft is back";
    EXPECT_EQ(viewModel->messages().last()->content, QStringLiteral("@Bob fixed"));
    QJsonObject body;
    // The log holds the failed request and the good one under the same path, so the status picks
    // the one whose body counts.
    for (const QJsonValue& request : admin.requestsTo(scope, path)) {
        if (request.toObject().value("status").toInt() == 200)
            body = request.toObject().value("body").toObject();
    }
    EXPECT_EQ(body.value("content").toString(), QStringLiteral("@Bob fixed"));
    EXPECT_EQ(body.value("mentionUserIds").toArray(), QJsonArray{bobId});

    // Nothing without an open edit, nor for blank text.
    controller->beginEdit(viewModel->messages().last());
    type(QStringLiteral("  "));
    const int before = static_cast<int>(admin.requestsTo(scope, path).size());
    // The text is two blanks, so the save ends before a request is made, and edit mode stays open
    // with the message still unsaved.
    runTask(controller->saveEdit(), kWait);
    EXPECT_EQ(admin.requestsTo(scope, path).size(), before);
    EXPECT_TRUE(controller->editingMessage().has_value());
}

// ---------------------------------------------------------------- recording

TEST_F(GroupComposerTest, TheMicrophoneRecordsOnlyUnderTheGroupsConditions)
{
    struct Case {
        const char* what;
        GroupRole role;
        GroupPermission permission;
        bool locked;
        QString text;
        bool staged;
        bool sendingText;
        bool mayPress;
    };
    const QList<Case> cases{
        {"an empty composer", GroupRole::Member, GroupPermission::Everyone, false, QString(), false, false, true},
        {"blank text counts as empty", GroupRole::Member, GroupPermission::Everyone, false, QStringLiteral("  \n"),
         false, false, true},
        {"text", GroupRole::Member, GroupPermission::Everyone, false, QStringLiteral("hi"), false, false, false},
        {"a staged file", GroupRole::Member, GroupPermission::Everyone, false, QString(), true, false, false},
        {"a text send runs", GroupRole::Member, GroupPermission::Everyone, false, QString(), false, true, false},
        {"locked", GroupRole::Owner, GroupPermission::Everyone, true, QString(), false, false, false},
        {"admin-only member", GroupRole::Member, GroupPermission::Admins, false, QString(), false, false, false},
        {"admin-only admin", GroupRole::Admin, GroupPermission::Admins, false, QString(), false, false, true},
    };
    build(record(GroupRole::Member));
    for (const Case& c : cases) {
        // One composer serves all cases, and each case sets every condition anew, the staged file
        // included, so nothing is carried over from the case before.
        group = record(c.role, c.permission, c.locked);
        type(c.text);
        sending = c.sendingText;
        if (c.staged)
            viewModel->stageAttachment(QByteArray("x"), QStringLiteral("text/plain"), QStringLiteral("a.txt"));
        else
            viewModel->clearStagedAttachment();
        // Needed for `group` and `sending`, which are plain fields; without it the composer would
        // still show the action of the case before.
        rebuild();
        EXPECT_EQ(controller->mayPressRecord(), c.mayPress) << c.what;
        if (c.mayPress) {
            EXPECT_EQ(composer->action(), ChatComposer::Action::HoldToRecord) << c.what;
        }
    }
    // A refused press changes nothing.
    type(QStringLiteral("hi"));
    // The last case left an admin who may send, with no staged file and no running send, so the
    // text alone refuses this press.
    runTask(controller->recording()->beginHoldToRecord(), kWait);
    EXPECT_FALSE(controller->recording()->state().pressed);
    EXPECT_FALSE(controller->recording()->state().starting);
}

// ---------------------------------------------------------------- mentions

TEST_F(GroupComposerTest, TheMentionQueryFollowsTheCaretWithFocusOutsideSearchAndWithTheRightToSend)
{
    build(record(GroupRole::Owner));
    MentionMemberList* list = mentions->memberList();
    type(QStringLiteral("hi @ca"));
    EXPECT_TRUE(list->active());
    // The query is the word before the caret without its "@": "hi @ca" asks for "ca".
    EXPECT_EQ(list->query(), QStringLiteral("ca"));
    ASSERT_TRUE(mentions->pickerShown());
    ASSERT_NE(mentions->picker(), nullptr);
    EXPECT_TRUE(composer->mentionSlot()->isVisible());
    // The lookup waits for the pause on the manual clock and then for the server in real time, so
    // it takes both the step and the wait.
    clock.advance(300ms);
    ASSERT_TRUE(waitUntil([&] { return !list->loading() && !list->members().isEmpty(); }, kWait));
    settle();
    MentionPickerView* picker = mentions->picker();
    ASSERT_EQ(picker->row(0).key, QStringLiteral("mention-row-all")) << "the owner may mention everyone";
    const int carol = picker->rowOf(QStringLiteral("mention-row-") + carolId);
    ASSERT_GE(carol, 0);
    // With "ca" two rows remain, everyone and Carol. The 16 is the padding, 8 pixels above the
    // rows and 8 below.
    EXPECT_EQ(picker->height(), picker->row(0).height + picker->row(carol).height + 16);

    // Choosing Carol replaces the word and asks for the focus again.
    picker->activateRow(carol);
    // The typed "@ca" is replaced as a whole, and a blank follows the mention.
    EXPECT_EQ(text->text(), QStringLiteral("hi @Carol "));
    ASSERT_EQ(state->spans().size(), 1);
    EXPECT_EQ(text->mentionSpans().size(), 1);
    EXPECT_EQ(focusRequests, 1);
    EXPECT_FALSE(list->active()) << "the caret follows a blank: no word, no picker";
    EXPECT_EQ(mentions->picker(), nullptr);

    // The mention is drawn in the accent over the plain text.
    QCoreApplication::processEvents();
    // The colour lies in the block's layout as an extra format, so the document's text stays
    // plain. "hi " has three characters, so "@Carol" begins at 3 and is 6 long; the blank behind
    // it is not coloured.
    const QTextBlock block = composer->textInput()->editor()->document()->begin();
    ASSERT_EQ(block.layout()->formats().size(), 1);
    EXPECT_EQ(block.layout()->formats().at(0).start, 3);
    EXPECT_EQ(block.layout()->formats().at(0).length, 6);
    EXPECT_EQ(block.layout()->formats().at(0).format.foreground().color(), MentionTextController::mentionAccent(false));
    applyAppTheme(Brightness::Dark);
    // Polled, because the repaint in the new accent need not be done when applyAppTheme() returns.
    EXPECT_TRUE(waitUntil(
        [&] {
            return block.layout()->formats().size() == 1 &&
                   block.layout()->formats().at(0).format.foreground().color() ==
                       MentionTextController::mentionAccent(true);
        },
        kWait))
        << "the accent follows the theme";
    applyAppTheme(Brightness::Light);

    // Everyone in the language of the moment.
    type(text->text() + QStringLiteral("@"));
    ASSERT_TRUE(list->active());
    mentions->onMentionEveryoneChosen();
    EXPECT_EQ(text->text(), QStringLiteral("hi @Carol @all "));
    setLanguage(QStringLiteral("zh"));
    // The label is chosen when the mention is inserted and is plain text from then on, so the
    // earlier "@all" stays as it is after the language changes.
    type(text->text() + QStringLiteral("@"));
    mentions->onMentionEveryoneChosen();
    EXPECT_EQ(text->text(), QStringLiteral("hi @Carol @all @所有人 "));
    setLanguage(QStringLiteral("en"));
    EXPECT_TRUE(state->mentionsAll());
    // One request came from choosing Carol and one from each of the two choices of everyone.
    EXPECT_EQ(focusRequests, 3);

    // No picker without focus, while searching, or without the right to send.
    type(QStringLiteral("@b"));
    EXPECT_TRUE(list->active());
    // The field and the call belong together: the host's composerFocused reads the field, and
    // onComposerFocusChanged() makes the mentions look again. The other conditions have no such
    // event in this fixture, so the test calls syncMentionQuery() after changing them.
    focused = false;
    mentions->onComposerFocusChanged(false);
    EXPECT_FALSE(list->active());
    focused = true;
    mentions->onComposerFocusChanged(true);
    EXPECT_TRUE(list->active());
    searching = true;
    mentions->syncMentionQuery();
    EXPECT_FALSE(list->active());
    EXPECT_FALSE(mentions->pickerShown());
    searching = false;
    // Even the owner loses the picker under a lock, as the right to send is what counts and not
    // the role.
    group = record(GroupRole::Owner, GroupPermission::Everyone, true);
    mentions->syncMentionQuery();
    EXPECT_FALSE(list->active()) << "locked";
    group = record(GroupRole::Member, GroupPermission::Admins);
    mentions->syncMentionQuery();
    EXPECT_FALSE(list->active()) << "admin-only member";
    group = record(GroupRole::Member);
    mentions->syncMentionQuery();
    EXPECT_TRUE(list->active());
    clock.advance(300ms);
    ASSERT_TRUE(waitUntil([&] { return !list->loading(); }, kWait));
    settle();
    ASSERT_NE(mentions->picker(), nullptr);
    // rowOf() answers -1 for a key that has no row. As the owner, Alice had this row at index 0.
    EXPECT_EQ(mentions->picker()->rowOf(QStringLiteral("mention-row-all")), -1) << "a member sees no everyone row";

    // A member without a name gives no label and nothing is inserted.
    const QString before = text->text();
    // The text still ends in the word "@b", which a choice with a usable name would have replaced.
    mentions->onMentionMemberChosen(UserSummary());
    EXPECT_EQ(text->text(), before);
}

TEST_F(GroupComposerTest, WithFiftyMentionedThePickerDimsTheOtherMembers)
{
    build(record(GroupRole::Owner));
    type(QStringLiteral("@b"));
    ASSERT_TRUE(state->mentionMember(QStringLiteral("@Bob"), bobId));
    // Bob is the first of the fifty, so the loop adds 49 more with ids of their own. These ids
    // belong to no member; the state takes them as they are given.
    for (int i = 1; i < 50; ++i) {
        // The "@x" is only there as a word at the caret for mentionMember() to replace.
        type(text->text() + QStringLiteral("@x"));
        ASSERT_TRUE(state->mentionMember(QStringLiteral("@M%1").arg(i), QStringLiteral("id%1").arg(i)));
    }
    ASSERT_EQ(state->mentionedUserIds().size(), 50);
    // A bare "@" lists the members without waiting for the pause, so the clock is not advanced
    // before the wait.
    type(text->text() + QStringLiteral("@"));
    ASSERT_TRUE(waitUntil([&] { return !mentions->memberList()->loading(); }, kWait));
    settle();
    MentionPickerView* picker = mentions->picker();
    ASSERT_NE(picker, nullptr);
    const int bob = picker->rowOf(QStringLiteral("mention-row-") + bobId);
    const int carol = picker->rowOf(QStringLiteral("mention-row-") + carolId);
    ASSERT_GE(bob, 0);
    ASSERT_GE(carol, 0);
    // Choosing Bob again would add no new person, so his row stays enabled at the limit, while
    // Carol would be the fifty-first.
    EXPECT_TRUE(picker->row(bob).enabled) << "already mentioned";
    EXPECT_FALSE(picker->row(carol).enabled);
    const QString before = text->text();
    // The row is activated directly, so the row's state has to be respected by activateRow()
    // itself and not only by how the row is drawn.
    picker->activateRow(carol);
    EXPECT_EQ(text->text(), before) << "a dimmed row does not react";
    picker->activateRow(picker->rowOf(QStringLiteral("mention-row-all")));
    EXPECT_TRUE(state->mentionsAll()) << "everyone can always be added";
}

TEST_F(GroupComposerTest, ThePickerKeepsWithinItsShareOfTheWindowAboveTheInset)
{
    build(record(GroupRole::Owner));
    // With a window of 400 and an inset of 300 only 100 pixels are left, too few for three rows.
    // The picker comes down to 56, the height of a single row.
    window->resize(1280, 400);
    inset = 300;
    type(QStringLiteral("@"));
    ASSERT_TRUE(waitUntil([&] { return !mentions->memberList()->loading(); }, kWait));
    settle();
    ASSERT_NE(mentions->picker(), nullptr);
    EXPECT_EQ(mentions->picker()->height(), 56);
    window->resize(1280, 1000);
    inset = 0;
    // The blank ends the word and closes the picker, so the "@" that follows opens a new one,
    // measured against the changed window and inset.
    type(QStringLiteral("@ "));
    type(QStringLiteral("@"));
    ASSERT_TRUE(waitUntil([&] { return !mentions->memberList()->loading(); }, kWait));
    settle();
    ASSERT_NE(mentions->picker(), nullptr);
    // The rows for everyone, Bob and Carol take 8 + 168 + 8 = 184 pixels, so the greatest height
    // of 280 is allowed but not used.
    EXPECT_EQ(mentions->picker()->config().maxHeight, 280);
    EXPECT_EQ(mentions->picker()->height(), 8 + 3 * 56 + 8) << "shorter rows need less than the greatest height";
}

// ---------------------------------------------------------------- staged send and routes

TEST_F(GroupComposerTest, AStagedFileGoesOutWithItsCaptionMentionsAndReply)
{
    build(record(GroupRole::Member));
    viewModel->open();
    ASSERT_TRUE(waitUntil([&] { return viewModel->pinnedLoaded() && !viewModel->loading(); }, kWait));
    ChatMessage::Fields r;
    r.id = QStringLiteral("r1");
    r.senderId = bobId;
    r.content = QStringLiteral("question");
    viewModel->stageAttachment(QByteArray("note body"), QStringLiteral("text/plain"), QStringLiteral("note.txt"));
    type(QStringLiteral("  see @Bob  "));
    // The text is handed over with its blanks, and the request checked below carries it trimmed,
    // as "see @Bob". The mentions and the reply are taken from the arguments, so the test passes
    // Bob's id, the mark for everyone and the replied message itself.
    runTask(attachments->sendStaged(text->text(), true, {bobId}, ChatMessage(r), QStringLiteral("Bob")), kWait);
    EXPECT_EQ(sendingMarks, (QList<bool>{true, false}));
    EXPECT_EQ(stagedSent, 1);
    EXPECT_EQ(scrolls, 1);
    EXPECT_TRUE(text->text().isEmpty());
    EXPECT_FALSE(viewModel->stagedAttachment().has_value());
    // sendStaged() has returned by now, but the message may still be on its way, so the log is
    // polled until the POST appears.
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const QJsonValue& request : admin.requestsTo(scope, messagesPathOf())) {
                if (request.toObject().value("method").toString() == QLatin1String("POST"))
                    return true;
            }
            return false;
        },
        kWait));
    settle();
    QJsonObject body;
    // Loading the chat uses the same path with GET, so only the POST carries the body of the
    // message.
    for (const QJsonValue& request : admin.requestsTo(scope, messagesPathOf())) {
        if (request.toObject().value("method").toString() == QLatin1String("POST"))
            body = request.toObject().value("body").toObject();
    }
    EXPECT_EQ(body.value("content").toString(), QStringLiteral("see @Bob"));
    EXPECT_EQ(body.value("mentionUserIds").toArray(), QJsonArray{bobId});
    EXPECT_TRUE(body.value("mentionAll").toBool());
    EXPECT_EQ(body.value("replyToId").toString(), QStringLiteral("r1"));
    EXPECT_TRUE(toasts.shown.isEmpty());
}

TEST_F(GroupComposerTest, AThrownStagedSendToastsAndTheMenuOpensTheGroupsWalletRoutes)
{
    alice->uploads = nullptr;  // no upload service runs: the send throws
    build(record(GroupRole::Member));
    viewModel->stageAttachment(QByteArray("x"), QStringLiteral("text/plain"), QStringLiteral("a.txt"));
    runTask(attachments->sendStaged(QString(), false, {}, std::nullopt, std::nullopt), kWait);
    EXPECT_EQ(toasts.shown.value(0), QStringLiteral("Failed to upload file"));
    // The sending mark is taken back after the exception too, or the composer would stay blocked.
    // Scrolling also happens after a failure; only onStagedSent is left out.
    EXPECT_EQ(sendingMarks, (QList<bool>{true, false}));
    EXPECT_EQ(stagedSent, 0);
    EXPECT_EQ(scrolls, 1);

    auto* router = new AppRouter(window.get());
    // The redirect answers with nothing, so the routes open as asked.
    router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
    setRouterHooks(router);
    // Each page builder stores the extra its route was opened with, which lets the test look at
    // the arguments the page would receive.
    QVariant redPacket;
    QVariant transfer;
    router->setPageBuilder(QStringLiteral("red-packet-send"), [&](const RouteMatch& match) {
        redPacket = match.extra;
        return new QWidget();
    });
    router->setPageBuilder(QStringLiteral("wallet-transfer-group"), [&](const RouteMatch& match) {
        transfer = match.extra;
        return new QWidget();
    });
    router->go(QStringLiteral("/chats"));
    QCoreApplication::processEvents();
    attachmentsOpen = true;
    rebuild();
    // Started detached and not awaited, because the test has to go on while the entry is handled:
    // it checks the page that opens and pops it itself.
    startDetached(attachments->onAttachmentEntry(AttachmentMenuItem::redEnvelope), QStringLiteral("Test"),
                  QStringLiteral("entry"));
    // Checked without any wait, so the menu has to close before onAttachmentEntry() suspends for
    // the first time.
    EXPECT_FALSE(attachmentsOpen) << "the menu closes first";
    ASSERT_TRUE(waitUntil([&] { return router->topRouteName() == QStringLiteral("red-packet-send"); }, kWait));
    ASSERT_TRUE(redPacket.canConvert<SendRedPacketArgs>());
    EXPECT_EQ(redPacket.value<SendRedPacketArgs>().conversationId, groupId);
    EXPECT_TRUE(redPacket.value<SendRedPacketArgs>().isGroup);
    // The count covers all the record's members, Alice herself included.
    EXPECT_EQ(redPacket.value<SendRedPacketArgs>().memberCount, 3);
    router->pop();
    startDetached(attachments->onAttachmentEntry(AttachmentMenuItem::transferMoney), QStringLiteral("Test"),
                  QStringLiteral("entry"));
    ASSERT_TRUE(waitUntil([&] { return router->topRouteName() == QStringLiteral("wallet-transfer-group"); }, kWait));
    // This route takes the whole conversation record as its extra, where the red packet route
    // takes a small set of arguments.
    ASSERT_TRUE(transfer.canConvert<GroupConversation>());
    EXPECT_EQ(transfer.value<GroupConversation>()->id, groupId);
    router->pop();
    settle();
    // The page builders refer to local variables of this test, so the router is deleted before the
    // test ends. The hooks are cleared first, so that they never point to a deleted router.
    setRouterHooks(nullptr);
    delete router;
}

// The file dialog: answers with the file the test put there.
class ScriptedPicker : public FilePicker {
public:
    // Stays set after a pick, so the same file is given again until a test assigns another.
    std::optional<PickedFile> next;
    int asked = 0;
    QCoro::Task<std::optional<PickedFile>> pickFile(QList<FilePickerTypeGroup>) override
    {
        ++asked;
        const std::optional<PickedFile> answer = next;
        co_return answer;
    }
};

TEST_F(GroupComposerTest, ThePickersStageIntoTheGroupAndAGroupThatForbidsSendingTakesNoMedia)
{
    build(record(GroupRole::Member));
    auto picker = std::make_shared<ScriptedPicker>();
    // The picker is set for the whole process, so it is taken out again at the end, or later tests
    // would get this one.
    setFilePicker(picker);
    const QString pdf = localTempPath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".pdf"));
    {
        // The block ends the file's life, which flushes and closes it. The size read below could
        // otherwise miss bytes that are still in the buffer.
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4 doc");
    }
    picker->next = PickedFile{QStringLiteral("doc.pdf"), pdf, QFileInfo(pdf).size()};
    runTask(attachments->onAttachmentEntry(AttachmentMenuItem::file), kWait);
    ASSERT_TRUE(viewModel->stagedAttachment().has_value());
    EXPECT_EQ(viewModel->stagedAttachment()->mimeType, QStringLiteral("application/pdf"));
    EXPECT_EQ(viewModel->stagedAttachment()->fileName, QStringLiteral("doc.pdf"));
    ASSERT_NE(composer->stagedCard(), nullptr);
    EXPECT_FALSE(composer->stagedCard()->tooLarge());
    viewModel->clearStagedAttachment();

    // A member of an admin-only group: the picked photo is not taken.
    group = record(GroupRole::Member, GroupPermission::Admins);
    picker->next = PickedFile{QStringLiteral("photo.pdf"), pdf, QFileInfo(pdf).size()};
    runTask(attachments->onAttachmentEntry(AttachmentMenuItem::photoLibrary), kWait);
    // The count of 2 shows that the dialog opens even for a member who may not send; what it
    // returns is then not staged.
    EXPECT_EQ(picker->asked, 2);
    EXPECT_FALSE(viewModel->stagedAttachment().has_value());
    setFilePicker(nullptr);
    QFile::remove(pdf);
}

// ---------------------------------------------------------------- screenshots

TEST_F(GroupComposerTest, ScreenshotsOfTheAdminOnlyAndLockedComposersAndThePicker)
{
    // Two themes and two languages give four rounds of three pictures, so twelve files. Theme and
    // language are part of each name, so no round overwrites another's pictures.
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        applyAppTheme(brightness);
        const QString theme = brightness == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const QString& language : {QStringLiteral("en"), QStringLiteral("zh")}) {
            setLanguage(language);
            build(record(GroupRole::Member, GroupPermission::Admins));
            QCoreApplication::processEvents();
            save(window.get(), QStringLiteral("admin_only_") + theme + QStringLiteral("_") + language);

            // The owner's composer with the picker open above it.
            group = record(GroupRole::Owner);
            // Assigning `group` tells nobody, but typing makes the mentions ask their host again,
            // and they then find an owner who may send.
            type(QStringLiteral("@"));
            ASSERT_TRUE(waitUntil([&] { return !mentions->memberList()->loading(); }, kWait));
            settle();
            QCoreApplication::processEvents();
            ASSERT_NE(mentions->picker(), nullptr);
            EXPECT_EQ(mentions->picker()->rowCount(), 3) << "everyone, Bob and Carol";
            MentionPickerView* picker = mentions->picker();
            // The section grows to hold the whole panel.
            ASSERT_TRUE(waitUntil([&] { return composer->mentionSlot()->height() == picker->height(); }, kWait));
            save(window.get(), QStringLiteral("mention_picker_") + theme + QStringLiteral("_") + language);

            // Locked: the banner in place of the composer.
            composer->hide();
            // The record is not locked here. The banner is put into the section by hand and takes
            // the hidden composer's place in the same layout, just for the picture.
            auto* banner = new GroupLockedBanner(themeColorsOf(window.get()).line, section);
            sectionLayout->addWidget(banner);
            QCoreApplication::processEvents();
            save(window.get(), QStringLiteral("locked_") + theme + QStringLiteral("_") + language);
            delete banner;

            // As in TearDown, both are disposed before they are deleted, so that nothing still
            // waiting calls into parts that are gone. The next round's build() overwrites the
            // pointers without deleting, so everything has to go here.
            mentions->dispose();
            controller->dispose();
            delete composer.data();
            delete controller.data();
            delete mentions.data();
            delete attachments.data();
            delete state;
            delete text;
            state = nullptr;
            text = nullptr;
            // Lets work left over from this round finish before the next round sets its theme and
            // language and builds anew.
            settle();
        }
    }
}

}  // namespace
