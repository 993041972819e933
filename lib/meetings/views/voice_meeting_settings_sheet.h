#pragma once

#include <QAbstractButton>
#include <QVariant>
#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <optional>

class QLabel;

namespace quillo {

class AnimationController;

// One choice of the settings sheet: a semi-bold title over a small grey
// line, and a 22 px radio on the right that turns over 160 ms. The selected
// row can be tapped too.
class MeetingSettingsOptionRow : public QAbstractButton {
    Q_OBJECT
public:
    MeetingSettingsOptionRow(QString title, QString detail, QWidget* parent = nullptr);
    void setTexts(const QString& title, const QString& detail);
    // Without animate the radio shows the new state at once.
    void setSelected(bool selected, bool animate = true);
    bool isSelected() const { return selected_; }
    const QString& detailText() const { return detail_; }
    // Whether the radio is still turning.
    bool animating() const;
    QSize sizeHint() const override;

    static constexpr int kRadio = 22;
    static constexpr int kRadioMs = 160;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString detail_;
    bool selected_ = false;
    AnimationController* turn_;
};

// What the sheet's taps run. A mode change answers whether it went through
// (nothing counts as done).
struct VoiceMeetingSettingsActions {
    std::function<QCoro::Task<std::optional<bool>>(bool requestToSpeak)> setSpeakMode;
    std::function<QCoro::Task<std::optional<bool>>(bool approvalRequired)> setJoinMode;
    std::function<void()> muteEveryone;
    std::function<void()> endMeeting;
};

// The sheet in which a manager changes the running meeting's speak mode and
// join method, mutes everyone or ends the meeting. Both selections are taken
// from the inputs once and then follow the taps alone: a tap selects at once
// and a refused change puts the previous selection back.
class VoiceMeetingSettingsSheet : public QWidget {
    Q_OBJECT
public:
    VoiceMeetingSettingsSheet(bool requestToSpeak, bool approvalRequired, VoiceMeetingSettingsActions actions,
                              QWidget* parent = nullptr);
    ~VoiceMeetingSettingsSheet() override;

    bool requestToSpeakShown() const { return requestToSpeak_; }
    bool approvalShown() const { return approval_; }

    QLabel* titleLabel() const { return title_; }
    QAbstractButton* closeButton() const { return close_; }
    QLabel* speakSectionLabel() const { return speakSection_; }
    QLabel* joinSectionLabel() const { return joinSection_; }
    MeetingSettingsOptionRow* openMicRow() const { return openMic_; }
    MeetingSettingsOptionRow* requestToSpeakRow() const { return requestRow_; }
    MeetingSettingsOptionRow* joinFreelyRow() const { return joinFreely_; }
    MeetingSettingsOptionRow* approvalRow() const { return approvalRow_; }
    QAbstractButton* muteEveryoneTile() const { return mute_; }
    QLabel* muteEveryoneNote() const { return muteNote_; }
    QAbstractButton* endMeetingTile() const { return end_; }

    // The share of the window's height the sheet takes.
    static constexpr double kHeightFraction = 0.73;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply();
    void select(bool animate);
    QCoro::Task<void> choose(bool speakSection, bool value);
    void runAndClose(const std::function<void()>& action);

    bool requestToSpeak_;
    bool approval_;
    VoiceMeetingSettingsActions actions_;
    QLabel* title_ = nullptr;
    QAbstractButton* close_ = nullptr;
    QLabel* speakSection_ = nullptr;
    QLabel* joinSection_ = nullptr;
    QWidget* speakCard_ = nullptr;
    QWidget* joinCard_ = nullptr;
    MeetingSettingsOptionRow* openMic_ = nullptr;
    MeetingSettingsOptionRow* requestRow_ = nullptr;
    MeetingSettingsOptionRow* joinFreely_ = nullptr;
    MeetingSettingsOptionRow* approvalRow_ = nullptr;
    QAbstractButton* mute_ = nullptr;
    QLabel* muteLabel_ = nullptr;
    QLabel* muteNote_ = nullptr;
    QAbstractButton* end_ = nullptr;
    QLabel* endLabel_ = nullptr;
};

// Shows the sheet over the window of `anchor`: 73 % of its height, at most
// 560 px wide over a black barrier (45 %, 60 % dark); completes when it
// closes.
QCoro::Task<QVariant> showMeetingSettingsSheet(QWidget* anchor, bool requestToSpeak, bool approvalRequired,
                                               VoiceMeetingSettingsActions actions);

}  // namespace quillo
