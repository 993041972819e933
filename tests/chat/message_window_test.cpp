// The open chat's window of messages: its arrivals through the key filter
// end exactly as the merge's full walk does, its word on each change says
// "only grew" for appends alone, and the filter denies no listed key and is
// built once per change of the list, not once per arrival. Pages, changes
// of one message, read receipts, send states, money statuses and the latest
// page found through the window's positions end exactly as the full walks
// do, row by row, and keep the positions without building them again.
#include "lib/chat/chat_incoming_merge.h"
#include "lib/chat/chat_live_updates.h"
#include "lib/chat/chat_message_lists.h"
#include "lib/chat/message_window.h"
#include "lib/models/message_list_rules.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

using namespace quillo;

namespace {

const QString kChat = QStringLiteral("c1");
const QString kMe = QStringLiteral("me");
const QString kPeer = QStringLiteral("peer");
// A fixed moment, so that times and orders come out the same on any run. The helpers derive their
// creation times from it.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000).toLocalTime();

// The client id is "c-" plus the id, so m4 can also be found as "c-m4"; several tests rely on
// that. The default sender is the peer, and isMine is not set here even when kMe is passed.
ChatMessage listed(const QString& id, qint64 seq, const QString& sender = kPeer)
{
    ChatMessage::Fields f;
    f.id = id;
    f.clientId = QStringLiteral("c-") + id;
    f.seq = seq;
    f.senderId = sender;
    f.senderName = QStringLiteral("Name of ") + sender;
    f.content = QStringLiteral("text ") + id;
    // One second per number keeps the order by time equal to the order by seq: number 1 lies 599
    // seconds before kNow, number 30 lies 570 before it, and numbers above 600 come after it.
    f.createdAt = kNow.addSecs(-600 + seq);
    return ChatMessage(std::move(f));
}

// An own message still pending under its client id.
ChatMessage pending(const QString& clientId)
{
    // As long as a message is unsent its id is the client id and it has no seq. Created one second
    // before kNow, it is covered by a receipt at kNow.
    ChatMessage::Fields f;
    f.id = clientId;
    f.clientId = clientId;
    f.senderId = kMe;
    f.isMine = true;
    f.sendState = MessageSendState::Sending;
    f.content = QStringLiteral("hi");
    f.createdAt = kNow.addSecs(-1);
    return ChatMessage(std::move(f));
}

// An empty id, an empty client id or a seq of 0 leaves that key out altogether, so delivered({},
// "early", 0) describes a copy that has neither a server id nor a number.
QJsonObject delivered(const QString& id, const QString& clientId, qint64 seq, const QString& sender = kPeer)
{
    QJsonObject m{{"conversationId", kChat}, {"senderId", sender}, {"content", "hi"}, {"type", "TEXT"}};
    if (!id.isEmpty())
        m.insert(QStringLiteral("id"), id);
    if (!clientId.isEmpty())
        m.insert(QStringLiteral("clientId"), clientId);
    if (seq > 0)
        m.insert(QStringLiteral("seq"), seq);
    return m;
}

// There is no client id and no sender, so the id is the one key by which a repeated event can be
// recognised.
QJsonObject systemEvent(const QString& id, qint64 seq)
{
    return QJsonObject{
        {"conversationId", kChat}, {"id", id},
        {"type", "SYSTEM"},        {"seq", seq},
        {"content", "joined"},     {"metadata", QJsonObject{{"kind", "member_joined"}, {"actorId", kPeer}}}};
}

QList<ChatMessage> history(int count)
{
    QList<ChatMessage> list;
    for (int i = 1; i <= count; ++i)
        list << listed(QStringLiteral("m%1").arg(i), i);
    return list;
}

// Whether `after` begins with the very records of `before`.
bool beginsWith(const QList<ChatMessage>& after, const QList<ChatMessage>& before)
{
    // Records are compared by shared data, not by value: a row rebuilt with equal content counts
    // as changed. An empty `before` is the beginning of any list.
    if (after.size() < before.size())
        return false;
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (!after[i].sharesDataWith(before[i]))
            return false;
    }
    return true;
}

TEST(MessageWindowTest, ArrivalsThroughTheFilterEndAsTheFullWalkDoes)
{
    struct Case {
        const char* what;
        QList<ChatMessage> start;
        QList<QJsonObject> arrivals;
        // Whether every arrival only appends (the word then says so).
        bool appendsOnly;
    };
    // The unnumbered message stands between m1 and m2, so the list is out of order from the start
    // and an arrival cannot simply be appended.
    QList<ChatMessage> withPendingInside = history(3);
    withPendingInside.insert(1, pending(QStringLiteral("k0")));
    const Case cases[] = {
        {"new messages in order",
         history(40),
         {delivered("n1", "kn1", 41), delivered("n2", "kn2", 42), delivered("n3", "kn3", 43, kMe)},
         true},
        {"the echo of an own send replaces its pending copy",
         history(5) << pending(QStringLiteral("k1")),
         {delivered("s1", "k1", 6, kMe)},
         false},
        {"an echo found by its server id", history(5), {delivered("m3", "other-key", 3)}, false},
        {"a number below the last re-orders", history(5), {delivered("late", "kl", 2)}, false},
        {"no number: appended as it is", history(5), {delivered("ns", "kns", 0)}, true},
        {"the same message twice", history(5), {delivered("d1", "kd", 6), delivered("d1", "kd", 6)}, false},
        {"a system event once per id", history(5), {systemEvent("e1", 6), systemEvent("e1", 6)}, false},
        {"a list out of order is ordered", withPendingInside, {delivered("n1", "kn1", 9)}, false},
        {"another chat's message changes nothing",
         history(5),
         {QJsonObject{{"conversationId", "other"}, {"id", "x"}, {"clientId", "kx"}, {"seq", 9}}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MessageWindow window;
        window = c.start;
        // The plain list goes through the full walk with the same payloads, and its result serves
        // as the expected one.
        QList<ChatMessage> walked = c.start;
        bool everyStepGrew = true;
        for (const QJsonObject& payload : c.arrivals) {
            const QList<ChatMessage> before = window.list();
            // The word has to be taken before the arrival, since growth is asked about relative to
            // an earlier state.
            const ListRevision word = window.revision();
            window.mergeIncoming(kChat, payload, kMe, kNow);
            walked = mergeIncomingMessage(kChat, walked, payload, kMe, kNow);
            // The lists are compared after each arrival, and a difference ends the test there,
            // because later steps would just carry the first mistake along.
            ASSERT_EQ(window.list(), walked);
            const bool grew = window.revision().onlyGrewSince(word);
            // A claim of growth must be true: the old rows have to be there untouched. The
            // opposite mistake, failing to claim growth that took place, is caught by the check
            // per case at the end.
            if (grew) {
                EXPECT_TRUE(beginsWith(window.list(), before)) << "the word never claims growth wrongly";
            }
            // An arrival that changes nothing keeps this true, because a word also covers itself.
            // That is why the case of another chat's message expects true although nothing is
            // appended.
            everyStepGrew = everyStepGrew && grew;
        }
        EXPECT_EQ(everyStepGrew, c.appendsOnly);
    }
}

TEST(MessageWindowTest, TheWordSaysGrewOnlyForAppendsAndStaysForNoChange)
{
    // Same means that the word itself stays equal. Changed also covers storing an identical list,
    // since an assignment is not compared with what was there.
    enum class Word { Grew, Changed, Same };
    struct Case {
        const char* what;
        std::function<void(MessageWindow&)> change;
        Word word;
    };
    const Case cases[] = {
        {"a new message", [](MessageWindow& w) { w.mergeIncoming(kChat, delivered("n", "kn", 11), kMe, kNow); },
         Word::Grew},
        {"an early copy", [](MessageWindow& w) { w.appendPreview(kChat, delivered({}, "early", 0), kMe, kNow); },
         Word::Grew},
        {"an early copy already listed",
         [](MessageWindow& w) { w.appendPreview(kChat, delivered({}, "c-m4", 0), kMe, kNow); }, Word::Same},
        {"another chat's message",
         [](MessageWindow& w) { w.mergeIncoming(QStringLiteral("c2"), delivered("n", "kn", 11), kMe, kNow); },
         Word::Same},
        {"a listed message refreshed",
         [](MessageWindow& w) { w.mergeIncoming(kChat, delivered("m4", "c-m4", 4), kMe, kNow); }, Word::Changed},
        {"a list stored", [](MessageWindow& w) { w = history(10); }, Word::Changed},
        {"the same list stored again", [](MessageWindow& w) { w = w.list(); }, Word::Changed},
        {"cleared", [](MessageWindow& w) { w.clear(); }, Word::Changed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MessageWindow window;
        window = history(10);
        const ListRevision before = window.revision();
        c.change(window);
        const ListRevision after = window.revision();
        EXPECT_EQ(after == before, c.word == Word::Same);
        // True for Same as well as for Grew: with no change at all, the earlier rows are certainly
        // still in place.
        EXPECT_EQ(after.onlyGrewSince(before), c.word != Word::Changed);
    }

    // Growth adds up over several arrivals; one change ends it for every
    // earlier word, and another window's word never counts.
    MessageWindow window;
    window = history(3);
    const ListRevision first = window.revision();
    window.mergeIncoming(kChat, delivered("n1", "k1", 4), kMe, kNow);
    window.mergeIncoming(kChat, delivered("n2", "k2", 5), kMe, kNow);
    // The word was taken at three messages, and two appends later it still holds, so a reader may
    // skip several arrivals and then handle the new rows together.
    EXPECT_TRUE(window.revision().onlyGrewSince(first));
    EXPECT_FALSE(first.onlyGrewSince(window.revision())) << "an older word does not cover a newer one";
    MessageWindow other;
    // The other window holds an equal list, but a word belongs to the window that gave it, so
    // equal content does not make the two comparable.
    other = window.list();
    EXPECT_FALSE(other.revision().onlyGrewSince(first));
    // n1 is listed by now, so this arrival refreshes its row instead of adding one. That ends the
    // growth for the word taken at the start, even though appends came in between.
    window.mergeIncoming(kChat, delivered("n1", "k1", 4), kMe, kNow);
    EXPECT_FALSE(window.revision().onlyGrewSince(first));
    EXPECT_FALSE(ListRevision().onlyGrewSince(ListRevision())) << "no word says nothing";
}

TEST(MessageWindowTest, TheFilterDeniesNoListedKeyAndIsBuiltOncePerChange)
{
    MessageKeyFilter filter;
    filter.reset(20'000);
    const QList<ChatMessage> list = history(20'000);
    for (const ChatMessage& m : list)
        filter.add(m.listKeys());
    EXPECT_EQ(filter.count(), 20'000);
    EXPECT_TRUE(filter.order().inOrder());
    int allowedUnlisted = 0;
    for (const ChatMessage& m : list) {
        // A listed key must never be denied: a denial means "not in the list", and an arrival
        // would then be appended beside its own copy. Wrongly allowing a key costs no more than a
        // search that finds nothing.
        ASSERT_TRUE(filter.mayHoldId(m.listKeys().idHash));
        ASSERT_TRUE(filter.mayHoldClientKey(m.listKeys().clientKeyHash));
        // Adding "-new" to a listed id gives a key that was not put into the filter, so each pass
        // counted here is a false one. Up to 1,999 of the 20,000 are accepted.
        const ChatMessage::ListKeys stranger = listed(m->id + QStringLiteral("-new"), 1).listKeys();
        allowedUnlisted += filter.mayHoldId(stranger.idHash) ? 1 : 0;
    }
    EXPECT_LT(allowedUnlisted, 20'000 / 10) << "a key never added passes only now and then";
    EXPECT_TRUE(MessageKeyFilter().mayHoldId(1)) << "an empty filter knows nothing, so it denies nothing";

    MessageWindow window;
    window = history(500);
    // The numbers 501 to 550 follow straight on from the stored 500, so all fifty arrivals are
    // plain appends and the list ends at 550.
    for (int i = 0; i < 50; ++i)
        window.mergeIncoming(kChat, delivered(QStringLiteral("n%1").arg(i), QStringLiteral("k%1").arg(i), 501 + i), kMe,
                             kNow);
    EXPECT_EQ(window.size(), 550);
    EXPECT_EQ(window.keyFilterBuilds(), 1) << "the second arrival builds it, the others extend it";

    // After another change the first arrival walks, the second builds; a
    // change between every two arrivals builds nothing.
    for (int i = 0; i < 3; ++i) {
        // Storing the window's own list still counts as a change and makes the filter stale. With
        // one arrival after each store, building it would not pay off, so the arrival walks the
        // list.
        window = window.list();
        window.mergeIncoming(kChat, delivered(QStringLiteral("w%1").arg(i), QStringLiteral("kw%1").arg(i), 600 + i),
                             kMe, kNow);
    }
    EXPECT_EQ(window.keyFilterBuilds(), 1);
    window.mergeIncoming(kChat, delivered("after", "ka", 610), kMe, kNow);
    EXPECT_EQ(window.keyFilterBuilds(), 2) << "a stored list is read afresh";
    // This is the eighth arrival of the first loop once more: i = 7 gave n7, k7 and the number 501
    // + 7 = 508. The count stays at 554, which is 550 plus the three w messages and "after".
    window.mergeIncoming(kChat, delivered("n7", "k7", 508), kMe, kNow);
    EXPECT_EQ(window.size(), 554) << "a listed message found although the filter was extended";
    EXPECT_EQ(window.keyFilterBuilds(), 2);
}

// Messages numbered `from` to `to` (ids "m<seq>"), in that order.
QList<ChatMessage> numbered(qint64 from, qint64 to)
{
    QList<ChatMessage> list;
    // The direction follows from the bounds: numbered(1, 5) counts up, numbered(99, 80) counts
    // down for a page out of order, and equal bounds give one message.
    for (qint64 seq = from; from <= to ? seq <= to : seq >= to; seq += from <= to ? 1 : -1)
        list << listed(QStringLiteral("m%1").arg(seq), seq);
    return list;
}

QJsonObject reaction(const QString& id, const QString& emoji)
{
    return QJsonObject{{"conversationId", kChat},
                       {"messageId", id},
                       {"reactions", QJsonArray{QJsonObject{{"emoji", emoji}, {"count", 1}}}},
                       {"reactedBy", QJsonArray{QJsonObject{{"userId", kMe}, {"emoji", emoji}}}}};
}

// An empty id leaves the message to be found by its client id; with both given, a test can make
// them name two different rows.
QJsonObject edit(const QString& id, const QString& clientId, const QString& content)
{
    QJsonObject m{{"conversationId", kChat}, {"content", content}};
    if (!id.isEmpty())
        m.insert(QStringLiteral("id"), id);
    if (!clientId.isEmpty())
        m.insert(QStringLiteral("clientId"), clientId);
    return QJsonObject{{"message", m}};
}

QJsonObject deletion(const QString& id)
{
    return QJsonObject{{"conversationId", kChat}, {"messageId", id}};
}

// One step on both the window (as the chat session takes it) and a plain
// list (through the full walks).
struct Step {
    // Latest: the latest page; Receipt: the peer read up to `at`; Send: an
    // own pending message appended; OwnState: the direct chat's send state
    // change of the own message with `clientId`; AnyState: the group chat's
    // sent state of the first message with `clientId`.
    enum class Kind {
        // Goes through mergePage, for older or newer pages, as opposed to the latest page, which
        // has a merge of its own.
        Page,
        Reaction,
        Edit,
        Delete,
        // A live message, merged into the window through its filter and into the plain list by the
        // full walk.
        Arrival,
        Latest,
        Receipt,
        Send,
        OwnState,
        AnyState,
        // Names its message by the message's own id, whereas a red packet's status names the id
        // held in the metadata.
        Transfer,
        RedPacket
    };
    Kind kind;
    // Read by Page and Latest as a whole, and by Send for its first message alone, so a Send step
    // needs at least one message here.
    QList<ChatMessage> page{};
    QJsonObject payload{};
    QDateTime at{};
    QString clientId{};
    MessageSendState state = MessageSendState::Sent;
    // Used by OwnState alone; AnyState changes the state and leaves the id as it is.
    std::optional<QString> serverId{};
};

// The window and the plain list take the same step side by side and must agree afterwards. The
// plain list knows no positions, so it shows what a search through all rows would have done.
void apply(const Step& step, MessageWindow& window, QList<ChatMessage>& walked)
{
    switch (step.kind) {
    case Step::Kind::Page:
        window.mergePage(step.page);
        walked = mergeMessagesWithoutDuplicates(walked, step.page);
        return;
    case Step::Kind::Arrival:
        window.mergeIncoming(kChat, step.payload, kMe, kNow);
        walked = mergeIncomingMessage(kChat, walked, step.payload, kMe, kNow);
        return;
    case Step::Kind::Reaction: {
        // The positions are asked for before the change is worked out and handed on as they are.
        // They can be missing, as on the first look after the list was stored, and then the row is
        // searched for by walking.
        const MessagePositions* positions = window.positions();
        const MessageChange change = reactionsChange(kChat, window, step.payload, kMe, positions);
        // This runs whether or not a message was found, as for the reaction to "missing", so
        // replaceAt also has to take a change that names no row.
        window.replaceAt(change.at, change.message);
        walked = applyReactionsUpdate(kChat, walked, step.payload, kMe);
        return;
    }
    case Step::Kind::Edit: {
        const MessagePositions* positions = window.positions();
        const MessageChange change = messageEditedChange(kChat, window, step.payload, kNow, positions);
        window.replaceAt(change.at, change.message);
        walked = applyMessageEdited(kChat, walked, step.payload, kNow);
        return;
    }
    case Step::Kind::Delete: {
        const MessagePositions* positions = window.positions();
        const MessageChange change = messageDeletedChange(kChat, window, step.payload, positions);
        window.replaceAt(change.at, change.message);
        walked = applyMessageUpdate(kChat, walked, step.payload);
        return;
    }
    case Step::Kind::Transfer:
    case Step::Kind::RedPacket: {
        const bool transfer = step.kind == Step::Kind::Transfer;
        const MessagePositions* positions = window.positions();
        // One event can touch several rows, for example two red packet messages that share a
        // packet id, so a list of changes comes back instead of one.
        const std::vector<MessageChange> changes = transfer
                                                       ? transferStatusChanges(kChat, window, step.payload, positions)
                                                       : redPacketStatusChanges(kChat, window, step.payload, positions);
        // The changes were worked out together before the first is applied. Replacing a record
        // shifts no row, so the later places are still right.
        for (const MessageChange& change : changes)
            window.replaceAt(change.at, change.message);
        walked = transfer ? applyTransferStatus(kChat, walked, step.payload)
                          : applyRedPacketStatus(kChat, walked, step.payload);
        return;
    }
    case Step::Kind::Latest:
        window.mergeLatest(step.page);
        walked = mergeLatestPage(walked, step.page);
        return;
    case Step::Kind::Receipt:
        window.markSeenUpTo(step.at);
        walked = applyReadReceipt(walked, step.at);
        return;
    case Step::Kind::Send:
        window.append(step.page.constFirst());
        walked.append(step.page.constFirst());
        return;
    case Step::Kind::OwnState: {
        const MessagePositions* positions = window.positions();
        const MessageChange change = sendStateChange(window, step.clientId, step.state, step.serverId, positions);
        window.replaceAt(change.at, change.message);
        walked = setStateByClientId(walked, step.clientId, step.state, step.serverId);
        return;
    }
    case Step::Kind::AnyState: {
        const MessagePositions* positions = window.positions();
        ChatMessage::Changes changes;
        changes.sendState = step.state;
        // A negative result means that the client id is not listed, and then nothing is touched,
        // just as the walk below ends without a match.
        if (const int at = indexOfClientId(window, step.clientId, positions); at >= 0)
            window.replaceAt(at, window.at(at).copyWith(changes));
        // The group chat's walk as it stood: the first message with that client id.
        for (qsizetype i = 0; i < walked.size(); ++i) {
            if (walked.at(i)->clientId == step.clientId) {
                walked[i] = walked.at(i).copyWith(changes);
                // A second message with the same client id must keep its state, because the group
                // chat changes the first match alone.
                break;
            }
        }
        return;
    }
    }
}

// The rows whose record a step replaced (the list kept its length).
std::vector<qsizetype> replacedRows(const QList<ChatMessage>& before, const QList<ChatMessage>& after)
{
    // Two lists can be equal although one of them swapped records for equal copies. Comparing the
    // shared data shows such needless replacements.
    std::vector<qsizetype> rows;
    for (qsizetype i = 0; i < before.size() && i < after.size(); ++i) {
        if (!after.at(i).sharesDataWith(before.at(i)))
            rows.push_back(i);
    }
    return rows;
}

Step page(QList<ChatMessage> messages)
{
    return Step{Step::Kind::Page, std::move(messages)};
}
// Fits the kinds that read nothing but the payload: live events and arrivals. The page stays
// empty.
Step live(Step::Kind kind, QJsonObject payload)
{
    return Step{kind, {}, std::move(payload)};
}

TEST(MessageWindowTest, PagesAndChangesByPositionEndAsTheFullWalksDo)
{
    using K = Step::Kind;
    // The upload has no number and stands behind m110, so newer pages have to be merged around it.
    QList<ChatMessage> pendingAtEnd = numbered(100, 110);
    pendingAtEnd << pending(QStringLiteral("up1"));
    // m102 lies inside the starting list of 100 to 120, so this page looks purely older until its
    // last message.
    QList<ChatMessage> withDuplicate = numbered(90, 94);
    withDuplicate << listed(QStringLiteral("m102"), 102);
    QList<ChatMessage> clientKeyTwin = numbered(90, 92);
    // The id and the number are new, but the sender and the client id are those of m105. A merge
    // that compared ids alone would list that message twice.
    ChatMessage::Fields twin = listed(QStringLiteral("other-id"), 93).fields();
    twin.clientId = QStringLiteral("c-m105");
    clientKeyTwin << ChatMessage(twin);
    // m97 ends the first run and starts the second, so the repeat lies within the page itself and
    // not between page and list.
    QList<ChatMessage> twiceInPage = numbered(95, 97);
    twiceInPage << numbered(97, 99);
    QList<ChatMessage> unnumbered = numbered(96, 98);
    // listed() sets a seq even when it is 0, so the number has to be removed explicitly to get a
    // message without one.
    ChatMessage::Fields loose = listed(QStringLiteral("loose"), 0).fields();
    loose.seq = std::nullopt;
    unnumbered.prepend(ChatMessage(loose));

    struct Case {
        const char* what;
        QList<ChatMessage> start;
        QList<Step> steps;
    };
    // The cases share one shape: a start and the steps on it. In the one with "c-m95", the edit's
    // id names m108 while its client id names m95, so both ways must give the same key priority.
    const Case cases[] = {
        {"older pages, then changes in the middle",
         numbered(100, 200),
         {page(numbered(50, 99)), page(numbered(1, 49)), live(K::Reaction, reaction("m120", "👍")),
          live(K::Edit, edit("m30", {}, "edited")), live(K::Delete, deletion("m7")),
          live(K::Reaction, reaction("m7", "🎉")), live(K::Reaction, reaction("missing", "👍"))}},
        {"an older page holding a listed message by id", numbered(100, 120), {page(withDuplicate)}},
        {"an older page holding a listed sender and client id", numbered(100, 120), {page(clientKeyTwin)}},
        {"an older page out of order", numbered(100, 120), {page(numbered(99, 80))}},
        {"a page holding one message twice", numbered(100, 120), {page(twiceInPage)}},
        {"a page with an unnumbered message", numbered(100, 120), {page(unnumbered)}},
        {"a page overlapping the list", numbered(100, 120), {page(numbered(95, 105))}},
        {"a page already listed", numbered(100, 120), {page(numbered(105, 110))}},
        {"a page inside a gap", numbered(100, 120) << numbered(140, 150), {page(numbered(121, 130))}},
        {"newer pages, then an arrival and its change",
         numbered(100, 120),
         {page(numbered(121, 170)), page(numbered(171, 180)), live(K::Arrival, delivered("n1", "kn1", 181)),
          live(K::Reaction, reaction("n1", "👍")), live(K::Edit, edit({}, "kn1", "by client id")),
          live(K::Reaction, reaction("m150", "👍"))}},
        {"an own upload still sending at the end",
         pendingAtEnd,
         {page(numbered(90, 99)), page(numbered(111, 115)), live(K::Reaction, reaction("m95", "👍"))}},
        {"an edit found by client id before its id",
         numbered(100, 110),
         {page(numbered(90, 99)), live(K::Edit, edit("m108", "c-m95", "first by client id"))}},
        {"an empty list", {}, {page(numbered(1, 5)), page(numbered(6, 8))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MessageWindow window;
        window = c.start;
        QList<ChatMessage> walked = c.start;
        for (qsizetype i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            apply(c.steps[i], window, walked);
            // Checked after each step and fatal on a difference, with the case and the step number
            // in the trace, so a failure points at the step that caused it.
            ASSERT_EQ(window.list(), walked);
        }
    }
}

TEST(MessageWindowTest, PagesAtEitherEndAndChangesByIdKeepThePositions)
{
    MessageWindow window;
    window = numbered(50'001, 100'000);
    QList<ChatMessage> walked = window.list();
    // The first page builds the positions; the pages and changes after it
    // find their places through them.
    for (qint64 top = 50'000; top > 49'000; top -= 50)
        apply(page(numbered(top - 49, top)), window, walked);
    // Twenty pages of 50 went in at the front, from 50,000 down to 49,001. Prepending shifts
    // 50,000 rows by 50 each time, yet the positions must not be built again for it.
    EXPECT_EQ(window.positionBuilds(), 1);
    for (int i = 0; i < 20; ++i) {
        // The ids run from m49100 to m87100, so the changes hit a row from the prepended pages as
        // well as rows that were there at the start.
        const QString id = QStringLiteral("m%1").arg(49'100 + i * 2'000);
        apply(live(Step::Kind::Reaction, reaction(id, "👍")), window, walked);
        apply(live(Step::Kind::Edit, edit(id, {}, QStringLiteral("edit %1").arg(i))), window, walked);
    }
    apply(live(Step::Kind::Arrival, delivered("n1", "kn1", 100'001)), window, walked);
    apply(page(numbered(100'002, 100'050)), window, walked);
    apply(live(Step::Kind::Delete, deletion("n1")), window, walked);
    EXPECT_EQ(window.positionBuilds(), 1) << "no change above needed a walk of the list";
    EXPECT_EQ(window.list(), walked);
    // 50,000 at the start, 1,000 from the older pages, one arrival and 49 from the newer page.
    EXPECT_EQ(window.size(), 51'050);
    // The messages 49,001 to 100,000 fill the first 51,000 rows, so n1 is at index 51,000. A
    // deletion marks its row and does not remove it.
    EXPECT_TRUE(window.list().at(51'000)->isDeleted);

    // A change that moves a message in the order leaves them to be built
    // afresh, and the first look after it walks instead.
    apply(live(Step::Kind::Arrival, delivered("late", "kl", 3)), window, walked);
    apply(live(Step::Kind::Reaction, reaction("m49100", "🎉")), window, walked);
    EXPECT_EQ(window.positionBuilds(), 1);
    // The second look since the order changed: now the positions pay off and are built, while the
    // look before it walked.
    apply(live(Step::Kind::Reaction, reaction("m49102", "🎉")), window, walked);
    EXPECT_EQ(window.positionBuilds(), 2);
    EXPECT_EQ(window.list(), walked);
    // A list out of order (an own text still pending at its end) takes the
    // full merge without building them.
    MessageWindow unordered;
    unordered = numbered(100, 120) << pending(QStringLiteral("k1"));
    QList<ChatMessage> unorderedWalked = unordered.list();
    apply(page(numbered(80, 99)), unordered, unorderedWalked);
    EXPECT_EQ(unordered.list(), unorderedWalked);
    // Zero builds also means that the window noticed the missing order by itself and did not try
    // to find places in it.
    EXPECT_EQ(unordered.positionBuilds(), 0);

    // Many changes of the same few messages keep the positions small: they
    // are built afresh now and then instead of growing with every change.
    MessageWindow busy;
    busy = numbered(1, 10);
    QList<ChatMessage> busyWalked = busy.list();
    for (int i = 0; i < 20'000; ++i)
        apply(live(Step::Kind::Reaction, reaction(QStringLiteral("m%1").arg(1 + i % 10), i % 2 ? "a" : "b")), busy,
              busyWalked);
    EXPECT_EQ(busy.list(), busyWalked);
    // The pointer is used in the next check, so a null has to end the test here.
    ASSERT_NE(busy.positions(), nullptr);
    // For ten messages the bound is 2 * (40 + 4096) = 8,272 entries, far fewer than 20,000 changes
    // would leave if each one added an entry for good.
    EXPECT_LE(busy.positions()->entries(), 2 * (4 * 10 + 4096));
    // At least two builds show that the clearing out really took place, and at most ten that it
    // stays rare over 20,000 changes.
    EXPECT_GE(busy.positionBuilds(), 2);
    EXPECT_LE(busy.positionBuilds(), 10);
}

// An own message the server numbered, in `state`.
ChatMessage own(const QString& id, qint64 seq, MessageSendState state)
{
    ChatMessage::Fields f = listed(id, seq, kMe).fields();
    // listed() does not derive ownership from the sender, so it is set here; otherwise receipts
    // and send states would take this for a peer's message.
    f.isMine = true;
    f.sendState = state;
    return ChatMessage(std::move(f));
}

// An own upload still sending, created at `at`.
ChatMessage pendingMedia(const QString& clientId, const QDateTime& at)
{
    ChatMessage::Fields f = pending(clientId).fields();
    f.type = QStringLiteral("IMAGE");
    f.createdAt = at;
    return ChatMessage(std::move(f));
}

// The time listed() gives the message numbered `seq`.
QDateTime timeOf(qint64 seq)
{
    // This has to stay the same formula as in listed(), since the receipt tests aim at exact
    // times: timeOf(15) must equal the creation time of m15 to test the boundary.
    return kNow.addSecs(-600 + seq);
}

Step latest(QList<ChatMessage> messages)
{
    return Step{Step::Kind::Latest, std::move(messages)};
}
Step receipt(const QDateTime& at)
{
    Step step{Step::Kind::Receipt};
    step.at = at;
    return step;
}
Step send(const ChatMessage& message)
{
    return Step{Step::Kind::Send, {message}};
}
Step sendState(Step::Kind kind, const QString& clientId, MessageSendState state,
               std::optional<QString> serverId = std::nullopt)
{
    Step step{kind};
    step.clientId = clientId;
    step.state = state;
    step.serverId = std::move(serverId);
    return step;
}

// A transfer or red packet numbered `seq` with this metadata.
ChatMessage card(const QString& id, qint64 seq, const QString& type, const QJsonObject& metadata)
{
    ChatMessage::Fields f = listed(id, seq).fields();
    f.type = type;
    f.setMetadata(metadata);
    return ChatMessage(std::move(f));
}

QJsonObject transferEvent(const QString& id, const QString& status)
{
    return QJsonObject{{"conversationId", kChat}, {"messageId", id}, {"status", status}};
}

QJsonObject redPacketEvent(const QString& redPacketId, const QString& status, const QString& chat = kChat)
{
    return QJsonObject{{"conversationId", chat}, {"redPacketId", redPacketId}, {"status", status}};
}

TEST(MessageWindowTest, ReceiptsSendStatesAndLatestPagesEndAsTheFullWalksDo)
{
    using K = Step::Kind;
    using S = MessageSendState;
    // Own messages in every state among the peer's.
    QList<ChatMessage> mixed;
    // The order of the branches decides where rules overlap: 15 and 30 become Delivered, not Sent.
    // The numbers 7, 11 and 13 hold one Failed, one Seen and one Sending, and those left over are
    // the peer's.
    for (qint64 seq = 1; seq <= 30; ++seq) {
        const QString id = QStringLiteral("m%1").arg(seq);
        if (seq == 7)
            mixed << own(id, seq, S::Failed);
        else if (seq == 11)
            mixed << own(id, seq, S::Seen);
        else if (seq == 13)
            mixed << own(id, seq, S::Sending);
        else if (seq % 5 == 0)
            mixed << own(id, seq, S::Delivered);
        else if (seq % 3 == 0)
            mixed << own(id, seq, S::Sent);
        else
            mixed << listed(id, seq);
    }
    QList<ChatMessage> timeless = numbered(1, 5);
    ChatMessage::Fields noTime = own(QStringLiteral("t"), 6, S::Sent).fields();
    // An invalid time cannot be later than the receipt's, so even a receipt older than the whole
    // list must treat this message as the walk does.
    noTime.createdAt = QDateTime();
    timeless << ChatMessage(noTime) << numbered(7, 9);
    // A peer's message holding the client id of a later own send.
    QList<ChatMessage> sharedClientId = numbered(1, 5);
    ChatMessage::Fields theirs = listed(QStringLiteral("theirs"), 6).fields();
    theirs.clientId = QStringLiteral("k1");
    // Two rows now answer to k1. The direct chat has to skip the peer's row and change the pending
    // one, while the group chat takes the peer's because it comes first.
    sharedClientId << ChatMessage(theirs) << pending(QStringLiteral("k1"));
    QList<ChatMessage> emptyClientId = numbered(1, 3);
    ChatMessage::Fields blank = own(QStringLiteral("b"), 4, S::Sending).fields();
    // The client id is present but empty, so looking it up must find this row and not treat an
    // empty key as no key at all.
    blank.clientId = QString();
    emptyClientId << ChatMessage(blank);
    // The server's copy of an own message listed under another id.
    ChatMessage::Fields serverCopy = own(QStringLiteral("srv-30"), 30, S::Sent).fields();
    // The ids srv-30 and m30 differ, so just the sender and the client id tie this copy to the
    // listed message it has to replace.
    serverCopy.clientId = QStringLiteral("c-m30");
    QList<ChatMessage> ownAt30 = numbered(1, 29);
    ownAt30 << own(QStringLiteral("m30"), 30, S::Sending);
    // Numbers 21 to 39 are missing, so a latest page of 25 to 35 belongs in the middle of the list
    // and not at its end.
    QList<ChatMessage> gap = numbered(1, 20) << numbered(40, 50);
    QList<ChatMessage> mediaAtEnd = numbered(1, 20);
    mediaAtEnd << pendingMedia(QStringLiteral("u1"), timeOf(30)) << pendingMedia(QStringLiteral("u2"), timeOf(31));
    QList<ChatMessage> mediaOutOfTime = numbered(1, 20);
    // The later upload stands first here. Sorting by time would swap the two, and the walk shows
    // which order must come out.
    mediaOutOfTime << pendingMedia(QStringLiteral("u1"), timeOf(31)) << pendingMedia(QStringLiteral("u2"), timeOf(30));
    QList<ChatMessage> farUp{listed(QStringLiteral("m3"), 3)};
    farUp << numbered(25, 35);
    QList<ChatMessage> sameIdTwice{listed(QStringLiteral("d"), 41), listed(QStringLiteral("d"), 42)};
    QList<ChatMessage> withLoose = numbered(28, 29);
    ChatMessage::Fields loose = listed(QStringLiteral("loose"), 0).fields();
    loose.seq = std::nullopt;
    withLoose << ChatMessage(loose);
    // The odd numbers from 29 to 35 are own and unread. The list already holds 1 to 30, so some of
    // them replace rows and others are new, and the later receipts have to find both kinds.
    QList<ChatMessage> ownAwaiting;
    for (qint64 seq = 28; seq <= 36; ++seq)
        ownAwaiting << (seq % 2 ? own(QStringLiteral("m%1").arg(seq), seq, S::Sent)
                                : listed(QStringLiteral("m%1").arg(seq), seq));
    // The server renumbered an own message: the messages after its old
    // place move up by one, under the positions' older entries.
    QList<ChatMessage> ownTail = numbered(1, 29);
    for (qint64 seq = 30; seq <= 50; ++seq)
        ownTail << own(QStringLiteral("m%1").arg(seq), seq, S::Sent);
    // m30 moves from number 30 to 51 and so behind m50. m31 goes from row 30 to row 29, and a
    // receipt that trusted the old rows would mark the wrong messages.
    const QList<ChatMessage> renumbered{own(QStringLiteral("m30"), 51, S::Sent)};
    ChatMessage::Fields echoOfK1 = own(QStringLiteral("s1"), 11, S::Sent).fields();
    // Carries the client id of the pending send, so a latest page that brings this copy must
    // replace the pending row, not stand beside it.
    echoOfK1.clientId = QStringLiteral("k1");

    // Transfers and red packets among the messages, one transfer id twice.
    QList<ChatMessage> cards = numbered(1, 10);
    // The events have traps to tell apart: t1 is listed twice as a transfer, r1 and r2 share the
    // packet p, and the last card is a transfer whose own id and metadata both say p.
    cards << card(QStringLiteral("t1"), 11, QStringLiteral("TRANSFER"), {{"status", "PENDING"}})
          << card(QStringLiteral("r1"), 12, QStringLiteral("RED_PACKET"), {{"redPacketId", "p"}, {"status", "OPEN"}})
          << listed(QStringLiteral("m13"), 13)
          << card(QStringLiteral("r2"), 14, QStringLiteral("RED_PACKET"), {{"redPacketId", "p"}, {"status", "OPEN"}})
          << card(QStringLiteral("r3"), 15, QStringLiteral("RED_PACKET"), {{"redPacketId", "q"}, {"status", "OPEN"}})
          << card(QStringLiteral("t1"), 16, QStringLiteral("TRANSFER"), {{"status", "PENDING"}})
          << card(QStringLiteral("p"), 17, QStringLiteral("TRANSFER"), {{"redPacketId", "p"}, {"status", "OPEN"}});
    // This keeps the id t1 without the TRANSFER type, so a status for t1 now meets a plain message
    // too, and both ways must agree on what becomes of it.
    ChatMessage::Fields textNamedT1 = listed(QStringLiteral("t1"), 18).fields();
    cards << ChatMessage(textNamedT1);

    struct Case {
        const char* what;
        QList<ChatMessage> start;
        QList<Step> steps;
    };
    // Several cases repeat a step, such as the same receipt or the same status twice. The second
    // time, the rows replaced must again match the walk, so needless copies would show.
    const Case cases[] = {
        {"transfer and red packet statuses",
         cards,
         {live(K::Transfer, transferEvent("t1", "ACCEPTED")), live(K::Transfer, transferEvent("t1", "ACCEPTED")),
          live(K::RedPacket, redPacketEvent("p", "EMPTY")), live(K::Reaction, reaction("r3", "👍")),
          live(K::RedPacket, redPacketEvent("q", "EXPIRED")), live(K::RedPacket, redPacketEvent("q", "EXPIRED")),
          live(K::Transfer, transferEvent("missing", "ACCEPTED")),
          live(K::RedPacket, redPacketEvent("q", "OPEN", QStringLiteral("other chat"))),
          live(K::Transfer, transferEvent("p", "REFUNDED")), latest(numbered(19, 22)),
          live(K::RedPacket, redPacketEvent("q", "OPEN"))}},
        {"receipts over own messages in every state",
         mixed,
         {receipt(timeOf(10)), receipt(timeOf(10)), receipt(timeOf(4)), receipt(timeOf(20)), receipt(timeOf(1000))}},
        {"a receipt before every message", mixed, {receipt(timeOf(-1000))}},
        {"a receipt at the very time of a message", mixed, {receipt(timeOf(15))}},
        {"an own message without a time is seen by any receipt", timeless, {receipt(timeOf(-100))}},
        {"own messages changed after they were listed",
         mixed,
         {live(K::Reaction, reaction("m9", "👍")), live(K::Edit, edit("m12", {}, "edited")),
          live(K::Reaction, reaction("m9", "🎉")), receipt(timeOf(10)), receipt(timeOf(12)),
          live(K::Reaction, reaction("m12", "👍")), receipt(timeOf(12))}},
        {"an invalid receipt time", mixed, {receipt(QDateTime())}},
        {"a send, its acknowledgement with the server id, then the receipt",
         numbered(1, 10),
         {send(pending("k1")), sendState(K::OwnState, "k1", S::Sent, QStringLiteral("s1")), receipt(kNow),
          live(K::Reaction, reaction("s1", "👍")), latest(numbered(5, 10) << ChatMessage(echoOfK1)), receipt(kNow)}},
        {"a failed send stays failed",
         numbered(1, 10),
         {send(pending("k2")), sendState(K::OwnState, "k2", S::Failed), receipt(kNow)}},
        {"an empty server id keeps the id",
         numbered(1, 10),
         {send(pending("k3")), sendState(K::OwnState, "k3", S::Sent, QString()), receipt(kNow)}},
        {"the direct chat changes the own message, the group chat the first",
         sharedClientId,
         {sendState(K::OwnState, "k1", S::Sent, QStringLiteral("s1")), sendState(K::AnyState, "k1", S::Failed),
          receipt(kNow)}},
        {"an unknown client id changes nothing",
         numbered(1, 5),
         {sendState(K::OwnState, "nope", S::Sent), sendState(K::AnyState, "nope", S::Failed)}},
        {"an empty client id still finds its message",
         emptyClientId,
         {sendState(K::OwnState, "", S::Sent, QStringLiteral("s4")), sendState(K::AnyState, "", S::Failed)}},
        {"the latest page over its own copies", numbered(1, 40), {latest(numbered(26, 40)), receipt(kNow)}},
        {"the latest page past the list", numbered(1, 40), {latest(numbered(35, 55))}},
        {"the latest page inside a gap", gap, {latest(numbered(25, 35))}},
        {"the latest page holding a message far up", numbered(1, 40), {latest(farUp)}},
        {"a server copy found by sender and client id", ownAt30, {latest(numbered(25, 29) << ChatMessage(serverCopy))}},
        {"a page's number held by another listed message",
         numbered(1, 40),
         {latest(QList<ChatMessage>{listed(QStringLiteral("other"), 30)})}},
        {"own media still sending stays at the end", mediaAtEnd, {latest(numbered(15, 25)), latest(numbered(24, 30))}},
        {"own media listed out of time order keep their order", mediaOutOfTime, {latest(numbered(15, 25))}},
        {"the latest page out of order", numbered(1, 40), {latest(numbered(45, 35))}},
        {"one id twice in the page", numbered(1, 40), {latest(sameIdTwice)}},
        {"an unnumbered message in the page", numbered(1, 40), {latest(withLoose)}},
        {"a pending text before the page (the list out of order)",
         numbered(1, 10) << pending("k1"),
         {latest(numbered(8, 10) << ChatMessage(echoOfK1))}},
        {"own messages awaiting their read arrive with the page",
         numbered(1, 30),
         {latest(ownAwaiting), receipt(timeOf(31)), latest(numbered(35, 40)), receipt(timeOf(40))}},
        {"a latest page moving an own message later, then receipts",
         ownTail,
         {latest(renumbered), receipt(timeOf(30)), receipt(timeOf(31)), receipt(timeOf(45)), receipt(timeOf(51))}},
        {"an empty page", numbered(1, 5), {latest({})}},
        {"an empty list", {}, {latest(numbered(1, 5)), receipt(kNow), latest(numbered(4, 8))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MessageWindow window;
        window = c.start;
        QList<ChatMessage> walked = c.start;
        // The positions built first, as a chat that has been open a while has them.
        window.positions();
        // One look is not enough: the first after a stored list leaves the positions unbuilt and
        // the second builds them. The steps below then start from positions that can go stale.
        window.positions();
        for (qsizetype i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            // Both lists are kept as they were, because each side's replaced rows can be judged
            // only against its own records before the step.
            const QList<ChatMessage> windowBefore = window.list();
            const QList<ChatMessage> walkedBefore = walked;
            apply(c.steps[i], window, walked);
            ASSERT_EQ(window.list(), walked);
            // Rows can be matched by index only while the length is the same. A step that adds
            // messages is covered by the comparison of the lists above.
            if (window.size() == windowBefore.size()) {
                EXPECT_EQ(replacedRows(windowBefore, window.list()), replacedRows(walkedBefore, walked))
                    << "exactly the rows the walk changes";
            }
        }
    }
}

TEST(MessageWindowTest, ReceiptsSendsAndLatestPagesKeepThePositions)
{
    // A long chat whose older own messages were all read.
    QList<ChatMessage> start;
    for (qint64 seq = 1; seq <= 50'000; ++seq) {
        const QString id = QStringLiteral("m%1").arg(seq);
        // The odd numbers are own and already seen, so 25,000 own messages exist without one of
        // them awaiting a receipt.
        start << (seq % 2 ? own(id, seq, MessageSendState::Seen) : listed(id, seq));
    }
    MessageWindow window;
    window = start;
    QList<ChatMessage> walked = start;
    window.positions();
    // This second look is the one that builds, which brings the count below to 1.
    ASSERT_NE(window.positions(), nullptr);
    EXPECT_EQ(window.positionBuilds(), 1);

    // Reconnects: the latest page overlaps the newest messages and brings a
    // few more, own ones among them awaiting their read; the peer reads.
    qint64 top = 50'000;
    for (int round = 0; round < 20; ++round) {
        QList<ChatMessage> page;
        // Fifteen messages per page: ten that are listed and five beyond the end. Twenty rounds
        // therefore add 100 messages, giving 50,100.
        for (qint64 seq = top - 9; seq <= top + 5; ++seq) {
            const QString id = QStringLiteral("m%1").arg(seq);
            page << (seq % 2 ? own(id, seq, MessageSendState::Sent) : listed(id, seq));
        }
        top += 5;
        apply(latest(page), window, walked);
        // The receipt stops two short of the newest. With `top` at 50,100 it covers up to 50,098,
        // so 50,097 is read and 50,099 still waits; these are the rows 50,096 and 50,098 checked
        // below.
        apply(receipt(timeOf(top - 2)), window, walked);
        EXPECT_LE(window.receiptVisits(), 20) << "the receipt looks at the messages awaiting a read alone";
    }
    EXPECT_EQ(window.list(), walked);
    EXPECT_EQ(window.size(), 50'100);
    // Own messages at the odd numbers: the one after the last receipt still awaits it.
    EXPECT_EQ(window.list().at(50'098)->sendState, MessageSendState::Sent);
    EXPECT_EQ(window.list().at(50'096)->sendState, MessageSendState::Seen);

    // A list stored anew: the first receipt walks it, the next builds the
    // positions and visits only what awaits a read.
    window = window.list();
    apply(receipt(timeOf(top)), window, walked);
    // The visits equal the whole list because the store threw away what was known about unread
    // messages. This receipt marks 50,099 as well, so the next has next to nothing to look at.
    EXPECT_EQ(window.receiptVisits(), window.size());
    EXPECT_EQ(window.positionBuilds(), 1);
    apply(receipt(timeOf(top)), window, walked);
    EXPECT_EQ(window.positionBuilds(), 2);
    EXPECT_LE(window.receiptVisits(), 1);
    EXPECT_EQ(window.list(), walked);

    // Sends: the pending copy appended, acknowledged, then read.
    for (int i = 0; i < 5; ++i) {
        const QString clientId = QStringLiteral("k%1").arg(i);
        // The pending copies are dated one second before kNow, while the numbered messages at the
        // end are dated hours after it. The receipt at kNow thus has the fresh send to mark and
        // none of those.
        apply(send(pending(clientId)), window, walked);
        apply(sendState(Step::Kind::OwnState, clientId, MessageSendState::Sent, QStringLiteral("s%1").arg(i)), window,
              walked);
        apply(receipt(kNow), window, walked);
        EXPECT_LE(window.receiptVisits(), 2);
        EXPECT_EQ(window.list().constLast()->sendState, MessageSendState::Seen);
    }
    EXPECT_EQ(window.list(), walked);
    // One build at the start and one after the stored list. The five rounds of append,
    // acknowledgement and receipt kept the positions up to date as they went.
    EXPECT_EQ(window.positionBuilds(), 2) << "no step but the stored list needed the positions built again";
}

}  // namespace
