#pragma once

#include "lib/transport/api/contact_records.h"

#include <QFrame>

#include <functional>

class QLabel;
class QPushButton;

namespace quillo {

class LineCappedText;

// The card of one incoming friend request, on the contacts tab and above
// the conversation list: the caption "FRIEND REQUESTS", the sender with the
// request's note (else the sender's bio), a close symbol that declines
// (tooltip "Decline") and Accept. It only reports the taps; its host shows
// the toasts.
class FriendRequestsPreview : public QFrame {
    Q_OBJECT
public:
    FriendRequestsPreview(FriendRequestEntry request, std::function<void()> onAccept, std::function<void()> onDecline,
                          QWidget* parent = nullptr);

    const FriendRequestEntry& request() const { return request_; }
    QPushButton* acceptButton() const { return accept_; }
    QPushButton* declineButton() const { return decline_; }
    // The name takes up to 2 lines and the note up to 4, the last shown line
    // ending in an ellipsis when cut; the card's height follows them.
    static constexpr int kNameLines = 2;
    static constexpr int kNoteLines = 4;
    // The lines shown at the card's current width.
    QStringList nameLines() const;
    QStringList noteLines() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void applyColors();

    FriendRequestEntry request_;
    QLabel* title_;
    LineCappedText* name_;
    LineCappedText* note_;
    QPushButton* decline_;
    QPushButton* accept_;
    int appliedTheme_ = -1;
};

}  // namespace quillo
