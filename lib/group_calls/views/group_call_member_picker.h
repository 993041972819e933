#pragma once

#include "lib/group_calls/active_group_call_session.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quillo {

class CandidatePersonRow;
class GroupCallSelect;
class PermissionService;
class PullToRefreshArea;
class SearchField;

// The avatars of the people picked: the first three, 20 pixels apart, and
// a "+" + (S − 3) circle after them; an empty space 28 high when nobody is
// picked.
class SelectionAvatarStack : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 28;
    static constexpr int kStep = 20;

    explicit SelectionAvatarStack(QWidget* parent = nullptr);
    void setPeople(const QList<UserSummary>& people);
    int avatarCount() const { return avatars_; }
    // "+N" after the third, else empty.
    QString moreText() const { return more_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int avatars_ = 0;
    QString more_;
};

// Picks the group members to ring before a group call starts: the members
// page by page with a search, the online ones preselected, at most 8 for a
// video call; then asks for the microphone (and camera) and gives its place
// to the group call page.
class GroupCallMemberPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int kVideoLimit = 8;
    static constexpr int kNoLimit = 1048576;
    static constexpr int kPagingMargin = 120;

    // The view model from the service locator (the group's id, no call).
    explicit GroupCallMemberPicker(GroupCallSelectArgs args, QWidget* parent = nullptr);
    ~GroupCallMemberPicker() override;

    const GroupCallSelectArgs& args() const { return args_; }
    bool isVideoCall() const;
    int limit() const;
    const std::shared_ptr<GroupCallSelect>& viewModel() const { return viewModel_; }

    void onMemberTap(const QString& userId);
    QCoro::Task<void> selectOnlineMembers();
    QCoro::Task<void> startCall();

    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    SearchField* searchField() const { return search_; }
    QLabel* memberCountLabel() const { return memberCount_; }
    QPushButton* selectOnlineButton() const { return selectOnline_; }
    QLabel* selectedCountLabel() const { return selectedCount_; }
    QPushButton* startButton() const { return start_; }
    SelectionAvatarStack* avatarStack() const { return stack_; }
    PullToRefreshArea* scrollArea() const { return scroll_; }
    QList<CandidatePersonRow*> rows() const;
    // The list area's state: "list", "error", "loading" or "empty".
    QString listState() const { return listState_; }
    QLabel* errorLabel() const { return errorText_; }
    QPushButton* retryButton() const { return retry_; }

private:
    void onModelChanged();
    void rebuild();
    void rebuildList();
    void maybeLoadMore();
    void showLimitToast();

    GroupCallSelectArgs args_;
    std::shared_ptr<GroupCallSelect> viewModel_;
    std::shared_ptr<PermissionService> permissions_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool trimming_ = false;
    QString listState_;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    SearchField* search_ = nullptr;
    QLabel* memberCount_ = nullptr;
    QPushButton* selectOnline_ = nullptr;
    PullToRefreshArea* scroll_ = nullptr;
    QVBoxLayout* listArea_ = nullptr;
    QPointer<QWidget> listContent_;
    QLabel* errorText_ = nullptr;
    QPushButton* retry_ = nullptr;
    SelectionAvatarStack* stack_ = nullptr;
    QLabel* selectedCount_ = nullptr;
    QPushButton* start_ = nullptr;
};

}  // namespace quillo
