#pragma once

#include "lib/models/user_summary.h"

#include <QList>
#include <QWidget>

class QLabel;
class QScrollArea;

namespace quillo {

class UserAvatar;

// One invited person who has not joined: their small avatar and name in a
// translucent pill.
class NotJoinedChip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 32;
    static constexpr int kAvatarSize = 24;
    explicit NotJoinedChip(UserSummary user, QWidget* parent = nullptr);
    const UserSummary& user() const { return user_; }
    UserAvatar* avatar() const { return avatar_; }
    QLabel* nameLabel() const { return name_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    UserSummary user_;
    UserAvatar* avatar_ = nullptr;
    QLabel* name_ = nullptr;
};

// The row under the tiles of the people still being rung, who declined a
// moment ago or did not answer: their chips, scrolling sideways, then
// "Not joined".
class NotJoinedStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 48;
    explicit NotJoinedStrip(QList<UserSummary> people, QWidget* parent = nullptr);
    void setPeople(QList<UserSummary> people);
    const QList<UserSummary>& people() const { return people_; }
    QList<NotJoinedChip*> chips() const { return chips_; }
    QLabel* label() const { return label_; }
    QScrollArea* scrollArea() const { return scroll_; }

private:
    QList<UserSummary> people_;
    QList<NotJoinedChip*> chips_;
    QScrollArea* scroll_ = nullptr;
    QWidget* row_ = nullptr;
    QLabel* label_ = nullptr;
};

}  // namespace quillo
