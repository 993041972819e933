#pragma once

#include "lib/group_calls/views/group_call_person_rows.h"
#include "lib/models/user_summary.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace quillo {

class CandidatePersonRow;
class GroupCall;
class GroupCallAddPeople;
class InvitedPersonRow;
class PullToRefreshArea;
class SearchField;

// What the add-people page is opened with.
struct GroupCallAddPeopleArgs {
    QString groupId;
    QString callId;
    QString callTitle;
    QString callType;
    // The call's invitations when the page opens.
    QHash<QString, QDateTime> pendingInvitations;
    std::shared_ptr<GroupCall> call;
};

// The call's title and running time over a green dot.
class AddPeopleStatusPill : public QWidget {
    Q_OBJECT
public:
    explicit AddPeopleStatusPill(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// The page's full-width button: "Invite S to the call", or "Call is full".
class AddPeopleInviteButton : public GroupCallActionButton {
    Q_OBJECT
public:
    explicit AddPeopleInviteButton(QWidget* parent = nullptr);
    void setState(int selected, bool full);
    bool full() const { return full_; }

protected:
    void paintIcon(QPainter& painter, const QRectF& icon, const QColor& color) override;

private:
    bool full_ = false;
};

// Adds group members to a running group call: the members not in the call,
// those rung in the last 45 s under "Calling…", a selection within the free
// places of the call; it closes with the people picked, or with nothing.
class GroupCallAddPeopleSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kVideoCapacity = 9;
    static constexpr int kNoCapacity = 1048576;
    static constexpr int kPagingMargin = 120;

    explicit GroupCallAddPeopleSheet(GroupCallAddPeopleArgs args, QWidget* parent = nullptr);
    ~GroupCallAddPeopleSheet() override;

    bool isVideoCall() const;
    int capacity() const;
    int occupiedCount() const;
    int remainingSlots() const;
    bool isFull() const { return remainingSlots() == 0; }
    // The page's result: the people picked, in the order picked.
    QList<UserSummary> selectedCandidates() const;
    const std::shared_ptr<GroupCallAddPeople>& viewModel() const { return viewModel_; }

    void onCandidateTap(const QString& userId);
    // Closes the page with the selection as its result.
    void invite();
    // Closes the page without a result.
    void close();

    AddPeopleStatusPill* statusPill() const { return pill_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* countLabel() const { return count_; }
    QAbstractButton* closeButton() const { return close_; }
    SearchField* searchField() const { return search_; }
    QLabel* fullNotice() const { return fullNotice_; }
    QLabel* infoLabel() const { return info_; }
    AddPeopleInviteButton* inviteButton() const { return invite_; }
    PullToRefreshArea* scrollArea() const { return scroll_; }
    QList<CandidatePersonRow*> candidateRows() const;
    QList<InvitedPersonRow*> invitedRows() const;
    // The list area's state: "list", "error", "loading", "allInCall" or
    // "noContacts".
    QString listState() const { return listState_; }
    QLabel* listMessage() const { return listMessage_; }

private:
    void onModelChanged();
    void onCallChanged();
    void trimSelection();
    void rebuild(bool withList = true);
    void rebuildList();
    void maybeLoadMore();
    void showLimitToast();

    GroupCallAddPeopleArgs args_;
    std::shared_ptr<GroupCallAddPeople> viewModel_;
    bool trimming_ = false;
    // The free places the list was last built for.
    int listedRemaining_ = -1;
    QString listState_;
    AddPeopleStatusPill* pill_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* count_ = nullptr;
    QAbstractButton* close_ = nullptr;
    SearchField* search_ = nullptr;
    QLabel* fullNotice_ = nullptr;
    QLabel* available_ = nullptr;
    QLabel* info_ = nullptr;
    PullToRefreshArea* scroll_ = nullptr;
    QVBoxLayout* listArea_ = nullptr;
    QPointer<QWidget> listContent_;
    QLabel* listMessage_ = nullptr;
    AddPeopleInviteButton* invite_ = nullptr;
};

// Pushes the add-people page on the router of `context` and invites the
// people it closes with through the call; nothing when it closes empty.
QCoro::Task<void> addPeopleToGroupCall(QWidget* context, GroupCallAddPeopleArgs args);

}  // namespace quillo
