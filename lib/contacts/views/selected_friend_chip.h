#pragma once

#include "lib/models/user_summary.h"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;

namespace quillo {

class UserAvatar;

// The pill of one picked friend on a group's add-members screen, 34 high:
// the friend's avatar (26, no presence), the last word of the display name in
// bold and a small close button that runs `onRemove` (the chip itself leaves
// the selection alone).
class SelectedFriendChip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 34;
    static constexpr int kAvatarSize = 26;

    SelectedFriendChip(UserSummary user, std::function<void()> onRemove, QWidget* parent = nullptr);

    const UserSummary& user() const { return user_; }
    QString label() const;
    UserAvatar* avatar() const { return avatar_; }
    QAbstractButton* removeButton() const { return remove_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    UserSummary user_;
    UserAvatar* avatar_;
    QLabel* label_;
    QAbstractButton* remove_;
};

}  // namespace quillo
