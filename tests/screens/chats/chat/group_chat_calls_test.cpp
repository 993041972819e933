// The group chat's calls and meetings over two signed-in clients (owner
// Alice, whose page it is, and member Bob) against the reference server,
// offscreen at 1280 x 720 on the manual clock: the call read from an event,
// the five call events and the banner they keep, a detail refresh older than
// a call event, the header's call buttons with the already-on-a-call guard
// and the picker's close, the running call of this device restored, the
// meeting notices, a meeting's end on its card and pinned copy, the meeting
// banner's variants and its join, the check-in after opening, the day check
// on resume, and screenshots of the banners and the disabled call buttons.
#include "lib/app/app_lifecycle.h"
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/app_dialog.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/dialog_overlay.h"
#include "lib/base/detached_task.h"
#include "lib/calls/call_repository.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/calls/incoming_call_handler.h"
#include "lib/chat/group_chat_view_model.h"
#include "lib/group_calls/active_group_call_session.h"
#include "lib/group_calls/group_call.h"
#include "lib/group_calls/ongoing_call_participants.h"
#include "lib/group_calls/views/ongoing_group_call_banner.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/groups/group_meeting_actions.h"
#include "lib/groups/views/check_in_success_dialog.h"
#include "lib/meetings/meeting_repository.h"
#include "lib/meetings/views/meeting_in_progress_banner.h"
#include "lib/screens/chats/chat/chat_symbols.h"
#include "lib/screens/chats/chat/conversation_top_bar.h"
#include "lib/screens/chats/chat/group_chat_calls.h"
#include "lib/screens/chats/chat/group_chat_screen.h"
#include "lib/transport/repositories/group_repository.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QDateTime>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <deque>
#include <stdexcept>

using namespace quillo;
using namespace quillo::testing;

namespace {

constexpr auto kLong = std::chrono::seconds(15);

// Builds the call as an event carries it. A null status leaves the key out, while an empty string
// is sent as "", which gives the rule table below two separate cases. The type is VIDEO in every
// map built here.
QJsonObject callMap(const QString& id, const QString& conversationId, const QString& mode, const QString& status,
                    const QJsonArray& participants = {})
{
    QJsonObject call{{"id", id}, {"conversationId", conversationId}, {"mode", mode}, {"type", "VIDEO"}};
    // isNull() and not isEmpty(): QString() is null and is skipped, whereas "" is empty without
    // being null and is inserted.
    if (!status.isNull())
        call.insert("status", status);
    call.insert("participants", participants);
    return call;
}

// The group call pages as the test answers them: each push waits until the
// test closes it.
struct CallPages {
    QList<GroupCallSelectArgs> pickers;
    QList<GroupCallStartArgs> pages;
    // One completer for each picker or page still waiting, oldest first. Pickers and pages share
    // the queue, so its size is the number of openers that have not finished.
    std::deque<Completer<void>> open;
};

// The two recording openers are free functions, so what they record lives in a static that SetUp()
// replaces with {} before each test.
CallPages& callPages()
{
    static CallPages pages;
    return pages;
}

QCoro::Task<void> waitForClose()
{
    // The deque gets a copy, and closing works because copies share one state: complete() on the
    // copy resumes the future awaited here.
    Completer<void> closed;
    callPages().open.push_back(closed);
    co_await closed.future();
}

// Records first and waits second, so a test that finds an entry in open can already read the
// matching arguments.
QCoro::Task<void> recordPicker(GroupCallSelectArgs args)
{
    callPages().pickers << args;
    co_await waitForClose();
}

QCoro::Task<void> recordPage(GroupCallStartArgs args)
{
    callPages().pages << args;
    co_await waitForClose();
}

// Ends the oldest waiting opener, as if the user had closed that page. On an empty queue the
// ASSERT fails the test but returns from this helper alone, so the caller carries on.
void closeCallPage()
{
    ASSERT_FALSE(callPages().open.empty());
    // Taken off the queue before it is completed, because complete() resumes the opener, and
    // whatever runs from there may open another page and push to the same queue.
    Completer<void> first = callPages().open.front();
    callPages().open.pop_front();
    first.complete();
}

// Alice's page runs on real repositories, a real socket and the reference server, while call
// pages, meeting rooms and toasts are replaced by recorders. A test usually seeds the server,
// opens the page, delivers an event and then reads the banners, the recorders and the count of
// requests.
class GroupChatCallsTest : public TwoClientChatTest {
protected:
    void SetUp() override
    {
        TwoClientChatTest::SetUp();
        // Starts the manual wall clock at the real time, so that times stamped by the server are
        // not far from what the page takes for now. After this it moves when a test moves it.
        clock.setWallNow(std::chrono::milliseconds(QDateTime::currentMSecsSinceEpoch()));
        setLanguage("en");
        applyAppTheme(Brightness::Light);
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        ToastController::instance().setPresenter(&toasts);
        callPages() = {};
        setGroupCallPickerOpener(&recordPicker);
        setGroupCallPageOpener(&recordPage);
        // Records each opening, so the same meeting opened twice adds two entries. The lambda
        // holds the fixture, which is why TearDown() clears the opener.
        setVoiceMeetingRoomOpener([this](std::shared_ptr<VoiceMeeting> meeting) { rooms << meeting; });
        CheckInSuccessDialog::install();
        window->show();
        QCoreApplication::processEvents();
    }
    // Takes things down from the outside in: waiting openers, the page, open dialogs, the session,
    // then the hooks and the window. Each step lets work that is still under way finish while what
    // it uses exists.
    void TearDown() override
    {
        while (!callPages().open.empty())
            closeCallPage();
        // A test may have deleted the page itself. The guarded pointer is null then, and deleting
        // null does nothing.
        delete page.data();
        settle();
        // A dialog still open has somebody waiting for its answer. Finishing it with nullopt ends
        // that wait as a dismissal before the window is destroyed.
        for (AppDialogOverlay* dialog : window->findChildren<AppDialogOverlay*>())
            dialog->finish(std::nullopt);
        settle();
        inCallNotifier().setValue(false);
        if (const auto session = activeGroupCallSession())
            session->dispose();
        setActiveGroupCallSession(nullptr);
        setGroupCallPickerOpener({});
        setGroupCallPageOpener({});
        setVoiceMeetingRoomOpener({});
        // Also takes out the counting presenter that the resume test puts in place of the dialog.
        setCheckInResultPresenter({});
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(nullptr);
        window.reset();
        TwoClientChatTest::TearDown();
        appLocaleNotifier().setValue(std::nullopt);
    }
    // Events are processed after the change, so text that is updated through the event queue is
    // current when the caller reads it.
    static void setLanguage(const char* code)
    {
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(code)));
        QCoreApplication::processEvents();
    }
    // Automatic check-in is off unless a test asks for it. With it on, opening the page would send
    // a check-in and bring up its dialog in tests about something else.
    QString addGroup(const QJsonObject& settings = QJsonObject{{"autoCheckin", false}}, const QJsonArray& messages = {})
    {
        QJsonObject group{{"type", "GROUP"},  {"name", "Weekend hikers"}, {"members", QJsonArray{aliceId, bobId}},
                          {"owner", aliceId}, {"settings", settings},     {"messages", messages}};
        return world.addConversation(group).id;
    }
    QJsonObject seed(const QJsonObject& body)
    {
        return admin.call("POST", "/__admin/calls-meetings/seed", body).toObject();
    }
    // Returns the id the server gave the call. If seeding went wrong, the chain of JSON defaults
    // ends in an empty string and raises no error here.
    QString seedCall(const QJsonObject& call)
    {
        return seed(QJsonObject{{"calls", QJsonArray{call}}}).value("calls").toArray().first().toString();
    }
    // The server passes the payload on as it is given, so an event can name a call the server has
    // no record of, as "p2p" and "far" do further down.
    void emitToAlice(const char* event, const QJsonObject& payload)
    {
        realtime.admin("emit", {{"userId", aliceId}, {"event", event}, {"payload", payload}});
    }
    // Returns once the messages, the pinned list and the group's detail are loaded and the socket
    // is up, so tests may read any of them at once. With settleAfter false, work started by the
    // opening may still be running, which the check-in test wants.
    GroupChatScreen* openPage(const QString& id, bool settleAfter = true)
    {
        GroupChatRouteArgs args;
        GroupConversation::Fields f;
        f.id = id;
        f.name = "Weekend hikers";
        f.myUserId = aliceId;
        args.group = GroupConversation(f);
        // The detail as the app's factory makes it: the meetings follow its
        // socket and go through its meeting calls.
        GroupDetailServices detailServices;
        detailServices.groups = std::make_shared<GroupRepository>(alice->api, alice->http, alice->store);
        detailServices.meetings = std::make_shared<MeetingRepository>(alice->api);
        detailServices.socket = alice->socket;
        args.groupDetail = std::make_shared<GroupDetailViewModel>(args.group, std::move(detailServices));
        GroupChatScreenServices services;
        // A raw pointer held by the two factories below; Alice's client is expected to live as
        // long as the page.
        ChatClient* own = alice.get();
        services.newViewModel = [own](const GroupConversation& group) { return own->newGroupChat(group); };
        services.chatRepository = alice->chat;
        services.groups = std::make_shared<GroupRepository>(alice->api, alice->http, alice->store);
        services.socket = alice->socket;
        services.api = alice->api;
        services.newCallParticipants = [own] {
            return std::make_shared<OngoingCallParticipants>(std::make_shared<CallRepository>(own->api));
        };
        services.incomingCalls = incoming;
        services.lifecycle = &lifecycle;
        services.clock = &clock;
        // Stored in the fixture, so calls(), shownCall() and the two banner helpers refer to the
        // page opened last. They read it without a null check and need an open page.
        page = new GroupChatScreen(std::move(args), std::move(services), window.get());
        layout->addWidget(page);
        page->show();
        // An EXPECT, since this function returns a value and an ASSERT needs a void one. A page
        // that does not load fails the test here but is still returned.
        EXPECT_TRUE(waitUntil(
            [&] {
                return !page->viewModel()->loading() && page->viewModel()->pinnedLoaded() &&
                       page->groupDetail()->isLoaded();
            },
            kLong));
        runTask(alice->chat->ensureSocketConnected(), kLong);
        if (settleAfter)
            settle();
        QCoreApplication::processEvents();
        return page;
    }
    GroupChatCalls* calls() const { return page->calls(); }
    const std::optional<ActiveCallSummary>& shownCall() const { return calls()->shownCall(); }
    // The banner may not exist before the first call, so "no banner" and "hidden banner" both
    // count as not shown.
    bool callBannerShown() const { return calls()->callBanner() && calls()->callBanner()->isVisible(); }
    bool meetingBannerShown() const { return calls()->meetingBanner() && calls()->meetingBanner()->isVisible(); }
    // Waits for the event to land: a refresh of the participants or the call.
    void deliver(const char* event, const QJsonObject& payload)
    {
        emitToAlice(event, payload);
        runTask(alice->chat->ensureSocketConnected(), kLong);
        QCoreApplication::processEvents();
        // Checks that nothing changed depend on this: without settling they could pass just
        // because the event had not been handled yet.
        settle();
    }
    int detailFetches(const QString& id) { return requestCount("GET", "/api/conversations/" + id); }
    // Pending layout and paint events are handled before the grab, so the picture shows the
    // current state.
    void save(const QString& name)
    {
        QCoreApplication::processEvents();
        window->grab().save(screenshotFolder() + "/group_chat_calls_" + name + ".png");
    }

    std::unique_ptr<QWidget> window;
    QVBoxLayout* layout = nullptr;
    QPointer<GroupChatScreen> page;
    RecordingToasts toasts;
    ScriptedLifecycleSource lifecycle;
    std::shared_ptr<IncomingCallHandler> incoming = std::make_shared<IncomingCallHandler>(IncomingCallDependencies{});
    // One entry for each opening and not for each meeting: returning to the same room makes the
    // size 2.
    QList<std::shared_ptr<VoiceMeeting>> rooms;
};

// ---------------------------------------------------------------- pure rules

TEST(GroupChatCallRules, ACallFromAnEventIsAGroupCallOfThisGroupThatStillRuns)
{
    // Two of the three count as joined. "JOINED" and "joined" are taken alike, INVITED is not,
    // hence the participantCount of 2 expected for each accepted case.
    const QJsonArray participants{QJsonObject{{"userId", "a"}, {"status", "JOINED"}},
                                  QJsonObject{{"userId", "b"}, {"status", "joined"}},
                                  QJsonObject{{"userId", "c"}, {"status", "INVITED"}}};
    // The status is read for accepted calls alone; rejected cases leave it empty.
    struct Case {
        const char* name;
        QJsonObject call;
        bool summary;
        QString status;
    };
    // A call is kept if it has an id, belongs to group "g", has the mode SFU in either case and is
    // not over. The finished statuses come in mixed case ("ended", "Rejected") because their case
    // must not matter, and a missing or empty status reads as RINGING.
    const QList<Case> cases = {
        {"a group call of this group", callMap("c1", "g", "SFU", "ACTIVE", participants), true, "ACTIVE"},
        {"the mode in lower case", callMap("c1", "g", "sfu", "ACTIVE", participants), true, "ACTIVE"},
        {"a one-to-one call", callMap("c1", "g", "P2P", "ACTIVE", participants), false, ""},
        {"another group's call", callMap("c1", "other", "SFU", "ACTIVE", participants), false, ""},
        {"ended", callMap("c1", "g", "SFU", "ended", participants), false, ""},
        {"missed", callMap("c1", "g", "SFU", "MISSED", participants), false, ""},
        {"rejected", callMap("c1", "g", "SFU", "Rejected", participants), false, ""},
        {"cancelled", callMap("c1", "g", "SFU", "CANCELLED", participants), false, ""},
        {"no id", callMap("", "g", "SFU", "ACTIVE", participants), false, ""},
        {"an empty status rings", callMap("c1", "g", "SFU", "", participants), true, "RINGING"},
        {"no status rings", callMap("c1", "g", "SFU", QString(), participants), true, "RINGING"},
        {"a call map of the wrong kind", QJsonObject{{"id", "c1"}, {"participants", "x"}}, false, ""},
    };
    for (const Case& c : cases) {
        const std::optional<ActiveCallSummary> summary = GroupChatCalls::callFromRecordMap(c.call, "g");
        // An ASSERT, since the lines after it read the summary, and reading an empty optional is
        // undefined behaviour.
        ASSERT_EQ(summary.has_value(), c.summary) << c.name;
        if (!summary)
            continue;
        EXPECT_EQ(summary->status, c.status) << c.name;
        EXPECT_EQ(summary->participantCount, 2) << c.name << ": only the joined count";
        EXPECT_EQ(summary->type, "VIDEO") << c.name;
    }
    const QJsonObject wrapped{{"call", callMap("c2", "g", "SFU", "ACTIVE")}, {"id", "outer"}};
    EXPECT_EQ(GroupChatCalls::callFromPayload(wrapped, "g")->id, "c2") << "the payload's call map wins";
    // Without a "call" key the payload itself is taken as the call, so both forms of the event are
    // understood.
    EXPECT_EQ(GroupChatCalls::callFromPayload(callMap("c3", "g", "SFU", "ACTIVE"), "g")->id, "c3");
}

TEST(GroupChatCallRules, TheMeetingBannersVariantFollowsMyStatusAndRole)
{
    // Sends the JSON through parseMeeting(), so the table covers the reading of the record
    // together with the choice of the banner. The role is set explicitly, since these groups have
    // no member list to take it from.
    const auto groupWith = [](const QJsonObject& meeting, GroupRole role) {
        GroupConversation::Fields f;
        f.id = "g";
        f.myUserId = "me";
        f.explicitMyRole = role;
        f.activeMeeting = parseMeeting(meeting);
        return GroupConversation(f);
    };
    // The names cover each fallback: "  Olive " and " Ann " are trimmed, a blank display name
    // gives way to the nickname "Ben", and a participant with neither becomes "Someone".
    const QJsonObject base{
        {"id", "m1"},
        {"status", "ONGOING"},
        {"startedBy", QJsonObject{{"displayName", "  Olive "}}},
        {"participantCount", 5},
        {"queue", QJsonObject{{"joinRequests", 2}, {"raisedHands", 1}}},
        {"participants", QJsonArray{QJsonObject{{"displayName", " Ann "}},
                                    QJsonObject{{"displayName", " "}, {"nickname", "Ben"}}, QJsonObject{}}}};
    // Works on a copy of base, so one case cannot affect the next. Passing QJsonValue() stores a
    // JSON null under the key, which stands for a record without that part.
    const auto with = [&](const char* key, const QJsonValue& value) {
        QJsonObject meeting = base;
        meeting.insert(QLatin1String(key), value);
        return meeting;
    };
    struct Case {
        const char* name;
        QJsonObject meeting;
        GroupRole role;
        bool inMeeting;
        std::optional<MeetingBannerVariant> variant;
    };
    // The admin variant needs three things at once: an admin or owner, being in the meeting, and
    // waiting requests. A request of my own comes first: with REQUESTED even an admin in the
    // meeting sees pendingApproval. An empty variant means no banner at all.
    const QList<Case> cases = {
        {"a member may join", base, GroupRole::Member, false, MeetingBannerVariant::joinable},
        {"an admin outside the meeting joins", base, GroupRole::Admin, false, MeetingBannerVariant::joinable},
        {"an admin who minimised it with requests", base, GroupRole::Admin, true, MeetingBannerVariant::adminMinimized},
        {"an owner without requests", with("queue", QJsonObject{{"joinRequests", 0}}), GroupRole::Owner, true,
         MeetingBannerVariant::joinable},
        {"an owner whose record has no queue", with("queue", QJsonValue()), GroupRole::Owner, true,
         MeetingBannerVariant::joinable},
        {"my request waits", with("me", QJsonObject{{"status", "REQUESTED"}}), GroupRole::Admin, true,
         MeetingBannerVariant::pendingApproval},
        {"removed from it", with("me", QJsonObject{{"status", "REMOVED"}}), GroupRole::Member, false, std::nullopt},
        {"an ended meeting", with("status", "ENDED"), GroupRole::Member, false, std::nullopt},
    };
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode("en"));
    for (const Case& c : cases) {
        // No join is running in these cases, so they are about the variant and the names; the
        // progress flag has its own checks after the loop.
        const auto config = meetingBannerConfigOf(groupWith(c.meeting, c.role), c.inMeeting, false, true);
        ASSERT_EQ(config.has_value(), c.variant.has_value()) << c.name;
        if (!config)
            continue;
        EXPECT_EQ(config->variant, *c.variant) << c.name;
        EXPECT_EQ(config->starterName, "Olive") << c.name;
        EXPECT_EQ(config->participantCount, 5) << c.name;
        ASSERT_EQ(config->participants.size(), 3) << c.name;
        EXPECT_EQ(config->participants.at(0).name, "Ann") << c.name;
        EXPECT_EQ(config->participants.at(1).name, "Ben") << c.name;
        EXPECT_EQ(config->participants.at(2).name, "Someone") << c.name;
    }
    EXPECT_EQ(meetingBannerConfigOf(groupWith(with("startedBy", QJsonValue()), GroupRole::Member), false, false, true)
                  ->starterName,
              "Someone");
    // A group without a meeting record gives no banner rather than an empty one.
    EXPECT_FALSE(meetingBannerConfigOf(GroupConversation(), false, false, true).has_value());
    // The progress flag only while a join runs without a recorded meeting id.
    EXPECT_TRUE(meetingBannerConfigOf(groupWith(base, GroupRole::Member), false, true, false)->progress);
    EXPECT_FALSE(meetingBannerConfigOf(groupWith(base, GroupRole::Member), false, true, true)->progress);
}

TEST(GroupChatCallRules, EveryMeetingNoticeCodeHasItsTextAndOthersNone)
{
    struct Case {
        const char* code;
        const char* en;
        const char* zh;
    };
    const QList<Case> cases = {
        {"MUTED_ALL", "Admin has muted everyone", "管理员已开启全员静音"},
        {"SPEAK_APPROVED", "Admin approved you to speak", "管理员已同意你发言"},
        {"SPEAK_INVITED", "An admin invited you to speak", "管理员邀请你发言"},
        {"SPEAK_REJECTED", "Your request to speak was declined", "管理员未同意你的发言申请"},
        {"JOIN_APPROVED", "Your request was approved. Tap Join meeting to enter.", "管理员已通过申请，请点击加入会议"},
        {"JOIN_REJECTED", "Your request to join was declined", "管理员未同意你加入会议"},
        {"MUTED", "An admin muted you", "管理员已将你静音"},
        {"REMOVED", "Removed from meeting", "已移出会议"},
        {"INVITED", "You were invited to a voice meeting", "你被邀请参加语音会议"},
    };
    // Each code is asked for in both languages one after the other, so a text kept from the first
    // lookup would fail on the second.
    for (const Case& c : cases) {
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode("en"));
        EXPECT_EQ(GroupChatCalls::meetingNoticeText(c.code), QString::fromUtf8(c.en)) << c.code;
        EXPECT_TRUE(isMeetingNoticeCode(c.code)) << c.code;
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode("zh"));
        EXPECT_EQ(GroupChatCalls::meetingNoticeText(c.code), QString::fromUtf8(c.zh)) << c.code;
    }
    // HAND_RAISED is an action that does arrive in meeting:me events, but it has no notice text
    // and so must give nothing.
    EXPECT_FALSE(GroupChatCalls::meetingNoticeText("HAND_RAISED").has_value());
    EXPECT_FALSE(isMeetingNoticeCode("muted_all")) << "codes arrive upper-cased";
    appLocaleNotifier().setValue(std::nullopt);
}

// ---------------------------------------------------------------- call events

TEST_F(GroupChatCallsTest, CallEventsKeepTheBannerOfThisGroupsRunningCall)
{
    // The second group exists so that events can name a real group that is not the one on the
    // page.
    const QString id = addGroup();
    const QString other = addGroup();
    openPage(id);
    EXPECT_FALSE(callBannerShown());
    const QJsonArray joined{QJsonObject{{"userId", aliceId}, {"status", "JOINED"}},
                            QJsonObject{{"userId", bobId}, {"status", "INVITED"}}};
    // Calls that are not this group's running group call show nothing.
    deliver("call:participant-invited", {{"call", callMap("p2p", id, "P2P", "ACTIVE", joined)}});
    deliver("call:participant-invited", {{"call", callMap("far", other, "SFU", "ACTIVE", joined)}});
    deliver("call:participant-invited", {{"call", callMap("gone", id, "SFU", "ENDED", joined)}});
    EXPECT_FALSE(shownCall().has_value());
    // An ignored event must not count as news. This time is what tells a detail refresh that began
    // earlier that it is out of date, so a foreign call setting it could make the page discard a
    // good refresh.
    EXPECT_FALSE(calls()->lastCallEventAt().has_value());

    // The server knows the call: the participants load it.
    const QString callId =
        seedCall(QJsonObject{{"conversationId", id}, {"participants", QJsonArray{QJsonObject{{"userId", bobId}}}}});
    deliver("call:participant-invited", {{"call", callMap(callId, id, "SFU", "", joined)}});
    ASSERT_TRUE(shownCall().has_value());
    EXPECT_EQ(shownCall()->id, callId);
    EXPECT_EQ(shownCall()->status, "RINGING");
    // Alice is JOINED and Bob INVITED in the event's list, so one participant counts.
    EXPECT_EQ(shownCall()->participantCount, 1);
    EXPECT_TRUE(calls()->lastCallEventAt().has_value());
    EXPECT_TRUE(callBannerShown());
    // The box grows by animation, so its target is compared and not the height it has at this
    // moment.
    EXPECT_EQ(calls()->callBannerSlot()->targetHeight(), calls()->callBanner()->sizeHint().height())
        << "the banner's box grows to it";
    // This list comes from the server's record, where Bob alone was seeded, and not from the
    // event, which names two people.
    ASSERT_TRUE(waitUntil([&] { return calls()->participants()->participants().size() == 1; }, kLong));
    EXPECT_EQ(calls()->callBanner()->actionButton()->text(), "Join");

    // While it runs, another invitation is ignored; a join of the running
    // call refreshes the participants and keeps the call.
    deliver("call:participant-invited", {{"call", callMap("second", id, "SFU", "ACTIVE", joined)}});
    EXPECT_EQ(shownCall()->id, callId);
    // Loads are counted from here: a join and a leave of the shown call add one each, and a leave
    // that names another call adds none, which makes loads + 2 at the end.
    const int loads = calls()->participants()->loadCount();
    deliver("call:participant-joined", {{"callId", callId}, {"call", callMap(callId, id, "SFU", "ACTIVE", joined)}});
    EXPECT_EQ(calls()->participants()->loadCount(), loads + 1);
    EXPECT_EQ(shownCall()->id, callId);
    // The event says ACTIVE, yet the status stays RINGING: for a call already shown the event is a
    // reason to reload the participants, not a new record of the call.
    EXPECT_EQ(shownCall()->status, "RINGING") << "the running call is not replaced";
    // The id comes as call_id here and as callId in the event before; both spellings are read.
    deliver("call:participant-left", {{"call_id", callId}});
    EXPECT_EQ(calls()->participants()->loadCount(), loads + 2);
    deliver("call:participant-left", {{"callId", "second"}});
    EXPECT_EQ(calls()->participants()->loadCount(), loads + 2);

    // Another call's end changes nothing; an end without ids ends it.
    deliver("call:ended", {{"callId", "second"}});
    EXPECT_TRUE(callBannerShown());
    // An end that names no call is taken to mean the one on show, while an end with a different
    // id, as above, is ignored.
    deliver("call:ended", QJsonObject{});
    EXPECT_FALSE(shownCall().has_value());
    EXPECT_FALSE(callBannerShown());
    EXPECT_EQ(calls()->callBannerSlot()->targetHeight(), 0);
    EXPECT_EQ(calls()->participants()->callId(), std::nullopt);

    // Without a call map, this group's call id refreshes the detail; another
    // group's does not.
    const int fetches = detailFetches(id);
    deliver("call:participant-invited", {{"call_id", "x"}, {"conversation_id", other}});
    EXPECT_EQ(detailFetches(id), fetches);
    deliver("call:participant-invited", {{"call_id", "x"}, {"conversation_id", id}});
    EXPECT_EQ(detailFetches(id), fetches + 1);
    // This payload is the bare call map without a "call" key, and its id is that of the call that
    // ended above: an earlier end does not keep a call from being shown again.
    deliver("call:incoming", callMap(callId, id, "SFU", "ACTIVE", joined));
    EXPECT_EQ(shownCall()->id, callId) << "an incoming group call shows";
}

TEST_F(GroupChatCallsTest, AnIncomingGroupCallOfThisGroupBringsTheBannerAndNothingElseDoes)
{
    const QString id = addGroup();
    const QString other = addGroup();
    openPage(id);
    const QJsonArray joined{QJsonObject{{"userId", bobId}, {"status", "JOINED"}},
                            QJsonObject{{"userId", aliceId}, {"status", "INVITED"}}};
    const QString callId = seedCall(QJsonObject{
        {"conversationId", id}, {"type", "VIDEO"}, {"participants", QJsonArray{QJsonObject{{"userId", bobId}}}}});
    // Another group's call, a one-to-one call and an unreadable payload.
    deliver("call:incoming", {{"call", callMap(callId, other, "SFU", "ACTIVE", joined)}});
    deliver("call:incoming", {{"call", callMap(callId, id, "P2P", "ACTIVE", joined)}});
    // Here participants is a string where a list belongs. The event has to be dropped as a whole,
    // not shown as a call with nobody in it.
    deliver("call:incoming", {{"call", QJsonObject{{"id", callId}, {"participants", "x"}}}});
    EXPECT_FALSE(shownCall().has_value());
    EXPECT_FALSE(callBannerShown());
    EXPECT_FALSE(calls()->lastCallEventAt().has_value());
    EXPECT_EQ(calls()->participants()->callId(), std::nullopt);

    // This group's call, connected 100 minutes ago by the clock the page runs on.
    QJsonObject call = callMap(callId, id, "SFU", "ACTIVE", joined);
    // Taken from the manual clock and not from the system, because the banner measures the running
    // time on the manual one, and a gap between the two would shift the expected text.
    const QDateTime wall = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock.wallNow()).count(), Qt::UTC);
    // 6000 seconds are 100 minutes, which the banner writes as "100:00": the minutes run on past
    // 59 and do not turn into hours.
    call.insert("connectedAt", wall.addSecs(-6000).toString(Qt::ISODateWithMs));
    deliver("call:incoming", {{"call", call}});
    ASSERT_TRUE(shownCall().has_value());
    EXPECT_EQ(shownCall()->id, callId);
    EXPECT_TRUE(calls()->lastCallEventAt().has_value()) << "applied with the touch";
    EXPECT_EQ(calls()->participants()->callId(), callId);
    ASSERT_TRUE(callBannerShown());
    OngoingGroupCallBanner* banner = calls()->callBanner();
    // The "1 participant" in the subtitle needs the participants loaded from the server, so the
    // single avatar is awaited before the text is read.
    ASSERT_TRUE(waitUntil([&] { return banner->avatarStack()->avatars().size() == 1; }, kLong));
    EXPECT_EQ(banner->title(), "Group video call");
    EXPECT_EQ(banner->subtitleText(), "1 participant · 100:00");
    // Nothing is settled between the advance and the check, so the ticker has to update the text
    // while the clock is being moved.
    clock.advance(std::chrono::seconds(2));
    EXPECT_EQ(banner->subtitleText(), "1 participant · 100:02") << "the ticker runs on the page's clock";

    // While it is shown, another incoming call of this group changes nothing.
    const QString second = seedCall(QJsonObject{{"conversationId", id}});
    deliver("call:incoming", {{"call", callMap(second, id, "SFU", "RINGING", joined)}});
    EXPECT_EQ(shownCall()->id, callId);
    EXPECT_EQ(calls()->participants()->callId(), callId);

    // Its end takes the banner down with its ticker.
    deliver("call:ended", {{"callId", callId}});
    EXPECT_FALSE(callBannerShown());
    // Hiding the banner is not enough; its ticker has to stop too, or it would go on firing for a
    // call that is over.
    EXPECT_FALSE(banner->ticking());
}

TEST_F(GroupChatCallsTest, WhenTheLastOneLeavesTheChatDropsTheRunningCallAndItsBanner)
{
    const QString id = addGroup();
    const QString callId =
        seedCall(QJsonObject{{"conversationId", id}, {"participants", QJsonArray{QJsonObject{{"userId", bobId}}}}});
    // The call was seeded before the page opened, so it is the group's detail that brings the
    // banner here and not an event.
    openPage(id);
    ASSERT_TRUE(callBannerShown());
    ASSERT_TRUE(waitUntil([&] { return calls()->participants()->participants().size() == 1; }, kLong));
    // The seed gave neither a connected time nor a type: the subtitle carries no running time, and
    // the title is that of a voice call.
    EXPECT_EQ(calls()->callBanner()->subtitleText(), "1 participant");
    EXPECT_EQ(calls()->callBanner()->title(), "Group voice call");

    // The server's record changes before the event is sent. The event makes the page load the
    // participants again, and in the other order it could still find Bob in the call.
    admin.call("POST", "/__admin/calls/" + callId,
               QJsonObject{{"participants", QJsonArray{QJsonObject{{"userId", bobId}, {"status", "LEFT"}}}}});
    deliver("call:participant-left", {{"callId", callId}});
    // No call:ended is delivered in this test; a participant list that comes back with nobody in
    // the call is enough to drop it.
    ASSERT_TRUE(waitUntil([&] { return !shownCall().has_value(); }, kLong));
    EXPECT_FALSE(callBannerShown());
    EXPECT_EQ(calls()->callBannerSlot()->targetHeight(), 0);
    EXPECT_EQ(calls()->participants()->callId(), std::nullopt);
}

TEST_F(GroupChatCallsTest, ADetailRefreshBegunBeforeACallEventNeverBringsBackTheOlderCall)
{
    const QString id = addGroup();
    const QString callId = seedCall(QJsonObject{{"conversationId", id}});
    openPage(id);
    ASSERT_TRUE(shownCall().has_value()) << "the first refresh brings the running call";
    EXPECT_EQ(shownCall()->id, callId);

    // Holding the answer for 600 ms leaves time for call:ended to overtake a refresh that began
    // before it.
    hold("GET", "/api/conversations/" + id, 600);
    auto refreshing = page->groupDetail()->refresh();
    // Without a refresh in flight at this point, the rest of the test would say nothing about the
    // order of the two.
    ASSERT_TRUE(page->groupDetail()->isRefreshing());
    // The event alone says that the call is over, and the server's record is left running. Both
    // refreshes therefore answer with the call; they differ in whether a call event arrived after
    // they began.
    deliver("call:ended", {{"callId", callId}});
    EXPECT_FALSE(shownCall().has_value());
    runTask(std::move(refreshing), kLong);
    settle();
    EXPECT_FALSE(shownCall().has_value()) << "the older answer still carried the call";

    // A refresh with no newer event hands its call on.
    runTask(page->groupDetail()->refresh(), kLong);
    // The call comes back, so the earlier end does not block it for good: it outweighs refreshes
    // older than itself and no others.
    ASSERT_TRUE(shownCall().has_value());
    EXPECT_EQ(shownCall()->id, callId);
}

// ---------------------------------------------------------------- call buttons

TEST_F(GroupChatCallsTest, TheCallButtonsFollowTheLockTheGuardAndThePickersClose)
{
    const QString id = addGroup();
    openPage(id);
    ConversationTopBar* bar = page->topBar();
    EXPECT_FALSE(bar->config().hideDivider);
    ASSERT_TRUE(bar->voiceCallButton()->isVisible());
    ASSERT_TRUE(bar->videoCallButton()->isVisible());

    // Another call runs: only the notice.
    inCallNotifier().setValue(true);
    // The flag is up, so the tap has to end in the notice before any picker is pushed.
    bar->voiceCallButton()->click();
    settle();
    EXPECT_TRUE(callPages().pickers.isEmpty());
    ASSERT_FALSE(toasts.shown.isEmpty());
    EXPECT_TRUE(toasts.shown.last().startsWith("You're already on a call"));
    inCallNotifier().setValue(false);

    // The voice picker's close refreshes the detail; the video picker's not.
    struct Case {
        const char* name;
        ChatSymbolButton* button;
        const char* type;
        int refreshes;
    };
    const QList<Case> cases = {{"voice", bar->voiceCallButton(), "AUDIO", 1},
                               {"video", bar->videoCallButton(), "VIDEO", 0}};
    for (const Case& c : cases) {
        // Read anew in each round, because the voice round has already raised the count by one
        // when the video round begins.
        const int before = page->groupDetail()->refreshCount();
        page->topBar()->findChild<ChatSymbolButton*>(c.button->objectName())->click();
        // The opener is waiting now and stays so until closeCallPage(), which keeps the page in
        // its opening state for the checks below.
        ASSERT_TRUE(waitUntil([&] { return !callPages().open.empty(); }, kLong)) << c.name;
        EXPECT_EQ(callPages().pickers.last().callType, c.type) << c.name;
        EXPECT_EQ(callPages().pickers.last().group->id, id) << c.name;
        EXPECT_TRUE(calls()->callOpening()) << c.name;
        // A second tap while it opens starts nothing.
        calls()->startVideoCall();
        EXPECT_EQ(callPages().open.size(), 1u) << c.name;
        closeCallPage();
        settle();
        EXPECT_FALSE(calls()->callOpening()) << c.name;
        EXPECT_EQ(page->groupDetail()->refreshCount(), before + c.refreshes) << c.name;
    }

    // A locked group shows no call buttons.
    admin.call("POST", "/__admin/chat/groups/" + id, QJsonObject{{"locked", true}});
    // The lock is made on the server and reaches the page by itself, so the test waits for the
    // page to know of it.
    ASSERT_TRUE(waitUntil([&] { return page->isLocked(); }, kLong));
    QCoreApplication::processEvents();
    EXPECT_FALSE(page->topBar()->voiceCallButton()->isVisible());
    EXPECT_FALSE(page->topBar()->videoCallButton()->isVisible());
    // Called directly, since the buttons are hidden. The rule has to hold in the method as well,
    // for a tap that was already under way when the lock came.
    runTask(calls()->startVoiceCall(), kLong);
    // The two are the pickers of the loop above.
    EXPECT_EQ(callPages().pickers.size(), 2) << "nothing starts while locked";
}

// One banner button has two outcomes. Without a session on this device it opens a page with the
// call's id; with one it passes the session and no id, so the call is not joined a second time.
TEST_F(GroupChatCallsTest, JoiningTheRunningCallOpensItsPageOrRestoresThisDevicesCall)
{
    const QString id = addGroup();
    const QString callId = seedCall(QJsonObject{{"conversationId", id}, {"type", "VIDEO"}});
    openPage(id);
    ASSERT_TRUE(callBannerShown());
    EXPECT_TRUE(page->topBar()->config().hideDivider) << "the banner follows the header directly";
    // The call buttons take no tap while the group's call runs.
    page->topBar()->voiceCallButton()->click();
    // Settled before the check, so that a picker pushed a moment later would still be seen.
    settle();
    EXPECT_TRUE(callPages().pickers.isEmpty());

    calls()->callBanner()->actionButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !callPages().pages.isEmpty(); }, kLong));
    // A reference into the list. The second page pushed further down may move the elements, so
    // args is not read after that point.
    const GroupCallStartArgs& args = callPages().pages.first();
    EXPECT_EQ(args.callId, callId);
    EXPECT_EQ(args.conversationId, id);
    EXPECT_EQ(args.callType, "VIDEO");
    EXPECT_TRUE(args.acceptOngoing) << "a running call is joined as it stands";
    EXPECT_FALSE(args.permissionsGranted) << "the call asks for its permissions itself";
    EXPECT_FALSE(args.session);
    EXPECT_TRUE(incoming->isAlreadyKnown(callId)) << "the call is answered here";
    EXPECT_FALSE(calls()->callBanner()->actionButton()->isEnabled()) << "busy while it opens";
    // Closing the call page refreshes the group once, so that the banner shows how the call stands
    // after the user was in it.
    const int refreshes = page->groupDetail()->refreshCount();
    closeCallPage();
    settle();
    EXPECT_EQ(page->groupDetail()->refreshCount(), refreshes + 1);

    // This device's running call of the group comes back instead.
    GroupCallArgs callArgs;
    callArgs.conversationId = id;
    // create() also makes the session the active one; nothing else has to be called for the banner
    // to find it. The call has default dependencies and is never started, as its conversation id
    // is all that matters here.
    auto session = ActiveGroupCallSession::create(QStringLiteral("VIDEO"), id, page->group(),
                                                  GroupCall::create(GroupCallDependencies(), callArgs));
    page->rebuild();
    EXPECT_EQ(calls()->callBanner()->actionButton()->text(), "Return");
    calls()->callBanner()->actionButton()->click();
    ASSERT_TRUE(waitUntil([&] { return callPages().pages.size() == 2; }, kLong));
    EXPECT_EQ(callPages().pages.last().session, session) << "restored, not joined again";
    EXPECT_FALSE(callPages().pages.last().callId);
    closeCallPage();
    // No dispose() is called: the status by itself is enough for the lookup to stop treating the
    // session as a running call.
    session->call()->setStatus(GroupCallStatus::ended);
    EXPECT_EQ(activeCallForConversation(id), nullptr) << "an ended session is no running call";
}

TEST_F(GroupChatCallsTest, JoinTappedTwiceQuicklyOpensOnePageWithoutTheGuard)
{
    const QString id = addGroup();
    const QString callId = seedCall(QJsonObject{{"conversationId", id}, {"type", "VIDEO"}});
    openPage(id);
    ASSERT_TRUE(callBannerShown());
    // Another call of this device runs: joining from the banner asks no guard.
    inCallNotifier().setValue(true);
    // The same banner widget is used throughout, since its busy state is what has to swallow the
    // further taps.
    OngoingGroupCallBanner* banner = calls()->callBanner();
    banner->actionButton()->click();
    // There are four taps in all: the button, the banner's own surface at (80, 12), the button
    // again, and the button once more after the page is open. Together they may open one page.
    QTest::mouseClick(banner, Qt::LeftButton, {}, QPoint(80, 12));
    banner->actionButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !callPages().pages.isEmpty(); }, kLong));
    banner->actionButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(callPages().pages.size(), 1);
    EXPECT_EQ(callPages().pages.first().callId, callId);
    EXPECT_TRUE(toasts.shown.isEmpty()) << "no already-on-a-call notice";
    EXPECT_TRUE(banner->config().busy);
    EXPECT_TRUE(banner->spinner()->isVisible());
    // The name stays "Join" while the spinner shows, so assistive technology can still tell what
    // the busy button is.
    EXPECT_EQ(banner->actionButton()->accessibleName(), "Join");
    closeCallPage();
    settle();
    EXPECT_FALSE(banner->config().busy);
    EXPECT_FALSE(banner->spinner()->isVisible());
    inCallNotifier().setValue(false);
}

// The page is not rebuilt in this test. The banner has to listen to the active session itself,
// because a session can begin or end with no event for the chat.
TEST_F(GroupChatCallsTest, TheBannerFollowsThisDevicesSessionOfTheCallByItself)
{
    const QString id = addGroup();
    seedCall(QJsonObject{{"conversationId", id}, {"type", "VIDEO"}});
    openPage(id);
    ASSERT_TRUE(callBannerShown());
    OngoingGroupCallBanner* banner = calls()->callBanner();
    EXPECT_FALSE(banner->config().inCall);

    // The session comes: Return and the in-call title without a rebuild of the page.
    GroupCallArgs callArgs;
    callArgs.conversationId = id;
    auto session = ActiveGroupCallSession::create(QStringLiteral("VIDEO"), id, page->group(),
                                                  GroupCall::create(GroupCallDependencies(), callArgs));
    // Read straight after create(), with no settling in between, so the banner must have updated
    // as the session was set.
    EXPECT_TRUE(banner->config().inCall);
    EXPECT_EQ(banner->title(), "You're in the call");
    EXPECT_EQ(banner->actionButton()->text(), "Return");
    // The language changes while the call runs: the banner has to translate the in-call texts and
    // not fall back to those of a call one could join.
    setLanguage("zh");
    EXPECT_EQ(banner->title(), QString::fromUtf8("你正在通话中"));
    EXPECT_EQ(banner->actionButton()->text(), QString::fromUtf8("返回"));
    setLanguage("en");

    // Its call ends: the session goes and Join is back.
    session->dispose();
    // The call on the server still runs, so the banner stays and offers to join again.
    EXPECT_FALSE(banner->config().inCall);
    EXPECT_EQ(banner->title(), "Group video call");
    EXPECT_EQ(banner->actionButton()->text(), "Join");

    // A session of another group is no call of this one.
    GroupCallArgs elsewhere;
    elsewhere.conversationId = QStringLiteral("another-group");
    auto foreign = ActiveGroupCallSession::create(QStringLiteral("AUDIO"), elsewhere.conversationId, page->group(),
                                                  GroupCall::create(GroupCallDependencies(), elsewhere));
    // The active session is matched by conversation id; one that belongs elsewhere must not turn
    // Join into Return here.
    EXPECT_FALSE(banner->config().inCall);
    foreign->dispose();
}

// ---------------------------------------------------------------- meetings

TEST_F(GroupChatCallsTest, MeetingNoticesToastAndAMeetingsEndMarksItsCardAndPinnedCopy)
{
    // Because the message is pinned, the page holds it in two lists, and the meeting's end has to
    // reach both copies. The duration of 5 is there to show that a notice without one leaves it
    // alone.
    const QJsonObject card{{"sender", bobId},
                           {"content", "meeting"},
                           {"pinned", true},
                           {"metadata", QJsonObject{{"kind", "meeting"}, {"status", "ONGOING"}, {"durationSec", 5}}}};
    const QString id = addGroup(QJsonObject{{"autoCheckin", false}}, QJsonArray{card});
    openPage(id);
    ASSERT_EQ(page->viewModel()->pinnedMessages().size(), 1);
    // The server gives the message its id, so it is read back from the page.
    const QString cardId = page->viewModel()->pinnedMessages().first()->id;

    const QString meetingId = seed({{"meetings", QJsonArray{QJsonObject{{"conversationId", id}}}}})
                                  .value("meetings")
                                  .toArray()
                                  .first()
                                  .toString();
    // The meeting was seeded after the page had opened, so a refresh is run to bring it into the
    // group before events about it are delivered.
    runTask(page->groupDetail()->refreshSettled(), kLong);
    ASSERT_TRUE(page->groupDetail()->group()->activeMeeting.has_value());

    toasts.shown.clear();
    // The action comes in lower case and still gives its text: it is upper-cased before the
    // lookup, which by itself knows upper-case codes alone.
    deliver("meeting:me", {{"conversationId", id}, {"meetingId", meetingId}, {"action", "speak_approved"}});
    deliver("meeting:me", {{"conversationId", id}, {"meetingId", meetingId}, {"action", "HAND_RAISED"}});
    // MUTED does have a text, so it is the foreign meeting id that must keep this notice away.
    deliver("meeting:me", {{"conversationId", id}, {"meetingId", "another"}, {"action", "MUTED"}});
    // The owner is not silenced by mute-all and gets no notice of it.
    deliver("meeting:muted-all", {{"conversationId", id}, {"meetingId", meetingId}});
    setLanguage("zh");
    deliver("meeting:me", {{"conversationId", id}, {"meetingId", meetingId}, {"action", "INVITED"}});
    setLanguage("en");
    // Five events leave two toasts, in the order they came. The second is Chinese because the text
    // is chosen when the event arrives, and the return to English does not change it afterwards.
    EXPECT_EQ(toasts.shown, (QStringList{"Admin approved you to speak", "你被邀请参加语音会议"}));

    deliver("meeting:ended",
            {{"conversationId", id}, {"meetingId", meetingId}, {"messageId", cardId}, {"participantCount", 3}});
    EXPECT_FALSE(page->groupDetail()->group()->activeMeeting.has_value());
    // Returns an empty object when the card is not in the list, so a lost card fails the status
    // check below instead of passing unnoticed.
    const auto metadataOf = [&](const QList<ChatMessage>& list) {
        for (const ChatMessage& m : list) {
            if (m->id == cardId)
                return m->metadata().value_or(QJsonObject());
        }
        return QJsonObject();
    };
    for (const QJsonObject& metadata :
         {metadataOf(page->viewModel()->messages()), metadataOf(page->viewModel()->pinnedMessages())}) {
        EXPECT_EQ(metadata.value("status").toString(), "ENDED");
        EXPECT_EQ(metadata.value("participantCount").toInt(), 3);
        EXPECT_EQ(metadata.value("durationSec").toInt(), 5) << "a notice without a duration keeps the old one";
        EXPECT_EQ(metadata.value("kind").toString(), "meeting");
    }
    // An end without a message id, or of an unknown message, changes nothing.
    int changes = 0;
    // The connection is kept so that it can be cut again below: the lambda refers to the local
    // counter, which must not be touched after the test has returned.
    const QMetaObject::Connection counting =
        QObject::connect(page->viewModel().get(), &ViewModelBase::changed, [&] { ++changes; });
    page->viewModel()->markMeetingEnded(QString(), 1, 1);
    page->viewModel()->markMeetingEnded("unknown", 1, 1);
    QObject::disconnect(counting);
    // Neither call may even announce a change, since each announcement would make the page rebuild
    // for nothing.
    EXPECT_EQ(changes, 0);
}

TEST_F(GroupChatCallsTest, AMeetingCardsJoinShowsThatCardBusyThenReturnsToTheRoom)
{
    const QString id = addGroup();
    const QString meetingId = seed({{"meetings", QJsonArray{QJsonObject{{"conversationId", id}}}}})
                                  .value("meetings")
                                  .toArray()
                                  .first()
                                  .toString();
    openPage(id);
    // A message with nothing but an id is enough, as the id is all the page keeps in order to mark
    // the card as busy.
    ChatMessage::Fields card;
    card.id = "card-7";
    const ChatMessage message(card);
    // This is a snapshot: its flags do not follow the page. The test therefore asks for a new one
    // after each step instead of reading this one again.
    GroupEventScreen events = calls()->meetingEventScreen(true);
    EXPECT_FALSE(events.meetingSessionActive);
    EXPECT_FALSE(events.joiningMeeting);
    // Keeps the join on its way for 500 ms, long enough to look at the card while it is busy.
    hold("POST", "/api/meetings/" + meetingId + "/join", 500);
    events.joinMeeting(message);
    // Checked with no wait after the tap: the flag goes up before the first request, so a second
    // tap has no gap to slip through.
    ASSERT_TRUE(calls()->joiningMeeting());
    const GroupEventScreen busy = calls()->meetingEventScreen(true);
    EXPECT_TRUE(busy.joiningMeeting);
    EXPECT_EQ(busy.joiningMessageId, "card-7") << "the card that started the join shows it";
    ASSERT_TRUE(waitUntil([&] { return rooms.size() == 1; }, kLong));
    settle();
    const GroupEventScreen joined = calls()->meetingEventScreen(true);
    EXPECT_TRUE(joined.meetingSessionActive);
    EXPECT_FALSE(joined.joiningMeeting);
    // The card's id goes together with the flag; left behind, it would still name a card for a
    // join that is over.
    EXPECT_FALSE(joined.joiningMessageId.has_value());
    // Return on the card opens the room again without another join.
    joined.returnToMeeting(message);
    settle();
    // Two openings against one join request show that Return uses the meeting already joined.
    EXPECT_EQ(rooms.size(), 2);
    EXPECT_EQ(requestCount("POST", "/api/meetings/" + meetingId + "/join"), 1);
}

TEST_F(GroupChatCallsTest, TheMeetingBannerJoinsOpensTheRoomOrWaitsForApproval)
{
    const QString id = addGroup();
    const QString meetingId =
        seed({{"meetings", QJsonArray{QJsonObject{{"conversationId", id},
                                                  {"startedBy", QJsonObject{{"displayName", "Bob"}}},
                                                  {"participantCount", 2}}}}})
            .value("meetings")
            .toArray()
            .first()
            .toString();
    openPage(id);
    ASSERT_TRUE(meetingBannerShown());
    EXPECT_EQ(calls()->meetingBanner()->titleLabel()->text(), "Voice meeting in progress");
    // The name and the count come from the seeded record, not from anyone having joined: nobody is
    // in the room at this point.
    EXPECT_EQ(calls()->meetingBanner()->detailLabel()->text(), "Started by Bob · 2 participants");
    EXPECT_EQ(calls()->meetingBanner()->actionButton()->text(), "Join");
    // A voice meeting of the group holds the call buttons back.
    page->topBar()->voiceCallButton()->click();
    // The tap is given time to take effect, so that the empty picker list means the tap was
    // refused and not merely late.
    settle();
    EXPECT_TRUE(callPages().pickers.isEmpty());

    calls()->meetingBanner()->actionButton()->click();
    EXPECT_TRUE(calls()->joiningMeeting());
    EXPECT_FALSE(calls()->joiningMessageId().has_value()) << "a banner's join names no card";
    // Disabled and loading at once: the first stops a second tap, the second shows that this very
    // button started the join.
    EXPECT_FALSE(calls()->meetingBanner()->actionButton()->isEnabled());
    EXPECT_TRUE(calls()->meetingBanner()->actionButton()->isLoading()) << "the banner's own join spins there";
    ASSERT_TRUE(waitUntil([&] { return !rooms.isEmpty(); }, kLong));
    settle();
    EXPECT_EQ(rooms.first()->meetingId(), meetingId);
    EXPECT_FALSE(calls()->joiningMeeting());
    // The same button changes its role once the device is in the meeting, and the next click has
    // to open the room without asking the server again.
    EXPECT_EQ(calls()->meetingBanner()->actionButton()->text(), "Return to meeting");
    // Back in the meeting: the room opens again without a join.
    calls()->meetingBanner()->actionButton()->click();
    settle();
    EXPECT_EQ(rooms.size(), 2);
    EXPECT_EQ(requestCount("POST", "/api/meetings/" + meetingId + "/join"), 1);
}

// The joining flag has to come down however the join ends. If an exception left it up, the banner
// and the cards would stay busy and no further join could start.
TEST_F(GroupChatCallsTest, AJoinThatThrowsClearsTheJoiningFlagAndTheNextJoinOpensTheRoom)
{
    const QString id = addGroup();
    const QString meetingId = seed({{"meetings", QJsonArray{QJsonObject{{"conversationId", id}}}}})
                                  .value("meetings")
                                  .toArray()
                                  .first()
                                  .toString();
    openPage(id);
    ASSERT_TRUE(meetingBannerShown());
    // The room page fails to open once: the join throws after the server took it.
    bool failedOnce = false;
    // Replaces the recording opener from SetUp(). It refers to a local variable, which is fine
    // because TearDown() clears the opener before it could be called again.
    setVoiceMeetingRoomOpener([this, &failedOnce](std::shared_ptr<VoiceMeeting> meeting) {
        if (!failedOnce) {
            failedOnce = true;
            throw std::runtime_error("the room page could not be built");
        }
        rooms << meeting;
    });
    // runTask() passes the exception on from the coroutine, so the failure of the opener is seen
    // here after it has travelled through the whole join.
    EXPECT_THROW(runTask(calls()->requestJoinMeeting(QStringLiteral("card-3")), kLong), std::runtime_error);
    EXPECT_TRUE(failedOnce);
    EXPECT_FALSE(calls()->joiningMeeting());
    EXPECT_FALSE(calls()->joiningMessageId().has_value());
    EXPECT_FALSE(calls()->meetingEventScreen(true).joiningMeeting) << "no card stays busy";
    EXPECT_TRUE(calls()->meetingBanner()->actionButton()->isEnabled());

    // The next Join works: the banner's opens the room.
    calls()->meetingBanner()->actionButton()->click();
    // The opener records from its second call on, so one entry shows that the retry reached the
    // room.
    ASSERT_TRUE(waitUntil([&] { return rooms.size() == 1; }, kLong));
    settle();
    EXPECT_EQ(rooms.first()->meetingId(), meetingId);
    EXPECT_FALSE(calls()->joiningMeeting());
}

TEST_F(GroupChatCallsTest, AMembersJoinWaitsForApprovalAndTheApprovalIsToasted)
{
    // Bob owns this group: Alice, whose page it is, is a member.
    const QString id = world
                           .addConversation(QJsonObject{{"type", "GROUP"},
                                                        {"name", "Weekend hikers"},
                                                        {"members", QJsonArray{bobId, aliceId}},
                                                        {"owner", bobId},
                                                        {"settings", QJsonObject{{"autoCheckin", false}}}})
                           .id;
    // With the join mode APPROVAL a member's join is a request: it succeeds without opening a
    // room, and an admin decides on it.
    const QString meetingId =
        seed({{"meetings", QJsonArray{QJsonObject{{"conversationId", id}, {"joinMode", "APPROVAL"}}}}})
            .value("meetings")
            .toArray()
            .first()
            .toString();
    openPage(id);
    ASSERT_TRUE(meetingBannerShown());
    toasts.shown.clear();
    // The task ends once the request has been sent, not when it is approved, so the joining flag
    // is down again while the answer is still awaited.
    runTask(calls()->joinMeeting(std::nullopt), kLong);
    EXPECT_EQ(toasts.shown, QStringList{"Join request sent, waiting for admin approval"});
    EXPECT_TRUE(rooms.isEmpty());
    EXPECT_FALSE(calls()->joiningMeeting());
    // Asked already: another Join sends nothing.
    runTask(calls()->requestJoinMeeting(std::nullopt), kLong);
    // One request after two calls: while the first waits for approval, the second is stopped on
    // this device.
    EXPECT_EQ(requestCount("POST", "/api/meetings/" + meetingId + "/join"), 1);

    toasts.shown.clear();
    // The owner approves through his own client, so the notice has to come to Alice's page over
    // her socket, which is why it is awaited and not read at once.
    runTask(bob->api->reviewJoinRequest(meetingId, aliceId, ReviewDecision{true}), kLong);
    ASSERT_TRUE(waitUntil([&] { return !toasts.shown.isEmpty(); }, kLong));
    EXPECT_EQ(toasts.shown.first(), "Your request was approved. Tap Join meeting to enter.");
    settle();

    // A second meeting's join while this one runs is refused in the toast.
    hold("POST", "/api/meetings/" + meetingId + "/join", 800);
    // Left running on purpose: its answer is held for 800 ms, and the other meeting's join below
    // has to meet it on the way.
    auto joining = calls()->joinMeeting(QStringLiteral("card-1"));
    EXPECT_EQ(calls()->joiningMessageId(), "card-1") << "the card shows itself busy";
    EXPECT_EQ(runTask(page->groupDetail()->joinMeeting("another-meeting"), kLong).status,
              VoiceMeetingLaunchStatus::failed);
    runTask(std::move(joining), kLong);
    // The refused join has not disturbed the first one, which still ends in its room.
    ASSERT_EQ(rooms.size(), 1);
    EXPECT_EQ(rooms.first()->meetingId(), meetingId);
    EXPECT_FALSE(calls()->joiningMessageId().has_value());
}

// Builds GroupChatCalls on a bare host without the chat page, so that the test can decide whether
// the chat counts as the current route. The detail joins the meeting in either case; the route
// decides whether the room may be pushed over what the user is looking at.
TEST_F(GroupChatCallsTest, TheRoomOpensOnlyWhileTheChatIsTheCurrentRoute)
{
    const QString id = addGroup();
    const QString meetingId = seed({{"meetings", QJsonArray{QJsonObject{{"conversationId", id}}}}})
                                  .value("meetings")
                                  .toArray()
                                  .first()
                                  .toString();
    GroupConversation::Fields f;
    f.id = id;
    GroupDetailServices services;
    services.groups = std::make_shared<GroupRepository>(alice->api, alice->http, alice->store);
    services.meetings = std::make_shared<MeetingRepository>(alice->api);
    services.socket = alice->socket;
    auto detail = std::make_shared<GroupDetailViewModel>(GroupConversation(f), std::move(services));
    // The detail has to know the group's running meeting before it can be joined.
    runTask(detail->ensureLoaded(), kLong);
    bool current = false;
    GroupChatCallsHost host;
    host.page = window.get();
    host.group = [detail] { return detail->group(); };
    // Refers to the local flag, so that changing it takes effect on the next question without
    // rebuilding the host.
    host.isCurrentRoute = [&current] { return current; };
    host.rebuild = [] {};
    GroupChatCallsServices callServices;
    callServices.socket = alice->socket;
    callServices.api = alice->api;
    callServices.clock = &clock;
    auto* chatCalls = new GroupChatCalls(std::move(host), detail, nullptr, std::move(callServices));

    // A join made while another page covers the chat opens no room, nor does
    // the controller's later request; on top again, it does.
    runTask(chatCalls->requestJoinMeeting(std::nullopt), kLong);
    // The join itself went through; opening the room is the one part that was held back.
    ASSERT_NE(detail->liveMeeting(), nullptr);
    EXPECT_EQ(detail->liveMeeting()->meetingId(), meetingId);
    detail->liveMeeting()->requestRoom();
    settle();
    EXPECT_TRUE(rooms.isEmpty());
    current = true;
    // Becoming current again opens nothing by itself. The requests refused earlier are not made up
    // for, so this new one gives exactly one room.
    detail->liveMeeting()->requestRoom();
    settle();
    ASSERT_EQ(rooms.size(), 1);
    // Without the chat's callback the controller stream opens it, under the
    // same rule.
    chatCalls->dispose();
    // Made after the first instance is disposed, so that two listeners cannot both open the room.
    // Its services are empty, because this part needs neither the socket nor the API.
    auto* streamOnly = new GroupChatCalls(GroupChatCallsHost{window.get(), [detail] { return detail->group(); },
                                                             std::nullopt, [&current] { return current; }, [] {}},
                                          detail, nullptr, GroupChatCallsServices{});
    // Removes the callback and leaves the controller's stream as the one path that can open the
    // room.
    detail->setMeetingCallback(nullptr);
    current = false;
    detail->showMeetingRoom();
    EXPECT_EQ(rooms.size(), 1);
    current = true;
    detail->showMeetingRoom();
    EXPECT_EQ(rooms.size(), 2);
    // Both instances are disposed before they are deleted, and the detail they listen to goes
    // last.
    streamOnly->dispose();
    delete streamOnly;
    delete chatCalls;
    detail->dispose();
    settle();
}

// ---------------------------------------------------------------- check-in and resume

TEST_F(GroupChatCallsTest, TheCheckInAfterOpeningShowsItsDialogOnlyWhenARecordComesBack)
{
    struct Case {
        const char* name;
        bool automatic;
        bool dialog;
    };
    // The two groups differ in this one setting, so the dialog and the request can be put down to
    // it.
    for (const Case& c : {Case{"due", true, true}, Case{"no automatic check-in", false, false}}) {
        const QString id = addGroup(QJsonObject{{"autoCheckin", c.automatic}});
        // Not settled here, because with the check-in due the test waits for the dialog itself.
        openPage(id, false);
        const QString checkIns = "/api/groups/" + id + "/checkins";
        if (c.dialog) {
            ASSERT_TRUE(waitUntil([&] { return window->findChild<CheckInSuccessDialog*>() != nullptr; }, kLong))
                << c.name;
            CheckInSuccessDialog* dialog = window->findChild<CheckInSuccessDialog*>();
            auto* title = dialog->findChild<QLabel*>("checkInDialogTitle");
            ASSERT_NE(title, nullptr);
            EXPECT_EQ(title->text(), "Check-in successful");
            // The month comes after the dialog's first frame.
            EXPECT_TRUE(waitUntil([&] { return dialog->findChild<CheckInMonthHeader*>() != nullptr; }, kLong));
            save("check_in_dialog");
            dialog->close();
            settle();
            // Deleted outright, because findChild() in the next round would find a dialog that is
            // closed but still a child of the window, and would take it for a new one.
            delete dialog;
        } else {
            settle();
            QCoreApplication::processEvents();
            EXPECT_EQ(window->findChild<CheckInSuccessDialog*>(), nullptr) << c.name;
        }
        // The count on the server's side shows that the case without a dialog sent no check-in,
        // rather than sending one and hiding the result.
        EXPECT_EQ(requestCount("POST", checkIns), c.dialog ? 1 : 0) << c.name;
        // The next round opens its own page; this one would otherwise stay beside it in the
        // layout.
        delete page.data();
        settle();
    }
}

// Kept in a static because the presenter below is a free function. The test sets it to 0 before
// use.
int& checkInsShown()
{
    static int count = 0;
    return count;
}

// Stands in for the dialog: it counts and returns at once, so nothing is left open that would
// cover the page or wait for a click.
QCoro::Task<void> countCheckIn(const QObject*, QString, GroupCheckInRecord, std::shared_ptr<GroupDetailViewModel>)
{
    ++checkInsShown();
    co_return;
}

TEST_F(GroupChatCallsTest, ResumingRunsTheDayCheck)
{
    checkInsShown() = 0;
    // Set before the page opens, because the opening already runs the first check-in and presents
    // its result.
    setCheckInResultPresenter(&countCheckIn);
    const QString id = addGroup(QJsonObject{{"autoCheckin", true}});
    openPage(id);
    EXPECT_EQ(checkInsShown(), 1);
    const QString status = "/api/groups/" + id + "/checkins/me";
    // Read after the opening has settled, so that the loads belonging to the opening are not
    // counted as caused by the change of state.
    const int reads = requestCount("GET", status);
    lifecycle.setState(AppLifecycleState::Paused);
    settle();
    EXPECT_EQ(requestCount("GET", status), reads) << "leaving the foreground checks nothing";
    const int refreshes = requestCount("GET", "/api/conversations/" + id);
    // Resuming refreshes the group and checks the day. The manual clock has not moved to another
    // day, so the status is not loaded again and no second check-in is sent.
    lifecycle.setState(AppLifecycleState::Resumed);
    settle();
    EXPECT_EQ(requestCount("GET", "/api/conversations/" + id), refreshes + 1) << "resuming refreshes the group";
    EXPECT_EQ(requestCount("GET", status), reads) << "the day is still current: no status reload";
    EXPECT_EQ(requestCount("POST", "/api/groups/" + id + "/checkins"), 1) << "checked in already today";
    EXPECT_EQ(checkInsShown(), 1) << "the day check shows no dialog";
}

// ---------------------------------------------------------------- screenshots

TEST_F(GroupChatCallsTest, ScreenshotsOfTheBannersAndTheDisabledCallButtons)
{
    const QString id = addGroup();
    // Both users are in the call, so the banner is drawn with more than one avatar.
    const QJsonArray both{QJsonObject{{"userId", aliceId}}, QJsonObject{{"userId", bobId}}};
    seedCall(QJsonObject{{"conversationId", id}, {"participants", both}});
    const QJsonObject meeting{{"conversationId", id},
                              {"startedBy", QJsonObject{{"displayName", "Bob"}}},
                              {"participantCount", 2},
                              {"participants", QJsonArray{QJsonObject{{"displayName", "Bob"}}}}};
    seed(QJsonObject{{"meetings", QJsonArray{meeting}}});
    // Another call runs: the call buttons take the disabled colour.
    inCallNotifier().setValue(true);
    // The banner's box grows on this clock; the renders show it grown.
    auto animation = std::make_shared<ManualAnimationClock>();
    // With a clock moved by hand each picture is taken at the same point of the animation, however
    // fast the machine is.
    setAppAnimationClock(animation);
    for (const char* language : {"en", "zh"}) {
        for (const Brightness theme : {Brightness::Light, Brightness::Dark}) {
            setLanguage(language);
            applyAppTheme(theme);
            // The page is opened anew for each of the four combinations, so it is built in that
            // language and theme and not switched over to them.
            openPage(id);
            ASSERT_TRUE(callBannerShown());
            ASSERT_TRUE(meetingBannerShown());
            const QString name = QString::fromLatin1(language) + (theme == Brightness::Dark ? "_dark" : "_light");
            // Carries the growing banners forward by 250 ms; a grab before this would show their
            // boxes still partly closed.
            animation->advance(250);
            save("banners_" + name);
            delete page.data();
            settle();
        }
    }
    // The clock is app-wide, so it is put back before anything else is drawn; otherwise later
    // animations would stand still.
    setAppAnimationClock(nullptr);
    applyAppTheme(Brightness::Light);
    setLanguage("en");
    // The variants of the meeting banner, drawn on their own.
    for (const auto& [variant, label] : {std::pair{MeetingBannerVariant::joinable, "joinable"},
                                         std::pair{MeetingBannerVariant::pendingApproval, "pending"},
                                         std::pair{MeetingBannerVariant::adminMinimized, "admin"}}) {
        MeetingInProgressBannerConfig config;
        config.variant = variant;
        config.starterName = "Bob";
        config.participantCount = 3;
        config.joinRequestCount = 2;
        // The admin variant belongs to somebody who is in the meeting and has minimised it, so the
        // flag is set for that variant alone.
        config.inMeeting = variant == MeetingBannerVariant::adminMinimized;
        MeetingInProgressBanner banner(config);
        banner.resize(640, banner.sizeHint().height());
        // While approval is awaited there is nothing to tap; the other two variants keep their
        // button enabled.
        EXPECT_EQ(banner.actionButton()->isEnabled(), variant != MeetingBannerVariant::pendingApproval) << label;
        banner.grab().save(screenshotFolder() + "/group_chat_calls_meeting_" + label + ".png");
    }
}

}  // namespace
