#pragma once

#include "lib/meetings/views/meeting_room_widgets.h"
#include "lib/meetings/voice_meeting.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;

namespace quillo {

class WindowMetricsSource;

// One round button of the room with its label and an optional second line.
// A slot of 100 px or more makes the large one.
struct MeetingControlButtonConfig {
    MeetingGlyph icon = MeetingGlyph::microphone;
    QString label;
    QString secondLine;
    std::function<void()> onTap;
    VoiceMeetingControlEmphasis emphasis = VoiceMeetingControlEmphasis::neutral;
    int slotWidth = 58;
    // Taps are ignored (the look stays).
    bool inert = false;
};

class MeetingControlButton : public QWidget {
    Q_OBJECT
public:
    explicit MeetingControlButton(MeetingControlButtonConfig config, QWidget* parent = nullptr);
    void setConfig(MeetingControlButtonConfig config);
    const MeetingControlButtonConfig& config() const { return config_; }
    bool large() const { return config_.slotWidth >= 100; }
    int circleDiameter() const { return large() ? 96 : 56; }
    int iconSize() const { return large() ? 34 : 24; }
    // The circle in the button's frame.
    QRectF circleRect() const;
    QLabel* label() const { return label_; }
    QLabel* secondLine() const { return second_; }
    // Taps the circle as a click would.
    void tap();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void apply();

    MeetingControlButtonConfig config_;
    QLabel* label_;
    QLabel* second_;
};

// What the control bar shows, as the room fills it from the meeting and the
// controller.
struct VoiceMeetingControlBarInputs {
    bool requestMode = false;
    bool maySpeak = false;
    bool micOn = false;
    bool handRaised = false;
    bool busy = false;
    bool available = false;
    bool speakerOn = false;
    bool leaving = false;
    std::function<void()> onMicrophone;
    std::function<void()> onSpeaker;
    std::function<void()> onLeave;

    // The state of the controller (the handlers are left to the caller).
    static VoiceMeetingControlBarInputs of(const VoiceMeeting& meeting);
};

// The microphone button's look for the inputs, busy overlay included.
struct MeetingMicrophoneLook {
    VoiceMeetingControlEmphasis emphasis = VoiceMeetingControlEmphasis::neutral;
    QString label;
    QString secondLine;
    MeetingGlyph icon = MeetingGlyph::microphoneOff;
    bool inert = false;
    qreal opacity = 1.0;
};
MeetingMicrophoneLook meetingMicrophoneLook(const VoiceMeetingControlBarInputs& inputs, bool chinese);

// Speaker, the microphone and Leave across the bottom of the room, over a
// fade of the page colour; the bottom padding follows the window's inset.
class VoiceMeetingControlBar : public QWidget {
    Q_OBJECT
public:
    explicit VoiceMeetingControlBar(VoiceMeetingControlBarInputs inputs, WindowMetricsSource* metrics = nullptr,
                                    QWidget* parent = nullptr);
    void setInputs(VoiceMeetingControlBarInputs inputs);
    const VoiceMeetingControlBarInputs& inputs() const { return inputs_; }

    static int sidePaddingFor(int width);
    static int bottomPaddingFor(double inset);
    int sidePadding() const { return sidePaddingFor(width()); }
    int bottomPadding() const;

    MeetingControlButton* speakerButton() const { return speaker_; }
    MeetingControlButton* microphoneButton() const { return microphone_; }
    MeetingControlButton* leaveButton() const { return leave_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();
    void place();

    VoiceMeetingControlBarInputs inputs_;
    QPointer<WindowMetricsSource> metrics_;
    MeetingControlButton* speaker_;
    MeetingControlButton* microphone_;
    MeetingControlButton* leave_;
};

}  // namespace quillo
