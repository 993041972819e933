#pragma once

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace quillo {

class FriendRequestsViewModel;
class FriendRequestsTabButton;
class PullToRefreshArea;

// The friend requests screen, pushed as a plain page: the "Received" and
// "Sent" tabs with their counts, the list of the selected tab (pull to
// refresh reloads), its empty text, and "Retry" when a load failed and the
// tab has nothing to show. An action that fails shows a toast once per
// change of the view model's error to the action error.
class FriendRequestsScreen : public QWidget {
    Q_OBJECT
public:
    // Takes the view model from the service locator unless one is given;
    // loads once and disposes the view model with itself.
    explicit FriendRequestsScreen(std::shared_ptr<FriendRequestsViewModel> viewModel = nullptr,
                                  QWidget* parent = nullptr);
    ~FriendRequestsScreen() override;

    FriendRequestsViewModel& viewModel() const { return *viewModel_; }

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void rebuildList();
    void retranslate();
    void restyle();
    void noteErrorKey();

    std::shared_ptr<FriendRequestsViewModel> viewModel_;
    QPushButton* back_;
    QLabel* title_;
    FriendRequestsTabButton* receivedTab_;
    FriendRequestsTabButton* sentTab_;
    QStackedWidget* body_;
    QWidget* spinnerPage_;
    PullToRefreshArea* listArea_;
    QWidget* retryPage_;
    QPushButton* retry_;
    std::optional<QString> seenErrorKey_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillo
