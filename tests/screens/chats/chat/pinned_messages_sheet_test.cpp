// The group's pinned-messages sheet, offscreen at 1280 x 720, over a live
// group of two signed-in clients against the reference server on the sealed
// transport: the sender names and row times, the load and its failure, Unpin
// at once with the row brought back on a refusal, a locked group, the tapped
// row's id as the sheet's answer, and screenshots in both themes and
// languages.
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/bottom_sheet.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/base/app_state.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/screens/chats/chat/pinned_messages_sheet.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"
#include "tests/support/test_server.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QTest>

using namespace quillo;
using namespace quillo::testing;

namespace {

// The upper limit handed to each task and wait that depends on the server.
constexpr auto kLong = std::chrono::seconds(15);

// Sets the app-wide locale, which outlives a test; whoever changes it puts English back at the
// end.
void useLanguage(const char* code)
{
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(code)));
}

// Sets the stored theme mode and applies the theme as well, so that the two agree.
void useTheme(Brightness brightness)
{
    themeModeNotifier().setValue(brightness == Brightness::Dark ? ThemeMode::Dark : ThemeMode::Light);
    applyAppTheme(brightness);
}

// processEvents() alone does not carry out deleteLater(), so the deferred deletions are sent by
// hand first; the second call then handles the events they leave behind.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Skips hidden overlays, so one that is closed but not yet deleted is not taken for an open sheet.
// Answers null when none is visible.
BottomSheetOverlay* openSheetIn(const QWidget& window)
{
    for (auto* sheet : window.findChildren<BottomSheetOverlay*>()) {
        if (sheet->isVisible())
            return sheet;
    }
    return nullptr;
}

UserSummary user(const QString& id, const QString& name, bool deleted = false)
{
    UserSummary::Fields f;
    f.id = id;
    f.displayName = name;
    f.deleted = deleted;
    return UserSummary(std::move(f));
}

// The id is built from the sender's, so "u-bo" gives "m-u-bo". A senderName of nullopt stands for
// a message that carries no name at all.
ChatMessage message(const QString& senderId, std::optional<QString> senderName, bool senderDeleted = false)
{
    ChatMessage::Fields f;
    f.id = QStringLiteral("m-") + senderId;
    f.senderId = senderId;
    f.senderName = std::move(senderName);
    f.senderDeleted = senderDeleted;
    f.content = QStringLiteral("hello");
    return ChatMessage(std::move(f));
}

TEST(PinnedSenderNameTest, MemberNameElseDeletedElseTheMessagesOwnName)
{
    useLanguage("en");
    GroupConversation::Fields f;
    f.id = QStringLiteral("g");
    // Ann's record and her message carry different names, "Ann Lee" and "Old Ann", so the result
    // tells which source was used. The second member has an empty name and the deleted flag.
    GroupMember ann;
    ann.user = user(QStringLiteral("u-ann"), QStringLiteral("Ann Lee"));
    GroupMember gone;
    gone.user = user(QStringLiteral("u-gone"), QString(), true);
    f.members = {ann, gone};
    const GroupConversation group(std::move(f));
    // The member record is asked first, and the message's own fields count just for senders who
    // are not in the group. There the deleted flag beats the name: Cy's message has a name and
    // still reads "Deleted account".
    struct Case {
        const char* what;
        ChatMessage message;
        QString name;
    } cases[] = {
        {"a member: the member's name, not the message's", message("u-ann", QStringLiteral("Old Ann")), "Ann Lee"},
        {"a member whose account is deleted", message("u-gone", QStringLiteral("Gone")), "Deleted account"},
        {"left the group: the message's name", message("u-bo", QStringLiteral("Bo Chen")), "Bo Chen"},
        {"left and deleted", message("u-cy", QStringLiteral("Cy"), true), "Deleted account"},
        {"no name anywhere", message("u-dee", std::nullopt), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pinnedSenderName(group, c.message), c.name) << c.what;
    // pinnedSenderName() is given no texts, so the wording for a deleted account comes from the
    // app-wide language.
    useLanguage("zh");
    EXPECT_EQ(pinnedSenderName(group, message("u-cy", QStringLiteral("Cy"), true)), QStringLiteral("已注销用户"));
    useLanguage("en");
}

TEST(PinnedRowTimeTest, MonthDayThenTwentyFourHourTime)
{
    // Built in local time, so the expected 14:07 holds in whatever time zone the test runs.
    const QDateTime at(QDate(2026, 3, 5), QTime(14, 7), Qt::LocalTime);
    EXPECT_EQ(pinnedRowTime(at, QStringLiteral("en-US")), QStringLiteral("Mar 5 14:07"));
    EXPECT_EQ(pinnedRowTime(at, QStringLiteral("zh-CN")), QStringLiteral("3月5日 14:07"));
    // Hour and minute are padded to two digits, 9:03 becoming "09:03", while the day above stays a
    // plain 5.
    const QDateTime morning(QDate(2026, 11, 20), QTime(9, 3), Qt::LocalTime);
    EXPECT_EQ(pinnedRowTime(morning, QStringLiteral("en-US")), QStringLiteral("Nov 20 09:03"));
}

// Gives each test a visible window for the sheets and a recorder for the toasts, on top of the two
// signed-in clients. A test calls seed() first, since the other helpers work on the conversation
// it creates.
class PinnedMessagesSheetTest : public TwoClientChatTest {
protected:
    void SetUp() override
    {
        TwoClientChatTest::SetUp();
        // Sends toasts to the recorder, so tests can read their texts from toasts.shown.
        ToastController::instance().setPresenter(&toasts);
        useLanguage("en");
        useTheme(Brightness::Light);
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        window->setAutoFillBackground(true);
        window->show();
    }
    void TearDown() override
    {
        // The sheets are children of the window and use Alice's chat, so they are destroyed here,
        // before the base class takes the clients down.
        window.reset();
        flushDeletes();
        useLanguage("en");
        useTheme(Brightness::Light);
        // The recorder is a member of this fixture and the controller outlives it, so the pointer
        // has to be withdrawn before the fixture goes.
        ToastController::instance().setPresenter(nullptr);
        TwoClientChatTest::TearDown();
    }

    // A group of the two with these messages, the given ones pinned, oldest
    // pin first; answers the messages' ids.
    QStringList seed(const QJsonArray& messages, const QList<int>& pinned)
    {
        conversationId = world
                             .addConversation(QJsonObject{{QStringLiteral("type"), QStringLiteral("GROUP")},
                                                          {QStringLiteral("name"), QStringLiteral("Team")},
                                                          {QStringLiteral("members"), QJsonArray{aliceId, bobId}},
                                                          {QStringLiteral("owner"), aliceId},
                                                          {QStringLiteral("messages"), messages}})
                             .id;
        // The numbers in pinned are positions in this list, so {0, 1} pins the first two messages
        // and leaves a third unpinned.
        QStringList ids;
        for (const QJsonValue& m : world.storedMessages(conversationId))
            ids << m.toObject().value(QStringLiteral("id")).toString();
        // Each pin is finished before the next one starts, which is what fixes their order.
        for (int index : pinned)
            runTask(alice->chat->setMessagePinned(ids[index], true), kLong);
        return ids;
    }
    // Alice's detail of the group: she is its one member record (Bob left,
    // as far as this record knows), locked when asked.
    std::shared_ptr<GroupDetailViewModel> detail(bool locked = false)
    {
        GroupConversation::Fields f;
        f.id = conversationId;
        f.name = QStringLiteral("Team");
        GroupMember me;
        me.user = user(aliceId, QStringLiteral("Alice Wang"));
        me.role = GroupRole::Owner;
        f.members = {me};
        f.myUserId = aliceId;
        // The time itself does not matter here: a group with lockedAt set is locked, and one
        // without it is open.
        if (locked)
            f.lockedAt = QDateTime::currentDateTimeUtc();
        return std::make_shared<GroupDetailViewModel>(GroupConversation(std::move(f)));
    }
    // The window owns the sheet, so the caller must not delete it. On return load() has run to its
    // end, whether it succeeded or failed.
    PinnedMessagesSheet* loadedSheet(std::shared_ptr<GroupDetailViewModel> groupDetail)
    {
        auto* sheet = new PinnedMessagesSheet(conversationId, std::move(groupDetail), alice->chat, window.get());
        sheet->resize(1280, 420);
        sheet->show();
        runTask(sheet->load(), kLong);
        return sheet;
    }
    // A DELETE on this path is the unpin request; tests use it to arrange the server's answer and
    // to count requests.
    QString pinPath(const QString& messageId) const
    {
        return QStringLiteral("/api/messages/") + messageId + QStringLiteral("/pin");
    }
    // Asks through Bob's client, so the answer is the server's state and not what Alice's sheet
    // believes after an early removal.
    QStringList serverPins()
    {
        QStringList ids;
        for (const ChatMessage& m : runTask(bob->chat->listPinned(conversationId), kLong))
            ids << m->id;
        return ids;
    }
    // A row's accessible name is its sender's name, which saves looking for the label inside it.
    QStringList rowNames(PinnedMessagesSheet* sheet)
    {
        QStringList names;
        for (QWidget* row : sheet->rows())
            names << row->accessibleName();
        return names;
    }

    // Set by seed() and empty until then.
    QString conversationId;
    std::unique_ptr<QWidget> window;
    RecordingToasts toasts;
};

TEST_F(PinnedMessagesSheetTest, LoadsThePinsAndAFailedLoadSaysNoPinnedMessages)
{
    seed(QJsonArray{says(bobId, QStringLiteral("first")), says(aliceId, QStringLiteral("second")),
                    says(bobId, QStringLiteral("third"))},
         {0, 1});
    // Built by hand instead of with loadedSheet(), because the spinner has to be seen before
    // load() is run.
    auto* sheet = new PinnedMessagesSheet(conversationId, detail(), alice->chat, window.get());
    sheet->show();
    EXPECT_TRUE(sheet->isLoading());
    EXPECT_TRUE(sheet->findChild<QWidget*>(QStringLiteral("pinnedSheetSpinner"))->isVisible());
    EXPECT_FALSE(sheet->emptyLabel()->isVisible()) << "no empty text while it loads";
    runTask(sheet->load(), kLong);
    EXPECT_FALSE(sheet->isLoading());
    ASSERT_EQ(sheet->rows().size(), 2);
    QStringList contents;
    for (const ChatMessage& m : sheet->pinned())
        contents << m->content;
    // The third message was never pinned and must not appear. The two that were are checked
    // without regard to order.
    EXPECT_EQ(contents.size(), 2);
    EXPECT_TRUE(contents.contains("first") && contents.contains("second"));
    // Alice by her member record; Bob, whom this record lacks, by the message's own name.
    QStringList names = rowNames(sheet);
    // Sorted, so the check does not depend on which row comes first.
    names.sort();
    EXPECT_EQ(names, QStringList({"Alice Wang", "Bob"}));
    EXPECT_FALSE(sheet->emptyLabel()->isVisible());
    EXPECT_FALSE(sheet->findChild<QWidget*>(QStringLiteral("pinnedSheetSpinner"))->isVisible());

    // Arranged before the next sheet is made, since loadedSheet() runs the load straight away.
    hold("GET", QStringLiteral("/api/conversations/") + conversationId + QStringLiteral("/pinned-messages"), 0, 500,
         QJsonObject{{"code", "INTERNAL"}, {"message", "Pins are down"}});
    PinnedMessagesSheet* failed = loadedSheet(detail());
    // A failed load ends in the same state as an empty list: spinner finished, no rows, and the
    // empty text in their place.
    EXPECT_FALSE(failed->isLoading());
    EXPECT_TRUE(failed->rows().isEmpty());
    EXPECT_TRUE(failed->emptyLabel()->isVisible());
    EXPECT_EQ(failed->emptyLabel()->text(), QStringLiteral("No pinned messages"));
    EXPECT_TRUE(toasts.shown.isEmpty()) << "a failed load shows no error";
}

TEST_F(PinnedMessagesSheetTest, UnpinTakesTheRowAwayAtOnceAndARefusalBringsItBack)
{
    const QStringList ids =
        seed(QJsonArray{says(bobId, QStringLiteral("keep me")), says(bobId, QStringLiteral("go"))}, {0, 1});
    PinnedMessagesSheet* sheet = loadedSheet(detail());
    ASSERT_EQ(sheet->rows().size(), 2);
    // Finds the row by its message's id, so the test does not rely on the order in which the sheet
    // lists its pins.
    const int goRow = sheet->pinned().at(0)->id == ids[1] ? 0 : 1;
    ASSERT_TRUE(sheet->unpinButtonOf(goRow));
    EXPECT_EQ(sheet->unpinButtonOf(goRow)->toolTip(), QStringLiteral("Unpin"));

    // Accepted: the row goes before the server answers, then the toast.
    hold("DELETE", pinPath(ids[1]), 300);
    QTest::mouseClick(sheet->unpinButtonOf(goRow), Qt::LeftButton);
    // The server's answer is held back, so at this point the removal can only be the sheet's own
    // doing; the missing toast below confirms that no answer has come yet.
    ASSERT_EQ(sheet->rows().size(), 1) << "at once";
    EXPECT_EQ(sheet->pinned().first()->id, ids[0]);
    EXPECT_TRUE(toasts.shown.isEmpty());
    // The toast marks the end of the request. The server's pins are read after it, as an earlier
    // look could still find the old one.
    ASSERT_TRUE(waitUntil([&] { return !toasts.shown.isEmpty(); }, kLong));
    EXPECT_EQ(toasts.shown, QStringList({"Message unpinned"}));
    EXPECT_EQ(serverPins(), QStringList({ids[0]}));
    flushDeletes();

    // Refused: gone at once, back with the server's reason.
    toasts.shown.clear();
    // The toasts were cleared above, so the next one to appear belongs to this refusal.
    hold("DELETE", pinPath(ids[0]), 300, 409, QJsonObject{{"code", "CONFLICT"}, {"message", "Pins are frozen"}});
    QTest::mouseClick(sheet->unpinButtonOf(0), Qt::LeftButton);
    // This was the last row, so the empty text shows while the request is under way and has to
    // vanish again when the row returns.
    EXPECT_TRUE(sheet->rows().isEmpty());
    EXPECT_TRUE(sheet->emptyLabel()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !toasts.shown.isEmpty(); }, kLong));
    EXPECT_EQ(toasts.shown, QStringList({"Pins are frozen"}));
    ASSERT_EQ(sheet->rows().size(), 1);
    EXPECT_EQ(sheet->pinned().first()->id, ids[0]);
    EXPECT_FALSE(sheet->emptyLabel()->isVisible());
    // The refused request changed nothing on the server, so the sheet and the server agree again.
    EXPECT_EQ(serverPins(), QStringList({ids[0]}));

    // Refused without a reason of its own: the fallback.
    toasts.shown.clear();
    // The body is empty, so there is no message to pass on. The check asks for some text and
    // leaves its wording open.
    hold("DELETE", pinPath(ids[0]), 0, 500, QJsonObject());
    // Runs the same unpin without a click and awaits it, so the outcome can be checked at once,
    // with no waiting for a toast.
    runTask(sheet->unpin(sheet->pinned().first()), kLong);
    EXPECT_EQ(sheet->rows().size(), 1);
    ASSERT_EQ(toasts.shown.size(), 1);
    EXPECT_FALSE(toasts.shown.first().isEmpty());
}

TEST_F(PinnedMessagesSheetTest, ALockedGroupOffersNoUnpinAndALiveLockTakesItAway)
{
    const QStringList ids = seed(QJsonArray{says(bobId, QStringLiteral("pinned"))}, {0});
    PinnedMessagesSheet* sheet = loadedSheet(detail(true));
    ASSERT_EQ(sheet->rows().size(), 1);
    EXPECT_TRUE(sheet->isLocked());
    EXPECT_EQ(sheet->unpinButtonOf(0), nullptr);
    // The row holds no button of any kind, so Unpin is absent and not just hidden or disabled.
    EXPECT_TRUE(sheet->rows().first()->findChildren<QAbstractButton*>().isEmpty());
    // unpin() is called directly below, past the missing button. It has to refuse by itself: the
    // row stays, no toast appears, and the request count is the same before and after.
    const int before = requestCount(QStringLiteral("DELETE"), pinPath(ids[0]));
    runTask(sheet->unpin(sheet->pinned().first()), kLong);
    EXPECT_EQ(sheet->rows().size(), 1);
    EXPECT_EQ(requestCount(QStringLiteral("DELETE"), pinPath(ids[0])), before);
    EXPECT_TRUE(toasts.shown.isEmpty());
    flushDeletes();

    // The sheet follows the detail: a lock arriving while it is open takes
    // Unpin away, the unlock brings it back.
    auto live = detail();
    // The test keeps its own pointer to the detail, so the changes below reach the very object the
    // sheet watches.
    PinnedMessagesSheet* open = loadedSheet(live);
    ASSERT_TRUE(open->unpinButtonOf(0));
    live->applyLockedAt(QJsonObject{{"lockedAt", "2026-03-05T10:00:00.000Z"}});
    EXPECT_TRUE(open->isLocked());
    EXPECT_EQ(open->unpinButtonOf(0), nullptr);
    ASSERT_EQ(open->rows().size(), 1) << "the rows stay";
    // A JSON null clears the lock, just as a time sets it.
    live->applyLockedAt(QJsonObject{{"lockedAt", QJsonValue::Null}});
    EXPECT_FALSE(open->isLocked());
    EXPECT_TRUE(open->unpinButtonOf(0));
}

TEST_F(PinnedMessagesSheetTest, ATappedRowClosesTheSheetWithItsIdAndADismissWithNothing)
{
    const QStringList ids =
        seed(QJsonArray{says(bobId, QStringLiteral("one")), says(aliceId, QStringLiteral("two"))}, {0, 1});
    // The outer optional says whether the sheet has answered, the inner one holds the answer. With
    // a single optional, a dismissal would look the same as a sheet that is still open.
    auto answer = std::make_shared<std::optional<std::optional<QString>>>();
    // Captures nothing and takes the task and the result holder by value, so both live in the
    // coroutine's frame while it is suspended, whatever happens to the lambda.
    auto into = [](QCoro::Task<std::optional<QString>> task,
                   std::shared_ptr<std::optional<std::optional<QString>>> out) -> QCoro::Task<void> {
        *out = co_await std::move(task);
    };
    // A QCoro task starts running when it is called and goes on to its first suspension, so the
    // overlay can be looked up on the next line.
    auto shown = into(showPinnedMessagesSheet(window.get(), conversationId, detail(), alice->chat), answer);
    BottomSheetOverlay* overlay = openSheetIn(*window);
    ASSERT_TRUE(overlay);
    auto* sheet = overlay->findChild<PinnedMessagesSheet*>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->rows().size() == 2; }, kLong)) << "it loads as it opens";
    // The row is again found by id, here that of the message "two".
    int twoRow = 0;
    for (int i = 0; i < sheet->pinned().size(); ++i) {
        if (sheet->pinned().at(i)->id == ids[1])
            twoRow = i;
    }
    QWidget* row = sheet->rows().at(twoRow);
    // The point is worked out from the row's size, a third of the way across and half-way down, so
    // it stays on the row at any width.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 3, row->height() / 2));
    ASSERT_TRUE(waitUntil([&] { return answer->has_value(); }, kLong));
    // The first star opens the outer optional, the second the tapped id inside it.
    EXPECT_EQ(**answer, ids[1]);
    flushDeletes();
    EXPECT_FALSE(openSheetIn(*window));

    // A new holder for the second sheet, as the first one already has a value and would end the
    // wait at once.
    auto dismissedAnswer = std::make_shared<std::optional<std::optional<QString>>>();
    auto again = into(showPinnedMessagesSheet(window.get(), conversationId, detail(), alice->chat), dismissedAnswer);
    overlay = openSheetIn(*window);
    ASSERT_TRUE(overlay);
    sheet = overlay->findChild<PinnedMessagesSheet*>();
    ASSERT_TRUE(waitUntil([&] { return sheet && !sheet->isLoading(); }, kLong));
    // A click in the overlay's top left corner, outside the sheet itself, dismisses it.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(waitUntil([&] { return dismissedAnswer->has_value(); }, kLong));
    // The outer optional is filled, so the sheet has finished; the inner one is empty, so no row
    // was chosen.
    EXPECT_FALSE(dismissedAnswer->value().has_value());
    flushDeletes();
}

TEST_F(PinnedMessagesSheetTest, ScreenshotsInBothThemesAndLanguages)
{
    // The long second message shows in the images how a row deals with text that may not fit.
    seed(QJsonArray{says(bobId, QStringLiteral("The release goes out on Friday at noon.")),
                    says(aliceId, QStringLiteral("Meeting notes: rooms are booked for the whole week; bring laptops "
                                                 "and the printed agenda.")),
                    says(bobId, QStringLiteral("Wi-Fi password is on the whiteboard"))},
         {0, 1, 2});
    const QString folder = screenshotFolder();
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        for (const char* language : {"en", "zh"}) {
            // Theme and language are set before the sheet opens, so it is built with them from the
            // start.
            useTheme(brightness);
            useLanguage(language);
            const QString suffix =
                QStringLiteral("%1_%2.png")
                    .arg(brightness == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light"),
                         QString::fromLatin1(language));
            // Turns true once the sheet's task is over, whatever it answered; the end of the pass
            // waits for it.
            auto answer = std::make_shared<bool>(false);
            // Called on the spot, so the lambda object is gone after this statement while the
            // coroutine may still be waiting. It captures nothing for that reason; the task and
            // the flag are parameters kept in the coroutine's frame.
            auto run = [](QCoro::Task<std::optional<QString>> task, std::shared_ptr<bool> done) -> QCoro::Task<void> {
                co_await std::move(task);
                *done = true;
            }(showPinnedMessagesSheet(window.get(), conversationId, detail(), alice->chat), answer);
            BottomSheetOverlay* overlay = openSheetIn(*window);
            ASSERT_TRUE(overlay);
            auto* sheet = overlay->findChild<PinnedMessagesSheet*>();
            // Three rows mean the load is done, so the image shows the list and not the spinner.
            ASSERT_TRUE(waitUntil([&] { return sheet && sheet->rows().size() == 3; }, kLong));
            // Lets pending layout work finish before the window is grabbed.
            QCoreApplication::processEvents();
            ASSERT_TRUE(window->grab().save(QDir(folder).filePath(QStringLiteral("pinned_messages_sheet_") + suffix)));
            // Closes with an empty value, meaning that no message was picked, which lets the
            // waiting task finish.
            overlay->close(QVariant());
            ASSERT_TRUE(waitUntil([&] { return *answer; }, kLong));
            // Removes the closed overlay before the next pass opens its own, so that openSheetIn()
            // finds the new one.
            flushDeletes();
        }
    }
}

}  // namespace
