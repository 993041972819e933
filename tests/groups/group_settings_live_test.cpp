// The group settings page and a member's open group chat on two clients
// against the reference server: the owner's Mute all members reaches the
// member's composer over "conversation:updated" and the chat's refresh, and
// turning it off lets the member write again.
#include "lib/app/app_lifecycle.h"
#include "lib/groups/group_settings_args.h"
#include "lib/groups/views/group_settings_rows.h"
#include "lib/groups/views/group_settings_screen.h"
#include "lib/screens/chats/chat/chat_composer.h"
#include "lib/screens/chats/chat/composer_text_input.h"
#include "lib/screens/chats/chat/group_chat_screen.h"
#include "lib/screens/chats/chat/mention_text_controller.h"
#include "tests/groups/group_detail_fixture.h"
#include "tests/groups/groups_page_fixture.h"

#include <QPointer>
#include <QVBoxLayout>

using namespace quillo;
using namespace quillo::testing;

namespace {

// An upper limit for waits on server answers and socket events, not a fixed delay: the conditions
// end a wait as soon as they hold.
constexpr auto kLong = std::chrono::seconds(15);

// The router window is the owner's; the member's chat has a window of its own.
class GroupSettingsLiveTest : public GroupDetailTest, protected RouterWindow {
protected:
    void SetUp() override
    {
        GroupDetailTest::SetUp();
        // The member checks below compare the composer's hint with an English sentence, so the
        // language must be set before any page is built.
        language("en");
        applyAppTheme(Brightness::Light);
        recordToasts(toasts);
        openRouterWindow();
        memberWindow = std::make_unique<QWidget>();
        memberWindow->resize(1280, 720);
        memberLayout = new QVBoxLayout(memberWindow.get());
        memberLayout->setContentsMargins(0, 0, 0, 0);
        memberWindow->show();
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        // The chat uses the member's client, the clock and the lifecycle source of this fixture,
        // so it goes before they do. If it was never opened or is already gone, the QPointer gives
        // null and delete does nothing. Deleting it here also takes it out of its parent window,
        // which is reset later.
        delete chat.data();
        popRouterPages();
        settle();
        stopRecordingToasts();
        memberWindow.reset();
        closeRouterWindow();
        GroupDetailTest::TearDown();
    }

    // The member's group chat, loaded, following the socket.
    GroupChatScreen* openMemberChat(const QString& id)
    {
        ChatClient* client = sides[2].client;
        GroupChatRouteArgs args;
        // The starting group knows just its id, name and the member's own id. Settings and access
        // have to come from the server, which is what the wait below is for.
        GroupConversation::Fields f;
        f.id = id;
        f.name = QStringLiteral("Crew");
        f.myUserId = memberId;
        args.group = GroupConversation(std::move(f));
        args.groupDetail = std::make_shared<GroupDetailViewModel>(args.group, sides[2].groups, nullptr);
        GroupChatScreenServices services;
        // The client pointer is captured by value, so the client must outlive the chat screen.
        services.newViewModel = [client](const GroupConversation& group) { return client->newGroupChat(group); };
        services.chatRepository = client->chat;
        services.groups = sides[2].groups;
        services.socket = client->socket;
        services.lifecycle = &lifecycle;
        services.clock = &clock;
        chat = new GroupChatScreen(std::move(args), std::move(services), memberWindow.get());
        memberLayout->addWidget(chat);
        chat->show();
        // Waits for the messages, the own id, the pinned messages and the confirmed access
        // together. A timeout is recorded without leaving the function, because ASSERT cannot be
        // used where a value is returned.
        EXPECT_TRUE(waitUntil(
            [&] {
                return !chat->viewModel()->loading() && chat->viewModel()->myUserId().has_value() &&
                       chat->viewModel()->pinnedLoaded() && chat->groupDetail()->accessConfirmed();
            },
            kLong));
        // The socket must be up before the owner changes anything; otherwise the update event
        // could be sent while this chat is not listening.
        runTask(client->chat->ensureSocketConnected(), kLong);
        settle();
        QCoreApplication::processEvents();
        return chat;
    }

    // This and memberReadOnly() are not exact opposites. A composer that is read-only for another
    // reason, with another hint, makes both false, so a wait on either one cannot end on the wrong
    // state.
    bool memberMayWrite() const
    {
        ComposerTextInput* input = chat->composer()->textInput();
        return !input->editor()->isReadOnly() && input->hint() != QStringLiteral("Only admins can send messages");
    }

    bool memberReadOnly() const
    {
        ComposerTextInput* input = chat->composer()->textInput();
        return input->editor()->isReadOnly() && input->hint() == QStringLiteral("Only admins can send messages");
    }

    std::unique_ptr<QWidget> memberWindow;
    QVBoxLayout* memberLayout = nullptr;
    QPointer<GroupChatScreen> chat;
    ScriptedLifecycleSource lifecycle;
    RecordingToasts toasts;
};

TEST_F(GroupSettingsLiveTest, MuteAllMembersTurnsAMembersOpenChatReadOnlyAndBack)
{
    // No automatic check-in: its result dialog would wait on the member's window.
    const QString id = addGroup(QJsonObject{{QStringLiteral("autoCheckin"), false}});
    openMemberChat(id);
    ASSERT_TRUE(chat);
    EXPECT_TRUE(hooks.dialogMessages.isEmpty()) << hooks.dialogMessages.join(QStringLiteral(" | ")).toStdString();
    // Turns each logged request with a status of 400 or more into a failure naming its method and
    // path, so a broken setup shows its cause. An entry without a status reads as 0 and is passed
    // over.
    for (const QJsonValue& r : admin.requests(scope))
        if (r.toObject().value("status").toInt() >= 400)
            ADD_FAILURE() << r.toObject().value("method").toString().toStdString() << " "
                          << r.toObject().value("path").toString().toStdString() << " "
                          << r.toObject().value("status").toInt();
    // Fixes the starting point: if the member could not write now, the read-only state after the
    // tap would prove nothing.
    ASSERT_TRUE(memberMayWrite());

    GroupDetailServices services;
    services.groups = sides[0].groups;
    services.accessCache = sides[0].cache;
    services.clock = &clock;
    auto detail = std::make_shared<GroupDetailViewModel>(row(id), services);
    details.push_back(detail);
    // The owner's detail is loaded before the page opens, so the switch starts from the server's
    // settings.
    runTask(detail->refresh(), kLong);
    GroupSettingsArgs args;
    args.detail = detail;
    pending.emplace_back(router->push(QStringLiteral("/group-settings"), QVariant::fromValue(args)));
    GroupSettingsScreen* screen = nullptr;
    // The cast gives null until the settings page is on top, so the condition both waits for the
    // page and stores the pointer used below.
    ASSERT_TRUE(waitUntil([&] { return (screen = qobject_cast<GroupSettingsScreen*>(router->topPage())); }, kLong));
    settle();
    GroupSettingsSwitchRow* mute = screen->switchRow(QStringLiteral("muteAll"));
    ASSERT_FALSE(mute->value());

    mute->tap();
    // The tap happens on the owner's page, but the wait looks at the member's composer, so it
    // covers the whole way through the server.
    ASSERT_TRUE(waitUntil([&] { return memberReadOnly(); }, kLong));
    // Checks the data behind the composer too: the permission in the chat's own group detail must
    // have changed, not just the input field.
    EXPECT_EQ(chat->groupDetail()->group()->settings.sendMessages, GroupPermission::Admins);

    mute->tap();
    ASSERT_TRUE(waitUntil([&] { return memberMayWrite(); }, kLong));
    EXPECT_EQ(chat->groupDetail()->group()->settings.sendMessages, GroupPermission::Everyone);
    settle();
    // Neither switch may have raised a toast since recording began in SetUp.
    EXPECT_TRUE(toasts.shown.isEmpty());
}

}  // namespace
