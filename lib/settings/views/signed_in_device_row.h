#pragma once

#include "lib/app/app_localizations.h"
#include "lib/settings/views/account_security_symbols.h"
#include "lib/transport/api/account_records.h"

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace quillo {

// One entry of the active sessions: the platform's icon on a pale circle,
// the device's name (else its platform in capitals), the subtitle of what
// the entry tells ("This device", the address, the last activity in local
// time), and, for another device, a sign-out button that runs the action.
class SignedInDeviceRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIconCircle = 40;

    SignedInDeviceRow(SignedInDevice device, std::function<void()> signOut, QWidget* parent = nullptr);

    const SignedInDevice& device() const { return device_; }
    // None for the current device.
    QToolButton* signOutButton() const { return signOut_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    SecuritySymbol symbol() const;

    static QString titleOf(const SignedInDevice& device);
    // The parts joined by " · "; empty without any.
    static QString subtitleOf(const SignedInDevice& device, const AppLocalizations& texts);
    // "yMMMd" and "Hm" of the instant in the process's local time zone.
    static QString lastActiveText(const QDateTime& time, const AppLocalizations& texts);
    static SecuritySymbol symbolOf(DevicePlatform platform);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void restyle();

    SignedInDevice device_;
    std::function<void()> action_;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QToolButton* signOut_ = nullptr;
    bool restyling_ = false;
};

}  // namespace quillo
