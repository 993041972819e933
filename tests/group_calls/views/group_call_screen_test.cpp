// The group call page between real clients on the reference server, Alice's
// and Bob's rooms on the test SFU inside the test network namespace, every
// timer on the manual clock: the header's status, the end and its toast,
// the back gesture, the floating window and its restore, the permission
// dialogs, the invitation's refusals, the end texts, and the page's renders.

#include "lib/group_calls/views/group_call_screen.h"

#include "lib/app/app_lifecycle.h"
#include "lib/app/app_localizations.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_dialog.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/service_locator.h"
#include "lib/calls/call_slot_hooks.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/calls/views/call_control_button.h"
#include "lib/group_calls/group_call_add_people.h"
#include "lib/group_calls/group_call_pip.h"
#include "lib/group_calls/views/floating_group_call_window.h"
#include "lib/group_calls/views/group_call_add_people_sheet.h"
#include "lib/group_calls/views/group_call_body.h"
#include "lib/group_calls/views/group_call_header.h"
#include "lib/group_calls/views/group_calls_routes.h"
#include "lib/transport/repositories/group_repository.h"
#include "tests/group_calls/group_call_fixture.h"
#include "tests/support/screen_support.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace quillo::testing {
namespace {

using S = GroupCallStatus;

// The confirmations asked, answered as the test says.
class AnsweringDialogs : public DialogHooks {
public:
    // The answer is read when the question is asked, so a test sets it before the gesture that
    // leads to the dialog. The request is stored whole for checks of its texts and style.
    QCoro::Task<bool> confirm(ConfirmDialogRequest request) override
    {
        asked.append(request);
        co_return answer;
    }
    // Information dialogs finish at once and leave no trace; the size of asked counts
    // confirmations alone.
    QCoro::Task<void> inform(InfoDialogRequest) override { co_return; }
    QList<ConfirmDialogRequest> asked;
    // False is the Cancel button, so a test that sets nothing keeps its call.
    bool answer = false;
};

// Puts a GroupCallScreen into a router inside a real window, with confirmations, toasts, app
// lifecycle and clock all scripted. Calls still go through the server; tests open a page with
// open(), wait for a status, then move the manual clock.
class GroupCallScreenTest : public GroupCallTest {
protected:
    void SetUp() override
    {
        GroupCallTest::SetUp();
        // A non-owning pointer to the fixture's clock; TearDown clears it before that clock is
        // destroyed.
        setAppClock(std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock));
        setWallAhead(0s);
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        applyAppTheme(Brightness::Light);
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(&toasts);
        setDialogHooks(&dialogs);
        registerGroupCallSlot();
        inCallNotifier().setValue(false);
        auto& locator = ServiceLocator::instance();
        locator.registerSingleton<GroupRepository>(
            std::make_shared<GroupRepository>(alice->api, alice->http, alice->store));
        pip = std::make_shared<PipController>();
        locator.registerSingleton<PipController>(pip);
        // From here on the app's lifecycle state is whatever a test sets on the scripted source,
        // until TearDown stops following it.
        appLifecycle().follow(&lifecycle);
        // The router is a child of a plain window, and the lookups for dialogs and the floating
        // window search that whole window, so overlays outside the page are found too.
        window = std::make_unique<QWidget>();
        window->resize(420, 860);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        router = new AppRouter(window.get());
        router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
        layout->addWidget(router);
        router->go(QStringLiteral("/chats"));
        window->show();
        installGroupCallsRoutes(*router);
    }

    // The order matters: pages go first, then any session that outlived them, and only then the
    // hooks and services they may still call while shutting down.
    void TearDown() override
    {
        setDialogHooks(nullptr);
        window.reset();
        settle();
        // A minimised call lives on without its page, and a test that stopped early can leave one
        // behind. The session is global, so it would otherwise reach the next test.
        if (const auto left = activeGroupCallSession())
            left->dispose();
        settle();
        setGroupCallPageOpener({});
        setGroupCallPickerOpener({});
        setGroupCallOverlayHost(nullptr);
        callSlotHooks() = CallSlotHooks();
        inCallNotifier().setValue(false);
        appLifecycle().stopFollowing(&lifecycle);
        auto& locator = ServiceLocator::instance();
        locator.unregister<PipController>();
        locator.unregister<GroupRepository>();
        ToastController::instance().setPresenter(nullptr);
        ToastController::instance().resetForTesting();
        setAppClock(nullptr);
        applyAppTheme(Brightness::Light);
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        GroupCallTest::TearDown();
    }

    // Describes a call to the fixture's group, or to the given conversation, as if the permissions
    // had been granted already. The invitees fill both participants and inviteeIds; Alice isn't in
    // either unless the caller names her.
    GroupCallStartArgs startArgs(const QStringList& invitees, const QString& type = QStringLiteral("AUDIO"),
                                 std::optional<QString> conversation = std::nullopt)
    {
        GroupConversation::Fields group;
        group.id = conversation.value_or(groupId);
        group.name = QStringLiteral("Team");
        group.avatarUrl = QStringLiteral("https://example.test/team.png");
        GroupCallStartArgs args;
        args.group = GroupConversation(group);
        args.conversationId = group.id;
        args.callType = type;
        args.permissionsGranted = true;
        for (const QString& id : invitees) {
            args.participants.append(summaryOf(id));
            args.inviteeIds.insert(id);
        }
        return args;
    }
    // The page belongs to the router once pushed and can be deleted during the test, which is why
    // callers hold it in a QPointer. The push's task is kept in pushes for the length of the test.
    GroupCallScreen* open(GroupSide& side, GroupCallStartArgs args)
    {
        auto* page = new GroupCallScreen(std::move(args), side.deps());
        pushes.push_back(router->pushPage(page));
        return page;
    }
    // Gives a side a call of its own with no page around it. Callers wait for the effect of the
    // join and don't count on it being done at return.
    std::shared_ptr<GroupCall> joinAs(GroupSide& side, const QString& callId)
    {
        auto call = groupCall(side);
        start(call->join(callId, false, true));
        return call;
    }
    // Reads the text on the label, participant count included, while header()->args().statusText
    // holds the status part alone.
    static QString headerLine(GroupCallScreen* page) { return page->header()->statusLabel()->text(); }
    // A hidden overlay counts as closed, even if it hasn't been deleted yet. isVisible() is also
    // false under a hidden parent, so this relies on SetUp having shown the window.
    AppDialogOverlay* dialog() const
    {
        for (auto* overlay : window->findChildren<AppDialogOverlay*>()) {
            if (overlay->isVisible())
                return overlay;
        }
        return nullptr;
    }
    // Null both when no dialog is up and when it has no button of that name, so tests check the
    // result before they click.
    QAbstractButton* dialogButton(const char* name) const
    {
        AppDialogOverlay* shown = dialog();
        return shown ? shown->findChild<QAbstractButton*>(QString::fromLatin1(name)) : nullptr;
    }
    // Doesn't look at visibility: a window waiting for its deferred deletion is still found, so
    // call drop() before expecting null.
    FloatingGroupCallWindow* floating() const { return window->findChild<FloatingGroupCallWindow*>(); }
    // processEvents() doesn't run deleteLater() deletions when no event loop is running, so they
    // are sent by hand. Checks that a page or window is gone need this first.
    static void drop() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // Runs the manual clock in steps until the condition holds.
    bool advanceUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s)
    {
        // The limit is manual clock time, not waiting time: 10 s means up to 100 steps of 100 ms.
        // The condition is tested before each step and once more at the end, so one that already
        // holds moves the clock not at all.
        for (std::chrono::milliseconds done(0); done < limit; done += 100ms) {
            if (condition())
                return true;
            advance(100ms);
            QCoreApplication::processEvents();
        }
        return condition();
    }
    // Writes four images per name, each theme in each language; "ringing" gives
    // group_call_screen_ringing_light_en.png and three more. It delivers events but never advances
    // the clock, so a page with a running timer stays as it was, and it ends on light and English
    // again.
    void shoot(QWidget* what, const QString& name)
    {
        for (const Brightness theme : {Brightness::Light, Brightness::Dark}) {
            for (const char* language : {"en", "zh"}) {
                applyAppTheme(theme);
                appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(language)));
                QCoreApplication::processEvents();
                const QString file =
                    screenshotFolder() +
                    QStringLiteral("/group_call_screen_%1_%2_%3.png")
                        .arg(name, theme == Brightness::Light ? QStringLiteral("light") : QStringLiteral("dark"),
                             QString::fromLatin1(language));
                EXPECT_TRUE(what->grab().toImage().save(file)) << file.toStdString();
            }
        }
        applyAppTheme(Brightness::Light);
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        QCoreApplication::processEvents();
    }

    RecordingToasts toasts;
    AnsweringDialogs dialogs;
    std::shared_ptr<PipController> pip;
    ScriptedLifecycleSource lifecycle;
    std::unique_ptr<QWidget> window;
    // Owned by the window, so it dangles once TearDown has reset that.
    AppRouter* router = nullptr;
    std::vector<QCoro::Task<QVariant>> pushes;
};

// Four people in Alice's call: Bob with his room on the SFU, Carol and Dan
// through the server alone.
TEST_F(GroupCallScreenTest, TheHeaderFollowsTheCallBackMinimisesAndTheWindowRestoresTheSession)
{
    // The fixture's own group isn't used here: a fourth member is needed, so the test makes its
    // own group and passes its id to startArgs.
    const QString danId = world.addUsers({QStringLiteral("Dan")}).value(0);
    ChatClient& dan = addClient(danId);
    const QString team = world
                             .addConversation(QJsonObject{{"type", "GROUP"},
                                                          {"name", "Team"},
                                                          {"members", QJsonArray{aliceId, bobId, carolId, danId}},
                                                          {"owner", aliceId}})
                             .id;
    connect(*alice);
    connect(*bob);
    connect(*carol);
    connect(dan);
    QPointer<GroupCallScreen> page = open(*aliceSide, startArgs({bobId, carolId, danId}, "AUDIO", team));
    ASSERT_TRUE(waitFor([&] { return page->call() && page->call()->status() == S::ringing; }));
    // The page that started the call owns it and shares its session with the global slot. The
    // restored page further down has the same session but doesn't own the call.
    EXPECT_EQ(page->session(), activeGroupCallSession());
    EXPECT_TRUE(page->ownsCall());
    EXPECT_EQ(page->header()->args().title, "Team");
    EXPECT_EQ(page->header()->args().statusText, "Calling…");
    EXPECT_TRUE(headerLine(page).endsWith(" participants · Calling…")) << headerLine(page).toStdString();
    const QString callId = *page->call()->callId();

    // Back while ringing asks; Cancel keeps the call ringing.
    router->handleBackGesture();
    // The scripted answer is still false here, so the question comes back as Cancel.
    settle();
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].title, "End call");
    EXPECT_EQ(dialogs.asked[0].message, "Cancel this call?");
    EXPECT_EQ(dialogs.asked[0].confirmLabel, "End call");
    EXPECT_TRUE(dialogs.asked[0].destructive);
    EXPECT_FALSE(dialogs.asked[0].icon.isNull());
    EXPECT_EQ(router->topPage(), page.data());
    EXPECT_EQ(page->call()->status(), S::ringing);

    // Carol and Dan join through the server: ongoing, not yet connected.
    runTask(carolCalls->joinCall(callId));
    runTask(callsOf(dan)->joinCall(callId));
    ASSERT_TRUE(waitFor([&] { return page->call()->status() == S::ongoing; }));
    // Three are Alice, Carol and Dan; Bob is still only invited. No one but Alice has a media room
    // yet, so the call is ongoing while connectedAt stays empty.
    ASSERT_TRUE(waitFor([&] { return page->call()->joinedParticipants().size() == 3; }));
    EXPECT_FALSE(page->call()->connectedAt());
    EXPECT_EQ(page->header()->args().statusText, "Connecting…");
    EXPECT_EQ(headerLine(page), "3 participants · Connecting…");

    // Bob joins with his room: the media connects, the time runs.
    auto bobsCall = joinAs(*bobSide, callId);
    // A real media connection has to come up here, hence the longer limit.
    ASSERT_TRUE(waitFor([&] { return page->call()->localConnectedAt().has_value(); }, 30s));
    ASSERT_TRUE(waitFor([&] { return page->call()->joinedParticipants().size() == 4; }));
    const qint64 connected = page->call()->localConnectedAt()->toMSecsSinceEpoch();
    // 185500 ms is 3 min 5.5 s. The header drops the fraction and shows 03:05, and the half second
    // leaves room for the 300 ms step below: 185.8 s still reads 03:05.
    clock.setWallNow(std::chrono::milliseconds(connected + 185500));
    advance(300ms);
    EXPECT_EQ(page->header()->args().statusText, "03:05");
    EXPECT_EQ(headerLine(page), "4 participants · 03:05");

    // Back during the call minimises into the floating window.
    const std::shared_ptr<ActiveGroupCallSession> session = page->session();
    // Both are held here because the page is deleted next, and the checks after that have to show
    // that the session and the call outlive it.
    const std::shared_ptr<GroupCall> call = page->call();
    router->handleBackGesture();
    ASSERT_TRUE(waitFor([&] { return session->minimized(); }));
    drop();
    EXPECT_TRUE(page.isNull());
    EXPECT_EQ(dialogs.asked.size(), 1) << "no question outside ringing";
    ASSERT_NE(floating(), nullptr);
    // Refreshed by hand, so the text compared is current and doesn't hinge on when the window
    // would next update itself.
    floating()->refresh();
    EXPECT_EQ(floating()->statusLabel()->text(), "4 participants · 03:05");
    EXPECT_EQ(call->status(), S::ongoing);
    // Minimising only puts the page away; a leave sent here would drop Alice from the running
    // call.
    EXPECT_EQ(leaves(callId), 0);

    // Its tap restores the same session on a page of its own.
    watchRequests(QStringLiteral("POST"), QStringLiteral("/api/calls"));
    // Counting began just before this tap, so a restore that started a call again would show up as
    // a POST.
    QTest::mouseClick(floating(), Qt::LeftButton, {}, QPoint(20, 20));
    GroupCallScreen* restored = nullptr;
    ASSERT_TRUE(waitFor([&] { return (restored = qobject_cast<GroupCallScreen*>(router->topPage())); }));
    EXPECT_EQ(restored->session(), session);
    EXPECT_EQ(restored->call(), call);
    EXPECT_FALSE(restored->ownsCall());
    EXPECT_FALSE(session->minimized());
    // The restored arguments come from the running call: all four participants, Alice among them,
    // where the start arguments had the three invitees. The call id and the granted flag stay
    // unset.
    EXPECT_EQ(restored->args().participants.size(), 4);
    EXPECT_EQ(restored->args().conversationId, team);
    EXPECT_EQ(restored->args().group->id, team);
    EXPECT_EQ(restored->args().callType, "AUDIO");
    EXPECT_FALSE(restored->args().callId);
    EXPECT_FALSE(restored->args().permissionsGranted);
    // The old window is only due for deletion until this runs, and floating() would still find it.
    drop();
    EXPECT_EQ(floating(), nullptr);
    EXPECT_EQ(watchedRequests(), 0) << "no new call";

    // End call: one leave, the page and the session go.
    QTest::mouseClick(restored->controls()->endButton(), Qt::LeftButton);
    // The page is off the router as soon as the click returns, while the leave request and the end
    // of the session follow later and are waited for.
    EXPECT_NE(router->topPage(), restored);
    ASSERT_TRUE(waitFor([&] { return leaves(callId) == 1; }));
    ASSERT_TRUE(waitFor([&] { return session->disposed(); }));
    EXPECT_EQ(activeGroupCallSession(), nullptr);
    EXPECT_FALSE(inCallNotifier().value());
    // Bob's call has no page and isn't ended by Alice's leave, so the test closes it itself.
    bobsCall->leave();
}

// Follows the no-answer timeout to its end: which invitees it marks as missed, the single toast,
// the delayed close and the single leave. The settled people are there to show that only those
// still invited are changed.
TEST_F(GroupCallScreenTest, NobodyAnsweringEndsWithNoAnswerAndClosesTheCallerPageLater)
{
    connect(*alice);
    connect(*bob);
    connect(*carol);
    QPointer<GroupCallScreen> page = open(*aliceSide, startArgs({bobId, carolId}));
    ASSERT_TRUE(waitFor([&] { return page->call() && page->call()->status() == S::ringing; }));
    const std::shared_ptr<GroupCall> call = page->call();
    const QString callId = *call->callId();
    EXPECT_TRUE(call->noAnswerTimerRunning());
    // Carol declines; two more invitees answered elsewhere: one is in the
    // call, one left it.
    runTask(carolCalls->rejectCall(callId));
    ASSERT_TRUE(waitFor([&] { return call->statuses().value(carolId) == "REJECTED"; }));
    // The server's current record is the base for the edited ones, so the call's own status and
    // the real participants stay true to it. The two added ids exist in these local copies only.
    const CallRecord current = runTask(aliceCalls->getCall(callId));
    const auto withEntries = [&](const char* inStatus, const char* leftStatus) {
        CallRecord record = current;
        for (const auto& [id, status] : {std::pair{"u-in", inStatus}, std::pair{"u-left", leftStatus}}) {
            CallParticipant entry;
            entry.userId = QString::fromLatin1(id);
            entry.status = QString::fromLatin1(status);
            record.participants.append(entry);
        }
        return record;
    };
    call->applyCallRecord(withEntries("INVITED", "INVITED"));
    // The two are invited first and move on in a second record, so the call sees a change of
    // status, as it would for someone answering on another device, and not two strangers already
    // settled.
    call->applyCallRecord(withEntries("JOINED", "LEFT"));
    ASSERT_EQ(call->status(), S::ringing);
    ASSERT_EQ(call->statuses().value("u-in"), "JOINED");
    ASSERT_EQ(call->statuses().value("u-left"), "LEFT");

    // 44.9 s and then 0.1 s bring the clock to exactly 45 s of ringing, so the timer is shown to
    // fire neither early nor late.
    advance(44900ms);
    EXPECT_EQ(call->status(), S::ringing);
    EXPECT_TRUE(toasts.shown.isEmpty());
    advance(100ms);
    EXPECT_EQ(call->status(), S::ended);
    EXPECT_EQ(call->errorKey(), "callNoAnswer");
    // Bob is the only one still invited, so he alone turns to MISSED; the refusal, the join and
    // the leave keep their statuses.
    EXPECT_EQ(call->statuses().value(bobId), "MISSED");
    EXPECT_EQ(call->statuses().value(carolId), "REJECTED");
    EXPECT_EQ(call->statuses().value("u-left"), "LEFT");
    EXPECT_EQ(call->statuses().value("u-in"), "JOINED");
    EXPECT_TRUE(call->settledUsers().contains(bobId));
    settle();
    EXPECT_EQ(toasts.shown, QStringList{"No answer"});
    EXPECT_EQ(page->header()->args().statusText, "");
    ASSERT_TRUE(page->closeScheduled());
    // With the call over there is nothing to confirm, so a back gesture may close the page before
    // its own timer does.
    EXPECT_TRUE(page->allowPop());

    // The close comes 2.6 s after the end, not before; one toast.
    advance(2500ms);
    EXPECT_EQ(router->topPage(), page.data());
    // Together 2.7 s, just past the delay; the step before stopped 0.1 s short of it.
    advance(200ms);
    EXPECT_NE(router->topPage(), page.data());
    drop();
    EXPECT_TRUE(page.isNull());
    ASSERT_TRUE(waitFor([&] { return leaves(callId) == 1; }));
    // The first leave was already seen; this gives a second one, or a second toast, the time to
    // arrive before the exact counts are checked.
    settle();
    EXPECT_EQ(toasts.shown, QStringList{"No answer"});
    EXPECT_EQ(leaves(callId), 1) << "the teardown sends no second leave";
    EXPECT_EQ(activeGroupCallSession(), nullptr);
}

// The counterpart of the cancelled question in the first test. Nobody had joined, so the server's
// record ends as CANCELLED; a call that someone joined ends as ENDED.
TEST_F(GroupCallScreenTest, BackWhileRingingConfirmedEndsTheCall)
{
    connect(*alice);
    connect(*bob);
    QPointer<GroupCallScreen> page = open(*aliceSide, startArgs({bobId}));
    ASSERT_TRUE(waitFor([&] { return page->call() && page->call()->status() == S::ringing; }));
    const QString callId = *page->call()->callId();
    // Set before the gesture, since the answer is read the moment the question is asked.
    dialogs.answer = true;
    router->handleBackGesture();
    settle();
    EXPECT_EQ(dialogs.asked.size(), 1);
    drop();
    EXPECT_TRUE(page.isNull());
    ASSERT_TRUE(waitFor([&] { return leaves(callId) == 1; }));
    EXPECT_TRUE(waitFor([&] { return serverCall(callId).value("status") == "CANCELLED"; }));
    EXPECT_EQ(activeGroupCallSession(), nullptr);
}

// An ended page closes itself on a timer, possibly while it is covered. It must take itself out of
// the stack, because popping the top would remove somebody else's page.
TEST_F(GroupCallScreenTest, AClosingPageBelowAnotherLeavesThePageAboveAlone)
{
    connect(*alice);
    QPointer<GroupCallScreen> page = open(*aliceSide, startArgs({bobId}));
    ASSERT_TRUE(waitFor([&] { return page->call() && page->call()->status() == S::ringing; }));
    auto* above = new QWidget();
    pushes.push_back(router->pushPage(above));
    const QPointer<QWidget> top(above);
    // Both values are taken while the call rings under another page; the picture-in-picture test
    // shows them turn true for an ongoing call in front.
    EXPECT_FALSE(page->inFront());
    EXPECT_EQ(page->lastAutomaticEntry(), false);
    // 45 s end the unanswered call, then 2.7 s pass the 2.6 s delay of the close.
    advance(45s);
    ASSERT_EQ(page->call()->status(), S::ended);
    advance(2700ms);
    drop();
    EXPECT_TRUE(page.isNull());
    // Checked first, because a deleted page would leave top null and the comparison below would
    // say nothing.
    ASSERT_FALSE(top.isNull());
    EXPECT_EQ(router->topPage(), top.data()) << "the page above stays";
}

// The two refusals differ in weight: without a camera the call goes on and each new attempt asks
// again, without a microphone the call can't start, so the page asks once and closes.
TEST_F(GroupCallScreenTest, ACameraRefusalAsksEachTimeAndAMicrophoneRefusalClosesThePage)
{
    connect(*alice);
    // The camera of a running video call, refused twice.
    QPointer<GroupCallScreen> page = open(*aliceSide, startArgs({bobId}, "VIDEO"));
    ASSERT_TRUE(waitFor([&] { return page->call() && page->call()->status() == S::ringing; }));
    const std::shared_ptr<GroupCall> call = page->call();
    // A video call may start with its camera on. It is turned off first, so that the toggles below
    // really ask for the camera.
    if (call->cameraOn())
        runTask(call->toggleCamera(false));
    // Both are needed: the status says the permission is missing now, the request answer says that
    // asking for it fails too.
    aliceSide->platform->setStatus(Permission::Camera, PermissionStatus::Denied);
    aliceSide->platform->setRequestAnswer(Permission::Camera, PermissionStatus::Denied);
    // The second round fails with the same key as the first. The page takes the key off the call
    // each time; if it stayed, the repeat would look like no change and bring no dialog.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        start(call->toggleCamera(true));
        ASSERT_TRUE(advanceUntil([&] { return dialog() != nullptr; }));
        EXPECT_FALSE(call->actionErrorKey()) << "the page took the key";
        EXPECT_TRUE(toasts.shown.isEmpty()) << "a dialog, not a toast";
        ASSERT_NE(dialogButton("cameraDialogCancel"), nullptr);
        QTest::mouseClick(dialogButton("cameraDialogCancel"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return dialog() == nullptr; }));
        settle();
        EXPECT_EQ(router->topPage(), page.data());
        EXPECT_EQ(call->status(), S::ringing) << "the call goes on";
    }
    EXPECT_EQ(aliceSide->platform->settingsOpened(), 0);
    // The first call ends and its page is deleted before the permissions change, so the dialog
    // found below can only come from the new page.
    page->endCall();
    drop();
    settle();

    // The microphone refused at the start: its dialog once, then the close.
    aliceSide->platform->setStatus(Permission::Microphone, PermissionStatus::Denied);
    aliceSide->platform->setRequestAnswer(Permission::Microphone, PermissionStatus::Denied);
    GroupCallStartArgs args = startArgs({bobId});
    // Overrides the default of startArgs, so the start has to go through the microphone permission
    // itself.
    args.permissionsGranted = false;
    watchRequests(QStringLiteral("POST"), QStringLiteral("/api/calls"));
    page = open(*aliceSide, args);
    ASSERT_TRUE(advanceUntil([&] { return dialog() != nullptr; }));
    EXPECT_EQ(page->call()->status(), S::failed);
    // Announces the failed state once more without any change. A page that reacted to every signal
    // would put up a second dialog, and the count below includes hidden overlays.
    emit page->call()->changed();
    advance(100ms);
    EXPECT_EQ(window->findChildren<AppDialogOverlay*>().size(), 1) << "asked once";
    ASSERT_NE(dialogButton("microphoneDialogSettings"), nullptr);
    QTest::mouseClick(dialogButton("microphoneDialogSettings"), Qt::LeftButton);
    // The clock isn't advanced here, so the close can't come from the 2.6 s timer that follows a
    // toast; it follows the dialog's answer directly.
    ASSERT_TRUE(waitFor([&] { return router->topPage() != page.data(); }));
    EXPECT_EQ(aliceSide->platform->settingsOpened(), 1);
    EXPECT_TRUE(toasts.shown.isEmpty()) << "no toast, no delay";
    EXPECT_EQ(watchedRequests(), 0) << "no call request";
    drop();
    EXPECT_TRUE(page.isNull());
}

// Each refusal of the invite request must end in its one toast, with the sheet closed and the call
// page in front. The call rings on throughout, even when the refusal says that it has ended.
TEST_F(GroupCallScreenTest, AddPeopleToastsTheRefusalsOfAFullAndAnEndedCall)
{
    connect(*alice);
    connect(*bob);
    QPointer<GroupCallScreen> page = open(*aliceSide, startArgs({bobId}, "VIDEO"));
    ASSERT_TRUE(waitFor([&] { return page->call() && page->call()->status() == S::ringing; }));
    const QString callId = *page->call()->callId();
    // One scripted reply of the invite endpoint and the toast it has to produce.
    struct Case {
        const char* name;
        int status;
        QJsonObject body;
        const char* toast;
    };
    const Case cases[] = {
        {"full", 409, QJsonObject{{"code", "CALL_FULL"}, {"message", "The video call is full"}},
         "The call is full with 9 people; you can't add anyone now."},
        {"ended", 404, QJsonObject{{"code", "NOT_FOUND"}, {"message", "Call not found"}}, "This call has ended"},
        {"not a member of the call", 400, QJsonObject{{"code", "VALIDATION_ERROR"}, {"message", "Not allowed"}},
         "Only people in the group call can be invited."},
        // Any other failure: the failure's own text before the fallback.
        {"another failure", 500, QJsonObject{}, "The server could not process the request. Please try again later."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        admin.respond(scope, "POST", "/api/calls/" + callId + "/invite", c.status, c.body);
        // Emptied for each round, since the list is compared whole and would still hold the toast
        // of the round before.
        toasts.shown.clear();
        page->addPeople();
        GroupCallAddPeopleSheet* sheet = nullptr;
        ASSERT_TRUE(waitFor([&] { return (sheet = qobject_cast<GroupCallAddPeopleSheet*>(router->topPage())); }));
        EXPECT_EQ(sheet->viewModel()->callId(), callId);
        // The candidates have to be loaded before the tap, as Carol's row must be there to be
        // chosen. She is one of them because only Bob was invited.
        ASSERT_TRUE(waitFor([&] { return !sheet->candidateRows().isEmpty(); }));
        sheet->onCandidateTap(carolId);
        sheet->invite();
        ASSERT_TRUE(waitFor([&] { return !toasts.shown.isEmpty(); }));
        EXPECT_EQ(toasts.shown, QStringList{QString::fromUtf8(c.toast)});
        EXPECT_EQ(router->topPage(), page.data());
        EXPECT_EQ(page->call()->status(), S::ringing);
    }
}

// Going to the background asks for picture-in-picture only when the call is ongoing and its page
// is in front. The test counts requests, since the desktop never enters the mode and isActive()
// would stay false either way.
TEST_F(GroupCallScreenTest, PictureInPictureOnPauseWhileTheCallRuns)
{
    connect(*alice);
    connect(*carol);
    QPointer<GroupCallScreen> page = open(*aliceSide, startArgs({bobId, carolId}));
    ASSERT_TRUE(waitFor([&] { return page->call() && page->call()->status() == S::ringing; }));
    GroupCallPipOnPause* helper = page->pictureInPicture();
    ASSERT_NE(helper, nullptr);
    EXPECT_TRUE(pip->hasModeListener());
    // Ringing: no request.
    lifecycle.setState(AppLifecycleState::Paused);
    lifecycle.setState(AppLifecycleState::Resumed);
    EXPECT_EQ(helper->enterRequests(), 0);
    runTask(carolCalls->joinCall(*page->call()->callId()));
    ASSERT_TRUE(waitFor([&] { return page->call()->status() == S::ongoing; }));
    // The setting for automatic entry follows the call: it turns true when the first person joins
    // and the status becomes ongoing.
    EXPECT_EQ(page->lastAutomaticEntry(), true);
    lifecycle.setState(AppLifecycleState::Paused);
    // The request is counted within the state change itself, so no waiting is needed before this
    // check.
    EXPECT_EQ(helper->enterRequests(), 1);
    settle();
    EXPECT_FALSE(pip->isActive()) << "nothing enters on the desktop";
    lifecycle.setState(AppLifecycleState::Resumed);
    // Another page above: no request.
    auto* above = new QWidget();
    // The call is still ongoing; only the page in front has changed, so the count has to stay at
    // 1.
    pushes.push_back(router->pushPage(above));
    lifecycle.setState(AppLifecycleState::Paused);
    lifecycle.setState(AppLifecycleState::Resumed);
    EXPECT_EQ(helper->enterRequests(), 1);
    // The covering page has to be out of the router before the call page counts as in front again.
    router->removePage(above);
    drop();
    EXPECT_TRUE(page->inFront());
    page->endCall();
    drop();
    EXPECT_FALSE(pip->hasModeListener()) << "the page's listener went with it";
    // The second argument picks the language: false gives English, true Chinese.
    EXPECT_EQ(groupCallPipSubtitle(3, false), "3 participants");
    EXPECT_EQ(groupCallPipSubtitle(3, true), "3 人参与");
}

// The toast of a call that is over, by its error key, with and without the
// server's message; none without a key.
TEST_F(GroupCallScreenTest, TheEndTextsByKey)
{
    // Two kinds of error: one with a message nobody has seen yet, and one marked as already shown
    // to the user.
    ApiError::Fields said;
    said.message = QStringLiteral("Server says no");
    const ApiError server(said);
    ApiError::Fields seen;
    seen.messagePresented = true;
    seen.message = QStringLiteral("Shown before");
    const ApiError shown(seen);
    // An error key, the error that came with it and the text expected in each language; nullopt in
    // the last two means that no toast is due.
    struct Case {
        std::optional<QString> key;
        std::optional<ApiError> error;
        std::optional<QString> en;
        std::optional<QString> zh;
    };
    // The server's message isn't translated, so a row that shows it has the same text in both
    // languages.
    const Case cases[] = {
        {"callFull", std::nullopt, "The call is full with 9 people; you can't add anyone now.",
         "通话已满9人，暂时无法添加成员"},
        {"callEnded", std::nullopt, "This call has ended", "通话已结束"},
        {"callConnectionFailed", std::nullopt, "Connection failed", "连接失败"},
        // The key's text wins over the server's message.
        {"callTypeConflict", server,
         "An active call already uses a different call type. End it before starting a video call.",
         "当前通话类型不同，请先结束当前通话后再发起视频通话。"},
        {"callNoAnswer", std::nullopt, "No answer", "无人接听"},
        {"microphonePermanentlyDenied", std::nullopt, "Microphone access is required for voice calls",
         "语音通话需要麦克风权限"},
        {"callStartFailed", std::nullopt, "Failed to start call", "发起通话失败"},
        {"callStartFailed", server, "Server says no", "Server says no"},
        // An error the user saw already gives no text: the fallback still shows.
        {"callStartFailed", shown, "Failed to start call", "发起通话失败"},
        {std::nullopt, server, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.value_or("none").toStdString());
        // endText is static and depends on its arguments alone, so no page or call is opened for
        // these rows.
        EXPECT_EQ(GroupCallScreen::endText(c.key, c.error, AppLocalizations::english()), c.en);
        EXPECT_EQ(GroupCallScreen::endText(c.key, c.error, AppLocalizations::chinese()), c.zh);
    }
    // The toasts of the controls' failures.
    const std::tuple<const char*, const char*, const char*> controls[] = {
        {"unmuteFailed", "Couldn't turn on your mic", "无法打开麦克风"},
        {"cameraToggleFailed", "Could not change camera state", "无法切换相机状态"},
        {"muteFailed", "Couldn't turn off your mic", "无法关闭麦克风"},
    };
    for (const auto& [key, en, zh] : controls) {
        EXPECT_EQ(GroupCallScreen::transientErrorText(key, AppLocalizations::english()), QString::fromUtf8(en));
        EXPECT_EQ(GroupCallScreen::transientErrorText(key, AppLocalizations::chinese()), QString::fromUtf8(zh));
    }
}

// Renders the page in three states. The whole window is grabbed, so anything laid over the page is
// in the images too.
TEST_F(GroupCallScreenTest, Screenshots)
{
    connect(*alice);
    connect(*carol);
    QPointer<GroupCallScreen> page = open(*aliceSide, startArgs({bobId, carolId}, "VIDEO"));
    ASSERT_TRUE(waitFor([&] { return page->call() && page->call()->status() == S::ringing; }));
    settle();
    shoot(window.get(), QStringLiteral("ringing"));
    runTask(carolCalls->joinCall(*page->call()->callId()));
    ASSERT_TRUE(waitFor([&] { return page->call()->status() == S::ongoing; }));
    settle();
    shoot(window.get(), QStringLiteral("ongoing"));
    const QString first = *page->call()->callId();
    page->endCall();
    drop();
    // Alice's leave alone doesn't finish the call while Carol is in it. The next call goes to the
    // same group with another type, so the first has to be over on the server before it starts.
    runTask(carolCalls->leave(first));
    ASSERT_TRUE(waitFor([&] { return serverCall(first).value("status") == "ENDED"; }));
    settle();

    page = open(*aliceSide, startArgs({bobId}));
    ASSERT_TRUE(waitFor([&] { return page->call() && page->call()->status() == S::ringing; }));
    // Nobody answers the second call, so the 45 s timeout brings up the ended state without any
    // action on the page.
    advance(45s);
    ASSERT_EQ(page->call()->status(), S::ended);
    settle();
    shoot(window.get(), QStringLiteral("ended"));
    // The page closes 2.6 s of clock time after the end. It is still on top only because the
    // renders above never advance the clock.
    EXPECT_EQ(router->topPage(), page.data()) << "the renders took no clock time";
}

}  // namespace
}  // namespace quillo::testing
