#pragma once

#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;

namespace quillo {

class ErrorStateView;
class PointsCard;
class ProfileHeaderCard;
class ProfileHeaderSkeleton;
class ProfileViewModel;
class SettingsHomeSection;
class WalletStore;

// The QR symbol at the right of the profile tab's title: opens the
// add-friend page, which shows the user's own code.
class ProfileQrButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 24;
    explicit ProfileQrButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The home screen's third tab: an error line while the view model holds an
// error, the title with the QR button, the header (its skeleton until the
// first profile), the points card, the settings entries and "Log out". On
// first showing it takes its own ProfileViewModel and starts the profile load
// and the wallet refresh without waiting; pulling down runs both again and
// ends when both have ended. The view model is disposed with the tab.
class ProfileTab : public QWidget {
    Q_OBJECT
public:
    explicit ProfileTab(QWidget* parent = nullptr);
    ~ProfileTab() override;

    // None before the tab first shows.
    const std::shared_ptr<ProfileViewModel>& viewModel() const { return viewModel_; }
    ErrorStateView* refreshArea() const { return refreshArea_; }
    QLabel* errorLine() const { return error_; }
    QLabel* titleLabel() const { return title_; }
    ProfileQrButton* qrButton() const { return qr_; }
    ProfileHeaderCard* headerCard() const { return header_; }
    ProfileHeaderSkeleton* headerSkeleton() const { return headerSkeleton_; }
    PointsCard* pointsCard() const { return points_; }
    SettingsHomeSection* settingsSection() const { return settings_; }
    QPushButton* logOutButton() const { return logOut_; }

    // The profile and the wallet side by side; ends when both have ended.
    QCoro::Task<void> refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void start();
    void rebuild();
    void retranslate();
    void restyle();
    static QCoro::Task<void> refreshWallet(std::shared_ptr<WalletStore> store);
    static QCoro::Task<void> runRefresh(std::shared_ptr<ProfileViewModel> viewModel,
                                        std::shared_ptr<WalletStore> store);

    std::shared_ptr<ProfileViewModel> viewModel_;
    std::shared_ptr<WalletStore> wallet_;
    ErrorStateView* refreshArea_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* error_ = nullptr;
    QLabel* title_ = nullptr;
    ProfileQrButton* qr_ = nullptr;
    ProfileHeaderCard* header_ = nullptr;
    ProfileHeaderSkeleton* headerSkeleton_ = nullptr;
    PointsCard* points_ = nullptr;
    SettingsHomeSection* settings_ = nullptr;
    QPushButton* logOut_ = nullptr;
};

}  // namespace quillo
