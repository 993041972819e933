#pragma once

#include "lib/app/app_lifecycle.h"
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/base/clock.h"
#include "lib/models/chat_message.h"
#include "lib/screens/chats/chat/chat_scroller.h"
#include "lib/screens/chats/chat/chat_search.h"
#include "lib/screens/chats/chat/message_list_view.h"
#include "lib/settings/wallpapers/conversation_wallpaper_controller.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace quillo {

class AccountFeatureStore;
class AttachmentCache;
class ChatAttachmentActions;
struct ChatAttachmentHost;
class ChatComposer;
class ChatRepository;
class ChatSessionViewModel;
class ChatWallpaperLayer;
class ComposerTextController;
class ConversationTopBar;
class FloatingDateLabel;
class JumpLoadingBanner;
class JumpToLatestButton;
class MessageActions;
class MessageListModel;
class PermissionService;
class PinnedMessagesBar;
class VoicePlaybackController;
class VoiceRecorder;
class VoiceRecordingController;
class WindowMetricsSource;
struct ChatComposerConfig;
struct ConversationTopBarConfig;
struct FloatingDateLabelConfig;
struct MessageListInputs;

// What every chat page takes from the rest of the app; each kind's services
// add their own. Tests hand in their own client's parts.
struct ChatPageServices {
    // One wallpaper controller per page; may be missing (no wallpaper).
    std::function<std::shared_ptr<ConversationWallpaperController>()> newWallpaper;
    // The microphone check (the voice message's, the direct chat's call
    // buttons'); the locator's when null.
    std::shared_ptr<PermissionService> permissions;
    // The voice message recorder; the locator's when null.
    std::shared_ptr<VoiceRecorder> recorder;
    // Who reacted and the forward's note.
    std::shared_ptr<ChatRepository> chatRepository;
    // May be missing: then both wallet entries stay hidden.
    std::shared_ptr<AccountFeatureStore> features;
    // May be missing: then nothing plays and nothing stops.
    std::shared_ptr<VoicePlaybackController> voicePlayback;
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

    // The locator's wallpaper factory, chat repository, feature flags,
    // playback and attachment cache.
    void fillFromLocator();
    // The app's clock, lifecycle and frames where none was given.
    ChatPageServices& withDefaults();
};

// The page of one conversation, what the direct and the group chat share:
// the top bar, the wallpaper backdrop with the pinned bar, the list under
// the floating date label and the jump-loading banner, the composer, and
// the jump button floating over the list; the rebuild of every child from
// the view model and the page's state (the reply target, the sending flag,
// the panels, the layout keys of the rows); the send's frame, the reply,
// the panels, the options overlay, the list's message, attachment and
// voice actions, the in-chat search, the scrolling and the lifecycle. A
// kind of chat (`DirectChatScreen`, `GroupChatScreen`) is the page's
// policy: it builds its own parts into the page, names the steps of its
// start-up and tear-down, and fills in what its top bar, list and composer
// show beyond the shared values.
class ChatPage : public QWidget {
    Q_OBJECT

public:
    ~ChatPage() override;

    // The shared parts, for the hosted controllers and for tests.
    ConversationTopBar* topBar() const { return topBar_; }
    QWidget* messageArea() const { return messageArea_; }
    PinnedMessagesBar* pinnedBar() const { return pinnedBar_; }
    MessageListModel* listModel() const { return listModel_; }
    MessageListView* list() const { return list_; }
    FloatingDateLabel* dateLabel() const { return dateLabel_; }
    JumpLoadingBanner* jumpLoadingBanner() const { return jumpBanner_; }
    JumpToLatestButton* jumpButton() const { return jumpButton_; }
    ChatComposer* composer() const { return composer_; }
    ChatScroller* scroller() const { return scroller_; }
    ChatSearch* search() const { return search_; }
    VoiceRecordingController* recording() const { return recording_; }
    ChatWallpaperLayer* backdrop() const { return backdrop_; }
    const std::shared_ptr<ConversationWallpaperController>& wallpaper() const { return wallpaper_; }

    // The page's own state.
    const std::optional<ChatMessage>& replyTarget() const { return replyTo_; }
    bool sending() const { return sending_; }
    bool emojiOpen() const { return emojiOpen_; }
    bool attachmentsOpen() const { return attachmentsOpen_; }
    // The search is open.
    bool searching() const { return search_ && search_->active(); }
    // The layout key of a message row (created on first use, kept while the
    // message is shown).
    QString messageKeyFor(const QString& messageId);
    int messageKeyCount() const { return static_cast<int>(messageKeys_.size()); }

    void cancelReply();
    // Panels: the kind says when each may open.
    void toggleEmoji();
    void toggleAttachments();
    void closePanels();
    // The options of the message whose row is laid out under `rowKey`;
    // nothing when that row is not on screen.
    void openMessageOptions(const ChatMessage& message, const QString& rowKey);

    // Resumed: the kind's own resume, then the wallpaper reloads. Leaving
    // the foreground (minimised, hidden, quitting) throws a recording away
    // and stops playback; a window that only lost the focus stays resumed.
    void onLifecycleChanged(AppLifecycleState state);
    // New values for every child.
    void rebuild();
    // The composer's editor gained or lost the focus.
    virtual void onComposerFocusChanged(bool focused) = 0;

    // The texts the page shows.
    static QString notSentText();
    static QString genericErrorText();

protected:
    // `objectPrefix` names the parts ("directChat" makes "directChatList").
    ChatPage(ChatPageServices services, QString objectPrefix, QString logTag, ComposerTextController* text,
             QWidget* parent);

    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

    // A named step of a start-up or tear-down, told to the tests.
    void step(const QString& name);
    void startTask(QCoro::Task<void> task, const QString& what);

    // ---- building: the kind places the parts into its own layout.
    QVBoxLayout* makeColumn();
    void makeTopBar();
    void makePinnedBar(QWidget* parent);
    // The list with the date label and the jump-loading banner over it.
    QWidget* makeListStack(QWidget* parent, MessageRowFactory rows);
    ChatComposer* makeComposer(QWidget* parent);
    void makeJumpButton();
    void placeFloating();

    // ---- start-up steps the kinds share.
    // The feature flags: a change rebuilds (the attachment menu's entries).
    void followFeatures();
    // The wallpaper controller (a change rebuilds) and the backdrop that
    // holds the body, under the top bar's parts.
    void makeBackdrop();
    // Binds the wallpaper to `conversationId` once per conversation.
    void bindWallpaperTo(const QString& conversationId, const std::optional<QString>& wallpaperId,
                         const std::optional<QString>& wallpaperUrl, WallpaperLoader loader = {});
    // The in-chat search over the page's view model.
    void makeSearch(ChatSearchRules rules, ChatSearchHost host);
    // The scrolling over the page's list: the jump button follows its
    // tracker, the pager's changes rebuild.
    void makeScroller(ChatScrollerConfig config);
    // The composer's editor tells `onComposerFocusChanged`.
    void watchComposerFocus();
    void followLifecycle();
    // What every kind's attachment actions take from the page: the page
    // itself, its sending flag and the menu's close; the kind adds what a
    // sent staged file clears.
    template <typename Host> Host attachmentHost();

    // ---- tear-down steps the kinds share.
    void beginTearDown();
    void cancelPrefetches();
    void stopPlayback();
    void disposeWallpaper();
    void disposeViewModel();
    // The attachment actions, the scroller and the composer's callbacks.
    void disposeControllers();
    // Cuts every connection the page made.
    void disconnectAll();

    // ---- the page's behaviour the kinds share.
    // The composer takes the focus.
    void focusComposer();
    // The reply target (with the sender the group remembers) and the focus.
    void setReply(const ChatMessage& message, std::optional<QString> senderId);
    // Near the newest edge a focused composer brings the newest message.
    void followOnComposerFocus(bool focused);
    // Keys of rows no longer among `shown` are forgotten.
    void forgetHiddenKeys(const QList<ChatMessage>& shown);
    // The text send's frame: one at a time, the sending flag around `send`;
    // a sent text clears the composer and the reply and shows the newest
    // message, a refused or failed one keeps the text and toasts the error.
    QCoro::Task<void> sendText(std::function<QCoro::Task<bool>()> send);
    // Scrolls to a message from a detached task.
    void scrollToMessageLater(const QString& messageId);
    void openPinnedLater(const QString& messageId, const QString& what);

    // ---- what the kind decides.
    virtual void fillTopBar(ConversationTopBarConfig& bar) = 0;
    // Whatever the kind shows between the top bar and the list (banners,
    // the error state), after the top bar was set.
    virtual void rebuildBanners(bool searching) = 0;
    // The list's messages: the results while searching, else the window.
    virtual QList<ChatMessage> listMessages(bool searching) const = 0;
    // The kind's list values, before the search's states are laid over them.
    virtual void fillListInputs(MessageListInputs& inputs) = 0;
    // After them: the kind's last word on the list; the date label reads the
    // list's messages unless the kind says otherwise.
    virtual void finishListInputs(MessageListInputs&, bool /*searching*/, FloatingDateLabelConfig&) {}
    virtual bool mayUnpin() const { return true; }
    virtual void fillComposer(ChatComposerConfig& composer) = 0;
    virtual void afterComposer() {}
    virtual bool jumpButtonShown(bool searching) const { return !searching; }
    virtual bool mayOpenEmoji() const = 0;
    virtual bool mayOpenAttachments() const = 0;
    // The kind's part of a resume, before the wallpaper reloads.
    virtual void onResumed() {}

    ChatPageServices pageServices_;
    QString logTag_;
    QString prefix_;
    std::shared_ptr<ChatSessionViewModel> session_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool tornDown_ = false;
    std::shared_ptr<ConversationWallpaperController> wallpaper_;
    ComposerTextController* composerText_ = nullptr;

    QVBoxLayout* column_ = nullptr;
    ConversationTopBar* topBar_ = nullptr;
    ChatWallpaperLayer* backdrop_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* messageArea_ = nullptr;
    PinnedMessagesBar* pinnedBar_ = nullptr;
    QWidget* listStack_ = nullptr;
    MessageListModel* listModel_ = nullptr;
    MessageListView* list_ = nullptr;
    FloatingDateLabel* dateLabel_ = nullptr;
    JumpLoadingBanner* jumpBanner_ = nullptr;
    JumpToLatestButton* jumpButton_ = nullptr;
    ChatComposer* composer_ = nullptr;

    ChatScroller* scroller_ = nullptr;
    ChatSearch* search_ = nullptr;
    VoiceRecordingController* recording_ = nullptr;
    MessageActions* messageActions_ = nullptr;
    ChatAttachmentActions* attachmentActions_ = nullptr;
    QPointer<QObject> focusWatcher_;
    QList<QMetaObject::Connection> connections_;

    std::optional<ChatMessage> replyTo_;
    std::optional<QString> replySenderId_;
    bool sending_ = false;
    bool emojiOpen_ = false;
    bool attachmentsOpen_ = false;
    QHash<QString, QString> messageKeys_;
    QString boundWallpaperConversation_;

private:
    void fillAttachmentHost(ChatAttachmentHost& host);
};

template <typename Host> Host ChatPage::attachmentHost()
{
    Host host;
    fillAttachmentHost(host);
    return host;
}

}  // namespace quillo
