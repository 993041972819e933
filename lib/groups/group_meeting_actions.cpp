#include "lib/groups/group_meeting_actions.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/socket/socket_service.h"

#include <QPointer>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("GroupMeetingActions");

template <typename T> std::shared_ptr<T> lookUpIfRegistered()
{
    auto& locator = ServiceLocator::instance();
    if (!locator.isRegistered<T>())
        return nullptr;
    return locator.get<T>();
}

QString textOf(const QJsonObject& payload, const char* key)
{
    const QJsonValue value = payload.value(QLatin1String(key));
    return value.isString() ? value.toString().trimmed() : QString();
}

std::optional<qint64> numberOf(const QJsonObject& payload, const char* key)
{
    const QJsonValue value = payload.value(QLatin1String(key));
    if (!value.isDouble())
        return std::nullopt;
    return static_cast<qint64>(value.toDouble());
}

CheckInResultPresenter& presenter()
{
    static CheckInResultPresenter instance;
    return instance;
}

QString genericFailure()
{
    return appTextsOf().pick("出错了，请重试。", "Something went wrong. Please try again.");
}

}  // namespace

bool isMeetingNoticeCode(const QString& code)
{
    static const QStringList codes = {
        QStringLiteral("MUTED_ALL"),      QStringLiteral("SPEAK_APPROVED"), QStringLiteral("SPEAK_INVITED"),
        QStringLiteral("SPEAK_REJECTED"), QStringLiteral("JOIN_APPROVED"),  QStringLiteral("JOIN_REJECTED"),
        QStringLiteral("MUTED"),          QStringLiteral("REMOVED"),        QStringLiteral("INVITED"),
    };
    return codes.contains(code);
}

GroupMeetingActions& GroupMeetingActions::of(GroupDetailViewModel& detail, std::shared_ptr<ApiClient> api,
                                             std::shared_ptr<SocketService> socket)
{
    if (auto* existing = detail.findChild<GroupMeetingActions*>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    if (!api)
        api = lookUpIfRegistered<ApiClient>();
    if (!socket)
        socket = lookUpIfRegistered<SocketService>();
    return *new GroupMeetingActions(detail, std::move(api), std::move(socket));
}

GroupMeetingActions::GroupMeetingActions(GroupDetailViewModel& detail, std::shared_ptr<ApiClient> api,
                                         std::shared_ptr<SocketService> socket)
    : QObject(&detail), detail_(&detail), api_(std::move(api)), socket_(std::move(socket))
{
    if (socket_) {
        subscriptions_ << socket_->listen(&SocketService::meetingMeStream, this,
                                          [this](const QJsonObject& payload) { onMeetingMe(payload); });
        subscriptions_ << socket_->listen(&SocketService::meetingEndedStream, this,
                                          [this](const QJsonObject& payload) { onMeetingEnded(payload); });
        subscriptions_ << socket_->listen(&SocketService::meetingMutedAllStream, this,
                                          [this](const QJsonObject& payload) { onMutedAll(payload); });
    }
}

GroupMeetingActions::~GroupMeetingActions()
{
    cutSubscriptions();
}

void GroupMeetingActions::cutSubscriptions()
{
    for (const QMetaObject::Connection& connection : std::as_const(subscriptions_))
        QObject::disconnect(connection);
    subscriptions_.clear();
}

bool GroupMeetingActions::active() const
{
    if (detail_->isDisposed()) {
        // The detail's streams are closed with it.
        const_cast<GroupMeetingActions*>(this)->cutSubscriptions();
        return false;
    }
    return true;
}

QString GroupMeetingActions::groupId() const
{
    return detail_->groupId();
}

void GroupMeetingActions::onMeetingMe(const QJsonObject& payload)
{
    if (!active() || textOf(payload, "conversationId") != groupId())
        return;
    const QString code = textOf(payload, "action").toUpper();
    if (isMeetingNoticeCode(code))
        emit noticeStream(code);
}

void GroupMeetingActions::onMutedAll(const QJsonObject& payload)
{
    if (!active() || textOf(payload, "conversationId") != groupId())
        return;
    emit noticeStream(QStringLiteral("MUTED_ALL"));
}

void GroupMeetingActions::onMeetingEnded(const QJsonObject& payload)
{
    if (!active() || textOf(payload, "conversationId") != groupId())
        return;
    const QString meetingId = textOf(payload, "meetingId");
    if (meeting_ && (meetingId.isEmpty() || meetingId == meeting_->meetingId())) {
        meeting_->markClosed();
        setMeeting(nullptr);
    }
    MeetingExitNotice notice;
    notice.messageId = textOf(payload, "messageId");
    notice.durationSec = numberOf(payload, "durationSec");
    notice.participantCount = numberOf(payload, "participantCount");
    emit meetingExitStream(notice);
    if (!active())
        return;
    startDetached(detail_->refresh(), kTag, QStringLiteral("refresh"));
}

void GroupMeetingActions::setMeeting(std::shared_ptr<VoiceMeeting> meeting)
{
    if (meeting == meeting_)
        return;
    meeting_ = std::move(meeting);
    if (!active())
        return;
    if (callback_)
        callback_(meeting_);
    emit meetingControllerStream(meeting_);
    emit changed();
}

void GroupMeetingActions::setMeetingCallback(MeetingCallback callback)
{
    callback_ = std::move(callback);
}

QCoro::Task<VoiceMeetingLaunch> GroupMeetingActions::joinMeeting(QString meetingId)
{
    meetingId = meetingId.trimmed();
    if (joiningId_ && join_) {
        if (*joiningId_ == meetingId) {
            const Completer<VoiceMeetingLaunch> running = *join_;
            auto waiting = running.future();
            const VoiceMeetingLaunch launch = co_await std::move(waiting);
            co_return launch;
        }
        lastError_ = ApiError::withCode(QStringLiteral("MEETING_JOIN_IN_PROGRESS"));
        co_return VoiceMeetingLaunch{};
    }
    joiningId_ = meetingId;
    join_.emplace();
    const Completer<VoiceMeetingLaunch> running = *join_;
    emit changed();
    startDetached(runJoin(meetingId, running), kTag, QStringLiteral("join"));
    auto waiting = running.future();
    const VoiceMeetingLaunch launch = co_await std::move(waiting);
    co_return launch;
}

QCoro::Task<void> GroupMeetingActions::runJoin(QString meetingId, Completer<VoiceMeetingLaunch> done)
{
    QPointer<GroupMeetingActions> self(this);
    VoiceMeetingLaunch launch;
    const std::shared_ptr<ApiClient> api = api_;
    std::optional<ApiError> failure;
    if (!api) {
        failure = ApiError::withCode(QStringLiteral("MEETING_UNAVAILABLE"));
    } else {
        try {
            auto joining = api->joinMeeting(meetingId);
            const MeetingJoinResponse answer = co_await std::move(joining);
            QJsonObject record;
            if (answer.meeting)
                record = answer.meeting->json;
            const QString myStatus =
                record.value(QStringLiteral("me")).toObject().value(QStringLiteral("status")).toString().toUpper();
            if (!answer.connection || myStatus == QLatin1String("REQUESTED")) {
                launch.status = VoiceMeetingLaunchStatus::awaitingApproval;
            } else {
                launch.status = VoiceMeetingLaunchStatus::roomReady;
                QString conversationId;
                if (self)
                    conversationId = self->groupId();
                launch.meeting = std::make_shared<VoiceMeeting>(meetingId, conversationId, record);
            }
        } catch (const std::exception& error) {
            failure = toApiError(error);
            if (!failure)
                failure = ApiError::withCode(QStringLiteral("UNKNOWN"));
            debugLog(QStringLiteral("[GroupMeetingActions] Join failed: ") + QString::fromUtf8(error.what()));
        }
    }
    if (!self) {
        done.complete(launch);
        co_return;
    }
    self->lastError_ = failure;
    if (launch.meeting)
        self->setMeeting(launch.meeting);
    self->join_.reset();
    self->joiningId_.reset();
    if (self->active())
        emit self->changed();
    done.complete(launch);
}

QCoro::Task<void> GroupMeetingActions::requestJoinMeeting(QString meetingId)
{
    QPointer<GroupMeetingActions> self(this);
    auto joining = joinMeeting(std::move(meetingId));
    const VoiceMeetingLaunch launch = co_await std::move(joining);
    if (!self || !self->active())
        co_return;
    const AppLocalizations texts = appTextsOf();
    switch (launch.status) {
    case VoiceMeetingLaunchStatus::roomReady:
        // The new controller reaches the host through the controller stream,
        // which opens its room.
        break;
    case VoiceMeetingLaunchStatus::awaitingApproval:
        showToast(texts.pick("已申请加入，等待管理员审核", "Join request sent, waiting for admin approval"));
        break;
    case VoiceMeetingLaunchStatus::failed:
        if (const std::optional<QString> text = errorMessageOf(self->lastError_, genericFailure()))
            showToast(*text);
        break;
    }
}

void setCheckInResultPresenter(CheckInResultPresenter presenter_)
{
    presenter() = std::move(presenter_);
}

QCoro::Task<void> showCheckInResult(const QObject* context, QString groupName, GroupCheckInRecord record,
                                    std::shared_ptr<GroupDetailViewModel> detail)
{
    if (!presenter())
        co_return;
    const CheckInResultPresenter show = presenter();
    auto showing = show(context, std::move(groupName), std::move(record), std::move(detail));
    co_await std::move(showing);
}

}  // namespace quillo
