// The group chat's message list: the shown list without check-in events and
// its update at the tail, the members' mention names and the index kept until
// they change, the sender's name and avatar, the rows built at the tail equal
// to a full build, the pin rows without highlight or gestures, and the group's
// bubbles over the real painted view offscreen.
#include "lib/app/view_model/older_messages_pager.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/app_state.h"
#include "lib/base/clock.h"
#include "lib/chat/group_chat_view_model.h"
#include "lib/messages/views/message_bubble.h"
#include "lib/screens/chats/chat/group_chat_message_list.h"
#include "lib/screens/chats/chat/message_list_model.h"
#include "lib/screens/chats/chat/message_list_view.h"
#include "lib/screens/chats/chat/older_messages_footer.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

namespace quillo {
namespace {

// Builds messages, users and groups from small helpers and pushes them through the list's stages
// in turn. GroupVisibleMessages filters a source list and gives out a revision,
// GroupChatMessageList fills MessageListInputs from a view model, MessageListModel turns the
// inputs into rows, and MessageListView shows them as widgets. The counters for rebuilds, tail
// updates and full builds tell the short path from the long one when both give the same result.
// Model checks go through apply(), which sets the inputs and flushes, and view checks go through
// the fixture's show(), which also lays out the viewport before geometry is read.
ChatMessage text(const QString& id, const QString& sender, std::optional<QString> replyTo = std::nullopt)
{
    ChatMessage::Fields f;
    f.id = id;
    f.senderId = sender;
    f.senderName = QStringLiteral("Name of ") + sender;
    f.type = QStringLiteral("TEXT");
    f.content = QStringLiteral("text of ") + id;
    f.setReplyToId(std::move(replyTo));
    return ChatMessage(f);
}

// Sets no sender, so anything that names a person for such a message has to find them through the
// metadata. The check-in flag and the metadata kind are set independently, which lets a test mark
// a check-in by either one alone.
ChatMessage system(const QString& id, const QJsonObject& metadata, bool checkIn = false)
{
    ChatMessage::Fields f;
    f.id = id;
    f.type = QStringLiteral("SYSTEM");
    f.setMetadata(metadata);
    f.isCheckIn = checkIn;
    return ChatMessage(f);
}

// Leaves the flag false, so the message counts as a check-in by its metadata kind alone.
ChatMessage checkIn(const QString& id)
{
    return system(id, QJsonObject{{QStringLiteral("kind"), QStringLiteral("checkin")}});
}

ChatMessage pinEvent(const QString& id, const QString& target)
{
    return system(id,
                  QJsonObject{{QStringLiteral("kind"), QStringLiteral("pin")}, {QStringLiteral("messageId"), target}});
}

// Images belong to one album when the caller passes the same album string; the attachment id is
// derived from the message id, so "i1" gets "f-i1" and two images never share a file unless they
// share an id.
ChatMessage albumImage(const QString& id, const QString& sender, const QString& album)
{
    ChatMessage::Fields f;
    f.id = id;
    f.senderId = sender;
    f.type = QStringLiteral("IMAGE");
    f.setAttachmentId(QStringLiteral("f-") + id);
    f.setMetadata(QJsonObject{{QStringLiteral("albumId"), album}});
    return ChatMessage(f);
}

// A missing nickname stays nullopt while a blank one is passed on untouched, so the code under
// test has to drop the blank itself.
UserSummary user(const QString& id, const QString& name, std::optional<QString> nickname = std::nullopt,
                 const QString& avatar = QString(), bool deleted = false)
{
    UserSummary::Fields f;
    f.id = id;
    f.displayName = name;
    f.nickname = std::move(nickname);
    f.avatarUrl = avatar;
    f.deleted = deleted;
    return UserSummary(f);
}

// Members are wrapped in GroupMember records, while memberUsers goes in as a plain second list.
// The mention names read both, so a user may be given in either or in both with different names.
GroupConversation groupOf(const QList<UserSummary>& members, const QList<UserSummary>& memberUsers = {})
{
    GroupConversation::Fields f;
    f.id = QStringLiteral("g");
    for (const UserSummary& u : members) {
        GroupMember member;
        member.user = u;
        f.members << member;
    }
    f.memberUsers = memberUsers;
    return GroupConversation(f);
}

// An older page that fails: the error's message is a marker text which the footer test can tell
// apart from the footer's own words.
QCoro::Task<int> failingPage()
{
    ApiError::Fields failure;
    failure.message = QStringLiteral("the server's words");
    throw ApiError(failure);
    // Never reached, but it makes the function a coroutine. Without a co_return the throw would
    // leave the call itself, instead of being kept in the task and raised where the task is
    // awaited.
    co_return 0;
}

// Reduces a list to its ids in order, so that one comparison covers membership, order and
// duplicates. It can't show an edit that keeps the id; such tests look at the content or at shared
// data as well.
QStringList ids(const QList<ChatMessage>& messages)
{
    QStringList out;
    for (const ChatMessage& m : messages)
        out << m->id;
    return out;
}

TEST(GroupVisibleMessagesTest, CheckInEventsNeverShow)
{
    struct Case {
        const char* what;
        ChatMessage message;
        bool checkIn;
    };
    const Case cases[] = {
        {"flagged", system(QStringLiteral("a"), {}, true), true},
        {"metadata kind", checkIn(QStringLiteral("b")), true},
        {"another kind", pinEvent(QStringLiteral("c"), QStringLiteral("x")), false},
        {"a text", text(QStringLiteral("d"), QStringLiteral("ann")), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isCheckInEvent(c.message), c.checkIn) << c.what;
    // The input order is a, c, b, d: a check-in stands first and another between the two kept
    // messages, so the result also shows that the kept ones hold their order.
    EXPECT_EQ(ids(withoutCheckInEvents({cases[0].message, cases[2].message, cases[1].message, cases[3].message})),
              QStringList({QStringLiteral("c"), QStringLiteral("d")}));
}

// Checks the two paths of update() by their counters: appending to a known source takes the tail
// path, while an edit, a removal or an insertion elsewhere costs a rebuild. The ids alone would be
// right on either path.
TEST(GroupVisibleMessagesTest, GrowsAtTheTailAndFiltersAfreshOnAnyOtherChange)
{
    GroupVisibleMessages shown;
    QList<ChatMessage> source{text("1", "ann"), checkIn("c1"), text("2", "bob")};
    EXPECT_EQ(ids(shown.update(source)), QStringList({"1", "2"}));
    // The first update has nothing to extend, so it counts as a rebuild; later expectations start
    // from 1.
    EXPECT_EQ(shown.rebuildCount(), 1);

    // The view model's appends: only the tail is read.
    source << checkIn("c2") << text("3", "ann");
    // Keeps the shown messages from before the append, so that the first one can be compared by
    // its shared data and not just by its id.
    const QList<ChatMessage> before = shown.messages();
    EXPECT_EQ(ids(shown.update(source)), QStringList({"1", "2", "3"}));
    EXPECT_EQ(shown.rebuildCount(), 1);
    EXPECT_EQ(shown.tailUpdateCount(), 1);
    EXPECT_TRUE(shown.messages().first().sharesDataWith(before.first()));
    // Neither counter may move here: the source has the same messages as at the last update.
    shown.update(source);
    EXPECT_EQ(shown.tailUpdateCount(), 1) << "the same source does nothing";

    struct Case {
        const char* what;
        std::function<void(QList<ChatMessage>&)> change;
        QStringList expected;
    };
    // The source is now 1, c1, 2, c2, 3, so index 2 is the message "2" and index 3 is the check-in
    // c2. Shown positions differ: "2" is at 1 in the filtered list.
    const Case cases[] = {
        {"an edit in the middle",
         [](QList<ChatMessage>& s) { s[2] = text("2", "bob").copyWith({.content = "new"}); },
         {"1", "2", "3"}},
        {"a removal", [](QList<ChatMessage>& s) { s.removeAt(0); }, {"2", "3"}},
        {"an older page in front", [](QList<ChatMessage>& s) { s.prepend(text("0", "bob")); }, {"0", "1", "2", "3"}},
        {"a message that became a check-in", [](QList<ChatMessage>& s) { s[0] = checkIn("1"); }, {"2", "3"}},
        {"a check-in between shown messages that became a message",
         [](QList<ChatMessage>& s) { s[3] = text("c2", "bob"); },
         {"1", "2", "c2", "3"}},
    };
    // Every case starts with its own filter and its own copy of the source, so one change can't
    // affect the next.
    for (const Case& c : cases) {
        GroupVisibleMessages fresh;
        QList<ChatMessage> changed = source;
        fresh.update(changed);
        c.change(changed);
        EXPECT_EQ(ids(fresh.update(changed)), c.expected) << c.what;
        // One rebuild for the first update and one for the change; a change taken for growth would
        // leave the count at 1.
        EXPECT_EQ(fresh.rebuildCount(), 2) << c.what;
    }
    GroupVisibleMessages edited;
    QList<ChatMessage> changed = source;
    edited.update(changed);
    // Replaces the message under the same id, so the list of ids stays 1, 2, 3 and the content has
    // to be read to see the edit.
    changed[2] = text("2", "bob").copyWith({.content = QStringLiteral("new")});
    EXPECT_EQ(edited.update(changed).at(1)->content, QStringLiteral("new")) << "the edit shows";
}

// Checks revisions in both directions: what update() does with the word it is given, and what the
// filtered list then says about itself. The two can differ, since a source that grew by a check-in
// leaves the shown list the same.
TEST(GroupVisibleMessagesTest, TheSourcesWordSparesTheWalkAndTheShownListGivesItsOwn)
{
    ListRevisionCounter source;
    GroupVisibleMessages shown;
    QList<ChatMessage> list{text("1", "ann"), checkIn("c1"), text("2", "bob")};
    shown.update(list, source.word());
    ASSERT_EQ(shown.rebuildCount(), 1);

    // What the shown list's own revision should say after the step, as opposed to what the source
    // said.
    enum class Own { Grew, Changed, Same };
    struct Step {
        const char* what;
        std::function<void(QList<ChatMessage>&)> change;
        // What the source says: grew, changed, or no word at all.
        std::optional<bool> grew;
        QStringList expected;
        bool rebuilt;
        Own own;
    };
    // The steps run in order on one list and one filter, so each expected list builds on the steps
    // before it. Saying "changed" doesn't force a rebuild: when nothing differs, the count stays
    // and the shown revision stays equal.
    const Step steps[] = {
        {"a message appended, said grew",
         [](QList<ChatMessage>& l) { l << text("3", "ann"); },
         true,
         {"1", "2", "3"},
         false,
         Own::Grew},
        {"a check-in appended, said grew",
         [](QList<ChatMessage>& l) { l << checkIn("c2"); },
         true,
         {"1", "2", "3"},
         false,
         Own::Same},
        {"nothing changed, said changed", [](QList<ChatMessage>&) {}, false, {"1", "2", "3"}, false, Own::Same},
        {"a message edited, said changed",
         [](QList<ChatMessage>& l) { l[0] = l[0].copyWith({.content = QStringLiteral("new")}); },
         false,
         {"1", "2", "3"},
         true,
         Own::Changed},
        {"a message appended, no word",
         [](QList<ChatMessage>& l) { l << text("4", "bob"); },
         std::nullopt,
         {"1", "2", "3", "4"},
         false,
         Own::Grew},
        {"the trailing check-in became a message, no word",
         [](QList<ChatMessage>& l) {
             // The check-in is gone again before update() runs, so the filter meets a list with
             // just the text "5" added at the end and takes the tail path.
             l << checkIn("c3");
             l.removeLast();
             l << text("5", "ann");
         },
         std::nullopt,
         {"1", "2", "3", "4", "5"},
         false,
         Own::Grew},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const int rebuilds = shown.rebuildCount();
        // Taken before the change, because the checks below compare the revision after the update
        // with this one.
        const ListRevision ownBefore = shown.revision();
        step.change(list);
        // Stays a default revision when the step gives no word; update() then has to compare the
        // messages itself.
        ListRevision word;
        if (step.grew) {
            if (*step.grew)
                source.grew();
            else
                source.changed();
            word = source.word();
        }
        EXPECT_EQ(ids(shown.update(list, word)), step.expected);
        EXPECT_EQ(shown.rebuildCount(), rebuilds + (step.rebuilt ? 1 : 0));
        EXPECT_EQ(shown.revision() == ownBefore, step.own == Own::Same);
        // An unchanged revision also passes as "only grew", so this is false for the edit alone,
        // while the equality above separates growth from no change.
        EXPECT_EQ(shown.revision().onlyGrewSince(ownBefore), step.own != Own::Changed);
    }

    // A trailing check-in replaced by a message while nobody looked: the
    // walk sees it, though every shown message is the very same.
    GroupVisibleMessages later;
    QList<ChatMessage> tail{text("1", "ann"), checkIn("c1")};
    later.update(tail);
    tail[1] = text("2", "bob");
    EXPECT_EQ(ids(later.update(tail)), QStringList({"1", "2"}));
    EXPECT_EQ(later.rebuildCount(), 2);
}

// A group chat whose window the test sets by hand, and whose arrivals run
// the view model's merge (without the read mark, which needs a server).
class SeededGroupChat : public GroupChatViewModel {
public:
    using GroupChatViewModel::GroupChatViewModel;
    // Replaces the window without notifying; a test reads the new messages by calling fill() or
    // visibleMessages() itself.
    void setMessages(QList<ChatMessage> messages) { messages_ = std::move(messages); }
    // Merges a raw payload as the user "me" would receive it. The payload must carry this chat's
    // conversation id, which is handed to the merge along with it.
    void arrive(const QJsonObject& payload)
    {
        messages_.mergeIncoming(conversationId(), payload, QStringLiteral("me"), QDateTime::currentDateTime());
        notifyIfActive();
    }
};

// Declared ahead of its definition because the next test calls it from a lambda.
void apply(MessageListModel& model, MessageListInputs inputs);

// Follows the revision through the whole chain: the view model's merge, the filter and the model
// must each treat an arrival as growth. If one stage lost the word, the rows would still be right,
// and only the counters would show it.
TEST(GroupChatMessageListTest, AnArrivalReachesTheRowsAsGrowthWithoutAWalk)
{
    // The services hold a plain pointer to the clock, so it is declared before them and before the
    // chat, and is destroyed after both.
    ManualClock clock;
    ChatSessionServices services;
    services.clock = &clock;
    GroupConversation::Fields g;
    g.id = QStringLiteral("g1");
    const GroupConversation group(g);
    SeededGroupChat chat(group, services);
    QList<ChatMessage> seeded;
    for (int i = 1; i <= 30; ++i) {
        ChatMessage::Fields f = text(QStringLiteral("m%1").arg(i), i % 2 ? "ann" : "bob").fields();
        f.seq = i;
        // Messages 10, 20 and 30 become check-ins, which leaves 27 of the 30 to show. A check-in
        // is built anew from the id, so it doesn't carry the seq.
        seeded << (i % 10 == 0 ? checkIn(f.id) : ChatMessage(f));
    }
    chat.setMessages(seeded);
    GroupChatMessageList list;
    MessageListModel model;
    // Makes fresh inputs on each call, while the list and the model live on between calls; what
    // they remember is what allows the tail path.
    auto fill = [&] {
        MessageListInputs inputs;
        list.fill(inputs, chat, false, group, {}, QStringLiteral("me"));
        apply(model, std::move(inputs));
    };
    fill();
    // Drops the counts of the first fill, which had to build the whole list, so that the numbers
    // below belong to the three arrivals.
    model.resetChangeCounts();
    for (int i = 0; i < 3; ++i) {
        // The seq values 40 to 42 lie above the seeded 1 to 30, so the arrivals belong at the end
        // of the window.
        const QJsonObject payload{{"conversationId", "g1"},
                                  {"id", QStringLiteral("n%1").arg(i)},
                                  {"clientId", QStringLiteral("k%1").arg(i)},
                                  {"senderId", "bob"},
                                  {"content", "new"},
                                  {"type", "TEXT"},
                                  {"seq", 40 + i}};
        chat.arrive(payload);
        fill();
    }
    // The one rebuild comes from the first fill. Unlike the model's counts, the filter's are not
    // reset, so the edit further down brings this to 2.
    EXPECT_EQ(list.window().rebuildCount(), 1);
    EXPECT_EQ(list.window().tailUpdateCount(), 3);
    EXPECT_EQ(model.changes().tailBuilds, 3);
    EXPECT_EQ(model.changes().fullBuilds, 0);
    EXPECT_EQ(model.changes().inserted, 3);
    ASSERT_EQ(model.inputs().messages.size(), 27 + 3);
    EXPECT_EQ(model.inputs().messages.constLast()->id, QStringLiteral("n2"));

    // An edit stored by the view model is a change: the shown list is worked
    // out afresh and the rows compared whole.
    QList<ChatMessage> edited = chat.messages();
    edited[0] = edited[0].copyWith({.content = QStringLiteral("edited")});
    chat.setMessages(edited);
    model.resetChangeCounts();
    fill();
    EXPECT_EQ(list.window().rebuildCount(), 2);
    EXPECT_EQ(model.changes().fullBuilds, 1);
    EXPECT_EQ(model.changes().changed, 1);
}

// Checks that a ChangePass keeps one answer for as long as it lives, even if the messages change
// meanwhile, and that the answer doesn't outlive it.
TEST(GroupChatMessageListTest, OneChangeWorksTheShownListOutOnceAndTheNextAfresh)
{
    ManualClock clock;
    ChatSessionServices services;
    services.clock = &clock;
    GroupConversation::Fields g;
    g.id = QStringLiteral("g1");
    SeededGroupChat chat(GroupConversation(g), services);
    chat.setMessages({text("1", "ann"), checkIn("c1")});
    GroupChatMessageList list;
    {
        // The pass lasts until the end of this block; the braces decide when the kept answer is
        // dropped.
        const GroupChatMessageList::ChangePass pass(list);
        EXPECT_EQ(ids(list.visibleMessages(chat, false)), QStringList({"1"}));
        chat.setMessages({text("1", "ann"), text("2", "bob")});
        EXPECT_EQ(ids(list.visibleMessages(chat, false)), QStringList({"1"})) << "worked out once in a pass";
        {
            const GroupChatMessageList::ChangePass nested(list);
            EXPECT_EQ(ids(list.visibleMessages(chat, false)), QStringList({"1", "2"})) << "a nested pass starts afresh";
        }
        // Asked in the same pass with the flag set, so an answer kept for the window would show up
        // here as a non-empty list.
        EXPECT_TRUE(list.visibleMessages(chat, true).isEmpty()) << "the results are their own list";
    }
    chat.setMessages({text("1", "ann"), text("2", "bob"), text("3", "ann")});
    EXPECT_EQ(ids(list.visibleMessages(chat, false)), QStringList({"1", "2", "3"})) << "outside a pass, every read";
    {
        // A later pass must not bring back what the first one kept, which would be "1" or "1", "2"
        // instead of the three messages.
        const GroupChatMessageList::ChangePass pass(list);
        EXPECT_EQ(ids(list.visibleMessages(chat, false)), QStringList({"1", "2", "3"}));
    }
}

// The sources overlap on purpose: u1 is both a member and a member user, and u2 is both a member
// user and in the directory.
TEST(GroupMentionNamesTest, NamesInOrderOncePerUserFromEverySource)
{
    const GroupConversation group =
        groupOf({user("u1", "  Ann Lee ", QStringLiteral("annie")), user("   ", "Blank Id")},
                {user("u1", "Ann Lee", QStringLiteral("Nan")), user("u2", "Bob")});
    const MentionNamesIndex names =
        groupMentionNames(group, {user("u3", "Cy", QStringLiteral("  ")), user("u2", "Bob")});
    // The member record gives "Ann Lee" after trimming and then "annie"; the second record repeats
    // "Ann Lee", which is dropped, and adds "Nan" at the end.
    EXPECT_EQ(names.value("u1"), QStringList({"Ann Lee", "annie", "Nan"}))
        << "trimmed, each once, a user met again adds names";
    EXPECT_EQ(names.value("u2"), QStringList({"Bob"}));
    EXPECT_EQ(names.value("u3"), QStringList({"Cy"})) << "from the picker's directory; a blank nickname dropped";
    EXPECT_FALSE(names.contains("   ")) << "a blank id is skipped";
    EXPECT_EQ(names.size(), 3);
}

// buildCount() tells a kept index from one built again with the same content, which the names
// themselves can't show.
TEST(GroupMentionNamesTest, TheIndexIsKeptUntilTheMembersChange)
{
    GroupMentionNamesIndex index;
    const GroupConversation group = groupOf({user("u1", "Ann")});
    const QList<UserSummary> directory{user("u9", "Zed")};
    index.namesFor(group, directory);
    ASSERT_EQ(index.buildCount(), 1);

    GroupConversation::Changes renamed;
    renamed.name = QStringLiteral("Renamed");
    // The copy is a different group record, so an index tied to the record's identity would build
    // again here; a new name alone must not cause that.
    index.namesFor(group.copyWith(renamed), directory);
    // This directory is a new list with a newly made user, so it matches the kept one by value and
    // not by shared data.
    index.namesFor(group, QList<UserSummary>{user("u9", "Zed")});
    EXPECT_EQ(index.buildCount(), 1) << "another record with the same members, an equal directory";

    GroupConversation::Changes joined;
    // Starts from the present members, since a change replaces the whole list; the newcomer is
    // then appended to the copy and the original group keeps its one member.
    joined.members = group->members;
    GroupMember newcomer;
    newcomer.user = user("u2", "Bob");
    joined.members->append(newcomer);
    EXPECT_TRUE(index.namesFor(group.copyWith(joined), directory).contains("u2"));
    EXPECT_EQ(index.buildCount(), 2);
    index.namesFor(group.copyWith(joined), {user("u9", "Zed"), user("u8", "Yan")});
    EXPECT_EQ(index.buildCount(), 3) << "the picker loaded more users";
}

// Name and avatar fall back separately: a member without a picture still gives the name, while the
// picture comes from the message.
TEST(GroupSenderTest, NameAndAvatarFromTheMemberElseTheMessage)
{
    const GroupConversation group =
        groupOf({user("u1", "Ann Member", std::nullopt, "https://a/ann.png"), user("u2", "Bob Member")});
    // Works on a copy of the fields with the name removed, so neither a member record nor the
    // message can name this sender.
    ChatMessage::Fields gone = text("x", "u9").fields();
    gone.senderDeleted = true;
    gone.senderName.reset();
    // u2 is a member without an avatar, so the message's own address must be used, yet the name
    // must still be "Bob Member" and not the message's "Name of u2".
    ChatMessage::Fields bobs = text("y", "u2").fields();
    bobs.senderAvatarUrl = QStringLiteral("https://a/own.png");
    struct Case {
        const char* what;
        ChatMessage message;
        QString name;
        std::optional<QString> avatar;
    };
    // The texts carry names such as "Name of u1", so a name taken from the wrong place is visible.
    // The system event has no sender id, so its name and avatar can only come through actorId.
    const Case cases[] = {
        {"a member", text("a", "u1"), "Ann Member", QStringLiteral("https://a/ann.png")},
        {"a member without avatar", ChatMessage(bobs), "Bob Member", QStringLiteral("https://a/own.png")},
        {"no member record", text("b", "u7"), "Name of u7", std::nullopt},
        {"no member record, deleted sender", ChatMessage(gone), "Deleted account", std::nullopt},
        {"a system event names its actor",
         system("s", QJsonObject{{QStringLiteral("kind"), QStringLiteral("member_joined")},
                                 {QStringLiteral("actorId"), QStringLiteral("u1")}}),
         "Ann Member", QStringLiteral("https://a/ann.png")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(groupSenderName(group, c.message), c.name) << c.what;
        EXPECT_EQ(groupSenderAvatarUrl(group, c.message), c.avatar) << c.what;
    }
}

// The model's rows as the checks compare them.
struct RowShape {
    QString key;
    // Stays 0 for a row that isn't an album, so an album of one image still differs from a single
    // message.
    int albumSize = 0;
    bool endsRun = false;
    bool startsRun = false;
    bool quotedMissing = false;
    bool highlighted = false;
    // Compares field by field, which lets two lists of rows be checked with one vector comparison.
    bool operator==(const RowShape&) const = default;
};

// Skips rows that aren't entries, such as typing or loading. Positions run from the newest row to
// the oldest, so the first shape belongs to the newest entry.
std::vector<RowShape> shapeOf(const MessageListModel& model)
{
    std::vector<RowShape> out;
    for (int p = 0; p < model.rowCount(); ++p) {
        if (model.kindAt(p) != MessageListModel::RowKind::Entry)
            continue;
        const MessageRow& row = model.rowAt(p);
        out.push_back({row.entry.key(), row.entry.album ? static_cast<int>(row.entry.album->size()) : 0, row.endsRun,
                       row.startsRun, row.quotedMissing, row.highlighted});
    }
    return out;
}

// Flushes right after setting the inputs, so the caller can read the rows and the change counts
// straight away.
void apply(MessageListModel& model, MessageListInputs inputs)
{
    model.setInputs(std::move(inputs));
    model.flush();
}

// Keeps one model through a series of appends and compares it after each step with a new model
// given the same inputs. The shapes must match, and the counters show which path the kept model
// took.
TEST(GroupListRowsTest, RowsBuiltAtTheTailEqualAFullBuild)
{
    const QString me = QStringLiteral("me");
    struct Step {
        const char* what;
        QList<ChatMessage> appended;
        bool tail;  // built at the tail, not compared whole
    };
    // The one step that isn't a tail build is the arrival of "later": r1, already in the list,
    // quotes it, so an older row loses its missing mark. Appending nothing still counts as a tail
    // build.
    const Step steps[] = {
        {"a text of the same sender joins the run", {text("t2", "ann")}, true},
        {"another sender starts a run", {text("t3", "bob")}, true},
        {"an image starts an album", {albumImage("i1", "bob", "al")}, true},
        {"the album grows", {albumImage("i2", "bob", "al"), albumImage("i3", "bob", "al")}, true},
        {"a fifth image spills over", {albumImage("i4", "bob", "al"), albumImage("i5", "bob", "al")}, true},
        {"a reply to a message not loaded", {text("r1", "ann", QStringLiteral("later"))}, true},
        {"a reply to a loaded one", {text("r2", "ann", QStringLiteral("t2"))}, true},
        {"the missing quote arrives", {text("later", "bob")}, false},
        {"a pin event", {pinEvent("p1", "t2")}, true},
        {"nothing new", {}, true},
    };
    // With the owner's word that the list only grew, and without (compared).
    for (const bool word : {false, true}) {
        SCOPED_TRACE(word ? "with the owner's word" : "compared");
        ListRevisionCounter owner;
        QList<ChatMessage> messages{text("t1", "ann")};
        MessageListModel kept;
        MessageListInputs inputs;
        inputs.messages = messages;
        inputs.currentUserId = me;
        // Names the pin event before it is loaded; it matches nothing until the step that appends
        // p1.
        inputs.highlightedId = QStringLiteral("p1");
        if (word)
            inputs.messagesRevision = owner.word();
        apply(kept, inputs);
        for (const Step& step : steps) {
            messages.append(step.appended);
            inputs.messages = messages;
            if (word) {
                // An empty step repeats the last word, since grew() would claim growth that didn't
                // happen.
                if (!step.appended.isEmpty())
                    owner.grew();
                inputs.messagesRevision = owner.word();
            }
            kept.resetChangeCounts();
            apply(kept, inputs);
            // Has no earlier rows to extend, so its result serves as the reference for the kept
            // model.
            MessageListModel fresh;
            apply(fresh, inputs);
            EXPECT_EQ(shapeOf(kept), shapeOf(fresh)) << step.what;
            EXPECT_EQ(kept.changes().tailBuilds, step.tail ? 1 : 0) << step.what;
            // An album that grows must change its row in place; removing and inserting it again
            // would give the same shapes but count here.
            EXPECT_EQ(kept.changes().removed, 0) << step.what;
            EXPECT_EQ(kept.rowCount(), fresh.rowCount()) << step.what;
            // The model holds the very same messages, and after a tail build in
            // a buffer of its own: the caller's next append need not copy them.
            const QList<ChatMessage>& held = kept.inputs().messages;
            ASSERT_EQ(held.size(), messages.size()) << step.what;
            for (qsizetype i = 0; i < held.size(); ++i)
                EXPECT_TRUE(held[i].sharesDataWith(messages[i])) << step.what << " at " << i;
            if (step.tail) {
                EXPECT_FALSE(held.isSharedWith(messages)) << step.what;
            }
        }
        // p1 is the newest message, as the last step added nothing, so its row is at the front. No
        // group values are set in these inputs, so the direct list's rule applies.
        EXPECT_TRUE(shapeOf(kept).front().highlighted) << "the direct list highlights a pin row";

        // A change inside the list is compared whole.
        messages[0] = messages[0].copyWith({.content = QStringLiteral("edited")});
        inputs.messages = messages;
        if (word) {
            owner.changed();
            inputs.messagesRevision = owner.word();
        }
        kept.resetChangeCounts();
        apply(kept, inputs);
        EXPECT_EQ(kept.changes().fullBuilds, 1);
        // t1 is quoted by no other message, so the edit touches a single row although the whole
        // list was compared.
        EXPECT_EQ(kept.changes().changed, 1);
        EXPECT_EQ(kept.changes().inserted, 0);
    }
}

// With group values set, quotes are looked up in quoteSource and not in the messages shown, which
// matters while search results replace the window.
TEST(GroupListRowsTest, QuotesLookInTheWindowAndPinRowsTakeNoHighlight)
{
    auto values = std::make_shared<GroupListValues>();
    const QList<ChatMessage> window{text("a", "ann"), pinEvent("p", "a"), text("b", "bob", QStringLiteral("a"))};
    const QList<ChatMessage> results{text("hit", "ann"), text("r", "bob", QStringLiteral("hit"))};

    MessageListModel model;
    MessageListInputs inputs;
    inputs.messages = results;
    inputs.isSearching = true;
    inputs.quoteSource = window;
    // Having group values, even empty ones, is what switches the model to the group's rules.
    inputs.group = values;
    apply(model, inputs);
    // "r" replies to "hit", which is in the results right beside it but not in the window.
    EXPECT_TRUE(model.rowAt(model.positionOfMessage("r")).quotedMissing)
        << "a target only among the search results counts as missing";

    inputs.messages = window;
    inputs.isSearching = false;
    // Moves the same model from the results back to the window and names the pin row, which must
    // stay plain; "a" below shows that the highlight itself works.
    inputs.highlightedId = QStringLiteral("p");
    apply(model, inputs);
    EXPECT_FALSE(model.rowAt(model.positionOfMessage("p")).highlighted) << "a group pin row is never highlighted";
    EXPECT_FALSE(model.rowAt(model.positionOfMessage("b")).quotedMissing);
    inputs.highlightedId = QStringLiteral("a");
    apply(model, inputs);
    EXPECT_TRUE(model.rowAt(model.positionOfMessage("a")).highlighted);
}

// Owns a model and a real view over it. The model is declared before the view, which holds a
// pointer to it, so the view is destroyed first.
class GroupListViewTest : public ::testing::Test {
protected:
    GroupListViewTest()
    {
        // Locale, theme and reduced motion are shared by the whole process. The locale is fixed
        // because a test compares the footer's English text, and the size because rows are hit by
        // their position.
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        applyAppTheme(Brightness::Light);
        setReducedMotionOverride(true);
        view = std::make_unique<MessageListView>(&model, groupMessageBubbleRow, clock);
        view->resize(600, 700);
        view->show();
    }
    ~GroupListViewTest() override
    {
        // Takes the view down while reduced motion is still on, then clears the override so that
        // later tests don't inherit it.
        view.reset();
        setReducedMotionOverride(std::nullopt);
    }
    void show(MessageListInputs inputs)
    {
        apply(model, std::move(inputs));
        // Lays out at once, so parts and row rectangles can be read without waiting for a paint.
        view->layoutViewport();
    }
    // Gives null when the row has no part or its part is another kind of widget, so a caller that
    // needs a bubble has to check first.
    MessageBubble* bubbleOf(const QString& id) const
    {
        return dynamic_cast<MessageBubble*>(view->partAt(model.positionOfMessage(id)));
    }
    void contextMenuOn(const QString& id)
    {
        // Aims at the centre of the row, so the row must lie inside the viewport. The event is
        // delivered before the call returns, and its effect can be checked on the next line.
        const QPoint at = view->rowRect(model.positionOfMessage(id)).center();
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(view->viewport(), &menu);
    }

    std::shared_ptr<ManualAnimationClock> clock = std::make_shared<ManualAnimationClock>();
    MessageListModel model;
    std::unique_ptr<MessageListView> view;
};

// Covers one list with a run of two texts, a pin event, a sender without a member record and a
// join event, then tries taps and context menus on it, first as the window and then as search
// results.
TEST_F(GroupListViewTest, BubblesCarryTheSendersAndTheMembersNamesAndEventRowsTakeNoGestures)
{
    const GroupConversation group =
        groupOf({user("ann", "Ann Member", QStringLiteral("annie"), "https://a/ann.png"), user("bob", "Bob Member")});
    auto values = std::make_shared<GroupListValues>();
    values->group = group;
    values->memberNames = groupMentionNames(group, {});
    values->events.group = group;
    QStringList options;
    QStringList jumps;
    QStringList hits;
    MessageListInputs inputs;
    // a1 and a2 form one run of ann's, which the pin event ends; so a1 has to show the name and a2
    // the avatar.
    inputs.messages = {text("a1", "ann"), text("a2", "ann"), pinEvent("p", "a1"), text("s1", "stranger"),
                       system("j", QJsonObject{{QStringLiteral("kind"), QStringLiteral("member_joined")},
                                               {QStringLiteral("actorId"), QStringLiteral("bob")}})};
    inputs.group = values;
    // bob wrote none of the texts, so the bubbles checked below are those of other people.
    inputs.currentUserId = QStringLiteral("bob");
    inputs.highlightedId = QStringLiteral("p");
    inputs.onOptions = [&](const ChatMessage& m, const QString&) { options << m->id; };
    inputs.onJumpToMessage = [&](const QString& id) { jumps << id; };
    inputs.onOpenHit = [&](const ChatMessage& m) { hits << m->id; };
    // Holds the group by value, so the check keeps working for as long as the inputs do.
    inputs.takesGestures = [group](const ChatMessage& m) { return !isGroupEventRow(group, m); };
    show(inputs);

    MessageBubble* first = bubbleOf("a1");
    MessageBubble* second = bubbleOf("a2");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->inputs().senderName, QStringLiteral("Ann Member"));
    EXPECT_TRUE(first->inputs().showSenderName) << "the name at the start of the run";
    EXPECT_FALSE(first->inputs().showAvatar);
    EXPECT_FALSE(second->inputs().showSenderName);
    EXPECT_TRUE(second->inputs().showAvatar) << "the avatar at its end";
    EXPECT_EQ(second->inputs().senderAvatarUrl, QStringLiteral("https://a/ann.png"));
    EXPECT_EQ(second->inputs().memberNames.value("ann"), QStringList({"Ann Member", "annie"}));
    ASSERT_NE(bubbleOf("s1"), nullptr);
    EXPECT_EQ(bubbleOf("s1")->inputs().senderName, QStringLiteral("Name of stranger")) << "no member record";

    MessageBubble* pin = bubbleOf("p");
    ASSERT_NE(pin, nullptr);
    EXPECT_FALSE(pin->inputs().senderName.has_value()) << "a pin row has no names";
    EXPECT_TRUE(pin->inputs().memberNames.isEmpty());
    EXPECT_EQ(view->tintAt(model.positionOfMessage("p")).alpha(), 0) << "no highlight tint";
    // An empty callback has to stop the test here, before the next line calls it.
    ASSERT_TRUE(pin->inputs().onSystemTap);
    pin->inputs().onSystemTap();
    // The jump goes to the pinned message a1, taken from the event's metadata, and not to the pin
    // event itself.
    EXPECT_EQ(jumps, QStringList({"a1"}));
    EXPECT_EQ(dynamic_cast<MessageBubble*>(view->partAt(model.positionOfMessage("j"))), nullptr)
        << "the group's own event row";

    // Both event rows are tried before the list is checked; the ordinary row after them proves
    // that the simulated menu does reach the view.
    contextMenuOn("p");
    contextMenuOn("j");
    EXPECT_TRUE(options.isEmpty()) << "event rows open no options";
    contextMenuOn("a2");
    EXPECT_EQ(options, QStringList({"a2"}));

    inputs.isSearching = true;
    show(inputs);
    // The pin row is clicked first, so if it took the tap "p" would stand before "a1" in the hits.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->rowRect(model.positionOfMessage("p")).center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->rowRect(model.positionOfMessage("a1")).center());
    EXPECT_EQ(hits, QStringList({"a1"})) << "a pin row takes no search tap";
}

TEST_F(GroupListViewTest, TheTypingRowIsLowestAndTheFooterStaysQuiet)
{
    OlderMessagesPager pager;
    MessageListInputs inputs;
    inputs.messages = {text("a", "ann"), text("b", "bob"), text("c", "ann")};
    inputs.typingName = QStringLiteral("Ann");
    inputs.loadingNewer = true;
    inputs.pager = &pager;
    show(inputs);
    EXPECT_EQ(model.kindAt(0), MessageListModel::RowKind::LoadingNewer) << "the direct order";
    EXPECT_EQ(model.kindAt(1), MessageListModel::RowKind::Typing);
    EXPECT_FALSE(view->footer()->config().hideIdleHint);

    // The same inputs again with only the group values added, so the swapped order and the quiet
    // footer come from those alone.
    inputs.group = std::make_shared<GroupListValues>();
    show(inputs);
    EXPECT_EQ(model.kindAt(0), MessageListModel::RowKind::Typing) << "the group's typing row is the lowest";
    EXPECT_EQ(model.kindAt(1), MessageListModel::RowKind::LoadingNewer);
    EXPECT_EQ(model.kindAt(2), MessageListModel::RowKind::Entry);
    // Position 2 is the first entry above the two extra rows, and it holds the newest message, not
    // the oldest.
    EXPECT_EQ(model.rowAt(2).entry.key(), QStringLiteral("c"));
    EXPECT_TRUE(view->footer()->config().hideIdleHint);
    EXPECT_TRUE(view->footer()->isEmpty()) << "nothing while idle";

    // A failed older page: the footer's own text, not the server's.
    testing::runTask(pager.loadOlder(&failingPage));
    // Shown again after the failure, with inputs that still point to the same pager.
    show(inputs);
    ASSERT_EQ(pager.state(), OlderMessagesPager::State::Error);
    EXPECT_FALSE(view->footer()->config().historyError.has_value());
    EXPECT_TRUE(view->footer()->shownText().contains(QStringLiteral("Could not load messages")))
        << view->footer()->shownText().toStdString();

    // Without the typing row the loading row moves down to position 0 and the entries start at 1.
    inputs.typingName.reset();
    show(inputs);
    EXPECT_EQ(model.kindAt(0), MessageListModel::RowKind::LoadingNewer);
    EXPECT_EQ(model.kindAt(1), MessageListModel::RowKind::Entry);
}

// Runs the same rows through two spacings, so the expected geometry differs by the spacing alone.
// Group values are set in both cases, which shows that the spacing comes from setSpacing() and not
// from them.
TEST_F(GroupListViewTest, TheGroupsSpacingAroundTheRowsAndItsLoadingRow)
{
    struct Case {
        const char* what;
        MessageListSpacing spacing;
        int sides;
        int topAndBottom;
        int spinner;
        int spinnerGap;
    };
    // The loading row's height follows from the last two numbers: 20 + 2 * 12 = 44 for the direct
    // list and 24 + 2 * 16 = 56 for the group.
    const Case cases[] = {
        {"the direct list's", MessageListSpacing(), 12, 0, 20, 12},
        {"the group's", groupMessageListSpacing(), 14, 12, 24, 16},
    };
    MessageListInputs inputs;
    for (int i = 0; i < 40; ++i)
        inputs.messages << text(QStringLiteral("m%1").arg(i), i % 2 ? "ann" : "bob");
    inputs.loadingNewer = true;
    inputs.group = std::make_shared<GroupListValues>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view->setSpacing(c.spacing);
        show(inputs);
        // The case before leaves the view at the oldest end; offset 0 is the newest end, where the
        // loading row is.
        view->setOffset(0);
        view->layoutViewport();
        ASSERT_EQ(model.kindAt(0), MessageListModel::RowKind::LoadingNewer);
        const int height = view->viewport()->height();

        // The loading row at the bottom, below the bottom space: the spinner
        // centred with its gap above and below.
        const QRect loading = view->rowRect(0);
        EXPECT_EQ(loading.height(), c.spinner + 2 * c.spinnerGap);
        // QRect's bottom() is the last pixel row inside the rectangle, so one is added to get the
        // edge. That edge is the viewport's own for the direct list and 12 above it for the group.
        EXPECT_EQ(loading.bottom() + 1, height - c.topAndBottom);
        const QRect spinner = view->newerSpinner()->geometry();
        EXPECT_TRUE(view->newerSpinner()->isVisible());
        EXPECT_EQ(spinner.size(), QSize(c.spinner, c.spinner));
        EXPECT_EQ(spinner.top(), loading.top() + c.spinnerGap);
        // Allows one pixel, since a spinner can't be centred exactly when the free width is odd.
        EXPECT_NEAR(QRectF(spinner).center().x(), QRectF(loading).center().x(), 1.0);

        // The rows' parts are laid out inside the side space.
        MessageBubble* newest = bubbleOf("m39");
        ASSERT_NE(newest, nullptr);
        // The side space counts twice: the bubble is 24 narrower than the viewport for the direct
        // list and 28 for the group.
        EXPECT_EQ(newest->size().width(), view->viewport()->width() - 2 * c.sides);
        // The lowest pixel row belongs to row 0 when there is no bottom space, and to no row,
        // given as -1, when there are 12 pixels of it.
        EXPECT_EQ(view->positionAt(QPoint(300, height - 1)), c.topAndBottom ? -1 : 0)
            << "the bottom space holds no row";
        // For the group this is y = height - 13, the last pixel row of the loading row, just above
        // the space.
        EXPECT_EQ(view->positionAt(QPoint(300, height - c.topAndBottom - 1)), 0);

        // Scrolled to the oldest end, the top space stays above the footer.
        for (int i = 0; i < 6 && view->offset() < view->maxOffset(); ++i) {
            view->setOffset(view->maxOffset());
            view->layoutViewport();
        }
        const int oldest = model.rowCount() - 1;
        // The last position is the highest row, so its top equals the top space: 0 for the direct
        // list and 12 for the group.
        EXPECT_EQ(view->rowRect(oldest).top(), c.topAndBottom);
    }
}

}  // namespace
}  // namespace quillo
