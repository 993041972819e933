#pragma once

#include "lib/models/group_types.h"

#include <QLabel>
#include <QMap>
#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class AppBackButton;
class GroupDetailViewModel;
class GroupSettingsNavRow;
class GroupSettingsRowSkeleton;
class GroupSettingsSection;
class GroupSettingsSwitchRow;
class InviteLinkCard;
class OwnerOnlySection;
class UserAvatar;

// Who may change the settings: amber for the owner, blue for an admin.
class GroupRoleHint : public QLabel {
    Q_OBJECT
public:
    explicit GroupRoleHint(QWidget* parent = nullptr);
    void setOwner(bool owner);
    bool isOwnerHint() const { return owner_; }
    QColor accent() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool owner_ = false;
};

// The notice that a locked group's settings only show: a lock and the text.
class GroupLockedNotice : public QWidget {
    Q_OBJECT
public:
    explicit GroupLockedNotice(QWidget* parent = nullptr);
    void retranslate();
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* text_ = nullptr;
};

// "Group settings" / "群组设置" of a group for its owner and admins: the role
// hint, the lock notice, the invite link section, the member permissions,
// the check-in and the owner's sections (or, for an admin, the inert "Owner
// only" section). Each switch changes one setting through the view model,
// which shows it at once and saves the newest settings; a failed save comes
// back rolled back and toasts its error. Follows every change of the view
// model, which it borrows and never disposes. Route "/group-settings"; it
// closes with "dissolve" when the owner taps Dissolve group, else with
// nothing. Log tag "[GroupSettingsScreen]".
class GroupSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit GroupSettingsScreen(std::shared_ptr<GroupDetailViewModel> detail, QWidget* parent = nullptr);
    ~GroupSettingsScreen() override;

    const std::shared_ptr<GroupDetailViewModel>& detail() const { return detail_; }
    AppBackButton* page() const { return page_; }
    GroupRoleHint* roleHint() const { return hint_; }
    GroupLockedNotice* lockedNotice() const { return locked_; }
    GroupSettingsSection* inviteSection() const { return inviteSection_; }
    GroupSettingsSection* permissionsSection() const { return permissionsSection_; }
    GroupSettingsSection* checkInSection() const { return checkInSection_; }
    GroupSettingsSection* adminsSection() const { return adminsSection_; }
    GroupSettingsSection* ownerSection() const { return ownerSection_; }
    OwnerOnlySection* ownerOnlySection() const { return ownerOnly_; }
    InviteLinkCard* inviteLinkCard() const { return card_; }
    QLabel* pendingRequestsLine() const { return pending_; }
    GroupSettingsNavRow* manageAdminsRow() const { return manageAdmins_; }
    GroupSettingsNavRow* transferRow() const { return transfer_; }
    GroupSettingsNavRow* dissolveRow() const { return dissolve_; }
    QLabel* adminCountLabel() const { return adminCount_; }
    const QList<UserAvatar*>& adminAvatars() const { return adminAvatars_; }

    // The switches by what they change: "shareViaLink", "joinByLink",
    // "requireApproval", "redPackets", "pointsGifts", "addMembers",
    // "editInfo", "muteAll", "history", "autoCheckin".
    GroupSettingsSwitchRow* switchRow(const QString& key) const;
    // The switch rows shown, in order, with the skeletons' places as null.
    QList<QWidget*> shownPermissionRows() const;

    // What the rows' taps run (tests await them).
    QCoro::Task<void> changeSetting(GroupSettings::Changes changes);
    QCoro::Task<void> resetLink();
    void copyLink();
    void showQrCode();
    void openManageAdmins();
    void openTransferOwnership();
    void dissolve();

private:
    void onDetailChanged();
    void rebuild();
    void retranslate();
    void rebuildAdmins();
    GroupSettingsSwitchRow* addSwitch(GroupSettingsSection* section, const QString& key,
                                      std::function<void(bool)> onChanged, int leftInset = 16);

    std::shared_ptr<GroupDetailViewModel> detail_;
    AppBackButton* page_ = nullptr;
    GroupRoleHint* hint_ = nullptr;
    GroupLockedNotice* locked_ = nullptr;
    GroupSettingsSection* inviteSection_ = nullptr;
    GroupSettingsSection* permissionsSection_ = nullptr;
    GroupSettingsSection* checkInSection_ = nullptr;
    GroupSettingsSection* adminsSection_ = nullptr;
    GroupSettingsSection* ownerSection_ = nullptr;
    OwnerOnlySection* ownerOnly_ = nullptr;
    InviteLinkCard* card_ = nullptr;
    QLabel* pending_ = nullptr;
    QList<GroupSettingsRowSkeleton*> skeletons_;
    QMap<QString, GroupSettingsSwitchRow*> switches_;
    GroupSettingsNavRow* manageAdmins_ = nullptr;
    GroupSettingsNavRow* transfer_ = nullptr;
    GroupSettingsNavRow* dissolve_ = nullptr;
    QLabel* adminCount_ = nullptr;
    QList<UserAvatar*> adminAvatars_;
    QStringList adminAvatarKeys_;
    // The lock seen at the previous change; none before the first one.
    std::optional<bool> rememberedLock_;
};

}  // namespace quillo
