#pragma once

#include "lib/meetings/voice_meeting.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QPushButton;

namespace quillo {

class GroupDetailViewModel;

// The start voice meeting page of a group, as far as meetings exist yet: the
// join rule (anyone, or after an admin's approval) and the speaking rule
// (everyone, or on request), and Start, which starts the meeting through the
// group's detail with those modes. It closes with the new meeting's
// controller; a failure toasts its text and the page stays. The back arrow
// closes it with none. Log tag "[StartVoiceMeetingPage]".
class StartVoiceMeetingPage : public QWidget {
    Q_OBJECT
public:
    explicit StartVoiceMeetingPage(std::shared_ptr<GroupDetailViewModel> detail, QWidget* parent = nullptr);
    ~StartVoiceMeetingPage() override;

    QCheckBox* approvalBox() const { return approval_; }
    QCheckBox* requestToSpeakBox() const { return requestToSpeak_; }
    QPushButton* startButton() const { return start_; }
    bool starting() const { return starting_; }

private:
    QCoro::Task<void> start();

    std::shared_ptr<GroupDetailViewModel> detail_;
    QCheckBox* approval_ = nullptr;
    QCheckBox* requestToSpeak_ = nullptr;
    QPushButton* start_ = nullptr;
    bool starting_ = false;
};

}  // namespace quillo
