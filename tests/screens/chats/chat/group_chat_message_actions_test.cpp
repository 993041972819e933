// The group chat page's actions on one message over a live group of two
// signed-in clients against the reference server, with the real router,
// overlays and forward picker offscreen: the group's edit rule, the options
// with the group's rules (locked, admin-only, the user's own), the reaction
// and pin chosen in the options reaching the other member, the copy without
// a quote, the options over a row of the real list, and the forward with the
// sender as the group names them.
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/dialog_overlay.h"
#include "lib/base/app_state.h"
#include "lib/screens/chats/chat/forward_picker.h"
#include "lib/screens/chats/chat/group_chat_message_actions.h"
#include "lib/screens/chats/chat/group_chat_message_list.h"
#include "lib/screens/chats/chat/message_list_model.h"
#include "lib/screens/chats/chat/message_list_view.h"
#include "lib/screens/chats/chat/message_options_layout.h"
#include "lib/screens/chats/chat/message_options_sheet.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QVBoxLayout>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Upper bound for each wait on the reference server. A wait ends as soon as its condition holds,
// so only a failing run takes the whole fifteen seconds.
constexpr auto kLong = std::chrono::seconds(15);
const QString kThumb = QStringLiteral("👍");
// A fixed present for the edit-rule table, so that message ages are exact to the millisecond and
// do not depend on when the test runs.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000LL);

// Builds a message that passes the edit rule when the sender is the signed-in user: a sent,
// non-blank text with an id that differs from its client id. The default age of one minute lies
// well inside the limit.
ChatMessage editable(const QString& sender, qint64 ageMs = 60'000)
{
    ChatMessage::Fields f;
    f.id = QStringLiteral("m1");
    f.clientId = QStringLiteral("c1");
    f.senderId = sender;
    f.type = QStringLiteral("TEXT");
    f.content = QStringLiteral("hello");
    // The age is subtracted from the fixed present: 299'999 puts the message one millisecond
    // inside the five minutes, 300'000 exactly on the limit, and -1 one millisecond into the
    // future.
    f.createdAt = kNow.addMSecs(-ageMs);
    return ChatMessage(f);
}

TEST(GroupCanEditTest, OnlyTheSignedInSendersFreshSentTexts)
{
    const std::optional<QString> me = QStringLiteral("me");
    // Starts from the accepted message and changes it through the callback, so a refusal in the
    // table can only come from that change.
    auto with = [](std::function<void(ChatMessage::Fields&)> change) {
        ChatMessage::Fields f = editable(QStringLiteral("me")).fields();
        change(f);
        return ChatMessage(f);
    };
    struct Case {
        const char* what;
        ChatMessage message;
        std::optional<QString> signedIn;
        bool editable;
    };
    // Age limits are half open: 299'999 ms is still editable and 300'000 ms is not. An absent user
    // id and a present but empty one are separate rows, because both must be refused. The
    // message's own isMine flag does not make up for a missing id.
    const Case cases[] = {
        {"my fresh text", editable("me"), me, true},
        {"another member's", editable("bob"), me, false},
        {"no user id known, even with the message's own flag", with([](ChatMessage::Fields& f) { f.isMine = true; }),
         std::nullopt, false},
        {"an empty user id", editable("me"), QString(), false},
        {"just under five minutes", editable("me", 299'999), me, true},
        {"five minutes old", editable("me", 300'000), me, false},
        {"from the future", editable("me", -1), me, false},
        {"not a text", with([](ChatMessage::Fields& f) { f.type = QStringLiteral("IMAGE"); }), me, false},
        {"deleted", with([](ChatMessage::Fields& f) { f.isDeleted = true; }), me, false},
        {"blank", with([](ChatMessage::Fields& f) { f.content = QStringLiteral("  "); }), me, false},
        {"still sending", with([](ChatMessage::Fields& f) { f.sendState = MessageSendState::Sending; }), me, false},
        {"failed", with([](ChatMessage::Fields& f) { f.sendState = MessageSendState::Failed; }), me, false},
        {"no id", with([](ChatMessage::Fields& f) { f.id.clear(); }), me, false},
        {"its id is still the client id", with([](ChatMessage::Fields& f) { f.clientId = f.id; }), me, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(groupCanEdit(c.message, c.signedIn, kNow), c.editable) << c.what;
}

// What one call of the forwarded callback reported, kept so that a test can check the targets and
// that the call came once.
struct Forwarded {
    QStringList directIds;
    QStringList groupIds;
    QString messageId;
};

// Holds the page, the recorded callbacks and the manual clocks for both clients' tests. A test
// normally adds a group, opens it with openGroup, sets the group record and then calls host; the
// options are read from the resulting actions object.
class GroupChatMessageActionsTest : public TwoClientChatTest {
protected:
    void SetUp() override
    {
        TwoClientChatTest::SetUp();
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        applyAppTheme(Brightness::Light);
        // Together with the fixed locale, theme and window size this keeps labels and layout the
        // same on each run.
        setReducedMotionOverride(true);
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        router = new AppRouter(window.get());
        // Gives no redirect for any address, so the move to the chats page below is not diverted
        // by a sign-in rule.
        router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
        layout->addWidget(router);
        router->go(QStringLiteral("/chats"));
        // Read only after the navigation, since this is the page that the actions and the list are
        // built on.
        page = router->topPage();
        setRouterHooks(router);
        setDialogHooks(&dialogs);
        ToastController::instance().setPresenter(&toasts);
        window->show();
        // Lets the pending show and layout events run before a test asks for any geometry.
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        for (MessageOptionsSheet* sheet : window->findChildren<MessageOptionsSheet*>())
            sheet->dismiss();
        // Deferred deletions normally wait for an event loop. Sending them here destroys the
        // dismissed sheets while the window and the hooks still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Only clears the guarded pointer; it does not delete the object.
        actions = nullptr;
        // The hooks point at the fixture's dialogs and at the router inside the window, so they
        // are cleared before the window is destroyed.
        setDialogHooks(nullptr);
        setRouterHooks(nullptr);
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(nullptr);
        window.reset();
        setReducedMotionOverride(std::nullopt);
        TwoClientChatTest::TearDown();
    }

    // Creates the group on the server with Alice as owner and one message from each member. The
    // two texts are distinct because byContent uses them to find the messages again.
    QString addGroup()
    {
        return world
            .addConversation(QJsonObject{{"type", "GROUP"},
                                         {"name", "Team"},
                                         {"members", QJsonArray{aliceId, bobId}},
                                         {"owner", aliceId},
                                         {"messages", QJsonArray{says(aliceId, QStringLiteral("from alice")),
                                                                 says(bobId, QStringLiteral("from bob"))}}})
            .id;
    }
    // The record the page keeps: both members with their names and roles.
    GroupConversation record(const QString& id, bool locked = false, bool adminsOnly = false) const
    {
        // Built locally and independent of the server's group: locking this record or making it
        // admin-only changes what the actions see, not what the server holds.
        GroupConversation::Fields f;
        f.id = id;
        f.name = QStringLiteral("Team");
        f.ownerId = aliceId;
        f.myUserId = aliceId;
        GroupMember owner;
        owner.user = alice->asPeer(QStringLiteral("Alice Owner"));
        owner.role = GroupRole::Owner;
        GroupMember member;
        // Bob's role is left at the member type's default. His name here differs from a plain
        // "Bob", which lets tests tell the group's name for him from any other.
        member.user = bob->asPeer(QStringLiteral("Bob Member"));
        f.members = {owner, member};
        f.memberUsers = {owner.user, member.user};
        if (locked)
            f.lockedAt = QDateTime::currentDateTime();
        if (adminsOnly)
            f.settings.sendMessages = GroupPermission::Admins;
        return GroupConversation(f);
    }
    std::shared_ptr<GroupChatViewModel> openGroup(ChatClient& client, const QString& id)
    {
        // The view model starts with just the id and the name; everything else has to come from
        // the loading that is awaited below.
        GroupConversation::Fields f;
        f.id = id;
        f.name = QStringLiteral("Team");
        auto vm = client.newGroupChat(GroupConversation(f));
        vm->open();
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. A timeout is recorded and the function carries on.
        EXPECT_TRUE(waitUntil([&] { return vm->pinnedLoaded() && !vm->loading() && vm->myUserId(); }, kLong));
        // The live connection is set up before returning, so that what one member does later can
        // reach the other one without a reload.
        runTask(client.chat->ensureSocketConnected(), kLong);
        settle();
        return vm;
    }
    // The page's actions over `chat`, with the page's record and signed-in id.
    void host(std::shared_ptr<GroupChatViewModel> chat, std::optional<QString> me)
    {
        GroupChatMessageActionsHost h;
        h.viewModel = std::move(chat);
        h.chatRepository = alice->chat;
        // Reads the fixture's record at each call instead of copying it, so a test can change the
        // group after host and the same actions follow the new rules.
        h.group = [this] { return group; };
        // The id, unlike the group, is captured by value. Testing with another signed-in id takes
        // a new call of host.
        h.signedInUserId = [me] { return me; };
        h.senderDisplayName = [this](const ChatMessage& m) { return groupSenderName(group, m); };
        h.reply = [this](const ChatMessage& m) { replied << m->id; };
        h.beginEdit = [this](const ChatMessage& m) { edited << m->id; };
        // Copied at this moment, so a test that needs a list must create it before calling host.
        // In the other tests it is null.
        h.list = list;
        h.now = [] { return QDateTime::currentDateTime(); };
        h.onForwarded = [this](const QStringList& d, const QStringList& g, const ChatMessage& m,
                               const std::optional<QString>&) {
            forwarded.append({d, g, m->id});
        };
        // A second call of host puts a new object in the pointer and leaves the former one
        // undeleted.
        actions = new GroupChatMessageActions(page, std::move(h));
    }
    // Returns the first message with this exact text. If there is none, the failure is recorded
    // and an empty message comes back, so the caller goes on with blank fields.
    static ChatMessage byContent(const QList<ChatMessage>& messages, const QString& content)
    {
        for (const ChatMessage& m : messages) {
            if (m->content == content)
                return m;
        }
        ADD_FAILURE() << "no message " << content.toStdString();
        return ChatMessage();
    }
    // The entries the options offer, by name.
    QStringList offered(const ChatMessage& message)
    {
        // Asks for the options without opening a sheet, which lets the rule table run through many
        // cases with no animation.
        const MessageOptionsInputs inputs = actions->optionsInputs(message, QRect(12, 300, 600, 60));
        const MessageOptionEntries e = messageOptionEntriesOf(inputs);
        // Copy is added without a check, the others by their flags. The order of the checks
        // matters: lists compare in order, so expected entries must read copy, reply, forward,
        // download, pin, edit, delete, react.
        QStringList out{QStringLiteral("copy")};
        if (e.reply)
            out << QStringLiteral("reply");
        if (e.forward)
            out << QStringLiteral("forward");
        if (e.download)
            out << QStringLiteral("download");
        if (e.pin)
            out << QStringLiteral("pin");
        if (e.edit)
            out << QStringLiteral("edit");
        if (e.remove)
            out << QStringLiteral("delete");
        if (inputs.canReact)
            out << QStringLiteral("react");
        return out;
    }
    MessageOptionsSheet* openSheet(const ChatMessage& message)
    {
        // The task is stored instead of being run to its end, since the test has to work with the
        // sheet while it is open.
        sheets.push_back(showMessageOptions(window.get(), actions->optionsInputs(message, QRect(12, 300, 600, 60)),
                                            {animation, &clock}));
        // The opening is played by hand in its real sequence: the transition, then the delay
        // before the entries, then their fade. The delay runs on the fixture's other clock, so
        // advancing the animation clock alone would not cover it.
        animation->advance(MessageOptionsSheet::kTransitionMs);
        clock.advance(std::chrono::milliseconds(MessageOptionsSheet::kEntriesDelayMs));
        animation->advance(MessageOptionsSheet::kEntriesFadeMs);
        // Finds the first sheet in the window. An earlier sheet that was not closed could be
        // returned instead, hence closeSheets between two openings.
        return window->findChild<MessageOptionsSheet*>();
    }
    void closeSheets()
    {
        for (MessageOptionsSheet* sheet : window->findChildren<MessageOptionsSheet*>())
            sheet->dismiss();
        // Lets the closing transition finish, and only then are deferred deletions sent, so that
        // the next lookup does not find the old sheet.
        animation->advance(MessageOptionsSheet::kTransitionMs);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Owns the widgets below it, including the router, which is a plain pointer and must not be
    // used after the window is reset.
    std::unique_ptr<QWidget> window;
    AppRouter* router = nullptr;
    QPointer<QWidget> page;
    WidgetDialogHooks dialogs;
    RecordingToasts toasts;
    QPointer<GroupChatMessageActions> actions;
    QPointer<MessageListView> list;
    // The record that the hosted callbacks read live; assigning it is how a test changes lock,
    // permissions or role.
    GroupConversation group;
    QStringList replied;
    QStringList edited;
    QList<Forwarded> forwarded;
    // Shared by the option sheets and the real list, so animations move only when a test advances
    // them.
    std::shared_ptr<ManualAnimationClock> animation = std::make_shared<ManualAnimationClock>();
    std::vector<QCoro::Task<void>> sheets;
};

TEST_F(GroupChatMessageActionsTest, TheOptionsFollowTheGroupsRules)
{
    const QString id = addGroup();
    auto aliceChat = openGroup(*alice, id);
    const ChatMessage mine = byContent(aliceChat->messages(), QStringLiteral("from alice"));
    const ChatMessage theirs = byContent(aliceChat->messages(), QStringLiteral("from bob"));
    // Bob's text with an attachment id added and its type unchanged, which shows that download
    // follows the attachment and not the message type.
    ChatMessage::Fields file = theirs.fields();
    file.setAttachmentId(QStringLiteral("file-1"));
    const ChatMessage attached(file);
    host(aliceChat, aliceId);

    struct Case {
        const char* what;
        bool locked;
        bool adminsOnly;
        GroupRole myRole;
        ChatMessage message;
        QStringList entries;
    };
    const Case cases[] = {
        {"my own message",
         false,
         false,
         GroupRole::Owner,
         mine,
         {"copy", "reply", "forward", "pin", "edit", "delete", "react"}},
        {"another member's", false, false, GroupRole::Owner, theirs, {"copy", "reply", "forward", "pin", "react"}},
        {"with an attachment",
         false,
         false,
         GroupRole::Owner,
         attached,
         {"copy", "reply", "forward", "download", "pin", "react"}},
        {"locked: copy, download and my delete only", true, false, GroupRole::Owner, mine, {"copy", "delete"}},
        {"locked, another member's file", true, false, GroupRole::Owner, attached, {"copy", "download"}},
        {"admin-only as a member: no edit",
         false,
         true,
         GroupRole::Member,
         mine,
         {"copy", "reply", "forward", "pin", "delete", "react"}},
        {"admin-only as the owner",
         false,
         true,
         GroupRole::Owner,
         mine,
         {"copy", "reply", "forward", "pin", "edit", "delete", "react"}},
    };
    for (const Case& c : cases) {
        GroupConversation::Changes role;
        // Overrides the role that the record gives Alice as owner. With admin-only sending and the
        // Member role her own message loses edit but keeps delete; as Owner she keeps both.
        role.explicitMyRole = c.myRole;
        group = record(id, c.locked, c.adminsOnly).copyWith(role);
        EXPECT_EQ(offered(c.message), c.entries) << c.what;
    }

    // The last table row left the group admin-only, so the plain record is put back before the
    // names and callbacks are checked.
    group = record(id);
    const MessageOptionsInputs inputs = actions->optionsInputs(theirs, QRect(12, 300, 600, 60));
    EXPECT_EQ(inputs.senderName, QStringLiteral("Bob Member")) << "the member's name";
    EXPECT_TRUE(inputs.isMine == false && inputs.myUserId == aliceChat->myUserId());
    // Calls the option's callback directly, which shows that it is bound to the message the
    // options were asked for.
    inputs.onReply();
    EXPECT_EQ(replied, QStringList({theirs->id}));
    actions->optionsInputs(mine, QRect(12, 300, 600, 60)).onEdit();
    EXPECT_EQ(edited, QStringList({mine->id}));

    // A transfer differs here from Bob's ordinary text only in its type, and that alone keeps the
    // options from opening.
    ChatMessage::Fields transfer = theirs.fields();
    transfer.type = QStringLiteral("TRANSFER");
    EXPECT_FALSE(messageOptionEntriesOf(actions->optionsInputs(ChatMessage(transfer), {})).opens);
}

TEST_F(GroupChatMessageActionsTest, WithoutAKnownUserIdNothingIsMineNorEditable)
{
    const QString id = addGroup();
    auto aliceChat = openGroup(*alice, id);
    const ChatMessage mine = byContent(aliceChat->messages(), QStringLiteral("from alice"));
    // Confirms that the message itself claims to be Alice's; otherwise the refusals below would
    // prove nothing about the missing id.
    ASSERT_TRUE(mine->isMine);
    group = record(id);
    host(aliceChat, std::nullopt);
    EXPECT_FALSE(actions->canEdit(mine));
    EXPECT_EQ(offered(mine), QStringList({"copy", "reply", "forward", "pin", "react"}));
    // Same message and group, now with the id known. Edit becomes possible, so the missing id was
    // the cause of the refusal.
    host(aliceChat, aliceId);
    EXPECT_TRUE(actions->canEdit(mine));
}

TEST_F(GroupChatMessageActionsTest, ALockedGroupShowsOnlyTheRemoveChipAndOnlyWithAReaction)
{
    const QString id = addGroup();
    auto aliceChat = openGroup(*alice, id);
    // Bob's own client is opened to observe from outside that the reaction and the pin really
    // arrive.
    auto bobChat = openGroup(*bob, id);
    const ChatMessage theirs = byContent(aliceChat->messages(), QStringLiteral("from bob"));
    group = record(id);
    host(aliceChat, aliceId);

    // Open: the reaction bar; a reaction and the pin chosen here reach Bob.
    MessageOptionsSheet* sheet = openSheet(theirs);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->barKind(), MessageOptionsBar::Reactions);
    closeSheets();
    MessageOptionsInputs open = actions->optionsInputs(theirs, QRect(12, 300, 600, 60));
    open.onReact(kThumb);
    open.onTogglePin();
    // The reaction and the pin are separate changes that may arrive at different moments, so the
    // wait holds until Bob sees both.
    ASSERT_TRUE(waitUntil(
        [&] {
            const ChatMessage seen = byContent(bobChat->messages(), QStringLiteral("from bob"));
            return !seen->reactions().isEmpty() && bobChat->isMessagePinned(seen->id);
        },
        kLong));
    settle();

    // The lock comes after the reaction because a locked group no longer offers one, and the
    // remove chip needs a reaction of Alice's to exist.
    group = record(id, true);
    // Fetched again, since the copy taken before the reaction is not relied on to show it.
    const ChatMessage reacted = byContent(aliceChat->messages(), QStringLiteral("from bob"));
    ASSERT_TRUE(myReactionEmoji(reacted).has_value());
    sheet = openSheet(reacted);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->barKind(), MessageOptionsBar::RemoveChip);
    QStringList labels;
    for (MessageOptionsMenuRow* row : sheet->menu()->rows())
        labels << row->entry().label;
    EXPECT_EQ(labels, QStringList({"Copy"})) << "no pin, reply, forward or edit; not mine, so no delete";
    closeSheets();

    // Alice's own message has no reaction, which separates the two rules: no chip in the bar, yet
    // Delete stays in the menu because the message is hers.
    const ChatMessage plain = byContent(aliceChat->messages(), QStringLiteral("from alice"));
    sheet = openSheet(plain);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->barKind(), MessageOptionsBar::None) << "no reaction of mine, no chip";
    labels.clear();
    for (MessageOptionsMenuRow* row : sheet->menu()->rows())
        labels << row->entry().label;
    EXPECT_EQ(labels, QStringList({"Copy", "Delete"}));
    closeSheets();
}

TEST_F(GroupChatMessageActionsTest, CopyTakesTheTextWithoutItsQuoteElseTheFileName)
{
    const QString id = addGroup();
    auto aliceChat = openGroup(*alice, id);
    group = record(id);
    host(aliceChat, aliceId);
    ChatMessage::Fields reply = byContent(aliceChat->messages(), QStringLiteral("from bob")).fields();
    reply.content = QStringLiteral("my answer");
    reply.setReplyToId(QStringLiteral("q"));
    reply.setReplyContent(QStringLiteral("the question"));
    // Each variant builds on the one before and keeps the quote. The last has neither text nor
    // file name, so it also shows that the quoted words are not used as a fallback.
    ChatMessage::Fields voice = reply;
    voice.type = QStringLiteral("VOICE");
    voice.content.clear();
    voice.setFileName(QStringLiteral("memo.m4a"));
    ChatMessage::Fields empty = voice;
    empty.setFileName(std::nullopt);
    struct Case {
        const char* what;
        ChatMessage message;
        std::optional<QString> copied;
    };
    const Case cases[] = {
        {"a reply without its quote", ChatMessage(reply), QStringLiteral("my answer")},
        {"no text: the file name, whatever the type", ChatMessage(voice), QStringLiteral("memo.m4a")},
        {"nothing to copy", ChatMessage(empty), std::nullopt},
    };
    for (const Case& c : cases) {
        // A known text is placed first, so a copy that does nothing is visible: the clipboard must
        // still read "before" and no toast may appear.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        toasts.shown.clear();
        actions->copyMessageText(c.message);
        EXPECT_EQ(QApplication::clipboard()->text(), c.copied.value_or(QStringLiteral("before"))) << c.what;
        EXPECT_EQ(toasts.shown, c.copied ? QStringList({"Copied to clipboard"}) : QStringList()) << c.what;
    }
}

TEST_F(GroupChatMessageActionsTest, TheOptionsOpenOverTheRowOfTheRealList)
{
    const QString id = addGroup();
    auto aliceChat = openGroup(*alice, id);
    group = record(id);
    auto* model = new MessageListModel(page);
    // The list is created before host, which takes its pointer, and gets the manual clock so that
    // its rows do not animate on their own.
    list = new MessageListView(model, groupMessageBubbleRow, animation, page);
    list->setGeometry(0, 0, 1280, 640);
    list->show();
    GroupChatMessageList state;
    MessageListInputs inputs;
    state.fill(inputs, *aliceChat, false, group, {}, aliceId);
    model->setInputs(std::move(inputs));
    // The inputs are applied and the viewport laid out at once, so row rectangles exist before the
    // options look for one.
    model->flush();
    list->layoutViewport();
    host(aliceChat, aliceId);

    const ChatMessage theirs = byContent(aliceChat->messages(), QStringLiteral("from bob"));
    actions->openMessageOptions(theirs, QStringLiteral("no such row"));
    EXPECT_EQ(window->findChild<MessageOptionsSheet*>(), nullptr) << "a row that is not laid out opens nothing";
    actions->openMessageOptions(theirs, theirs->id);
    MessageOptionsSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = window->findChild<MessageOptionsSheet*>()) != nullptr; }, kLong));
    const QRect row = list->rowRect(model->positionOfMessage(theirs->id));
    // The sheet gets only the visible part of the row. Comparing sizes alone keeps the check
    // independent of which widget's coordinates the sheet uses.
    EXPECT_EQ(sheet->inputs().rowRect.size(), row.intersected(list->viewport()->rect()).size());
    EXPECT_EQ(sheet->inputs().senderName, QStringLiteral("Bob Member"));
    closeSheets();
}

TEST_F(GroupChatMessageActionsTest, TheForwardNamesTheSenderAsTheGroupDoes)
{
    const QString id = addGroup();
    const QString direct = addDirectConversation({says(aliceId, QStringLiteral("hi"))});
    auto aliceChat = openGroup(*alice, id);
    group = record(id);
    DirectConversation::Fields row;
    // The same id as the server's conversation, because the picker row is looked up by it and the
    // forward is sent to it.
    row.id = direct;
    row.peer = bob->asPeer(QStringLiteral("Bob"));
    host(aliceChat, aliceId);
    const ChatMessage theirs = byContent(aliceChat->messages(), QStringLiteral("from bob"));
    EXPECT_EQ(actions->forwardPickerInput(theirs).senderName, QStringLiteral("Bob Member"));

    // Through the picker into the direct chat.
    GroupChatMessageActionsHost h;
    // Built by hand because host sets no direct rows, and the picker needs one as a target.
    h.viewModel = aliceChat;
    h.chatRepository = alice->chat;
    h.directRows = {DirectConversation(row)};
    h.group = [this] { return group; };
    h.signedInUserId = [this] { return std::optional<QString>(aliceId); };
    h.senderDisplayName = [this](const ChatMessage& m) { return groupSenderName(group, m); };
    h.onForwarded = [this](const QStringList& d, const QStringList& g, const ChatMessage& m,
                           const std::optional<QString>&) {
        forwarded.append({d, g, m->id});
    };
    actions = new GroupChatMessageActions(page, std::move(h));
    // The task stays pending while the picker is open. It is run to its end only after the clicks,
    // since waiting for it here would hold up the very clicks it depends on.
    auto forwarding = actions->forwardMessage(theirs);
    ForwardPicker* picker = nullptr;
    // The cast gives null until the picker is the router's top page, so this waits for the
    // navigation as well.
    ASSERT_TRUE(waitUntil([&] { return (picker = qobject_cast<ForwardPicker*>(router->topPage())); }, kLong));
    EXPECT_EQ(picker->previewLines().value(0), QStringLiteral("Message from Bob Member"));
    const QRect target = picker->rowRectOf(direct, false);
    ASSERT_TRUE(target.isValid());
    // Item views receive mouse input on their viewport, so the click goes there and not to the
    // list widget.
    QTest::mouseClick(picker->targetList()->viewport(), Qt::LeftButton, {}, target.center());
    QTest::mouseClick(picker->sendButton(), Qt::LeftButton);
    runTask(std::move(forwarding), kLong);
    ASSERT_EQ(forwarded.size(), 1);
    EXPECT_EQ(forwarded[0].directIds, QStringList({direct}));
    EXPECT_TRUE(forwarded[0].groupIds.isEmpty());
    EXPECT_EQ(toasts.shown, QStringList({"Message forwarded"}));
}

}  // namespace
