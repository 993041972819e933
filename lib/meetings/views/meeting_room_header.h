#pragma once

#include "lib/meetings/views/meeting_count_badge.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace quillo {

// A round 40 px header button with a 1 px border, an icon of the meeting
// assets and a tooltip; a count above 0 puts a badge on its top-right corner
// (3 px above and 2 px right of its edge), drawn by its parent over it.
class MeetingHeaderIconButton : public QAbstractButton {
    Q_OBJECT
public:
    MeetingHeaderIconButton(QString iconName, int iconSize, const QString& tooltip, QWidget* parent = nullptr);
    ~MeetingHeaderIconButton() override;

    void setCount(int count);
    int count() const { return count_; }
    // Null while the count is 0.
    MeetingCountBadge* badge() const { return badge_; }
    const QString& iconName() const { return iconName_; }
    QSize sizeHint() const override { return {kSide, kSide}; }

    static constexpr int kSide = 40;

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void placeBadge();

    QString iconName_;
    int iconSize_;
    int count_ = 0;
    QPointer<MeetingCountBadge> badge_;
};

// What the room's header shows and does.
struct MeetingRoomHeaderConfig {
    QString groupName;
    qint64 participantCount = 0;
    // Meeting settings is shown only to the group's owner and admins.
    bool manager = false;
    int joinRequests = 0;
    std::function<void()> onMinimize;
    std::function<void()> onInvite;
    std::function<void()> onSettings;
};

// The room's 64 px header on the page colour: the arrow down on the left,
// Invite (and Meeting settings) on the right, and between them the group's
// name over "Voice meeting · N participants".
class MeetingRoomHeader : public QWidget {
    Q_OBJECT
public:
    explicit MeetingRoomHeader(MeetingRoomHeaderConfig config, QWidget* parent = nullptr);
    void setConfig(MeetingRoomHeaderConfig config);
    const MeetingRoomHeaderConfig& config() const { return config_; }

    MeetingHeaderIconButton* minimizeButton() const { return minimize_; }
    MeetingHeaderIconButton* inviteButton() const { return invite_; }
    // Null for a member.
    MeetingHeaderIconButton* settingsButton() const { return settings_; }
    QLabel* nameLabel() const { return name_; }
    QLabel* titleLabel() const { return title_; }

    static constexpr int kHeight = 64;
    // "Voice meeting · N participants" in the language of the texts.
    static QString titleFor(qint64 participantCount, bool chinese);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();
    void place();

    MeetingRoomHeaderConfig config_;
    MeetingHeaderIconButton* minimize_;
    MeetingHeaderIconButton* invite_;
    MeetingHeaderIconButton* settings_ = nullptr;
    QLabel* name_;
    QLabel* title_;
};

// In place of the room's list when the audio could not connect: the amber
// wifi-off sign and the reason; Retry only when the meeting is not open on
// another device.
class MeetingConnectError : public QWidget {
    Q_OBJECT
public:
    MeetingConnectError(bool openedElsewhere, std::function<void()> onRetry, QWidget* parent = nullptr);
    void setOpenedElsewhere(bool openedElsewhere);
    bool openedElsewhere() const { return openedElsewhere_; }
    QLabel* messageLabel() const { return message_; }
    // Null when the meeting is open elsewhere.
    QPushButton* retryButton() const { return openedElsewhere_ ? nullptr : retry_; }

private:
    void apply();

    bool openedElsewhere_;
    std::function<void()> onRetry_;
    QLabel* icon_;
    QLabel* message_;
    QPushButton* retry_;
};

}  // namespace quillo
