// The group chat page over three signed-in clients (owner Alice, admin Bob,
// member Carol) against the reference server, offscreen at 1280 x 720 on the
// manual clock: the header's counts, the body states and the typing line,
// the send with mentions reaching the other two, the send that submits an
// open edit, the refusals, a new lock arriving, the conversation events, the
// info page's flow and its answers, the back step, the clear of the local
// history, the start-up and tear-down order, the lifecycle, the route and
// the header's screenshots.
#include "lib/app/app_lifecycle.h"
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/dialog_overlay.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/groups/group_access_cache.h"
#include "lib/groups/group_chat_info_args.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/media/upload_service.h"
#include "lib/media/voice_audio_player.h"
#include "lib/media/voice_playback_controller.h"
#include "lib/screens/chats/chat/chat_composer.h"
#include "lib/screens/chats/chat/chat_screen_routes.h"
#include "lib/screens/chats/chat/chat_scroller.h"
#include "lib/screens/chats/chat/chat_search.h"
#include "lib/screens/chats/chat/chat_symbols.h"
#include "lib/screens/chats/chat/composer_text_input.h"
#include "lib/screens/chats/chat/conversation_top_bar.h"
#include "lib/screens/chats/chat/group_chat_mentions.h"
#include "lib/screens/chats/chat/group_chat_screen.h"
#include "lib/screens/chats/chat/group_locked_banner.h"
#include "lib/screens/chats/chat/mention_composer_state.h"
#include "lib/screens/chats/chat/mention_member_list.h"
#include "lib/screens/chats/chat/mention_picker_view.h"
#include "lib/screens/chats/chat/mention_text_controller.h"
#include "lib/screens/chats/chat/message_list_model.h"
#include "lib/screens/chats/chat/message_list_view.h"
#include "lib/screens/chats/chat/pinned_messages_bar.h"
#include "lib/settings/wallpapers/conversation_wallpaper_controller.h"
#include "lib/settings/wallpapers/views/chat_wallpaper_layer.h"
#include "lib/transport/repositories/chat_wallpaper_repository.h"
#include "lib/transport/repositories/group_repository.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace quillo;
using namespace quillo::testing;

namespace {

// A ceiling on real waiting for waitUntil and runTask, not a delay. Time-dependent behaviour is
// moved along with clock.advance instead.
constexpr auto kLong = std::chrono::seconds(15);

// The defaults are filled in before edit runs, so an edit can replace any of them. An empty
// std::function throws when called, hence the check. userWith("x") yields the display name "User
// x", which the blank-nickname row below relies on.
UserSummary userWith(const QString& id, std::function<void(UserSummary::Fields&)> edit = {})
{
    UserSummary::Fields f;
    f.id = id;
    f.displayName = QStringLiteral("User ") + id;
    if (edit)
        edit(f);
    return UserSummary(std::move(f));
}

// The id is taken by value so that the coroutine frame owns its own copy. A reference parameter
// could dangle if the task is resumed after the caller's string has gone.
QCoro::Task<std::optional<QString>> signedInAs(QString userId)
{
    co_return userId;
}

// Holds one page at a time: page, layout and flush() all refer to the page opened last, so a test
// that opens a second one deletes the first beforehand. Other members' chats are opened as bare
// view models through openVm, without a widget.
class GroupChatScreenTest : public TwoClientChatTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the lines after it use its world, admin connection,
        // scope and clock to create the third client.
        TwoClientChatTest::SetUp();
        carolId = world.addUsers({QStringLiteral("Carol")}).value(0);
        carol = std::make_unique<ChatClient>(admin, scope, carolId, &clock);
        // The edit rule reads the wall clock: it is now.
        clock.setWallNow(std::chrono::milliseconds(QDateTime::currentMSecsSinceEpoch()));
        setLanguage(QStringLiteral("en"));
        applyAppTheme(Brightness::Light);
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The dialog hooks and the toast presenter are process-wide and now point at members of
        // this fixture, so TearDown has to clear both before those members are destroyed.
        setDialogHooks(&dialogs);
        ToastController::instance().setPresenter(&toasts);
        window->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The page goes first, while the clients, the clock and the hooks it was given still
        // exist. Deleting a null pointer does nothing, so a test may already have deleted its own
        // page. The settle that follows lets work started by the tear-down finish before Carol's
        // client is dropped.
        delete page.data();
        settle();
        carol.reset();
        setDialogHooks(nullptr);
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(nullptr);
        window.reset();
        TwoClientChatTest::TearDown();
    }
    static void setLanguage(const QString& code) { appLocaleNotifier().setValue(AppLocale::fromLanguageCode(code)); }

    // Each group has the same three roles: Alice owns it, Bob is an admin and Carol is a plain
    // member. Settings are added only when given, so a call without them sends no settings key at
    // all. Returns the id the server side assigned.
    QString addGroup(const QJsonArray& messages = {}, const QJsonObject& settings = {})
    {
        QJsonObject group{{QStringLiteral("type"), QStringLiteral("GROUP")},
                          {QStringLiteral("name"), QStringLiteral("Weekend hikers")},
                          {QStringLiteral("members"), QJsonArray{aliceId, bobId, carolId}},
                          {QStringLiteral("owner"), aliceId},
                          {QStringLiteral("admins"), QJsonArray{bobId}},
                          {QStringLiteral("messages"), messages}};
        if (!settings.isEmpty())
            group.insert(QStringLiteral("settings"), settings);
        return world.addConversation(group).id;
    }
    // The change goes through the admin endpoint and not through a client's repository, so a test
    // that then waits for isLocked() sees the page learn of it from the server.
    void lockGroup(const QString& id, bool locked)
    {
        admin.call("POST", QStringLiteral("/__admin/chat/groups/") + id, QJsonObject{{"locked", locked}});
    }
    // Only the id, the name and the viewer are set. Members, counts, lock and permissions are left
    // at their defaults, so whatever a page shows of those must come from the detail it loads or
    // from an event.
    GroupConversation recordFor(const QString& id, const QString& me)
    {
        GroupConversation::Fields f;
        f.id = id;
        f.name = QStringLiteral("Weekend hikers");
        f.myUserId = me;
        return GroupConversation(std::move(f));
    }
    std::shared_ptr<GroupRepository> groupsOf(ChatClient& client)
    {
        return std::make_shared<GroupRepository>(client.api, client.http, client.store);
    }
    // The result borrows the client, the lifecycle source, the clock and this fixture by raw
    // pointer, so no page built from it may outlive them. A test changes single entries of the
    // returned value, such as the access cache or the voice playback, before passing it to
    // openPage.
    GroupChatScreenServices servicesOf(ChatClient& client)
    {
        GroupChatScreenServices services;
        ChatClient* own = &client;
        services.newViewModel = [own](const GroupConversation& group) { return own->newGroupChat(group); };
        services.chatRepository = client.chat;
        services.groups = groupsOf(client);
        services.socket = client.socket;
        services.lifecycle = &lifecycle;
        services.clock = &clock;
        services.onStep = [this](const QString& name) { steps << name; };
        return services;
    }
    // With a repository the detail can read the group from the server and confirm access. Without
    // one it keeps the bare record, so a test can set the group itself and nothing read later
    // overwrites it; such a test must not wait for accessConfirmed().
    GroupChatRouteArgs argsFor(ChatClient& client, const QString& id, bool withServerDetail = true)
    {
        GroupChatRouteArgs args;
        args.group = recordFor(id, client.userId);
        if (withServerDetail)
            args.groupDetail = std::make_shared<GroupDetailViewModel>(args.group, groupsOf(client), nullptr);
        else
            args.groupDetail = std::make_shared<GroupDetailViewModel>(args.group);
        return args;
    }
    // The client's page on the group, loaded, with its socket up and the
    // detail confirmed when it reads the server.
    GroupChatScreen* openPage(ChatClient& client, GroupChatRouteArgs args, GroupChatScreenServices services = {})
    {
        // An unset view model factory marks the defaulted argument. Services prepared by a test
        // start from servicesOf, which sets the factory, so they are kept as passed.
        if (!services.newViewModel)
            services = servicesOf(client);
        page = new GroupChatScreen(std::move(args), std::move(services), window.get());
        layout->addWidget(page);
        page->show();
        // Three things have to arrive before a test may rely on the page: the messages, the
        // signed-in user's id and the pinned messages. A timeout records a failure but still
        // returns the page.
        EXPECT_TRUE(waitUntil(
            [&] {
                return !page->viewModel()->loading() && page->viewModel()->myUserId().has_value() &&
                       page->viewModel()->pinnedLoaded();
            },
            kLong));
        // Live events need the socket, so it is brought up before the page is handed back. The
        // final flush lets the list show what arrived meanwhile.
        runTask(client.chat->ensureSocketConnected(), kLong);
        settle();
        flush();
        return page;
    }
    GroupChatScreen* openPage(ChatClient& client, const QString& id) { return openPage(client, argsFor(client, id)); }
    // The order matters: queued events may change the model's inputs, the model then applies its
    // pending changes, and only after that can the viewport be laid out from current rows. Needs
    // an open page.
    void flush()
    {
        QCoreApplication::processEvents();
        page->listModel()->flush();
        page->list()->layoutViewport();
    }
    // Stands for another member's open chat. It is opened and connected before the action under
    // test, so that messages and typing marks reach it live. The caller holds the returned pointer
    // for as long as it wants to observe.
    std::shared_ptr<GroupChatViewModel> openVm(ChatClient& client, const QString& id)
    {
        auto vm = client.newGroupChat(recordFor(id, client.userId));
        vm->open();
        EXPECT_TRUE(waitUntil([&] { return !vm->loading() && vm->myUserId() && vm->pinnedLoaded(); }, kLong));
        runTask(client.chat->ensureSocketConnected(), kLong);
        settle();
        return vm;
    }
    // The wall clock is now again: the edit rule measures a message's age on it.
    void wallClockToNow() { clock.setWallNow(std::chrono::milliseconds(QDateTime::currentMSecsSinceEpoch() + 1000)); }
    // Replaces the whole text and puts the caret at the end, without key events. To append, pass
    // the current text plus the addition, as the mention test does.
    void type(const QString& text) { page->textController()->setValue(ComposerValue::withCaret(text, text.size())); }
    // Counts requests to the group's message path, so a send that was refused shows as 0 and an
    // edit wrongly posted as a new message would raise the number.
    int posts(const QString& id) { return requestCount(QStringLiteral("POST"), messagesPath(id)); }
    // Exact match on the content, first hit in list order. Several callers dereference the result
    // directly, so the message must already be in the list, either waited for or settled; contents
    // within a test are therefore kept distinct.
    static std::optional<ChatMessage> byContent(const QList<ChatMessage>& messages, const QString& content)
    {
        for (const ChatMessage& m : messages) {
            if (m->content == content)
                return m;
        }
        return std::nullopt;
    }
    void save(const QString& name)
    {
        // Grabs the whole window and not just the page, so the image has the window's size. A
        // repeated name overwrites the earlier picture.
        window->grab().save(screenshotFolder() + QStringLiteral("/group_chat_screen_") + name + QStringLiteral(".png"));
    }

    QString carolId;
    std::unique_ptr<ChatClient> carol;
    std::unique_ptr<QWidget> window;
    // Owned by window, which it was constructed on; it is not deleted separately.
    QVBoxLayout* layout = nullptr;
    // Turns null when the page is deleted by anyone: the test, the window or a router. That is
    // what makes the unconditional delete in TearDown harmless and lets chatLeft() detect the
    // deletion.
    QPointer<GroupChatScreen> page;
    WidgetDialogHooks dialogs;
    RecordingToasts toasts;
    ScriptedLifecycleSource lifecycle;
    // Filled by the onStep callback during construction and again during destruction of a page, so
    // a test that wants only the tear-down steps clears it in between.
    QStringList steps;
};

// ---------------------------------------------------------------- header rules

TEST(GroupChatHeaderRules, CountsAndPreferredNames)
{
    // The optional counts keep "not given" apart from zero: nullopt means counting the users,
    // while 0 is a real answer to be shown.
    struct Case {
        const char* name;
        std::optional<qint64> memberCount;
        std::optional<qint64> onlineCount;
        int members;
        int online;
    };
    // The users built below are three, with a and c online, so counting gives 3 and 2. An explicit
    // member count of 40 replaces the 3 and leaves the online count at 2. An online count of 7 is
    // shown as it is, even though it exceeds the 3 members.
    const QList<Case> cases = {
        {"counted from the member users", std::nullopt, std::nullopt, 3, 2},
        {"an explicit member count wins", 40, std::nullopt, 40, 2},
        {"the server's online count wins", std::nullopt, 7, 3, 7},
        {"an online count of zero is kept", 12, 0, 12, 0},
    };
    for (const Case& c : cases) {
        GroupConversation::Fields f;
        f.id = QStringLiteral("g");
        f.memberUsers = {userWith("a", [](auto& u) { u.online = true; }), userWith("b"),
                         userWith("c", [](auto& u) { u.online = true; })};
        f.memberCount = c.memberCount;
        f.onlineCount = c.onlineCount;
        const GroupConversation group(f);
        // Built from the record alone, with no repository, so the member count comes purely from
        // the fields set above.
        const GroupDetailViewModel detail(group);
        EXPECT_EQ(groupMemberCount(detail), c.members) << c.name;
        EXPECT_EQ(groupOnlineCount(group), c.online) << c.name;
    }
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
    EXPECT_EQ(GroupChatScreen::membersLine(3, 1), QStringLiteral("3 members · 1 online"));
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("zh")));
    EXPECT_EQ(GroupChatScreen::membersLine(3, 1), QStringLiteral("3 位成员 · 1 人在线"));
    // The locale notifier is shared by the whole process; without this, tests that run later would
    // start in Chinese unless they set a language themselves.
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));

    struct Name {
        const char* name;
        std::function<void(UserSummary::Fields&)> edit;
        QString preferred;
    };
    // Each edit runs on a user whose display name is "User x". A nickname of two spaces trims to
    // nothing and so yields "User x", while a deleted account gives an empty string even though it
    // has both a nickname and a display name.
    const QList<Name> names = {
        {"the nickname trimmed", [](auto& u) { u.nickname = QStringLiteral("  Ace "); }, QStringLiteral("Ace")},
        {"a blank nickname falls back", [](auto& u) { u.nickname = QStringLiteral("  "); }, QStringLiteral("User x")},
        {"the display name trimmed", [](auto& u) { u.displayName = QStringLiteral(" Xu "); }, QStringLiteral("Xu")},
        {"a deleted account has none",
         [](auto& u) {
             u.nickname = QStringLiteral("Ace");
             u.deleted = true;
         },
         QString()},
    };
    for (const Name& n : names)
        EXPECT_EQ(userWith(QStringLiteral("x"), n.edit).preferredName(), n.preferred) << n.name;
}

// ---------------------------------------------------------------- the page

TEST_F(GroupChatScreenTest, TheHeaderCountsTheDetailsMembersAndTheBodyShowsTheEmptyText)
{
    const QString id = addGroup();
    openPage(*alice, id);
    // The opening record has no members, so the count of three asserted below can appear only
    // after the server's detail has been read.
    ASSERT_TRUE(waitUntil([&] { return page->groupDetail()->accessConfirmed(); }, kLong));
    flush();
    const ConversationTopBarConfig& bar = page->topBar()->config();
    ASSERT_TRUE(bar.group.has_value());
    EXPECT_EQ(bar.group->name, QStringLiteral("Weekend hikers"));
    // The full line is compared with one built from the detail, because the online number depends
    // on which clients are connected. The member part is fixed and checked literally on its own.
    EXPECT_EQ(page->topBar()->subtitleText(),
              GroupChatScreen::membersLine(groupMemberCount(*page->groupDetail()),
                                           groupOnlineCount(page->groupDetail()->group())));
    EXPECT_TRUE(page->topBar()->subtitleText().startsWith(QStringLiteral("3 members · ")));
    // An unlocked group offers its two call buttons before the menu.
    EXPECT_TRUE(page->topBar()->voiceCallButton()->isVisible());
    EXPECT_TRUE(page->topBar()->videoCallButton()->isVisible());
    EXPECT_TRUE(page->topBar()->menuButton()->isVisible());
    EXPECT_EQ(page->list()->stateText(), QStringLiteral("No messages yet. Say hi to the group!"));
    EXPECT_FALSE(page->lockedBanner()->isVisible());
    EXPECT_TRUE(page->composer()->isVisible());

    // The language changes while the page is open: both the body text and the subtitle have to be
    // rebuilt without reopening it.
    setLanguage(QStringLiteral("zh"));
    flush();
    EXPECT_EQ(page->list()->stateText(), QStringLiteral("还没有消息，跟大家打个招呼吧！"));
    EXPECT_TRUE(page->topBar()->subtitleText().startsWith(QStringLiteral("3 位成员 · ")));
}

TEST_F(GroupChatScreenTest, TheTypingLineNamesTheMemberThenTheNewestSenderNameThenSomeone)
{
    const QString id = addGroup(QJsonArray{says(bobId, QStringLiteral("older")), says(carolId, QStringLiteral("hi"))});
    auto bobs = openVm(*bob, id);
    auto carols = openVm(*carol, id);
    // A detail that never reads the server: the page's record has no members.
    openPage(*alice, argsFor(*alice, id, false));
    // Guards the premise of the first step: with a member record present, the name would come from
    // there and the fallback to the message's sender would go untested.
    ASSERT_TRUE(page->group()->members.isEmpty());

    // Carol sent a message the page shows: her sender name stands in.
    carols->onComposerTextChanged(QStringLiteral("t"));
    ASSERT_TRUE(waitUntil([&] { return page->viewModel()->typingUserId() == carolId; }, kLong));
    flush();
    EXPECT_EQ(page->typingName(), QStringLiteral("Carol"));
    EXPECT_EQ(page->listModel()->inputs().typingName, QStringLiteral("Carol"));
    // Emptying the text ends the typing mark. Waiting until it has gone matters, because the next
    // wait for Carol's id would otherwise be met at once by the old mark.
    carols->onComposerTextChanged(QString());
    ASSERT_TRUE(waitUntil([&] { return !page->viewModel()->typingUserId().has_value(); }, kLong));

    // A member record wins over the message's name.
    GroupConversation::Fields f = page->groupDetail()->group().fields();
    GroupMember member;
    member.user = userWith(carolId, [](auto& u) {
        u.displayName = QStringLiteral("Carol Member");
        u.avatarUrl = QStringLiteral("https://example.invalid/carol.png");
    });
    // The new record is a copy of the current fields with one member added, so everything else
    // stays as it was. The member's name differs from the sender name "Carol", which shows which
    // source was used.
    f.members = {member};
    page->groupDetail()->setGroup(GroupConversation(f));
    // Past the typing mark's throttle.
    clock.advance(std::chrono::seconds(4));
    carols->onComposerTextChanged(QStringLiteral("tt"));
    ASSERT_TRUE(waitUntil([&] { return page->viewModel()->typingUserId() == carolId; }, kLong));
    EXPECT_EQ(page->typingName(), QStringLiteral("Carol Member"));
    EXPECT_EQ(page->typingAvatarUrl(), QStringLiteral("https://example.invalid/carol.png"));
    carols->onComposerTextChanged(QString());

    // Nothing names Bob in a window without his messages: "Someone"; the
    // empty window shows the list for the typing line, not the empty text.
    ASSERT_TRUE(waitUntil([&] { return !page->viewModel()->typingUserId().has_value(); }, kLong));
    page->clearLocalMessages();
    flush();
    EXPECT_EQ(page->list()->stateText(), GroupChatScreen::emptyText());
    bobs->onComposerTextChanged(QStringLiteral("b"));
    ASSERT_TRUE(waitUntil([&] { return page->viewModel()->typingUserId() == bobId; }, kLong));
    EXPECT_EQ(page->typingName(), QStringLiteral("Someone"));
    EXPECT_EQ(page->typingAvatarUrl(), std::nullopt);
    flush();
    // An empty state text means that no placeholder is shown. There are still no messages here, so
    // the typing line alone switches the body from the empty text to the list.
    EXPECT_EQ(page->list()->stateText(), QString());
    bobs->onComposerTextChanged(QString());
    settle();
}

TEST_F(GroupChatScreenTest, CheckInEventsNeverShowAmongMessages)
{
    // A check-in is an ordinary message told apart by its metadata kind. It sits between two
    // others so that the test also shows the neighbours keeping their order when it is left out.
    QJsonObject checkIn = says(bobId, QStringLiteral("checked in"));
    checkIn.insert(QStringLiteral("metadata"), QJsonObject{{"kind", "checkin"}});
    const QString id =
        addGroup(QJsonArray{says(bobId, QStringLiteral("first")), checkIn, says(carolId, QStringLiteral("last"))});
    openPage(*alice, id);
    QStringList shown;
    for (const ChatMessage& m : page->visibleMessages())
        shown << m->content;
    EXPECT_EQ(shown, (QStringList{"first", "last"}));
    // The list model's inputs are checked as well, since the model must be handed the filtered
    // messages and not drop the check-in itself later.
    EXPECT_EQ(page->listModel()->inputs().messages.size(), 2);
}

// ---------------------------------------------------------------- send

TEST_F(GroupChatScreenTest, ATextWithAMentionAndEveryoneReachesTheOtherTwoWithItsIds)
{
    const QString id = addGroup();
    auto bobs = openVm(*bob, id);
    auto carols = openVm(*carol, id);
    openPage(*alice, id);
    ASSERT_TRUE(waitUntil([&] { return page->groupDetail()->accessConfirmed(); }, kLong));

    // The unfinished word "@Bo" gives the chosen member something to complete. The later calls
    // append to the controller's text, because the choice has rewritten it.
    type(QStringLiteral("@Bo"));
    page->mentions()->onMentionMemberChosen(bob->asPeer(QStringLiteral("Bob")));
    type(page->textController()->text() + QStringLiteral("bring the map @"));
    page->mentions()->onMentionEveryoneChosen();
    type(page->textController()->text() + QStringLiteral("see you"));
    // "Everyone" is carried as a flag of its own and adds no ids: after both choices the list
    // holds Bob alone.
    ASSERT_EQ(page->mentionState()->mentionedUserIds(), QStringList{bobId});
    ASSERT_TRUE(page->mentionState()->mentionsAll());
    // Taken before sending, because the composer is cleared afterwards, and trimmed to match the
    // content that the other two receive.
    const QString text = page->textController()->text().trimmed();

    // Uses the real key on the editor, so the binding from Return to the send is covered too;
    // other tests call onSendPressed directly.
    QTest::keyClick(page->composer()->textInput()->editor(), Qt::Key_Return);
    for (const auto& vm : {bobs, carols}) {
        ASSERT_TRUE(waitUntil([&] { return byContent(vm->messages(), text).has_value(); }, kLong));
        const ChatMessage got = *byContent(vm->messages(), text);
        EXPECT_EQ(got->mentionedUserIds(), QStringList{bobId});
        EXPECT_TRUE(got->mentionsAll);
    }
    settle();
    EXPECT_EQ(page->textController()->text(), QString());
    // A single request serves both recipients; delivery to Bob and Carol is the server's part.
    EXPECT_EQ(posts(id), 1);
}

TEST_F(GroupChatScreenTest, WithAnEditOpenSendSubmitsTheEditAndSendsNoNewMessage)
{
    const QString id = addGroup();
    auto bobs = openVm(*bob, id);
    openPage(*alice, id);
    type(QStringLiteral("meet at 9"));
    runTask(page->onSendPressed(), kLong);
    ASSERT_TRUE(waitUntil([&] { return byContent(bobs->messages(), QStringLiteral("meet at 9")).has_value(); }, kLong));
    settle();
    // Read from Alice's own view model after settling, since it is her copy of the message, with
    // the state left by the finished send, that gets edited.
    const ChatMessage sent = *byContent(page->viewModel()->messages(), QStringLiteral("meet at 9"));
    wallClockToNow();
    ASSERT_TRUE(page->canEdit(sent));

    // This text is in the composer when the edit opens, so beginEdit has to set it aside. The edit
    // then uses the same input, and once it is submitted the draft must come back.
    type(QStringLiteral("draft kept aside"));
    page->beginEdit(sent);
    ASSERT_TRUE(page->editingMessage().has_value());
    type(QStringLiteral("meet at 10"));
    runTask(page->onSendPressed(), kLong);
    ASSERT_TRUE(
        waitUntil([&] { return byContent(bobs->messages(), QStringLiteral("meet at 10")).has_value(); }, kLong));
    settle();
    // The one request is the first send, "meet at 9". Bob sees "meet at 10" through the change to
    // that same message.
    EXPECT_EQ(posts(id), 1) << "the edit is no new message";
    EXPECT_FALSE(page->editingMessage().has_value());
    EXPECT_EQ(page->textController()->text(), QStringLiteral("draft kept aside"));
}

TEST_F(GroupChatScreenTest, AMemberOfAnAdminOnlyGroupIsRefusedAndALockedGroupSendsNothing)
{
    const QString id = addGroup({}, QJsonObject{{"sendMessagesPermission", "ADMINS"}});
    openPage(*carol, id);
    // The permission is not in the opening record, so the refusal can be relied on only after the
    // detail has arrived.
    ASSERT_TRUE(waitUntil([&] { return page->groupDetail()->accessConfirmed(); }, kLong));
    type(QStringLiteral("may I?"));
    runTask(page->onSendPressed(), kLong);
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Only admins can send messages")});
    EXPECT_EQ(posts(id), 0);
    // A refused text stays in the composer, so the member does not lose what was typed.
    EXPECT_EQ(page->textController()->text(), QStringLiteral("may I?"));
    // The first page must go before the second is opened, because the fixture tracks a single page
    // and both would otherwise share the layout.
    delete page.data();
    settle();

    // The owner of a locked group: nothing is sent and nothing is said.
    lockGroup(id, true);
    // Drops the refusal shown to Carol, so the later check for no toasts speaks only of the locked
    // group.
    toasts.shown.clear();
    openPage(*alice, id);
    ASSERT_TRUE(waitUntil([&] { return page->isLocked(); }, kLong));
    type(QStringLiteral("hello?"));
    runTask(page->onSendPressed(), kLong);
    EXPECT_EQ(posts(id), 0);
    EXPECT_TRUE(toasts.shown.isEmpty());
    EXPECT_TRUE(page->lockedBanner()->isVisible());
    EXPECT_FALSE(page->composer()->isVisible());
}

// ---------------------------------------------------------------- live changes

TEST_F(GroupChatScreenTest, ALockArrivingEndsEditAndReplyWithoutRestoringAnything)
{
    const QString id = addGroup(QJsonArray{says(bobId, QStringLiteral("from Bob"))});
    openPage(*alice, id);
    ASSERT_TRUE(waitUntil([&] { return page->groupDetail()->accessConfirmed(); }, kLong));
    type(QStringLiteral("mine"));
    runTask(page->onSendPressed(), kLong);
    settle();
    const ChatMessage mine = *byContent(page->viewModel()->messages(), QStringLiteral("mine"));
    const ChatMessage bobs = *byContent(page->viewModel()->messages(), QStringLiteral("from Bob"));
    // The pin gives the bar an unpin button to lose later: it is present here while the group is
    // open and must be gone once the lock is in.
    ASSERT_TRUE(runTask(page->viewModel()->togglePin(bobs), kLong));
    flush();
    EXPECT_NE(page->pinnedBar()->unpinButton(), nullptr);
    EXPECT_EQ(page->groupDetail()->pinnedMessageCount(), 1) << "the detail learns the pinned count";
    // Builds up everything a lock has to end: a reply target, a draft, then an edit that sets the
    // draft aside, and finally an open mention picker. The reply and the draft come before
    // beginEdit because both belong to the normal composer.
    page->reply(bobs);
    type(QStringLiteral("unsent draft"));
    wallClockToNow();
    page->beginEdit(mine);
    ASSERT_TRUE(page->editingMessage().has_value());
    type(QStringLiteral("half an edit @ca"));
    // Focus is reported to the page by hand, so the picker's state does not depend on the
    // offscreen window really having keyboard focus.
    page->onComposerFocusChanged(true);
    ASSERT_TRUE(page->mentions()->memberList()->active()) << "the picker follows the @ word";

    lockGroup(id, true);
    ASSERT_TRUE(waitUntil([&] { return page->isLocked(); }, kLong));
    settle();
    flush();
    EXPECT_FALSE(page->editingMessage().has_value());
    EXPECT_FALSE(page->replyTarget().has_value());
    EXPECT_FALSE(page->replySenderId().has_value());
    // Ending an edit normally brings the draft back, as the edit test shows. With a lock there is
    // no composer to return it to, so both texts are dropped.
    EXPECT_EQ(page->textController()->text(), QString()) << "neither the edit nor the draft comes back";
    EXPECT_FALSE(page->mentions()->memberList()->active()) << "the lock closes the picker";
    EXPECT_FALSE(page->viewModel()->canSendMessages());
    EXPECT_TRUE(page->lockedBanner()->isVisible());
    EXPECT_FALSE(page->composer()->isVisible());
    EXPECT_EQ(page->pinnedBar()->unpinButton(), nullptr);

    // The unlock gives the composer back, empty.
    lockGroup(id, false);
    ASSERT_TRUE(waitUntil([&] { return !page->isLocked(); }, kLong));
    settle();
    EXPECT_TRUE(page->composer()->isVisible());
    // Checked again after the unlock, because a draft merely hidden during the lock would reappear
    // at this point.
    EXPECT_EQ(page->textController()->text(), QString());
}

TEST_F(GroupChatScreenTest, TheWallpaperIsTheGroupRecordsOnceTheDetailHasLoaded)
{
    const QString id = addGroup();
    // Bob's client makes the change, so Alice's side can know of it only by reading the group from
    // the server.
    runTask(std::make_shared<ChatWallpaperRepository>(bob->conversations)
                ->setConversationWallpaper(id, QStringLiteral("wp-2")),
            kLong);
    const auto controller = std::make_shared<ConversationWallpaperController>(
        nullptr, std::make_shared<ChatWallpaperRepository>(alice->conversations), alice->socket, nullptr);
    GroupChatScreenServices services = servicesOf(*alice);
    // The factory hands out the one controller created above, which lets the test inspect the same
    // object the page uses.
    services.newWallpaper = [controller] { return controller; };
    // The detail's read is held: the wallpaper waits for it.
    hold(QStringLiteral("GET"), QStringLiteral("/api/conversations/") + id, 800);
    const GroupChatRouteArgs args = argsFor(*alice, id);
    const auto detail = args.groupDetail;
    // Built by hand and not with openPage, which waits for loading and would miss the moment under
    // test: the controller is already bound to the group but has no answer yet.
    page = new GroupChatScreen(args, std::move(services), window.get());
    layout->addWidget(page);
    page->show();
    EXPECT_EQ(controller->boundConversationId(), id);
    EXPECT_FALSE(controller->isKnown());
    EXPECT_EQ(page->backdrop()->imageSource(), std::nullopt);

    ASSERT_TRUE(waitUntil([&] { return controller->isKnown(); }, kLong));
    EXPECT_TRUE(detail->isLoaded()) << "answered only once the detail has loaded";
    EXPECT_EQ(controller->wallpaperId(), QStringLiteral("wp-2"));
    EXPECT_EQ(detail->group()->wallpaperId, QStringLiteral("wp-2"));
    ASSERT_TRUE(waitUntil(
        [&] { return page->backdrop()->imageSource() == QStringLiteral("/static/wallpapers/wp-2.jpg"); }, kLong));
    settle();
}

TEST_F(GroupChatScreenTest, ConversationEventsConcerningTheGroupAreFollowedAndOthersAreNot)
{
    const QString id = addGroup();
    const QString me = aliceId;
    // The resolver captures the id by value, so it stays valid for as long as the cache keeps it.
    auto cache = std::make_shared<GroupAccessCache>(alice->preferences, [me] { return signedInAs(me); });
    GroupChatScreenServices services = servicesOf(*alice);
    services.accessCache = cache;
    // A detail that never reads the server keeps what the events set.
    openPage(*alice, argsFor(*alice, id, false), std::move(services));
    const QString lockTime = QStringLiteral("2026-12-31T10:00:00.000Z");
    // Opening the page may already have refreshed the detail, so the events are measured from this
    // baseline.
    const int refreshesAtOpen = page->groupDetail()->refreshCount();

    struct Case {
        const char* name;
        QJsonObject payload;
        bool locked;
        int refreshes;
    };
    // The rows run on one page and build on each other, and refreshes is the running total. The
    // inner map's id wins over the outer "other" and locks the group; the third payload has no
    // lock key and leaves it locked; only the explicit null unlocks it. Each of the last three
    // adds one refresh, giving 1, 2 and 3.
    const QList<Case> cases = {
        {"another group's update", QJsonObject{{"id", "other"}, {"lockedAt", lockTime}}, false, 0},
        {"the inner map names the group",
         QJsonObject{{"id", "other"}, {"conversation", QJsonObject{{"id", id}, {"lockedAt", lockTime}}}}, true, 1},
        {"the outer id by conversationId, without a lock key", QJsonObject{{"conversationId", id}}, true, 2},
        {"a null lock clears it", QJsonObject{{"id", id}, {"lockedAt", QJsonValue::Null}}, false, 3},
    };
    for (const Case& c : cases) {
        page->onConversationUpdated(c.payload);
        settle();
        EXPECT_EQ(page->isLocked(), c.locked) << c.name;
        EXPECT_EQ(page->groupDetail()->refreshCount() - refreshesAtOpen, c.refreshes) << c.name;
    }

    // Stores an entry for this group so that the removal has something to delete. Another group's
    // removal must leave the count at 1, and this group's, named by conversationId, must bring it
    // to 0.
    runTask(cache->writeAccess(GroupAccessSnapshot::fromConversation(page->group(), QDateTime::currentDateTimeUtc())),
            kLong);
    ASSERT_EQ(cache->accessEntries(), 1);
    page->onConversationRemoved(QJsonObject{{"id", "other"}});
    settle();
    EXPECT_EQ(cache->accessEntries(), 1);
    page->onConversationRemoved(QJsonObject{{"conversationId", id}});
    settle();
    EXPECT_EQ(cache->accessEntries(), 0);
    EXPECT_FALSE(page->isLocked()) << "a removal changes nothing else on the page";
}

// ---------------------------------------------------------------- the menu, search and back

class GroupChatInfoFlowTest : public GroupChatScreenTest {
protected:
    // Alice's page pushed on a router whose info page records its
    // arguments; the test closes it with an answer.
    void openOnRouter(const QString& id)
    {
        router = new AppRouter(window.get());
        // Returning no location lets every route through unchanged.
        router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
        router->setPageBuilder(QStringLiteral("group-chat-info"), [this](const RouteMatch& match) -> QWidget* {
            info = match.extra.value<GroupChatInfoArgs>();
            // The request count is taken at the moment the info page is built. Read later, it
            // could no longer tell whether the pinned messages were loaded before the push or
            // after it.
            pinnedAtPush = requestCount(QStringLiteral("GET"), pinnedPath(groupId));
            auto* shown = new QLabel(QStringLiteral("info"));
            shown->setObjectName(QStringLiteral("infoStandIn"));
            return shown;
        });
        groupId = id;
        GroupChatScreenServices services = servicesOf(*alice);
        GroupChatRouteArgs args = argsFor(*alice, id);
        // Services and arguments are captured by copy, because the builder runs on the push and is
        // kept by the router beyond this function.
        router->setPageBuilder(QStringLiteral("group-chat"), [services, args](const RouteMatch&) -> QWidget* {
            return new GroupChatScreen(args, services);
        });
        layout->addWidget(router);
        // Puts a route beneath the chat, so that leaving it has somewhere to land; chatLeft()
        // looks for exactly this one.
        router->go(QStringLiteral("/chats"));
        // Held, not detached: it completes when the page is popped.
        const QString location = QStringLiteral("/group-chat");
        chatPush.emplace(router->push(location));
        QCoreApplication::processEvents();
        // The router created the page, so it is fetched from there and stored in the fixture's
        // pointer. That keeps flush() and the base helpers working on it.
        page = qobject_cast<GroupChatScreen*>(router->topPage());
        ASSERT_NE(page.data(), nullptr);
        ASSERT_TRUE(waitUntil([&] { return !page->viewModel()->loading() && page->viewModel()->myUserId(); }, kLong));
        runTask(alice->chat->ensureSocketConnected(), kLong);
        settle();
    }
    QString pinnedPath(const QString& id) const
    {
        return QStringLiteral("/api/conversations/") + id + QStringLiteral("/pinned-messages");
    }
    void TearDown() override
    {
        // The router goes before the held push task and before the base tear-down. If the chat
        // page goes with it, the tracked pointer is null and the base's delete has nothing to do.
        delete router.data();
        settle();
        chatPush.reset();
        GroupChatScreenTest::TearDown();
    }
    // The popped value is what onMenuAction receives from its push: "search", "leave" or a message
    // id. Processing events afterwards gives the page the chance to act on it.
    void answer(const QString& text)
    {
        router->pop(QVariant(text));
        QCoreApplication::processEvents();
    }
    // The page that went is deleted at the next turn of the event loop.
    bool chatLeft()
    {
        // Deferred deletes posted at this loop level are not delivered by a plain processEvents(),
        // so they are sent explicitly. The null receiver means those of all objects.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return page.isNull() && router->topRouteName() == QStringLiteral("chats");
    }

    QPointer<AppRouter> router;
    std::optional<QCoro::Task<QVariant>> chatPush;
    QString groupId;
    // Overwritten by each push, so after reopening the menu it holds the callbacks of the info
    // page now on top.
    GroupChatInfoArgs info;
    // No request count can be negative, so a builder that never ran cannot pass for a correct
    // count.
    int pinnedAtPush = -1;
};

TEST_F(GroupChatInfoFlowTest, TheMenuWaitsForAccessLoadsThePinnedFirstAndFollowsTheAnswers)
{
    QJsonArray messages;
    // Odd numbers come from Bob and even ones from Carol, so the conversation alternates between
    // two senders.
    for (int i = 0; i < 30; ++i)
        messages.append(says(i % 2 ? bobId : carolId, QStringLiteral("trail note %1").arg(i)));
    openOnRouter(addGroup(messages));

    ASSERT_TRUE(waitUntil([&] { return page->groupDetail()->accessConfirmed(); }, kLong));

    // The id is saved before the clear below, which empties the message list. It later serves as
    // an answer naming a message that is no longer in the window.
    const QString target = page->viewModel()->messages().at(2)->id;
    // The pinned messages are loaded before the page opens.
    page->clearLocalMessages();
    ASSERT_FALSE(page->viewModel()->pinnedLoaded());
    const int pinnedBefore = requestCount(QStringLiteral("GET"), pinnedPath(groupId));
    // Started detached because the action does not finish until the info page is popped; waiting
    // for it here would block before the test could give an answer.
    startDetached(page->onMenuAction(), QStringLiteral("test"), QStringLiteral("menu"));
    ASSERT_TRUE(waitUntil([&] { return router->topRouteName() == QStringLiteral("group-chat-info"); }, kLong));
    EXPECT_EQ(pinnedAtPush, pinnedBefore + 1);
    EXPECT_EQ(info.detail, page->groupDetail());
    EXPECT_TRUE(info.openPinnedSheet != nullptr);
    answer(QStringLiteral("search"));
    EXPECT_TRUE(page->search()->active());

    // Back closes the search first, then leaves.
    EXPECT_FALSE(page->handleBack());
    EXPECT_FALSE(page->search()->active());
    EXPECT_EQ(router->topPage(), page.data());

    // A message id scrolls to it, loading it back into the window.
    startDetached(page->onMenuAction(), QStringLiteral("test"), QStringLiteral("menu"));
    ASSERT_TRUE(waitUntil([&] { return router->topRouteName() == QStringLiteral("group-chat-info"); }, kLong));
    answer(target);
    EXPECT_TRUE(waitUntil([&] { return page->scroller()->highlightedMessageId() == target; }, kLong));
    // The highlight fades on the clock.
    clock.advance(std::chrono::seconds(2));
    settle();
    EXPECT_FALSE(page->scroller()->highlightedMessageId().has_value());

    // The page's clear empties the chat's history.
    startDetached(page->onMenuAction(), QStringLiteral("test"), QStringLiteral("menu"));
    ASSERT_TRUE(waitUntil([&] { return router->topRouteName() == QStringLiteral("group-chat-info"); }, kLong));
    // Called while the info page is still on top, as its clear action would do, and without
    // popping it; the chat beneath has to be emptied straight away.
    info.onHistoryCleared();
    EXPECT_TRUE(page->viewModel()->messages().isEmpty());
    EXPECT_TRUE(page->viewModel()->pinnedMessages().isEmpty());
    EXPECT_FALSE(page->viewModel()->pinnedLoaded());
    // The clear leaves a window that is empty but not finished: history mode is on and older
    // messages are still reported as available, the pinned ones count as not loaded, and the read
    // mark is forgotten so that it no longer refers to a removed message.
    EXPECT_TRUE(page->viewModel()->historyMode());
    EXPECT_TRUE(page->viewModel()->hasMoreOlder());
    EXPECT_FALSE(page->viewModel()->lastMarkedReadId().has_value());
    EXPECT_TRUE(page->visibleMessages().isEmpty());

    // "leave" closes the chat.
    answer(QStringLiteral("leave"));
    EXPECT_TRUE(waitUntil([&] { return chatLeft(); }, kLong));
}

TEST_F(GroupChatInfoFlowTest, EscapeClosesTheSearchThenLeavesThePage)
{
    openOnRouter(addGroup());
    page->search()->open();
    settle();
    // The key goes to the page widget itself. The first press is used up by the open search and
    // must leave the page on top; only the second one leaves.
    QTest::keyClick(page.data(), Qt::Key_Escape);
    EXPECT_FALSE(page->search()->active());
    EXPECT_EQ(router->topPage(), page.data());
    QTest::keyClick(page.data(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return chatLeft(); }, kLong));
}

// ---------------------------------------------------------------- lifecycle

TEST_F(GroupChatScreenTest, StartUpAndTearDownRunInOrderAndDisposeSendsTypingFalse)
{
    const QString id = addGroup();
    auto bobs = openVm(*bob, id);
    openPage(*alice, id);
    EXPECT_EQ(steps, (QStringList{"services", "mentions", "wallpaper", "features", "listeners", "lifecycle",
                                  "subscriptions", "open"}));
    // Only the start-up steps have been recorded so far; clearing them lets the next comparison
    // hold the tear-down alone.
    steps.clear();
    QTest::keyClicks(page->composer()->textInput()->editor(), QStringLiteral("typing"));
    ASSERT_TRUE(waitUntil([&] { return bobs->typingUserId() == aliceId; }, kLong));
    // A shared pointer of the test's own keeps the detail alive past the page, so that its
    // disposal can still be asked about.
    const std::shared_ptr<GroupDetailViewModel> detail = page->groupDetail();
    delete page.data();
    // Compared right after the delete, without settling, so all the steps must have run inside the
    // destructor. The view model goes before the controllers, and the subscriptions go last.
    EXPECT_EQ(steps, (QStringList{"lifecycle", "voiceRecording", "groupDetail", "wallpaper", "viewModel", "mentions",
                                  "controllers", "subscriptions"}));
    EXPECT_TRUE(detail->isDisposed());
    // Alice never emptied her text, so Bob's typing mark has to be ended by the page going away.
    ASSERT_TRUE(waitUntil([&] { return !bobs->typingUserId().has_value(); }, kLong));
}

TEST_F(GroupChatScreenTest, LeavingTheForegroundStopsPlaybackAndResumingDoesNot)
{
    const QString id = addGroup();
    // The playback gets a lifecycle source of its own that never changes. A new generation can
    // then come only from the page reacting to the fixture's source, not from the controller
    // itself.
    ScriptedLifecycleSource still;
    VoicePlaybackOptions options;
    options.lifecycle = &still;
    auto playback =
        std::make_shared<VoicePlaybackController>(nullptr, std::make_unique<ModuleVoiceAudioPlayer>(&clock), options);
    GroupChatScreenServices services = servicesOf(*alice);
    services.voicePlayback = playback;
    openPage(*alice, argsFor(*alice, id), std::move(services));
    // The generation serves as the sign that playback was stopped: it must be the same after
    // Resumed and higher after Paused.
    const quint64 before = playback->generation();
    lifecycle.setState(AppLifecycleState::Resumed);
    settle();
    EXPECT_EQ(playback->generation(), before);
    lifecycle.setState(AppLifecycleState::Paused);
    settle();
    EXPECT_GT(playback->generation(), before);
}

// ---------------------------------------------------------------- route

TEST_F(GroupChatScreenTest, TheGroupChatRouteBuildsThePage)
{
    const QString id = addGroup(QJsonArray{says(bobId, QStringLiteral("welcome"))});
    auto& locator = ServiceLocator::instance();
    ChatClient* own = alice.get();
    // The route takes no services from the test, so the view model factory has to be registered in
    // the locator before the page is pushed.
    locator.registerFactoryParam<GroupChatViewModel, GroupConversation>(
        [own](GroupConversation group) { return own->newGroupChat(std::move(group)); });
    auto* router = new AppRouter(window.get());
    router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
    installChatScreenRoutes(*router);
    layout->addWidget(router);
    router->go(QStringLiteral("/chats"));
    GroupChatRouteArgs args = argsFor(*alice, id, false);
    // The lambda captures nothing and takes everything by value, because the closure is a
    // temporary that is gone by the time the coroutine resumes, while parameters live on in its
    // frame.
    startDetached(
        [](QPointer<AppRouter> r, GroupChatRouteArgs routeArgs) -> QCoro::Task<void> {
            const QString location = QStringLiteral("/group-chat");
            const QVariant extra = QVariant::fromValue(routeArgs);
            co_await r->push(location, extra);
        }(router, args),
        QStringLiteral("test"), QStringLiteral("push"));
    QCoreApplication::processEvents();
    auto* shown = qobject_cast<GroupChatScreen*>(router->topPage());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->groupDetail(), args.groupDetail) << "the opener's detail is taken over";
    ASSERT_TRUE(waitUntil([&] { return shown->visibleMessages().size() == 1; }, kLong));
    // A detail that never confirmed access: the menu opens nothing.
    ASSERT_FALSE(shown->groupDetail()->accessConfirmed());
    // Can be awaited directly, unlike in the menu test, because without confirmed access no page
    // is pushed and the action ends at once.
    runTask(shown->onMenuAction(), kLong);
    EXPECT_EQ(router->topPage(), shown);
    router->pop();
    settle();
    delete router;
    // The locator is shared by the whole process and the factory holds a raw pointer to this
    // test's client, so it is removed before the client goes away. The router and its page are
    // deleted first.
    locator.unregister<GroupChatViewModel>();
}

// ---------------------------------------------------------------- screenshots

TEST_F(GroupChatScreenTest, ScreenshotsOfTheHeaderInBothThemesAndLanguages)
{
    const QString id = addGroup(QJsonArray{says(bobId, QStringLiteral("Trailhead at 8, bring water")),
                                           says(carolId, QStringLiteral("I'll bring snacks 🍎")),
                                           says(aliceId, QStringLiteral("See you all there!"))});
    // Two themes and two languages give four pictures, with names such as
    // group_chat_screen_header_dark_zh.png. Theme and language are set before the page opens, so
    // each picture shows a page built under them.
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        for (const char* language : {"en", "zh"}) {
            applyAppTheme(brightness);
            setLanguage(QString::fromLatin1(language));
            openPage(*alice, id);
            ASSERT_TRUE(waitUntil([&] { return page->groupDetail()->accessConfirmed(); }, kLong));
            flush();
            EXPECT_EQ(page->topBar()->height(), ConversationTopBar::kHeight);
            EXPECT_NE(page->topBar()->groupAvatar(), nullptr);
            save(QStringLiteral("header_") +
                 (brightness == Brightness::Dark ? QStringLiteral("dark_") : QStringLiteral("light_")) +
                 QString::fromLatin1(language));
            // Each round removes its page before the next is opened, so that the layout does not
            // divide the window between several pages.
            delete page.data();
            settle();
        }
    }
    // The empty group.
    const QString empty = addGroup();
    for (const char* language : {"en", "zh"}) {
        applyAppTheme(Brightness::Light);
        setLanguage(QString::fromLatin1(language));
        openPage(*alice, empty);
        flush();
        save(QStringLiteral("empty_light_") + QString::fromLatin1(language));
        delete page.data();
        settle();
    }
}

// Two clients: the owner edits the group's name and photo on her client; the
// admin's open chat follows "conversation:updated" in its header.
TEST_F(GroupChatScreenTest, AnotherMembersEditOfNameAndPhotoReachesTheOpenChatsHeader)
{
    const QString id = addGroup();
    openPage(*bob, id);
    ASSERT_TRUE(waitUntil([&] { return page->groupDetail()->accessConfirmed(); }, kLong));
    flush();
    ASSERT_EQ(page->topBar()->config().group->name, QStringLiteral("Weekend hikers"));

    // The picture is made in memory and encoded as a real PNG, so the test needs no file on disk.
    QImage photo(32, 32, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(photo.save(&buffer, "PNG"));
    UploadService uploads(alice->api, alice->http);
    // The upload comes first because the group update refers to the photo by the uploaded file's
    // id.
    const UploadedFile file = runTask(
        uploads.uploadBytes(png, QStringLiteral("image/png"), QStringLiteral("crew.png"), QStringLiteral("AVATAR")),
        kLong);
    GroupRepository groups(alice->api, alice->http, alice->store);
    runTask(groups.updateGroupInfo(id, QStringLiteral("Trail crew"), std::nullopt, file.id), kLong);

    ASSERT_TRUE(waitUntil(
        [&] {
            // Flushed on every poll, so the header's configuration is read after pending events
            // have been handled.
            flush();
            return page->topBar()->config().group->name == QStringLiteral("Trail crew");
        },
        kLong));
    // Name and photo were sent in one update, so once the new name shows, the photo is checked
    // without another wait. The file id within the address ties it to this upload.
    EXPECT_TRUE(page->topBar()->config().group->avatarUrl.contains(file.id));
    EXPECT_EQ(page->group()->name, QStringLiteral("Trail crew"));
}

}  // namespace
