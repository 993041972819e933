#pragma once

#include "lib/meetings/meeting_participant_row_model.h"
#include "lib/meetings/voice_meeting.h"

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QWidget>

#include <functional>

namespace quillo {

class UserAvatar;

// The symbols of the meeting room.
enum class MeetingGlyph {
    microphone,
    microphoneFilled,
    microphoneOff,
    hand,
    handFilled,
    hourglass,
    speaker,
    speakerOff,
    hangUp,
    personRemove,
};
void paintMeetingIcon(QPainter& painter, const QRectF& box, MeetingGlyph icon, const QColor& color);

// The colours the room shares in both themes.
inline QColor meetingAccentColor()
{
    return QColor(0x17, 0x7E, 0xFE);
}
inline QColor meetingAmberColor()
{
    return QColor(0xF5, 0x9E, 0x0B);
}
inline QColor meetingDangerColor()
{
    return QColor(0xE5, 0x48, 0x4D);
}
// The destructive text of the action sheet.
QColor meetingDestructiveColor(const QWidget* widget);

// One symbol of a fixed size in one colour.
class MeetingIconView : public QWidget {
    Q_OBJECT
public:
    MeetingIconView(MeetingGlyph icon, QColor color, int size, QWidget* parent = nullptr);
    void set(MeetingGlyph icon, QColor color);
    MeetingGlyph icon() const { return icon_; }
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MeetingGlyph icon_;
    QColor color_;
};

// The grey title over a part of the room's list.
class MeetingSectionHeader : public QWidget {
    Q_OBJECT
public:
    // A queue header sits 16 px in with 10 px above, the participants' 12
    // px in with 8 px above.
    MeetingSectionHeader(const QString& text, bool queue, QWidget* parent = nullptr);
    QLabel* label() const { return label_; }

private:
    QLabel* label_;
};

// Reject (a pale pill in the text colour) or Approve (the accent's fill).
class MeetingRequestButton : public QAbstractButton {
    Q_OBJECT
public:
    MeetingRequestButton(const QString& text, bool filled, QWidget* parent = nullptr);
    bool filled() const { return filled_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool filled_;
};

// One entry of a review queue with its note and its two decisions.
class MeetingRequestRow : public QWidget {
    Q_OBJECT
public:
    MeetingRequestRow(const MeetingParticipantRowModel& row, const QString& note, bool reviewing,
                      std::function<void(bool approve)> onDecide, QWidget* parent = nullptr);
    QLabel* nameLabel() const { return name_; }
    QLabel* noteLabel() const { return note_; }
    MeetingRequestButton* rejectButton() const { return reject_; }
    MeetingRequestButton* approveButton() const { return approve_; }

private:
    QLabel* name_;
    QLabel* note_;
    MeetingRequestButton* reject_;
    MeetingRequestButton* approve_;
};

// Under a queue: nothing without a further page, a spinner while it loads,
// else "Load more".
class MeetingQueueFooter : public QWidget {
    Q_OBJECT
public:
    enum class Look { empty, loading, loadMore };
    MeetingQueueFooter(const MeetingQueuePage& page, std::function<void()> onLoadMore, QWidget* parent = nullptr);
    Look look() const { return look_; }
    QAbstractButton* loadMoreButton() const { return button_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_;
    QAbstractButton* button_ = nullptr;
};

// The avatar of a participant row, ringed in the accent while speaking.
class MeetingParticipantAvatar : public QWidget {
    Q_OBJECT
public:
    MeetingParticipantAvatar(const QString& name, const QString& avatarUrl, bool speaking, QWidget* parent = nullptr);
    bool ringed() const { return speaking_; }
    UserAvatar* avatar() const { return avatar_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    UserAvatar* avatar_;
    bool speaking_;
};

// The small accent pill after an owner's or admin's name.
class MeetingAdminBadge : public QLabel {
    Q_OBJECT
public:
    explicit MeetingAdminBadge(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The text, colour and symbol of a row's state.
struct MeetingParticipantStatusLook {
    QString text;
    QColor color;
    MeetingGlyph icon;
};
MeetingParticipantStatusLook meetingParticipantStatusLook(VoiceMeetingParticipantStatus status, bool chinese,
                                                          QColor grey);

// One participant of the room; tappable only with an action.
class MeetingParticipantRow : public QWidget {
    Q_OBJECT
public:
    MeetingParticipantRow(MeetingParticipantRowModel row, std::function<void()> onTap, QWidget* parent = nullptr);
    const MeetingParticipantRowModel& row() const { return row_; }
    bool tappable() const { return static_cast<bool>(onTap_); }
    QLabel* nameLabel() const { return name_; }
    QLabel* statusLabel() const { return status_; }
    MeetingAdminBadge* adminBadge() const { return badge_; }
    MeetingParticipantAvatar* avatar() const { return avatar_; }
    MeetingIconView* statusIcon() const { return icon_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    MeetingParticipantRowModel row_;
    QString fullName_;
    std::function<void()> onTap_;
    MeetingParticipantAvatar* avatar_;
    QLabel* name_;
    QLabel* status_;
    MeetingAdminBadge* badge_ = nullptr;
    MeetingIconView* icon_;
};

// The line under the room's header that names the speak mode.
class MeetingSpeakModeLabel : public QWidget {
    Q_OBJECT
public:
    explicit MeetingSpeakModeLabel(MeetingSpeakMode mode, QWidget* parent = nullptr);
    void setMode(MeetingSpeakMode mode);
    QString text() const;
    MeetingGlyph icon() const { return icon_->icon(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();

    MeetingSpeakMode mode_;
    MeetingIconView* icon_;
    QLabel* label_;
};

}  // namespace quillo
