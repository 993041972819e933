#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

// How a meeting join ended: the room is ready, the admins must approve first,
// or it failed.
enum class VoiceMeetingLaunchStatus { roomReady, awaitingApproval, failed };
// How the user left the meeting screen.
enum class VoiceMeetingScreenExit { ended, left, minimized };

// A group's running voice meeting on this device: the meeting controller the
// meeting pages are opened with. Until the meetings themselves come it holds
// the joined meeting's record and its two end marks; `closed` (the meeting
// ended) and `left` (the user left it) are set once and never cleared.
class VoiceMeeting : public QObject {
    Q_OBJECT
public:
    VoiceMeeting(QString meetingId, QString conversationId, QJsonObject record = {});
    ~VoiceMeeting() override;

    const QString& meetingId() const { return meetingId_; }
    const QString& conversationId() const { return conversationId_; }
    const QJsonObject& record() const { return record_; }
    bool closed() const { return closed_; }
    bool left() const { return left_; }
    // Neither closed nor left.
    bool isActive() const { return !closed_ && !left_; }

    void markClosed();
    void markLeft();

signals:
    void changed();

private:
    QString meetingId_;
    QString conversationId_;
    QJsonObject record_;
    bool closed_ = false;
    bool left_ = false;
};

struct VoiceMeetingLaunch {
    VoiceMeetingLaunchStatus status = VoiceMeetingLaunchStatus::failed;
    // Only with roomReady, and even then possibly none.
    std::shared_ptr<VoiceMeeting> meeting;
};

// The meeting pages as other features open them; the meetings' views install
// the openers with their routes. The meeting screen's push completes with
// how it was left (none when it closed without a choice); the room page is
// pushed without waiting for it.
using VoiceMeetingScreenOpener =
    std::function<QCoro::Task<std::optional<VoiceMeetingScreenExit>>(std::shared_ptr<VoiceMeeting>)>;
using VoiceMeetingRoomOpener = std::function<void(std::shared_ptr<VoiceMeeting>)>;
void setVoiceMeetingScreenOpener(VoiceMeetingScreenOpener opener);
void setVoiceMeetingRoomOpener(VoiceMeetingRoomOpener opener);
// None at once without an installed page.
QCoro::Task<std::optional<VoiceMeetingScreenExit>> openVoiceMeetingScreen(std::shared_ptr<VoiceMeeting> meeting);
// Nothing without an installed page or for a closed meeting.
void openVoiceMeetingRoom(const std::shared_ptr<VoiceMeeting>& meeting);

}  // namespace quillo

Q_DECLARE_METATYPE(std::shared_ptr<quillo::VoiceMeeting>)
