#pragma once

#include "lib/group_calls/group_call.h"

#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

namespace quillo {

class CallControlButton;
class ConnectionQualityDot;

// The header's second line: "Reconnecting…" while the link is being
// restored, else the count of participants and, when there is one, the
// status text after a dot.
QString groupCallHeaderStatusLine(int count, const QString& statusText, GroupConnectionQuality quality, bool chinese);

// What the call page hands the header.
struct GroupCallHeaderArgs {
    QString title;
    int count = 0;
    QString statusText;
    GroupConnectionQuality quality = GroupConnectionQuality::excellent;
    std::function<void()> onMinimize;
    std::function<void()> onAddPeople;
};

// The top row of the group call page: minimise, the title over the link's
// dot and the status line, add people.
class GroupCallHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kButtonSize = 40;
    explicit GroupCallHeader(GroupCallHeaderArgs args, QWidget* parent = nullptr);
    void setArgs(GroupCallHeaderArgs args);
    const GroupCallHeaderArgs& args() const { return args_; }
    QAbstractButton* minimizeButton() const { return minimize_; }
    QAbstractButton* addPeopleButton() const { return addPeople_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* statusLabel() const { return status_; }
    ConnectionQualityDot* dot() const { return dot_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void retext();

    GroupCallHeaderArgs args_;
    QAbstractButton* minimize_ = nullptr;
    QAbstractButton* addPeople_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* status_ = nullptr;
    ConnectionQualityDot* dot_ = nullptr;
};

// The row of call controls under the tiles: mute, speaker, end call, the
// camera in a video call, add people; every one always enabled.
class GroupCallControls : public QWidget {
    Q_OBJECT
public:
    GroupCallControls(std::shared_ptr<GroupCall> call, std::function<void()> onAddPeople,
                      std::function<void()> onEndCall, QWidget* parent = nullptr);
    CallControlButton* muteButton() const { return mute_; }
    CallControlButton* speakerButton() const { return speaker_; }
    CallControlButton* endButton() const { return end_; }
    // Null in a voice call.
    CallControlButton* videoButton() const { return video_; }
    CallControlButton* addPeopleButton() const { return addPeople_; }
    QList<CallControlButton*> buttons() const;

private:
    void rebuild();

    std::weak_ptr<GroupCall> call_;
    std::function<void()> onAddPeople_;
    std::function<void()> onEndCall_;
    CallControlButton* mute_ = nullptr;
    CallControlButton* speaker_ = nullptr;
    CallControlButton* end_ = nullptr;
    CallControlButton* video_ = nullptr;
    CallControlButton* addPeople_ = nullptr;
};

}  // namespace quillo
