#pragma once

#include "lib/contacts/user_profile_args.h"

#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace quillo {

class ProfileActionButton;
class ProfileCommonGroupsRow;
class ProfileDangerCard;
class ProfileDangerRow;
class UserProfileHeader;
class UserProfileTopBar;
class VerifiedBadge;

// One contact's profile page, pushed by the contacts with the user and the
// callbacks that do the work: the tile, the name (with the verified mark for
// a customer-service account), online state or the deleted-account notice,
// Message, Voice call and Video call, the common groups with their count,
// and Block, Report and (not for customer service) Delete friend. Block and
// Delete friend ask first, keep the page busy while the opener's callback
// runs, then toast the outcome; the page closes after Message, a call, and a
// successful Block or Delete friend. Nothing happens after a wait once the
// page is gone. Log tag "[UserProfilePage]".
class UserProfilePage : public QWidget {
    Q_OBJECT
public:
    explicit UserProfilePage(UserProfileArgs args, QWidget* parent = nullptr);
    ~UserProfilePage() override;

    // The common groups count; run once when the page is first shown.
    QCoro::Task<void> loadProfileCommonGroupsCount();
    // Asks (destructive), then runs `action` with the user while busy; on
    // true toasts `successText` and closes, else toasts the failure.
    QCoro::Task<void> runProfileDestructiveAction(std::function<QCoro::Task<bool>(UserSummary)> action,
                                                  QString confirmLabel, QString message, QString successText,
                                                  QString title);
    QCoro::Task<void> block();
    QCoro::Task<void> deleteFriend();

    const UserProfileArgs& args() const { return args_; }
    bool busy() const { return busy_; }
    std::optional<qint64> commonGroupsCount() const { return commonGroupsCount_; }

    UserProfileTopBar* topBar() const { return topBar_; }
    UserProfileHeader* header() const { return header_; }
    VerifiedBadge* nameLine() const { return name_; }
    QLabel* statusLine() const { return status_; }
    ProfileActionButton* messageButton() const { return message_; }
    ProfileActionButton* voiceCallButton() const { return voiceCall_; }
    ProfileActionButton* videoCallButton() const { return videoCall_; }
    ProfileCommonGroupsRow* commonGroupsRow() const { return commonGroups_; }
    ProfileDangerCard* dangerCard() const { return danger_; }
    ProfileDangerRow* blockRow() const { return blockRow_; }
    ProfileDangerRow* reportRow() const { return reportRow_; }
    // Null for a customer-service account.
    ProfileDangerRow* deleteFriendRow() const { return deleteRow_; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void retranslate();
    void restyle();
    // The actions as busy and the account allow them.
    void applyState();
    void close();
    void call(const QString& callType);
    void openCommonGroups();

    UserProfileArgs args_;
    bool busy_ = false;
    bool countRequested_ = false;
    std::optional<qint64> commonGroupsCount_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    UserProfileTopBar* topBar_ = nullptr;
    UserProfileHeader* header_ = nullptr;
    VerifiedBadge* name_ = nullptr;
    QLabel* status_ = nullptr;
    ProfileActionButton* message_ = nullptr;
    ProfileActionButton* voiceCall_ = nullptr;
    ProfileActionButton* videoCall_ = nullptr;
    ProfileCommonGroupsRow* commonGroups_ = nullptr;
    ProfileDangerCard* danger_ = nullptr;
    ProfileDangerRow* blockRow_ = nullptr;
    ProfileDangerRow* reportRow_ = nullptr;
    ProfileDangerRow* deleteRow_ = nullptr;
};

}  // namespace quillo
