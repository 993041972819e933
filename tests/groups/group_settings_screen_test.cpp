// The group settings page on the router against the reference server, with
// the owner, an admin and a member on clients of their own: the renders in
// both languages and themes, the switches' wire values, two quick toggles
// and a refused save, the feature gate, the lock (also arriving and leaving
// over the socket), the two roles, the invite link card with its copy, QR
// code and reset, the pending requests line, and the reset of the view model
// and the repository.
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/contacts/qr_code_reader.h"
#include "lib/contacts/views/qr_card_view.h"
#include "lib/groups/group_feature_enabled.h"
#include "lib/groups/group_settings_args.h"
#include "lib/groups/views/group_members_screen.h"
#include "lib/groups/views/group_settings_rows.h"
#include "lib/groups/views/group_settings_screen.h"
#include "lib/groups/views/invite_link_card.h"
#include "lib/transport/http/http_error.h"
#include "tests/groups/group_detail_fixture.h"
#include "tests/groups/groups_page_fixture.h"

#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

using namespace quillo;
using namespace quillo::testing;

namespace {

// The limit handed to runTask and to most waitUntil calls. It bounds how long a stuck request can
// hold a test up; no check measures it as an expected duration.
constexpr auto kLong = std::chrono::seconds(15);

// Every switch off, invite links allowed: a tap always turns one on first.
QJsonObject allOff()
{
    // "Off" is not the same wire value everywhere. For most permissions ADMINS is off, but the
    // mute switch reads sendMessagesPermission the other way round, so EVERYONE may send means it
    // is off. The group has to start like this because the switch test expects a false value
    // before its first tap on a row.
    return QJsonObject{{"inviteLinksAllowed", true},
                       {"inviteLinkPermission", "ADMINS"},
                       {"joinByLink", false},
                       {"redPacketPermission", "ADMINS"},
                       {"transferPermission", "ADMINS"},
                       {"addMembersPermission", "ADMINS"},
                       {"editInfoPermission", "ADMINS"},
                       {"sendMessagesPermission", "EVERYONE"},
                       {"historyVisibleToNewMembers", false},
                       {"autoCheckin", false}};
}

QJsonObject linkOn()
{
    // The link card needs invite links allowed and joining by link on, so both are set. Approval
    // is on as well, which is what makes outsiders' joins wait as pending requests in the test of
    // that line. The permissions are left out here; a test that depends on them seeds its own.
    return QJsonObject{{"inviteLinksAllowed", true}, {"joinByLink", true}, {"joinApproval", true}};
}

// Joins the group detail fixture, which brings the reference server and the clients, with a router
// window to push pages on. Sides 0, 1 and 2 are the owner, the admin and the member. A test
// usually seeds with groupWith, builds a view model with detailFor, pushes the page with open,
// then compares the rows with the requests the server recorded.
class GroupSettingsScreenTest : public GroupDetailTest, protected RouterWindow {
protected:
    void SetUp() override
    {
        // The base comes first because the seeding and the clients rest on it. Language and theme
        // belong to the whole application, so they are put back to English and light before the
        // window opens, whatever a previous test left behind.
        GroupDetailTest::SetUp();
        language("en");
        applyAppTheme(Brightness::Light);
        recordToasts(toasts);
        openRouterWindow();
    }

    void TearDown() override
    {
        // The socket forwards go first, so that no late conversation update changes a view model
        // while its page is being taken down. The pages are popped next and their remaining work
        // settles while the window and the clients still exist. The base, set up first, is torn
        // down last.
        for (const QMetaObject::Connection& forward : forwards)
            QObject::disconnect(forward);
        popRouterPages();
        settle();
        stopRecordingToasts();
        closeRouterWindow();
        GroupDetailTest::TearDown();
    }

    QString groupWith(const QJsonObject& settings, const QJsonObject& features = {}, bool locked = false)
    {
        // Two of the seed's fields are conditional: features is inserted for a non-empty map,
        // lockedAt when asked for. Without them the key is absent instead of empty, so a default
        // group has no feature record and no lock from here. The tests look at whether lockedAt is
        // present, not at its time.
        QJsonObject seed = crewSeed(QJsonArray{ownerId, adminId, memberId}, QJsonArray{adminId});
        seed.insert(QStringLiteral("settings"), settings);
        if (!features.isEmpty())
            seed.insert(QStringLiteral("features"), features);
        if (locked)
            seed.insert(QStringLiteral("lockedAt"), QStringLiteral("2026-12-01T08:00:00.000Z"));
        return world.addConversation(seed).id;
    }

    // The page pushed on the router; `settled` waits for its opening loads.
    GroupSettingsScreen* open(std::shared_ptr<GroupDetailViewModel> detail, bool settled = true)
    {
        GroupSettingsArgs args;
        args.detail = std::move(detail);
        // The push gives a task that ends with the page's answer. It is stored in pending rather
        // than awaited, since awaiting it here would block until the page is left. The dissolve
        // test later takes the last entry to read that answer.
        pending.emplace_back(router->push(QStringLiteral("/group-settings"), QVariant::fromValue(args)));
        GroupSettingsScreen* screen = top<GroupSettingsScreen>();
        // Passing false keeps the page in its opening state, before the loads have answered. The
        // feature gate test needs this to see the skeletons. The events are processed in both
        // cases, so the layout is up to date when the caller reads it.
        if (settled)
            settle();
        // Visibility, sizes and positions follow from posted layout events, so they are delivered
        // before the screen is returned. The caller still checks the pointer against null, in case
        // another page is on top.
        QCoreApplication::processEvents();
        return screen;
    }

    // The socket's conversation updates reach the detail as the group chat
    // hands them on.
    void forwardConversationUpdates(int side, const std::shared_ptr<GroupDetailViewModel>& detail)
    {
        // The side's socket has to be connected, or the server's updates never arrive here.
        // Opening the page does not do this, so a lock test must call this method itself.
        connectSocket(side);
        // The view model is also the context object of the connection, so Qt drops the connection
        // when it is destroyed. A shared pointer captured in the lambda would instead keep it
        // alive for as long as the connection lasts.
        GroupDetailViewModel* target = detail.get();
        forwards << QObject::connect(sides[side].client->socket.get(), &SocketService::conversationUpdatedStream,
                                     target, [target](const QJsonObject& payload) {
                                         // The lock is the one thing taken from the update; other
                                         // changed fields of the conversation do not reach the
                                         // view model this way. A payload without a conversation
                                         // gives an empty object, not an error.
                                         target->applyLockedAt(
                                             payload.value(QStringLiteral("conversation")).toObject());
                                     });
    }

    QString settingsPath(const QString& id) const { return QStringLiteral("/api/groups/") + id + "/settings"; }
    QString invitePath(const QString& id) const { return QStringLiteral("/api/groups/") + id + "/invite-link"; }
    QString resetPath(const QString& id) const { return invitePath(id) + "/reset"; }

    // The bodies of the settings saves so far, in order.
    QList<QJsonObject> savedBodies(const QString& id)
    {
        // The server records a body as text, so it is parsed again here. The list holds the saves
        // made for this group since it was created, which is why callers compare its size before
        // and after a tap. Text that is not a JSON object comes back as an empty object.
        QList<QJsonObject> bodies;
        for (const QJsonObject& request : requestsOf("PATCH", settingsPath(id)))
            bodies << QJsonDocument::fromJson(request.value("bodyText").toString().toUtf8()).object();
        return bodies;
    }

    static QStringList titlesOf(const QList<QWidget*>& rows)
    {
        // The page reports a skeleton as a null entry. The cast of null is null too, so it turns
        // into the placeholder text, and so would a widget that is not a switch row. Comparing
        // with a list of real titles therefore also proves that no skeleton is left.
        QStringList titles;
        for (QWidget* row : rows) {
            auto* switchRow = qobject_cast<GroupSettingsSwitchRow*>(row);
            titles << (switchRow ? switchRow->title() : QStringLiteral("<skeleton>"));
        }
        return titles;
    }

    // The dialog is looked up as a child of the window, so null means that none exists. After a
    // close it is still found until its deferred deletion has run.
    InviteLinkQrDialog* qrDialog() const { return window->findChild<InviteLinkQrDialog*>(); }

    RecordingToasts toasts;
    QList<QMetaObject::Connection> forwards;
};

// ---------------------------------------------------------------- rules

TEST(GroupSettingsRules, TheShownLinkLosesOnlyItsLeadingWebScheme)
{
    struct Case {
        const char* url;
        const char* shown;
    };
    // One leading scheme in lower case is cut and nothing more. A doubled scheme therefore keeps
    // its second copy, an upper-case one stays whole, another protocol is left alone and an empty
    // link stays empty.
    const Case cases[] = {
        {"https://x.test/g/ABCD2345", "x.test/g/ABCD2345"},
        {"http://x.test/g/A", "x.test/g/A"},
        {"x.test/g/ABCD2345", "x.test/g/ABCD2345"},
        {"ftp://x.test/g/A", "ftp://x.test/g/A"},
        {"https://https://x.test", "https://x.test"},
        {"HTTPS://x.test", "HTTPS://x.test"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shownInviteLink(QString::fromLatin1(c.url)), QString::fromLatin1(c.shown)) << c.url;
}

TEST(GroupSettingsRules, WithoutAnAnswerOnlyTheRecordsExplicitFalseTurnsAFeatureOff)
{
    // The answer's side is the feature gate test's, against the server.
    struct Case {
        const char* name;
        QMap<QString, bool> record;
        bool enabled;
    };
    const QString key = QStringLiteral("wallet.redPacket");
    const Case cases[] = {
        {"an explicit false", {{key, false}}, false},
        {"an explicit true", {{key, true}}, true},
        {"a missing name", {{QStringLiteral("wallet.transfer"), false}}, true},
        {"an empty map", {}, true},
    };
    // The view model is built straight from a record and loads nothing, so its features answer
    // stays empty and the check falls back to the record. Both functions must then agree. With a
    // map that names just the transfer feature as off, the red packet key is missing and counts as
    // on.
    for (const Case& c : cases) {
        GroupConversation::Fields f;
        f.id = QStringLiteral("g");
        f.features = c.record;
        const GroupDetailViewModel detail{GroupConversation(f)};
        EXPECT_FALSE(detail.featuresAnswer().has_value());
        EXPECT_EQ(conversationFeatureEnabled(detail.group(), key), c.enabled) << c.name;
        EXPECT_EQ(groupFeatureEnabled(detail, key), c.enabled) << c.name;
    }
}

// ---------------------------------------------------------------- renders

TEST_F(GroupSettingsScreenTest, RendersForTheOwnerAndAnAdminInBothLanguagesAndThemes)
{
    const QString id = groupWith(linkOn());
    struct Shot {
        const char* language;
        Brightness brightness;
        int side;
        const char* file;
        const char* title;
        QStringList sections;
        QStringList permissions;
    };
    const QStringList enSections{"INVITE LINK", "MEMBER PERMISSIONS", "CHECK-IN"};
    const QStringList zhSections{"邀请链接", "成员权限", "签到"};
    const QStringList enPermissions{"Send red packets",        "Gift points in group", "Invite members",
                                    "Edit group name & photo", "Mute all members",     "New members see history"};
    const QStringList zhPermissions{"发红包",           "群内积分转赠", "邀请成员",
                                    "编辑群名称和头像", "全员禁言",     "新成员可见历史消息"};
    // The admin sees the same three sections and six permission rows as the owner, so both roles
    // share the expected lists. What differs by role stands at the end of the page, which is the
    // reason for the second picture of each shot.
    const Shot shots[] = {
        {"en", Brightness::Light, 0, "group_settings_owner_en_light.png", "Group settings", enSections, enPermissions},
        {"en", Brightness::Dark, 0, "group_settings_owner_en_dark.png", "Group settings", enSections, enPermissions},
        {"zh", Brightness::Light, 0, "group_settings_owner_zh_light.png", "群组设置", zhSections, zhPermissions},
        {"zh", Brightness::Dark, 0, "group_settings_owner_zh_dark.png", "群组设置", zhSections, zhPermissions},
        {"en", Brightness::Light, 1, "group_settings_admin_en_light.png", "Group settings", enSections, enPermissions},
        {"zh", Brightness::Dark, 1, "group_settings_admin_zh_dark.png", "群组设置", zhSections, zhPermissions},
    };
    const QString folder = screenshotFolder();
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.file);
        // Language and theme are switched before the page is built, and a new view model and page
        // are made for each shot. The shots therefore cover a page opened in that state, not one
        // that changes while it is open.
        language(shot.language);
        applyAppTheme(shot.brightness);
        GroupSettingsScreen* screen = open(detailFor(shot.side, id));
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->page()->title(), QString::fromUtf8(shot.title));
        EXPECT_EQ((QStringList{screen->inviteSection()->shownTitle(), screen->permissionsSection()->shownTitle(),
                               screen->checkInSection()->shownTitle()}),
                  shot.sections);
        EXPECT_EQ(titlesOf(screen->shownPermissionRows()), shot.permissions);
        ASSERT_TRUE(screen->inviteLinkCard()->isVisible()) << "the owner's and the admin's link";
        // Dividers stand between neighbouring rows, so four visible rows give 4 - 1 = 3. A hidden
        // row that still counted, such as an empty pending requests line, would raise the number.
        EXPECT_EQ(screen->inviteSection()->card()->dividerYs().size(), 3) << "between four shown rows";
        for (const char* key : {"shareViaLink", "joinByLink", "muteAll", "autoCheckin"})
            EXPECT_GE(screen->switchRow(QString::fromLatin1(key))->height(), 60) << key;
        // The text shown has lost its scheme, while the card's url must equal the view model's
        // full link. Copying and the QR code rely on the full one.
        EXPECT_TRUE(screen->inviteLinkCard()->linkText()->text().startsWith(QStringLiteral("veskchat.com/g/")));
        EXPECT_EQ(screen->inviteLinkCard()->url(), screen->detail()->inviteLink()->url);
        ASSERT_TRUE(window->grab().save(QDir(folder).filePath(QString::fromLatin1(shot.file))));
        // The end of the list: the owner's sections or the admin's Owner only.
        auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("groupSettingsScroll"));
        ASSERT_NE(scroll, nullptr);
        // The maximum is known once the page has been laid out, which open has already seen to.
        // Events are processed again afterwards so that the picture shows the scrolled position.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        // The second picture gets the name of the first with a suffix, for example
        // group_settings_locked.png would become group_settings_locked_end.png.
        const QString end = QString::fromLatin1(shot.file).replace(QStringLiteral(".png"), QStringLiteral("_end.png"));
        ASSERT_TRUE(window->grab().save(QDir(folder).filePath(end)));
        // Popping brings the router back to its bottom page, so the next shot does not pile its
        // page on top of this one.
        router->pop();
        QCoreApplication::processEvents();
    }
}

// ---------------------------------------------------------------- switches

TEST_F(GroupSettingsScreenTest, EachSwitchSendsItsValueTurningOnAndOff)
{
    const QString id = groupWith(allOff());
    GroupSettingsScreen* screen = open(detailFor(0, id));
    ASSERT_NE(screen, nullptr);
    struct Case {
        const char* key;
        const char* wire;
        QJsonValue on;
        QJsonValue off;
    };
    // Each row pairs a switch with its field and both wire values. Boolean fields send true and
    // false, permissions send EVERYONE and ADMINS, and muteAll has the two swapped: on sends
    // ADMINS, because muting leaves sending to the admins.
    const Case cases[] = {
        {"shareViaLink", "inviteLinkPermission", "EVERYONE", "ADMINS"},
        {"joinByLink", "joinByLink", true, false},
        {"redPackets", "redPacketPermission", "EVERYONE", "ADMINS"},
        {"pointsGifts", "transferPermission", "EVERYONE", "ADMINS"},
        {"addMembers", "addMembersPermission", "EVERYONE", "ADMINS"},
        {"editInfo", "editInfoPermission", "EVERYONE", "ADMINS"},
        {"muteAll", "sendMessagesPermission", "ADMINS", "EVERYONE"},
        {"history", "historyVisibleToNewMembers", true, false},
        {"autoCheckin", "autoCheckin", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        GroupSettingsSwitchRow* row = screen->switchRow(QString::fromLatin1(c.key));
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(row->isVisible());
        ASSERT_TRUE(row->isActive());
        EXPECT_FALSE(row->value());
        // On first, then off, so a row leaves the group as it found it and the next row starts
        // from the same settings.
        for (const bool on : {true, false}) {
            // Counting before the tap shows that one tap makes exactly one save. With 4 saves
            // recorded before it, 5 are expected afterwards, and the last is the one compared.
            const qsizetype before = savedBodies(id).size();
            row->tap();
            // Read before the settle, while the save cannot have been answered yet. The row must
            // show the new value from the tap itself; the later check makes sure the server's
            // answer does not turn it back.
            EXPECT_EQ(row->value(), on) << "shown at once";
            settle();
            const QList<QJsonObject> bodies = savedBodies(id);
            ASSERT_EQ(bodies.size(), before + 1);
            EXPECT_EQ(bodies.last().value(QString::fromLatin1(c.wire)), on ? c.on : c.off);
            EXPECT_EQ(row->value(), on) << "kept after the save";
        }
    }
    EXPECT_TRUE(toasts.shown.isEmpty());

    // This row is outside the table because it never sends anything. The seed says nothing about
    // join approval, yet the row shows as on, and a tap changes neither its value nor the number
    // of saves.
    GroupSettingsSwitchRow* approval = screen->switchRow(QStringLiteral("requireApproval"));
    const qsizetype before = savedBodies(id).size();
    approval->tap();
    settle();
    EXPECT_EQ(savedBodies(id).size(), before) << "Require approval takes no tap";
    EXPECT_TRUE(approval->value());
    EXPECT_FALSE(approval->isActive());
    EXPECT_EQ(approval->leftInset(), 30);
    EXPECT_DOUBLE_EQ(approval->shownOpacity(), GroupSettingsSwitchRow::kInactiveOpacity);
}

TEST_F(GroupSettingsScreenTest, TheKnobSlidesIn150MillisecondsOnTheAnimationClock)
{
    // Time moves only when the test advances this clock, so the knob can be read at exact moments.
    // The clock is set for the whole application and has to be taken away again at the end.
    auto animation = std::make_shared<ManualAnimationClock>();
    setAppAnimationClock(animation);
    {
        // A switch that is not on screen has nothing to animate. It jumps to its end and takes no
        // hold on the clock, hence zero holders; one that stayed registered would keep the clock
        // busy for nothing visible.
        GroupSettingsSwitch hidden(false);
        hidden.setValue(true);
        EXPECT_DOUBLE_EQ(hidden.knobPosition(), 1.0) << "not on screen: there at once";
        EXPECT_EQ(animation->holders(), 0);

        GroupSettingsSwitch knob(false);
        knob.show();
        EXPECT_DOUBLE_EQ(knob.knobPosition(), 0.0);
        knob.setValue(true);
        EXPECT_DOUBLE_EQ(knob.knobPosition(), 0.0);
        // 75 of 150 milliseconds is half the time, not necessarily half the way. The wide range
        // from 0.2 to 0.8 shows that the knob is moving without tying the test to one easing
        // curve. The second 75 complete the 150 and the position must be exactly 1.
        animation->advance(75);
        EXPECT_GT(knob.knobPosition(), 0.2);
        EXPECT_LT(knob.knobPosition(), 0.8);
        animation->advance(75);
        EXPECT_DOUBLE_EQ(knob.knobPosition(), 1.0);
        // At rest in the on position the knob keeps a margin of 3 to the right edge of the switch.
        EXPECT_DOUBLE_EQ(knob.knobRect().right(), GroupSettingsSwitch::kWidth - 3.0);
        EXPECT_EQ(knob.knobRect().width(), GroupSettingsSwitch::kKnob);
        EXPECT_EQ(knob.size(), QSize(48, 28));
    }
    // Both switches are destroyed at the end of the inner block, before their clock is removed.
    // The checks above are expectations that let the test go on, so this line is reached even when
    // one of them fails, and later tests do not inherit a clock that stands still.
    setAppAnimationClock(nullptr);
}

TEST_F(GroupSettingsScreenTest, TwoQuickTogglesSaveBothAndARefusalPutsBothBack)
{
    const QString id = groupWith(allOff());
    GroupSettingsScreen* screen = open(detailFor(0, id));
    ASSERT_NE(screen, nullptr);
    GroupSettingsSwitchRow* invite = screen->switchRow(QStringLiteral("addMembers"));
    GroupSettingsSwitchRow* history = screen->switchRow(QStringLiteral("history"));

    // The first save is still under way when the second toggle comes.
    hold("PATCH", settingsPath(id), 300);
    // Called on the view model instead of tapped, so that the test holds the task and can read its
    // result. The row still follows, because it shows the view model's settings.
    auto first = screen->detail()->changeSetting(GroupSettings::Changes{.addMembers = GroupPermission::Everyone});
    history->tap();
    EXPECT_TRUE(invite->value());
    EXPECT_TRUE(history->value());
    // The held save is overtaken by the second one. Its task must still report success, otherwise
    // a caller would show an error for a change that the newer save carries anyway.
    EXPECT_TRUE(runTask(std::move(first), kLong)) << "a save that a newer one replaced succeeds";
    settle();
    const QList<QJsonObject> bodies = savedBodies(id);
    ASSERT_EQ(bodies.size(), 2);
    EXPECT_EQ(bodies[0].value("addMembersPermission"), QJsonValue("EVERYONE"));
    // A save sends the whole settings, not just the changed field. The first body still has the
    // history off; the second repeats the members permission next to the history, so whichever is
    // applied last, the second cannot undo the first toggle.
    EXPECT_EQ(bodies[0].value("historyVisibleToNewMembers"), QJsonValue(false));
    EXPECT_EQ(bodies[1].value("addMembersPermission"), QJsonValue("EVERYONE")) << "the second carries both";
    EXPECT_EQ(bodies[1].value("historyVisibleToNewMembers"), QJsonValue(true));
    EXPECT_TRUE(toasts.shown.isEmpty());

    // Refused: both come back to the saved values and the server's words are
    // shown once. A 403 with a message is the transport's not-allowed dialog,
    // so the page adds no toast; any other refusal is the page's toast.
    struct Refusal {
        int status;
        const char* message;
        bool dialog;
    };
    const Refusal refusals[] = {{403, "Settings are frozen", true}, {422, "Too many changes", false}};
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.status);
        toasts.shown.clear();
        hooks.dialogMessages.clear();
        // A copy by value, taken before the taps change the settings at once. Comparing with the
        // live group later would compare the settings with themselves.
        const GroupSettings saved = screen->detail()->group()->settings;
        // Two taps cause two saves, so the rule has to refuse twice. The delay keeps the first
        // refusal away until the second tap has been made. The rollback must then reach the values
        // last saved, not the state between the taps, which already contained the unsaved first
        // change.
        admin.addRule(scope, QJsonObject{{"method", "PATCH"},
                                         {"path", settingsPath(id)},
                                         {"times", 2},
                                         {"delayMs", 200},
                                         {"respond", QJsonObject{{"status", r.status},
                                                                 {"body", QJsonObject{{"statusCode", r.status},
                                                                                      {"code", "REFUSED"},
                                                                                      {"message", r.message}}}}}});
        GroupSettingsSwitchRow* mute = screen->switchRow(QStringLiteral("muteAll"));
        const bool muteBefore = mute->value();
        const bool inviteBefore = invite->value();
        mute->tap();
        invite->tap();
        EXPECT_NE(mute->value(), muteBefore);
        EXPECT_NE(invite->value(), inviteBefore);
        settle();
        // The dialog of a 403 is open at this point. Closing it and settling again lets work that
        // waits for it end before the rows are read.
        hooks.closeDialogs();
        settle();
        EXPECT_EQ(mute->value(), muteBefore) << "rolled back";
        EXPECT_EQ(invite->value(), inviteBefore) << "rolled back";
        EXPECT_EQ(screen->detail()->group()->settings, saved);
        const QStringList shown{QString::fromLatin1(r.message)};
        // The transport's dialog comes once per refused request.
        EXPECT_EQ(hooks.dialogMessages.isEmpty(), !r.dialog);
        // The number of dialogs is left open, but each must carry the server's message. For the
        // 422 the list is empty and the loop checks nothing.
        for (const QString& message : hooks.dialogMessages)
            EXPECT_EQ(message, shown.first());
        // Two saves were refused, yet the expected list holds the message once, so the page must
        // not repeat its toast for the second refusal. For the 403 the list must be empty.
        EXPECT_EQ(toasts.shown, r.dialog ? QStringList() : shown);
    }
}

// ---------------------------------------------------------------- feature gate

TEST_F(GroupSettingsScreenTest, TheFeatureRowsFollowTheAnswerThenTheRecord)
{
    // In the record as in the answer, a feature is an object whose effective field holds the
    // switch, not a bare boolean.
    const QJsonObject recordOn{{"wallet.redPacket", QJsonObject{{"effective", true}}}};
    const QJsonObject recordGiftOff{{"wallet.transfer", QJsonObject{{"effective", false}}}};
    struct Case {
        const char* name;
        QJsonObject record;
        std::optional<QJsonObject> answer;  // none: the request fails
        bool redPacket;
        bool gift;
    };
    // In the first case the answer names just the red packets, so that row goes although the
    // record has it on, and the gift row stays because neither side names it. In the third no
    // answer comes, so the record's false for transfers hides the gift row, and the unnamed red
    // packets show.
    const Case cases[] = {
        {"the answer's false hides the row the record shows", recordOn,
         QJsonObject{{"groupId", "x"},
                     {"features", QJsonObject{{"wallet.redPacket", QJsonObject{{"effective", false}}}}}},
         false, true},
        {"a name missing from both shows its row", {}, QJsonObject{{"features", QJsonObject{}}}, true, true},
        {"a failed request follows the record", recordGiftOff, std::nullopt, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = groupWith(linkOn(), c.record);
        const QString path = QStringLiteral("/api/groups/") + id + "/features";
        // The delay leaves time to look at the page while the request is open. Without it the
        // answer could come before the skeletons are checked. The rule is added before the view
        // model exists, so no request can slip past it.
        QJsonObject rule{{"method", "GET"}, {"path", path}, {"delayMs", 300}};
        if (c.answer)
            rule.insert("respond", QJsonObject{{"status", 200}, {"body", *c.answer}});
        else
            rule.insert("respond", QJsonObject{{"status", 500}, {"body", QJsonObject{{"code", "BROKEN"}}}});
        admin.addRule(scope, rule);
        auto detail = detailFor(0, id);
        ASSERT_FALSE(detail->featuresResolved());
        // Opened without settling, because settling would wait for the delayed answer and the
        // skeletons would be gone.
        GroupSettingsScreen* screen = open(detail, false);
        ASSERT_NE(screen, nullptr);
        const QList<QWidget*> before = screen->shownPermissionRows();
        ASSERT_GE(before.size(), 2);
        EXPECT_EQ(before[0], nullptr) << "two skeletons stand first";
        EXPECT_EQ(before[1], nullptr);
        EXPECT_FALSE(screen->switchRow(QStringLiteral("redPackets"))->isVisible());
        settle();
        EXPECT_TRUE(detail->featuresResolved());
        // The two feature rows are optional and come first; the other four are always expected, in
        // a fixed order. In the first case the list starts with the gift row, five titles in all.
        QStringList expected;
        if (c.redPacket)
            expected << QStringLiteral("Send red packets");
        if (c.gift)
            expected << QStringLiteral("Gift points in group");
        expected << QStringLiteral("Invite members") << QStringLiteral("Edit group name & photo")
                 << QStringLiteral("Mute all members") << QStringLiteral("New members see history");
        EXPECT_EQ(titlesOf(screen->shownPermissionRows()), expected);
        EXPECT_EQ(requestsOf("GET", path).size(), 1) << "asked once, on opening";
        router->pop();
        QCoreApplication::processEvents();
    }
}

// ---------------------------------------------------------------- the lock

TEST_F(GroupSettingsScreenTest, ALockedGroupIsReadOnlyAndItsUnlockFetchesTheMissingLink)
{
    const QString id = groupWith(linkOn(), {}, true);
    auto detail = detailFor(0, id);
    // Connected before the page opens, so the later lock changes reach the view model that the
    // page shows.
    forwardConversationUpdates(0, detail);
    GroupSettingsScreen* screen = open(detail);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->lockedNotice()->isVisible());
    EXPECT_EQ(screen->lockedNotice()->text(),
              QStringLiteral("Group settings are read-only while this group is locked."));
    const qsizetype saves = savedBodies(id).size();
    for (const char* key : {"shareViaLink", "joinByLink", "addMembers", "muteAll", "history", "autoCheckin"}) {
        GroupSettingsSwitchRow* row = screen->switchRow(QString::fromLatin1(key));
        EXPECT_FALSE(row->isActive()) << key;
        EXPECT_DOUBLE_EQ(row->shownOpacity(), 0.45) << key;
        const bool value = row->value();
        // An inactive row must ignore the tap completely. The value is compared at once, which
        // would catch a switch that flips and is rolled back later, and the number of saves is
        // compared after settling.
        row->tap();
        EXPECT_EQ(row->value(), value) << key;
    }
    settle();
    EXPECT_EQ(savedBodies(id).size(), saves) << "nothing sent";
    EXPECT_FALSE(screen->inviteLinkCard()->isVisible());
    ASSERT_TRUE(window->grab().save(QDir(screenshotFolder()).filePath(QStringLiteral("group_settings_locked.png"))));

    // Changes while it stays locked fetch nothing.
    runTask(detail->refresh(), kLong);
    runTask(detail->refresh(), kLong);
    settle();
    EXPECT_TRUE(requestsOf("GET", invitePath(id)).isEmpty());

    // The owner's entries still answer.
    screen->manageAdminsRow()->tap();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<GroupMembersScreen*>(router->topPage()) != nullptr; }, kLong));
    router->pop();
    settle();
    QCoreApplication::processEvents();
    // The same screen has to be on top again, not a new one, since the rest of the test goes on
    // reading through this pointer.
    ASSERT_EQ(router->topPage(), screen);

    // Unlocked over the socket: the missing link comes, the switches wake.
    changeGroup(id, QJsonObject{{"locked", false}});
    // Two things are awaited: the lock's end, which comes over the socket, and the link, which the
    // page requests in response. Waiting for the lock alone would leave the fetch still under way.
    ASSERT_TRUE(waitUntil([&] { return !detail->group()->lockedAt && detail->inviteLink().has_value(); }, kLong));
    settle();
    EXPECT_EQ(requestsOf("GET", invitePath(id)).size(), 1);
    EXPECT_FALSE(screen->lockedNotice()->isVisible());
    EXPECT_TRUE(screen->inviteLinkCard()->isVisible());
    EXPECT_TRUE(screen->switchRow(QStringLiteral("muteAll"))->isActive());
    EXPECT_DOUBLE_EQ(screen->switchRow(QStringLiteral("muteAll"))->shownOpacity(), 1.0);

    // Locked again: inert at once, the card gone.
    changeGroup(id, QJsonObject{{"locked", true}});
    // Nothing settles between this wait and the checks, so the rows, the notice and the card must
    // follow the lock in the same change. The link requests still number one at the end: locking
    // fetches nothing.
    ASSERT_TRUE(waitUntil([&] { return detail->group()->lockedAt.has_value(); }, kLong));
    EXPECT_FALSE(screen->switchRow(QStringLiteral("muteAll"))->isActive());
    EXPECT_TRUE(screen->lockedNotice()->isVisible());
    EXPECT_FALSE(screen->inviteLinkCard()->isVisible());
    settle();
    EXPECT_EQ(requestsOf("GET", invitePath(id)).size(), 1);
}

TEST_F(GroupSettingsScreenTest, AnUnlockThatIsTheFirstChangeAfterOpeningFetchesNothing)
{
    const QString id = groupWith(linkOn(), {}, true);
    auto detail = detailFor(0, id);
    // The features are loaded beforehand so that opening the page does not bring their answer as a
    // change. Otherwise that change would already teach the page that the group is locked, and the
    // unlock below would no longer be the first.
    runTask(detail->loadFeatures(), kLong);
    forwardConversationUpdates(0, detail);
    GroupSettingsScreen* screen = open(detail);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->lockedNotice()->isVisible());

    // The first change only learns the lock of its moment: unlocked.
    changeGroup(id, QJsonObject{{"locked", false}});
    ASSERT_TRUE(waitUntil([&] { return !detail->group()->lockedAt; }, kLong));
    settle();
    EXPECT_FALSE(screen->lockedNotice()->isVisible());
    EXPECT_TRUE(requestsOf("GET", invitePath(id)).isEmpty());
    EXPECT_FALSE(screen->inviteLinkCard()->isVisible()) << "no link held";
    // Another change, now with the group unlocked before and after. Since the lock does not go
    // from on to off here, the page has no reason to fetch.
    runTask(detail->refresh(), kLong);
    settle();
    EXPECT_TRUE(requestsOf("GET", invitePath(id)).isEmpty()) << "no unlock since";
}

TEST_F(GroupSettingsScreenTest, AFailedFetchIsSilentAndHidesTheCard)
{
    const QString id = groupWith(linkOn());
    auto detail = detailFor(0, id);
    // The failing answer must be in place before the page opens, because opening is what asks for
    // the link.
    admin.respond(scope, QStringLiteral("GET"), invitePath(id), 500, QJsonObject{{"code", "BROKEN"}});
    GroupSettingsScreen* screen = open(detail);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(requestsOf("GET", invitePath(id)).size(), 1) << "fetched on opening";
    EXPECT_FALSE(detail->inviteLink().has_value());
    EXPECT_FALSE(screen->inviteLinkCard()->isVisible());
    // The section depends on the settings, the card on a link being held. A failed fetch therefore
    // takes away the card alone and leaves the switches around it usable.
    EXPECT_TRUE(screen->inviteSection()->isVisible());
    EXPECT_TRUE(toasts.shown.isEmpty());
}

// ---------------------------------------------------------------- roles

TEST_F(GroupSettingsScreenTest, TheOwnerAndAnAdminSeeTheirOwnSections)
{
    const QString id = groupWith(linkOn());
    struct Case {
        int side;
        bool owner;
        const char* hint;
    };
    // The two roles see complementary parts: the owner gets the admins and owner sections, the
    // admin gets the one marked Owner only in their place. The hints contain curly quotes, so they
    // are compared as UTF-8.
    const Case cases[] = {
        {0, true, "Only you, the group owner, can change these settings"},
        {1, false, "You’re a group admin. Items marked “Owner only” are locked."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hint);
        GroupSettingsScreen* screen = open(detailFor(c.side, id));
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->roleHint()->text(), QString::fromUtf8(c.hint));
        EXPECT_EQ(screen->roleHint()->isOwnerHint(), c.owner);
        EXPECT_EQ(screen->adminsSection()->isVisible(), c.owner);
        EXPECT_EQ(screen->ownerSection()->isVisible(), c.owner);
        EXPECT_EQ(screen->ownerOnlySection()->isVisible(), !c.owner);
        if (c.owner) {
            EXPECT_EQ(screen->adminsSection()->shownTitle(), QStringLiteral("ADMINS"));
            EXPECT_EQ(screen->ownerSection()->shownTitle(), QStringLiteral("OWNER"));
            // The count covers the admins without the owner: the group has one of each and shows
            // 1.
            EXPECT_EQ(screen->adminCountLabel()->text(), QStringLiteral("1"));
            ASSERT_EQ(screen->adminAvatars().size(), 1);
            EXPECT_EQ(screen->manageAdminsRow()->height(), 60);
            EXPECT_EQ(screen->dissolveRow()->title(), QStringLiteral("Dissolve group"));
        } else {
            EXPECT_EQ(screen->ownerOnlySection()->shownTitle(), QStringLiteral("OWNER ONLY"));
            QStringList titles;
            // The admin's rows name what the owner alone may do. They carry the same titles as the
            // owner's entries but are dimmed and marked, so the admin learns that the actions
            // exist.
            for (OwnerOnlyRow* row : screen->ownerOnlySection()->ownerRows()) {
                titles << row->title();
                EXPECT_EQ(row->mark(), QStringLiteral("Owner only"));
                EXPECT_DOUBLE_EQ(row->shownOpacity(), 0.55);
            }
            EXPECT_EQ(titles, (QStringList{"Manage admins", "Transfer ownership", "Dissolve group"}));
        }
        router->pop();
        QCoreApplication::processEvents();
    }
}

TEST_F(GroupSettingsScreenTest, TheFirstTwoAdminsShowAndTheSecondIsDimmed)
{
    const QStringList extra = world.addUsers({QStringLiteral("Ada"), QStringLiteral("Abe")});
    const QString id =
        world
            .addConversation(QJsonObject{{"type", "GROUP"},
                                         {"name", "Crew"},
                                         {"members", QJsonArray{ownerId, adminId, memberId, extra[0], extra[1]}},
                                         {"owner", ownerId},
                                         {"admins", QJsonArray{adminId, extra[0], extra[1]}}})
            .id;
    GroupSettingsScreen* screen = open(detailFor(0, id));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->adminCountLabel()->text(), QStringLiteral("3"));
    // The label counts all three admins, while the avatars stop at two. The second avatar is
    // dimmed through a graphics effect; the first has no effect at all, which is why null is
    // expected there.
    ASSERT_EQ(screen->adminAvatars().size(), 2);
    EXPECT_EQ(screen->adminAvatars()[0]->graphicsEffect(), nullptr);
    auto* dimmed = qobject_cast<QGraphicsOpacityEffect*>(screen->adminAvatars()[1]->graphicsEffect());
    ASSERT_NE(dimmed, nullptr);
    EXPECT_DOUBLE_EQ(dimmed->opacity(), 0.7);
    EXPECT_EQ(screen->adminAvatars()[0]->width(), 28);
}

TEST_F(GroupSettingsScreenTest, DissolveClosesWithItsAnswerAndTransferOpensItsPage)
{
    const QString id = groupWith(linkOn());
    GroupSettingsScreen* screen = open(detailFor(0, id));
    ASSERT_NE(screen, nullptr);
    screen->transferRow()->tap();
    ASSERT_TRUE(waitUntil([&] { return router->topRouteName() == QStringLiteral("group-transfer-ownership"); }, kLong));
    router->pop();
    settle();
    ASSERT_EQ(router->topPage(), screen);
    // Depth 2 is the router's bottom page plus the settings page, so the transfer page has left
    // nothing behind.
    EXPECT_EQ(router->depth(), 2);

    screen->dissolveRow()->tap();
    // The transfer page was pushed by the screen, not through open, so the last pending task is
    // still that of the settings page. It ends when the page closes itself. The task is moved out
    // and its empty entry removed, so that the teardown does not meet it.
    const QVariant answer = runTask(std::move(pending.back()), kLong);
    pending.pop_back();
    EXPECT_EQ(answer, QVariant(QStringLiteral("dissolve")));
    EXPECT_EQ(router->depth(), 1);

    // Left by the back button: no answer.
    screen = open(detailFor(0, id));
    ASSERT_NE(screen, nullptr);
    // Going back ends the same kind of task with an invalid variant. The caller can therefore tell
    // leaving the page from asking to dissolve the group.
    screen->page()->goBack();
    const QVariant none = runTask(std::move(pending.back()), kLong);
    pending.pop_back();
    EXPECT_FALSE(none.isValid());
}

// ---------------------------------------------------------------- invite link

TEST_F(GroupSettingsScreenTest, TheCardShowsTheLinkWithoutItsSchemeAndCopiesAndEncodesAllOfIt)
{
    const QString id = groupWith(linkOn());
    const QString url = QStringLiteral("https://x.test/g/ABCD2345");
    // A fixed answer makes the link predictable, so the shown text, the clipboard and the code's
    // payload can be compared literally. It is set before the opening fetch.
    admin.respond(
        scope, QStringLiteral("GET"), invitePath(id), 200,
        QJsonObject{
            {"code", "ABCD2345"}, {"url", url}, {"expiresAt", "2027-01-08T00:00:00.000Z"}, {"joinApproval", true}});
    GroupSettingsScreen* screen = open(detailFor(0, id));
    ASSERT_NE(screen, nullptr);
    InviteLinkCard* card = screen->inviteLinkCard();
    ASSERT_TRUE(card->isVisible());
    EXPECT_EQ(card->linkText()->text(), QStringLiteral("x.test/g/ABCD2345"));
    EXPECT_EQ(card->linkText()->shownLines(), QStringList{QStringLiteral("x.test/g/ABCD2345")});
    EXPECT_EQ(card->linkText()->height(), 44);
    for (QPushButton* button : {card->copyButton(), card->qrButton(), card->resetButton()})
        EXPECT_EQ(button->height(), 38);
    EXPECT_EQ(card->note()->text(), QStringLiteral("The link expires in 7 days. Resetting turns off the old link."));

    // Emptied first, so that a link left by an earlier copy cannot make the check pass.
    QGuiApplication::clipboard()->clear();
    card->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), url);
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Link copied")});

    card->qrButton()->click();
    InviteLinkQrDialog* dialog = qrDialog();
    ASSERT_NE(dialog, nullptr);
    // The code must encode the link with its scheme, although the card shows it without one; a
    // scanner needs the scheme to treat it as a web address.
    EXPECT_EQ(dialog->code()->payload(), url);
    EXPECT_EQ(dialog->code()->size(), QSize(240, 240));
    EXPECT_EQ(dialog->card()->size(), QSize(280, 280));
    // The code comes once the QR module, opened on a worker, is there.
    waitUntil([&] { return readBarcodeTexts(dialog->code()->grab().toImage()) == QStringList{url}; });
    EXPECT_EQ(readBarcodeTexts(dialog->code()->grab().toImage()), QStringList{url});
    window->grab().save(QDir(screenshotFolder()).filePath(QStringLiteral("group_settings_invite_qr.png")));
    dialog->close();
    // Closing the dialog schedules its deletion through a deferred event. Processing events here
    // need not run such deletions, so they are sent explicitly; otherwise the lookup below could
    // still find the dialog.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(qrDialog(), nullptr);
}

TEST_F(GroupSettingsScreenTest, ALongLinkTakesTwoLinesAndAnAnswerWithoutUrlStillShowsTheCard)
{
    const QString id = groupWith(linkOn());
    // The answer carries a code and no url. The link is still held, with an empty url, and the
    // card is shown because it depends on a link being held, not on its text.
    admin.respond(scope, QStringLiteral("GET"), invitePath(id), 200, QJsonObject{{"code", "ABCD2345"}});
    GroupSettingsScreen* screen = open(detailFor(0, id));
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->detail()->inviteLink().has_value());
    EXPECT_EQ(screen->detail()->inviteLink()->url, QString());
    EXPECT_TRUE(screen->inviteLinkCard()->isVisible());
    EXPECT_EQ(screen->inviteLinkCard()->linkText()->text(), QString());

    InviteLinkText text;
    text.resize(200, InviteLinkText::kHeight);
    // Nine characters of prefix and 200 letters make 209, far more than two lines of 200 pixels
    // can show. The text has no spaces, so it must also break inside the long run of letters.
    text.setText(QStringLiteral("x.test/g/") + QString(200, u'A'));
    const QStringList lines = text.shownLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("x.test/g/")));
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << "cut with an ellipsis";
}

TEST_F(GroupSettingsScreenTest, TurningJoinByLinkOffHidesTheCardAtOnce)
{
    const QString id = groupWith(linkOn());
    GroupSettingsScreen* screen = open(detailFor(0, id));
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->inviteLinkCard()->isVisible());
    // The save is held back so that the card can be seen to vanish while the request is still
    // open. The check after settling makes sure the answer does not bring it back.
    hold("PATCH", settingsPath(id), 300);
    screen->switchRow(QStringLiteral("joinByLink"))->tap();
    EXPECT_FALSE(screen->inviteLinkCard()->isVisible()) << "before the save lands";
    settle();
    EXPECT_FALSE(screen->inviteLinkCard()->isVisible());
    EXPECT_EQ(savedBodies(id).last().value("joinByLink"), QJsonValue(false));

    // On again: the save fetches the link, the card returns.
    const qsizetype fetches = requestsOf("GET", invitePath(id)).size();
    screen->switchRow(QStringLiteral("joinByLink"))->tap();
    settle();
    // The page does not reuse the link it showed before; turning the switch on leads to one new
    // request.
    EXPECT_EQ(requestsOf("GET", invitePath(id)).size(), fetches + 1);
    EXPECT_TRUE(screen->inviteLinkCard()->isVisible());

    // Invite links not allowed: no section at all.
    const QString closed = groupWith(QJsonObject{{"inviteLinksAllowed", false}, {"joinByLink", true}});
    router->pop();
    QCoreApplication::processEvents();
    screen = open(detailFor(0, closed));
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->inviteSection()->isVisible());
    EXPECT_TRUE(requestsOf("GET", invitePath(closed)).isEmpty());
}

TEST_F(GroupSettingsScreenTest, PendingRequestsShowTheirCountOnlyWithApproval)
{
    const QString id = groupWith(linkOn());
    const InviteLink link = runTask(sides[0].groups->getInviteLink(id), kLong);
    // The code is the last part of the link's path, taken with index -1. A link that ends in
    // ABCD2345 after its last slash gives that code.
    const QString code = link.url.section(u'/', -1);
    const QStringList outsiders =
        world.addUsers({QStringLiteral("Out One"), QStringLiteral("Out Two"), QStringLiteral("Out Three")});
    for (const QString& outsider : outsiders) {
        // Each outsider asks with a client of their own, which lives for one turn of the loop. The
        // repository works on parts of that client, so it is declared after it and destroyed
        // before it.
        ChatClient client(admin, scope, outsider, &clock);
        GroupRepository groups(client.api, client.http, client.store);
        // The group requires approval, so a join leaves a waiting request instead of a new member.
        // Three outsiders give the count of 3 expected below.
        runTask(groups.joinByInvite(code, QStringLiteral("en")), kLong);
    }
    struct Case {
        const char* language;
        bool approval;
        const char* line;  // nullptr: none shown
    };
    const Case cases[] = {
        {"en", true, "3 pending join requests"},
        {"zh", true, "3 条待审核的入群申请"},
        {"en", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        language(c.language);
        auto detail = detailFor(0, id);
        ASSERT_EQ(detail->pendingJoinRequestCount(), 3);
        if (!c.approval) {
            // Approval is switched off in this view model alone, while the server keeps its three
            // requests. The count is still 3, so the line can be hidden only because of the
            // setting.
            GroupSettings settings = detail->group()->settings;
            settings.joinApproval = false;
            GroupConversation::Changes changes;
            changes.settings = settings;
            detail->setGroup(detail->group().copyWith(changes));
        }
        GroupSettingsScreen* screen = open(detail);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->pendingRequestsLine()->isVisible(), c.line != nullptr);
        if (c.line) {
            EXPECT_EQ(screen->pendingRequestsLine()->text(), QString::fromUtf8(c.line));
        }
        router->pop();
        QCoreApplication::processEvents();
    }

    // Nothing pending: no line.
    language("en");
    // The opposite case: approval is on, but nobody has asked to join this new group, so the count
    // of zero hides the line.
    GroupSettingsScreen* screen = open(detailFor(0, groupWith(linkOn())));
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->pendingRequestsLine()->isVisible());
}

TEST_F(GroupSettingsScreenTest, ResetRunsOnceReplacesTheLinkAndTheOldCodeDies)
{
    const QString id = groupWith(linkOn());
    GroupSettingsScreen* screen = open(detailFor(0, id));
    ASSERT_NE(screen, nullptr);
    const QString oldUrl = screen->detail()->inviteLink()->url;
    const QString oldCode = oldUrl.section(u'/', -1);
    InviteLinkCard* card = screen->inviteLinkCard();

    // The delay keeps the reset running while the further attempts are made.
    hold("POST", resetPath(id), 300);
    card->resetButton()->click();
    EXPECT_TRUE(screen->detail()->isResettingInviteLink());
    EXPECT_FALSE(card->resetButton()->isEnabled());
    // A disabled button ignores a click, so this attempt ends at the button. The next two go past
    // it, one through the screen's own method and one through the view model, because each has to
    // refuse by itself while a reset is running.
    card->resetButton()->click();
    startDetached(screen->resetLink(), QStringLiteral("test"), QStringLiteral("second tap"));
    EXPECT_FALSE(runTask(screen->detail()->resetInviteLink(), kLong)) << "refused while one runs";
    settle();
    // Four attempts, one request and one toast. The refused ones show nothing to the user either.
    EXPECT_EQ(requestsOf("POST", resetPath(id)).size(), 1);
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Invite link reset")});
    EXPECT_TRUE(card->resetButton()->isEnabled());
    const QString newUrl = screen->detail()->inviteLink()->url;
    EXPECT_NE(newUrl, oldUrl);
    EXPECT_EQ(card->url(), newUrl);

    // Stays empty if the preview succeeds, so the comparison with 404 fails in that case too, not
    // just for a different error.
    std::optional<int> status;
    try {
        runTask(sides[2].groups->previewInvite(oldCode, QStringLiteral("en")), kLong);
    } catch (const HttpError& error) {
        status = toApiError(error)->statusCode();
    }
    EXPECT_EQ(status, 404) << "the old code is gone";

    // A failed reset keeps the link and says why.
    toasts.shown.clear();
    // Set after the successful reset, so it affects the next one alone. The message in the body is
    // what the toast must show, and the link from the first reset must survive in both the view
    // model and the card.
    admin.respond(scope, QStringLiteral("POST"), resetPath(id), 500,
                  QJsonObject{{"statusCode", 500}, {"code", "BROKEN"}, {"message", "Not today"}});
    card->resetButton()->click();
    settle();
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Not today")});
    EXPECT_EQ(screen->detail()->inviteLink()->url, newUrl);
    EXPECT_EQ(card->url(), newUrl);
    EXPECT_EQ(screen->detail()->lastError()->statusCode(), 500);
}

// ---------------------------------------------------------------- the view model and the repository

TEST_F(GroupSettingsScreenTest, TheResetIsAPostWithoutBodyAndOnlyManagersMayReset)
{
    const QString id = groupWith(
        QJsonObject{{"inviteLinksAllowed", true}, {"joinByLink", true}, {"inviteLinkPermission", "EVERYONE"}});
    auto detail = detailFor(1, id);
    // Loads still under way from creating the view model would also raise changes. They are let
    // through before the spy starts, so that it counts the reset alone.
    settle();
    QSignalSpy changes(detail.get(), &ViewModelBase::changed);
    EXPECT_TRUE(runTask(detail->resetInviteLink(), kLong));
    // One change announces that the reset has begun, which lets the button go inactive; the other
    // brings the new link and the end of the reset together.
    EXPECT_EQ(changes.count(), 2) << "at the start and the end";
    EXPECT_FALSE(detail->isResettingInviteLink());
    EXPECT_TRUE(detail->inviteLink()->url.startsWith(QStringLiteral("https://veskchat.com/g/")));
    const QList<QJsonObject> posts = requestsOf("POST", resetPath(id));
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].value("headers").toObject().value("lang").toString(), QStringLiteral("en"));
    // The recorded body may be null or an empty string; both mean that nothing was sent.
    EXPECT_TRUE(posts[0].value("bodyText").isNull() || posts[0].value("bodyText").toString().isEmpty());

    // A member who may share the link may still not reset it.
    auto member = detailFor(2, id);
    // The group lets everyone share the link, so the member's load succeeds. This gives the member
    // a link that a refused reset could damage.
    runTask(member->loadInviteLink(), kLong);
    ASSERT_TRUE(member->inviteLink().has_value());
    // A copy, so that the comparison after the refusal is with the earlier link and not with the
    // one held at that moment.
    const InviteLink kept = *member->inviteLink();
    EXPECT_FALSE(runTask(member->resetInviteLink(), kLong));
    ASSERT_TRUE(member->lastError().has_value());
    EXPECT_EQ(member->lastError()->statusCode(), 403);
    EXPECT_EQ(member->inviteLink(), kept);
    // The running mark must be cleared on failure as well. If it stayed set, every later reset
    // would be refused as already under way.
    EXPECT_FALSE(member->isResettingInviteLink());
}

}  // namespace
