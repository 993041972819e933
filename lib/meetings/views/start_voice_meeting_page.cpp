/*
 * Builds the form with its two check boxes and button, and runs one coroutine per accepted click
 * to turn the chosen options into a meeting. The click starts start() detached; it awaits the
 * group's view model and then either pops the page with the meeting, toasts that approval is
 * pending, or toasts the error. The flag starting_ and the button's enabled state change together
 * around that wait, so one request runs at a time.
 */
#include "lib/meetings/views/start_voice_meeting_page.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/groups/group_detail_view_model.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillo {

StartVoiceMeetingPage::StartVoiceMeetingPage(std::shared_ptr<GroupDetailViewModel> detail, QWidget* parent)
    : QWidget(parent), detail_(std::move(detail))
{
    // The body is created without a parent because the bar that holds it is built last;
    // setParent(bar) then ties its lifetime to the bar, which belongs to this page. Both boxes
    // start unchecked, so an untouched form asks for free joining and free speaking.
    setObjectName(QStringLiteral("startVoiceMeetingPage"));
    const AppLocalizations texts = appTextsOf(this);
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto* hint = new QLabel(texts.pick("群成员会在群聊中看到会议，并可加入。",
                                       "Group members see the meeting in the group chat and can join it."),
                            body);
    hint->setObjectName(QStringLiteral("startVoiceMeetingHint"));
    hint->setWordWrap(true);
    hint->setFont(appFont(14));
    column->addWidget(hint);
    approval_ = new QCheckBox(texts.pick("加入需管理员审核", "Admin approval required to join"), body);
    approval_->setObjectName(QStringLiteral("startVoiceMeetingApproval"));
    approval_->setFont(appFont(15));
    column->addWidget(approval_);
    requestToSpeak_ = new QCheckBox(texts.pick("成员发言需申请", "Members ask before speaking"), body);
    requestToSpeak_->setObjectName(QStringLiteral("startVoiceMeetingRequestToSpeak"));
    requestToSpeak_->setFont(appFont(15));
    column->addWidget(requestToSpeak_);
    column->addSpacing(8);
    start_ = new QPushButton(texts.pick("开始会议", "Start meeting"), body);
    start_->setObjectName(QStringLiteral("startVoiceMeetingStart"));
    start_->setMinimumSize(200, 44);
    column->addWidget(start_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(start_, &QPushButton::clicked, this,
            [this] { startDetached(start(), QStringLiteral("StartVoiceMeetingPage"), QStringLiteral("start")); });
    auto* bar =
        new AppBackButton(texts.pick("发起语音会议", "Start a voice meeting"), body, QStringLiteral("/chats"), this);
    body->setParent(bar);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
}

StartVoiceMeetingPage::~StartVoiceMeetingPage() = default;

QCoro::Task<void> StartVoiceMeetingPage::start()
{
    // A call during a running request, or with no view model, ends here without any message.
    if (starting_ || !detail_)
        co_return;
    starting_ = true;
    start_->setEnabled(false);
    // The page can be destroyed during the wait. The QPointer then reads null, while the local
    // shared_ptr keeps the view model alive without going through the member.
    QPointer<StartVoiceMeetingPage> self(this);
    const std::shared_ptr<GroupDetailViewModel> detail = detail_;
    // The boxes are read before the wait, so toggling one later doesn't alter the running request.
    const MeetingJoinMode joinMode = approval_->isChecked() ? MeetingJoinMode::approval : MeetingJoinMode::free;
    const MeetingSpeakMode speakMode =
        requestToSpeak_->isChecked() ? MeetingSpeakMode::request : MeetingSpeakMode::free;
    auto starting = detail->startMeeting(joinMode, speakMode);
    const VoiceMeetingLaunch launch = co_await std::move(starting);
    if (!self)
        co_return;
    // Reset before the result is examined, so an outcome that leaves the page open also leaves the
    // button usable.
    self->starting_ = false;
    self->start_->setEnabled(true);
    const AppLocalizations texts = appTextsOf(self.data());
    if (launch.status == VoiceMeetingLaunchStatus::roomReady && launch.meeting) {
        // Without a router, or with nothing to pop, the page stays open and shows no toast.
        if (AppRouter* router = AppRouter::of(self); router && router->canPop())
            router->pop(QVariant::fromValue(launch.meeting));
        co_return;
    }
    ToastOptions options;
    options.context = self.data();
    if (launch.status == VoiceMeetingLaunchStatus::awaitingApproval) {
        showToast(texts.pick("已申请加入，等待管理员审核", "Join request sent, waiting for admin approval"), options);
        co_return;
    }
    if (const std::optional<QString> text = errorMessageOf(
            detail->lastError(), texts.pick("出错了，请重试。", "Something went wrong. Please try again.")))
        showToast(*text, options);
}

}  // namespace quillo
