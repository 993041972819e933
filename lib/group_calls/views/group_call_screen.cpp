/*
 * Runs the page of one group call: the constructor takes back the running session or creates a
 * call with its session, builds the widgets, and only then launches the start or join. After that
 * the call's changed signal refreshes the header and lets react() turn errors into toasts, dialogs
 * and a delayed close. allowPop_ is the shared latch: once it is set the page is leaving, and
 * react(), minimize() and endCall() return at once. The dialogs and the add-people page run as
 * coroutines that hold a QPointer, since the page can be deleted while they wait. teardown(), run
 * by the destructor, decides whether the call ends with the page.
 */
#include "lib/group_calls/views/group_call_screen.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/format_call_duration.h"
#include "lib/app/permissions/permission_service.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/calls/views/call_visuals.h"
#include "lib/calls/views/camera_permission_dialog.h"
#include "lib/calls/views/microphone_permission_dialog.h"
#include "lib/group_calls/group_call_pip.h"
#include "lib/group_calls/views/group_call_add_people_sheet.h"
#include "lib/group_calls/views/group_call_body.h"
#include "lib/group_calls/views/group_call_header.h"

#include <QPainter>
#include <QPixmap>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("GroupCallScreen");

bool isOver(GroupCallStatus status)
{
    return status == GroupCallStatus::ended || status == GroupCallStatus::failed;
}

// An unregistered set comes back empty; its null services then lead start() into the branch that
// opens the page without a call.
GroupCallDependencies processDependencies()
{
    ServiceLocator& locator = ServiceLocator::instance();
    if (!locator.isRegistered<GroupCallDependencies>())
        return {};
    return *locator.get<GroupCallDependencies>();
}

std::shared_ptr<PipController> processPipController()
{
    ServiceLocator& locator = ServiceLocator::instance();
    if (!locator.isRegistered<PipController>())
        return nullptr;
    return locator.get<PipController>();
}

QIcon callEndIcon()
{
    QPixmap pixmap(48, 48);
    // A new QPixmap has undefined content, so it is cleared before the glyph is painted into its
    // middle (8 + 32 + 8 = 48).
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCallIcon(painter, QRectF(8, 8, 32, 32), CallIcon::callEnd, Qt::white);
    return QIcon(pixmap);
}

// The people to ring in the order the page lists them, then any others.
QStringList orderedInvitees(const GroupCallStartArgs& args)
{
    // Participants a, b, c with invitees c, a, x give a, c, x. The second test below keeps a
    // participant listed twice from being rung twice.
    QStringList ids;
    for (const UserSummary& user : args.participants) {
        if (args.inviteeIds.contains(user->id) && !ids.contains(user->id))
            ids.append(user->id);
    }
    QStringList rest;
    for (const QString& id : args.inviteeIds) {
        if (!ids.contains(id))
            rest.append(id);
    }
    // Sorting makes the tail independent of the order in which inviteeIds yields its ids.
    rest.sort();
    return ids + rest;
}

// The controller is taken by value so that the coroutine keeps it alive after the page is gone.
// Exceptions are swallowed because the page closes whether or not this succeeds.
QCoro::Task<void> disablePip(std::shared_ptr<PipController> controller)
{
    try {
        co_await controller->disable();
    } catch (...) {
    }
}

}  // namespace

GroupCallScreen::GroupCallScreen(GroupCallStartArgs args, QWidget* parent)
    : GroupCallScreen(std::move(args), processDependencies(), parent)
{
}

GroupCallScreen::GroupCallScreen(GroupCallStartArgs args, GroupCallDependencies deps, QWidget* parent)
    : QWidget(parent), args_(std::move(args))
{
    setObjectName(QStringLiteral("groupCallScreen"));
    // The order matters: start() sets call_, which build() hands to the body and the controls, and
    // launch() comes last, when the signal is connected and the header exists.
    start(std::move(deps));
    build();
    refreshHeader();
    launch();
}

void GroupCallScreen::launch()
{
    // Only once the page follows the call: a start that fails at once is
    // still seen.
    if (!launchPending_ || !call_)
        return;
    // One shot: the flag is set only where start() created a call, so a session taken back is
    // never started or joined a second time.
    launchPending_ = false;
    // A missing and an empty id are treated alike: both start a new call.
    const QString callId = args_.callId.value_or(QString());
    if (!callId.isEmpty())
        startDetached(call_->join(callId, args_.acceptOngoing, args_.permissionsGranted), kTag, QStringLiteral("join"));
    else
        startDetached(call_->start(args_.permissionsGranted), kTag, QStringLiteral("start"));
}

GroupCallScreen::~GroupCallScreen()
{
    teardown();
}

void GroupCallScreen::start(GroupCallDependencies deps)
{
    debugLog(QStringLiteral("[GroupCallScreen] Opened: ") + args_.callType + QLatin1Char(' ') + args_.conversationId);
    pipController_ = processPipController();
    const std::shared_ptr<ActiveGroupCallSession>& running = args_.session;
    // The given session is taken back only while it is still the active one, is not disposed and
    // has a call. Otherwise a new call is created below.
    if (running && running == activeGroupCallSession() && !running->disposed() && running->call()) {
        session_ = running;
        call_ = running->call();
        // teardown() disposes only of a call this page created.
        ownsCall_ = false;
        // teardown() leaves a minimised session running, so the mark has to go or closing this
        // page later would not end the call.
        session_->clearMinimized();
    } else if (!deps.sfu || !deps.socket || !deps.calls || !deps.clock) {
        // A process without the call services: nothing is started, and the
        // end button only closes the page.
        debugLog(QStringLiteral("[GroupCallScreen] No call services; the call is not started"));
        // call_, session_ and pip_ stay null from here on, which is why the other methods test
        // call_ before using it.
        return;
    } else {
        GroupCallArgs callArgs;
        callArgs.conversationId = args_.conversationId;
        callArgs.title = args_.group->name;
        callArgs.callType = args_.callType.isEmpty() ? QStringLiteral("AUDIO") : args_.callType;
        callArgs.initialParticipants = args_.participants;
        // Without named invitees the field keeps its default.
        if (!args_.inviteeIds.isEmpty())
            callArgs.inviteeIds = orderedInvitees(args_);
        callArgs.groupNameLoader = args_.groupNameLoader;
        call_ = GroupCall::create(std::move(deps), std::move(callArgs));
        session_ = ActiveGroupCallSession::create(call_->callType(), args_.conversationId, args_.group, call_);
        launchPending_ = true;
    }
    GroupCallPipOnPause::Options pip;
    pip.controller = pipController_;
    pip.call = call_;
    pip.avatarUrl = args_.group->avatarUrl;
    // Reads the members at each query, so the answer turns to no as soon as the page is covered or
    // starts to close.
    pip.allowed = [this] { return inFront_ && !allowPop_; };
    pip.onModeChanged = [this](bool active) {
        pipActive_ = active;
        refreshHeader();
    };
    pip_ = new GroupCallPipOnPause(std::move(pip), this);
    // The mode may already be on when the page opens, so the flag starts from the current state
    // and then follows the callback.
    pipActive_ = pip_->active();
    // The connection is kept because endCall() and teardown() must be able to cut it before the
    // page itself is destroyed.
    following_ = connect(call_.get(), &GroupCall::changed, this, [this] { onCallChanged(); });
}

void GroupCallScreen::build()
{
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(0x0B, 0x0D, 0x12));
    dark.setColor(QPalette::WindowText, Qt::white);
    setPalette(dark);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    GroupCallHeaderArgs headerArgs;
    headerArgs.onMinimize = [this] { minimize(); };
    headerArgs.onAddPeople = [this] { addPeople(); };
    header_ = new GroupCallHeader(std::move(headerArgs), this);
    column->addWidget(header_);
    body_ = new GroupCallBody(call_, this);
    auto* padded = new QVBoxLayout();
    padded->setContentsMargins(12, 12, 12, 12);
    padded->addWidget(body_);
    // The stretch of 1 gives the body the height that the header and the controls leave over.
    column->addLayout(padded, 1);
    controls_ = new GroupCallControls(
        call_, [this] { addPeople(); }, [this] { endCall(); }, this);
    column->addWidget(controls_);
    new TextsWatcher(this, [this] { refreshHeader(); });
}

void GroupCallScreen::refreshHeader()
{
    // The mode callback is installed in start(), before build() has made the header.
    if (!header_)
        return;
    const AppLocalizations texts = appTextsOf(this);
    // Starting from the current arguments keeps the two callbacks set in build(); only the shown
    // values are replaced.
    GroupCallHeaderArgs a = header_->args();
    if (call_) {
        a.title = call_->title();
        a.count = int(call_->joinedParticipants().size());
        a.statusText = statusText(*call_, texts);
        a.quality = call_->connectionQuality();
    } else {
        a.title = args_.group->name;
        a.count = 0;
        a.statusText = texts.pick("拨打中…", "Calling…");
    }
    header_->setArgs(std::move(a));
}

void GroupCallScreen::onCallChanged()
{
    // A change made while reacting (the cleared error key) is this round's.
    if (reacting_ || !call_)
        return;
    // The header follows every change, also while the page closes.
    refreshHeader();
    reacting_ = true;
    react();
    reacting_ = false;
}

void GroupCallScreen::react()
{
    if (allowPop_)
        return;
    GroupCall& call = *call_;
    // Told before anything below can return early, so automatic entry is withdrawn as soon as the
    // call is no longer ongoing.
    tellAutomaticEntry(inFront_ && call.status() == GroupCallStatus::ongoing);
    const AppLocalizations texts = appTextsOf(this);
    if (const std::optional<QString> key = call.actionErrorKey()) {
        const QString transient = *key;
        // Cleared once read, so that the next change does not show the same error again.
        call.clearActionError();
        if (transient == QLatin1String("cameraPermissionRequired")) {
            // One flag covers both permission dialogs, so repeated refusals do not stack them.
            if (!permissionDialog_) {
                permissionDialog_ = true;
                // The zero timer opens the dialog from the event loop, after the handlers of the
                // changed signal have returned. With this page as its context it does not fire
                // once the page is deleted.
                QTimer::singleShot(0, this,
                                   [this] { startDetached(askCameraRefused(), kTag, QStringLiteral("camera")); });
            }
            return;
        }
        showToast(transientErrorText(transient, texts), ToastOptions{});
    }
    if (!isOver(call.status()))
        return;
    // A call that failed for lack of a permission gets no closing timer: the page stays under the
    // dialog and askPermission() closes it after the answer.
    if (call.status() == GroupCallStatus::failed && isPermissionKey(call.errorKey())) {
        if (permissionDialog_)
            return;
        permissionDialog_ = true;
        // The prefix picks the dialog: "cameraPermissionRequired" gives the camera one,
        // "microphonePermanentlyDenied" the microphone one.
        const bool camera = call.errorKey()->startsWith(QLatin1String("camera"));
        QTimer::singleShot(
            0, this, [this, camera] { startDetached(askPermission(camera), kTag, QStringLiteral("permission")); });
        return;
    }
    // Set before the toast and the timer, so later changes during the delay refresh only the
    // header and cannot schedule a second close.
    allowPop_ = true;
    if (pipActive_ && pipController_)
        startDetached(disablePip(pipController_), kTag, QStringLiteral("leave picture-in-picture"));
    if (const std::optional<QString> text = endText(call.errorKey(), call.apiError(), texts); text && !text->isEmpty())
        showToast(*text, ToastOptions{});
    // The call's own clock is preferred, so the delay runs on the same time source as the call.
    const std::shared_ptr<Clock> clock = call.dependencies().clock ? call.dependencies().clock : SystemClock::shared();
    const QPointer<GroupCallScreen> self(this);
    closeTimer_ = clock->start(kCloseDelay, [self] {
        if (self)
            self->closePage();
    });
}

void GroupCallScreen::tellAutomaticEntry(bool allowed)
{
    // The empty optional equals neither value, so the first answer is passed on even when it is
    // false; after that only changes are.
    if (lastAutoEntry_ == allowed)
        return;
    lastAutoEntry_ = allowed;
    if (pipController_)
        startDetached(pipController_->setEnabled(allowed), kTag, QStringLiteral("automatic entry"));
}

QCoro::Task<void> GroupCallScreen::askPermission(bool camera)
{
    const QPointer<GroupCallScreen> self(this);
    // Fetched before the wait, because the page and its call_ may be gone when the dialog is
    // answered.
    const std::shared_ptr<PermissionService> permissions = call_ ? call_->dependencies().permissions : nullptr;
    bool openSettings = false;
    if (camera)
        openSettings = co_await showCameraPermissionDialog(this);
    else
        openSettings = co_await showMicrophonePermissionDialog(this);
    if (openSettings && permissions)
        co_await permissions->openSystemAppSettings();
    // The settings are opened even if the page has gone meanwhile; only the steps that touch the
    // page are skipped.
    if (!self)
        co_return;
    allowPop_ = true;
    closePage();
}

// Unlike askPermission(), this leaves the page open and the call running: only the camera was
// refused.
QCoro::Task<void> GroupCallScreen::askCameraRefused()
{
    const QPointer<GroupCallScreen> self(this);
    const std::shared_ptr<PermissionService> permissions = call_ ? call_->dependencies().permissions : nullptr;
    const bool openSettings = co_await showCameraPermissionDialog(this);
    if (openSettings && permissions)
        co_await permissions->openSystemAppSettings();
    if (!self)
        co_return;
    // A later refusal asks again.
    permissionDialog_ = false;
}

void GroupCallScreen::minimize()
{
    if (!call_ || isOver(call_->status()) || allowPop_)
        return;
    // A QPointer, since the navigator could be deleted before the timer fires.
    const QPointer<QObject> navigator(AppRouter::of(this));
    QTimer::singleShot(0, this, [this, navigator] {
        // The page may have started to close between the request and this turn of the event loop,
        // so the state is tested again.
        if (!session_ || allowPop_)
            return;
        // Set before minimising, so that changes the call reports meanwhile already find the page
        // leaving.
        allowPop_ = true;
        session_->minimize(navigator);
        // Success is read from the session's state. Only then is handedOff_ set, which keeps
        // teardown() from ending the call that goes on in the floating window.
        if (session_->minimized() && session_ == activeGroupCallSession()) {
            handedOff_ = true;
            closePage();
            return;
        }
        // Nothing was minimised: the back gesture asks again.
        allowPop_ = false;
    });
}

void GroupCallScreen::endCall()
{
    if (allowPop_)
        return;
    allowPop_ = true;
    // Cut first, so that the end brought about here raises no toast and starts no closing timer.
    disconnect(following_);
    // An active session is ended as a whole; if it is no longer the active one, only the call
    // itself is left.
    if (session_ && session_ == activeGroupCallSession() && !session_->disposed())
        startDetached(session_->end(), kTag, QStringLiteral("end"));
    else if (call_)
        call_->leave();
    closePage();
}

void GroupCallScreen::addPeople()
{
    // Refused while an invitation is under way or the picker is already open, so a second tap does
    // not push another page.
    if (!call_ || call_->inviting() || pickingPeople_)
        return;
    startDetached(pickAndInvite(), kTag, QStringLiteral("add people"));
}

QCoro::Task<void> GroupCallScreen::pickAndInvite()
{
    const QPointer<GroupCallScreen> self(this);
    AppRouter* router = AppRouter::of(this);
    if (!router)
        co_return;
    // This copy keeps the call alive through both waits, even if the page is deleted.
    const std::shared_ptr<GroupCall> call = call_;
    GroupCallAddPeopleArgs sheetArgs;
    sheetArgs.groupId = args_.group->id;
    sheetArgs.callId = call->callId().value_or(QString());
    sheetArgs.callTitle = call->title();
    sheetArgs.callType = call->callType();
    sheetArgs.pendingInvitations = call->pendingInvites();
    sheetArgs.call = call;
    pickingPeople_ = true;
    auto pushing = router->pushPage(new GroupCallAddPeopleSheet(std::move(sheetArgs)));
    const QVariant result = co_await std::move(pushing);
    if (!self)
        co_return;
    pickingPeople_ = false;
    // A result that holds no such list converts to an empty one, so leaving the picker without a
    // choice invites nobody.
    const QList<UserSummary> people = result.value<QList<UserSummary>>();
    if (people.isEmpty())
        co_return;
    auto inviting = call->inviteParticipants(people);
    const bool invited = co_await std::move(inviting);
    if (!self || invited)
        co_return;
    if (const std::optional<QString> text = inviteErrorText(*call, appTextsOf(this)); text && !text->isEmpty())
        showToast(*text, ToastOptions{});
}

void GroupCallScreen::closePage()
{
    if (AppRouter* router = AppRouter::of(this)) {
        router->removePage(this);
        return;
    }
    routerRemovePage(this);
}

// A closing page goes at once, a ringing call asks before it is cancelled, and otherwise the call
// is minimised. Since minimize() refuses a call that is over, the gesture has no effect behind the
// permission dialog of a failed call.
void GroupCallScreen::handleBackGesture()
{
    if (allowPop_) {
        closePage();
        return;
    }
    if (!call_)
        return;
    if (call_->status() == GroupCallStatus::ringing) {
        if (!askingEnd_)
            startDetached(confirmEnd(), kTag, QStringLiteral("confirm end"));
        return;
    }
    minimize();
}

QCoro::Task<void> GroupCallScreen::confirmEnd()
{
    const QPointer<GroupCallScreen> self(this);
    // Keeps a second back gesture from opening another dialog while this one waits.
    askingEnd_ = true;
    const AppLocalizations texts = appTextsOf(this);
    ConfirmDialogRequest request(texts.pick("结束通话", "End call"),
                                 texts.pick("要取消这通电话吗？", "Cancel this call?"),
                                 texts.pick("结束通话", "End call"));
    request.destructive = true;
    request.icon = callEndIcon();
    const bool confirmed = co_await showConfirmDialog(std::move(request));
    if (!self)
        co_return;
    askingEnd_ = false;
    // If the call ended while the dialog was open, react() may already have set allowPop_, and
    // endCall() then returns without doing anything.
    if (confirmed)
        endCall();
}

void GroupCallScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, such as the whole window being restored.
    // They say nothing about which page is in front, so inFront_ ignores them here and in
    // hideEvent().
    if (event->spontaneous())
        return;
    inFront_ = true;
    if (call_ && !allowPop_)
        tellAutomaticEntry(call_->status() == GroupCallStatus::ongoing);
}

void GroupCallScreen::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    inFront_ = false;
    // A page that is covered must not enter picture-in-picture by itself; showEvent() allows it
    // again if the call is still ongoing.
    tellAutomaticEntry(false);
}

void GroupCallScreen::teardown()
{
    // Deleted by hand because its callbacks use members of this page, which are destroyed before
    // QWidget deletes its children.
    delete pip_;
    pip_ = nullptr;
    // Withdrawn only if it was last allowed; a page that never allowed it has nothing to take
    // back.
    if (lastAutoEntry_.value_or(false) && pipController_)
        startDetached(pipController_->setEnabled(false), kTag, QStringLiteral("automatic entry"));
    disconnect(following_);
    closeTimer_.reset();
    if (handedOff_ || !call_)
        return;
    // While the session is the active one, the call is ended through it, or left running if
    // minimised. The disposal below is for a call this page created whose session is no longer
    // active.
    if (session_ && session_ == activeGroupCallSession() && !session_->disposed()) {
        if (!session_->minimized())
            startDetached(session_->end(), kTag, QStringLiteral("end"));
        return;
    }
    if (ownsCall_) {
        if (pipController_)
            startDetached(disablePip(pipController_), kTag, QStringLiteral("disable picture-in-picture"));
        if (!call_->disposed())
            call_->dispose();
    }
}

QString GroupCallScreen::statusText(const GroupCall& call, const AppLocalizations& texts)
{
    switch (call.status()) {
    case GroupCallStatus::ongoing:
        if (!call.connectedAt())
            return texts.pick("连接中…", "Connecting…");
        return formatCallDuration(int(call.durationSec()));
    // A call that ended before it connected shows nothing instead of a zero duration.
    case GroupCallStatus::ended: return call.connectedAt() ? formatCallDuration(int(call.durationSec())) : QString();
    case GroupCallStatus::failed: return {};
    default: return texts.pick("拨打中…", "Calling…");
    }
}

std::optional<QString> GroupCallScreen::endKeyText(const QString& key, const AppLocalizations& texts)
{
    if (key == QLatin1String("microphonePermanentlyDenied") || key == QLatin1String("microphonePermissionRequired"))
        return texts.pick("语音通话需要麦克风权限", "Microphone access is required for voice calls");
    if (key == QLatin1String("callNoAnswer"))
        return texts.pick("无人接听", "No answer");
    if (key == QLatin1String("callFull"))
        return texts.pick("通话已满9人，暂时无法添加成员", "The call is full with 9 people; you can't add anyone now.");
    if (key == QLatin1String("callTypeConflict"))
        return texts.pick("当前通话类型不同，请先结束当前通话后再发起视频通话。",
                          "An active call already uses a different call type. End it before starting a video call.");
    if (key == QLatin1String("callConnectionFailed"))
        return texts.pick("连接失败", "Connection failed");
    if (key == QLatin1String("callEnded"))
        return texts.pick("通话已结束", "This call has ended");
    // endText() then has no override and leaves the choice to errorMessageOf() with the API error
    // and the fallback.
    return std::nullopt;
}

std::optional<QString> GroupCallScreen::endText(const std::optional<QString>& errorKey,
                                                const std::optional<ApiError>& apiError, const AppLocalizations& texts)
{
    if (!errorKey)
        return std::nullopt;
    const QString fallback = texts.pick("发起通话失败", "Failed to start call");
    ErrorMessageOptions options;
    // The key "callNoAnswer" sets "No answer" here.
    options.override = endKeyText(*errorKey, texts);
    const std::optional<QString> text = errorMessageOf(apiError, fallback, options);
    // With an error key the result is therefore never empty, and a failed call does not close
    // without a word.
    if (!text || text->isEmpty())
        return fallback;
    return text;
}

QString GroupCallScreen::transientErrorText(const QString& key, const AppLocalizations& texts)
{
    if (key == QLatin1String("unmuteFailed"))
        return texts.pick("无法打开麦克风", "Couldn't turn on your mic");
    if (key == QLatin1String("cameraToggleFailed"))
        return texts.pick("无法切换相机状态", "Could not change camera state");
    // Every other key ends here. A refused camera does not come this way, because react() handles
    // that key before it asks for a text.
    return texts.pick("无法关闭麦克风", "Couldn't turn off your mic");
}

std::optional<QString> GroupCallScreen::inviteErrorText(const GroupCall& call, const AppLocalizations& texts)
{
    if (!call.inviteErrorKey())
        return std::nullopt;
    const QString& key = *call.inviteErrorKey();
    ErrorMessageOptions options;
    if (key == QLatin1String("callInviteUnavailable"))
        options.override =
            texts.pick("只有通话中的群成员才能被邀请。", "Only people in the group call can be invited.");
    else if (key == QLatin1String("callEnded"))
        options.override = texts.pick("通话已结束", "This call has ended");
    else if (key == QLatin1String("callFull"))
        options.override =
            texts.pick("通话已满9人，暂时无法添加成员", "The call is full with 9 people; you can't add anyone now.");
    // Keys without a text above leave the override unset, so the API error and the general text
    // decide.
    return errorMessageOf(call.apiError(), texts.pick("邀请失败，请重试。", "Couldn't invite. Try again."), options);
}

bool GroupCallScreen::isPermissionKey(const std::optional<QString>& errorKey)
{
    // react() chooses the dialog by the prefix "camera", so a key added here without it gets the
    // microphone dialog.
    static const QStringList keys{
        QStringLiteral("microphonePermissionRequired"), QStringLiteral("microphonePermanentlyDenied"),
        QStringLiteral("cameraPermissionRequired"), QStringLiteral("cameraPermissionPermanentlyDenied")};
    return errorKey && keys.contains(*errorKey);
}

}  // namespace quillo
