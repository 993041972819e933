#pragma once

#include "lib/base/list_revision.h"
#include "lib/messages/views/group_system_event_item.h"
#include "lib/messages/views/painted_part.h"
#include "lib/models/chat_message.h"
#include "lib/models/group_conversation.h"
#include "lib/models/user_summary.h"
#include "lib/screens/chats/chat/message_list_model.h"
#include "lib/screens/chats/chat/message_list_view.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QWidget;

namespace quillo {

class ChatSessionViewModel;
class GroupChatViewModel;

// A check-in event: flagged as one, or its metadata kind is "checkin". The
// group chat never shows them.
bool isCheckInEvent(const ChatMessage& message);
// The messages without check-in events, order kept.
QList<ChatMessage> withoutCheckInEvents(const QList<ChatMessage>& messages);

// The group's shown list, kept across the page's rebuilds. When the source
// only grew at its newest end (every older message the very same record),
// only the new messages are filtered and appended; any other change filters
// the whole source afresh. Whether the source only grew is the source's word
// (`sourceRevision`) where it gives one, else found by walking it. It keeps
// no reference to the source list itself, so the view model's appends stay
// in place, and it gives a word on its own list the same way.
class GroupVisibleMessages {
public:
    const QList<ChatMessage>& update(const QList<ChatMessage>& source, const ListRevision& sourceRevision = {});
    const QList<ChatMessage>& messages() const { return shown_; }
    const ListRevision& revision() const { return revision_.word(); }
    void clear();

    // How often the list was filtered whole, and how often only at its tail.
    int rebuildCount() const { return rebuilds_; }
    int tailUpdateCount() const { return tailUpdates_; }

private:
    // How many source messages `shown_` stands for.
    qsizetype consumed_ = 0;
    // The source's word when `consumed_` was taken.
    ListRevision sourceSeen_;
    QList<ChatMessage> shown_;
    ListRevisionCounter revision_;
    int rebuilds_ = 0;
    int tailUpdates_ = 0;
};

// User id → the names under which that user may appear in a text, which the
// bubbles use to find mentions.
using MentionNamesIndex = QHash<QString, QStringList>;

// The users of the group's member entries, then its member users, then the
// users the mention picker has loaded (`directory`); a user with a blank id
// is skipped. Each user's names, trimmed, blank ones dropped, each once in
// this order: the display name, the profile name, the preferred name and the
// nickname. A user met again adds names to the same entry.
MentionNamesIndex groupMentionNames(const GroupConversation& group, const QList<UserSummary>& directory);

// The index kept until the members change: it reads the group's member
// entries and member users and the directory's users, never a message, so
// a new message never rebuilds it.
class GroupMentionNamesIndex {
public:
    const MentionNamesIndex& namesFor(const GroupConversation& group, const QList<UserSummary>& directory);
    const MentionNamesIndex& names() const { return names_; }
    int buildCount() const { return builds_; }

private:
    bool built_ = false;
    QList<GroupMember> members_;
    QList<UserSummary> memberUsers_;
    QList<UserSummary> directory_;
    MentionNamesIndex names_;
    int builds_ = 0;
};

// What every group row reads beyond the list's inputs.
struct GroupListValues {
    GroupConversation group;
    MentionNamesIndex memberNames;
    // The system events' items (the meeting card's state and actions).
    GroupEventScreen events;
};

// The sender's name on a group message: the member's display name, else
// the message's own sender name while the sender is not deleted, else the
// deleted-account text.
QString groupSenderName(const GroupConversation& group, const ChatMessage& message);
// The member's avatar when not empty, else the message's own.
std::optional<QString> groupSenderAvatarUrl(const GroupConversation& group, const ChatMessage& message);

// A row that has no gestures of its own in the group: a pin event, or a
// system event with an item of the group's (meeting card, event row or an
// empty item).
bool isGroupEventRow(const GroupConversation& group, const ChatMessage& message);

// The group's row factory for MessageListView: a pin event as the event
// alone (its View scrolls to the pinned message), the group's own item for
// other system events, and otherwise the bubble with the sender's name at
// the start of a run and the avatar at its end, and the members' names for
// mentions. Falls back to the direct chat's row without `inputs.group`.
std::unique_ptr<PaintedPart> groupMessageBubbleRow(const MessageRow& row, const MessageListInputs& inputs,
                                                   const PartContext& context, QWidget* view);

// The group list's spacing: 14 px at the sides, 12 px at the top and the
// bottom, and a 24 px loading spinner (2 px stroke) with 16 px around it.
MessageListSpacing groupMessageListSpacing();

// The group page's list state kept across rebuilds: the shown messages (the
// window's, and the search results' while searching) and the names index.
class GroupChatMessageList {
public:
    // One change of the view model, told to every reader of the shown list
    // (the list's inputs, the row keys, the follow rule): within it the list
    // is worked out once, since checking that the window only grew walks
    // all of it. Passes may nest; each starts afresh.
    class ChangePass {
    public:
        explicit ChangePass(GroupChatMessageList& list);
        ~ChangePass();
        ChangePass(const ChangePass&) = delete;
        ChangePass& operator=(const ChangePass&) = delete;

    private:
        GroupChatMessageList& list_;
    };

    // The search results while searching, else the messages; check-in
    // events never. Updated at the tail when the source only grew there.
    const QList<ChatMessage>& visibleMessages(const ChatSessionViewModel& viewModel, bool searching);
    // Sets what the group adds to the list's inputs: the shown messages,
    // the quote source (the loaded window, never the search results), the
    // signed-in user's id, the group values (the same object while the
    // record and the names index are unchanged) and which rows take
    // gestures. The page sets the rest as the direct chat does.
    void fill(MessageListInputs& inputs, const GroupChatViewModel& viewModel, bool searching,
              const GroupConversation& group, const QList<UserSummary>& directory,
              const std::optional<QString>& signedInUserId, GroupEventScreen events = {});

    const GroupMentionNamesIndex& mentionIndex() const { return index_; }
    const GroupVisibleMessages& window() const { return window_; }
    const GroupVisibleMessages& results() const { return results_; }
    // The page's clear of its history, so that nothing of the old window stays.
    void clear();

private:
    int passDepth_ = 0;
    // Which list the current pass has worked out, if any.
    std::optional<bool> passSearching_;
    GroupVisibleMessages window_;
    GroupVisibleMessages results_;
    GroupMentionNamesIndex index_;
    std::shared_ptr<const GroupListValues> values_;
};

}  // namespace quillo
