// The forward picker: what it lists for a query, how selections and the
// note come back, closing, its place on the router, and screenshots in both
// themes and languages.
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/base/app_state.h"
#include "lib/screens/chats/chat/chat_symbols.h"
#include "lib/screens/chats/chat/forward_picker.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quillo {
namespace {

// The locale sits in one app-wide notifier, so a change reaches pickers that are already open and
// outlasts the test that made it.
void useLanguage(const char* code)
{
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(code)));
}

// A remark is passed through as given, blanks included, so trimming it is left to the code under
// test. Leaving it out gives nullopt, which is not the same as an empty remark.
UserSummary person(const QString& id, const QString& name, std::optional<QString> remark = std::nullopt,
                   bool online = false, bool deleted = false)
{
    UserSummary::Fields f;
    f.id = id;
    f.displayName = name;
    f.remark = std::move(remark);
    f.online = online;
    f.deleted = deleted;
    return UserSummary(std::move(f));
}

DirectConversation direct(const QString& id, const UserSummary& peer)
{
    DirectConversation::Fields f;
    f.id = id;
    f.peer = peer;
    return DirectConversation(std::move(f));
}

// Members are numbered from zero: a memberCount of 3 gives m0, m1 and m2.
GroupConversation group(const QString& id, const QString& name, int memberCount, bool locked = false)
{
    GroupConversation::Fields f;
    f.id = id;
    f.name = name;
    for (int i = 0; i < memberCount; ++i)
        f.members.append(GroupMember{person(QStringLiteral("m%1").arg(i), QStringLiteral("Member %1").arg(i))});
    // The group counts as locked because lockedAt has a value; no test here depends on the time
    // itself.
    if (locked)
        f.lockedAt = QDateTime::currentDateTimeUtc();
    return GroupConversation(std::move(f));
}

// The id is the same for each message made here, so two of them in one test differ by content
// alone.
ChatMessage textMessage(const QString& content)
{
    ChatMessage::Fields f;
    f.id = QStringLiteral("source");
    f.content = content;
    return ChatMessage(std::move(f));
}

// The order of both lists matters: expected ids are compared in this order, and the title checks
// pick peers by index 0, 1 and 2.
ForwardPickerInput sampleInput()
{
    ForwardPickerInput input;
    input.message = textMessage(QStringLiteral("See you at the station"));
    input.senderName = QStringLiteral("Robert");
    input.directConversations = {
        direct(QStringLiteral("d-robert"),
               person(QStringLiteral("u1"), QStringLiteral("Robert Lang"), QStringLiteral("  Bobby  "), true)),
        direct(QStringLiteral("d-carol"), person(QStringLiteral("u2"), QStringLiteral("Carol Ng"))),
        direct(QStringLiteral("d-gone"), person(QStringLiteral("u3"), QString(), std::nullopt, false, true)),
    };
    // The locked group stands between the two open ones, so the lists expected below are this
    // order with its middle entry gone.
    input.groups = {
        group(QStringLiteral("g-team"), QStringLiteral("Team Alpha"), 3),
        group(QStringLiteral("g-locked"), QStringLiteral("Team Locked"), 5, true),
        group(QStringLiteral("g-book"), QStringLiteral("Book club"), 12),
    };
    return input;
}

// The picker with what it closed with (none until it closes, then the answer).
struct OpenPicker {
    // The callback writes into this object through the captured pointer, so an OpenPicker has to
    // stay where it was built for as long as its picker lives.
    explicit OpenPicker(ForwardPickerInput input = sampleInput())
        : picker(std::move(input), [this](std::optional<ForwardPickerResult> result) {
              ++closes;
              answer = std::move(result);
          })
    {
        // The size is set before showing and events are run afterwards, so rows are laid out at a
        // known width before a test asks for their rectangles.
        picker.resize(1280, 720);
        picker.show();
        QCoreApplication::processEvents();
    }
    void search(const QString& text)
    {
        picker.searchField()->setText(text);
        QCoreApplication::processEvents();
    }
    // Whether the chat has a row in the list now.
    bool listed(const QString& id, bool group) const { return picker.rowRectOf(id, group).isValid(); }
    // A tap on the chat's row, as a user gives it.
    void tap(const QString& id, bool group)
    {
        // The row has to be listed at this moment; one hidden by the query has no valid rectangle.
        // ASSERT_TRUE leaves just this helper, so the calling test carries on after the failure.
        const QRect row = picker.rowRectOf(id, group);
        ASSERT_TRUE(row.isValid()) << id.toStdString();
        // An item view takes mouse events on its viewport, and the row rectangle is used in the
        // viewport's coordinates, as indexAt does too.
        QTest::mouseClick(picker.targetList()->viewport(), Qt::LeftButton, {}, row.center());
    }
    // The mark the row shows.
    bool marked(const QString& id, bool group) const
    {
        // Ask this of listed chats only: an empty rectangle still has a centre point, and that
        // point could fall on another chat's row.
        const QRect row = picker.rowRectOf(id, group);
        const QModelIndex index = picker.targetList()->indexAt(row.center());
        return index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    }

    ForwardPicker picker;
    // Counted rather than flagged, so that a second answer shows up as 2.
    int closes = 0;
    // Empty before the picker closes and also after a cancel; closes tells the two apart.
    std::optional<ForwardPickerResult> answer;
};

// Theme and language are shared by the whole process, so the constructor sets both for each test.
// The destructor puts back the language alone, which is why tests that turn the theme dark set it
// to light again themselves.
class ForwardPickerTest : public ::testing::Test {
protected:
    ForwardPickerTest()
    {
        useLanguage("en");
        applyAppTheme(Brightness::Light);
    }
    ~ForwardPickerTest() override { useLanguage("en"); }
};

// Runs a table of queries through one open picker, so each case also starts from the rows and
// language the case before it left behind.
TEST_F(ForwardPickerTest, TheQueryFiltersBothListsAndALockedGroupIsNeverListed)
{
    // The expected ids are in list order, and an empty list means that section shows no row.
    struct Case {
        const char* language;
        QString query;
        QStringList groups;
        QStringList directs;
    };
    const QStringList everyone{QStringLiteral("d-robert"), QStringLiteral("d-carol"), QStringLiteral("d-gone")};
    // The query "o" shows what is matched: it is in "Book club", "Bobby", "Carol Ng" and the label
    // "Deleted account", but not in "Team Alpha". Robert Lang is found through his remark, which
    // is why "robert" and "lang" find nobody.
    const QList<Case> cases{
        {"en", QString(), {QStringLiteral("g-team"), QStringLiteral("g-book")}, everyone},
        // Trimmed and lower-cased; the locked "Team Locked" matches by name yet stays out.
        {"en", QStringLiteral("  TEAM "), {QStringLiteral("g-team")}, {}},
        {"en",
         QStringLiteral("o"),
         {QStringLiteral("g-book")},
         {QStringLiteral("d-robert"), QStringLiteral("d-carol"), QStringLiteral("d-gone")}},
        // A remark replaces the profile name for the match, too.
        {"en", QStringLiteral("bobby"), {}, {QStringLiteral("d-robert")}},
        {"en", QStringLiteral("robert"), {}, {}},
        {"en", QStringLiteral("lang"), {}, {}},
        // A deleted peer is found by the label of the language in use.
        {"en", QStringLiteral("DELETED"), {}, {QStringLiteral("d-gone")}},
        {"en", QStringLiteral("注销"), {}, {}},
        {"zh", QStringLiteral("注销"), {}, {QStringLiteral("d-gone")}},
        {"zh", QStringLiteral("deleted"), {}, {}},
    };
    OpenPicker open;
    for (const Case& c : cases) {
        // The language goes first so the query meets the new labels. Between the two neighbouring
        // cases that search for 注销 the text stays the same, so it is the language change that
        // brings d-gone into the list.
        useLanguage(c.language);
        open.search(c.query);
        const QString what = QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(c.language), c.query);
        EXPECT_EQ(open.picker.shownGroupIds(), c.groups) << what.toStdString();
        EXPECT_EQ(open.picker.shownDirectIds(), c.directs) << what.toStdString();
        for (const QString& id : c.groups)
            EXPECT_TRUE(open.listed(id, true)) << what.toStdString();
        for (const QString& id : c.directs)
            EXPECT_TRUE(open.listed(id, false)) << what.toStdString();
        // Checked for the empty query as well, where a name that fails to match cannot be what
        // keeps the group out.
        EXPECT_FALSE(open.listed(QStringLiteral("g-locked"), true)) << what.toStdString();
        // One hit in either list is enough to hide the message: "bobby" has no group but one
        // direct chat, so it is off, while "lang" has neither and turns it on.
        EXPECT_EQ(open.picker.showsNoResults(), c.groups.isEmpty() && c.directs.isEmpty()) << what.toStdString();
    }
    useLanguage("en");
    // The three peers cover the three sources of a title: the remark with its outer spaces
    // trimmed, the profile name when there is no remark, and the label for a deleted account.
    EXPECT_EQ(ForwardPicker::directTitle(sampleInput().directConversations.at(0)), QStringLiteral("Bobby"));
    EXPECT_EQ(ForwardPicker::directTitle(sampleInput().directConversations.at(1)), QStringLiteral("Carol Ng"));
    EXPECT_EQ(ForwardPicker::directTitle(sampleInput().directConversations.at(2)), QStringLiteral("Deleted account"));
    // directTitle takes no language, so the same conversation gets a new title as soon as the
    // notifier changes.
    useLanguage("zh");
    EXPECT_EQ(ForwardPicker::directTitle(sampleInput().directConversations.at(2)), QStringLiteral("已注销用户"));
}

// Selections belong to chat ids and not to visible rows, so filtering can't drop them, and the
// answer follows the input's order whatever the order of the taps.
TEST_F(ForwardPickerTest, SelectionsSurviveAQueryThatHidesThemAndComeBackInListOrder)
{
    OpenPicker open;
    EXPECT_EQ(open.picker.selectionLine(), QStringLiteral("0 conversations selected"));
    EXPECT_FALSE(open.picker.sendButton()->isEnabled());

    // Carol is tapped before Robert here, yet the answer at the end has d-robert first.
    open.tap(QStringLiteral("d-carol"), false);
    open.tap(QStringLiteral("g-book"), true);
    open.tap(QStringLiteral("d-robert"), false);
    open.tap(QStringLiteral("g-team"), true);
    // The count spans both lists: two groups and two direct chats make 4. Taking g-team back
    // leaves the 3 that the selection line shows further down.
    EXPECT_EQ(open.picker.selectedCount(), 4);
    EXPECT_TRUE(open.marked(QStringLiteral("d-carol"), false)) << "the row shows its mark";
    EXPECT_FALSE(open.marked(QStringLiteral("d-gone"), false));

    // A tap on a selected row takes it back.
    open.tap(QStringLiteral("g-team"), true);
    EXPECT_FALSE(open.picker.isGroupSelected(QStringLiteral("g-team")));
    EXPECT_FALSE(open.marked(QStringLiteral("g-team"), true));

    open.search(QStringLiteral("nobody by this name"));
    EXPECT_TRUE(open.picker.showsNoResults());
    open.search(QStringLiteral("CAROL"));
    EXPECT_TRUE(open.marked(QStringLiteral("d-carol"), false)) << "still marked when shown again";
    open.search(QStringLiteral("nobody by this name"));
    EXPECT_EQ(open.picker.selectionLine(), QStringLiteral("3 conversations selected")) << "hidden yet counted";
    EXPECT_TRUE(open.picker.sendButton()->isEnabled());
    useLanguage("zh");
    EXPECT_EQ(open.picker.selectionLine(), QStringLiteral("已选择 3 个对话"));

    open.picker.noteInput()->setText(QStringLiteral("  for the trip  "));
    QTest::mouseClick(open.picker.sendButton(), Qt::LeftButton);
    ASSERT_EQ(open.closes, 1);
    // This has to stop the test, because the lines after it dereference the optional.
    ASSERT_TRUE(open.answer.has_value());
    EXPECT_EQ(open.answer->directIds, (QStringList{QStringLiteral("d-robert"), QStringLiteral("d-carol")}));
    EXPECT_EQ(open.answer->groupIds, QStringList{QStringLiteral("g-book")});
    EXPECT_EQ(open.answer->note, QStringLiteral("for the trip"));

    // OpenPicker holds the picker by value, so it still exists after closing and can be called
    // again; neither call may reach the callback.
    open.picker.submit();
    open.picker.cancel();
    EXPECT_EQ(open.closes, 1) << "the picker answers once";
}

TEST_F(ForwardPickerTest, TheSendButtonWaitsForASelectionAndANoteOfSpacesIsNone)
{
    OpenPicker open;
    // submit() is called directly and so passes by the disabled button, which means it has to
    // check the selection itself. The click that follows covers the button's side.
    open.picker.submit();
    QTest::mouseClick(open.picker.sendButton(), Qt::LeftButton);
    EXPECT_EQ(open.closes, 0) << "nothing chosen, nothing happens";

    open.picker.toggleGroup(QStringLiteral("g-team"));
    EXPECT_TRUE(open.picker.sendButton()->isEnabled());
    open.picker.toggleGroup(QStringLiteral("g-team"));
    EXPECT_FALSE(open.picker.sendButton()->isEnabled()) << "the last one taken back";

    open.picker.toggleDirect(QStringLiteral("d-gone"));
    // Trimming takes the tab as well as the spaces, and what is left, an empty text, comes back as
    // no note instead of an empty string.
    open.picker.noteInput()->setText(QStringLiteral(" \t  "));
    open.picker.submit();
    ASSERT_TRUE(open.answer.has_value());
    EXPECT_EQ(open.answer->directIds, QStringList{QStringLiteral("d-gone")});
    EXPECT_TRUE(open.answer->groupIds.isEmpty());
    EXPECT_FALSE(open.answer->note.has_value());
}

TEST_F(ForwardPickerTest, CloseAnswersNothingEvenWithSelections)
{
    OpenPicker open;
    open.picker.toggleDirect(QStringLiteral("d-carol"));
    open.picker.noteInput()->setText(QStringLiteral("hello"));
    QTest::mouseClick(open.picker.closeButton(), Qt::LeftButton);
    // One close with no answer is what a cancel looks like; a picker still open would have a count
    // of 0.
    EXPECT_EQ(open.closes, 1);
    EXPECT_FALSE(open.answer.has_value());
}

TEST_F(ForwardPickerTest, WithNoChatsThePageShowsThePreviewAndNoResults)
{
    ForwardPickerInput input;
    // The sentence has 39 characters, so 30 copies make 1170, too many for four preview lines at
    // this width; the last line therefore ends in an ellipsis.
    input.message = textMessage(QString(QStringLiteral("A long line of the message to forward. ")).repeated(30));
    input.senderName = QStringLiteral("You");
    OpenPicker open(input);
    EXPECT_TRUE(open.picker.showsNoResults());
    EXPECT_TRUE(open.picker.searchField()->isVisible());
    EXPECT_FALSE(open.picker.sendButton()->isEnabled());
    const QStringList lines = open.picker.previewLines();
    // Stops the test on a wrong size, since first() and last() need a list that isn't empty.
    ASSERT_EQ(lines.size(), 5) << "one heading line and at most four of text";
    EXPECT_EQ(lines.first(), QStringLiteral("Message from You"));
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << lines.last().toStdString();

    ForwardPickerInput empty;
    empty.message = ChatMessage();
    empty.senderName = QStringLiteral("Carol");
    useLanguage("zh");
    OpenPicker noText(empty);
    EXPECT_EQ(noText.picker.previewLines(), QStringList{QStringLiteral("Carol 的消息")}) << "no text, no text lines";
}

// Runs the page through a real router twice, once choosing a chat and once cancelling. The second
// round starts from depth 1 again, so it relies on the first having popped its page.
TEST_F(ForwardPickerTest, PickForwardTargetsPushesThePageAndPopsWithTheAnswer)
{
    QWidget window;
    window.resize(1280, 720);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* router = new AppRouter(&window);
    router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
    layout->addWidget(router);
    router->go(QStringLiteral("/chats"));
    window.show();
    QCoreApplication::processEvents();

    for (const bool choose : {true, false}) {
        // The outer optional says the task has finished and the inner one holds its answer. After
        // a cancel the outer has a value and the inner is empty.
        std::optional<std::optional<ForwardPickerResult>> answer;
        // The lambda captures nothing and takes what it needs as parameters, which are copied into
        // the coroutine's frame and so stay valid across the co_await.
        auto picking = [](QWidget* context,
                          std::optional<std::optional<ForwardPickerResult>>* out) -> QCoro::Task<void> {
            auto task = pickForwardTargets(context, sampleInput());
            *out = co_await std::move(task);
        };
        // A QCoro task starts running when it is called, so the push is already under way while
        // the test waits for the page.
        auto task = picking(router, &answer);
        ASSERT_TRUE(testing::waitUntil([&] { return qobject_cast<ForwardPicker*>(router->topPage()) != nullptr; },
                                       std::chrono::seconds(5)));
        // Valid until the page is popped, so it isn't used after the task has run to its end.
        auto* picker = qobject_cast<ForwardPicker*>(router->topPage());
        EXPECT_EQ(router->depth(), 2);
        if (choose) {
            picker->toggleDirect(QStringLiteral("d-carol"));
            picker->submit();
        } else {
            picker->cancel();
        }
        testing::runTask(std::move(task), std::chrono::seconds(5));
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->has_value(), choose);
        if (choose) {
            EXPECT_EQ((*answer)->directIds, QStringList{QStringLiteral("d-carol")});
        }
        EXPECT_EQ(router->depth(), 1) << "the page is gone";
    }
}

TEST_F(ForwardPickerTest, AThemeChangeWhileOpenRecoloursThePage)
{
    OpenPicker open;
    const auto* preview = open.picker.findChild<QWidget*>(QStringLiteral("forwardPickerPreview"));
    // Beside the card's right edge, clear of its text and corners.
    const QPoint inPreview = preview->mapTo(&open.picker, QPoint(preview->width() - 6, preview->height() / 2));
    // The point is in widget coordinates, so it names the same pixel in the grabbed image at a
    // device pixel ratio of 1.
    EXPECT_EQ(open.picker.grab().toImage().pixel(inPreview), appThemeColors(Brightness::Light).surface.rgb());
    applyAppTheme(Brightness::Dark);
    // Lets the open page take in the new theme before it is grabbed again.
    QCoreApplication::processEvents();
    EXPECT_EQ(open.picker.grab().toImage().pixel(inPreview), appThemeColors(Brightness::Dark).surface.rgb());
    EXPECT_TRUE(open.picker.noteInput()->styleSheet().contains(appThemeColors(Brightness::Dark).searchFill.name()));
    applyAppTheme(Brightness::Light);
}

TEST_F(ForwardPickerTest, Screenshots)
{
    const QString folder = testing::screenshotFolder();
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        for (const char* language : {"en", "zh"}) {
            // Theme and language are set before the texts are picked and the picker is built, so
            // nothing from the previous round shows in the picture.
            applyAppTheme(brightness);
            useLanguage(language);
            const AppLocalizations texts = appTextsOf();
            ForwardPickerInput input = sampleInput();
            input.message = textMessage(texts.pick("明天早上八点在火车站见，别忘了带上车票和护照。",
                                                   "See you at the station tomorrow at eight. Don't forget the "
                                                   "tickets and your passport."));
            input.senderName = texts.pick("鲍比", "Bobby");
            OpenPicker open(input);
            open.picker.toggleDirect(QStringLiteral("d-robert"));
            open.picker.toggleGroup(QStringLiteral("g-book"));
            open.picker.noteInput()->setText(texts.pick("看看这个", "Have a look"));
            QCoreApplication::processEvents();
            // The four rounds give four names, such as forward_picker_dark_zh.png, so none
            // overwrites another. The check is that the file was saved; the image itself isn't
            // compared.
            const QString name =
                QStringLiteral("forward_picker_%1_%2.png")
                    .arg(brightness == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light"),
                         QString::fromLatin1(language));
            ASSERT_TRUE(open.picker.grab().save(QDir(folder).filePath(name)));
        }
    }
    applyAppTheme(Brightness::Light);
}

}  // namespace
}  // namespace quillo
