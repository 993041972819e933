#pragma once

#include "lib/transport/api/account_records.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace quillo {

class TeenModeBadge;
class TeenModePasswordDialog;

// The full-window page of a teen-mode lock: why the app is locked and the
// way to the password entry that unlocks it for the rest of the day. The
// entry has no way back; it stays until the lock ends, and the gate drops
// the whole screen with the lock.
class TeenModeLockScreen : public QWidget {
    Q_OBJECT
public:
    TeenModeLockScreen(TeenModeLockReason reason, bool openPasswordEntry, QWidget* parent = nullptr);

    TeenModeLockReason reason() const { return reason_; }
    bool showsPasswordEntry() const { return passwordEntry_ != nullptr; }
    TeenModePasswordDialog* passwordEntry() const { return passwordEntry_; }
    QPushButton* enterPasswordButton() const { return enterPassword_; }

    void setReason(TeenModeLockReason reason);
    // Switches to the password entry (once there it stays).
    void showPasswordEntry();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void restyle();

    TeenModeLockReason reason_;
    QStackedWidget* stack_ = nullptr;
    TeenModeBadge* badge_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* text_ = nullptr;
    QPushButton* enterPassword_ = nullptr;
    TeenModePasswordDialog* passwordEntry_ = nullptr;
};

}  // namespace quillo
