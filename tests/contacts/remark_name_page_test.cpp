// The remark name page on the real router over Alice's services against the
// reference server, offscreen at 1280 x 720: when Save is offered, the
// 50-character field that never splits an emoji, the clear icon, the saves
// that answer the opener, fail or outlive the page, and its renders.
#include "lib/app/app_localizations.h"
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/service_locator.h"
#include "lib/contacts/friend_remark_store.h"
#include "lib/contacts/remark_name_view_model.h"
#include "lib/contacts/reports.h"
#include "lib/contacts/views/contacts_routes.h"
#include "lib/contacts/views/remark_name_page.h"
#include "tests/contacts/contacts_fixture.h"
#include "tests/support/screen_support.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace quillo::testing {
namespace {

constexpr auto kLong = std::chrono::seconds(15);

// Keeps at most one remark page open at a time. open pushes it and stores the unfinished push in
// answerTask; closePage or answerOf later takes the page's answer out and empties it. The window,
// the toast presenter and the two locator entries are there from SetUp to TearDown, so a test can
// go straight to open.
class RemarkNamePageTest : public ContactsTest {
protected:
    void SetUp() override
    {
        ContactsTest::SetUp();
        language("en");
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        router = new AppRouter(window.get());
        router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
        layout->addWidget(router);
        installContactsRoutes(*router);
        router->go(QStringLiteral("/chats"));
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(&toasts);
        auto& locator = ServiceLocator::instance();
        // The locator outlives the fixture, so what is registered here must be unregistered in
        // TearDown before the next test registers its own.
        locator.registerSingleton<FriendRemarkStore>(alice->remarks);
        locator.registerSingleton<FriendsRepository>(alice->friends);
        befriend(aliceId, bobId);
        window->show();
        // A widget has the focus in Qt only while its window is active, so the focus check in the
        // first test depends on this call.
        QApplication::setActiveWindow(window.get());
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The page has to go while the router still exists, because finishing a pending push pops
        // the page from it.
        closePage();
        ToastController::instance().resetForTesting();
        // toasts is a member of the fixture, so the controller must not keep a pointer to it past
        // this test.
        ToastController::instance().setPresenter(nullptr);
        auto& locator = ServiceLocator::instance();
        locator.unregister<FriendRemarkStore>();
        locator.unregister<FriendsRepository>();
        window.reset();
        // Theme and language are shared by the whole process, and the render test ends in dark and
        // Chinese.
        applyAppTheme(Brightness::Light);
        language("en");
        ContactsTest::TearDown();
    }
    static void language(const char* code)
    {
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QLatin1String(code)));
    }
    RemarkNamePage* open(std::optional<QString> remark)
    {
        closePage();
        RemarkNameArgs args;
        args.userId = bobId;
        args.currentRemark = std::move(remark);
        // The push finishes when the page closes, so the task is kept and not run here; running it
        // would wait for a close that nothing has asked for yet.
        answerTask.emplace(router->push(QStringLiteral("/remark-name"), QVariant::fromValue(args)));
        RemarkNamePage* page = nullptr;
        // The lambda both looks and stores: the cast gives null until the top page is a
        // RemarkNamePage. After a timeout null is returned, which callers check with ASSERT_NE.
        EXPECT_TRUE(waitUntil([&] { return (page = qobject_cast<RemarkNamePage*>(router->topPage())); }, kLong));
        QCoreApplication::processEvents();
        return page;
    }
    void closePage()
    {
        if (!answerTask)
            return;
        // A finished task means the page has already left, as after a save; another pop would then
        // act on the route below it.
        if (!answerTask->isReady())
            router->pop();
        runTask(std::move(*answerTask), kLong);
        // Moving the task out leaves the optional engaged, so it is emptied by hand; otherwise the
        // next close would run a moved-from task.
        answerTask.reset();
        settle();
    }
    // Takes the answer once, for a test that closes the page itself by Save or pop. It needs a
    // call to open before it, and closePage in TearDown then finds nothing to do.
    QVariant answerOf()
    {
        EXPECT_TRUE(waitUntil([&] { return answerTask->isReady(); }, kLong));
        QVariant answer = runTask(std::move(*answerTask), kLong);
        answerTask.reset();
        return answer;
    }
    static void retype(RemarkNamePage* page, const QString& text)
    {
        // The first key typed replaces the selection. An empty text would press no key and leave
        // the old text, so the first test skips the call for rows without typed text.
        page->field()->selectAll();
        QTest::keyClicks(page->field(), text);
        QCoreApplication::processEvents();
    }
    QString remarkPath() const { return QStringLiteral("/api/friends/") + bobId + QStringLiteral("/remark"); }

    std::unique_ptr<QWidget> window;
    AppRouter* router = nullptr;
    RecordingToasts toasts;
    std::optional<QCoro::Task<QVariant>> answerTask;
};

// Save is offered exactly when the trimmed text differs from the saved
// remark; the clear icon shows while the field holds text; the field has
// the focus once the page shows.
TEST_F(RemarkNamePageTest, SaveIsOfferedOnlyForAChangedTrimmedRemark)
{
    struct Case {
        const char* name;
        std::optional<QString> remark;
        QString typed;
        bool canSave;
    };
    // Trimming comes before comparing: "  Bob  " becomes "Bob", equal to the saved remark, so
    // there is no Save; "  " becomes empty, which differs from "Bob", so Save is offered.
    const Case cases[] = {
        {"no remark, nothing typed", std::nullopt, QString(), false},
        {"no remark, spaces only", std::nullopt, QStringLiteral("   "), false},
        {"no remark, a name", std::nullopt, QStringLiteral("Bobby"), true},
        {"the remark retyped with spaces around it", QStringLiteral("Bob"), QStringLiteral("  Bob  "), false},
        {"another remark", QStringLiteral("Bob"), QStringLiteral("Robert"), true},
        {"the remark made spaces only", QStringLiteral("Bob"), QStringLiteral("  "), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemarkNamePage* page = open(c.remark);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->field()->text(), c.remark.value_or(QString()));
        EXPECT_TRUE(page->field()->hasFocus());
        EXPECT_EQ(page->clearAction()->isVisible(), c.remark.has_value());
        EXPECT_FALSE(page->saveButton()->isEnabled());
        if (!c.typed.isEmpty())
            retype(page, c.typed);
        // The view model holds the text as typed, spaces included; the trimming shows in canSave,
        // not here.
        EXPECT_EQ(page->viewModel()->text(), c.typed.isEmpty() ? c.remark.value_or(QString()) : c.typed);
        EXPECT_EQ(page->saveButton()->isEnabled(), c.canSave);
        EXPECT_EQ(page->clearAction()->isVisible(), !page->field()->text().isEmpty());
    }
    EXPECT_EQ(requestCount("PUT", remarkPath()), 0);
}

// A paste past 50 characters keeps the first 50 as users count them: an
// emoji across the cut stays whole or goes entirely, never half.
TEST_F(RemarkNamePageTest, TheFieldKeepsFiftyCharactersAndNeverSplitsOne)
{
    // Three emoji held by two joiners: 8 UTF-16 units that count as one character. The thumb with
    // its skin tone is 4 units and also one character, so a limit counted in units would cut both
    // in the wrong place.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const QString thumbs = QStringLiteral("\U0001F44D\U0001F3FD");
    struct Case {
        const char* name;
        QString pasted;
        QString kept;
    };
    // Each row fills the limit exactly. In the second, 49 letters and the family make 50
    // characters but 57 units; in the last, 60 thumbs are 240 units, of which 200 stay.
    const Case cases[] = {
        {"sixty letters", QString(60, u'a'), QString(50, u'a')},
        {"an emoji as the fiftieth", QString(49, u'b') + family + QString(10, u'c'), QString(49, u'b') + family},
        {"an emoji just past the cut", QString(50, u'd') + thumbs + QString(9, u'e'), QString(50, u'd')},
        {"fifty emoji and ten more", QString(60, u'x').replace(u'x', thumbs), QString(50, u'x').replace(u'x', thumbs)},
    };
    RemarkNamePage* page = open(std::nullopt);
    ASSERT_NE(page, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page->field()->clear();
        // One insert carries the whole string, as a paste does, so the cut is made on the full
        // text and not key by key.
        page->field()->insert(c.pasted);
        QCoreApplication::processEvents();
        EXPECT_EQ(page->field()->text(), c.kept);
        EXPECT_EQ(graphemeCount(page->field()->text()), 50);
        EXPECT_EQ(page->viewModel()->text(), c.kept);
    }
    // A character typed at the limit is refused.
    QTest::keyClicks(page->field(), QStringLiteral("z"));
    EXPECT_EQ(graphemeCount(page->field()->text()), 50);
    // The count alone would also pass if z had pushed out another character.
    EXPECT_FALSE(page->field()->text().contains(u'z'));
}

// Clear empties the field and, for a saved remark, offers Save, which sends
// the remark as null and answers the opener with it.
TEST_F(RemarkNamePageTest, ClearThenSaveRemovesTheRemark)
{
    befriend(aliceId, bobId, "Bobby");
    alice->remarks->setRemark(bobId, QStringLiteral("Bobby"));
    RemarkNamePage* page = open(QStringLiteral("Bobby"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->clearAction()->toolTip(), QStringLiteral("Clear"));
    page->clearAction()->trigger();
    EXPECT_EQ(page->field()->text(), QString());
    EXPECT_FALSE(page->clearAction()->isVisible());
    ASSERT_TRUE(page->saveButton()->isEnabled());
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    const QVariant answer = answerOf();
    // The type is checked first because value() on a variant of another type gives a default
    // result, whose remark could pass for the right answer.
    ASSERT_EQ(answer.metaType(), QMetaType::fromType<RemarkUpdateResult>());
    EXPECT_EQ(answer.value<RemarkUpdateResult>().remark, std::nullopt);
    EXPECT_EQ(answer.value<RemarkUpdateResult>().userId, bobId);
    // The key must be there with null in it, which is a different body from one without the key or
    // with an empty string.
    const QJsonObject body = requestsTo(remarkPath()).last().toObject().value("body").toObject();
    ASSERT_TRUE(body.contains("remark"));
    EXPECT_TRUE(body.value("remark").isNull());
    EXPECT_EQ(alice->remarks->remarkOf(bobId), std::nullopt);
    EXPECT_TRUE(toasts.shown.isEmpty());
}

// A refused save keeps the page, its text and an enabled field, and toasts
// the server's message or the page's own; typing clears the error.
TEST_F(RemarkNamePageTest, AFailedSaveToastsAndKeepsTheText)
{
    struct Case {
        const char* name;
        int status;
        QJsonObject body;
        QString toast;
    };
    const Case cases[] = {
        {"with a message", 409, QJsonObject{{"code", "REMARK_TAKEN"}, {"message", "That remark is not allowed"}},
         QStringLiteral("That remark is not allowed")},
        {"without one", 422, QJsonObject{}, QStringLiteral("Couldn't save this remark name")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.shown.clear();
        RemarkNamePage* page = open(std::nullopt);
        ASSERT_NE(page, nullptr);
        retype(page, QStringLiteral(" Bobby "));
        answer("PUT", remarkPath(), c.status, c.body);
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !toasts.shown.isEmpty(); }, kLong));
        EXPECT_EQ(toasts.shown, QStringList{c.toast});
        EXPECT_EQ(router->topPage(), page);
        EXPECT_FALSE(answerTask->isReady());
        EXPECT_EQ(page->field()->text(), QStringLiteral(" Bobby "));
        EXPECT_TRUE(page->field()->isEnabled());
        EXPECT_TRUE(page->saveButton()->isVisible());
        EXPECT_TRUE(page->saveButton()->isEnabled());
        EXPECT_TRUE(page->viewModel()->lastError().has_value());
        QTest::keyClicks(page->field(), QStringLiteral("!"));
        EXPECT_FALSE(page->viewModel()->lastError().has_value());
        EXPECT_EQ(alice->remarks->remarkOf(bobId), std::nullopt);
    }
}

// While the server takes its time the page shows the ring and a disabled
// field; leaving it then answers nothing and shows nothing, while the
// server's remark still reaches the store.
TEST_F(RemarkNamePageTest, ClosingDuringASaveChangesNothingOnScreen)
{
    RemarkNamePage* page = open(std::nullopt);
    ASSERT_NE(page, nullptr);
    retype(page, QStringLiteral("Bobby"));
    // The delayed reply leaves time to look at the saving state and close the page before the
    // server answers.
    hold("PUT", remarkPath(), 400);
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(page->viewModel()->saving());
    EXPECT_FALSE(page->saveButton()->isVisible());
    EXPECT_TRUE(page->saveSpinner()->isVisible());
    EXPECT_FALSE(page->field()->isEnabled());
    EXPECT_FALSE(page->clearAction()->isEnabled());
    router->pop();
    const QVariant answer = answerOf();
    // A plain pop carries no result, so the opener gets an invalid QVariant and not a
    // RemarkUpdateResult.
    EXPECT_FALSE(answer.isValid());
    // Waiting for the store shows that the save has ended; checking for silence earlier would pass
    // while the reply was still on its way.
    ASSERT_TRUE(waitUntil([&] { return alice->remarks->remarkOf(bobId).has_value(); }, kLong));
    settle();
    EXPECT_EQ(alice->remarks->remarkOf(bobId), std::optional<QString>(QStringLiteral("Bobby")));
    EXPECT_TRUE(toasts.shown.isEmpty());
    // The finished save must not pop again, or the chats route would be the one to go.
    EXPECT_EQ(router->topRouteName(), QStringLiteral("chats"));
}

// The page without and with a remark, in both themes and languages.
TEST_F(RemarkNamePageTest, RendersInBothThemesAndLanguages)
{
    const QString folder = screenshotFolder();
    for (const bool remarked : {false, true}) {
        for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
            for (const char* code : {"en", "zh"}) {
                // Theme and language are set before the page opens, so it is built with them.
                // Eight images come out, such as remark_name_set_dark_zh.png.
                applyAppTheme(brightness);
                language(code);
                std::optional<QString> remark;
                if (remarked)
                    remark = QStringLiteral("Bobby \U0001F3D4");
                RemarkNamePage* page = open(remark);
                ASSERT_NE(page, nullptr);
                const bool en = QLatin1String(code) == QLatin1String("en");
                EXPECT_EQ(page->noteLabel()->text(), en ? QStringLiteral("Only you can see this remark name")
                                                        : QStringLiteral("备注名仅自己可见"));
                EXPECT_EQ(qobject_cast<QAbstractButton*>(page->saveButton())->text(),
                          en ? QStringLiteral("Save") : QStringLiteral("保存"));
                const QString name =
                    QStringLiteral("remark_name_%1_%2_%3.png")
                        .arg(remarked ? QStringLiteral("set") : QStringLiteral("empty"),
                             brightness == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light"),
                             QString::fromLatin1(code));
                ASSERT_TRUE(window->grab().save(QDir(folder).filePath(name)));
                EXPECT_EQ(window->size(), QSize(1280, 720));
            }
        }
    }
}

}  // namespace
}  // namespace quillo::testing
