#pragma once

#include "lib/models/group_conversation.h"
#include "lib/wallet/gift_records.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quillo {

class ActivitySpinner;
class AppBackButton;
class PullToRefreshArea;
class SearchField;
class SelectMemberViewModel;

// One member row of the gift member picker: a 40 px initials tile, the name
// on one line cut with an ellipsis and, for the owner and admins, an amber
// "Admin" badge; a thin divider under every row but the last.
class GiftMemberRow : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kHeight = 64;
    static constexpr int kAvatarSize = 40;

    GiftMemberRow(GiftMemberEntry entry, bool divider, QWidget* parent = nullptr);
    const GiftMemberEntry& entry() const { return entry_; }
    // Null for a plain member.
    QLabel* badge() const { return badge_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GiftMemberEntry entry_;
    bool divider_ = false;
    QLabel* badge_ = nullptr;
};

// The member picker of a point gift in a group, at "/wallet/transfer/group"
// with the group record as the extra: a search, "{group} · {n} members",
// then the loading indicator, the error with Retry (only with nobody to
// show), the card of members and the note that only members can receive.
class SelectGiftMemberPage : public QWidget {
    Q_OBJECT

public:
    explicit SelectGiftMemberPage(GroupConversation group, QWidget* parent = nullptr);
    ~SelectGiftMemberPage() override;

    SelectMemberViewModel& viewModel() const { return *viewModel_; }
    AppBackButton* frame() const { return frame_; }
    SearchField* searchField() const { return search_; }
    QLabel* header() const { return header_; }
    QList<GiftMemberRow*> rows() const;
    ActivitySpinner* loadingIndicator() const { return loading_; }
    QLabel* errorLabel() const { return error_; }
    QPushButton* retryButton() const { return retry_; }
    QLabel* note() const { return note_; }

private:
    void rebuild();

    std::shared_ptr<SelectMemberViewModel> viewModel_;
    AppBackButton* frame_ = nullptr;
    SearchField* search_ = nullptr;
    QLabel* header_ = nullptr;
    PullToRefreshArea* list_ = nullptr;
    QVBoxLayout* items_ = nullptr;
    ActivitySpinner* loading_ = nullptr;
    QWidget* errorBox_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* retry_ = nullptr;
    QPointer<QWidget> card_;
    QLabel* note_ = nullptr;
};

}  // namespace quillo
