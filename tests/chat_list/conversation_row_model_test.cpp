/*
 * Checks the order of the conversation rows twice: first as a plain function over lists and an
 * invited set, then through the row model as its view model changes. The table fixes the rules,
 * and the model test compares the model's rows with a fresh call of that same function, so the
 * model must agree with it after each message of a burst. Signal spies hold the model to moves,
 * inserts and removals in place of resets. A last test stays with the view model and checks that a
 * group's mention mark survives a later message.
 */
#include "lib/screens/chats/chat_list/view_models/conversation_row_model.h"

#include "lib/screens/chats/chat_list/view_models/chat_list_view_model.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace quillo {
namespace {

QDateTime at(int minutes)
{
    return QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL + minutes * 60'000LL, Qt::UTC);
}

// The id is made from the minute, so two messages at the same minute share an id.
ChatMessage messageAt(int minutes)
{
    ChatMessage::Fields f;
    f.id = QStringLiteral("m%1").arg(minutes);
    f.senderId = QStringLiteral("peer");
    f.createdAt = at(minutes);
    return ChatMessage(f);
}

// An empty optional leaves the field unset in the conversation, which is not the same as a time of
// 0. pinnedAt and pinnedFlag are separate so that a row can be pinned by its flag alone.
struct RowSpec {
    QString id;
    bool group = false;
    std::optional<int> activity{};     // lastActivityAt, minutes
    std::optional<int> lastMessage{};  // the last message's time, minutes
    std::optional<int> pinnedAt{};
    bool pinnedFlag = false;
    int unread = 0;
};

// The group flag isn't read here or in groupOf; the caller picks the function. The peer's id is
// derived from the row's, so row "other" has the peer "peer-other", the sender used in the live
// message below.
DirectConversation directOf(const RowSpec& spec)
{
    DirectConversation::Fields f;
    f.id = spec.id;
    UserSummary::Fields peer;
    peer.id = QStringLiteral("peer-") + spec.id;
    f.peer = UserSummary(peer);
    if (spec.activity)
        f.lastActivityAt = at(*spec.activity);
    if (spec.lastMessage)
        f.lastMessages = {messageAt(*spec.lastMessage)};
    if (spec.pinnedAt)
        f.pinnedAt = at(*spec.pinnedAt);
    f.pinned = spec.pinnedFlag;
    f.unreadCount = spec.unread;
    return DirectConversation(f);
}

// Sets the same times, pins and unread count as directOf, so that the two kinds of row differ in
// the order only by their kind.
GroupConversation groupOf(const RowSpec& spec)
{
    GroupConversation::Fields f;
    f.id = spec.id;
    if (spec.activity)
        f.lastActivityAt = at(*spec.activity);
    if (spec.lastMessage)
        f.lastMessages = {messageAt(*spec.lastMessage)};
    if (spec.pinnedAt)
        f.pinnedAt = at(*spec.pinnedAt);
    f.pinned = spec.pinnedFlag;
    f.unreadCount = spec.unread;
    return GroupConversation(f);
}

QStringList idsOf(const QList<ConversationRow>& rows)
{
    QStringList ids;
    for (const auto& row : rows)
        ids.append(row.id());
    return ids;
}

// A row of the table: the input, the invited ids, the filter and the ids expected from top to
// bottom.
struct OrderCase {
    const char* name;
    QList<RowSpec> rows;
    QSet<QString> invited;
    ChatFilter filter;
    QStringList expected;
};

// The pins come first, then invited groups, then the rest by time. In the time case d-act sorts by
// its activity at 20 although its message is at 99, so d-msg at 30 is above it. In the pin case
// "flag" stays below both timed pins in spite of its activity at 90, yet above the unpinned row at
// 99.
TEST(OrderConversationRowsTest, Table)
{
    const OrderCase cases[] = {
        {"an invited group comes first", {{"d1", false, 50}, {"g1", true, 10}}, {"g1"}, ChatFilter::all, {"g1", "d1"}},
        {"a direct row never counts as invited",
         {{"d1", false, 5}, {"d2", false, 9}},
         {"d1"},
         ChatFilter::all,
         {"d2", "d1"}},
        {"an invited group stays after a pinned row",
         {{"d1", false, 1, {}, 3}, {"g1", true, 10}},
         {"g1"},
         ChatFilter::all,
         {"d1", "g1"}},
        {"lastActivityAt, else the last message's time, else the epoch",
         {{"d-epoch", false}, {"d-msg", false, {}, 30}, {"d-act", false, 20, 99}},
         {},
         ChatFilter::all,
         {"d-msg", "d-act", "d-epoch"}},
        {"equal times: direct before group, then the server's order",
         {{"g1", true, 10}, {"d2", false, 10}, {"d1", false, 10}},
         {},
         ChatFilter::all,
         {"d2", "d1", "g1"}},
        {"pinned by pinnedAt newest first, flag-only pins after them",
         {{"flag", false, 90, {}, {}, true}, {"old", false, 1, {}, 5}, {"new", false, 2, {}, 8}, {"plain", false, 99}},
         {},
         ChatFilter::all,
         {"new", "old", "flag", "plain"}},
        {"the unread filter's local pass",
         {{"d1", false, 5, {}, {}, false, 2}, {"d2", false, 6}, {"g1", true, 7, {}, {}, false, 1}},
         {},
         ChatFilter::unread,
         {"g1", "d1"}},
        {"the group filter's local pass", {{"d1", false, 5}, {"g1", true, 4}}, {}, ChatFilter::group, {"g1"}},
        {"the direct filter's local pass", {{"d1", false, 5}, {"g1", true, 4}}, {}, ChatFilter::direct, {"d1"}},
    };
    for (const auto& c : cases) {
        // Splitting by kind keeps the order within a kind only. The rows g1, d2, d1 become the
        // lists d2, d1 and g1, and "server's order" in the table means the order inside each list.
        QList<DirectConversation> direct;
        QList<GroupConversation> groups;
        for (const auto& spec : c.rows) {
            if (spec.group)
                groups.append(groupOf(spec));
            else
                direct.append(directOf(spec));
        }
        EXPECT_EQ(idsOf(orderConversationRows(direct, groups, c.invited, c.filter)), c.expected) << c.name;
    }
}

// The model follows the view model without a reset: a live message moves a
// row without lastActivityAt and leaves one seeded with it in its place.
TEST(ConversationRowModelTest, FollowsChangesIncrementally)
{
    ChatListServices services;
    ChatListViewModel vm(services);
    // "seeded" has both a lastActivityAt and a message at 50, the other two only a message. That
    // difference decides which rows a live message can move.
    vm.seedRows(
        {directOf({"seeded", false, 50, 50}), directOf({"loose", false, {}, 40}), directOf({"other", false, {}, 30})},
        {});
    ConversationRowModel model(&vm);
    ASSERT_EQ(idsOf(model.rows()), (QStringList{"seeded", "loose", "other"}));
    // The spies start after the model is built, so they count only what follows.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);

    // Minute 60 is later than seeded's 50, so "other" goes from last to first: one move, and one
    // data change for its new content.
    const QJsonObject later{{"conversationId", "other"},
                            {"message", QJsonObject{{"id", "new"},
                                                    {"senderId", "peer-other"},
                                                    {"content", "hi"},
                                                    {"createdAt", at(60).toString(Qt::ISODateWithMs)}}}};
    vm.onMessage(later);
    EXPECT_EQ(idsOf(model.rows()), (QStringList{"other", "seeded", "loose"}));
    EXPECT_EQ(moves.count(), 1);
    EXPECT_EQ(changes.count(), 1);

    QJsonObject onSeeded = later;
    // Only the conversation and the message are replaced in the copy; "later" stays as it was for
    // the burst below.
    onSeeded.insert("conversationId", "seeded");
    onSeeded.insert(
        "message",
        QJsonObject{{"id", "new2"}, {"senderId", "peer-seeded"}, {"createdAt", at(90).toString(Qt::ISODateWithMs)}});
    // The message is at 90, but "seeded" still sorts by its activity at 50, below other's 60. The
    // count of moves therefore stays at 1.
    vm.onMessage(onSeeded);
    EXPECT_EQ(idsOf(model.rows()), (QStringList{"other", "seeded", "loose"})) << "lastActivityAt keeps its place";
    EXPECT_EQ(moves.count(), 1);

    vm.removeDirectConversation("seeded");
    EXPECT_EQ(removals.count(), 1);
    // Activity at 100 puts the new group above "other" at 60.
    vm.addGroupConversation(groupOf({"g", true, 100}));
    EXPECT_EQ(inserts.count(), 1);
    EXPECT_EQ(idsOf(model.rows()), (QStringList{"g", "other", "loose"}));

    // The reused order equals a fresh one after a burst of changes.
    for (int i = 0; i < 5; ++i) {
        QJsonObject burst = later;
        // The messages alternate: g gets minutes 200, 202 and 204, loose gets 201 and 203. The
        // group has a lastActivityAt and keeps sorting by 100, while loose sorts by its message
        // and rises to the top at 201.
        burst.insert("conversationId", i % 2 ? "loose" : "g");
        burst.insert("message", QJsonObject{{"id", QStringLiteral("b%1").arg(i)},
                                            {"senderId", "x"},
                                            {"createdAt", at(200 + i).toString(Qt::ISODateWithMs)}});
        vm.onMessage(burst);
        EXPECT_EQ(idsOf(model.rows()),
                  idsOf(orderConversationRows(vm.directConversations(), vm.groupConversations(), {}, ChatFilter::all)));
    }

    // Changing the filter must also work through removals: the group leaves and the two direct
    // rows stay, still without a reset.
    model.setSelectedFilter(ChatFilter::direct);
    EXPECT_EQ(idsOf(model.rows()), (QStringList{"loose", "other"}));
    EXPECT_EQ(resets.count(), 0);
}

TEST(ConversationRowModelTest, AGroupThatMentionedMeStaysMarked)
{
    ChatListServices services;
    ChatListViewModel vm(services);
    GroupConversation::Changes mentioned;
    // Only this field is set in the changes, on top of what groupOf built.
    mentioned.mentionedMe = true;
    vm.seedRows({}, {groupOf({"g", true, 10}).copyWith(mentioned)});
    vm.onMessage(QJsonObject{{"conversationId", "g"},
                             {"message", QJsonObject{{"id", "x"}, {"senderId", "someone"}, {"content", "plain"}}}});
    // Shows that the message really arrived. Without it the mark could survive just because
    // nothing was updated.
    ASSERT_EQ(vm.groupConversations().first()->lastMessages.size(), 1);
    EXPECT_TRUE(vm.groupConversations().first()->mentionedMe);
    // The group was seeded with 0 unread, so the message from someone else brings it to 1.
    EXPECT_EQ(vm.groupConversations().first()->unreadCount, 1);
}

}  // namespace
}  // namespace quillo
