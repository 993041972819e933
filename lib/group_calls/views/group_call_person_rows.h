#pragma once

#include "lib/models/user_summary.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QPushButton>
#include <QWidget>

class QLabel;
class QPainter;

namespace quillo {

class UserAvatar;

// A group member the group call pickers offer: a 44-pixel avatar with the
// presence mark, the bold name, "Online" or "Offline", and a 24-pixel
// circle at the right, ticked when selected. A disabled row is drawn at
// 45 % and takes no tap.
class CandidatePersonRow : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 64;
    static constexpr int kAvatarSize = 44;
    static constexpr int kCircleSize = 24;
    static constexpr qreal kDisabledOpacity = 0.45;

    CandidatePersonRow(UserSummary user, bool selected, bool disabled, bool divider, QWidget* parent = nullptr);

    const UserSummary& user() const { return user_; }
    bool selected() const { return selected_; }
    bool divider() const { return divider_; }
    QString statusText() const;
    // The drawn opacity: 1, or 0.45 when disabled.
    qreal opacity() const;
    UserAvatar* avatar() const { return avatar_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    UserSummary user_;
    bool selected_;
    bool divider_;
    UserAvatar* avatar_ = nullptr;
};

// A member rung for the call in the last 45 s: the avatar without presence,
// the bold name, "Invited at " + the time (24-hour "HH:mm"), and a
// "Calling…" pill. It takes no tap.
class InvitedPersonRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 64;

    InvitedPersonRow(UserSummary user, QDateTime invitedAt, bool divider, QWidget* parent = nullptr);

    const UserSummary& user() const { return user_; }
    bool divider() const { return divider_; }
    QString invitedText() const;
    QString callingText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    UserSummary user_;
    QDateTime invitedAt_;
    bool divider_;
};

// "Invited at 14:05" / "14:05 已邀请", the time in the local 24-hour form.
QString invitedAtText(const QDateTime& invitedAt, bool chinese);

// The pickers' full-width action button, 54 px high: the primary fill
// (faded without an action, darker while pressed), 16 px corners, the icon
// left of the text with both centred.
class GroupCallActionButton : public QPushButton {
    Q_OBJECT
public:
    GroupCallActionButton(int iconSize, int iconGap, QWidget* parent = nullptr);

protected:
    virtual void paintIcon(QPainter& painter, const QRectF& box, const QColor& color) = 0;
    void paintEvent(QPaintEvent* event) override;

private:
    int iconSize_;
    int iconGap_;
};

// A one-line plain-text label of the pickers in the app's font.
QLabel* groupCallPickerLabel(QWidget* parent, const QString& objectName, int pointSize, int weight);

}  // namespace quillo
