#include "lib/meetings/voice_meeting.h"

namespace quillo {
namespace {

VoiceMeetingScreenOpener& screenOpener()
{
    static VoiceMeetingScreenOpener opener;
    return opener;
}

VoiceMeetingRoomOpener& roomOpener()
{
    static VoiceMeetingRoomOpener opener;
    return opener;
}

}  // namespace

VoiceMeeting::VoiceMeeting(QString meetingId, QString conversationId, QJsonObject record)
    : meetingId_(std::move(meetingId)), conversationId_(std::move(conversationId)), record_(std::move(record))
{
}

VoiceMeeting::~VoiceMeeting() = default;

void VoiceMeeting::markClosed()
{
    if (closed_)
        return;
    closed_ = true;
    emit changed();
}

void VoiceMeeting::markLeft()
{
    if (left_)
        return;
    left_ = true;
    emit changed();
}

void setVoiceMeetingScreenOpener(VoiceMeetingScreenOpener opener)
{
    screenOpener() = std::move(opener);
}

void setVoiceMeetingRoomOpener(VoiceMeetingRoomOpener opener)
{
    roomOpener() = std::move(opener);
}

QCoro::Task<std::optional<VoiceMeetingScreenExit>> openVoiceMeetingScreen(std::shared_ptr<VoiceMeeting> meeting)
{
    if (!screenOpener() || !meeting)
        co_return std::nullopt;
    const VoiceMeetingScreenOpener opener = screenOpener();
    auto pushed = opener(std::move(meeting));
    const std::optional<VoiceMeetingScreenExit> exit = co_await std::move(pushed);
    co_return exit;
}

void openVoiceMeetingRoom(const std::shared_ptr<VoiceMeeting>& meeting)
{
    if (!roomOpener() || !meeting || meeting->closed())
        return;
    roomOpener()(meeting);
}

}  // namespace quillo
