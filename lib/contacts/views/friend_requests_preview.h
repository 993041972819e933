#pragma once

#include "lib/transport/api/contact_records.h"

#include <QFrame>

#include <functional>

class QLabel;
class QPushButton;

namespace quillo {

// The card of one incoming friend request above the conversation list:
// "Friend requests", the sender with the request's note, and Decline and
// Accept. It only reports the taps.
class FriendRequestsPreview : public QFrame {
    Q_OBJECT
public:
    FriendRequestsPreview(FriendRequestEntry request, std::function<void()> onAccept, std::function<void()> onDecline,
                          QWidget* parent = nullptr);

    const FriendRequestEntry& request() const { return request_; }
    QPushButton* acceptButton() const { return accept_; }
    QPushButton* declineButton() const { return decline_; }
    static constexpr int kHeight = 112;

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void applyColors();

    FriendRequestEntry request_;
    QLabel* title_;
    QLabel* name_;
    QLabel* note_;
    QPushButton* decline_;
    QPushButton* accept_;
    int appliedTheme_ = -1;
};

}  // namespace quillo
