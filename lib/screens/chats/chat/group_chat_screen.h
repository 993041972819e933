#pragma once

#include "lib/app/notifications/chat_route_args.h"
#include "lib/app/widgets/app_router.h"
#include "lib/models/chat_message.h"
#include "lib/models/group_conversation.h"
#include "lib/models/user_summary.h"
#include "lib/screens/chats/chat/chat_page.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace quillo {

class ApiClient;
class GroupAccessCache;
class GroupChatAttachmentActions;
class GroupChatCalls;
class GroupChatComposerController;
class GroupChatMentions;
class GroupChatMessageActions;
class GroupChatMessageList;
class GroupChatViewModel;
class GroupDetailViewModel;
class GroupLockedBanner;
class GroupRepository;
class IncomingCallHandler;
class MentionComposerState;
class MentionTextController;
class OngoingCallParticipants;
class SocketService;

// The member count of the header: the detail's own count when it has one,
// else the number of member users of its record.
int groupMemberCount(const GroupDetailViewModel& detail);
// The online count: the record's when the server gave one, else its member
// users whose online flag is set.
int groupOnlineCount(const GroupConversation& group);

// What the group page takes from the rest of the app beside the shared
// services. `fromLocator` fills it from the service locator; tests hand in
// their own client's parts.
struct GroupChatScreenServices : ChatPageServices {
    std::function<std::shared_ptr<GroupChatViewModel>(const GroupConversation&)> newViewModel;
    // Used only when the opener hands in no group detail.
    std::function<std::shared_ptr<GroupDetailViewModel>(const GroupConversation&)> newGroupDetail;
    // The mention picker's members.
    std::shared_ptr<GroupRepository> groups;
    // "conversation:updated", "conversation:removed" and "conversation:cleared";
    // may be missing (then the page follows nothing of them).
    std::shared_ptr<SocketService> socket;
    // The entry of a removed group is dropped from it; may be missing.
    std::shared_ptr<GroupAccessCache> accessCache;
    // The meeting joins and the check-in; the locator's when null.
    std::shared_ptr<ApiClient> api;
    // The participants of the group's running call; may be missing (no
    // participants are shown).
    std::function<std::shared_ptr<OngoingCallParticipants>()> newCallParticipants;
    // Told that a group call is answered here; may be missing.
    std::shared_ptr<IncomingCallHandler> incomingCalls;

    static GroupChatScreenServices fromLocator();
};

// The page of one group conversation, the chat page with the group chat's
// rules: the header with the member and online counts, the call and meeting
// banners under it, the pinned bar above the backdrop, the composer section
// (the composer, or the locked banner) with the mentions, the group's
// rights and lock, the group's system events in the list, and the calls,
// meetings and check-in around the chat (`GroupChatCalls`). The group record
// is the group detail's. Log tag "[GroupChatScreen]".
class GroupChatScreen : public ChatPage, public PageBackHandler {
    Q_OBJECT

public:
    GroupChatScreen(GroupChatRouteArgs args, GroupChatScreenServices services, QWidget* parent = nullptr);
    ~GroupChatScreen() override;

    // The parts, for the hosted controllers and for tests.
    const std::shared_ptr<GroupChatViewModel>& viewModel() const { return viewModel_; }
    const std::shared_ptr<GroupDetailViewModel>& groupDetail() const { return groupDetail_; }
    const GroupChatRouteArgs& routeArgs() const { return args_; }
    const GroupChatScreenServices& services() const { return services_; }
    // The group record: the group detail's (the opener's record without one).
    GroupConversation group() const;
    bool isLocked() const;
    // The composer section: the composer, or the locked banner in its place.
    QWidget* composerSection() const { return composerSection_; }
    GroupLockedBanner* lockedBanner() const { return lockedBanner_; }
    MentionTextController* textController() const { return text_; }
    MentionComposerState* mentionState() const { return mentionState_; }

    // The hosted controllers (null until made at start-up).
    GroupChatComposerController* composerController() const { return composerController_; }
    GroupChatMentions* mentions() const { return mentions_; }
    GroupChatAttachmentActions* attachmentActions() const;
    GroupChatMessageActions* messageActions() const;
    // The calls and meetings around the group.
    GroupChatCalls* calls() const { return calls_; }

    // The page's own state.
    const std::optional<QString>& replySenderId() const { return replySenderId_; }
    bool composerFocused() const { return composerFocused_; }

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
    void handleBackGesture() override;

    // Listeners; public for the hosted controllers and for tests.
    void onViewModelChanged();
    void onGroupDetailChanged();
    void onConversationUpdated(const QJsonObject& payload);
    void onConversationRemoved(const QJsonObject& payload);
    void onComposerFocusChanged(bool focused) override;
    // The mention picker follows the composer (the mentions controller).
    void syncMentionQuery();

    // The texts the page shows.
    static QString emptyText();
    static QString noResultsText();
    static QString adminsOnlyText();
    static QString membersLine(int members, int online);

signals:
    // The page asks its route to close (the info page's "leave").
    void closeRequested();

protected:
    void fillTopBar(ConversationTopBarConfig& bar) override;
    void rebuildBanners(bool searching) override;
    QList<ChatMessage> listMessages(bool searching) const override;
    void fillListInputs(MessageListInputs& inputs) override;
    void finishListInputs(MessageListInputs& inputs, bool searching, FloatingDateLabelConfig& date) override;
    bool mayUnpin() const override { return !isLocked(); }
    void fillComposer(ChatComposerConfig& composer) override;
    void afterComposer() override;
    bool mayOpenEmoji() const override;
    bool mayOpenAttachments() const override;
    void onResumed() override;

private:
    void buildPage();
    void startUp();
    void tearDown();
    void openServices();
    void makeMentions();
    void makeControllers();
    void makeCalls();
    void subscribe();
    void openAfterFirstTurn();
    void bindWallpaper();
    void applyNewLock();
    int bottomInset() const;
    void onNewestChanged(const ChatMessage& newest);
    QCoro::Task<void> refreshEmpty();
    // Pops the page off its router.
    void leave();

    GroupChatRouteArgs args_;
    GroupChatScreenServices services_;
    std::shared_ptr<GroupChatViewModel> viewModel_;
    std::shared_ptr<GroupDetailViewModel> groupDetail_;
    MentionTextController* text_ = nullptr;

    GroupChatComposerController* composerController_ = nullptr;
    GroupChatMentions* mentions_ = nullptr;
    GroupChatCalls* calls_ = nullptr;
    MentionComposerState* mentionState_ = nullptr;
    // The shown list and the names index, kept across rebuilds.
    std::unique_ptr<GroupChatMessageList> messageList_;

    QWidget* composerSection_ = nullptr;
    QVBoxLayout* composerStack_ = nullptr;
    GroupLockedBanner* lockedBanner_ = nullptr;

    std::optional<ChatMessage> noEdit_;
    bool composerFocused_ = false;
    // Whether the record was locked at its last change: a new lock stops
    // what the composer was doing.
    bool wasLocked_ = false;
    int seenPinnedCount_ = -1;
};

}  // namespace quillo
