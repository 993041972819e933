#pragma once

#include "lib/meetings/voice_meeting.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <qcorotask.h>

#include <memory>
#include <optional>

class QLabel;

namespace quillo {

class AppRouter;
class MeetingConnectError;
class MeetingRoomHeader;
class MeetingSpeakModeLabel;
class VoiceMeetingControlBar;
class VoiceMeetingRequestsPanel;

// The full-screen room of a running voice meeting, a view over the group's
// controller, which outlives it: the header with the group and the count,
// the speak mode, the list (or the connection error) and the control bar.
// It leaves the meeting (at once, the answer comes later), minimises it
// (the meeting, its audio and its controller go on), opens the invite page
// and, for the group's owner and admins, the settings sheet, where the
// meeting is ended. A close of the controller pops it once with `ended`;
// the back gesture pops it with no exit. Log tag "[VoiceMeetingRoomScreen]".
class VoiceMeetingRoomScreen : public QWidget {
    Q_OBJECT
public:
    explicit VoiceMeetingRoomScreen(std::shared_ptr<VoiceMeeting> meeting, QWidget* parent = nullptr);
    ~VoiceMeetingRoomScreen() override;

    const std::shared_ptr<VoiceMeeting>& meeting() const { return meeting_; }
    bool exiting() const { return exiting_; }
    bool microphonePromptShown() const { return microphonePromptShown_; }

    MeetingRoomHeader* header() const { return header_; }
    MeetingSpeakModeLabel* speakModeLabel() const { return speakMode_; }
    // Null while the connection error shows.
    VoiceMeetingRequestsPanel* panel() const { return panel_; }
    // Null while the list shows.
    MeetingConnectError* connectError() const { return connectError_; }
    VoiceMeetingControlBar* controlBar() const { return controlBar_; }

    void minimize();
    QCoro::Task<void> openInvite();
    QCoro::Task<void> openSettings();
    QCoro::Task<bool> setSpeakMode(bool requestToSpeak);
    QCoro::Task<bool> setJoinMode(bool approvalRequired);
    QCoro::Task<void> muteEveryone();
    QCoro::Task<void> confirmEndMeeting();
    QCoro::Task<void> toggleMicrophone();
    QCoro::Task<void> toggleSpeaker();
    void leave();
    // The text of the controller's lastError (the generic one without a
    // text), unless that error was already put before the user.
    void showMeetingErrorToast();

    // The value the page's push completes with for an exit, and back.
    static int exitValue(VoiceMeetingScreenExit exit);
    static std::optional<VoiceMeetingScreenExit> exitOf(const QVariant& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onControllerChanged();
    void rebuild();
    void placeLayers();
    void popWith(VoiceMeetingScreenExit exit);
    QCoro::Task<void> runMicrophonePrompt();
    QCoro::Task<bool> applySetting(std::optional<MeetingJoinMode> joinMode, std::optional<MeetingSpeakMode> speakMode);

    std::shared_ptr<VoiceMeeting> meeting_;
    bool exiting_ = false;
    bool microphonePromptShown_ = false;
    MeetingRoomHeader* header_ = nullptr;
    MeetingSpeakModeLabel* speakMode_ = nullptr;
    QWidget* stack_ = nullptr;
    QWidget* card_ = nullptr;
    VoiceMeetingRequestsPanel* panel_ = nullptr;
    MeetingConnectError* connectError_ = nullptr;
    VoiceMeetingControlBar* controlBar_ = nullptr;
};

// Installs the meeting screen's opener, and the room's and the start page's
// routes with the room's opener, on this router.
void installVoiceMeetingPages(AppRouter& router);

}  // namespace quillo
