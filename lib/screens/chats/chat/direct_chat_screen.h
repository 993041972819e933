#pragma once

#include "lib/app/notifications/chat_route_args.h"
#include "lib/models/direct_conversation.h"
#include "lib/screens/chats/chat/chat_page.h"

#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedLayout;

namespace quillo {

class ChatDetailViewModel;
class DirectChatAttachmentActions;
class DirectChatMessageActions;
class DirectChatPeerActions;
class FriendRemarkStore;
class StrangerBanner;

// What the direct page takes from the rest of the app beside the shared
// services. `fromLocator` fills it from the service locator; tests hand in
// their own client's parts.
struct DirectChatScreenServices : ChatPageServices {
    std::function<std::shared_ptr<ChatDetailViewModel>()> newViewModel;
    // The remark names; may be missing (the peer keeps its name).
    std::shared_ptr<FriendRemarkStore> remarks;

    static DirectChatScreenServices fromLocator();
};

// The page of one direct conversation, the chat page with the direct
// chat's rules: the peer's top bar with the call buttons and the menu, the
// stranger banner under it, the pinned bar inside the message area, the
// error state in place of the message area (the composer included) when
// the conversation could not be opened, the composer's block and edit
// modes, the remark names and the peer's typing line. Log tag
// "[DirectChatScreen]".
class DirectChatScreen : public ChatPage {
    Q_OBJECT

public:
    DirectChatScreen(DirectChatRouteArgs args, DirectChatScreenServices services, QWidget* parent = nullptr);
    ~DirectChatScreen() override;

    // The parts, for the hosted controllers and for tests.
    const std::shared_ptr<ChatDetailViewModel>& viewModel() const { return viewModel_; }
    const DirectChatRouteArgs& routeArgs() const { return args_; }
    // The view model's resolved target, else the one the page was opened with.
    DirectConversation conversation() const;
    StrangerBanner* strangerBanner() const { return stranger_; }
    QWidget* errorState() const { return errorState_; }
    QLabel* errorText() const { return errorText_; }
    QWidget* errorRetryButton() const { return retry_; }
    ComposerTextController* textController() const { return composerText_; }
    DirectChatMessageActions* messageActions() const;
    DirectChatPeerActions* peerActions() const { return peer_; }
    DirectChatAttachmentActions* attachmentActions() const;

    // The page's own state.
    const std::optional<ChatMessage>& editingMessage() const { return editing_; }
    bool editBusy() const { return editBusy_; }

    // The composer's send: one send at a time; a refused one keeps the text.
    QCoro::Task<void> onSendPressed();
    // Edit mode.
    void beginEdit(const ChatMessage& message);
    void cancelEdit();
    void endEdit();
    void submitEdit();
    QCoro::Task<void> onEditSubmitted();
    // The options' Reply: the reply target, and the composer takes the focus.
    void reply(const ChatMessage& message);
    // The message's text (with its quote) to the clipboard.
    void copyMessageText(const ChatMessage& message);
    // The error state's Retry: joins a running attempt.
    QCoro::Task<void> retryOpen();

    // Listeners; public for the hosted controllers.
    void onViewModelChanged();
    void onComposerFocus(bool focused) { onComposerFocusChanged(focused); }
    void onComposerFocusChanged(bool focused) override;

    // The texts the page shows.
    static QString copiedText();
    static QString editFailedText();

protected:
    void fillTopBar(ConversationTopBarConfig& bar) override;
    void rebuildBanners(bool searching) override;
    QList<ChatMessage> listMessages(bool searching) const override;
    void fillListInputs(MessageListInputs& inputs) override;
    void fillComposer(ChatComposerConfig& composer) override;
    bool jumpButtonShown(bool searching) const override;
    bool mayOpenEmoji() const override;
    bool mayOpenAttachments() const override;

private:
    void buildPage();
    void startUp();
    void tearDown();
    void openViewModel();
    void makeControllers();
    void bindWallpaper();
    bool isMine(const ChatMessage& message) const;

    DirectChatRouteArgs args_;
    DirectChatScreenServices services_;
    std::shared_ptr<ChatDetailViewModel> viewModel_;
    DirectChatPeerActions* peer_ = nullptr;

    StrangerBanner* stranger_ = nullptr;
    QStackedLayout* bodyStack_ = nullptr;
    QWidget* errorState_ = nullptr;
    QLabel* errorText_ = nullptr;
    QWidget* retry_ = nullptr;
    QMetaObject::Connection remarksConnection_;

    std::optional<ChatMessage> editing_;
    bool editBusy_ = false;
    std::optional<QString> savedText_;
    std::optional<ChatMessage> savedReply_;
};

}  // namespace quillo
