/*
 * Lets pages outside the group chat join a group's meeting, open the page that starts one, and
 * show a check-in result. GroupMeetingActions keeps no meeting state of its own: it forwards to
 * the GroupDetailViewModel it is a child of, so the error and the controller are whatever that
 * view model holds at the moment of the call. The free coroutines hand control on, one to a pushed
 * route and one to an installed presenter, and resume when that has finished.
 */
#include "lib/groups/group_meeting_actions.h"

#include "lib/app/ui_hooks.h"
#include "lib/base/service_locator.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/meetings/meeting_repository.h"
#include "lib/transport/api/api_client.h"

#include <QStringList>

namespace quillo {
namespace {

CheckInResultPresenter& presenter()
{
    // Built on the first call, so a presenter can be installed even while other files' static
    // objects are still being set up.
    static CheckInResultPresenter instance;
    return instance;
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
                                             std::shared_ptr<SocketService>)
{
    // Once the child exists, the api argument is ignored. Only direct children are searched, so an
    // object nested deeper is not taken for this detail's own.
    if (auto* existing = detail.findChild<GroupMeetingActions*>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    auto& locator = ServiceLocator::instance();
    // The order of preference is the client passed in, then a registered repository, then a
    // registered client. With none of them the detail is left as it was and the actions are still
    // made.
    std::shared_ptr<MeetingRepository> meetings;
    if (api)
        meetings = std::make_shared<MeetingRepository>(std::move(api));
    else if (locator.isRegistered<MeetingRepository>())
        meetings = locator.get<MeetingRepository>();
    else if (locator.isRegistered<ApiClient>())
        meetings = std::make_shared<MeetingRepository>(locator.get<ApiClient>());
    if (meetings)
        detail.adoptMeetingRepository(std::move(meetings));
    // The constructor passes the detail as QObject parent, which deletes this object; callers must
    // not.
    return *new GroupMeetingActions(detail);
}

GroupMeetingActions::GroupMeetingActions(GroupDetailViewModel& detail) : QObject(&detail), detail_(&detail) {}

GroupMeetingActions::~GroupMeetingActions() = default;

QCoro::Task<VoiceMeetingLaunch> GroupMeetingActions::joinMeeting(QString meetingId)
{
    auto joining = detail_->joinMeeting(std::move(meetingId));
    const VoiceMeetingLaunch launch = co_await std::move(joining);
    co_return launch;
}

std::shared_ptr<VoiceMeeting> GroupMeetingActions::meeting() const
{
    return detail_->liveMeeting();
}

const std::optional<ApiError>& GroupMeetingActions::lastError() const
{
    return detail_->lastError();
}

QCoro::Task<std::shared_ptr<VoiceMeeting>> openStartVoiceMeeting(std::shared_ptr<GroupDetailViewModel> detail)
{
    const QString location = QStringLiteral("/start-voice-meeting");
    const QVariant extra = QVariant::fromValue(StartVoiceMeetingArgs{std::move(detail)});
    auto pushed = pushRoute(location, extra);
    const QVariant answer = co_await std::move(pushed);
    std::shared_ptr<VoiceMeeting> controller;
    // An answer that holds no controller, such as an invalid QVariant, leaves the result null.
    if (answer.canConvert<std::shared_ptr<VoiceMeeting>>())
        controller = answer.value<std::shared_ptr<VoiceMeeting>>();
    co_return controller;
}

void setCheckInResultPresenter(CheckInResultPresenter presenter_)
{
    presenter() = std::move(presenter_);
}

QCoro::Task<void> showCheckInResult(const QObject* context, QString groupName, GroupCheckInRecord record,
                                    std::shared_ptr<GroupDetailViewModel> detail)
{
    // Calling an empty std::function would throw std::bad_function_call.
    if (!presenter())
        co_return;
    // The copy keeps the callable and its captures alive while the task is suspended, even if
    // another presenter is installed meanwhile.
    const CheckInResultPresenter show = presenter();
    auto showing = show(context, std::move(groupName), std::move(record), std::move(detail));
    co_await std::move(showing);
}

}  // namespace quillo
