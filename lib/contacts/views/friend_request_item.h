#pragma once

#include "lib/transport/api/contact_records.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace quillo {

class UserAvatar;

// One friend request as the requests screen lists it: the other user's
// avatar, name and bio, the request's message and date, and the buttons of
// its direction (Recall for a sent request; Decline and Accept for a
// received one). The buttons are always enabled: the view model ignores a
// repeated tap while the action runs.
class FriendRequestItem : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> accept;
        std::function<void()> decline;
        std::function<void()> recall;
    };

    FriendRequestItem(FriendRequestEntry entry, bool incoming, Actions actions, QWidget* parent = nullptr);

    const FriendRequestEntry& entry() const { return entry_; }
    bool isIncoming() const { return incoming_; }

    // "Received " / "收到于 " or "Sent " / "发送于 " and the local date in the
    // language's short date form; none without a creation time.
    static std::optional<QString> dateLine(const FriendRequestEntry& entry, bool incoming);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void retranslate();
    void restyle();

    FriendRequestEntry entry_;
    bool incoming_;
    UserAvatar* avatar_;
    QLabel* title_;
    QLabel* bio_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* date_ = nullptr;
    QPushButton* accept_ = nullptr;
    QPushButton* decline_ = nullptr;
    QPushButton* recall_ = nullptr;
};

}  // namespace quillo
