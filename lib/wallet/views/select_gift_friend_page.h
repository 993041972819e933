#pragma once

#include "lib/wallet/views/gift_recipient_section.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QVBoxLayout;

namespace quillo {

class ActivitySpinner;
class AppBackButton;
class GiftRecipientPickerViewModel;
class PullToRefreshArea;
class SearchField;

// The friend picker of a point gift at "/wallet/transfer": a search, then
// in one pullable list the loading indicator, the error, the empty text,
// "Recent" and "Friends", and the small indicator of a further page. Less
// than 200 px left below the visible part asks for the next page of friends.
// A tap on a person opens the gift amount page for them.
class SelectGiftFriendPage : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPagingDistance = 200;

    explicit SelectGiftFriendPage(QWidget* parent = nullptr);
    ~SelectGiftFriendPage() override;

    GiftRecipientPickerViewModel& viewModel() const { return *viewModel_; }
    AppBackButton* frame() const { return frame_; }
    SearchField* searchField() const { return search_; }
    PullToRefreshArea* list() const { return list_; }
    // Null while not shown.
    GiftRecipientSection* recentSection() const { return recent_; }
    GiftRecipientSection* friendsSection() const { return friends_; }
    QLabel* messageLabel() const { return message_; }
    ActivitySpinner* loadingIndicator() const { return loading_; }
    ActivitySpinner* moreIndicator() const { return more_; }

private:
    void rebuild();
    void onScroll();

    std::shared_ptr<GiftRecipientPickerViewModel> viewModel_;
    AppBackButton* frame_ = nullptr;
    SearchField* search_ = nullptr;
    PullToRefreshArea* list_ = nullptr;
    QVBoxLayout* items_ = nullptr;
    ActivitySpinner* loading_ = nullptr;
    QLabel* message_ = nullptr;
    QPointer<GiftRecipientSection> recent_;
    QPointer<GiftRecipientSection> friends_;
    ActivitySpinner* more_ = nullptr;
};

}  // namespace quillo
