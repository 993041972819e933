#pragma once

#include "lib/app/widgets/app_router.h"
#include "lib/meetings/voice_meeting.h"

#include <QAbstractButton>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;

namespace quillo {

class ActivitySpinner;
class GroupDetailViewModel;

// One choice of the start page: a bold title and a grey second line on the
// left, a 24 px circle on the right, filled with a check when selected.
class MeetingOptionRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit MeetingOptionRow(QWidget* parent = nullptr);
    void setTexts(const QString& title, const QString& detail);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QString detailText() const { return detail_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString detail_;
    bool selected_ = false;
};

// The page on which an owner or admin of a group chooses how a new voice
// meeting works (who may speak, who may come in) and starts it through the
// group's detail. It closes with the live controller of the meeting; a
// join that waits for approval or a failure toasts and the page stays with
// the choices kept. While the start runs the page cannot be left. Log tag
// "[VoiceMeetingStartSheet]".
class VoiceMeetingStartSheet : public QWidget, public PageBackHandler {
    Q_OBJECT
public:
    explicit VoiceMeetingStartSheet(std::shared_ptr<GroupDetailViewModel> detail, QWidget* parent = nullptr);
    ~VoiceMeetingStartSheet() override;

    MeetingSpeakMode speakMode() const { return speakMode_; }
    MeetingJoinMode joinMode() const { return joinMode_; }
    bool starting() const { return starting_; }
    // Whether pressing the start button starts: not starting, and the group's
    // rule for starting a meeting holds.
    bool startHasAction() const;

    QAbstractButton* backButton() const { return back_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* groupNameLabel() const { return name_; }
    QLabel* groupLineLabel() const { return groupLine_; }
    MeetingOptionRow* openMicRow() const { return openMic_; }
    MeetingOptionRow* requestToSpeakRow() const { return requestToSpeak_; }
    MeetingOptionRow* joinFreelyRow() const { return joinFreely_; }
    MeetingOptionRow* approvalRow() const { return approval_; }
    QPushButton* startButton() const { return start_; }
    ActivitySpinner* spinner() const { return spinner_; }

    void handleBackGesture() override;

private:
    void rebuild();
    void restyle();
    void close();
    QCoro::Task<void> start();

    std::shared_ptr<GroupDetailViewModel> detail_;
    MeetingSpeakMode speakMode_ = MeetingSpeakMode::free;
    MeetingJoinMode joinMode_ = MeetingJoinMode::free;
    bool starting_ = false;

    QAbstractButton* back_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* badge_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* groupLine_ = nullptr;
    QLabel* speakTitle_ = nullptr;
    QLabel* joinTitle_ = nullptr;
    QLabel* note_ = nullptr;
    QWidget* speakCard_ = nullptr;
    QWidget* joinCard_ = nullptr;
    MeetingOptionRow* openMic_ = nullptr;
    MeetingOptionRow* requestToSpeak_ = nullptr;
    MeetingOptionRow* joinFreely_ = nullptr;
    MeetingOptionRow* approval_ = nullptr;
    QPushButton* start_ = nullptr;
    ActivitySpinner* spinner_ = nullptr;
};

// An icon of the meeting views' assets ("assets/icons/meeting_<name>.svg")
// drawn at `size` px in `color`; an invalid colour keeps the asset's own.
QPixmap meetingIcon(const QString& name, int size, const QColor& color, qreal devicePixelRatio = 1.0);

}  // namespace quillo
