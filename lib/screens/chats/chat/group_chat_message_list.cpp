/*
 * Decides which of a group's messages the chat list shows and what its rows are drawn from. A
 * source list passes through GroupVisibleMessages, which drops check-in events and appends to its
 * kept result where it can; fill then hands that result to MessageListInputs beside a shared
 * GroupListValues. The row factory reads those values back for names, avatars, mentions and event
 * items. The window and the search results each have their own filtered list, so switching between
 * them leaves the other's progress intact. A ChangePass spans one change, so that its readers
 * share a single update.
 */
#include "lib/screens/chats/chat/group_chat_message_list.h"

#include "lib/app/app_localizations.h"
#include "lib/chat/group_chat_view_model.h"
#include "lib/chat/group_member_for_message.h"
#include "lib/messages/group_system_event.h"
#include "lib/messages/views/message_bubble.h"
#include "lib/models/message_kinds.h"
#include "lib/screens/chats/chat/message_bubble_row.h"

namespace quillo {

bool isCheckInEvent(const ChatMessage& message)
{
    if (message->isCheckIn)
        return true;
    // Metadata is optional, so it is tested before it is read. A missing or non-text kind reads as
    // an empty string and does not match.
    return message->metadata() &&
           message->metadata()->value(QLatin1String("kind")).toString() == QLatin1String("checkin");
}

QList<ChatMessage> withoutCheckInEvents(const QList<ChatMessage>& messages)
{
    QList<ChatMessage> shown;
    shown.reserve(messages.size());
    for (const ChatMessage& message : messages) {
        if (!isCheckInEvent(message))
            shown.append(message);
    }
    return shown;
}

// ---------------------------------------------------------------- shown list

const QList<ChatMessage>& GroupVisibleMessages::update(const QList<ChatMessage>& source,
                                                       const ListRevision& sourceRevision)
{
    // The consumed part must be unchanged: each shown record the very same,
    // in order, and check-in events between them. The source's word says so
    // at once; otherwise the records are compared (a shown record is matched
    // by identity, so only the others are read).
    bool unchanged = consumed_ > 0 && source.size() >= consumed_;
    if (unchanged && !sourceRevision.onlyGrewSince(sourceSeen_)) {
        // Here next counts the shown records found so far. With source A, C, B, D, where C is a
        // check-in, shown A, B and consumed_ 3, A matches, C passes as an event and B matches;
        // next ends at 2 and only D is left to filter.
        qsizetype next = 0;
        for (qsizetype i = 0; i < consumed_ && unchanged; ++i) {
            if (next < shown_.size() && source[i].sharesDataWith(shown_.at(next)))
                ++next;
            else
                unchanged = isCheckInEvent(source[i]);
        }
        // The loop alone would accept a shown message that was replaced by a check-in event. Such
        // a record leaves next short of the shown size, which forces the rebuild.
        unchanged = unchanged && next == shown_.size();
    }
    // Stored on each call, also after a walk, so that the next call compares with the source as it
    // is consumed now.
    sourceSeen_ = sourceRevision;
    // The first call and the one after clear come here too, because consumed_ is 0 then.
    if (!unchanged) {
        shown_ = withoutCheckInEvents(source);
        consumed_ = source.size();
        ++rebuilds_;
        revision_.changed();
        return shown_;
    }
    if (source.size() == consumed_)
        return shown_;
    const qsizetype before = shown_.size();
    for (qsizetype i = consumed_; i < source.size(); ++i) {
        if (!isCheckInEvent(source[i]))
            shown_.append(source[i]);
    }
    consumed_ = source.size();
    ++tailUpdates_;
    // A tail of check-in events alone moves consumed_ but leaves the shown list as it was, so its
    // revision must not report growth.
    if (shown_.size() != before)
        revision_.grew();
    return shown_;
}

void GroupVisibleMessages::clear()
{
    shown_.clear();
    consumed_ = 0;
    sourceSeen_ = {};
    // Marked as a change and not as growth, so that a reader does not append to rows of the list
    // that was just emptied.
    revision_.changed();
}

// ---------------------------------------------------------------- mention names

MentionNamesIndex groupMentionNames(const GroupConversation& group, const QList<UserSummary>& directory)
{
    MentionNamesIndex index;
    index.reserve(group->members.size() + group->memberUsers.size());
    auto add = [&index](const UserSummary& user) {
        const QString id = user->id.trimmed();
        if (id.isEmpty())
            return;
        // The trimmed id only decides whether the user is skipped; the key is the id as given, so
        // lookups must use it untrimmed. The reference into the hash stays valid because nothing
        // else is inserted while take runs.
        QStringList& names = index[user->id];
        auto take = [&names](const QString& name) {
            const QString trimmed = name.trimmed();
            if (!trimmed.isEmpty() && !names.contains(trimmed))
                names.append(trimmed);
        };
        take(userDisplayName(user));
        take(userProfileName(user));
        take(user.preferredName());
        if (user->nickname)
            take(*user->nickname);
    };
    for (const GroupMember& member : group->members)
        add(member.user);
    for (const UserSummary& user : group->memberUsers)
        add(user);
    for (const UserSummary& user : directory)
        add(user);
    return index;
}

const MentionNamesIndex& GroupMentionNamesIndex::namesFor(const GroupConversation& group,
                                                          const QList<UserSummary>& directory)
{
    // A copied record shares its lists, so the common case is a pointer test.
    auto same = [](const auto& kept, const auto& given) { return kept.isSharedWith(given) || kept == given; };
    // The built_ flag makes the first call build even when all three lists are empty and so equal
    // to the kept ones.
    if (built_ && same(members_, group->members) && same(memberUsers_, group->memberUsers) &&
        same(directory_, directory))
        return names_;
    members_ = group->members;
    memberUsers_ = group->memberUsers;
    directory_ = directory;
    names_ = groupMentionNames(group, directory);
    built_ = true;
    ++builds_;
    return names_;
}

// ---------------------------------------------------------------- rows

QString groupSenderName(const GroupConversation& group, const ChatMessage& message)
{
    if (const std::optional<GroupMember> member = groupMemberForMessage(group, message))
        return userDisplayName(member->user);
    if (!message->senderDeleted && message->senderName)
        return *message->senderName;
    return deletedAccountLabel();
}

std::optional<QString> groupSenderAvatarUrl(const GroupConversation& group, const ChatMessage& message)
{
    if (const std::optional<GroupMember> member = groupMemberForMessage(group, message);
        member && !member->user->avatarUrl.isEmpty())
        return member->user->avatarUrl;
    return message->senderAvatarUrl;
}

bool isGroupEventRow(const GroupConversation& group, const ChatMessage& message)
{
    // Tested before isSystemMessage, as in the row factory, so that a pin event counts as an event
    // row whatever that test says of it.
    if (pinEventTarget(message))
        return true;
    if (!isSystemMessage(message))
        return false;
    return groupSystemEventOf(message, group, appTextsOf()).has_value();
}

std::unique_ptr<PaintedPart> groupMessageBubbleRow(const MessageRow& row, const MessageListInputs& inputs,
                                                   const PartContext& context, QWidget* view)
{
    const GroupListValues* values = inputs.group.get();
    if (!values)
        return messageBubbleRow(row, inputs, context, view);
    const ChatMessage& message = row.entry.message;

    if (const std::optional<QString> pinned = pinEventTarget(message)) {
        // The event alone: no names, no search highlight, no quote.
        MessageBubbleInputs bubble;
        bubble.message = message;
        bubble.showAvatar = true;
        bubble.showSenderName = true;
        bubble.currentUserId = inputs.currentUserId;
        if (inputs.onJumpToMessage) {
            // The callback and the id are copied because a tap comes after this call has returned,
            // when inputs and pinned may be gone.
            const auto jump = inputs.onJumpToMessage;
            const QString id = *pinned;
            bubble.onSystemTap = [jump, id] { jump(id); };
        }
        return std::make_unique<MessageBubble>(std::move(bubble), context);
    }
    // A system message for which the group has no item goes on to the ordinary bubble below.
    if (isSystemMessage(message)) {
        if (std::unique_ptr<PaintedPart> item = groupSystemEventItem(values->events, message, context))
            return item;
    }

    MessageBubbleInputs bubble = messageBubbleInputsOf(row, inputs, view);
    bubble.senderName = groupSenderName(values->group, message);
    bubble.senderAvatarUrl = groupSenderAvatarUrl(values->group, message);
    // In a run of three rows the name stands on the first and the avatar on the third; a run of
    // one has both.
    bubble.showAvatar = row.endsRun;
    bubble.showSenderName = row.startsRun;
    bubble.memberNames = values->memberNames;
    return std::make_unique<MessageBubble>(std::move(bubble), context);
}

MessageListSpacing groupMessageListSpacing()
{
    MessageListSpacing spacing;
    spacing.sides = 14;
    spacing.top = 12;
    spacing.bottom = 12;
    spacing.newerSpinner = 24;
    spacing.newerSpinnerStroke = 2;
    spacing.newerSpinnerGap = 16;
    return spacing;
}

// ---------------------------------------------------------------- the page's list state

GroupChatMessageList::ChangePass::ChangePass(GroupChatMessageList& list) : list_(list)
{
    ++list_.passDepth_;
    list_.passSearching_.reset();
}

GroupChatMessageList::ChangePass::~ChangePass()
{
    // After a nested pass the outer one works the list out again, since the view model may have
    // changed in between.
    --list_.passDepth_;
    list_.passSearching_.reset();
}

const QList<ChatMessage>& GroupChatMessageList::visibleMessages(const ChatSessionViewModel& viewModel, bool searching)
{
    // An unset passSearching_ equals neither true nor false, so the first read in a pass goes
    // through update. A read of the other list does as well, and then becomes the remembered one.
    if (passDepth_ > 0 && passSearching_ == searching)
        return searching ? results_.messages() : window_.messages();
    // The search results come without a revision, so their consumed part is checked by walking it.
    const QList<ChatMessage>& shown = searching ? results_.update(viewModel.searchResults())
                                                : window_.update(viewModel.messages(), viewModel.messagesRevision());
    if (passDepth_ > 0)
        passSearching_ = searching;
    return shown;
}

void GroupChatMessageList::fill(MessageListInputs& inputs, const GroupChatViewModel& viewModel, bool searching,
                                const GroupConversation& group, const QList<UserSummary>& directory,
                                const std::optional<QString>& signedInUserId, GroupEventScreen events)
{
    inputs.messages = visibleMessages(viewModel, searching);
    // Read after visibleMessages, which may just have moved the revision; the other order would
    // pair new messages with an old word.
    inputs.messagesRevision = searching ? results_.revision() : window_.revision();
    // Outside search the shown list is the window without its check-in
    // events, which no message can quote (they are never shown, so never
    // replied to); holding the window itself would make every arrival copy it.
    if (searching)
        inputs.quoteSource = viewModel.messages();
    inputs.currentUserId = signedInUserId;
    const MentionNamesIndex& names = index_.namesFor(group, directory);
    // The meeting card's actions are the page's, set once; only its flags
    // tell one pass from the next.
    const bool sameEvents = values_ && values_->events.detailLoaded == events.detailLoaded &&
                            values_->events.meetingSessionActive == events.meetingSessionActive &&
                            values_->events.joiningMeeting == events.joiningMeeting &&
                            values_->events.joiningMessageId == events.joiningMessageId;
    const bool sameValues =
        values_ && values_->group.sharesDataWith(group) && values_->memberNames.isSharedWith(names) && sameEvents;
    // A change makes a new object and leaves the old one untouched, because inputs handed out
    // earlier may still point to it.
    if (!sameValues) {
        auto values = std::make_shared<GroupListValues>();
        values->group = group;
        values->memberNames = names;
        values->events = std::move(events);
        // The event screen's group is always this call's record, whatever the caller left there;
        // the flag comparison above does not look at it.
        values->events.group = group;
        values_ = std::move(values);
    }
    inputs.group = values_;
    // The rule is called later, on a gesture, so it holds its own copy of the record and not the
    // caller's reference.
    const GroupConversation record = group;
    inputs.takesGestures = [record](const ChatMessage& message) { return !isGroupEventRow(record, message); };
}

void GroupChatMessageList::clear()
{
    // The names index and the group values stay, as they are built from the group and its users
    // and not from messages.
    window_.clear();
    results_.clear();
}

}  // namespace quillo
