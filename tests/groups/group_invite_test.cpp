// The invite preview and join against the reference server: the readers of
// the two answers, the error texts, the join sheet's states and actions, the
// chats' invite card with its preview cache on the manual clock, and the
// live reloads between an owner and an outsider on clients of their own.
#include "lib/app/app_localizations.h"
#include "lib/app/notifications/notification_chat_opener.h"
#include "lib/app/session_flags.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/bottom_sheet.h"
#include "lib/base/app_state.h"
#include "lib/base/service_locator.h"
#include "lib/groups/group_invites.h"
#include "lib/groups/views/group_invite_card.h"
#include "lib/groups/views/group_invite_join_sheet.h"
#include "lib/groups/views/groups_routes.h"
#include "lib/models/json_reader.h"
#include "lib/transport/http/http_client.h"
#include "lib/transport/http/http_error.h"
#include "tests/groups/group_detail_fixture.h"
#include "tests/support/screen_support.h"
#include "tests/transport/support/memory_secure_storage.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace quillo::testing {
namespace {

// Sides index the clients: side 0 is Olive, who owns the groups and creates their links, and side
// 2 is Mia, whose repositories the sheets and cards under test use. The cards and sheets are plain
// C++ objects kept in the fixture, so a test can hold raw pointers to them until TearDown.
class GroupInviteTest : public GroupDetailTest {
protected:
    void SetUp() override
    {
        // The base comes first because it builds the clients in sides, which useSide(2) at the end
        // reads.
        GroupDetailTest::SetUp();
        // From here time moves for the preview cache when a test advances the clock, so an entry's
        // age does not depend on how slowly the test runs.
        setAppClock(manual);
        GroupInvitePreviewCache::clear();
        ToastController::instance().resetForTesting();
        // The presenter is a bare pointer to a member of this fixture, which is why TearDown sets
        // it back to null before the fixture goes away.
        ToastController::instance().setPresenter(&toasts);
        // English is set explicitly because the locale is shared by the process and the expected
        // texts in most tests are the English ones.
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        useSide(2);
    }

    void TearDown() override
    {
        // Order matters: the widgets go while the repositories, the toast presenter and the clock
        // they may still use are in place. settle() then lets work that was already queued run
        // before the registry is emptied.
        cards.clear();
        sheets.clear();
        settle();
        ServiceLocator::instance().unregister<GroupRepository>();
        ServiceLocator::instance().unregister<ChatRepository>();
        ToastController::instance().setPresenter(nullptr);
        ToastController::instance().resetForTesting();
        GroupInvitePreviewCache::clear();
        // Two tests leave the locale on Chinese, so it is put back here rather than at the end of
        // each of them.
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        GroupDetailTest::TearDown();
        // The manual clock stays installed until the base has taken the clients down, so their
        // teardown still runs on the same clock as the test.
        setAppClock(nullptr);
    }

    // The services of one client in the process's registry (the sheet and
    // the card take theirs from there).
    void useSide(int side, bool withChats = true)
    {
        // Registering replaces what the registry held for that type, so a widget built afterwards
        // works as the client of the given side. Both repositories have to come from the same
        // side, or a sheet would join as one user and open chats as another.
        ServiceLocator::instance().registerSingleton<GroupRepository>(sides[side].groups);
        if (withChats)
            ServiceLocator::instance().registerSingleton<ChatRepository>(sides[side].client->chat);
        else
            ServiceLocator::instance().unregister<ChatRepository>();
    }

    // A group Mia is not in, open by link, and its live code.
    QString inviteGroup(bool approval, QString* code, QJsonObject extra = {})
    {
        // The approval flag decides what a join by a stranger gives: with true the group answers
        // with a request that waits for the owner, with false the user becomes a member at once.
        QJsonObject settings{{QStringLiteral("joinByLink"), true}, {QStringLiteral("joinApproval"), approval}};
        // insert() overwrites an existing key, so extra can add a setting such as memberLimit and
        // can also replace one of the two defaults above.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            settings.insert(it.key(), it.value());
        // The false leaves Mia out of the group. The tests that need her as a member call addGroup
        // without this argument.
        const QString id = addGroup(settings, false);
        // The code is the last path segment of the link: a url ending in "/g/ABCD2345" gives
        // "ABCD2345". Side 0 asks for it because the link belongs to the group's owner.
        const InviteLink link = runTask(sides[0].groups->getInviteLink(id), kGroupWait);
        *code = link.url.section(QLatin1Char('/'), -1);
        return id;
    }

    void answer(const QByteArray& method, const QString& path, int status, const QJsonObject& body)
    {
        // The rule is good for one request and then used up; the next request to the same path
        // reaches the real server again. Tests rely on this to script one failure and let the
        // retry succeed. A rule that no request uses would stay and answer a later one.
        admin.addRule(scope, QJsonObject{{QStringLiteral("method"), QString::fromLatin1(method)},
                                         {QStringLiteral("path"), path},
                                         {QStringLiteral("times"), 1},
                                         {QStringLiteral("respond"), QJsonObject{{QStringLiteral("status"), status},
                                                                                 {QStringLiteral("body"), body}}}});
    }

    int previewRequests(const QString& code)
    {
        // This counts what the server received for the code since the test began, scripted answers
        // included. It is a running total, so tests compare it with an earlier reading or with the
        // full number expected so far.
        return static_cast<int>(requestsOf("GET", QStringLiteral("/api/group-invites/") + code).size());
    }
    int joinRequests(const QString& code)
    {
        // The method and the longer path keep joins apart from previews of the same code, so the
        // two counts do not mix.
        return static_cast<int>(requestsOf("POST", QStringLiteral("/api/group-invites/") + code + "/join").size());
    }

    // Without an initial preview the sheet starts loading as it is built, so any scripted answer
    // has to be added before this call. With one it shows that preview and sends nothing.
    GroupInviteJoinSheet* sheetOf(const QString& code, std::optional<GroupInvitePreview> initial = std::nullopt,
                                  std::optional<QString> inviter = std::nullopt, bool dark = false)
    {
        GroupInviteJoinSheet::Inputs inputs;
        inputs.code = code;
        inputs.initialPreview = std::move(initial);
        inputs.inviterName = std::move(inviter);
        inputs.dark = dark;
        // The vector owns the sheet. Growing it moves the smart pointers and not the widgets, so
        // pointers returned earlier stay valid when a test builds a second or third sheet.
        sheets.push_back(std::make_unique<GroupInviteJoinSheet>(inputs));
        GroupInviteJoinSheet* sheet = sheets.back().get();
        // The sheet sets its own height by its state; the tests read 260 while loading although
        // 400 is asked for here.
        sheet->resize(500, 400);
        return sheet;
    }

    GroupInviteCard* cardOf(const QString& code, PartContext context = {})
    {
        // The card starts its load when it is built, from the cache or from the server, so the
        // cache and the scripted answers must be ready before this call.
        cards.push_back(std::make_unique<GroupInviteCard>(
            context, code, QStringLiteral("https://veskchat.com/g/") + code, false, QStringLiteral("Olive")));
        return cards.back().get();
    }

    static QString text(QWidget* root, const char* name)
    {
        // isVisibleTo(root) asks whether the label would show if root were shown, so it works for
        // sheets that never get a window. A missing, a hidden and an empty label all read as an
        // empty string, which is how the tests check that a line is absent.
        auto* label = root->findChild<QLabel*>(QString::fromLatin1(name));
        return label && label->isVisibleTo(root) ? label->text() : QString();
    }
    // The result is null when there is no such button, and callers use it without a check. The
    // same button serves for opening the chat, joining and asking again; its text and enabled
    // state tell which.
    static QPushButton* button(QWidget* root) { return root->findChild<QPushButton*>("groupInviteSheetButton"); }

    void loaded(GroupInviteJoinSheet* sheet)
    {
        // A fatal assertion in a helper leaves the helper and not the test. After a timeout the
        // test is marked failed but goes on, so callers still check preview() before they read it.
        ASSERT_TRUE(waitUntil([sheet] { return !sheet->isLoading(); }, kGroupWait));
        settle();
    }

    // Shared because the clock is handed to the app as well as kept here; one test also passes the
    // raw pointer on to the chat opener.
    std::shared_ptr<ManualClock> manual = std::make_shared<ManualClock>();
    RecordingToasts toasts;
    // These are cleared at the start of TearDown and not left to the destructor, which would run
    // after the services are gone.
    std::vector<std::unique_ptr<GroupInviteCard>> cards;
    std::vector<std::unique_ptr<GroupInviteJoinSheet>> sheets;
};

// The reader rules as they come through the repository from the server.
TEST_F(GroupInviteTest, PreviewReaderTable)
{
    // When fails is set the three expectations after it are not looked at, since there is no
    // preview to compare.
    struct Case {
        const char* name;
        QJsonObject body;
        bool fails;
        bool joinApproval;
        bool pending;
        bool hasRequest;
    };
    // Three rules show in the rows. A status is read without regard to case, so "pending" counts.
    // A pending myRequest makes the preview pending even though requestPending is false. A
    // myRequest that is a string is dropped, while a rejected one is kept as a request that is not
    // pending.
    const QList<Case> cases = {
        {"count as text fails", {{"conversationId", "g1"}, {"memberCount", "3"}}, true, true, false, false},
        {"approval absent is true", {{"conversationId", "g1"}, {"memberCount", 3}}, false, true, false, false},
        {"approval false", {{"joinApproval", false}}, false, false, false, false},
        {"my pending request",
         {{"requestPending", false}, {"myRequest", QJsonObject{{"status", "pending"}}}},
         false,
         true,
         true,
         true},
        {"my request not an object", {{"myRequest", "PENDING"}}, false, true, false, false},
        {"declined", {{"myRequest", QJsonObject{{"status", "REJECTED"}}}}, false, true, false, true},
    };
    const QString code = QStringLiteral("ABCD2345");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case adds one rule and sends one request, which keeps the cases apart although they
        // share the code.
        answer("GET", QStringLiteral("/api/group-invites/") + code, 200, c.body);
        if (c.fails) {
            // A count of "3" is not converted to 3: the whole read fails, and the error comes out
            // of the awaited task as a JsonFormatError.
            EXPECT_THROW(runTask(sides[2].groups->previewInvite(code, QStringLiteral("en")), kGroupWait),
                         JsonFormatError);
            continue;
        }
        // The rows that leave out conversationId, name or memberCount still read without an error;
        // of the fields tried here, a wrong type is what fails and not an absent one.
        const GroupInvitePreview preview =
            runTask(sides[2].groups->previewInvite(code, QStringLiteral("en")), kGroupWait);
        EXPECT_EQ(preview.joinApproval, c.joinApproval);
        EXPECT_EQ(preview.pending(), c.pending);
        EXPECT_EQ(preview.myRequest.has_value(), c.hasRequest);
    }
    // The avatar comes back absolute, `lang` goes as given.
    answer("GET", QStringLiteral("/api/group-invites/") + code, 200,
           {{"name", "Crew"}, {"avatarUrl", "/media/crew.png"}, {"memberCount", 4.0}});
    const GroupInvitePreview preview =
        runTask(sides[2].groups->previewInvite(code, QStringLiteral("zh-CN")), kGroupWait);
    EXPECT_TRUE(preview.avatarUrl->startsWith(QStringLiteral("http"))) << preview.avatarUrl->toStdString();
    EXPECT_TRUE(preview.avatarUrl->endsWith(QStringLiteral("/media/crew.png")));
    // The count was given as 4.0, a number without a fraction, and is read as the integer 4.
    EXPECT_EQ(preview.memberCount, 4);
    const QList<QJsonObject> sent = requestsOf("GET", QStringLiteral("/api/group-invites/") + code);
    ASSERT_FALSE(sent.isEmpty());
    // The language travels as a request header and not in the query. last() picks the newest
    // request, since the earlier ones in this test all went out with "en".
    EXPECT_EQ(sent.last().value("headers").toObject().value("lang").toString(), QStringLiteral("zh-CN"));
}

TEST_F(GroupInviteTest, JoinOutcomeTable)
{
    // A nullopt conversationId means that the read succeeds and yields no id, which differs from a
    // failed read.
    struct Case {
        const char* name;
        QJsonObject body;
        QString outcome;  // empty: the read fails
        std::optional<QString> conversationId;
        bool hasRequest;
    };
    // The outcome is brought to upper case, and the id inside the conversation object is preferred
    // to conversationId, so "g2" wins over "g1". A missing id or request is accepted, but an
    // unknown or missing outcome is not.
    const QList<Case> cases = {
        {"lower-case joined", {{"outcome", "joined"}, {"conversationId", "g1"}}, "JOINED", QStringLiteral("g1"), false},
        {"joined without any id", {{"outcome", "JOINED"}}, "JOINED", std::nullopt, false},
        {"conversation object wins",
         {{"outcome", "ALREADY_MEMBER"}, {"conversation", QJsonObject{{"id", "g2"}}}, {"conversationId", "g1"}},
         "ALREADY_MEMBER",
         QStringLiteral("g2"),
         false},
        {"requested without request", {{"outcome", "REQUESTED"}}, "REQUESTED", std::nullopt, false},
        {"requested with request",
         {{"outcome", "REQUESTED"}, {"request", QJsonObject{{"status", "PENDING"}}}},
         "REQUESTED",
         std::nullopt,
         true},
        {"another word", {{"outcome", "WAITING"}}, "", std::nullopt, false},
        {"an empty answer", {}, "", std::nullopt, false},
    };
    const QString code = QStringLiteral("ABCD2345");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer("POST", QStringLiteral("/api/group-invites/") + code + "/join", 200, c.body);
        if (c.outcome.isEmpty()) {
            // try and catch are used in place of EXPECT_THROW because the message is checked too.
            // An exception of another type passes this handler and fails the test.
            try {
                runTask(sides[2].groups->joinByInvite(code, QStringLiteral("en")), kGroupWait);
                ADD_FAILURE() << "no failure";
            } catch (const GroupInviteFormatError& error) {
                EXPECT_STREQ(error.what(), "Unknown group invite join outcome");
            }
            continue;
        }
        const GroupInviteJoinResult result =
            runTask(sides[2].groups->joinByInvite(code, QStringLiteral("en")), kGroupWait);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.conversationId, c.conversationId);
        EXPECT_EQ(result.request.has_value(), c.hasRequest);
        // JOINED and ALREADY_MEMBER both count as joined, as the user can open the chat in either
        // case. REQUESTED is the one accepted outcome that does not.
        EXPECT_EQ(isJoinedOutcome(result), c.outcome != QLatin1String("REQUESTED"));
    }
    const QList<QJsonObject> sent = requestsOf("POST", QStringLiteral("/api/group-invites/") + code + "/join");
    ASSERT_FALSE(sent.isEmpty());
    // The join is a POST without a body: the code in the path and the headers carry all that the
    // server needs.
    EXPECT_TRUE(sent.last().value("body").isNull());
}

TEST_F(GroupInviteTest, ErrorTexts)
{
    struct Case {
        const char* name;
        int status;
        QJsonObject body;
        QString expected;
    };
    // The first two rows carry a server message too, which shows that a known error code takes its
    // own localized text first. "INTERNAL" has no such text, so the server's message is shown as
    // it came. The fallback passed below is for errors that offer neither.
    const QList<Case> cases = {
        {"unknown code", 404, {{"code", "INVITE_NOT_FOUND"}, {"message", "Nope"}}, "Invalid invite link"},
        {"full group", 409, {{"code", "GROUP_FULL"}, {"message", "Nope"}}, "This group is full"},
        {"server message", 500, {{"code", "INTERNAL"}, {"message", "Database is down"}}, "Database is down"},
    };
    const QString code = QStringLiteral("ABCD2345");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer("GET", QStringLiteral("/api/group-invites/") + code, c.status, c.body);
        try {
            runTask(sides[2].groups->previewInvite(code, QStringLiteral("en")), kGroupWait);
            ADD_FAILURE() << "no failure";
        } catch (const HttpError& error) {
            EXPECT_EQ(inviteJoinErrorText(error, QStringLiteral("Fallback"), AppLocalizations::english()), c.expected);
        }
    }
    // The real server: a reset code is 404, a full group's join GROUP_FULL.
    QString fullCode;
    // The group starts with two members, so a limit of 2 makes it full before Mia tries to join.
    inviteGroup(false, &fullCode, {{QStringLiteral("memberLimit"), 2}});
    const GroupInvitePreview full = runTask(sides[2].groups->previewInvite(fullCode, QStringLiteral("en")), kGroupWait);
    // A full group can still be previewed; it is the join that the server refuses.
    EXPECT_TRUE(full.full);
    try {
        runTask(sides[2].groups->joinByInvite(fullCode, QStringLiteral("zh-CN")), kGroupWait);
        ADD_FAILURE() << "no failure";
    } catch (const HttpError& error) {
        // The text follows the localizations passed in and not the app's locale, which is still
        // English here.
        EXPECT_EQ(inviteJoinErrorText(error, QStringLiteral("Fallback"), AppLocalizations::chinese()),
                  QStringLiteral("该群成员已满"));
    }
    try {
        // This code is made up and not taken from a group, so the 404 comes from the server itself
        // and not from a scripted rule.
        runTask(sides[2].groups->previewInvite(QStringLiteral("ZZZZ9999"), QStringLiteral("en")), kGroupWait);
        ADD_FAILURE() << "no failure";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.statusCode(), 404);
    }
}

TEST_F(GroupInviteTest, SheetLoadsFailsAndRetries)
{
    QString code;
    inviteGroup(true, &code);
    // A count written as text is a failed load with Retry.
    answer("GET", QStringLiteral("/api/group-invites/") + code, 200, {{"memberCount", "3"}});
    // The scripted answer above is in place before the sheet is built, because building it starts
    // the first load.
    GroupInviteJoinSheet* sheet = sheetOf(code);
    EXPECT_TRUE(sheet->isLoading());
    EXPECT_EQ(sheet->height(), 260);
    loaded(sheet);
    EXPECT_FALSE(sheet->preview());
    // The failure here is a format error and not an HTTP one, so there is no server text to show
    // and the sheet uses the text for a bad link.
    EXPECT_EQ(text(sheet, "groupInviteSheetError"), QStringLiteral("Invalid invite link"));
    auto* retry = sheet->findChild<QPushButton*>("groupInviteSheetRetry");
    ASSERT_TRUE(retry && retry->isVisibleTo(sheet));
    // The one scripted answer is used up, so this second load gets the real group from the server.
    retry->click();
    loaded(sheet);
    ASSERT_TRUE(sheet->preview());
    EXPECT_EQ(text(sheet, "groupInviteSheetName"), QStringLiteral("Crew"));
    EXPECT_EQ(text(sheet, "groupInviteSheetCount"), QStringLiteral("2 members"));
    // The group needs approval and Mia has not asked yet, so the button offers a request and not a
    // direct join.
    EXPECT_EQ(button(sheet)->text(), QStringLiteral("Ask to join"));
    EXPECT_EQ(sheet->height(), 332);
    // A failed reload keeps the preview and shows no error.
    answer("GET", QStringLiteral("/api/group-invites/") + code, 500, {{"message", "Database is down"}});
    // The forced load goes out although a preview is already shown.
    sheet->load(true);
    loaded(sheet);
    ASSERT_TRUE(sheet->preview());
    // The error is kept in the sheet's state, but a preview takes precedence over it on screen, so
    // a short outage does not take away what the user was reading.
    EXPECT_EQ(sheet->errorText(), QStringLiteral("Database is down"));
    EXPECT_FALSE(sheet->findChild<QLabel*>("groupInviteSheetError")->isVisibleTo(sheet));
    EXPECT_EQ(text(sheet, "groupInviteSheetName"), QStringLiteral("Crew"));
    // An unforced load while one runs sends nothing.
    const int before = previewRequests(code);
    // The forced call puts a load in flight, and the unforced one right after it finds that load
    // and returns. Two calls therefore add one request. In the other order or without the flag,
    // this would not test the guard.
    sheet->load(true);
    sheet->load(false);
    loaded(sheet);
    EXPECT_EQ(previewRequests(code), before + 1);
}

TEST_F(GroupInviteTest, SheetStatesByPreview)
{
    // Each sheet in this test gets its preview up front, so the states are checked without the
    // server; the last line confirms that no preview request went out.
    GroupInvitePreview member;
    member.conversationId = QStringLiteral("g-member");
    member.name = QStringLiteral("Crew");
    member.memberCount = 3;
    member.isMember = true;
    member.full = true;
    // An inviter name of blanks counts as no name, so the inviter line is hidden. The cases below
    // pass " Olive " and expect it trimmed.
    GroupInviteJoinSheet* sheet = sheetOf(QStringLiteral("ABCD2345"), member, QStringLiteral("   "));
    EXPECT_EQ(text(sheet, "groupInviteSheetInviter"), QString());
    EXPECT_EQ(button(sheet)->text(), QStringLiteral("Open chat"));
    // A member of a full group may still open the chat.
    EXPECT_TRUE(button(sheet)->isEnabled());
    // The note and the button are worked out separately: the sheet says that the group is full
    // while the button still opens the chat.
    EXPECT_EQ(sheet->note(), GroupInviteJoinSheet::Note::Full);
    EXPECT_EQ(sheet->height(), 400);
    std::optional<QString> closedWith;
    QObject::connect(sheet, &GroupInviteJoinSheet::finished,
                     [&](const std::optional<QString>& id) { closedWith = id; });
    // The sheet closes within the click, with no wait needed, and hands over the id from the
    // preview. Being a member already means that no join is sent.
    button(sheet)->click();
    EXPECT_EQ(closedWith, QStringLiteral("g-member"));
    EXPECT_EQ(joinRequests(QStringLiteral("ABCD2345")), 0);

    // full is set apart from changes and is assigned to the copy after copyWith.
    struct Case {
        const char* name;
        GroupInvitePreview::Changes changes;
        bool full;
        QString label;
        bool enabled;
        QString note;
    };
    GroupInvitePreview outsider = member;
    outsider.isMember = false;
    outsider.full = false;
    GroupInvitePreview::Changes pending;
    pending.requestPending = true;
    GroupInvitePreview::Changes declined;
    declined.myRequest = std::optional<GroupInviteRequest>(GroupInviteRequest{GroupJoinRequestStatus::Rejected});
    // A pending and a full group both disable the button, but only the pending one changes its
    // text. A declined request leaves it enabled, so that the user can ask again.
    const QList<Case> cases = {
        {"outsider", {}, false, "Ask to join", true, ""},
        {"pending", pending, false, "Awaiting review", false, "Request sent, awaiting group owner review"},
        {"declined", declined, false, "Ask again", true, "The group owner declined your request. You can ask again."},
        {"full", {}, true, "Ask to join", false, "This group is full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroupInvitePreview shown = outsider.copyWith(c.changes);
        shown.full = c.full;
        GroupInviteJoinSheet* state = sheetOf(QStringLiteral("ABCD2345"), shown, QStringLiteral(" Olive "));
        EXPECT_EQ(text(state, "groupInviteSheetInviter"), QStringLiteral("Olive invites you to join the group"));
        EXPECT_EQ(button(state)->text(), c.label);
        EXPECT_EQ(button(state)->isEnabled(), c.enabled);
        // The outsider row expects "" and gets a null string from text(), since the note is
        // hidden. Qt compares the two as equal.
        EXPECT_EQ(text(state, "inviteStatusNoteText"), c.note);
        // The note accounts for the difference in height: 332 without it and 400 with it.
        EXPECT_EQ(state->height(), c.note.isEmpty() ? 332 : 400);
    }
    // With a limit of 300 the result is 270, nine tenths of it, in place of the 400 that a sheet
    // with a note has above.
    EXPECT_EQ(GroupInviteJoinSheet::heightFor(true, true, 300), 270);
    EXPECT_EQ(previewRequests(QStringLiteral("ABCD2345")), 0);
}

TEST_F(GroupInviteTest, SheetJoinAnswers)
{
    QString code;
    const QString groupId = inviteGroup(false, &code);
    const QString joinPath = QStringLiteral("/api/group-invites/") + code + "/join";
    GroupInviteJoinSheet* sheet = sheetOf(code);
    loaded(sheet);
    // One list collects the closes of all three sheets below, so its size tells how many have
    // closed so far and the first sheet's entry would show up if it closed by mistake.
    std::vector<std::optional<QString>> closes;
    QObject::connect(sheet, &GroupInviteJoinSheet::finished,
                     [&](const std::optional<QString>& id) { closes.push_back(id); });

    // An unknown outcome: the fallback toast, the button as it was.
    answer("POST", joinPath, 200, {{"outcome", "WAITING"}});
    button(sheet)->click();
    // The joining state is set within the click and the button is disabled with it, so a second
    // click cannot send another join while the first one runs.
    EXPECT_TRUE(sheet->isJoining());
    EXPECT_FALSE(button(sheet)->isEnabled());
    ASSERT_TRUE(waitUntil([sheet] { return !sheet->isJoining(); }, kGroupWait));
    // value() gives an empty string for an index out of range, so if no toast was shown the
    // comparison fails and the test does not abort on an empty list.
    EXPECT_EQ(toasts.shown.value(toasts.shown.size() - 1),
              QStringLiteral("Couldn't join the group. Please try again."));
    EXPECT_TRUE(button(sheet)->isEnabled());
    EXPECT_TRUE(closes.empty());

    // REQUESTED without a request: pending, disabled, toasted.
    answer("POST", joinPath, 200, {{"outcome", "REQUESTED"}});
    button(sheet)->click();
    ASSERT_TRUE(waitUntil([sheet] { return !sheet->isJoining(); }, kGroupWait));
    // The answer held no request object and the group itself does not ask for approval, so the
    // pending state comes from the outcome alone.
    EXPECT_EQ(button(sheet)->text(), QStringLiteral("Awaiting review"));
    EXPECT_FALSE(button(sheet)->isEnabled());
    EXPECT_EQ(text(sheet, "inviteStatusNoteText"), QStringLiteral("Request sent, awaiting group owner review"));
    EXPECT_EQ(toasts.shown.last(), QStringLiteral("Join request sent, waiting for owner approval"));
    // A request leaves the sheet open, since there is no chat to go to yet.
    EXPECT_TRUE(closes.empty());

    // JOINED without any id closes with none; the real join closes with the group.
    GroupInviteJoinSheet* second = sheetOf(code);
    loaded(second);
    QObject::connect(second, &GroupInviteJoinSheet::finished,
                     [&](const std::optional<QString>& id) { closes.push_back(id); });
    answer("POST", joinPath, 200, {{"outcome", "JOINED"}});
    button(second)->click();
    ASSERT_TRUE(waitUntil([&] { return closes.size() == 1; }, kGroupWait));
    // The sheet passes on the answer as it is and does not fill in the id from its preview, so a
    // listener has to handle a close without an id.
    EXPECT_EQ(closes[0], std::nullopt);
    GroupInviteJoinSheet* third = sheetOf(code);
    loaded(third);
    QObject::connect(third, &GroupInviteJoinSheet::finished,
                     [&](const std::optional<QString>& id) { closes.push_back(id); });
    // No rule is left for the join path, so this click is the one that really makes Mia a member.
    // It has to come last, as later previews would show her as one.
    button(third)->click();
    ASSERT_TRUE(waitUntil([&] { return closes.size() == 2; }, kGroupWait));
    EXPECT_EQ(closes[1], groupId);
}

TEST_F(GroupInviteTest, CardCacheOnTheClock)
{
    QString code;
    inviteGroup(true, &code);
    GroupInviteCard* first = cardOf(code);
    // Until the preview arrives the card shows an ellipsis for the name.
    EXPECT_EQ(first->title(), QStringLiteral("…"));
    ASSERT_TRUE(waitUntil([first] { return !first->isLoading(); }, kGroupWait));
    EXPECT_EQ(first->title(), QStringLiteral("Crew"));
    EXPECT_EQ(first->footerText(), QStringLiteral("Tap to join the group"));
    EXPECT_EQ(previewRequests(code), 1);

    // The entry is now 29 seconds old and still fresh, so the second card takes it and the count
    // stays at 1. settle() gives a stray request time to show itself before the count is read.
    manual->advance(std::chrono::seconds(29));
    GroupInviteCard* cached = cardOf(code);
    ASSERT_TRUE(waitUntil([cached] { return !cached->isLoading(); }, kGroupWait));
    settle();
    EXPECT_EQ(cached->title(), QStringLiteral("Crew"));
    EXPECT_EQ(previewRequests(code), 1);

    // One more second makes the entry exactly 30 seconds old, which already counts as stale: an
    // entry is used while its age is below 30 seconds.
    manual->advance(std::chrono::seconds(1));
    GroupInviteCard* stale = cardOf(code);
    ASSERT_TRUE(waitUntil([&] { return previewRequests(code) == 2 && !stale->isLoading(); }, kGroupWait));

    // Another language is another key.
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("zh")));
    // The locale and the card's own texts are both changed. The entry stored a moment ago is still
    // fresh, so the third request comes from the language and not from age.
    PartContext chinese;
    chinese.texts = AppLocalizations::chinese();
    GroupInviteCard* other = cardOf(code, chinese);
    ASSERT_TRUE(waitUntil([&] { return previewRequests(code) == 3 && !other->isLoading(); }, kGroupWait));
    EXPECT_EQ(other->footerText(), QStringLiteral("点击即可加入群聊"));

    // Two cards built before the first answer both fetch.
    GroupInvitePreviewCache::clear();
    // The answer is held back so that both cards are built while the cache is still empty.
    // Requests under way are not shared between cards; the cache helps after an answer has been
    // stored.
    hold("GET", QStringLiteral("/api/group-invites/") + code, 300);
    GroupInviteCard* a = cardOf(code);
    GroupInviteCard* b = cardOf(code);
    ASSERT_TRUE(waitUntil([&] { return !a->isLoading() && !b->isLoading(); }, kGroupWait));
    // Three requests from before plus one for each new card make 5. The four earlier cards are
    // still alive, so the number also shows that neither the new language nor the cleared cache
    // made them load again.
    EXPECT_EQ(previewRequests(code), 5);
}

TEST_F(GroupInviteTest, CardFailureAndTaps)
{
    // Any failure reads "Invalid invite link", never the error's text; a tap retries.
    QString code;
    inviteGroup(true, &code);
    answer("GET", QStringLiteral("/api/group-invites/") + code, 500, {{"message", "Database is down"}});
    GroupInviteCard* card = cardOf(code);
    ASSERT_TRUE(waitUntil([card] { return !card->isLoading(); }, kGroupWait));
    EXPECT_EQ(card->title(), QStringLiteral("Invalid invite link"));
    EXPECT_TRUE(card->errorText());
    // On a failed card a tap means retry, so no window is needed and null is passed.
    card->tap(nullptr);
    ASSERT_TRUE(waitUntil([&] { return previewRequests(code) == 2 && !card->isLoading(); }, kGroupWait));
    EXPECT_EQ(card->title(), QStringLiteral("Crew"));

    // A member's card opens the chat, with no sheet and no join.
    QString memberCode;
    // Without the second argument Mia is a member of this group, which the preview then reports as
    // isMember.
    const QString own = addGroup({{QStringLiteral("joinByLink"), true}});
    memberCode = runTask(sides[0].groups->getInviteLink(own), kGroupWait).url.section(QLatin1Char('/'), -1);
    GroupInviteCard* mine = cardOf(memberCode);
    ASSERT_TRUE(waitUntil([mine] { return !mine->isLoading(); }, kGroupWait));
    ASSERT_TRUE(mine->preview() && mine->preview()->isMember);
    EXPECT_EQ(mine->footerText(), QStringLiteral("Tap to join the group"));
    // The opener of a signed-out client keeps the request: that is the chat it opens.
    embedding::BinaryMessenger messenger;
    // The messenger is declared before the storage and the opener because both are given its
    // address, and locals are destroyed in reverse order.
    MemorySecureStorage storage{&messenger};
    auto opener = std::make_shared<NotificationChatOpener>(
        sides[2].client->conversations, nullptr, std::make_shared<SecureStore>(&messenger), nullptr, manual.get());
    // The card finds the opener through the registry, so it is registered just for the tap. The
    // local pointer keeps it alive after it is unregistered, and its state is read then.
    ServiceLocator::instance().registerSingleton<NotificationChatOpener>(opener);
    mine->tap(nullptr);
    settle();
    ServiceLocator::instance().unregister<NotificationChatOpener>();
    EXPECT_EQ(opener->pendingConversationId(), own);
    EXPECT_EQ(joinRequests(memberCode), 0);
    // Opening the chat directly does not reload the preview, unlike closing a sheet does.
    EXPECT_EQ(previewRequests(memberCode), 1);
    EXPECT_EQ(mine->footerText(), QStringLiteral("Tap to join the group"));

    // Rebuilt with another code the card loads again; with the same code it does not.
    GroupInvitePreviewCache::clear();
    mine->setInvite(code, QStringLiteral("https://veskchat.com/g/") + code);
    // The card drops into loading within the call, so it does not go on showing the former group
    // under the new code.
    EXPECT_TRUE(mine->isLoading());
    ASSERT_TRUE(waitUntil([mine] { return !mine->isLoading(); }, kGroupWait));
    EXPECT_EQ(mine->inviteCode(), code);
    const int before = previewRequests(code);
    mine->setInvite(code, QStringLiteral("https://veskchat.com/g/") + code);
    settle();
    EXPECT_FALSE(mine->isLoading());
    EXPECT_EQ(previewRequests(code), before);
}

// The card's sheet in a real window: dismissing reloads past the cache,
// asking to join and closing shows the pending chip.
TEST_F(GroupInviteTest, CardSheetRoundTrip)
{
    QString code;
    inviteGroup(true, &code);
    QWidget window;
    window.resize(1280, 720);
    // The window is shown because the search for the second sheet below relies on isVisible(),
    // which is false for children of a hidden window.
    window.show();
    GroupInviteCard* card = cardOf(code);
    ASSERT_TRUE(waitUntil([card] { return !card->isLoading(); }, kGroupWait));
    card->tap(&window);
    GroupInviteJoinSheet* sheet = nullptr;
    // The lambda stores the result as it tests it, so sheet is set when the wait succeeds.
    ASSERT_TRUE(waitUntil([&] { return (sheet = window.findChild<GroupInviteJoinSheet*>()) != nullptr; }, kGroupWait));
    EXPECT_EQ(text(sheet, "groupInviteSheetInviter"), QStringLiteral("Olive invites you to join the group"));
    // The sheet opens with the preview the card already has, so the count is still 1.
    EXPECT_EQ(previewRequests(code), 1);
    EXPECT_TRUE(closeBottomSheet(sheet));
    // The clock has not moved, so the entry is still fresh and a plain load would send nothing.
    // The second request proves that closing the sheet forces a reload; the user may have joined
    // or asked in the meantime.
    ASSERT_TRUE(waitUntil([&] { return previewRequests(code) == 2 && !card->isLoading(); }, kGroupWait));

    card->tap(&window);
    ASSERT_TRUE(waitUntil(
        [&] {
            // The first sheet waits for its deferred delete, hidden.
            sheet = nullptr;
            // Taking the first child found could return the closed sheet, and the click below
            // would then go to the wrong one. Visible and not closed singles out the new one.
            for (GroupInviteJoinSheet* shown : window.findChildren<GroupInviteJoinSheet*>())
                if (shown->isVisible() && !shown->isClosed())
                    sheet = shown;
            return sheet != nullptr;
        },
        kGroupWait));
    // The group needs approval, so the real server answers with a request and the sheet stays open
    // with its pending note.
    button(sheet)->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->note() == GroupInviteJoinSheet::Note::Pending; }, kGroupWait));
    EXPECT_EQ(joinRequests(code), 1);
    EXPECT_TRUE(closeBottomSheet(sheet));
    // The chip comes from the reload that follows the close. Waiting for the load to end as well
    // keeps the footer check from running in the middle of it.
    ASSERT_TRUE(waitUntil([&] { return card->showsPendingChip() && !card->isLoading(); }, kGroupWait));
    EXPECT_EQ(card->footerText(), QStringLiteral("Requested · Awaiting review"));
    settle();
}

// Owner Olive reviews over the API; outsider Mia's sheet and card follow the events.
TEST_F(GroupInviteTest, LiveApprovalAndRejection)
{
    // Both sockets are connected before anything happens, so that Mia's client does not miss the
    // events that Olive's reviews cause.
    connectSocket(0);
    connectSocket(2);
    QString code;
    const QString groupId = inviteGroup(true, &code);
    // Mia asks over the repository and not through a sheet, so the sheet and the card built next
    // start out pending from the server's own preview.
    runTask(sides[2].groups->joinByInvite(code, QStringLiteral("en")), kGroupWait);
    GroupInviteJoinSheet* sheet = sheetOf(code);
    loaded(sheet);
    EXPECT_EQ(button(sheet)->text(), QStringLiteral("Awaiting review"));
    GroupInviteCard* card = cardOf(code);
    ASSERT_TRUE(waitUntil([card] { return !card->isLoading(); }, kGroupWait));
    EXPECT_TRUE(card->showsPendingChip());

    // An event for another group sends nothing.
    QString otherCode;
    const QString otherId = inviteGroup(true, &otherCode);
    runTask(sides[2].groups->joinByInvite(otherCode, QStringLiteral("en")), kGroupWait);
    // Read after the sheet and the card have loaded, so any later rise would come from an event.
    const int beforeOther = previewRequests(code);
    int updates = 0;
    QObject counter;
    // This counter shows that the event has reached Mia's client. Without it, finding no new
    // request for the first group could just mean that nothing had arrived yet.
    sides[2].client->chat->joinRequestUpdatedStream(&counter, [&updates](const QJsonObject&) { ++updates; });
    // The review goes straight through Olive's HTTP client: it lists the group's open requests,
    // takes the id of the first one and posts the decision. The group must have a request waiting,
    // as an empty list would give an empty id. Mia's is the one request in each group here, so the
    // first is the right one.
    auto reviewOf = [&](const QString& group, bool approve) {
        const std::shared_ptr<HttpClient> http = sides[0].client->http;
        HttpRequestOptions list = http->newRequest("GET", QStringLiteral("/api/groups/") + group + "/join-requests");
        list.responseType = HttpResponseType::Json;
        const HttpResponse listed = runTask(http->fetch(list), kGroupWait);
        // An answer that is not JSON becomes an empty object here, and the id below is then empty.
        const QJsonObject page = listed.json().value_or(QJsonValue()).toObject();
        const QString requestId = page.value("items").toArray().first().toObject().value("id").toString();
        const QString action = approve ? QStringLiteral("/approve") : QStringLiteral("/reject");
        HttpRequestOptions review =
            http->newRequest("POST", QStringLiteral("/api/groups/") + group + "/join-requests/" + requestId + action);
        review.responseType = HttpResponseType::Json;
        runTask(http->fetch(review), kGroupWait);
    };
    // The other group's sheet is open, pending, when its owner declines.
    GroupInviteJoinSheet* declined = sheetOf(otherCode);
    loaded(declined);
    EXPECT_EQ(button(declined)->text(), QStringLiteral("Awaiting review"));
    const int otherBefore = previewRequests(otherCode);
    reviewOf(otherId, false);
    ASSERT_TRUE(waitUntil([&] { return updates == 1; }, kGroupWait));
    ASSERT_TRUE(waitUntil([&] { return declined->note() == GroupInviteJoinSheet::Note::Declined; }, kGroupWait));
    EXPECT_EQ(text(declined, "inviteStatusNoteText"),
              QStringLiteral("The group owner declined your request. You can ask again."));
    EXPECT_EQ(button(declined)->text(), QStringLiteral("Ask again"));
    EXPECT_TRUE(button(declined)->isEnabled());
    settle();
    // One event leads to one reload of the sheet it concerns. After settle() a second one would
    // have been counted.
    EXPECT_EQ(previewRequests(otherCode), otherBefore + 1);
    // The first group's sheet and card were alive when the event came and sent nothing, so they do
    // match the event's group against their own.
    EXPECT_EQ(previewRequests(code), beforeOther);

    reviewOf(groupId, true);
    // The member flag and the end of the load are awaited together, because the button is read
    // right after and should show the settled state.
    ASSERT_TRUE(
        waitUntil([&] { return sheet->preview() && sheet->preview()->isMember && !sheet->isLoading(); }, kGroupWait));
    EXPECT_EQ(button(sheet)->text(), QStringLiteral("Open chat"));
    // The card follows the same event on its own; it has no link to the sheet and needs its own
    // wait.
    ASSERT_TRUE(
        waitUntil([&] { return card->preview() && card->preview()->isMember && !card->isLoading(); }, kGroupWait));
    EXPECT_FALSE(card->showsPendingChip());

    settle();
}

// An invite link opened while signed out is kept; after sign-in its page
// opens the sheet over the list, and a join returns to the list.
TEST_F(GroupInviteTest, InviteRouteAfterSignIn)
{
    QString code;
    inviteGroup(false, &code);
    // The session flags are shared by the process, so they are reset before the test and again at
    // its end.
    resetSessionFlagsForTesting();
    privacyConsentNotifier().setValue(true);
    auto router = std::make_unique<AppRouter>();
    router->resize(1280, 720);
    // The hooks keep a pointer to the router, so they are cleared before the router is destroyed
    // at the end.
    setRouterHooks(router.get());
    installGroupsRoutes(*router);
    router->show();
    router->go(QStringLiteral("/g/") + code);
    // While signed out the link does not open the sheet; its code is put aside until the sign-in.
    EXPECT_EQ(pendingInviteCode(), code);
    setSignedIn(true);
    // Checked without a wait: setting the flag brings the router back to the invite's page within
    // the call.
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/g/") + code);
    GroupInviteJoinSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            sheet = router->findChild<GroupInviteJoinSheet*>();
            return sheet && sheet->preview() && !sheet->isLoading();
        },
        kGroupWait));
    // A link carries a code and no sender, so the sheet has no inviter to name.
    EXPECT_EQ(text(sheet, "groupInviteSheetInviter"), QString());
    // The group takes members without approval, so this real join finishes and closes the sheet,
    // and the page goes to the chat list.
    button(sheet)->click();
    ASSERT_TRUE(waitUntil([&] { return router->currentLocation() == QLatin1String("/chats"); }, kGroupWait));
    EXPECT_EQ(joinRequests(code), 1);
    settle();
    setRouterHooks(nullptr);
    router.reset();
    resetSessionFlagsForTesting();
    privacyConsentNotifier().setValue(false);
}

// Renders of the sheet's states and the card in both languages and themes.
TEST_F(GroupInviteTest, Renders)
{
    // The images are written for people to look at. The test itself fails if the card does not
    // load or a file cannot be saved; it compares no pixels.
    const QString folder = screenshotFolder();
    GroupInvitePreview preview;
    preview.conversationId = QStringLiteral("g1");
    preview.name = QStringLiteral("Weekend hikers");
    preview.memberCount = 12;
    preview.requestPending = true;
    // The code belongs to no group in this test, so the cards get their preview from the cache. It
    // is stored once for each language because the key holds both, and the locale "zh" is looked
    // up as "zh-CN".
    GroupInvitePreviewCache::store(GroupInvitePreviewCache::keyOf(QStringLiteral("en"), QStringLiteral("ABCD2345")),
                                   preview);
    GroupInvitePreviewCache::store(GroupInvitePreviewCache::keyOf(QStringLiteral("zh-CN"), QStringLiteral("ABCD2345")),
                                   preview);
    // Two languages and two themes give four files, for example group_invite_zh_dark.png.
    for (const char* language : {"en", "zh"}) {
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(language)));
        for (bool dark : {false, true}) {
            // A new window for each round owns both sheets and the card's host, which are deleted
            // with it when the round ends.
            QWidget window;
            window.resize(1280, 720);
            QPalette ground = window.palette();
            ground.setColor(QPalette::Window, dark ? QColor(0x11, 0x14, 0x18) : QColor(0xEE, 0xF0, 0xF3));
            window.setPalette(ground);
            window.setAutoFillBackground(true);
            GroupInviteJoinSheet::Inputs inputs;
            inputs.code = QStringLiteral("ABCD2345");
            inputs.initialPreview = preview;
            inputs.inviterName = QStringLiteral("Olive");
            inputs.dark = dark;
            auto* sheet = new GroupInviteJoinSheet(inputs, &window);
            sheet->setFixedWidth(500);
            // The sheet stands on the window's lower edge: with a height of 400 its top is at 320.
            // It spans 680 to 1180, and the other sheet spans 120 to 620, so the two do not
            // overlap.
            sheet->move(680, 720 - sheet->height());
            // Beside it a declined request, without an inviter.
            GroupInviteJoinSheet::Inputs declinedInputs = inputs;
            GroupInvitePreview::Changes declined;
            // The shared preview has requestPending set, so the copy turns it off as well as
            // adding the rejected request.
            declined.requestPending = false;
            declined.myRequest =
                std::optional<GroupInviteRequest>(GroupInviteRequest{GroupJoinRequestStatus::Rejected});
            declinedInputs.initialPreview = preview.copyWith(declined);
            declinedInputs.inviterName.reset();
            auto* other = new GroupInviteJoinSheet(declinedInputs, &window);
            other->setFixedWidth(500);
            other->move(120, 720 - other->height());
            PartContext context;
            context.texts = loadAppLocalizations(AppLocale::fromLanguageCode(QString::fromLatin1(language)));
            context.brightness = dark ? Brightness::Dark : Brightness::Light;
            auto* host = new PaintedPartHost(&window);
            host->setPart(std::make_unique<GroupInviteCard>(context, QStringLiteral("ABCD2345"),
                                                            QStringLiteral("https://veskchat.com/g/ABCD2345"), true,
                                                            QStringLiteral("Olive")));
            host->setGeometry(40, 40, 256, 180);
            window.show();
            // The host owns the card from setPart on, and this pointer is borrowed. The cast holds
            // because the part set just above is a GroupInviteCard.
            auto* card = static_cast<GroupInviteCard*>(host->part());
            ASSERT_TRUE(waitUntil([card] { return !card->isLoading(); }, kGroupWait));
            settle();
            const QString file =
                QStringLiteral("group_invite_%1_%2.png")
                    .arg(QString::fromLatin1(language), dark ? QStringLiteral("dark") : QStringLiteral("light"));
            ASSERT_TRUE(window.grab().save(QDir(folder).filePath(file)));
        }
    }
}

}  // namespace
}  // namespace quillo::testing
