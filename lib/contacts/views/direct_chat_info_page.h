#pragma once

#include "lib/contacts/direct_chat_info_args.h"
#include "lib/contacts/views/info_views.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace quillo {

class ChatBackgroundList;
class DirectChatInfoViewModel;
class PermissionService;

// The direct chat's info page, "User profile": the peer, Search and the two
// calls, the conversation's switches and the peer's remark, the shared
// content and common groups, and the destructive rows. It closes with
// "search", "clearHistory", "deleteFriend", a message id of the shared
// content browser, or nothing (back). Rebuilt on every change of its view
// model. Log tag "[DirectChatInfoPage]".
class DirectChatInfoPage : public QWidget {
    Q_OBJECT
public:
    explicit DirectChatInfoPage(DirectChatInfoArgs args, QWidget* parent = nullptr);
    ~DirectChatInfoPage() override;

    const DirectChatInfoArgs& args() const { return args_; }
    const std::shared_ptr<DirectChatInfoViewModel>& viewModel() const { return viewModel_; }
    QAbstractButton* backButton() const { return back_; }
    QLabel* titleLabel() const { return name_; }
    // "@handle", or the deleted-account line.
    QLabel* handleLabel() const { return handle_; }
    QLabel* onlineLabel() const { return online_; }
    InfoRoundActionButton* searchButton() const { return search_; }
    InfoRoundActionButton* voiceCallButton() const { return voice_; }
    InfoRoundActionButton* videoCallButton() const { return video_; }
    // Null while hidden.
    InfoRow* remarkRow() const { return remark_; }
    InfoSwitchRow* notificationsRow() const { return notifications_; }
    InfoSwitchRow* pinRow() const { return pin_; }
    // Null while hidden (not allowed, an organization background, or a
    // library that loaded empty).
    ChatBackgroundList* chatBackgroundEntry() const { return chatBackground_; }
    InfoRow* sharedContentButton() const { return shared_; }
    InfoRow* commonGroupsRow() const { return commonGroups_; }
    InfoDangerRow* clearHistoryButton() const { return clearHistory_; }
    InfoDangerRow* reportButton() const { return report_; }
    // Null while hidden.
    InfoDangerRow* deleteFriendButton() const { return deleteFriend_; }

    QCoro::Task<void> openSharedContent();
    // The remark name page for the peer; a saved remark is applied here.
    QCoro::Task<void> openRemarkPage();
    QCoro::Task<void> startVoiceCall();
    QCoro::Task<void> startVideoCall();
    QCoro::Task<void> changeNotifications(bool value);
    QCoro::Task<void> changePin(bool value);
    QCoro::Task<void> deleteHistory();
    QCoro::Task<void> report();
    QCoro::Task<void> deleteFriend();

    // The header's handle: lower-cased, every run of whitespace removed.
    static QString handleOf(const UserSummary& peer);

private:
    void rebuild();
    // Asks the wallpaper controller for its library while the entry may be
    // offered; `onOpen` also retries a library that failed before.
    void loadWallpaperLibrary(bool onOpen);
    void close(const QVariant& answer);
    QCoro::Task<void> pushCall(QString callType);
    void run(QCoro::Task<void> task, const char* what);

    DirectChatInfoArgs args_;
    std::shared_ptr<DirectChatInfoViewModel> viewModel_;
    std::shared_ptr<PermissionService> permissions_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool deletingFriend_ = false;
    QVBoxLayout* bodyLayout_ = nullptr;
    QPointer<QWidget> content_;
    QAbstractButton* back_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* handle_ = nullptr;
    QLabel* online_ = nullptr;
    InfoRoundActionButton* search_ = nullptr;
    InfoRoundActionButton* voice_ = nullptr;
    InfoRoundActionButton* video_ = nullptr;
    InfoRow* remark_ = nullptr;
    InfoSwitchRow* notifications_ = nullptr;
    InfoSwitchRow* pin_ = nullptr;
    ChatBackgroundList* chatBackground_ = nullptr;
    InfoRow* shared_ = nullptr;
    InfoRow* commonGroups_ = nullptr;
    InfoDangerRow* clearHistory_ = nullptr;
    InfoDangerRow* report_ = nullptr;
    InfoDangerRow* deleteFriend_ = nullptr;
};

}  // namespace quillo
