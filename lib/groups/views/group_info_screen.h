#pragma once

#include "lib/groups/group_chat_info_args.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>
#include <qcorotask.h>

#include <memory>

class QLabel;
class QVBoxLayout;

namespace quillo {

class ChatBackgroundList;
class GroupAvatar;
class InfoDangerRow;
class InfoRoundActionButton;
class InfoRow;
class InfoSwitchRow;
class VoiceMeeting;

// The first three member avatars (28 px, each 20 px right of the previous,
// with a 2 px ring in the card colour); an empty list takes no space.
class MemberAvatarStack : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAvatarSize = 28;
    static constexpr int kStep = 20;
    static constexpr int kMaxShown = 3;
    explicit MemberAvatarStack(const QList<UserSummary>& members, QWidget* parent = nullptr);
    int shownCount() const { return shown_; }

private:
    int shown_ = 0;
};

// The pending join requests' red pill: the count for 1 to 99, "99+" above.
QString joinRequestBadgeText(int count);

// "Group info": the group chat's info page over the chat's group detail,
// which it borrows and never disposes. It shows the group's header, the
// quick actions, the conversation's settings, the members and management
// entries and the ways out, each shown and enabled by the rules of the
// detail, and leads to every other group page. It closes with "search",
// "leave", a message id, or nothing (back). Log tag "[GroupInfoScreen]".
class GroupInfoScreen : public QWidget {
    Q_OBJECT
public:
    explicit GroupInfoScreen(GroupChatInfoArgs args, QWidget* parent = nullptr);
    ~GroupInfoScreen() override;

    const GroupChatInfoArgs& args() const { return args_; }
    bool pinned() const { return pinned_; }
    bool meetingBusy() const { return meetingBusy_; }
    // The detail's first load has finished (the body is shown).
    bool firstLoadDone() const;

    // The controls' actions.
    QCoro::Task<void> onVoiceMeetingPressed();
    // Pushes the meeting room for the controller without waiting for it.
    void showMeetingRoom(const std::shared_ptr<VoiceMeeting>& meeting);
    QCoro::Task<void> onNotificationsChanged(bool enabled);
    void onPinChanged(bool pinned);
    QCoro::Task<void> openEditGroup();
    QCoro::Task<void> addPeople();
    QCoro::Task<void> checkIn();
    QCoro::Task<void> openSharedContent();
    QCoro::Task<void> openMembers();
    QCoro::Task<void> openJoinRequests();
    QCoro::Task<void> openGroupManagement();
    QCoro::Task<void> openPinnedMessages();
    QCoro::Task<void> deleteHistory();
    QCoro::Task<void> leaveGroup();
    QCoro::Task<void> dissolveGroup();
    QCoro::Task<void> reportGroup();

    // What the page shows now (null when not shown).
    QAbstractButton* backButton() const { return back_; }
    QAbstractButton* editButton() const { return edit_; }
    QWidget* skeleton() const { return skeleton_; }
    QWidget* content() const { return content_; }
    GroupAvatar* headerAvatar() const { return headerAvatar_; }
    QLabel* nameLabel() const { return name_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    QLabel* descriptionLabel() const { return description_; }
    InfoRoundActionButton* searchTile() const { return searchTile_; }
    InfoRoundActionButton* addPeopleTile() const { return addPeopleTile_; }
    InfoRoundActionButton* voiceMeetingTile() const { return voiceTile_; }
    InfoRoundActionButton* checkInTile() const { return checkInTile_; }
    QWidget* checkInSkeleton() const { return checkInSkeleton_; }
    InfoSwitchRow* notificationsRow() const { return notifications_; }
    InfoSwitchRow* pinRow() const { return pin_; }
    ChatBackgroundList* chatBackgroundRow() const { return chatBackground_; }
    InfoRow* sharedContentRow() const { return shared_; }
    InfoRow* membersRow() const { return members_; }
    MemberAvatarStack* memberStack() const { return memberStack_; }
    InfoRow* joinRequestsRow() const { return joinRequests_; }
    QWidget* joinRequestsSkeleton() const { return joinRequestsSkeleton_; }
    QLabel* joinRequestsBadge() const { return joinRequestsBadge_; }
    InfoRow* managementRow() const { return management_; }
    InfoRow* pinnedRow() const { return pinnedRow_; }
    QWidget* pinnedSkeleton() const { return pinnedSkeleton_; }
    InfoDangerRow* deleteHistoryRow() const { return deleteHistory_; }
    InfoDangerRow* reportRow() const { return report_; }
    InfoDangerRow* leaveRow() const { return leave_; }
    InfoDangerRow* dissolveRow() const { return dissolve_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void onDetailChanged();
    // At opening a library that failed to load is asked for again.
    void backgroundCheck(bool opening = false);
    void rebuild();
    void buildContent(QVBoxLayout* column, QWidget* content);
    void close(const QVariant& answer);
    bool isShownRoute() const;
    void run(QCoro::Task<void> task, const char* what);
    void toastError();

    GroupChatInfoArgs args_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool pinned_ = false;
    bool meetingBusy_ = false;
    bool pinnedSheetOpen_ = false;
    QVBoxLayout* bodyLayout_ = nullptr;
    QAbstractButton* back_ = nullptr;
    QAbstractButton* edit_ = nullptr;
    QWidget* skeleton_ = nullptr;
    QWidget* content_ = nullptr;
    GroupAvatar* headerAvatar_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* description_ = nullptr;
    InfoRoundActionButton* searchTile_ = nullptr;
    InfoRoundActionButton* addPeopleTile_ = nullptr;
    InfoRoundActionButton* voiceTile_ = nullptr;
    InfoRoundActionButton* checkInTile_ = nullptr;
    QWidget* checkInSkeleton_ = nullptr;
    InfoSwitchRow* notifications_ = nullptr;
    InfoSwitchRow* pin_ = nullptr;
    ChatBackgroundList* chatBackground_ = nullptr;
    InfoRow* shared_ = nullptr;
    InfoRow* members_ = nullptr;
    MemberAvatarStack* memberStack_ = nullptr;
    InfoRow* joinRequests_ = nullptr;
    QWidget* joinRequestsSkeleton_ = nullptr;
    QLabel* joinRequestsBadge_ = nullptr;
    InfoRow* management_ = nullptr;
    InfoRow* pinnedRow_ = nullptr;
    QWidget* pinnedSkeleton_ = nullptr;
    InfoDangerRow* deleteHistory_ = nullptr;
    InfoDangerRow* report_ = nullptr;
    InfoDangerRow* leave_ = nullptr;
    InfoDangerRow* dissolve_ = nullptr;
};

}  // namespace quillo
