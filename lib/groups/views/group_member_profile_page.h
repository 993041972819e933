#pragma once

#include "lib/groups/group_member_route_args.h"

#include <QAbstractButton>
#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace quillo {

class AppBackButton;
class AppLocalizations;
class ConversationRepository;
class DirectConversationCache;
class PermissionService;
class UserAvatar;
class UsersRepository;

// "Owner" / "群主", "Admin" / "管理员", "Member" / "成员".
QString groupRoleLabel(GroupRole role, const AppLocalizations& texts);

// What the member profile page reaches beyond the group's view model; the
// locator's where registered, else none (then the page cannot do that part).
struct GroupMemberProfileServices {
    std::shared_ptr<UsersRepository> users;
    std::shared_ptr<ConversationRepository> conversations;
    std::shared_ptr<DirectConversationCache> directs;
    std::shared_ptr<PermissionService> permissions;

    static GroupMemberProfileServices located();
};

// One row of the member profile's cards: an optional symbol, the title, an
// optional value, an optional chevron, and a divider under all but the last
// row of its card. A destructive row is drawn in the error colour.
class GroupProfileRow : public QAbstractButton {
    Q_OBJECT
public:
    using Symbol = std::function<void(QPainter&, const QRectF&, const QColor&)>;
    static constexpr int kHeight = 56;

    GroupProfileRow(Symbol symbol, bool chevron, bool destructive, QWidget* parent = nullptr);
    void setTexts(const QString& title, const QString& value);
    void setSymbol(Symbol symbol);
    void setDivider(bool divider);
    QString value() const { return value_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Symbol symbol_;
    QString value_;
    bool chevron_;
    bool destructive_;
    bool divider_ = false;
};

// One member of a group as I see it ("Member profile" / "成员资料"): the
// header, Message, Voice call and Video call unless it is me, the role, the
// joined date and the shared groups, the administration my role allows on
// this member, and Report. It follows the view model's record of the member
// until one of its own actions succeeds, whose result then wins. Route
// "/group-member-profile" with GroupMemberProfileArgs; it borrows the view
// model. Log tag "[GroupMemberProfilePage]".
class GroupMemberProfilePage : public QWidget {
    Q_OBJECT
public:
    explicit GroupMemberProfilePage(GroupMemberProfileArgs args, QWidget* parent = nullptr);
    GroupMemberProfilePage(GroupMemberProfileArgs args, GroupMemberProfileServices services, QWidget* parent = nullptr);
    ~GroupMemberProfilePage() override;

    const std::shared_ptr<GroupDetailViewModel>& detail() const { return args_.detail; }
    const GroupMember& tappedMember() const { return args_.member; }

    // The override member, else the record's member with the tapped id, else
    // the tapped member.
    GroupMember currentMember() const;
    bool isMe() const;
    bool canSetAdmin() const;
    bool canMuteOrRemove() const;
    bool isBusy() const { return busy_; }
    std::optional<qint64> commonGroupCount() const { return commonCount_; }

    AppBackButton* page() const { return page_; }
    UserAvatar* avatar() const { return avatar_; }
    QLabel* nameLabel() const { return name_; }
    QLabel* statusLabel() const { return status_; }
    QWidget* actionsRow() const { return actions_; }
    QAbstractButton* messageButton() const { return message_; }
    QAbstractButton* voiceCallButton() const { return voice_; }
    QAbstractButton* videoCallButton() const { return video_; }
    GroupProfileRow* roleRow() const { return role_; }
    GroupProfileRow* joinedRow() const { return joined_; }
    GroupProfileRow* sharedGroupsRow() const { return shared_; }
    QWidget* administrationCard() const { return adminCard_; }
    GroupProfileRow* setAdminRow() const { return setAdmin_; }
    GroupProfileRow* muteRow() const { return mute_; }
    GroupProfileRow* removeRow() const { return remove_; }
    QWidget* reportCard() const { return reportCard_; }
    GroupProfileRow* reportRow() const { return report_; }

    // The actions behind the buttons and rows.
    void openDirectChat();
    // `callType`: "AUDIO" or "VIDEO".
    QCoro::Task<void> startCall(QString callType);
    QCoro::Task<void> showMicrophoneDeniedDialog();
    QCoro::Task<void> confirmSetAdmin();
    QCoro::Task<void> toggleMute();
    QCoro::Task<void> confirmRemove();
    QCoro::Task<void> report();

private:
    void build();
    void rebuild();
    void setBusy(bool busy);
    // Makes the page busy, for a change run away from it.
    std::function<void()> busyStarter();
    QCoro::Task<void> loadCommonGroupCount();
    QString memberName() const;

    GroupMemberProfileArgs args_;
    GroupMemberProfileServices services_;
    std::optional<GroupMember> override_;
    std::optional<qint64> commonCount_;
    bool busy_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    AppBackButton* page_ = nullptr;
    UserAvatar* avatar_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* status_ = nullptr;
    QWidget* actions_ = nullptr;
    QAbstractButton* message_ = nullptr;
    QAbstractButton* voice_ = nullptr;
    QAbstractButton* video_ = nullptr;
    GroupProfileRow* role_ = nullptr;
    GroupProfileRow* joined_ = nullptr;
    GroupProfileRow* shared_ = nullptr;
    QWidget* adminCard_ = nullptr;
    GroupProfileRow* setAdmin_ = nullptr;
    GroupProfileRow* mute_ = nullptr;
    GroupProfileRow* remove_ = nullptr;
    QWidget* reportCard_ = nullptr;
    GroupProfileRow* report_ = nullptr;
};

}  // namespace quillo
