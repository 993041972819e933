#include "lib/meetings/views/meeting_invite_screen.h"

#include "lib/app/widgets/app_router.h"

namespace quillo {

MeetingInviteScreen::MeetingInviteScreen(std::shared_ptr<VoiceMeeting> meeting, QSet<QString> excludedIds,
                                         QWidget* parent)
    : QWidget(parent), meeting_(std::move(meeting)), excludedIds_(std::move(excludedIds))
{
    setObjectName(QStringLiteral("meetingInviteScreen"));
}

MeetingInviteScreen::~MeetingInviteScreen() = default;

QCoro::Task<std::optional<int>> openMeetingInvite(QPointer<AppRouter> router, std::shared_ptr<VoiceMeeting> meeting,
                                                  QSet<QString> excludedIds)
{
    if (!router)
        co_return std::nullopt;
    auto* page = new MeetingInviteScreen(std::move(meeting), std::move(excludedIds));
    QCoro::Task<QVariant> closed = router->pushPage(page);
    const QVariant value = co_await std::move(closed);
    if (value.typeId() != QMetaType::Int)
        co_return std::nullopt;
    co_return value.toInt();
}

}  // namespace quillo
