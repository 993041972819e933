#pragma once

#include "lib/app/app_lifecycle.h"
#include "lib/app/notifications/chat_route_args.h"
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/base/clock.h"
#include "lib/models/chat_message.h"
#include "lib/models/group_conversation.h"
#include "lib/models/user_summary.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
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
class ApiClient;
class AttachmentCache;
class ChatComposer;
class ChatRepository;
class ChatWallpaperLayer;
class ConversationTopBar;
class ConversationWallpaperController;
class FloatingDateLabel;
class GroupAccessCache;
class GroupChatCalls;
class GroupChatAttachmentActions;
class GroupChatComposerController;
class GroupChatMentions;
class GroupChatMessageActions;
class GroupChatMessageList;
class ChatSearch;
class GroupChatViewModel;
class GroupDetailViewModel;
class GroupLockedBanner;
class GroupRepository;
class IncomingCallHandler;
class OngoingCallParticipants;
class ChatScroller;
class JumpLoadingBanner;
class JumpToLatestButton;
class MentionComposerState;
class MentionTextController;
class MessageListModel;
class MessageListView;
class PermissionService;
class PinnedMessagesBar;
class SocketService;
class VoicePlaybackController;
class VoiceRecorder;
class VoiceRecordingController;
class WindowMetricsSource;

// The member count of the header: the detail's own count when it has one,
// else the number of member users of its record.
int groupMemberCount(const GroupDetailViewModel& detail);
// The online count: the record's when the server gave one, else its member
// users whose online flag is set.
int groupOnlineCount(const GroupConversation& group);

// What the page takes from the rest of the app. `fromLocator` fills it from
// the service locator; tests hand in their own client's parts.
struct GroupChatScreenServices {
    std::function<std::shared_ptr<GroupChatViewModel>(const GroupConversation&)> newViewModel;
    // Used only when the opener hands in no group detail.
    std::function<std::shared_ptr<GroupDetailViewModel>(const GroupConversation&)> newGroupDetail;
    // One wallpaper controller per page; may be missing (no wallpaper).
    std::function<std::shared_ptr<ConversationWallpaperController>()> newWallpaper;
    // The voice message's microphone check; the locator's when null.
    std::shared_ptr<PermissionService> permissions;
    // The voice message recorder; the locator's when null.
    std::shared_ptr<VoiceRecorder> recorder;
    // Who reacted and the forward's note.
    std::shared_ptr<ChatRepository> chatRepository;
    // The mention picker's members.
    std::shared_ptr<GroupRepository> groups;
    // "conversation:updated", "conversation:removed" and "conversation:cleared";
    // may be missing (then the page follows nothing of them).
    std::shared_ptr<SocketService> socket;
    // The entry of a removed group is dropped from it; may be missing.
    std::shared_ptr<GroupAccessCache> accessCache;
    // May be missing: then both wallet entries stay hidden.
    std::shared_ptr<AccountFeatureStore> features;
    // May be missing: then nothing plays and nothing stops.
    std::shared_ptr<VoicePlaybackController> voicePlayback;
    // May be missing: its queued prefetches are cancelled at tear-down.
    std::shared_ptr<AttachmentCache> attachmentCache;
    // The meeting joins and the check-in; the locator's when null.
    std::shared_ptr<ApiClient> api;
    // The participants of the group's running call; may be missing (no
    // participants are shown).
    std::function<std::shared_ptr<OngoingCallParticipants>()> newCallParticipants;
    // Told that a group call is answered here; may be missing.
    std::shared_ptr<IncomingCallHandler> incomingCalls;
    // The app's (appLifecycle()) when null.
    AppLifecycleSource* lifecycle = nullptr;
    // The window's bottom inset; may be missing.
    WindowMetricsSource* metrics = nullptr;
    std::shared_ptr<AnimationClock> frames = appAnimationClock();
    // The app's when null.
    Clock* clock = nullptr;
    // Told each start-up and tear-down step by name, in order (tests).
    std::function<void(const QString& step)> onStep;

    static GroupChatScreenServices fromLocator();
};

// The page of one group conversation: the header with the member and
// online counts, the pinned bar, the wallpaper backdrop with the list under
// the floating date label and the jump-loading banner, and the composer
// section (the composer, or the locked banner); the jump button floats over
// the list. The page keeps the group record, the reply target and the
// panels; the hosted controllers keep the composer's modes and mentions,
// the search, the scrolling and the message actions. Log tag
// "[GroupChatScreen]".
class GroupChatScreen : public QWidget {
    Q_OBJECT

public:
    GroupChatScreen(GroupChatRouteArgs args, GroupChatScreenServices services, QWidget* parent = nullptr);
    ~GroupChatScreen() override;

    // The parts, for the hosted controllers and for tests.
    const std::shared_ptr<GroupChatViewModel>& viewModel() const { return viewModel_; }
    const std::shared_ptr<GroupDetailViewModel>& groupDetail() const { return groupDetail_; }
    const GroupChatRouteArgs& routeArgs() const { return args_; }
    const GroupChatScreenServices& services() const { return services_; }
    // The page's own copy of the group record.
    const GroupConversation& group() const { return group_; }
    bool isLocked() const;
    ConversationTopBar* topBar() const { return topBar_; }
    QWidget* messageArea() const { return messageArea_; }
    PinnedMessagesBar* pinnedBar() const { return pinnedBar_; }
    MessageListModel* listModel() const { return listModel_; }
    MessageListView* list() const { return list_; }
    FloatingDateLabel* dateLabel() const { return dateLabel_; }
    JumpLoadingBanner* jumpLoadingBanner() const { return jumpBanner_; }
    JumpToLatestButton* jumpButton() const { return jumpButton_; }
    // The composer section: the composer, or the locked banner in its place.
    QWidget* composerSection() const { return composerSection_; }
    ChatComposer* composer() const { return composer_; }
    GroupLockedBanner* lockedBanner() const { return lockedBanner_; }
    MentionTextController* textController() const { return text_; }
    MentionComposerState* mentionState() const { return mentionState_; }
    ChatWallpaperLayer* backdrop() const { return backdrop_; }
    const std::shared_ptr<ConversationWallpaperController>& wallpaper() const { return wallpaper_; }

    // The hosted controllers (null until made at start-up).
    GroupChatComposerController* composerController() const { return composerController_; }
    GroupChatMentions* mentions() const { return mentions_; }
    GroupChatAttachmentActions* attachmentActions() const { return attachments_; }
    GroupChatMessageActions* messageActions() const { return actions_; }
    ChatSearch* search() const { return search_; }
    ChatScroller* scroller() const { return scroller_; }
    VoiceRecordingController* recording() const { return recording_; }
    // The calls and meetings around the group.
    GroupChatCalls* calls() const { return calls_; }

    // The page's own state.
    const std::optional<ChatMessage>& replyTarget() const { return replyTo_; }
    const std::optional<QString>& replySenderId() const { return replySenderId_; }
    bool sending() const { return sending_; }
    bool emojiOpen() const { return emojiOpen_; }
    bool attachmentsOpen() const { return attachmentsOpen_; }
    bool composerFocused() const { return composerFocused_; }
    // The layout key of a message row (created on first use, kept while the
    // message is shown).
    QString messageKeyFor(const QString& messageId);
    int messageKeyCount() const { return static_cast<int>(messageKeys_.size()); }

    // What the list shows: the search results while searching, else the
    // messages; check-in events never.
    QList<ChatMessage> visibleMessages() const;
    // The signed-in user: the view model's id, else the one the group
    // record carries, else empty.
    QString signedInUserId() const;
    // False for an empty id or without a signed-in user.
    bool isMyUserId(const QString& userId) const;
    // "You" for the signed-in user, else the member's display name, else
    // empty (the reply bar, the sent reply and the forward picker).
    QString senderDisplayName(const QString& userId) const;
    // Each user once: the group's member records, then its member users.
    QList<UserSummary> knownMembers() const;
    // The search is open.
    bool searching() const;
    // The typing line: who types, and their avatar.
    std::optional<QString> typingName() const;
    std::optional<QString> typingAvatarUrl() const;

    // The composer's send: nothing while locked; an open edit is submitted;
    // refused without the right to send; one send at a time.
    QCoro::Task<void> onSendPressed();
    // Edit mode (kept by the composer controller).
    void beginEdit(const ChatMessage& message);
    QCoro::Task<void> saveEdit();
    void cancelEdit();
    void leaveEditMode(bool restore);
    const std::optional<ChatMessage>& editingMessage() const;
    bool editBusy() const;
    // The options' Reply: the reply target with its sender; the composer
    // takes the focus.
    void reply(const ChatMessage& message);
    void cancelReply();
    // Panels.
    void toggleEmoji();
    void toggleAttachments();
    void closePanels();
    // The options of the message whose row is laid out under `rowKey`.
    void openMessageOptions(const ChatMessage& message, const QString& rowKey);
    // The group's edit rule (false while no user id is known) and the copy
    // of a message's text (a reply without its quote).
    bool canEdit(const ChatMessage& message) const;
    void copyMessageText(const ChatMessage& message);
    // The menu: the info page, once the group detail confirmed access.
    QCoro::Task<void> onMenuAction();
    // The info page's answer: "leave" closes the chat, "search" opens the
    // search, any other text is a message to scroll to.
    void onInfoAnswer(const QString& answer);
    // The info page's clear: the window of messages and the pinned ones go.
    void clearLocalMessages();
    // The pinned load that runs, else a new one (single flight).
    QCoro::Task<void> pinnedMessagesFuture();
    // The back gesture: false while searching (the search closes instead).
    bool handleBack();

    // Listeners; public for the hosted controllers and for tests.
    void onViewModelChanged();
    void onGroupDetailChanged();
    void onConversationUpdated(const QJsonObject& payload);
    void onConversationRemoved(const QJsonObject& payload);
    void onComposerFocusChanged(bool focused);
    void onLifecycleChanged(AppLifecycleState state);
    // The mention picker follows the composer (the mentions controller).
    void syncMentionQuery();
    // New values for every child.
    void rebuild();

    // The texts the page shows.
    static QString emptyText();
    static QString noResultsText();
    static QString adminsOnlyText();
    static QString notSentText();
    static QString genericErrorText();
    static QString membersLine(int members, int online);

signals:
    // The page asks its route to close (the info page's "leave").
    void closeRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void startUp();
    void tearDown();
    void step(const QString& name);
    void buildPage();
    void placeFloating();
    void bindWallpaper();
    void startTask(QCoro::Task<void> task, const QString& what);
    void focusComposer();
    void applyNewLock();
    void forgetHiddenKeys();
    void rebuildComposer();
    int bottomInset() const;
    void onNewestChanged(const ChatMessage& newest);
    void takeGroupRecord(GroupConversation group);
    QCoro::Task<void> refreshEmpty();
    // Pops the page off its router.
    void leave();

    GroupChatRouteArgs args_;
    GroupChatScreenServices services_;
    GroupConversation group_;
    std::shared_ptr<GroupChatViewModel> viewModel_;
    std::shared_ptr<GroupDetailViewModel> groupDetail_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool tornDown_ = false;
    std::shared_ptr<ConversationWallpaperController> wallpaper_;

    GroupChatComposerController* composerController_ = nullptr;
    GroupChatMentions* mentions_ = nullptr;
    GroupChatAttachmentActions* attachments_ = nullptr;
    GroupChatMessageActions* actions_ = nullptr;
    ChatSearch* search_ = nullptr;
    ChatScroller* scroller_ = nullptr;
    VoiceRecordingController* recording_ = nullptr;
    GroupChatCalls* calls_ = nullptr;
    MentionComposerState* mentionState_ = nullptr;
    // The shown list and the names index, kept across rebuilds.
    std::unique_ptr<GroupChatMessageList> messageList_;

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
    QWidget* composerSection_ = nullptr;
    QVBoxLayout* composerStack_ = nullptr;
    ChatComposer* composer_ = nullptr;
    GroupLockedBanner* lockedBanner_ = nullptr;
    MentionTextController* text_ = nullptr;
    QPointer<QObject> focusWatcher_;
    QList<QMetaObject::Connection> connections_;

    std::optional<ChatMessage> replyTo_;
    std::optional<QString> replySenderId_;
    std::optional<ChatMessage> noEdit_;
    bool sending_ = false;
    bool emojiOpen_ = false;
    bool attachmentsOpen_ = false;
    bool composerFocused_ = false;
    int seenPinnedCount_ = -1;
    QHash<QString, QString> messageKeys_;
    QString boundWallpaperConversation_;
};

}  // namespace quillo
