#pragma once

#include "lib/models/direct_conversation.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <memory>

namespace quillo {

class ChatDetailViewModel;
class ConversationWallpaperController;
class PermissionService;

// What the direct chat page gives its peer actions.
struct DirectChatPeerHost {
    // The page: the context of toasts and dialogs; once it is gone every
    // step after an await stops quietly.
    QPointer<QWidget> page;
    // The page's own conversation, used when the view model has no target.
    DirectConversation screenTarget;
    // The opener's pin toggle and remove-friend action (DirectChatRouteArgs);
    // each may be empty.
    std::function<void()> onTogglePin;
    std::function<QCoro::Task<bool>(DirectConversation)> onDeleteFriend;
    // Closes the chat page with a result (none: no value). Empty: the
    // router that holds the page pops it.
    std::function<void(const QVariant& result)> closePage;
    // The in-chat search opens.
    std::function<void()> openSearch;
    // The info page answered a message id: bring it into view.
    std::function<void(const QString& messageId)> scrollToMessage;
    // After a change of callOpening, so the top bar can rebuild; may be empty.
    std::function<void()> onCallOpeningChanged;
};

// The direct chat's menu, call buttons and peer actions. The page owns one
// and starts each operation (detached) from its buttons; every operation
// checks after each await that the page is still shown and this object
// still lives. Log tag "[DirectChatPeerActions]".
class DirectChatPeerActions : public QObject {
    Q_OBJECT
public:
    // Without a permission service the locator's is used.
    DirectChatPeerActions(std::shared_ptr<ChatDetailViewModel> viewModel,
                          std::shared_ptr<ConversationWallpaperController> wallpaper, DirectChatPeerHost host,
                          std::shared_ptr<PermissionService> permissions = nullptr, QObject* parent = nullptr);
    ~DirectChatPeerActions() override;

    // The top bar's title or info button: pushes "/direct-chat-info" when
    // the chat has a conversation id and acts on its answer.
    QCoro::Task<void> onMenuAction();
    // The info page's answer as the chat acts on it: "deleteFriend" closes
    // the page, "clearHistory" closes it with that result, "search" opens the
    // search, any other non-empty text is a message id to scroll to.
    void handleInfoAnswer(const QVariant& answer);
    // The history-cleared action given to the info page.
    void onHistoryCleared();

    // The top bar's call buttons: behind the already-on-a-call guard they
    // push "/call" with CallStartArgs; the voice call first needs the
    // microphone, else shows the microphone dialog.
    QCoro::Task<void> startVideoCall();
    QCoro::Task<void> startVoiceCall();
    bool callOpening() const { return callOpening_; }

    // The stranger banner's Add friend: the request, then the toast
    // "Friend request sent" or the error with its fallback.
    QCoro::Task<void> addFriend();
    // The composer's Unblock of a blocked chat; a failure toasts lastError.
    QCoro::Task<bool> unblockPeer();

    static constexpr char kInfoRoute[] = "/direct-chat-info";
    static constexpr char kCallRoute[] = "/call";

private:
    bool mounted() const;
    DirectConversation currentTarget() const;
    bool canStartCall() const;
    void setCallOpening(bool opening);
    QCoro::Task<void> pushCall(QString callType);
    void closePage(const QVariant& result);

    std::shared_ptr<ChatDetailViewModel> viewModel_;
    std::shared_ptr<ConversationWallpaperController> wallpaper_;
    DirectChatPeerHost host_;
    std::shared_ptr<PermissionService> permissions_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool callOpening_ = false;
};

}  // namespace quillo
