/*
 * Turns a voice meeting controller's state into a full-screen page, and the user's taps into calls
 * on that controller. A change signal leads either to a rebuild, which refills the header, the
 * speak mode pill and the control bar and swaps the list for the connection error, or, when the
 * controller has closed, to a queued pop. The actions are coroutines that watch the page through a
 * QPointer, since it may be deleted while they wait. The exiting_ flag keeps a close reported by
 * the controller from popping a page that is already leaving. The routes and openers are set at
 * the end.
 */
#include "lib/meetings/views/voice_meeting_screen.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/permissions/permission_service.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/bottom_sheet.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/calls/views/microphone_permission_dialog.h"
#include "lib/groups/group_meeting_actions.h"
#include "lib/meetings/views/meeting_invite_screen.h"
#include "lib/meetings/views/meeting_room_header.h"
#include "lib/meetings/views/meeting_room_widgets.h"
#include "lib/meetings/views/voice_meeting_control_bar.h"
#include "lib/meetings/views/voice_meeting_requests_panel.h"
#include "lib/meetings/views/voice_meeting_settings_sheet.h"
#include "lib/meetings/views/voice_meeting_start_sheet.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace quillo {

namespace {

const QString kTag = QStringLiteral("VoiceMeetingRoomScreen");
// The error code that brings up the microphone dialog from onControllerChanged. toggleMicrophone
// shows no toast for it, so a missing permission is not reported twice.
const QString kPermissionRequired = QStringLiteral("MICROPHONE_PERMISSION_REQUIRED");
constexpr int kCardInset = 12;
constexpr int kListTop = 6;
// Bottom margin of the list. The control bar lies over the lower end of the list, and this space
// lets the last rows scroll up from behind it.
constexpr int kListTail = 176;

// Looked up without a widget, because leaveFeedback needs the text after the page has gone.
QString genericError()
{
    return appTextsOf(nullptr).pick("出错了，请重试。", "Something went wrong. Please try again.");
}

// Shows nothing for a missing or an empty text, so callers can pass on the result of
// errorMessageOf unchecked.
void toastText(const std::optional<QString>& text)
{
    if (text && !text->isEmpty())
        showToast(*text);
}

// After the page is gone: a failed leave still tells the user, on whatever
// shows below.
QCoro::Task<void> leaveFeedback(std::shared_ptr<VoiceMeeting> meeting, QCoro::Task<bool> leaving)
{
    bool done = false;
    // A leave that throws and one that answers false both end in a toast: the first takes its text
    // from the exception, the second from the controller's lastError. The shared pointer in the
    // parameters keeps the controller alive for that read.
    std::exception_ptr failure;
    try {
        done = co_await std::move(leaving);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        toastText(errorMessageOfException(failure, genericError()));
        co_return;
    }
    if (!done)
        toastText(errorMessageOf(meeting->lastError(), genericError()));
}

// The card under the list: the page's surface with rounded top corners.
class RoomCard : public QWidget {
public:
    explicit RoomCard(QWidget* parent) : QWidget(parent)
    {
        // rebuild() adds the list through this layout, so the card must have one before the first
        // rebuild.
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        followTheme(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(themeColorsOf(this).surface);
        QPainterPath path;
        const QRectF box(rect());
        // The shape reaches 24 px below the widget and is then cut at its edge, which leaves the
        // bottom corners square. On a card 500 px high the rounded rectangle is 524 px high, so
        // its lower curves fall between 500 and 524 and are cut away.
        path.addRoundedRect(box.adjusted(0, 0, 0, 24), 24, 24);
        QPainterPath clip;
        clip.addRect(box);
        painter.drawPath(path.intersected(clip));
    }
};

// Pushes the room and waits until it closes. The answer is nullopt when the router is already
// gone, and also when the page closes with a value that exitOf does not know.
QCoro::Task<std::optional<VoiceMeetingScreenExit>> pushScreen(QPointer<AppRouter> router,
                                                              std::shared_ptr<VoiceMeeting> meeting)
{
    if (!router)
        co_return std::nullopt;
    auto* page = new VoiceMeetingRoomScreen(std::move(meeting));
    QCoro::Task<QVariant> closed = router->pushPage(page);
    const QVariant value = co_await std::move(closed);
    co_return VoiceMeetingRoomScreen::exitOf(value);
}

// Waits for a pushed page and drops its value, which gives startDetached a task without a result.
QCoro::Task<void> discardAnswer(QCoro::Task<QVariant> pushed)
{
    co_await std::move(pushed);
}

// The sheet's form of a settings change's answer.
QCoro::Task<std::optional<bool>> answerOf(QCoro::Task<bool> change)
{
    const bool done = co_await std::move(change);
    co_return done;
}

// The answer for a settings change asked for after the room has gone. The false makes the sheet
// put its former selection back.
QCoro::Task<std::optional<bool>> refusedChange()
{
    co_return false;
}

}  // namespace

VoiceMeetingRoomScreen::VoiceMeetingRoomScreen(std::shared_ptr<VoiceMeeting> meeting, QWidget* parent)
    : QWidget(parent), meeting_(std::move(meeting))
{
    setObjectName(QStringLiteral("voiceMeetingRoomScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    MeetingRoomHeaderConfig config;
    config.onMinimize = [this] { minimize(); };
    config.onInvite = [this] { startDetached(openInvite(), kTag, QStringLiteral("invite")); };
    config.onSettings = [this] { startDetached(openSettings(), kTag, QStringLiteral("settings")); };
    header_ = new MeetingRoomHeader(std::move(config), this);
    column->addWidget(header_);
    column->addSpacing(16);
    // A page built without a controller starts with the free mode, as there is no record to read.
    speakMode_ = new MeetingSpeakModeLabel(meeting_ ? meeting_->meeting().speakMode : MeetingSpeakMode::free, this);
    column->addWidget(speakMode_, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    stack_ = new QWidget(this);
    column->addWidget(stack_, 1);
    card_ = new RoomCard(stack_);
    VoiceMeetingControlBarInputs inputs;
    controlBar_ = new VoiceMeetingControlBar(std::move(inputs), nullptr, stack_);
    followTheme(this, [this] { update(); });
    // The pill's width is measured from its text, so a change of language needs a new layout.
    new TextsWatcher(this, [this] { placeLayers(); });
    // A route opened without a controller ends here: the page shows its bare frame, and the
    // actions check meeting_ before they use it.
    if (!meeting_)
        return;
    // Connected before activate(), so that a change reported during activation already reaches the
    // page. The rebuild in between gives the page its content from the current state first.
    connect(meeting_.get(), &VoiceMeeting::changed, this, [this] { onControllerChanged(); });
    rebuild();
    meeting_->activate();
    debugLog(QStringLiteral("[VoiceMeetingRoomScreen] Opened: ") + meeting_->meetingId());
}

VoiceMeetingRoomScreen::~VoiceMeetingRoomScreen() = default;

int VoiceMeetingRoomScreen::exitValue(VoiceMeetingScreenExit exit)
{
    return static_cast<int>(exit) + 1;
}

std::optional<VoiceMeetingScreenExit> VoiceMeetingRoomScreen::exitOf(const QVariant& value)
{
    // An empty variant would turn into the number 0 through toInt(), so the type is checked before
    // the value is compared.
    if (value.typeId() != QMetaType::Int)
        return std::nullopt;
    // The reverse of exitValue, found by trying the exits in turn. A new exit has to be added to
    // this list as well, or its value comes back as nullopt.
    for (const VoiceMeetingScreenExit exit :
         {VoiceMeetingScreenExit::ended, VoiceMeetingScreenExit::left, VoiceMeetingScreenExit::minimized}) {
        if (exitValue(exit) == value.toInt())
            return exit;
    }
    return std::nullopt;
}

void VoiceMeetingRoomScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), themeColorsOf(this).pageBackground);
}

void VoiceMeetingRoomScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeLayers();
}

void VoiceMeetingRoomScreen::placeLayers()
{
    // The pill fits its line, up to the page's width.
    const int lineWidth = QFontMetrics(appFont(12)).horizontalAdvance(speakMode_->text()) + 12 + 14 + 6 + 12 + 4;
    speakMode_->setFixedWidth(std::min(lineWidth, std::max(0, width() - 2 * kCardInset)));
    const QRect area = stack_->rect();
    card_->setGeometry(area.adjusted(kCardInset, 0, -kCardInset, 0));
    if (connectError_)
        connectError_->setGeometry(area);
    // The bar sits on the bottom edge over the card or the error: with an area 600 px high and a
    // bar of 150 it starts at 450. It is raised each time because a connection error created after
    // it in the same parent would otherwise cover it.
    const int barHeight = controlBar_->sizeHint().height();
    controlBar_->setGeometry(0, area.height() - barHeight, area.width(), barHeight);
    controlBar_->raise();
}

void VoiceMeetingRoomScreen::onControllerChanged()
{
    if (!meeting_)
        return;
    // With exiting_ set, a close no longer leads to a pop here, since leave() and
    // confirmEndMeeting() do their own. Setting the flag before the call is queued keeps a second
    // change signal from queuing another pop.
    if (meeting_->closed() && !exiting_) {
        exiting_ = true;
        // After the current frame: the close that told us may still be
        // running its own steps.
        const QPointer<VoiceMeetingRoomScreen> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    self->popWith(VoiceMeetingScreenExit::ended);
            },
            Qt::QueuedConnection);
        return;
    }
    rebuild();
    const std::optional<ApiError>& error = meeting_->lastError();
    // The error can still be set when further changes arrive, so the flag keeps a second dialog
    // from opening while the first one waits. runMicrophonePrompt sets it before its first wait,
    // thus already within this call.
    if (error && error->code() == kPermissionRequired && !microphonePromptShown_)
        startDetached(runMicrophonePrompt(), kTag, QStringLiteral("microphonePrompt"));
}

// Needs a controller; the constructor and onControllerChanged check for one first. It may run any
// number of times: the header, pill and bar are refilled, while the list and the error are created
// only when missing.
void VoiceMeetingRoomScreen::rebuild()
{
    const VoiceMeeting& meeting = *meeting_;
    const Meeting& record = meeting.meeting();
    // Starts from the header's present configuration, because that holds the three callbacks set
    // in the constructor. A fresh one would lose them.
    MeetingRoomHeaderConfig config = header_->config();
    config.groupName = meeting.group()->name;
    config.participantCount = record.participantCount;
    config.manager = meeting.isManager();
    config.joinRequests = record.queue ? static_cast<int>(record.queue->joinRequests) : 0;
    header_->setConfig(std::move(config));
    speakMode_->setMode(record.speakMode);

    if (meeting.connectFailed()) {
        if (panel_) {
            panel_->hide();
            // Deleted later, not at once, as the change may have been caused by a tap inside this
            // very widget. Hiding it first takes it off the screen now, and the cleared pointer
            // makes the next good state build a new list.
            panel_->deleteLater();
            panel_ = nullptr;
        }
        card_->hide();
        if (!connectError_) {
            // Held weakly, so the retry button does not keep the controller alive; a tap after the
            // controller has gone does nothing.
            const std::weak_ptr<VoiceMeeting> weak = meeting_;
            connectError_ = new MeetingConnectError(
                meeting.openedElsewhere(),
                [weak] {
                    if (const auto target = weak.lock())
                        startDetached(target->retryConnect(), QStringLiteral("VoiceMeetingRoomScreen"),
                                      QStringLiteral("retry"));
                },
                stack_);
            // A child added to a parent that is already visible stays hidden until it is shown.
            connectError_->show();
        }
        // Also needed for an error that was there before, since its cause can change between two
        // rebuilds.
        connectError_->setOpenedElsewhere(meeting.openedElsewhere());
    } else {
        if (connectError_) {
            connectError_->hide();
            connectError_->deleteLater();
            connectError_ = nullptr;
        }
        card_->show();
        if (!panel_) {
            const QPointer<VoiceMeetingRoomScreen> self(this);
            panel_ = new VoiceMeetingRequestsPanel(meeting_, [self](const VoiceMeeting&) {
                if (self)
                    self->showMeetingErrorToast();
            });
            panel_->widget()->layout()->setContentsMargins(0, kListTop, 0, kListTail);
            card_->layout()->addWidget(panel_);
        }
    }

    // The inputs are made anew from the controller on each rebuild, so the three callbacks have to
    // be set again before they are handed over.
    VoiceMeetingControlBarInputs inputs = VoiceMeetingControlBarInputs::of(meeting);
    inputs.onMicrophone = [this] { startDetached(toggleMicrophone(), kTag, QStringLiteral("microphone")); };
    inputs.onSpeaker = [this] { startDetached(toggleSpeaker(), kTag, QStringLiteral("speaker")); };
    inputs.onLeave = [this] { leave(); };
    controlBar_->setInputs(std::move(inputs));
    placeLayers();
}

// Closes the page with the given exit. With another page on top, the room is removed from below it
// and no exit value is passed. Without a router that can pop, the page stays.
void VoiceMeetingRoomScreen::popWith(VoiceMeetingScreenExit exit)
{
    debugLog(QStringLiteral("[VoiceMeetingRoomScreen] Closed: ") + toString(exit));
    // A sheet of this room goes with it.
    for (auto* sheet :
         window() ? window()->findChildren<VoiceMeetingSettingsSheet*>() : QList<VoiceMeetingSettingsSheet*>())
        closeBottomSheet(sheet);
    AppRouter* router = AppRouter::of(this);
    if (!router || !router->canPop())
        return;
    if (router->topPage() == this)
        router->pop(exitValue(exit));
    else
        router->removePage(this);
}

// Neither leaves the meeting nor sets exiting_; just the view goes.
void VoiceMeetingRoomScreen::minimize()
{
    popWith(VoiceMeetingScreenExit::minimized);
}

void VoiceMeetingRoomScreen::showMeetingErrorToast()
{
    if (!meeting_)
        return;
    toastText(errorMessageOf(meeting_->lastError(), genericError()));
}

QCoro::Task<void> VoiceMeetingRoomScreen::openInvite()
{
    if (!meeting_)
        co_return;
    const QPointer<VoiceMeetingRoomScreen> self(this);
    // The identities of those present when the invite page opens. People who join while it is open
    // are not added to this set.
    QSet<QString> ids;
    for (const MeetingRoomParticipant& participant : meeting_->participants())
        ids.insert(participant.identity);
    auto opening = openMeetingInvite(QPointer<AppRouter>(AppRouter::of(this)), meeting_, std::move(ids));
    const std::optional<int> invited = co_await std::move(opening);
    // No number means there is nothing to report. A zero is an answer of its own and gets the text
    // about members who are already there or invited.
    if (!self || !invited)
        co_return;
    const AppLocalizations texts = appTextsOf(self);
    if (*invited != 0)
        showToast(texts.pick(QStringLiteral("已邀请 ") + QString::number(*invited) + QStringLiteral(" 人"),
                             QString::number(*invited) + QStringLiteral(" people invited")));
    else
        showToast(texts.pick("对方已在会议中或已被邀请",
                             "The selected members are already in the meeting or have already been invited."));
}

QCoro::Task<void> VoiceMeetingRoomScreen::openSettings()
{
    if (!meeting_)
        co_return;
    const QPointer<VoiceMeetingRoomScreen> self(this);
    VoiceMeetingSettingsActions actions;
    // The sheet's callbacks watch the page through a QPointer, since they can be called after it
    // has gone. The two setters then answer with a refusal, and the other two do nothing.
    actions.setSpeakMode = [self](bool requestToSpeak) {
        return self ? answerOf(self->setSpeakMode(requestToSpeak)) : refusedChange();
    };
    actions.setJoinMode = [self](bool approvalRequired) {
        return self ? answerOf(self->setJoinMode(approvalRequired)) : refusedChange();
    };
    actions.muteEveryone = [self] {
        if (self)
            startDetached(self->muteEveryone(), kTag, QStringLiteral("muteEveryone"));
    };
    actions.endMeeting = [self] {
        if (self)
            startDetached(self->confirmEndMeeting(), kTag, QStringLiteral("endMeeting"));
    };
    const Meeting& record = meeting_->meeting();
    auto shown = showMeetingSettingsSheet(this, record.speakMode == MeetingSpeakMode::request,
                                          record.joinMode == MeetingJoinMode::approval, std::move(actions));
    co_await std::move(shown);
}

// Shared path of the two mode setters, which each fill one argument and pass nullopt for the
// other. The local shared pointer keeps the controller alive during the wait. The result is
// returned even if the page has gone meanwhile; just the toast needs the page.
QCoro::Task<bool> VoiceMeetingRoomScreen::applySetting(std::optional<MeetingJoinMode> joinMode,
                                                       std::optional<MeetingSpeakMode> speakMode)
{
    if (!meeting_)
        co_return false;
    const QPointer<VoiceMeetingRoomScreen> self(this);
    const std::shared_ptr<VoiceMeeting> meeting = meeting_;
    auto updating = meeting->updateSettings(joinMode, speakMode);
    const bool done = co_await std::move(updating);
    if (!done && self)
        self->showMeetingErrorToast();
    co_return done;
}

QCoro::Task<bool> VoiceMeetingRoomScreen::setSpeakMode(bool requestToSpeak)
{
    return applySetting(std::nullopt, requestToSpeak ? MeetingSpeakMode::request : MeetingSpeakMode::free);
}

QCoro::Task<bool> VoiceMeetingRoomScreen::setJoinMode(bool approvalRequired)
{
    return applySetting(approvalRequired ? MeetingJoinMode::approval : MeetingJoinMode::free, std::nullopt);
}

QCoro::Task<void> VoiceMeetingRoomScreen::muteEveryone()
{
    if (!meeting_)
        co_return;
    const QPointer<VoiceMeetingRoomScreen> self(this);
    const std::shared_ptr<VoiceMeeting> meeting = meeting_;
    auto muting = meeting->muteEveryone();
    const bool done = co_await std::move(muting);
    if (!self)
        co_return;
    if (done)
        showToast(appTextsOf(self).pick("管理员已开启全员静音", "Admin has muted everyone"));
    else
        self->showMeetingErrorToast();
}

QCoro::Task<void> VoiceMeetingRoomScreen::confirmEndMeeting()
{
    if (!meeting_)
        co_return;
    const QPointer<VoiceMeetingRoomScreen> self(this);
    const std::shared_ptr<VoiceMeeting> meeting = meeting_;
    const AppLocalizations texts = appTextsOf(this);
    ConfirmDialogRequest request(
        texts.pick("结束会议", "End meeting"),
        texts.pick("要为所有参与者结束这个语音会议吗？", "End the voice meeting for everyone?"),
        texts.pick("结束会议", "End meeting"));
    request.destructive = true;
    auto asking = showConfirmDialog(std::move(request));
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self)
        co_return;
    // Set before the request, so that a close signalled while it runs does not pop the page
    // through onControllerChanged; the pop below does it once. It also blocks leave() meanwhile. A
    // failure clears it again, and the page works as before.
    self->exiting_ = true;
    auto ending = meeting->endMeeting();
    const bool done = co_await std::move(ending);
    if (!self)
        co_return;
    if (done) {
        self->popWith(VoiceMeetingScreenExit::ended);
        co_return;
    }
    self->exiting_ = false;
    self->showMeetingErrorToast();
}

QCoro::Task<void> VoiceMeetingRoomScreen::toggleMicrophone()
{
    if (!meeting_)
        co_return;
    const QPointer<VoiceMeetingRoomScreen> self(this);
    const std::shared_ptr<VoiceMeeting> meeting = meeting_;
    auto toggling = meeting->toggleMicrophone();
    co_await std::move(toggling);
    if (!self)
        co_return;
    // Success is judged by lastError and not by the toggle's own answer. A missing permission is
    // left to the dialog.
    const std::optional<ApiError>& error = meeting->lastError();
    if (error && error->code() != kPermissionRequired)
        self->showMeetingErrorToast();
}

QCoro::Task<void> VoiceMeetingRoomScreen::toggleSpeaker()
{
    if (!meeting_)
        co_return;
    const QPointer<VoiceMeetingRoomScreen> self(this);
    const std::shared_ptr<VoiceMeeting> meeting = meeting_;
    auto toggling = meeting->toggleSpeaker();
    const bool done = co_await std::move(toggling);
    if (!done && self)
        self->showMeetingErrorToast();
}

void VoiceMeetingRoomScreen::leave()
{
    if (exiting_ || !meeting_)
        return;
    exiting_ = true;
    // The leave is started before the page is popped, and its task and the controller are held in
    // locals. The page may be on its way out after popWith, so nothing below it touches a member.
    QCoro::Task<bool> leaving = meeting_->leaveOnce();
    const std::shared_ptr<VoiceMeeting> meeting = meeting_;
    popWith(VoiceMeetingScreenExit::left);
    startDetached(leaveFeedback(meeting, std::move(leaving)), kTag, QStringLiteral("leave"));
}

QCoro::Task<void> VoiceMeetingRoomScreen::runMicrophonePrompt()
{
    const QPointer<VoiceMeetingRoomScreen> self(this);
    const std::shared_ptr<VoiceMeeting> meeting = meeting_;
    microphonePromptShown_ = true;
    auto asking = showMicrophonePermissionDialog(this);
    const bool openSettings = co_await std::move(asking);
    if (openSettings && ServiceLocator::instance().isRegistered<PermissionService>()) {
        auto opening = ServiceLocator::instance().get<PermissionService>()->openSystemAppSettings();
        co_await std::move(opening);
    }
    // The controller outlives the page: its error goes either way.
    meeting->clearError();
    if (self)
        self->microphonePromptShown_ = false;
}

void installVoiceMeetingPages(AppRouter& router)
{
    // The opener is stored beyond this call and may outlast the router, hence the QPointer, which
    // pushScreen checks.
    QPointer<AppRouter> target(&router);
    setVoiceMeetingScreenOpener(
        [target](std::shared_ptr<VoiceMeeting> meeting) { return pushScreen(target, std::move(meeting)); });
    router.setPageBuilder(QStringLiteral("voice-meeting-room"), [](const RouteMatch& match) -> QWidget* {
        // An extra of another type, or none, yields a null pointer, which the page's constructor
        // accepts.
        return new VoiceMeetingRoomScreen(match.extra.value<std::shared_ptr<VoiceMeeting>>());
    });
    router.setPageBuilder(QStringLiteral("start-voice-meeting"), [](const RouteMatch& match) -> QWidget* {
        return new VoiceMeetingStartSheet(match.extra.value<StartVoiceMeetingArgs>().detail);
    });
    // The room is pushed without waiting for it.
    setVoiceMeetingRoomOpener([](std::shared_ptr<VoiceMeeting> meeting) {
        // The path has to match the name of the page builder above, and the extra has to be the
        // same shared pointer type that the builder reads back.
        const QString location = QStringLiteral("/voice-meeting-room");
        const QVariant extra = QVariant::fromValue(std::move(meeting));
        startDetached(discardAnswer(pushRoute(location, extra)), kTag, QStringLiteral("push"));
    });
}

}  // namespace quillo
