/*
 * Runs one user's app as a child process that a test drives by named commands. Starting it sets up
 * the clock and global hooks, builds the services over a test client, opens a window with a
 * router, connects the socket and waits for the group chat to load. After that, commands either
 * click real widgets or report state as JSON, so an action is followed by a separate query for its
 * effect. App time comes from a manual clock that moves on command. Teardown undoes the global
 * hooks in a fixed order and also copes with a start that failed halfway.
 */
#include "tests/screens/chats/chat/group_call_app.h"

#include "lib/app/app_lifecycle.h"
#include "lib/app/app_localizations.h"
#include "lib/app/notifications/chat_route_args.h"
#include "lib/app/permissions/permission_service.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/calls/call_repository.h"
#include "lib/calls/call_slot_hooks.h"
#include "lib/calls/calls_registration.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/calls/incoming_call_handler.h"
#include "lib/calls/media/video_renderer.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/calls/views/call_control_button.h"
#include "lib/calls/views/call_visuals.h"
#include "lib/chat/chat_registration.h"
#include "lib/group_calls/active_group_call_session.h"
#include "lib/group_calls/group_call_select.h"
#include "lib/group_calls/group_calls_registration.h"
#include "lib/group_calls/sfu_room_service.h"
#include "lib/group_calls/views/floating_group_call_window.h"
#include "lib/group_calls/views/group_call_body.h"
#include "lib/group_calls/views/group_call_header.h"
#include "lib/group_calls/views/group_call_member_picker.h"
#include "lib/group_calls/views/group_call_screen.h"
#include "lib/group_calls/views/group_calls_routes.h"
#include "lib/group_calls/views/ongoing_group_call_banner.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/groups/groups_registration.h"
#include "lib/meetings/meeting_repository.h"
#include "lib/screens/chats/chat/chat_screen_routes.h"
#include "lib/screens/chats/chat/chat_symbols.h"
#include "lib/screens/chats/chat/conversation_top_bar.h"
#include "lib/screens/chats/chat/group_chat_calls.h"
#include "lib/screens/chats/chat/group_chat_screen.h"
#include "lib/screens/chats/incoming_call/incoming_call_screen.h"
#include "lib/transport/repositories/group_repository.h"
#include "tests/chat/chat_clients.h"
#include "tests/group_calls/group_call_fixture.h"
#include "tests/support/app_process.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

namespace quillo::testing {
namespace {

using namespace std::chrono_literals;

// Answers at once with the address given at construction, so the app's services talk to the same
// server as the test client.
class FixedApiBaseUrl : public ApiBaseUrlSource {
public:
    explicit FixedApiBaseUrl(QString url) : url_(std::move(url)) {}
    QCoro::Task<QString> apiBaseUrl() override { co_return url_; }

private:
    QString url_;
};

// Keeps what follows the last dot: "A.b" becomes "b", and a text without a dot comes back whole.
QString statusName(GroupCallStatus status)
{
    return toString(status).section(QLatin1Char('.'), -1);
}

QString qualityName(GroupConnectionQuality quality)
{
    return toString(quality).section(QLatin1Char('.'), -1);
}

QJsonArray idsArray(const QList<UserSummary>& users)
{
    QJsonArray ids;
    for (const UserSummary& user : users)
        ids.append(user->id);
    return ids;
}

// Lets the other process compare identities: equal strings from two commands mean the same object,
// as long as it lived between them. Null gives "0".
QString address(const void* pointer)
{
    return QString::number(quintptr(pointer), 16);
}

// Null stands for two cases, a router that is gone and a top page of another type. Callers treat
// both as the page not being open.
template <typename T> T* topOf(AppRouter* router)
{
    return router ? qobject_cast<T*>(router->topPage()) : nullptr;
}

// One user's app in this process.
class GroupCallApp {
public:
    GroupCallApp(QString scope, QString userId, QString groupId, QString groupName)
        : scope_(std::move(scope)), userId_(std::move(userId)), groupId_(std::move(groupId)),
          groupName_(std::move(groupName))
    {
    }

    // Everything up to the open, loaded group chat; throws on a failure.
    void start();
    void dispose();
    void registerCommands(AppProcessChild& child);

private:
    void registerServices();
    void openWindow();
    void openChat();
    void follow(GroupCallScreen* page);
    GroupCallScreen* callPage() const;
    OngoingGroupCallBanner* banner() const { return chat_ ? chat_->calls()->callBanner() : nullptr; }
    FloatingGroupCallWindow* floating() const;
    void advance(std::chrono::milliseconds by);

    QJsonObject chatState() const;
    QJsonObject pickerState() const;
    QJsonObject incomingState() const;
    QJsonObject callPageState() const;
    QJsonObject mediaState(const QStringList& ids) const;
    QJsonObject sessionState() const;

    const QString scope_;
    const QString userId_;
    const QString groupId_;
    const QString groupName_;
    // Others hold bare pointers to this clock. It is declared ahead of the client and services, so
    // it is destroyed after them.
    ManualClock clock_;
    std::unique_ptr<ServerAdmin> admin_;
    std::unique_ptr<ChatClient> client_;
    ScriptedLifecycleSource lifecycle_;
    RecordingToasts toasts_;
    // Shared with the room factory, which keeps its own reference and reads the options each time
    // it makes a room.
    std::shared_ptr<SfuRoomOptions> roomOptions_ = std::make_shared<SfuRoomOptions>(roomOptionsWithCamera());
    // Also held by the room factory, so the gate command reaches the rooms the service has made
    // through this tracker.
    std::shared_ptr<RoomTracker> rooms_ = std::make_shared<RoomTracker>();
    std::shared_ptr<SfuRoomService> sfu_;
    std::shared_ptr<ScriptedPermissionBackend> platform_ = std::make_shared<ScriptedPermissionBackend>();
    std::unique_ptr<QWidget> window_;
    // The window owns the router and its pages, so these pointers don't keep them alive and turn
    // null when the window goes.
    QPointer<AppRouter> router_;
    QPointer<GroupChatScreen> chat_;
    // Holds the task of the push that opened the chat, which ends only when that page is popped;
    // teardown clears it after the window is gone.
    std::vector<QCoro::Task<QVariant>> pushes_;
    // What the incoming page on top showed first, and the call pages'
    // header lines in order.
    QPointer<IncomingCallScreen> incoming_;
    QString firstIncomingTitle_;
    // Weak pointers, so a deleted page leaves a null entry that the loops over this list have to
    // skip.
    QList<QPointer<GroupCallScreen>> callPages_;
    QStringList statusLines_;
    // Counts call pages over the whole run and isn't lowered when one closes.
    int callPagesSeen_ = 0;
};

void GroupCallApp::start()
{
    // A shared_ptr with no owner that merely points at the member: it never deletes the clock and
    // doesn't keep it alive either, so teardown has to clear it.
    setAppClock(std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock_));
    // The manual clock takes the machine's time as its starting point, so wall times in the app
    // begin in the present.
    clock_.setWallNow(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()));
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
    applyAppTheme(Brightness::Light);
    appLifecycle().follow(&lifecycle_);
    ToastController::instance().setPresenter(&toasts_);
    inCallNotifier().setValue(false);

    admin_ = std::make_unique<ServerAdmin>();
    // An empty address means there is no server. The throw comes before the client is made, so
    // teardown must cope with a null client_.
    if (admin_->url().isEmpty())
        throw std::runtime_error("the reference server is not running");
    client_ = std::make_unique<ChatClient>(*admin_, scope_, userId_, &clock_);
    registerServices();
    openWindow();

    const QString token = client_->storage.values.value(QStringLiteral("accessToken"));
    // The socket is connected before the incoming call handler starts, and both are done before
    // the chat opens. A failure in one step keeps the later ones from running.
    runTask(client_->socket->connect(token, admin_->urlText()), 30s);
    runTask(ServiceLocator::instance().get<IncomingCallHandler>()->start(), 30s);
    openChat();
}

// The app's own registrations over this user's transport; the platform's
// permissions and the room service's media sources are the tests'.
void GroupCallApp::registerServices()
{
    auto& locator = ServiceLocator::instance();
    ChatClient& c = *client_;
    locator.registerSingleton<SecureStore>(c.store);
    locator.registerSingleton<HttpClient>(c.http);
    locator.registerSingleton<ApiClient>(c.api);
    locator.registerSingleton<SocketService>(c.socket);
    locator.registerSingleton<ChatRepository>(c.chat);
    locator.registerSingleton<ConversationRepository>(c.conversations);
    locator.registerSingleton<MessageSearchRepository>(c.search);
    locator.registerSingleton<AppPreferences>(c.preferences);
    locator.registerSingleton<AppIconBadge>(c.badge);
    locator.registerSingleton<ApiBaseUrlSource>(std::make_shared<FixedApiBaseUrl>(admin_->urlText()));
    locator.registerSingleton<GroupRepository>(std::make_shared<GroupRepository>(c.api, c.http, c.store));
    locator.registerSingleton<MeetingRepository>(std::make_shared<MeetingRepository>(c.api));
    registerChatServices();
    registerGroupsServices();
    registerCallsServices();
    registerGroupCallsServices();

    // Both permissions are granted in advance, so a call isn't held up by an answer nobody would
    // give.
    platform_->setStatus(Permission::Microphone, PermissionStatus::Granted);
    platform_->setStatus(Permission::Camera, PermissionStatus::Granted);
    const std::shared_ptr<Clock> timers(std::shared_ptr<Clock>(), &clock_);
    // The service's pauses run on the manual clock, so they end when the test advances it and not
    // by real time passing.
    locator.registerSingleton<PermissionService>(std::make_shared<PermissionService>(
        platform_, [timers](std::chrono::milliseconds delay) { return pauseOn(timers, delay); }));
    // This must come after the app's registrations, since CallAudio is looked up here and isn't
    // registered by hand above. The factory captures the shared pointers and not this object, so
    // it stays valid for as long as the service holds it.
    sfu_ = std::make_shared<SfuRoomService>(
        [options = roomOptions_, rooms = rooms_]() -> std::unique_ptr<SfuRoomConnection> {
            return std::make_unique<TrackedRoom>(makeSfuRoomConnection(*options), rooms);
        },
        locator.get<CallAudio>());
    locator.registerSingleton<SfuRoomService>(sfu_);
}

void GroupCallApp::openWindow()
{
    window_ = std::make_unique<QWidget>();
    window_->resize(420, 860);
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    router_ = new AppRouter(window_.get());
    router_->setRedirect([](const QUrl&) { return std::optional<QString>(); });
    layout->addWidget(router_);
    // The routes go in before anything is pushed, as the group chat is opened by its path right
    // after.
    installGroupCallsRoutes(*router_);
    installChatScreenRoutes(*router_);
    installIncomingCallRoutes(*router_);
    setRouterHooks(router_);
    router_->go(QStringLiteral("/chats"));
    // Connected after the first go(), so the start page isn't reported. The router is the context
    // object, so the connection ends with it.
    QObject::connect(router_, &AppRouter::topPageChanged, router_, [this](QWidget* top, QWidget*) {
        // A page that comes back to the top is still the same page, so the first title isn't
        // overwritten by a later one.
        if (auto* incoming = qobject_cast<IncomingCallScreen*>(top); incoming && incoming != incoming_) {
            incoming_ = incoming;
            // Read at the moment the page appears; the title may change afterwards, and
            // incomingState reports both.
            firstIncomingTitle_ = incoming->titleText();
        }
        if (auto* page = qobject_cast<GroupCallScreen*>(top))
            follow(page);
    });
    window_->show();
}

void GroupCallApp::openChat()
{
    // Only the ids and the name are given, so the rest of the group has to come from the page's
    // own loading, which is waited for below.
    GroupConversation::Fields fields;
    fields.id = groupId_;
    fields.name = groupName_;
    fields.myUserId = userId_;
    GroupChatRouteArgs args;
    args.group = GroupConversation(fields);
    pushes_.push_back(router_->push(QStringLiteral("/group-chat"), QVariant::fromValue(args)));
    // The condition also stores the page, so chat_ is set as soon as the wait succeeds.
    if (!waitUntil([&] { return (chat_ = topOf<GroupChatScreen>(router_)) != nullptr; }, 20s))
        throw std::runtime_error("the group chat did not open");
    // chat_ is tested on each poll because the page could be deleted while events run.
    if (!waitUntil([&] { return chat_ && !chat_->viewModel()->loading() && chat_->groupDetail()->isLoaded(); }, 30s))
        throw std::runtime_error("the group chat did not load");
}

// Every line the page's header shows, in order, from its first.
void GroupCallApp::follow(GroupCallScreen* page)
{
    // A call page can reach the top more than once. Without this check it would be counted again
    // and have its lines recorded through a second connection.
    for (const QPointer<GroupCallScreen>& seen : callPages_) {
        if (seen == page)
            return;
    }
    callPages_.append(page);
    ++callPagesSeen_;
    const auto record = [this, page = QPointer<GroupCallScreen>(page)] {
        if (!page || !page->header())
            return;
        const QString line = page->header()->statusLabel()->accessibleName();
        // Drops only a repeat of the line just before: A, A, B, A is kept as A, B, A. The list is
        // shared by all call pages, so a new page that opens on the previous page's last line adds
        // nothing.
        if (statusLines_.isEmpty() || statusLines_.back() != line)
            statusLines_.append(line);
    };
    record();
    // The page makes its call as it starts; the page's own updates run
    // first, so the header shows the new line when this one reads it.
    if (page->call())
        QObject::connect(page->call().get(), &GroupCall::changed, page, record, Qt::QueuedConnection);
    else
        QTimer::singleShot(0, page, [this, page] {
            // The page has no call yet, so it is followed again on the next turn of the event
            // loop. The entry must go first or the check at the top would return at once, and the
            // count goes from 1 to 0 and back to 1. The timer is dropped if the page is deleted.
            callPages_.removeAll(QPointer<GroupCallScreen>(page));
            --callPagesSeen_;
            follow(page);
        });
}

// Searches from the newest page back and passes over deleted ones and those that already allow
// their pop. It doesn't ask the router, so a call page covered by another page is found too.
GroupCallScreen* GroupCallApp::callPage() const
{
    for (auto it = callPages_.rbegin(); it != callPages_.rend(); ++it) {
        if (*it && !(*it)->allowPop())
            return *it;
    }
    return nullptr;
}

// Looks through all widgets of the process, so it doesn't matter where the window is parented. It
// may return a hidden one, which the floating command checks for.
FloatingGroupCallWindow* GroupCallApp::floating() const
{
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* found = qobject_cast<FloatingGroupCallWindow*>(widget))
            return found;
    }
    return nullptr;
}

// Moves in steps of at most 100 ms and runs events after each, so work started by one timer can
// set the next before time moves on. 250 ms becomes 100, 100 and 50; zero does nothing.
void GroupCallApp::advance(std::chrono::milliseconds by)
{
    for (std::chrono::milliseconds done(0); done < by; done += 100ms) {
        clock_.advance(std::min<std::chrono::milliseconds>(100ms, by - done));
        QCoreApplication::processEvents();
    }
}

QJsonObject GroupCallApp::chatState() const
{
    // When no chat is open this is the only key, so readers must look at it before the others.
    QJsonObject state{{"open", !chat_.isNull()}};
    if (!chat_)
        return state;
    state.insert("topIsChat", router_ && router_->topPage() == chat_.data());
    state.insert("hasCall", chat_->calls()->hasActiveGroupCall());
    state.insert("callId", chat_->calls()->shownCall() ? chat_->calls()->shownCall()->id : QString());
    OngoingGroupCallBanner* shown = banner();
    // Shown in the chat, also while another page covers the chat.
    const bool bannerShown = shown && shown->isVisibleTo(chat_) && chat_->calls()->hasActiveGroupCall();
    state.insert("banner", bannerShown);
    // The texts are reported whenever the banner object exists, even if "banner" is false, so
    // their presence doesn't prove that it is visible.
    if (shown) {
        state.insert("title", shown->title());
        state.insert("button", shown->actionButton()->text());
        state.insert("avatars", int(shown->avatarStack()->avatars().size()));
        state.insert("subtitle", shown->subtitleText());
        state.insert("busy", shown->config().busy);
        state.insert("inCall", shown->config().inCall);
    }
    return state;
}

QJsonObject GroupCallApp::pickerState() const
{
    auto* picker = topOf<GroupCallMemberPicker>(router_);
    if (!picker)
        return {{"open", false}};
    QJsonArray selected;
    for (const QString& id : picker->viewModel()->selectedIds())
        selected.append(id);
    return {{"open", true},
            {"loading", picker->viewModel()->loading()},
            {"rows", int(picker->rows().size())},
            {"selected", selected},
            {"startEnabled", picker->startButton()->isEnabled()}};
}

QJsonObject GroupCallApp::incomingState() const
{
    auto* page = topOf<IncomingCallScreen>(router_);
    if (!page)
        return {{"shown", false}};
    // Indexed by the numeric value of the page's layout, so the names must keep the order of that
    // enum and cover each of its values.
    const char* layouts[] = {"DirectVoice", "GroupVoice", "DirectVideo", "GroupVideo"};
    // The first title is left empty when the top page isn't the one whose title was recorded, so
    // it can't come from an earlier call.
    return {{"shown", true},
            {"layout", layouts[int(page->layout())]},
            {"title", page->titleText()},
            {"firstTitle", page == incoming_ ? firstIncomingTitle_ : QString()},
            {"subtitle", page->subtitleText()},
            {"people", page->peopleText()},
            {"callId", page->args().call.id},
            {"busy", page->viewModel().isBusy()}};
}

QJsonObject GroupCallApp::callPageState() const
{
    GroupCallScreen* page = callPage();
    // These two are sent even when no call page is left, so the history can still be read after a
    // call has ended.
    QJsonObject state{{"pagesSeen", callPagesSeen_}, {"lines", QJsonArray::fromStringList(statusLines_)}};
    state.insert("shown", page != nullptr);
    if (!page)
        return state;
    state.insert("top", router_ && router_->topPage() == page);
    // The same text that follow() records, so it can be compared with the last entry of "lines".
    state.insert("line", page->header()->statusLabel()->accessibleName());
    state.insert("title", page->header()->titleLabel()->toolTip());
    state.insert("tiles", int(page->body()->tiles().size()));
    state.insert("session", address(page->session().get()));
    state.insert("acceptOngoing", page->args().acceptOngoing);
    // A page may not have made its call yet; the keys below are then missing, not empty.
    if (const std::shared_ptr<GroupCall>& call = page->call()) {
        state.insert("status", statusName(call->status()));
        state.insert("callId", call->callId().value_or(QString()));
        state.insert("quality", qualityName(call->connectionQuality()));
        state.insert("connected", call->connectedAt().has_value());
        state.insert("inCall", idsArray(call->inCallUsers()));
        state.insert("call", address(call.get()));
        state.insert("error", call->errorKey().value_or(QString()));
        state.insert("cameraOn", call->cameraOn());
    }
    return state;
}

QJsonObject GroupCallApp::mediaState(const QStringList& ids) const
{
    QJsonObject media;
    for (const QString& id : ids) {
        // Someone without a track still gets an entry with these values, so the reader can compare
        // numbers without first checking that the person is there.
        QJsonObject of{{"frames", 0}, {"audioBuffers", 0}, {"levelDb", -200.0}};
        if (VideoRenderer* video = sfu_->remoteVideoTrack(id))
            of.insert("frames", double(video->framesShown()));
        if (const std::optional<RemoteAudioTrackStats> audio = sfu_->remoteAudio(id)) {
            of.insert("audioBuffers", double(audio->buffers));
            of.insert("levelDb", audio->levelDb);
        }
        media.insert(id, of);
    }
    return media;
}

QJsonObject GroupCallApp::sessionState() const
{
    QJsonObject state{{"inCallFlag", inCallNotifier().value()}};
    const std::shared_ptr<ActiveGroupCallSession> session = activeGroupCallSession();
    state.insert("session", session != nullptr);
    if (session) {
        // Comparable with "session" and "call" from callPage: equal values mean the page and the
        // minimized window work on the same objects.
        state.insert("address", address(session.get()));
        state.insert("minimized", session->minimized());
        state.insert("call", address(session->call().get()));
    }
    state.insert("forConversation", activeCallForConversation(groupId_) != nullptr);
    return state;
}

// Handlers keep a pointer to this object, so it must outlive the child. They are registered after
// a successful start and rely on that, and one that needs a widget throws when it is not there.
void GroupCallApp::registerCommands(AppProcessChild& child)
{
    child.handle("hello", [this](const QStringList&) { return QJsonObject{{"user", userId_}}; });
    child.handle("chat", [this](const QStringList&) { return chatState(); });
    child.handle("tapVideo", [this](const QStringList&) {
        if (!chat_)
            throw std::runtime_error("no chat");
        // click() acts like a user's click and does nothing on a disabled button, so the empty
        // reply doesn't prove that a call began.
        chat_->topBar()->videoCallButton()->click();
        return QJsonObject();
    });
    child.handle("picker", [this](const QStringList&) { return pickerState(); });
    child.handle("pick", [this](const QStringList& words) {
        auto* picker = topOf<GroupCallMemberPicker>(router_);
        if (!picker)
            throw std::runtime_error("no picker");
        // The first word is the command itself, so the arguments start at index 1.
        const QStringList wanted = words.mid(1);
        // Exactly the wanted people: the preselection is undone where it
        // took someone else.
        for (const QString& id : picker->viewModel()->selectedIds()) {
            if (!wanted.contains(id))
                picker->onMemberTap(id);
        }
        // A tap toggles, so people already chosen are left alone. With a and b selected and b and
        // c wanted, a is tapped off above and c is tapped on here.
        for (const QString& id : wanted) {
            if (!picker->viewModel()->isSelected(id))
                picker->onMemberTap(id);
        }
        return pickerState();
    });
    child.handle("startPicked", [this](const QStringList&) {
        auto* picker = topOf<GroupCallMemberPicker>(router_);
        if (!picker)
            throw std::runtime_error("no picker");
        picker->startButton()->click();
        return QJsonObject();
    });
    child.handle("incoming", [this](const QStringList&) { return incomingState(); });
    for (const QString& button : {QStringLiteral("accept"), QStringLiteral("decline")}) {
        // The button's name is captured by value, because the loop variable is gone by the time
        // the command arrives.
        child.handle(button, [this, button](const QStringList&) {
            auto* page = topOf<IncomingCallScreen>(router_);
            if (!page)
                throw std::runtime_error("no incoming page");
            RoundCallButton* tapped = button == QLatin1String("accept") ? page->acceptButton() : page->declineButton();
            tapped->circle()->click();
            return QJsonObject();
        });
    }
    child.handle("callPage", [this](const QStringList&) { return callPageState(); });
    child.handle("media", [this](const QStringList& words) { return mediaState(words.mid(1)); });
    child.handle("minimize", [this](const QStringList&) {
        GroupCallScreen* page = callPage();
        if (!page)
            throw std::runtime_error("no call page");
        page->header()->minimizeButton()->click();
        return QJsonObject();
    });
    child.handle("floating", [this](const QStringList&) {
        FloatingGroupCallWindow* window = floating();
        // A window that exists but is hidden is reported just like none at all.
        if (!window || !window->isVisible())
            return QJsonObject{{"shown", false}};
        return QJsonObject{{"shown", true}, {"title", window->title()}, {"status", window->statusLabel()->text()}};
    });
    child.handle("bannerTap", [this](const QStringList&) {
        if (!banner())
            throw std::runtime_error("no banner");
        banner()->actionButton()->click();
        return QJsonObject();
    });
    child.handle("gate", [this](const QStringList& words) {
        // Only "1" turns the gate on; another word or a missing one turns it off, since value()
        // gives an empty string past the end.
        rooms_->setNetworkGate(words.value(1) == QLatin1String("1"));
        return QJsonObject();
    });
    child.handle("camera", [this](const QStringList&) {
        GroupCallScreen* page = callPage();
        if (!page)
            throw std::runtime_error("no call page");
        page->controls()->videoButton()->click();
        return QJsonObject();
    });
    child.handle("leave", [this](const QStringList&) {
        GroupCallScreen* page = callPage();
        if (!page)
            throw std::runtime_error("no call page");
        // Ends the call through the page's own method and not through a click on a button.
        page->endCall();
        return QJsonObject();
    });
    child.handle("state", [this](const QStringList&) { return sessionState(); });
    child.handle("advance", [this](const QStringList& words) {
        // A missing or unreadable number becomes 0, and the clock then stays where it is.
        advance(std::chrono::milliseconds(words.value(1).toLongLong()));
        return QJsonObject();
    });
    child.handle("syncWall", [this](const QStringList&) {
        // The manual clock stands still while real time passes between commands; this brings its
        // wall time back to the machine's.
        clock_.setWallNow(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()));
        return QJsonObject();
    });
    child.handle("toasts", [this](const QStringList&) {
        // Nothing here empties the list, so each reply has all the toasts since the start.
        return QJsonObject{{"shown", QJsonArray::fromStringList(toasts_.shown)}};
    });
    child.onQuit([this] { dispose(); });
}

// Takes things down from the pages to the clock, letting background work finish between the steps
// while what it uses still exists. It also runs after a failed start, so parts that may never have
// been made are checked first.
void GroupCallApp::dispose()
{
    // Waits at most 15 seconds for detached tasks and ignores the outcome, so one that hangs
    // delays the teardown but can't stop it.
    const auto settle = [] { waitUntil([] { return runningDetachedTasks() == 0; }, 15s); };
    for (const QPointer<GroupCallScreen>& page : callPages_) {
        if (page)
            page->closePage();
    }
    settle();
    // The local shared pointer keeps the session alive while its own dispose clears the global
    // one.
    if (const auto left = activeGroupCallSession())
        left->dispose();
    settle();
    auto& locator = ServiceLocator::instance();
    // The handler isn't registered when the start failed before the services were set up.
    if (locator.isRegistered<IncomingCallHandler>())
        runTask(locator.get<IncomingCallHandler>()->reset(), 15s);
    window_.reset();
    // Objects given to deleteLater() wait for an event loop that may not run again, so their
    // deletion is carried out here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    pushes_.clear();
    // These hooks are global and may still lead to the window that was just destroyed, so they are
    // emptied before anything else can call them.
    setGroupCallPageOpener({});
    setGroupCallPickerOpener({});
    setGroupCallOverlayHost(nullptr);
    setRouterHooks(nullptr);
    callSlotHooks() = CallSlotHooks();
    inCallNotifier().setValue(false);
    // The source is a member of this object, so the global lifecycle has to let go of it before it
    // is destroyed.
    appLifecycle().stopFollowing(&lifecycle_);
    ToastController::instance().setPresenter(nullptr);
    locator.reset();
    // The locator held one reference to the room service and this is the app's own, so it is
    // dropped right after.
    sfu_.reset();
    if (client_)
        client_->socket->reset();
    settle();
    client_.reset();
    settle();
    // Comes last because the client was built on this clock and is gone by now. It also clears the
    // global pointer before the member is destroyed.
    setAppClock(nullptr);
}

int runGroupCallApp(const QStringList& arguments)
{
    if (arguments.size() < 4) {
        std::fprintf(stderr, "group-call-app: <scope> <user id> <group id> <group name>\n");
        return 2;
    }
    // A group name with spaces arrives as several arguments and is joined again: "Team" and
    // "Alpha" become "Team Alpha".
    GroupCallApp app(arguments[0], arguments[1], arguments[2], arguments.mid(3).join(QLatin1Char(' ')));
    try {
        app.start();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "group-call-app could not start: %s\n", error.what());
        // The start may have stopped at any step, so the global hooks it had set by then are
        // undone before leaving. The exit code 4 tells this case from wrong arguments, which give
        // 2.
        app.dispose();
        return 4;
    }
    // Made after the start, so the first command already finds a loaded chat. Being declared after
    // the app, it is also destroyed before it.
    AppProcessChild child;
    app.registerCommands(child);
    return child.run();
}

// The value is never read; initializing it registers the role as a side effect, before main looks
// for a role to run.
[[maybe_unused]] const bool registered =
    registerAppProcessRole(QString::fromLatin1(kGroupCallAppRole), &runGroupCallApp);

}  // namespace
}  // namespace quillo::testing
