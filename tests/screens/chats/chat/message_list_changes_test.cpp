// Each kind of change to a long chat reaches the list as the rows it alters
// and nothing else: the rows after it equal those of a list built afresh
// from the same inputs, and the rows reported inserted, removed and changed
// are exactly those whose row differs from before.
#include "lib/messages/views/group_system_event_item.h"
#include "lib/models/group_conversation.h"
#include "lib/screens/chats/chat/group_chat_message_list.h"
#include "lib/screens/chats/chat/message_list_model.h"

#include <QApplication>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace quillo {
namespace {

// Runs a table of changes against a synthetic chat of 200 messages. For each case one model is
// filled with the base inputs, the case edits those inputs, and the same model is then updated
// while its signals are recorded as sets of row keys. A second model, given the edited inputs from
// the start, supplies the expected rows. The helpers at the top must give the same messages on
// each call, because the two results are compared by value, and the keys written in the table
// depend on how senders and albums are laid out by number.
const QString kMe = QStringLiteral("me");
const QString kAnn = QStringLiteral("ann");

// The time comes from the digits after the first letter of the id, one minute per number, so an id
// needs the form "m" plus an integer. Negative numbers work as well: "m-50" falls 50 minutes
// before "m0", which is how an older page gets earlier times.
ChatMessage message(const QString& id, const QString& sender, std::optional<QString> replyTo = std::nullopt)
{
    ChatMessage::Fields f;
    f.id = id;
    f.senderId = sender;
    f.isMine = sender == kMe;
    f.type = QStringLiteral("TEXT");
    f.content = QStringLiteral("text of ") + id;
    f.setReplyToId(std::move(replyTo));
    f.createdAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL + id.mid(1).toLongLong() * 60'000LL);
    return ChatMessage(f);
}

// Starts from the fields of a plain message, so sender, time and content follow the same rules,
// and then overrides what makes it an image. Messages given the same album name carry the same
// albumId.
ChatMessage albumImage(const QString& id, const QString& sender, const QString& album)
{
    ChatMessage::Fields f = message(id, sender).fields();
    f.type = QStringLiteral("IMAGE");
    f.setAttachmentId(QStringLiteral("f-") + id);
    f.setMetadata(QJsonObject{{QStringLiteral("albumId"), album}});
    return ChatMessage(f);
}

// The meeting id is derived from the message id, so "m150" gives "mt-m150", the id that
// groupValues uses for the ongoing meeting.
ChatMessage meetingCard(const QString& id)
{
    ChatMessage::Fields f = message(id, kAnn).fields();
    f.type = QStringLiteral("SYSTEM");
    f.content.clear();
    f.setMetadata(QJsonObject{{QStringLiteral("kind"), QStringLiteral("meeting")},
                              {QStringLiteral("meetingId"), QStringLiteral("mt-") + id}});
    return ChatMessage(f);
}

// Only the status is left to the caller; the packet id follows from the message id, "rp-m60" for
// "m60".
ChatMessage redPacket(const QString& id, const QString& status)
{
    ChatMessage::Fields f = message(id, kAnn).fields();
    f.type = QStringLiteral("RED_PACKET");
    f.setMetadata(
        QJsonObject{{QStringLiteral("redPacketId"), QStringLiteral("rp-") + id}, {QStringLiteral("status"), status}});
    return ChatMessage(f);
}

// m0 … m199 (ids by number), with two albums, a red packet, a pending
// image, replies to loaded and to missing messages, and meeting cards.
QList<ChatMessage> chat(int from = 0, int count = 200)
{
    QList<ChatMessage> messages;
    for (int i = from; i < from + count; ++i) {
        const QString id = QStringLiteral("m%1").arg(i);
        // Senders alternate in blocks of three: m0 to m2 are mine, m3 to m5 Ann's. Division
        // truncates toward zero, so m-2 and m-1 are mine too and join the block of m0. The
        // expected keys in the table rest on these blocks.
        const QString sender = (i / 3) % 2 == 0 ? kMe : kAnn;
        // The album number is i / 40, giving al-1 for m40 to m42 and al-3 for m120 to m125. The
        // sender changes inside both: m120 to m122 are mine and m123 to m125 Ann's, so al-3 holds
        // two runs of three.
        if ((i >= 40 && i < 43) || (i >= 120 && i < 126))
            messages << albumImage(id, sender, QStringLiteral("al-%1").arg(i / 40));
        else if (i == 60)
            messages << redPacket(id, QStringLiteral("ACTIVE"));
        else if (i == 70 || i == 150)
            messages << meetingCard(id);
        else if (i == 80)
            messages << message(id, sender, QStringLiteral("m75"));
        else if (i == 81)
            messages << message(id, sender, QStringLiteral("m1"));
        else
            messages << message(id, sender);
    }
    return messages;
}

}  // namespace

// Readable sets of keys in the failures.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << text.toStdString();
}

namespace {

using Rows = std::map<QString, MessageRow>;

// Rows are keyed by entry, so they can be compared whatever their position. Special rows are left
// out, and a repeated key would keep just its first row; orderOf covers both.
Rows rowsOf(const MessageListModel& model)
{
    Rows rows;
    for (int p = 0; p < model.rowCount(); ++p) {
        if (model.kindAt(p) == MessageListModel::RowKind::Entry)
            rows.emplace(model.rowAt(p).entry.key(), model.rowAt(p));
    }
    return rows;
}

// Keeps position, repeats and the places of special rows, which the map from rowsOf loses. Special
// rows all share one marker, so their kinds are not told apart.
std::vector<QString> orderOf(const MessageListModel& model)
{
    std::vector<QString> keys;
    for (int p = 0; p < model.rowCount(); ++p)
        keys.push_back(model.kindAt(p) == MessageListModel::RowKind::Entry ? model.rowAt(p).entry.key()
                                                                           : QStringLiteral("#special"));
    return keys;
}

// The keys the model reported, each kind apart.
struct Reported {
    std::set<QString> inserted;
    std::set<QString> removed;
    std::set<QString> changed;
    // Counted because a reset would carry no keys: a model that reset itself would leave the three
    // sets empty.
    int resets = 0;
};

// The flush belongs to the step: callers read rows, or stop listening to signals, as soon as this
// returns, so the update has to be finished by then.
void apply(MessageListModel& model, MessageListInputs inputs)
{
    model.setInputs(std::move(inputs));
    model.flush();
}

// Listens to the model's signals just for the length of one update and turns the reported
// positions into keys. Positions shift as rows come and go, so they are resolved inside the
// handlers, while they still fit the model.
Reported applyWatched(MessageListModel& model, MessageListInputs inputs)
{
    Reported reported;
    auto keyAt = [&](int p) {
        return model.kindAt(p) == MessageListModel::RowKind::Entry ? model.rowAt(p).entry.key()
                                                                   : QStringLiteral("#special");
    };
    QList<QMetaObject::Connection> connections;
    connections << QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int a, int b) {
        for (int p = a; p <= b; ++p)
            reported.inserted.insert(keyAt(p));
    });
    // The keys have to be read before the rows go; after the removal the same positions would name
    // other rows or none.
    connections << QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved,
                                    [&](const QModelIndex&, int a, int b) {
                                        for (int p = a; p <= b; ++p)
                                            reported.removed.insert(keyAt(p));
                                    });
    connections << QObject::connect(&model, &QAbstractItemModel::dataChanged,
                                    [&](const QModelIndex& a, const QModelIndex& b) {
                                        for (int p = a.row(); p <= b.row(); ++p)
                                            reported.changed.insert(keyAt(p));
                                    });
    connections << QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++reported.resets; });
    apply(model, std::move(inputs));
    // The handlers hold references to locals of this function, so they must be gone before it
    // returns.
    for (const QMetaObject::Connection& c : connections)
        QObject::disconnect(c);
    // Changes to special rows are ignored, but the marker stays in the inserted and removed sets,
    // so a special row that comes or goes fails the comparison there.
    reported.changed.erase(QStringLiteral("#special"));
    return reported;
}

std::set<QString> keysOf(std::initializer_list<const char*> keys)
{
    std::set<QString> out;
    for (const char* k : keys)
        out.insert(QString::fromLatin1(k));
    return out;
}

// Gives -1 when no message has the id; changeAt checks for that before it indexes the list.
qsizetype indexOf(const QList<ChatMessage>& messages, const QString& id)
{
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (messages[i]->id == id)
            return i;
    }
    return -1;
}

// Replaces the message with an altered copy. The list is implicitly shared, so writing to it
// detaches it and a copy handed out earlier keeps the old message. The assertion leaves this
// helper, not the calling test, when the id is absent.
void changeAt(QList<ChatMessage>& messages, const char* id, const ChatMessage::Changes& changes)
{
    const qsizetype i = indexOf(messages, QString::fromLatin1(id));
    ASSERT_GE(i, 0) << id;
    messages[i] = messages[i].copyWith(changes);
}

// The meeting, when asked for, has the id of the card at m150 and not that of m70, so one card
// matches the ongoing meeting and the other does not.
std::shared_ptr<GroupListValues> groupValues(bool sessionActive, bool withMeeting)
{
    GroupConversation::Fields f;
    f.id = QStringLiteral("g");
    if (withMeeting) {
        Meeting meeting;
        meeting.id = QStringLiteral("mt-m150");
        meeting.status = MeetingStatus::ongoing;
        f.activeMeeting = meeting;
    }
    auto values = std::make_shared<GroupListValues>();
    values->group = GroupConversation(f);
    // Copied after the group is complete, so that both places describe the same group.
    values->events.group = values->group;
    values->events.detailLoaded = true;
    values->events.meetingSessionActive = sessionActive;
    return values;
}

struct Case {
    // Shown with each failure through the trace, since all cases run in one test.
    const char* what;
    bool group;
    // Changes the inputs the chat hands its list.
    std::function<void(MessageListInputs&)> change;
    // What the model must report: the keys inserted, removed ("*": every
    // row shown before) and changed.
    std::set<QString> inserted;
    std::set<QString> removed;
    std::set<QString> changed;
    // Only rows of the stretch and its neighbours are built (none: any).
    std::optional<int> mostRowsBuilt;
};

// Each case goes through the same steps: fill, change, watched update, fresh build, comparison.
// Expectations do not stop the loop, so one failing case still lets the later ones run.
TEST(MessageListChangesTest, EachChangeAltersExactlyItsRowsAndEqualsAFreshBuild)
{
    const std::shared_ptr<GroupListValues> group = groupValues(false, false);
    // Expected keys include neighbours. Deleting m122 cuts my album run m120 to m122: the row
    // keyed m120 changes and m122 gets a row of its own. Removing m104, the last of my block m102
    // to m104, alters m103, now last, while m105 already began Ann's block. Removing m75 makes m76
    // the first of its block and also reaches m80, which quotes m75.
    const Case cases[] = {
        {"an edit",
         false,
         [](MessageListInputs& in) {
             // The current time is harmless here, as the change runs once and both models receive
             // the resulting inputs.
             changeAt(in.messages, "m100",
                      {.content = QStringLiteral("edited"), .editedAt = QDateTime::currentDateTime()});
         },
         {},
         {},
         keysOf({"m100"}),
         8},
        {"a reaction",
         false,
         [](MessageListInputs& in) {
             changeAt(in.messages, "m101", {.reactions = QList<ReactionSummary>{{QStringLiteral("👍"), 1, true}}});
         },
         {},
         {},
         keysOf({"m101"}),
         8},
        {"a status",
         false,
         [](MessageListInputs& in) { changeAt(in.messages, "m102", {.sendState = MessageSendState::Failed}); },
         {},
         {},
         keysOf({"m102"}),
         8},
        {"receipts on three own messages",
         false,
         [](MessageListInputs& in) {
             // All three are mine: 90 / 3 and 91 / 3 give 30, 96 / 3 gives 32, both even. The
             // higher limit of 16 allows for two separate stretches.
             for (const char* id : {"m90", "m91", "m96"})
                 changeAt(in.messages, id, {.sendState = MessageSendState::Seen});
         },
         {},
         {},
         keysOf({"m90", "m91", "m96"}),
         16},
        {"a red packet claimed",
         false,
         [](MessageListInputs& in) {
             // Repeats the packet id that redPacket gave m60, so the status is the one value that
             // differs.
             changeAt(in.messages, "m60",
                      {.metadata = QJsonObject{{QStringLiteral("redPacketId"), QStringLiteral("rp-m60")},
                                               {QStringLiteral("status"), QStringLiteral("CLAIMED")}}});
         },
         {},
         {},
         keysOf({"m60"}),
         8},
        {"an upload done: the pending image takes its file",
         false,
         [](MessageListInputs& in) {
             changeAt(in.messages, "m110",
                      {.sendState = MessageSendState::Sent,
                       .type = QStringLiteral("IMAGE"),
                       .attachmentId = QStringLiteral("f-110"),
                       .mediaUrl = QStringLiteral("/files/f-110")});
         },
         {},
         {},
         keysOf({"m110"}),
         8},
        {"a deletion in place",
         false,
         [](MessageListInputs& in) { changeAt(in.messages, "m103", {.isDeleted = true}); },
         {},
         {},
         keysOf({"m103"}),
         8},
        {"an album image deleted splits its run",
         false,
         [](MessageListInputs& in) { changeAt(in.messages, "m122", {.isDeleted = true}); },
         keysOf({"m122"}),
         {},
         keysOf({"m120"}),
         16},
        {"a message removed from the window",
         false,
         [](MessageListInputs& in) { in.messages.removeAt(indexOf(in.messages, QStringLiteral("m104"))); },
         {},
         keysOf({"m104"}),
         keysOf({"m103"}),
         8},
        {"the quoted message removed: its quoting row changes",
         false,
         [](MessageListInputs& in) { in.messages.removeAt(indexOf(in.messages, QStringLiteral("m75"))); },
         {},
         keysOf({"m75"}),
         keysOf({"m76", "m80"}),
         std::nullopt},
        {"an older page arrives",
         false,
         [](MessageListInputs& in) { in.messages = chat(-50, 50) + in.messages; },
         [] {
             // Each added message has a row of its own, as the albums lie at higher numbers. m0
             // changes because it used to be the oldest and now follows m-1, which is mine as
             // well.
             std::set<QString> keys;
             for (int i = -50; i < 0; ++i)
                 keys.insert(QStringLiteral("m%1").arg(i));
             return keys;
         }(),
         {},
         keysOf({"m0"}),
         60},
        {"a newer page arrives",
         false,
         [](MessageListInputs& in) { in.messages = in.messages + chat(200, 30); },
         [] {
             // m199 was the newest and changes because m200 continues its block: 199 / 3 and 200 /
             // 3 both give 66.
             std::set<QString> keys;
             for (int i = 200; i < 230; ++i)
                 keys.insert(QStringLiteral("m%1").arg(i));
             return keys;
         }(),
         {},
         keysOf({"m199"}),
         40},
        {"the page around a message replaces the window",
         false,
         [](MessageListInputs& in) { in.messages = chat(300, 40); },
         [] {
             // No message is shared between the old window and the new one, so nothing counts as
             // changed, and the model still has to report removals and insertions instead of a
             // reset.
             std::set<QString> keys;
             for (int i = 300; i < 340; ++i)
                 keys.insert(QStringLiteral("m%1").arg(i));
             return keys;
         }(),
         keysOf({"*"}),
         {},
         std::nullopt},
        {"the highlight moves",
         false,
         [](MessageListInputs& in) { in.highlightedId = QStringLiteral("m20"); },
         {},
         {},
         keysOf({"m10", "m20"}),
         4},
        {"the group's meeting session starts",
         true,
         [](MessageListInputs& in) {
             // Works on a copy, because the group object is shared by all the group cases and an
             // edit in place would leak into the next one.
             auto values = std::make_shared<GroupListValues>(*in.group);
             values->events.meetingSessionActive = true;
             in.group = values;
         },
         {},
         {},
         keysOf({"m70", "m150"}),
         0},
        {"the group's meeting begins",
         true,
         [](MessageListInputs& in) {
             auto values = groupValues(false, true);
             // The values are made anew here, so the names are carried over to keep the meeting
             // the only difference.
             values->memberNames = in.group->memberNames;
             in.group = values;
         },
         {},
         {},
         keysOf({"m70", "m150"}),
         0},
        {"a join starts from one card",
         true,
         [](MessageListInputs& in) {
             auto values = std::make_shared<GroupListValues>(*in.group);
             values->events.joiningMeeting = true;
             // One card is named, yet both cards are expected to be reported, because the join
             // state belongs to the group's shared values.
             values->events.joiningMessageId = QStringLiteral("m150");
             in.group = values;
         },
         {},
         {},
         keysOf({"m70", "m150"}),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MessageListInputs inputs;
        inputs.messages = chat();
        inputs.currentUserId = kMe;
        inputs.highlightedId = QStringLiteral("m10");
        if (c.group)
            inputs.group = group;
        // A new model per case, so no case starts from rows left by another.
        MessageListModel kept;
        apply(kept, inputs);
        const Rows before = rowsOf(kept);

        c.change(inputs);
        // Clears the work of the first fill, which would otherwise count against the limit on rows
        // built.
        kept.resetChangeCounts();
        const Reported reported = applyWatched(kept, inputs);
        MessageListModel fresh;
        apply(fresh, inputs);
        const Rows after = rowsOf(fresh);

        // The oracle: the rows of a list built afresh, in the same order.
        EXPECT_EQ(orderOf(kept), orderOf(fresh));
        EXPECT_TRUE(rowsOf(kept) == after);
        // What differs from before is what was reported.
        std::set<QString> differ;
        // Only keys present both before and after are compared; a key found on one side is an
        // insertion or a removal.
        for (const auto& [key, row] : after) {
            const auto it = before.find(key);
            if (it != before.end() && !(it->second == row))
                differ.insert(key);
        }
        // Group cases are left out because the cards are reported there with a limit of 0 rows
        // built: a change in the group's values reaches them without a new row, so comparing rows
        // cannot predict the report.
        if (!c.group) {
            EXPECT_EQ(reported.changed, differ);
        }
        EXPECT_EQ(reported.inserted, c.inserted);
        std::set<QString> removed = c.removed;
        // The marker is expanded from the rows really shown before, so images folded into an album
        // row are not expected as removals of their own.
        if (removed.count(QStringLiteral("*"))) {
            removed.clear();
            for (const auto& [key, row] : before)
                removed.insert(key);
        }
        EXPECT_EQ(reported.removed, removed);
        EXPECT_EQ(reported.changed, c.changed);
        EXPECT_EQ(reported.resets, 0);
        // Tests whether a limit is set, not its value, so a limit of 0 is enforced too.
        if (c.mostRowsBuilt) {
            EXPECT_LE(kept.changes().rowsBuilt, *c.mostRowsBuilt);
        }
        // The id index finds every message after the change.
        for (const ChatMessage& m : inputs.messages)
            EXPECT_EQ(kept.positionOfMessage(m->id), fresh.positionOfMessage(m->id)) << m->id.toStdString();
    }
}

}  // namespace
}  // namespace quillo
