#pragma once

#include "lib/meetings/voice_meeting.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;

namespace quillo {

class AppRouter;

// The full voice meeting screen as far as meetings exist yet: it shows the
// meeting it was opened with and closes with the exit the user picks
// (Minimise, Leave, End; the back arrow closes it with none). Leave marks
// the meeting left, End marks it closed. Log tag "[VoiceMeetingScreen]".
class VoiceMeetingScreen : public QWidget {
    Q_OBJECT
public:
    explicit VoiceMeetingScreen(std::shared_ptr<VoiceMeeting> meeting, QWidget* parent = nullptr);
    ~VoiceMeetingScreen() override;

    const std::shared_ptr<VoiceMeeting>& meeting() const { return meeting_; }
    QLabel* detailLabel() const { return detail_; }
    QPushButton* minimizeButton() const { return minimize_; }
    QPushButton* leaveButton() const { return leave_; }
    QPushButton* endButton() const { return end_; }

    // The value the screen's push completes with for an exit.
    static int exitValue(VoiceMeetingScreenExit exit);

private:
    void closeWith(VoiceMeetingScreenExit exit);

    std::shared_ptr<VoiceMeeting> meeting_;
    QLabel* detail_ = nullptr;
    QPushButton* minimize_ = nullptr;
    QPushButton* leave_ = nullptr;
    QPushButton* end_ = nullptr;
};

// The meeting room of a joined meeting, as far as the meetings' media exist
// yet: it shows the meeting until it is closed. Log tag
// "[VoiceMeetingRoomScreen]".
class VoiceMeetingRoomScreen : public QWidget {
    Q_OBJECT
public:
    explicit VoiceMeetingRoomScreen(std::shared_ptr<VoiceMeeting> meeting, QWidget* parent = nullptr);
    ~VoiceMeetingRoomScreen() override;

    const std::shared_ptr<VoiceMeeting>& meeting() const { return meeting_; }
    QPushButton* closeButton() const { return close_; }

private:
    std::shared_ptr<VoiceMeeting> meeting_;
    QPushButton* close_ = nullptr;
};

// Installs the meeting screen's opener, and the room's and the start page's
// routes with the room's opener, on this router.
void installVoiceMeetingPages(AppRouter& router);

}  // namespace quillo
