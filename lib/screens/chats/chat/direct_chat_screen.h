#pragma once

#include "lib/app/app_lifecycle.h"
#include "lib/app/notifications/chat_route_args.h"
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/base/clock.h"
#include "lib/models/chat_message.h"
#include "lib/models/direct_conversation.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace quillo {

class AccountFeatureStore;
class AttachmentCache;
class ChatComposer;
class ChatDetailViewModel;
class ChatRepository;
class ComposerTextController;
class ChatWallpaperLayer;
class ConversationTopBar;
class DirectChatAttachmentActions;
class ConversationWallpaperController;
class DirectChatMessageActions;
class DirectChatPeerActions;
class ChatSearch;
class FriendRemarkStore;
class ChatScroller;
class FloatingDateLabel;
class JumpLoadingBanner;
class JumpToLatestButton;
class MessageListModel;
class MessageListView;
class PermissionService;
class PinnedMessagesBar;
class StrangerBanner;
class VoicePlaybackController;
class VoiceRecorder;
class VoiceRecordingController;
class WindowMetricsSource;

// What the page takes from the rest of the app. `fromLocator` fills it from
// the service locator; tests hand in their own client's parts.
struct DirectChatScreenServices {
    std::function<std::shared_ptr<ChatDetailViewModel>()> newViewModel;
    // One wallpaper controller per page; may be missing (no wallpaper).
    std::function<std::shared_ptr<ConversationWallpaperController>()> newWallpaper;
    // The call buttons' microphone check; the locator's when null.
    std::shared_ptr<PermissionService> permissions;
    // The voice message recorder; the locator's when null.
    std::shared_ptr<VoiceRecorder> recorder;
    // Who reacted and the forward's note.
    std::shared_ptr<ChatRepository> chatRepository;
    // May be missing: then both wallet entries stay hidden.
    std::shared_ptr<AccountFeatureStore> features;
    // May be missing: then nothing plays and nothing stops.
    std::shared_ptr<VoicePlaybackController> voicePlayback;
    // The remark names; may be missing (the peer keeps its name).
    std::shared_ptr<FriendRemarkStore> remarks;
    // May be missing: its queued prefetches are cancelled at tear-down.
    std::shared_ptr<AttachmentCache> attachmentCache;
    // The app's (appLifecycle()) when null.
    AppLifecycleSource* lifecycle = nullptr;
    // The window's bottom inset; may be missing.
    WindowMetricsSource* metrics = nullptr;
    std::shared_ptr<AnimationClock> frames = appAnimationClock();
    // The app's when null.
    Clock* clock = nullptr;
    // Told each start-up and tear-down step by name, in order (tests).
    std::function<void(const QString& step)> onStep;

    static DirectChatScreenServices fromLocator();
};

// The page of one direct conversation: the top bar, the stranger banner,
// the backdrop with the pinned bar, the list under the floating date label,
// the jump-loading banner and the composer, or the error state in their
// place when the conversation could not be opened; the jump button floats
// over the list. The page owns every state but the messages (the composer's
// text, the reply and edit targets, the panels, the layout keys) and hands
// its children new values after each change of its own or of its view model.
// Log tag "[DirectChatScreen]".
class DirectChatScreen : public QWidget {
    Q_OBJECT

public:
    DirectChatScreen(DirectChatRouteArgs args, DirectChatScreenServices services, QWidget* parent = nullptr);
    ~DirectChatScreen() override;

    // The parts, for the hosted controllers and for tests.
    const std::shared_ptr<ChatDetailViewModel>& viewModel() const { return viewModel_; }
    const DirectChatRouteArgs& routeArgs() const { return args_; }
    // The view model's resolved target, else the one the page was opened with.
    DirectConversation conversation() const;
    ConversationTopBar* topBar() const { return topBar_; }
    StrangerBanner* strangerBanner() const { return stranger_; }
    QWidget* errorState() const { return errorState_; }
    QLabel* errorText() const { return errorText_; }
    QWidget* errorRetryButton() const { return retry_; }
    QWidget* messageArea() const { return messageArea_; }
    PinnedMessagesBar* pinnedBar() const { return pinnedBar_; }
    MessageListModel* listModel() const { return listModel_; }
    MessageListView* list() const { return list_; }
    FloatingDateLabel* dateLabel() const { return dateLabel_; }
    JumpLoadingBanner* jumpLoadingBanner() const { return jumpBanner_; }
    JumpToLatestButton* jumpButton() const { return jumpButton_; }
    ChatComposer* composer() const { return composer_; }
    ComposerTextController* textController() const { return text_; }
    ChatScroller* scroller() const { return scroller_; }
    DirectChatMessageActions* messageActions() const { return actions_; }
    DirectChatPeerActions* peerActions() const { return peer_; }
    DirectChatAttachmentActions* attachmentActions() const { return attachments_; }
    VoiceRecordingController* recording() const { return recording_; }
    ChatSearch* search() const { return search_; }
    ChatWallpaperLayer* backdrop() const { return backdrop_; }
    const std::shared_ptr<ConversationWallpaperController>& wallpaper() const { return wallpaper_; }

    // The page's own state.
    const std::optional<ChatMessage>& replyTarget() const { return replyTo_; }
    const std::optional<ChatMessage>& editingMessage() const { return editing_; }
    bool editBusy() const { return editBusy_; }
    bool sending() const { return sending_; }
    bool emojiOpen() const { return emojiOpen_; }
    bool attachmentsOpen() const { return attachmentsOpen_; }
    // The layout key of a message row (created on first use, kept while the
    // message is shown).
    QString messageKeyFor(const QString& messageId);
    int messageKeyCount() const { return static_cast<int>(messageKeys_.size()); }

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
    void cancelReply();
    // Panels.
    void toggleEmoji();
    void toggleAttachments();
    void closePanels();
    // The options of the message whose row is laid out under `rowKey`;
    // nothing when that row is not on screen.
    void openMessageOptions(const ChatMessage& message, const QString& rowKey);
    // The message's text (with its quote) to the clipboard.
    void copyMessageText(const ChatMessage& message);
    // The error state's Retry: joins a running attempt.
    QCoro::Task<void> retryOpen();

    // Listeners; public for the hosted controllers.
    void onViewModelChanged();
    void onComposerFocus(bool focused);
    void onLifecycleChanged(AppLifecycleState state);
    // New values for every child.
    void rebuild();

    // The texts the page shows.
    static QString notSentText();
    static QString genericErrorText();
    static QString copiedText();
    static QString editFailedText();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void startUp();
    void tearDown();
    void step(const QString& name);
    void buildPage();
    void placeJumpButton();
    QStringList shownMessageIds() const;
    bool isMine(const ChatMessage& message) const;
    void setReply(std::optional<ChatMessage> message);
    void focusComposer();
    void startTask(QCoro::Task<void> task, const QString& what);
    void bindWallpaper();

    DirectChatRouteArgs args_;
    DirectChatScreenServices services_;
    std::shared_ptr<ChatDetailViewModel> viewModel_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool tornDown_ = false;
    std::shared_ptr<ConversationWallpaperController> wallpaper_;
    DirectChatPeerActions* peer_ = nullptr;
    DirectChatAttachmentActions* attachments_ = nullptr;
    VoiceRecordingController* recording_ = nullptr;
    ChatSearch* search_ = nullptr;

    QVBoxLayout* column_ = nullptr;
    ConversationTopBar* topBar_ = nullptr;
    StrangerBanner* stranger_ = nullptr;
    ChatWallpaperLayer* backdrop_ = nullptr;
    QWidget* body_ = nullptr;
    QStackedLayout* bodyStack_ = nullptr;
    QWidget* errorState_ = nullptr;
    QLabel* errorText_ = nullptr;
    QWidget* retry_ = nullptr;
    QWidget* messageArea_ = nullptr;
    PinnedMessagesBar* pinnedBar_ = nullptr;
    QWidget* listStack_ = nullptr;
    MessageListModel* listModel_ = nullptr;
    MessageListView* list_ = nullptr;
    FloatingDateLabel* dateLabel_ = nullptr;
    JumpLoadingBanner* jumpBanner_ = nullptr;
    JumpToLatestButton* jumpButton_ = nullptr;
    ChatComposer* composer_ = nullptr;
    ComposerTextController* text_ = nullptr;
    ChatScroller* scroller_ = nullptr;
    QPointer<QObject> focusWatcher_;
    DirectChatMessageActions* actions_ = nullptr;
    QMetaObject::Connection lifecycleConnection_;
    QMetaObject::Connection featuresConnection_;
    QMetaObject::Connection pagerConnection_;
    QMetaObject::Connection wallpaperConnection_;
    QMetaObject::Connection remarksConnection_;

    std::optional<ChatMessage> replyTo_;
    std::optional<ChatMessage> editing_;
    bool editBusy_ = false;
    std::optional<QString> savedText_;
    std::optional<ChatMessage> savedReply_;
    bool sending_ = false;
    bool emojiOpen_ = false;
    bool attachmentsOpen_ = false;
    QHash<QString, QString> messageKeys_;
    QString boundWallpaperConversation_;
};

}  // namespace quillo
