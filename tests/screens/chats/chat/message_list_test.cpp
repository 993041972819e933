/*
 * Exercises the chat message list at three levels: the pure helpers that group and tint messages,
 * the geometry that maps scroll offsets to rows, and a real model and view driven through a shared
 * fixture. Tests fill a MessageListInputs with messages oldest first and hand it to the model, and
 * the view then builds and lays out rows numbered from the bottom, so position 0 is the newest
 * row. A change to the inputs has no effect until it is applied again. The fixture counts built
 * and laid out rows and animates on a hand-driven clock, which makes both the amount of work and
 * the fades exact to check.
 */
#include "lib/app/view_model/older_messages_pager.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/app_state.h"
#include "lib/base/completer.h"
#include "lib/chat/scroll_edge_tracker.h"
#include "lib/media/views/image_viewers.h"
#include "lib/messages/views/painted_part.h"
#include "lib/screens/chats/chat/message_list_entries.h"
#include "lib/screens/chats/chat/message_list_geometry.h"
#include "lib/screens/chats/chat/message_list_model.h"
#include "lib/screens/chats/chat/message_list_view.h"
#include "lib/screens/chats/chat/older_messages_footer.h"
#include "lib/screens/chats/chat/typing_indicator.h"
#include "tests/support/run_task.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quillo {
namespace {

// Only the id and the sender matter to most callers. The content is derived from the id, so it
// never starts with "h=" for the ids used here and a FixedRow built from it is 50 px high.
ChatMessage message(const QString& id, const QString& sender, const QString& type = QStringLiteral("TEXT"),
                    std::optional<QJsonObject> metadata = std::nullopt, bool deleted = false)
{
    ChatMessage::Fields f;
    f.id = id;
    f.senderId = sender;
    f.type = type;
    f.content = QStringLiteral("text of ") + id;
    f.setMetadata(std::move(metadata));
    f.isDeleted = deleted;
    return ChatMessage(f);
}

// The album id is taken as a raw JSON value rather than a string, so that a case can also pass a
// number such as 7.
ChatMessage albumImage(const QString& id, const QString& sender, const QJsonValue& album, bool deleted = false)
{
    return message(id, sender, QStringLiteral("IMAGE"), QJsonObject{{QStringLiteral("albumId"), album}}, deleted);
}

// Builds messages oldest first with ids counting up from the given start. Senders repeat in
// threes: m0 is from "me", m1 and m2 from "ann", m3 from "me" again, which gives the list runs of
// one and of two. A different start keeps ids apart when two batches are joined.
QList<ChatMessage> textMessages(int count, int from = 0)
{
    QList<ChatMessage> messages;
    for (int i = from; i < from + count; ++i)
        messages << message(QStringLiteral("m%1").arg(i), i % 3 == 0 ? QStringLiteral("me") : QStringLiteral("ann"));
    return messages;
}

// Turns entries into text that is easy to compare: the ids inside one entry are joined with a plus
// sign, so an album of 1 and 2 followed by a lone 3 reads "1+2", "3".
QStringList shape(const QList<MessageListEntry>& entries)
{
    QStringList out;
    for (const MessageListEntry& e : entries) {
        QStringList ids;
        for (const ChatMessage& m : e.members())
            ids << m->id;
        out << ids.join(QLatin1Char('+'));
    }
    return out;
}

// A run needs neighbouring images with the same sender and album id, none of them deleted, and it
// closes at four members. Whatever interrupts a run ends it for good: in the deleted case image 4
// does not rejoin 1 and 2, although its album id and sender match theirs.
TEST(MessageListEntriesTest, AlbumRuns)
{
    const QString a = QStringLiteral("a");
    const QString b = QStringLiteral("b");
    struct Case {
        const char* name;
        QList<ChatMessage> messages;
        QStringList expected;
    };
    const QJsonValue one(QStringLiteral("al-1"));
    const Case cases[] = {
        {"five images give four and one",
         {albumImage("1", a, one), albumImage("2", a, one), albumImage("3", a, one), albumImage("4", a, one),
          albumImage("5", a, one)},
         {"1+2+3+4", "5"}},
        {"a second sender splits the album",
         {albumImage("1", a, one), albumImage("2", a, one), albumImage("3", b, one), albumImage("4", b, one)},
         {"1+2", "3+4"}},
        {"a deleted image stops the run and starts none",
         {albumImage("1", a, one), albumImage("2", a, one), albumImage("3", a, one, true), albumImage("4", a, one)},
         {"1+2", "3", "4"}},
        {"a deleted first image is a row of its own",
         {albumImage("1", a, one, true), albumImage("2", a, one)},
         {"1", "2"}},
        {"the album id compares as text",
         {albumImage("1", a, QJsonValue(7)), albumImage("2", a, QJsonValue(7)), albumImage("3", a, QJsonValue(8))},
         {"1+2", "3"}},
        {"another kind in between ends the run",
         {albumImage("1", a, one), message("t", a), albumImage("2", a, one)},
         {"1", "t", "2"}},
        {"images without an album stay apart",
         {message("1", a, QStringLiteral("IMAGE")), message("2", a, QStringLiteral("IMAGE"))},
         {"1", "2"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shape(groupAlbumRuns(c.messages)), c.expected) << c.name;
    // The five-image case again, now for the entry's own fields: an entry's message is the first
    // member of its run, and the leftover fifth image carries no album because a run of one is an
    // ordinary row.
    const QList<MessageListEntry> runs = groupAlbumRuns(cases[0].messages);
    EXPECT_EQ(runs[0].message->id, QStringLiteral("1"));
    EXPECT_FALSE(runs[1].album.has_value());
}

// The second argument of quotedMessageMissing is the set of known ids. A reply to "gone" is
// missing its quote when the set holds just "r", and a message that replies to nothing is not
// missing one even with an empty set.
TEST(MessageListEntriesTest, QuotesPinsAndTints)
{
    ChatMessage::Fields reply;
    reply.id = QStringLiteral("r");
    reply.setReplyToId(QStringLiteral("gone"));
    EXPECT_TRUE(quotedMessageMissing(ChatMessage(reply), {QStringLiteral("r")}));
    EXPECT_FALSE(quotedMessageMissing(ChatMessage(reply), {QStringLiteral("gone")}));
    EXPECT_FALSE(quotedMessageMissing(message("x", "a"), {}));

    // The target is a parameter so that text, a number and an empty string can be tried in
    // otherwise equal pin events.
    auto pin = [](const QJsonValue& id) {
        return message("p", "a", QStringLiteral("SYSTEM"),
                       QJsonObject{{QStringLiteral("kind"), QStringLiteral("pin")}, {QStringLiteral("messageId"), id}});
    };
    // A numeric id comes back as its text, 42 as "42". An empty id, or a system message of another
    // kind, gives no target even when a messageId is present.
    EXPECT_EQ(pinEventTarget(pin(QStringLiteral("m9"))), QStringLiteral("m9"));
    EXPECT_EQ(pinEventTarget(pin(QJsonValue(42))), QStringLiteral("42"));
    EXPECT_EQ(pinEventTarget(pin(QString())), std::nullopt);
    EXPECT_EQ(pinEventTarget(message("p", "a", QStringLiteral("SYSTEM"),
                                     QJsonObject{{QStringLiteral("kind"), QStringLiteral("join")},
                                                 {QStringLiteral("messageId"), QStringLiteral("m9")}})),
              std::nullopt);

    // The first argument says whether the row is highlighted and the second picks amber over blue.
    // Without a highlight the amber flag has no effect and the tint is fully transparent.
    EXPECT_EQ(messageRowTint(false, true).alpha(), 0);
    const QColor amber = messageRowTint(true, true);
    // rgb() leaves out the alpha, so hue and strength are checked apart. The strength gets a
    // tolerance because a colour stores its alpha in coarser steps than a double.
    EXPECT_EQ(amber.rgb(), QColor(0xFF, 0xC1, 0x07).rgb());
    EXPECT_NEAR(amber.alphaF(), 0.25, 0.01);
    const QColor blue = messageRowTint(true, false);
    EXPECT_EQ(blue.rgb(), QColor(0x17, 0x7E, 0xFE).rgb());
    EXPECT_NEAR(blue.alphaF(), 0.18, 0.01);
}

// The album viewer gets the tile URL of every member that has one, opened at
// the tapped image among them.
TEST(MessageListEntriesTest, AlbumViewerOpensOnTheTileUrls)
{
    AppRouter router;
    router.resize(1280, 720);
    ChatMessage::Fields external;
    external.id = QStringLiteral("e");
    external.type = QStringLiteral("IMAGE");
    external.setMediaUrl(QStringLiteral("https://cdn.example/e.jpg"));
    ChatMessage::Fields none;
    none.id = QStringLiteral("n");
    none.type = QStringLiteral("IMAGE");
    ChatMessage::Fields file;
    file.id = QStringLiteral("f");
    file.type = QStringLiteral("IMAGE");
    // The spaces around the id are deliberate: the expected address ends in "file-9", so the id
    // has to be trimmed before the address is built.
    file.setAttachmentId(QStringLiteral(" file-9 "));
    // Index 2 counts the members passed in. The member without an address is dropped, which leaves
    // two pages, so the tapped image has to open at index 1 and not at 2.
    openAlbumViewer(&router, {ChatMessage(external), ChatMessage(none), ChatMessage(file)}, 2);
    // The page is awaited rather than read straight after the call, so the test does not depend on
    // the viewer being pushed at once.
    ASSERT_TRUE(testing::waitUntil([&] { return qobject_cast<AlbumViewerPage*>(router.topPage()) != nullptr; }));
    auto* page = qobject_cast<AlbumViewerPage*>(router.topPage());
    EXPECT_EQ(page->urls(),
              QStringList({QStringLiteral("https://cdn.example/e.jpg"), QStringLiteral("/api/files/file-9")}));
    EXPECT_EQ(page->index(), 1);
    router.pop();
}

// Offsets grow upwards from the bottom of the list: a row's bottom is the sum of the heights below
// it and its top is that sum plus its own height.
TEST(MessageListGeometryTest, BottomsAndBinarySearch)
{
    MessageListGeometry g;
    g.insert(0, {10, 20, 0, 30});  // bottoms 0, 10, 30, 30; total 60
    EXPECT_EQ(g.totalHeight(), 60);
    EXPECT_EQ(g.bottomOf(3), 30);
    struct Case {
        qint64 offset;
        int position;
    };
    // A row owns its bottom offset but not its top, so 9 is still row 0 and 10 is row 1. At 30
    // both the zero-height row 2 and row 3 begin, and the search must land on row 3, which has
    // something to show. Offsets past the end, such as 500, stay on the last row.
    for (const Case c : {Case{0, 0}, Case{9, 0}, Case{10, 1}, Case{29, 1}, Case{30, 3}, Case{59, 3}, Case{500, 3}})
        EXPECT_EQ(g.positionAt(c.offset), c.position) << c.offset;
    // The window from 5 to 15 touches rows 0 and 1. A window starting at the total height of 60
    // meets no row and gives 0 to -1, a range whose last lies before its first, so a loop over it
    // does nothing.
    EXPECT_EQ(g.rangeIn(5, 10), std::make_pair(0, 1));
    EXPECT_EQ(g.rangeIn(30, 5), std::make_pair(3, 3));  // the empty row covers nothing
    EXPECT_EQ(g.rangeIn(60, 5), std::make_pair(0, -1));

    // Row 1 grows from 20 to 25, which moves the top of row 3 from 60 to 65. The result reports
    // whether the height changed, so repeating the same value gives false.
    EXPECT_TRUE(g.setMeasured(1, 25));
    EXPECT_EQ(g.topOf(3), 65);
    EXPECT_FALSE(g.setMeasured(1, 25));
    // Removing the two lowest rows leaves heights 0 and 30. The row of 5 then goes between them,
    // so the last row starts at 5. An inserted height is an estimate, and the row stays unmeasured
    // even though an earlier row at this position had been measured.
    g.remove(0, 2);
    EXPECT_EQ(g.totalHeight(), 30);
    g.insert(1, {5});
    EXPECT_EQ(g.bottomOf(2), 5);
    EXPECT_FALSE(g.isMeasured(1));
}

// A stand-in row: its height is written in the message's content ("h=120"),
// else 50; every layout is counted.
class FixedRow : public PaintedPart {
public:
    // The counter belongs to the fixture and is shared by the rows it builds, so it also covers
    // rows that have since been dropped.
    FixedRow(const MessageRow& row, PartContext context, int* layouts)
        : PaintedPart(std::move(context)), row_(row), layouts_(layouts)
    {
    }

protected:
    QSize layout(int width) override
    {
        ++*layouts_;
        const QString content = row_.entry.message->content;
        const int height = content.startsWith(QStringLiteral("h=")) ? content.mid(2).toInt() : 50;
        HitArea area;
        area.rect = QRect(0, 0, width, height);
        area.key = QStringLiteral("row");
        // The whole row is one hit area, so a tap that the view passes on to the part shows up in
        // its count wherever it lands on the row.
        area.onTap = [this](const TapContext&) { ++taps; };
        addHitArea(area);
        return QSize(width, height);
    }
    void paintPart(QPainter& painter) override { painter.fillRect(QRect(QPoint(), size()), Qt::gray); }

public:
    int taps = 0;

private:
    // Kept as a member because layout runs after construction and reads the height from the
    // message then.
    MessageRow row_;
    int* layouts_;
};

// The leading colons are needed: inside this namespace a plain "testing" finds quillo::testing,
// which holds waitUntil, before the test framework's namespace.
class MessageListTest : public ::testing::Test {
protected:
    MessageListTest()
    {
        // Time moves only when a test advances this clock, so a fade can be stopped at an exact
        // millisecond.
        clock = std::make_shared<ManualAnimationClock>();
        // Forces animations on whatever the machine's own setting is, since the fade test needs
        // the values in between. The override outlives the fixture object, so the destructor
        // clears it for the tests that follow.
        setReducedMotionOverride(false);
        // Expected texts are written in English, so the language is fixed before the view is
        // built.
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        model = new MessageListModel;
        view = std::make_unique<MessageListView>(
            model,
            [this](const MessageRow& row, const MessageListInputs&, const PartContext& context, QWidget*) {
                // Counts parts built, separately from layouts, so a test can tell a rebuilt row
                // from one that was laid out again.
                ++builds;
                return std::make_unique<FixedRow>(row, context, &layouts);
            },
            clock);
        // The view takes over the model here. The fixture's plain pointer must not be deleted and
        // is valid for as long as the view is.
        model->setParent(view.get());
        view->resize(400, 600);
        // Shown because visibility checks, such as the one on the state view, are false for
        // children of a hidden window.
        view->show();
    }
    ~MessageListTest() override { setReducedMotionOverride(std::nullopt); }

    // Setting inputs leaves them pending. The flush applies them at once, without a turn of the
    // event loop, so a test can read the model on its next line.
    void apply(MessageListInputs inputs)
    {
        model->setInputs(std::move(inputs));
        model->flush();
    }

    std::shared_ptr<ManualAnimationClock> clock;
    MessageListModel* model = nullptr;
    std::unique_ptr<MessageListView> view;
    int layouts = 0;
    int builds = 0;
};

// From the bottom up the six rows are loading newer, typing, m2, m1, m0 and the footer. The rows
// around the messages shift positions, so the newest message is at 2 here and not at 0.
TEST_F(MessageListTest, BottomRowsAndFooterPositions)
{
    using Kind = MessageListModel::RowKind;
    OlderMessagesPager pager;
    MessageListInputs inputs;
    inputs.messages = textMessages(3);
    inputs.loadingNewer = true;
    inputs.typingName = QStringLiteral("Ann");
    inputs.pager = &pager;
    apply(inputs);
    ASSERT_EQ(model->rowCount(), 6);
    EXPECT_EQ(model->kindAt(0), Kind::LoadingNewer);
    EXPECT_EQ(model->kindAt(1), Kind::Typing);
    EXPECT_EQ(model->rowAt(2).entry.key(), QStringLiteral("m2"));  // the newest above the typing row
    EXPECT_EQ(model->rowAt(4).entry.key(), QStringLiteral("m0"));
    EXPECT_EQ(model->kindAt(5), Kind::Footer);
    view->layoutViewport();
    EXPECT_EQ(view->typingRow()->text(), QStringLiteral("Ann is typing ..."));
    EXPECT_FALSE(view->typingRow()->isHidden());
    EXPECT_EQ(view->footer()->shownText(), QStringLiteral("Pull up to load more"));

    // Without a pager, the loading-older flag puts a loading row at the top.
    inputs.pager = nullptr;
    inputs.loadingOlder = true;
    inputs.loadingNewer = false;
    inputs.typingName.reset();
    // Three messages and the loading row make four. The rows at both ends come and go as single
    // insertions and removals, which the zero reset count at the end confirms for the whole test.
    apply(inputs);
    EXPECT_EQ(model->rowCount(), 4);
    EXPECT_EQ(model->kindAt(3), Kind::LoadingOlder);
    inputs.loadingOlder = false;
    apply(inputs);
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->changes().resets, 0);
}

// The footer row stays in the model even when it has nothing to say. It is given height 0 and its
// widget is hidden, so its position, the last one, remains valid.
TEST_F(MessageListTest, NoFooterForASingleMessageAtTheEnd)
{
    OlderMessagesPager pager;
    Completer<int> none;
    // A load that brings 0 older messages is what moves the pager to NoMore. The number is
    // completed after the load has begun, and the state is asserted before the list is built on
    // it.
    auto load = pager.loadOlder([none] { return none.future(); });
    none.complete(0);
    ASSERT_EQ(pager.state(), OlderMessagesPager::State::NoMore);
    MessageListInputs inputs;
    inputs.messages = textMessages(1);
    inputs.pager = &pager;
    apply(inputs);
    view->layoutViewport();
    EXPECT_TRUE(model->footerIsEmpty());
    EXPECT_EQ(view->geometry().height(model->rowCount() - 1), 0);
    EXPECT_TRUE(view->footer()->isHidden());

    inputs.messages = textMessages(2);
    apply(inputs);
    view->layoutViewport();
    EXPECT_FALSE(model->footerIsEmpty());
    EXPECT_FALSE(view->footer()->isHidden());
    EXPECT_EQ(view->footer()->shownText(), QStringLiteral("All messages loaded"));
}

// The cases set several flags together to fix which one wins: loading beats a failed search, and a
// failed search beats messages that are present. A failure without its own message falls back to
// the general text. One view passes through the states in turn, so leaving a state is covered as
// well.
TEST_F(MessageListTest, StatesBeforeTheList)
{
    struct Case {
        bool loading;
        bool failed;
        std::optional<QString> error;
        bool empty;
        MessageListState state;
        const char* text;
    };
    const Case cases[] = {
        {true, true, std::nullopt, true, MessageListState::Loading, ""},
        {false, true, std::nullopt, false, MessageListState::SearchFailed, "Something went wrong. Please try again."},
        {false, true, QStringLiteral("Search is down"), false, MessageListState::SearchFailed, "Search is down"},
        {false, false, std::nullopt, true, MessageListState::Empty, "No results found"},
        {false, false, std::nullopt, false, MessageListState::List, ""},
    };
    for (const Case& c : cases) {
        MessageListInputs inputs;
        inputs.listLoading = c.loading;
        inputs.searchFailed = c.failed;
        if (c.error) {
            ApiError::Fields fields;
            fields.message = c.error;
            inputs.searchError = ApiError(fields);
        }
        if (!c.empty)
            inputs.messages = textMessages(2);
        apply(inputs);
        EXPECT_EQ(model->state(), c.state);
        EXPECT_EQ(view->stateText(), QString::fromUtf8(c.text));
        EXPECT_EQ(view->stateView()->isVisible(), c.state != MessageListState::List);
    }
}

TEST_F(MessageListTest, EmptyListPullsToRefreshOnlyOutsideSearch)
{
    int refreshes = 0;
    MessageListInputs inputs;
    inputs.onRefresh = [&] { ++refreshes; };
    apply(inputs);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(200, 100));
    // A pull of exactly kPullToRefresh already counts, so the limit itself is included. The pull
    // of 20 px that follows leaves the count at 1.
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(200, 100 + MessageListView::kPullToRefresh));
    EXPECT_EQ(refreshes, 1);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(200, 100));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(200, 120));  // too short
    EXPECT_EQ(refreshes, 1);

    // The refresh callback is still set, so it is the search flag alone that keeps a pull of 200
    // px from refreshing.
    inputs.isSearching = true;
    apply(inputs);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(200, 100));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(200, 300));
    EXPECT_EQ(refreshes, 1);
}

TEST_F(MessageListTest, RowChangesWithoutAReset)
{
    MessageListInputs inputs;
    inputs.messages = textMessages(30);
    apply(inputs);
    // Counts add up from one application to the next, so they are cleared before each step whose
    // changes are checked from zero. Without this the first 30 insertions would be counted too.
    model->resetChangeCounts();

    // A new message from the other sender: one row inserted at the bottom.
    inputs.messages << message(QStringLiteral("new"), QStringLiteral("me"));
    apply(inputs);
    EXPECT_EQ(model->changes().inserted, 1);
    EXPECT_EQ(model->changes().removed, 0);
    EXPECT_EQ(model->rowAt(0).entry.key(), QStringLiteral("new"));
    model->resetChangeCounts();

    // An edit or a reaction changes that one row.
    inputs.messages[10] = inputs.messages[10].copyWith({.content = QStringLiteral("edited")});
    apply(inputs);
    EXPECT_EQ(model->changes().changed, 1);
    EXPECT_EQ(model->changes().inserted, 0);
    model->resetChangeCounts();
    // Only the reactions differ here while id and content stay the same, so the comparison of old
    // and new rows has to look beyond the text.
    inputs.messages[11] = inputs.messages[11].copyWith({.reactions = QList<ReactionSummary>{{QStringLiteral("👍"), 1}}});
    apply(inputs);
    EXPECT_EQ(model->changes().changed, 1);
    model->resetChangeCounts();

    // An older page lands at the top; a deletion from the window removes one row.
    inputs.messages = textMessages(5, 100) + inputs.messages;
    apply(inputs);
    EXPECT_EQ(model->changes().inserted, 5);
    EXPECT_EQ(model->rowAt(model->rowCount() - 1).entry.key(), QStringLiteral("m100"));
    model->resetChangeCounts();
    // Five older messages now lead the list, so index 20 is m15, in the middle of it. The final
    // count is 30 + 1 + 5 - 1 = 35.
    inputs.messages.removeAt(20);
    apply(inputs);
    EXPECT_EQ(model->changes().removed, 1);
    EXPECT_EQ(model->changes().resets, 0);
    EXPECT_EQ(model->entryCount(), 35);
}

// Three sets of inputs within one turn are folded into one application, and the last one wins: the
// model ends with three entries and the signal is sent once.
TEST_F(MessageListTest, ChangesOfOneTurnAreAppliedOnce)
{
    QSignalSpy applied(model, &MessageListModel::inputsApplied);
    MessageListInputs inputs;
    for (int n = 1; n <= 3; ++n) {
        inputs.messages = textMessages(n);
        model->setInputs(inputs);
    }
    EXPECT_TRUE(model->hasPendingInputs());
    EXPECT_EQ(applied.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(applied.count(), 1);
    EXPECT_EQ(model->entryCount(), 3);
}

// A row ends its run when it is the newest or when the next newer message has another sender. The
// quote of q counts as missing because "elsewhere" is not among the messages given.
TEST_F(MessageListTest, EndsOfRunsAndMissingQuotes)
{
    ChatMessage::Fields reply;
    reply.id = QStringLiteral("q");
    reply.senderId = QStringLiteral("ann");
    reply.setReplyToId(QStringLiteral("elsewhere"));
    MessageListInputs inputs;
    inputs.messages = {message("1", "ann"), message("2", "ann"), ChatMessage(reply), message("3", "me")};
    apply(inputs);
    // Newest first: 3 (me, newest: ends), q (ann, before me: ends), 2, 1.
    EXPECT_TRUE(model->rowAt(0).endsRun);
    EXPECT_TRUE(model->rowAt(1).endsRun);
    EXPECT_TRUE(model->rowAt(1).quotedMissing);
    EXPECT_FALSE(model->rowAt(2).endsRun);
    EXPECT_FALSE(model->rowAt(3).endsRun);
    EXPECT_FALSE(model->rowAt(2).quotedMissing);
}

TEST_F(MessageListTest, OnlyRowsComingIntoViewAreLaidOutAndFarOnesAreDropped)
{
    MessageListInputs inputs;
    inputs.messages = textMessages(2000);  // 50 px each plus the gaps
    apply(inputs);
    const auto [first, last] = view->visibleRange();
    EXPECT_EQ(first, 0);
    const int shown = last - first + 1;
    // One build and one layout for each visible row out of 2000. The heights of the others have to
    // be estimates at this point, since a measurement would have raised the count.
    EXPECT_EQ(layouts, shown);
    EXPECT_EQ(builds, shown);

    // One screen up: only the rows that came into view are laid out.
    layouts = 0;
    view->setOffset(view->offset() + 600);
    const auto [first2, last2] = view->visibleRange();
    EXPECT_GT(first2, last - 2);
    // Rows that stay in view keep their layout, so the count covers positions last + 1 to last2.
    // If last were 10 and last2 were 21, that would be 11 layouts.
    EXPECT_EQ(layouts, last2 - last);

    // Far up: the parts near the bottom are gone, the window stays bounded.
    view->setOffset(40 * 600);
    view->layoutViewport();
    EXPECT_FALSE(view->isLive(0));
    // Parts are kept for the screen in view and kKeptScreens on either side of it. The two extra
    // rows per screen leave room for those cut by its edges. Dropping parts does not drop heights:
    // the geometry still knows 2000 rows.
    EXPECT_LE(view->liveRowCount(), (2 * MessageListView::kKeptScreens + 1) * (shown + 2));
    EXPECT_EQ(view->geometry().count(), 2000);
}

// The new message takes position 0 and pushes the row being read from shownRow to shownRow + 1.
// Its top in the viewport may not move, so the offset, which counts from the bottom, must grow by
// the height that was added below.
TEST_F(MessageListTest, HeightChangesBelowTheViewportKeepWhatIsShown)
{
    MessageListInputs inputs;
    inputs.messages = textMessages(200);
    apply(inputs);
    view->setOffset(3000);
    view->layoutViewport();
    const int shownRow = view->positionAt(QPoint(10, 300));
    const int before = view->rowRect(shownRow).top();

    // A new message at the bottom while the user reads older ones.
    inputs.messages << message(QStringLiteral("late"), QStringLiteral("me"));
    apply(inputs);
    view->layoutViewport();
    EXPECT_EQ(view->rowRect(shownRow + 1).top(), before);
}

TEST_F(MessageListTest, HighlightTintFadesOverThreeHundredMilliseconds)
{
    MessageListInputs inputs;
    inputs.messages = textMessages(5);
    inputs.highlightedId = QStringLiteral("m3");
    inputs.highlightAmber = true;
    apply(inputs);
    view->layoutViewport();
    const int highlighted = model->positionOfMessage(QStringLiteral("m3"));
    EXPECT_EQ(view->tintAt(highlighted).alpha(), 0);  // it fades in
    // Half of the 300 ms gives half of the final strength, 0.125 of 0.25, so the fade is linear.
    clock->advance(150);
    EXPECT_NEAR(view->tintAt(highlighted).alphaF(), 0.125, 0.01);
    clock->advance(150);
    EXPECT_EQ(view->tintAt(highlighted).rgb(), QColor(0xFF, 0xC1, 0x07).rgb());
    EXPECT_NEAR(view->tintAt(highlighted).alphaF(), 0.25, 0.01);
    for (int p = 0; p < model->rowCount(); ++p) {
        if (p != highlighted) {
            EXPECT_EQ(view->tintAt(p).alpha(), 0);
        }
    }

    // Moves the highlight and changes its colour in one application. The messages stay the same,
    // so the old position still means m3, and within the same 300 ms its tint must be gone while
    // m1 reaches full blue.
    inputs.highlightAmber = false;
    inputs.highlightedId = QStringLiteral("m1");
    apply(inputs);
    clock->advance(300);
    EXPECT_EQ(view->tintAt(model->positionOfMessage(QStringLiteral("m1"))).rgb(), QColor(0x17, 0x7E, 0xFE).rgb());
    EXPECT_EQ(view->tintAt(highlighted).alpha(), 0);
}

// The screen's scroll listener hands every report to its edge tracker.
TEST_F(MessageListTest, ScrollReportsDriveTheEdgeTracker)
{
    ScrollEdgeTracker tracker;
    // The tracker is also the context object, so the connection ends with it. That matters because
    // the tracker is local to the test and the view lives on in the fixture.
    QObject::connect(view.get(), &MessageListView::scrolled, &tracker,
                     [&](qint64 offset, int viewportHeight, qint64 maxOffset) {
                         tracker.update(static_cast<double>(offset), viewportHeight, static_cast<double>(maxOffset));
                     });
    MessageListInputs inputs;
    inputs.messages = textMessages(300);
    apply(inputs);
    view->layoutViewport();
    ASSERT_EQ(view->viewport()->height(), 600);
    // The button appears by 421 px and is still there on the way back at 211 px, then goes by 100
    // px. The height of 600 is asserted first because it is part of each report the tracker judges
    // by.
    view->setOffset(421);
    EXPECT_TRUE(tracker.showButton());
    view->setOffset(211);
    EXPECT_TRUE(tracker.showButton());
    view->setOffset(100);
    EXPECT_FALSE(tracker.showButton());
}

TEST_F(MessageListTest, GesturesAndTheScrollLock)
{
    QStringList options;
    QStringList hits;
    MessageListInputs inputs;
    inputs.messages = textMessages(100);
    inputs.onOptions = [&](const ChatMessage& m, const QString& key) { options << m->id + QLatin1Char('@') + key; };
    apply(inputs);
    view->layoutViewport();
    const QPoint bottomRow = view->rowRect(0).center();
    // A context menu request is an event of its own and does not follow from a simulated click, so
    // it is sent directly. It carries the viewport point and the matching screen point.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, bottomRow, view->viewport()->mapToGlobal(bottomRow));
    QCoreApplication::sendEvent(view->viewport(), &menu);
    EXPECT_EQ(options, QStringList({QStringLiteral("m99@m99")}));

    // Outside search a tap reaches the row's own areas.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, bottomRow);
    // The cast holds because the fixture's factory builds nothing but FixedRow.
    EXPECT_EQ(static_cast<FixedRow*>(view->partAt(0))->taps, 1);

    inputs.isSearching = true;
    inputs.onOpenHit = [&](const ChatMessage& m) { hits << m->id; };
    apply(inputs);
    view->layoutViewport();
    // During a search a tap opens the message as a hit. Position 1 is the second newest of m0 to
    // m99, hence m98.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->rowRect(1).center());
    EXPECT_EQ(hits, QStringList({QStringLiteral("m98")}));

    OlderMessagesPager pager;
    inputs.isSearching = false;
    inputs.pager = &pager;
    // The pager has to reach the view through the inputs before its jump can lock the scrolling.
    apply(inputs);
    pager.setJumpLoading(true);
    EXPECT_TRUE(view->isScrollLocked());
    // While a jump is loading, a new offset is dropped rather than remembered: it stays 0 after
    // the lock, and the same call works once the jump is cancelled.
    view->setOffset(800);
    EXPECT_EQ(view->offset(), 0);
    pager.cancelJump();
    view->setOffset(800);
    EXPECT_EQ(view->offset(), 800);
}

}  // namespace
}  // namespace quillo

namespace quillo {
namespace {

// Assistive technology hears each message's row, oldest first: the sender
// ("You" for my own), the text or the kind's summary, and the time.
TEST_F(MessageListTest, RowsTellAssistiveTechnologyTheirSenderTextAndTime)
{
    struct Case {
        const char* sender;  // none: my own
        const char* type;
        const char* content;
        bool deleted;
        QString heard;
    };
    const Case cases[] = {
        {"Ann", "TEXT", "See you soon", false, QStringLiteral("Ann, See you soon, 14:05")},
        {nullptr, "TEXT", "On my way", false, QStringLiteral("You, On my way, 14:06")},
        {"Ann", "IMAGE", "", false, QStringLiteral("Ann, [Photo], 14:07")},
        {"Ann", "TEXT", "gone", true, QStringLiteral("Ann, Message deleted, 14:08")},
    };
    MessageListInputs inputs;
    // The minute serves as both id and time, and it advances only where the time is set, so the
    // first message is a5 at 14:05 and the last a8 at 14:08.
    int minute = 5;
    for (const Case& c : cases) {
        ChatMessage::Fields f;
        f.id = QStringLiteral("a%1").arg(minute);
        f.senderId = c.sender ? QStringLiteral("ann") : QStringLiteral("me");
        if (c.sender)
            f.senderName = QString::fromUtf8(c.sender);
        f.isMine = c.sender == nullptr;
        f.type = QString::fromLatin1(c.type);
        f.content = QString::fromUtf8(c.content);
        f.isDeleted = c.deleted;
        f.createdAt = QDateTime(QDate(2026, 5, 4), QTime(14, minute++));
        inputs.messages << ChatMessage(f);
    }
    apply(inputs);
    view->layoutViewport();

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view.get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    // Accessible rectangles are in screen coordinates, so the viewport is mapped to the screen
    // before they are compared. Four rows of 50 px fit well inside its 600 px, so none is cut off.
    const QRect viewport(view->viewport()->mapToGlobal(QPoint()), view->viewport()->size());
    int index = 0;
    for (const Case& c : cases) {
        // Children run oldest first, the reverse of the model's positions: child 0 is the 14:05
        // message, which the model holds at position 3.
        QAccessibleInterface* row = list->child(index);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->role(), QAccessible::ListItem);
        EXPECT_EQ(row->text(QAccessible::Name), c.heard);
        EXPECT_EQ(list->indexOfChild(row), index);
        EXPECT_TRUE(viewport.contains(row->rect())) << "row " << index << " lies where it is painted";
        // Looking up the centre of a row must lead back to the same object, which ties the lookup
        // by point to the one by index.
        EXPECT_EQ(list->childAt(row->rect().center().x(), row->rect().center().y()), row);
        ++index;
    }
    // A lower bound, because the list may offer further children after the message rows.
    EXPECT_GE(list->childCount(), index);
}

}  // namespace
}  // namespace quillo
