// The new group pages against the reference server, offscreen at 1280 x 720:
// the contacts page (count, strip, list precedence, empty texts, a
// preselection whose page is not loaded yet, Retry), the info page (member
// tiles and their badges, the members editing, the photo choice with its
// toasts and busy rules, Done and its refusal, leaving while the request
// runs), the whole flow with a second client seeing the group live, the
// shared "Change photo" sheet, and the renders in both languages and themes.
#include "lib/app/notifications/chat_route_args.h"
#include "lib/app/widgets/avatar_source_sheet.h"
#include "lib/app/widgets/bottom_sheet.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/base/app_state.h"
#include "lib/base/service_locator.h"
#include "lib/contacts/views/pull_to_refresh_area.h"
#include "lib/groups/create_group_view_model.h"
#include "lib/groups/group_member_route_args.h"
#include "lib/groups/views/new_group_info_screen.h"
#include "lib/groups/views/new_group_parts.h"
#include "lib/groups/views/new_group_screen.h"
#include "lib/media/upload_service.h"
#include "lib/transport/stores/secure_store.h"
#include "tests/groups/create_group_fixture.h"
#include "tests/groups/group_detail_fixture.h"
#include "tests/groups/groups_page_fixture.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace quillo;
using namespace quillo::testing;

namespace {

// The limit given to every waitUntil and runTask in this file.
constexpr auto kLong = std::chrono::seconds(15);
using Area = NewGroupScreen::Area;

// Fixture for both pages, acting as the user of sides[0]. The pages get their view models from the
// process-wide ServiceLocator, so SetUp swaps in ones built on that side's client and TearDown
// takes them out again. A test opens a page with openContacts or openInfo, drives its real
// widgets, and reads what the page closed with by running the task kept in closed.
class NewGroupScreensTest : public GroupDetailTest, protected RouterWindow {
protected:
    void SetUp() override
    {
        // The base goes first because the steps below read sides[0] and its client, which are
        // inherited.
        GroupDetailTest::SetUp();
        // A fatal failure here leaves SetUp at once, and googletest then skips the test body.
        ASSERT_TRUE(folder.isValid());
        language("en");
        applyAppTheme(Brightness::Light);
        // The theme mode is process-wide and the render test changes it, so the old value is kept
        // for TearDown to put back.
        themeModeBefore = themeModeNotifier().value();
        recordToasts(toasts);
        auto& locator = ServiceLocator::instance();
        const std::shared_ptr<FriendsRepository> friends = sides[0].client->friends;
        // An earlier registration is dropped before the new one goes in. The lambda captures the
        // repository's shared_ptr by value, so the factory keeps it alive until TearDown
        // unregisters it.
        locator.unregister<FriendsPickerViewModel>();
        locator.registerFactory<FriendsPickerViewModel>(
            [friends] { return std::make_shared<FriendsPickerViewModel>(friends); });
        const auto uploads = std::make_shared<UploadService>(sides[0].client->api, sides[0].client->http);
        const std::shared_ptr<GroupRepository> groups = sides[0].groups;
        // Each view model gets its own ImagePicker, but they all wrap this one source. That is how
        // a test can set the next picked file, or read what was asked, for a page that is already
        // open.
        const std::shared_ptr<WrittenFileSource> picked = source;
        locator.unregister<CreateGroupViewModel>();
        locator.registerFactoryParam<CreateGroupViewModel, QList<UserSummary>>(
            [uploads, groups, picked](QList<UserSummary> members) {
                return std::make_shared<CreateGroupViewModel>(std::move(members), uploads, groups,
                                                              std::make_shared<ImagePicker>(picked));
            });
        // The info page must read the same store that the tests write to: the own-tile test puts a
        // sign-in answer into sides[0].client->store and expects its photo on the page.
        locator.unregister<SecureStore>();
        locator.registerSingleton<SecureStore>(sides[0].client->store);
        // Opened last, so that pages pushed into the window find the registrations above.
        openRouterWindow();
    }

    void TearDown() override
    {
        // The reverse of SetUp: pages first, then the window, and only then the registrations the
        // pages were built from. Unregistering earlier could leave a live page asking the locator
        // for something that is gone.
        popRouterPages();
        settle();
        closeRouterWindow();
        settle();
        auto& locator = ServiceLocator::instance();
        locator.unregister<FriendsPickerViewModel>();
        locator.unregister<CreateGroupViewModel>();
        locator.unregister<SecureStore>();
        stopRecordingToasts();
        themeModeNotifier().setValue(themeModeBefore);
        GroupDetailTest::TearDown();
    }

    // "/new-group" pushed as the chat list does; the page once its first
    // page has loaded.
    NewGroupScreen* openContacts(const QVariant& extra = {})
    {
        // Replaces the task of the push before, so a test that opens the page in a loop has to run
        // the old task to its end first.
        closed = router->push(QStringLiteral("/new-group"), extra);
        NewGroupScreen* page = top<NewGroupScreen>();
        // The wait is an EXPECT because googletest's ASSERT macros cannot be used in a function
        // that returns a value. If another page is on top the result is null, which callers check
        // with ASSERT_TRUE.
        if (page) {
            EXPECT_TRUE(waitUntil([&] { return page->area() != Area::Loading; }, kLong));
        }
        QCoreApplication::processEvents();
        return page;
    }

    // Pushes the info page straight onto the router, with no contacts page below it. The members
    // therefore need not be friends, or even exist on the server. It does not wait for anything
    // the page loads by itself, such as your own photo.
    NewGroupInfoScreen* openInfo(QList<UserSummary> members)
    {
        NewGroupInfoArgs args;
        args.members = std::move(members);
        args.onEditMembers = &editNewGroupMembers;
        closed = router->push(QStringLiteral("/new-group-info"), QVariant::fromValue(args));
        return top<NewGroupInfoScreen>();
    }

    // The assertion returns from this helper only. A null button marks the test as failed, but the
    // caller carries on with its next line, so a pointer the test goes on to use needs its own
    // ASSERT.
    void click(QAbstractButton* button)
    {
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    // Sets the whole text in one step, not letter by letter, and gives the page time to react. An
    // empty text clears the search.
    void type(NewGroupScreen* page, const QString& text)
    {
        page->searchField()->setText(text);
        settle();
        QCoreApplication::processEvents();
    }

    // A button of the open "Change photo" sheet, once it shows.
    // A closed sheet is hidden at once and deleted later.
    QAbstractButton* sheetButton(const QString& name)
    {
        // Declared outside the lambda so that the match outlives the poll that found it. The
        // visibility test matters when a sheet is opened twice in one test, since the closed one
        // may still be a child of the window with buttons of the same names. On a timeout the
        // result is null.
        QAbstractButton* button = nullptr;
        EXPECT_TRUE(waitUntil(
            [&] {
                for (QAbstractButton* candidate : window->findChildren<QAbstractButton*>(name)) {
                    if (candidate->isVisible())
                        button = candidate;
                }
                return button != nullptr;
            },
            kLong));
        return button;
    }

    // The first visible sheet, or null. Hidden sheets that wait for their deletion are skipped, so
    // sheetOpen turns false as soon as a sheet hides.
    BottomSheetOverlay* openSheet()
    {
        for (BottomSheetOverlay* sheet : window->findChildren<BottomSheetOverlay*>()) {
            if (sheet->isVisible())
                return sheet;
        }
        return nullptr;
    }
    bool sheetOpen() { return openSheet() != nullptr; }
    // False both when the sheet has no removal row and when no sheet is open at all. Callers wait
    // for one of the sheet's buttons first, so that a false answer really speaks about the row.
    bool offersRemoval()
    {
        BottomSheetOverlay* sheet = openSheet();
        return sheet && sheet->findChild<QAbstractButton*>(QStringLiteral("avatarSource_remove")) != nullptr;
    }

    // Writes a real PNG of one colour into the temporary folder. The length is read back from the
    // disk after saving, because the encoded size is not known before.
    PickedFile writeImage(const QString& fileName, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(240, 140, 40));
        const QString path = folder.filePath(fileName);
        EXPECT_TRUE(image.save(path, "PNG"));
        PickedFile picked;
        picked.name = fileName;
        picked.path = path;
        picked.length = QFileInfo(path).size();
        return picked;
    }

    // Counts requests, not distinct pages: loading the first page a second time adds one as well.
    int friendPages() { return static_cast<int>(requestsOf("GET", QStringLiteral("/api/friends")).size()); }

    // Removes itself and the images in it when the fixture is destroyed.
    QTemporaryDir folder;
    // Collects the toast texts in the order shown. Recording is stopped in TearDown, while this
    // member still exists.
    RecordingToasts toasts;
    // Shared with the pickers: next is the file the coming pick returns, and asked lists the
    // sources requested so far. While next is unset, a pick counts as cancelled.
    std::shared_ptr<WrittenFileSource> source = std::make_shared<WrittenFileSource>();
    // The running push, whose result is the value its page closes with. It is empty until the
    // first page opens. The task can only be moved, so each push can be awaited once.
    std::optional<QCoro::Task<QVariant>> closed;
    ThemeMode themeModeBefore = ThemeMode::System;
};

TEST_F(NewGroupScreensTest, TickingCountsFillsTheStripAndEnablesContinue)
{
    const QStringList extra = world.addUsers({QStringLiteral("Joanna Lee")});
    befriend({adminId, memberId, extra[0]});
    NewGroupScreen* page = openContacts();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->area(), Area::List);
    EXPECT_EQ(page->frame()->title(), QStringLiteral("New group"));
    EXPECT_EQ(page->countLabel()->text(), QStringLiteral("0 selected"));
    EXPECT_EQ(page->searchField()->hint(), QStringLiteral("Search contacts"));
    EXPECT_EQ(page->bottomButton()->text(), QStringLiteral("Continue"));
    EXPECT_FALSE(page->bottomButton()->isEnabled());
    EXPECT_FALSE(page->strip()->isVisibleTo(page)) << "no strip without a choice";
    ASSERT_EQ(page->rows().size(), 3);

    // Ticked in the order third, first. The selection still comes back as adminId, extra[0], which
    // shows that it follows the rows and not the clicks.
    click(page->rows()[2]);
    click(page->rows()[0]);
    EXPECT_EQ(page->countLabel()->text(), QStringLiteral("2 selected"));
    EXPECT_EQ(idsOf(page->selectedContacts()), (QStringList{adminId, extra[0]})) << "in list order";
    EXPECT_TRUE(page->bottomButton()->isEnabled());
    EXPECT_EQ(static_cast<NewGroupBottomButton*>(page->bottomButton())->count(), 2);
    QStringList words;
    for (QLabel* label : page->strip()->findChildren<QLabel*>(QStringLiteral("newGroupStripName"))) {
        if (label->isVisibleTo(page->strip()))  // an earlier strip's tiles wait for their deletion
            words << label->text();
    }
    EXPECT_EQ(words, (QStringList{QStringLiteral("Adam"), QStringLiteral("Joanna")})) << "the first name word";

    ASSERT_EQ(page->stripBadges().size(), 2);
    // The first badge belongs to Adam, the first tile of the strip. Pressing it unticks his row
    // too, so the count falls from 2 to 1 and only Joanna stays.
    click(page->stripBadges()[0]);
    EXPECT_EQ(idsOf(page->selectedContacts()), QStringList{extra[0]});
    EXPECT_EQ(page->countLabel()->text(), QStringLiteral("1 selected"));
    click(page->frame()->backButton());
    EXPECT_FALSE(runTask(std::move(*closed), kLong).isValid()) << "the arrow closes with no result";
}

TEST_F(NewGroupScreensTest, AnEmptySearchAndAnEmptyFriendsListBothSayNoResults)
{
    struct Case {
        const char* name;
        bool friends;
        const char* query;
        const char* language;
        const char* text;
    };
    // The order counts: befriend lasts for the rest of the test, so the cases without friends have
    // to come before those with one.
    const Case cases[] = {
        {"no friends", false, "", "en", "No results found"},
        {"no friends, zh", false, "", "zh", "未找到结果"},
        {"no match", true, "zzz", "en", "No results found"},
        {"no match, zh", true, "zzz", "zh", "未找到结果"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.friends)
            befriend({adminId});
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(c.language)));
        NewGroupScreen* page = openContacts();
        ASSERT_TRUE(page);
        type(page, QString::fromLatin1(c.query));
        EXPECT_EQ(page->area(), Area::Message);
        EXPECT_EQ(page->message()->text(), QString::fromUtf8(c.text));
        // Closes the page and finishes its task, so that the next case starts from the same router
        // state.
        router->pop();
        runTask(std::move(*closed), kLong);
    }
}

TEST_F(NewGroupScreensTest, APreselectedContactOnAPageNotLoadedCountsOnlyOnceItsPageLoads)
{
    QStringList names;
    // The numbers are padded to three digits, Friend 000 to Friend 119, so that sorting by name
    // keeps the order of creation and Zora comes last. With 50 friends to a page the 121 friends
    // fill pages of 50, 50 and 21, which puts Zora on the third.
    for (int i = 0; i < 120; ++i)
        names << QStringLiteral("Friend %1").arg(i, 3, 10, QChar(u'0'));
    names << QStringLiteral("Zora");
    const QStringList ids = world.addUsers(names);
    befriend(ids);
    const QString zora = ids.last();
    NewGroupArgs args;
    args.preselectedUserIds = {ids[0], zora};
    // With this set, the button reads Done and closes the page with a ChosenMembers value, where
    // it would otherwise read Continue and open the info page.
    args.returnSelection = true;
    NewGroupScreen* page = openContacts(QVariant::fromValue(args));
    ASSERT_TRUE(page);
    EXPECT_EQ(friendPages(), 1);
    EXPECT_EQ(page->bottomButton()->text(), QStringLiteral("Done"));
    EXPECT_EQ(page->countLabel()->text(), QStringLiteral("1 selected")) << "Zora's page has not loaded";
    // The unloaded id is left out of the selection but not forgotten: once the search has loaded
    // her page, Zora counts without a click.
    EXPECT_EQ(idsOf(page->selectedContacts()), QStringList{ids[0]});

    type(page, QStringLiteral("zora"));
    EXPECT_EQ(friendPages(), 3) << "a search text loads every page";
    // One row is left while the count says 2, because a ticked contact hidden by the search still
    // counts.
    EXPECT_EQ(page->rows().size(), 1);
    EXPECT_EQ(page->countLabel()->text(), QStringLiteral("2 selected"));
    type(page, QString());
    click(page->bottomButton());
    const QVariant answer = runTask(std::move(*closed), kLong);
    ASSERT_TRUE(answer.canConvert<ChosenMembers>());
    EXPECT_EQ(idsOf(answer.value<ChosenMembers>().users), (QStringList{ids[0], zora}));
}

TEST_F(NewGroupScreensTest, ScrollingNearTheEndLoadsTheNextPageAndPullingRefreshes)
{
    QStringList names;
    for (int i = 0; i < 60; ++i)
        names << QStringLiteral("Friend %1").arg(i, 3, 10, QChar(u'0'));
    befriend(world.addUsers(names));
    NewGroupScreen* page = openContacts();
    ASSERT_TRUE(page);
    // The first page holds 50 of the 60 friends, so exactly one more page of 10 is left to load.
    ASSERT_EQ(page->rows().size(), 50);
    EXPECT_EQ(friendPages(), 1);
    QScrollBar* bar = page->scrollArea()->verticalScrollBar();
    // The list must be taller than the paging distance, or the scroll positions computed below
    // would fall under zero and prove nothing.
    ASSERT_GT(bar->maximum(), NewGroupScreen::kPagingDistance);
    // Stops 10 px short of the paging distance. The second move ends 10 px inside it, so the two
    // steps pin the threshold from both sides.
    bar->setValue(bar->maximum() - NewGroupScreen::kPagingDistance - 10);
    settle();
    EXPECT_EQ(friendPages(), 1) << "farther than 200 px from the end";
    bar->setValue(bar->maximum() - NewGroupScreen::kPagingDistance + 10);
    ASSERT_TRUE(waitUntil([&] { return page->rows().size() == 60; }, kLong));
    EXPECT_EQ(friendPages(), 2);

    // A request without a cursor asks for the first page. The scroll above sent one with a cursor,
    // so two requests have been made but only one counts here.
    const auto firstPages = [&] {
        int count = 0;
        for (const QJsonObject& request : requestsOf("GET", QStringLiteral("/api/friends")))
            count += request.value("query").toObject().value("cursor").toString().isEmpty() ? 1 : 0;
        return count;
    };
    EXPECT_EQ(firstPages(), 1);
    // Emits the area's signal directly in place of a pull gesture. The cast relies on the page
    // using a PullToRefreshArea as its scroll area.
    emit static_cast<PullToRefreshArea*>(page->scrollArea())->refreshRequested();
    ASSERT_TRUE(waitUntil([&] { return firstPages() == 2; }, kLong)) << "a pull loads the first page again";
    settle();
    EXPECT_EQ(page->area(), Area::List);
}

TEST_F(NewGroupScreensTest, AFailedLoadShowsTheErrorAndRetryLoadsTheList)
{
    befriend({adminId});
    // The prepared answer serves the first load only. Retry sends the same request again and gets
    // the real list with its one friend.
    admin.respond(scope, "GET", "/api/friends", 500, QJsonObject{{"message", "Friends are resting"}});
    NewGroupScreen* page = openContacts();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->area(), Area::Error);
    EXPECT_EQ(page->errorText()->text(), QStringLiteral("Friends are resting"));
    EXPECT_EQ(page->retryButton()->text(), QStringLiteral("Retry"));
    click(page->retryButton());
    ASSERT_TRUE(waitUntil([&] { return page->area() == Area::List; }, kLong));
    EXPECT_EQ(page->rows().size(), 1);
}

TEST_F(NewGroupScreensTest, TheInfoPageShowsYouFirstAndRemovesContactsDownToOne)
{
    // Your tile takes the photo of the stored sign-in answer.
    const QString stored =
        QStringLiteral(R"({"deviceId":"d","user":{"id":"%1","displayName":"Olive","avatarUrl":"%2"}})")
            .arg(ownerId, QStringLiteral("https://cdn.example/olive.png"));
    // Written before the page opens, so that the page finds it when it looks. The page reads it
    // asynchronously, which is why the photo is waited for further down.
    runTask(sides[0].client->store->write(QString::fromLatin1(session_key::kLoginResponse), stored), kLong);
    NewGroupInfoScreen* page = openInfo({person(adminId, "Adam Smith"), person(memberId, "Mia")});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->frame()->title(), QStringLiteral("Group info"));
    EXPECT_EQ(page->nameInput()->placeholderText(), QStringLiteral("Name your group"));
    EXPECT_EQ(page->nameCounter()->text(), QStringLiteral("0/50"));
    EXPECT_EQ(page->descriptionCounter()->text(), QStringLiteral("0/200"));
    // The count leaves you out: two contacts are counted, while the tiles below are three.
    EXPECT_EQ(page->membersCount()->text(), QStringLiteral("2 members"));
    EXPECT_FALSE(page->doneButton()->isEnabled());
    ASSERT_EQ(page->tiles().size(), 3);
    // Collects the label texts of one tile in child order, the name first and the role second.
    const auto labels = [&](int tile) {
        QStringList texts;
        for (QLabel* label : page->tiles()[tile]->findChildren<QLabel*>())
            texts << label->text();
        return texts;
    };
    EXPECT_EQ(labels(0), (QStringList{QStringLiteral("You"), QStringLiteral("Group admin")}));
    EXPECT_EQ(labels(1), (QStringList{QStringLiteral("Adam"), QStringLiteral("Member")}));
    EXPECT_EQ(page->tiles()[0]->findChildren<NewGroupRemoveBadge*>().size(), 0) << "never on your own tile";
    ASSERT_TRUE(waitUntil([&] { return page->ownAvatarUrl().has_value(); }, kLong));
    EXPECT_EQ(*page->ownAvatarUrl(), QStringLiteral("https://cdn.example/olive.png"));
    // Checked again because the arriving photo must update your tile and not add another.
    ASSERT_EQ(page->tiles().size(), 3);

    // Sixty letters are cut to the limit of 50, and the counter shows the cut length.
    page->nameInput()->setText(QString(60, QLatin1Char('n')));
    EXPECT_EQ(page->nameInput()->text().size(), 50);
    EXPECT_EQ(page->nameCounter()->text(), QStringLiteral("50/50"));
    EXPECT_TRUE(page->doneButton()->isEnabled());

    click(page->removeBadgeOf(memberId));
    EXPECT_EQ(idsOf(page->viewModel()->members()), QStringList{adminId});
    EXPECT_EQ(page->tiles().size(), 2);
    // Removing stops at one contact, so a group can never be left with you alone. The count text
    // has no singular form, hence the "1 members" below.
    EXPECT_EQ(page->removeBadgeOf(adminId), nullptr) << "the last contact has no badge";
    EXPECT_EQ(page->membersCount()->text(), QStringLiteral("1 members"));
}

TEST_F(NewGroupScreensTest, EditingTheMembersWithTheSameChoiceChangesNothingAndANewChoiceReplacesThem)
{
    befriend({adminId, memberId});
    NewGroupScreen* contacts = openContacts();
    ASSERT_TRUE(contacts);
    click(contacts->rows()[0]);
    click(contacts->rows()[1]);
    click(contacts->bottomButton());
    NewGroupInfoScreen* info = top<NewGroupInfoScreen>();
    ASSERT_TRUE(info);
    // Keeps the widget pointers themselves. Finding equal pointers after the edit proves that no
    // tile was rebuilt, which comparing names could not show.
    const QList<QWidget*> tilesBefore = info->tiles();

    click(info->editButton());
    NewGroupScreen* editing = nullptr;
    // The edit page may open only after the click has returned, so this polls. The cast gives null
    // while the info page is still on top, and the comparison makes sure the page found is a new
    // one and not the contacts page lower in the stack.
    ASSERT_TRUE(waitUntil(
        [&] { return (editing = qobject_cast<NewGroupScreen*>(router->topPage())) && editing != contacts; }, kLong));
    ASSERT_TRUE(waitUntil([&] { return editing->area() == Area::List; }, kLong));
    EXPECT_EQ(editing->bottomButton()->text(), QStringLiteral("Done"));
    EXPECT_EQ(editing->countLabel()->text(), QStringLiteral("2 selected")) << "the members come ticked";
    click(editing->bottomButton());
    ASSERT_EQ(top<NewGroupInfoScreen>(), info);
    EXPECT_EQ(idsOf(info->viewModel()->members()), (QStringList{adminId, memberId}));
    EXPECT_EQ(info->tiles(), tilesBefore) << "the same people rebuild nothing";

    click(info->editButton());
    ASSERT_TRUE(waitUntil(
        [&] { return (editing = qobject_cast<NewGroupScreen*>(router->topPage())) && editing != contacts; }, kLong));
    ASSERT_TRUE(waitUntil([&] { return editing->area() == Area::List; }, kLong));
    // The first row is adminId and comes ticked, so this click unticks it and leaves memberId
    // alone.
    click(editing->rows()[0]);
    click(editing->bottomButton());
    ASSERT_EQ(top<NewGroupInfoScreen>(), info);
    EXPECT_EQ(idsOf(info->viewModel()->members()), QStringList{memberId});
    // The edit page is a separate page with its own ticks, so the choice made there reaches the
    // info page but not the contacts page underneath.
    EXPECT_EQ(contacts->countLabel()->text(), QStringLiteral("2 selected")) << "the first page keeps its choice";

    click(info->editButton());
    ASSERT_TRUE(waitUntil(
        [&] { return (editing = qobject_cast<NewGroupScreen*>(router->topPage())) && editing != contacts; }, kLong));
    // The back arrow works without the list, so this time the load is not waited for.
    click(editing->frame()->backButton());
    ASSERT_EQ(top<NewGroupInfoScreen>(), info);
    EXPECT_EQ(idsOf(info->viewModel()->members()), QStringList{memberId}) << "leaving the edit changes nothing";

    click(info->frame()->backButton());
    EXPECT_EQ(top<NewGroupScreen>(), contacts) << "the info page left without a group: the contacts stay";
    EXPECT_EQ(idsOf(contacts->selectedContacts()), (QStringList{adminId, memberId}));
    click(contacts->bottomButton());
    EXPECT_TRUE(top<NewGroupInfoScreen>()) << "and Continue works again";
}

TEST_F(NewGroupScreensTest, ThePhotoChoiceCancelsQuietlyToastsAFailureAndHoldsDoneAndBackWhileUploading)
{
    NewGroupInfoScreen* page = openInfo({person(adminId, "Adam")});
    ASSERT_TRUE(page);
    page->nameInput()->setText(QStringLiteral("Team"));

    // The sheet offers no removal here; Cancel asks nothing of the picker.
    click(page->photoTile());
    ASSERT_TRUE(sheetButton(QStringLiteral("avatarSourceCancel")));
    EXPECT_FALSE(offersRemoval());
    click(sheetButton(QStringLiteral("avatarSourceCancel")));
    ASSERT_TRUE(waitUntil([&] { return !sheetOpen(); }, kLong));
    EXPECT_TRUE(source->asked.isEmpty());

    // A cancelled picker: no toast, no photo.
    click(page->cameraBadge());
    click(sheetButton(QStringLiteral("avatarSource_camera")));
    // Nothing is expected to happen after a cancelled pick, so there is no condition to wait for.
    // The page just gets time in which a wrong toast could appear.
    settle();
    EXPECT_EQ(source->asked, QList<ImageSource>{ImageSource::camera});
    EXPECT_TRUE(toasts.shown.isEmpty());
    EXPECT_FALSE(page->viewModel()->avatarFileId().has_value());

    // A file that cannot be read: the upload fallback, the page usable.
    PickedFile missing;
    missing.name = QStringLiteral("gone.png");
    missing.path = folder.filePath(QStringLiteral("gone.png"));
    // The path is inside the folder but no file was ever written there, so the pick succeeds and
    // only the reading fails.
    source->next = missing;
    click(page->photoTile());
    click(sheetButton(QStringLiteral("avatarSource_gallery")));
    ASSERT_TRUE(waitUntil([&] { return !toasts.shown.isEmpty(); }, kLong));
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Failed to upload file")});
    EXPECT_TRUE(page->photoTile()->isEnabled());
    EXPECT_TRUE(page->doneButton()->isEnabled());

    // While the photo uploads: Done off, the tile off, Escape held back.
    source->next = writeImage(QStringLiteral("sun.png"), QSize(300, 200));
    // Has to be set before the pick. The delayed answer keeps the upload running long enough for
    // the checks on the busy page.
    hold("POST", "/api/files", 600);
    click(page->photoTile());
    click(sheetButton(QStringLiteral("avatarSource_gallery")));
    ASSERT_TRUE(waitUntil([&] { return page->viewModel()->isUploadingAvatar(); }, kLong));
    EXPECT_FALSE(page->doneButton()->isEnabled());
    EXPECT_FALSE(page->photoTile()->isEnabled());
    EXPECT_FALSE(page->cameraBadge()->isEnabled());
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_EQ(router->topPage(), page) << "system back is refused while uploading";
    ASSERT_TRUE(waitUntil([&] { return !page->viewModel()->isUploadingAvatar(); }, kLong));
    EXPECT_TRUE(page->viewModel()->avatarFileId().has_value());
    EXPECT_TRUE(page->doneButton()->isEnabled());
    // The one toast is still that of the unreadable file: a successful upload shows none.
    EXPECT_EQ(toasts.shown.size(), 1);
    // The same key that was refused during the upload now closes the page, so the refusal came
    // from the upload alone.
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_FALSE(runTask(std::move(*closed), kLong).isValid()) << "once idle, Escape leaves with no group";
}

TEST_F(NewGroupScreensTest, ARefusedCreateToastsTheServersMessageAndKeepsTheInputs)
{
    // The server has no user with the id ghost-1, so it refuses the whole request and names that
    // id in its message.
    NewGroupInfoScreen* page = openInfo({person(adminId, "Adam"), person(QStringLiteral("ghost-1"), "Ghost")});
    ASSERT_TRUE(page);
    page->nameInput()->setText(QStringLiteral("Team"));
    page->descriptionInput()->setText(QStringLiteral("About us"));
    click(page->doneButton());
    ASSERT_TRUE(waitUntil([&] { return !toasts.shown.isEmpty(); }, kLong));
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Unknown members: ghost-1")});
    EXPECT_EQ(router->topPage(), page);
    EXPECT_EQ(page->nameInput()->text(), QStringLiteral("Team"));
    EXPECT_EQ(page->descriptionInput()->text(), QStringLiteral("About us"));
    EXPECT_TRUE(page->doneButton()->isEnabled()) << "Done may be pressed again";
}

TEST_F(NewGroupScreensTest, LeavingByTheArrowWhileTheRequestRunsHandsTheOpenerNoGroup)
{
    NewGroupInfoScreen* page = openInfo({person(adminId, "Adam")});
    ASSERT_TRUE(page);
    page->nameInput()->setText(QStringLiteral("Team"));
    hold("POST", "/api/groups", 600);
    click(page->doneButton());
    ASSERT_TRUE(waitUntil([&] { return page->viewModel()->isCreating(); }, kLong));
    EXPECT_TRUE(static_cast<NewGroupBottomButton*>(page->doneButton())->isBusy());
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_EQ(router->topPage(), page) << "system back is refused while creating";
    // Unlike Escape, the arrow is not held back while the group is being created. The page closes
    // with an empty result, although the request still reaches the server.
    click(page->frame()->backButton());
    EXPECT_FALSE(runTask(std::move(*closed), kLong).isValid());
    settle();
    EXPECT_TRUE(waitUntil([&] { return requestsOf("POST", "/api/groups").size() == 1; }, kLong));
    EXPECT_TRUE(toasts.shown.isEmpty()) << "the late answer changes no page";
    EXPECT_EQ(router->depth(), 1);
}

TEST_F(NewGroupScreensTest, ACreatedGroupClosesBothPagesAndTheOtherMembersSeeItLive)
{
    befriend({adminId, memberId});
    // Connected before the group exists, since the event is sent when the group is created and the
    // second client has to be listening by then.
    connectSocket(1);
    QStringList heard;
    QObject::connect(sides[1].client->socket.get(), &SocketService::conversationNewStream, window.get(),
                     [&](const QJsonObject& payload) { heard << payload.value("conversationId").toString(); });
    NewGroupScreen* contacts = openContacts();
    ASSERT_TRUE(contacts);
    // Ticked in reverse order, yet the request body below lists adminId first: the list order also
    // decides the order of the member ids.
    click(contacts->rows()[1]);
    click(contacts->rows()[0]);
    click(contacts->bottomButton());
    NewGroupInfoScreen* info = top<NewGroupInfoScreen>();
    ASSERT_TRUE(info);
    // The blanks around the name are dropped before sending, so " Team " is sent as "Team".
    info->nameInput()->setText(QStringLiteral(" Team "));
    click(info->doneButton());
    // The awaited task is the push of the contacts page. The created group passes from the info
    // page through the contacts page, which closes with it as its own result.
    const QVariant answer = runTask(std::move(*closed), kLong);
    ASSERT_TRUE(answer.canConvert<GroupConversation>());
    const GroupConversation group = answer.value<GroupConversation>();
    EXPECT_EQ(group->name, QStringLiteral("Team"));
    EXPECT_EQ(router->depth(), 1) << "both pages closed";
    const auto posts = requestsOf("POST", "/api/groups");
    ASSERT_EQ(posts.size(), 1);
    // Compares the raw text, so the order of the keys counts, and so does leaving out the
    // description and the photo when neither was given.
    EXPECT_EQ(posts[0].value("bodyText").toString(),
              QStringLiteral(R"({"name":"Team","memberIds":["%1","%2"]})").arg(adminId, memberId));

    ASSERT_TRUE(waitUntil([&] { return heard.contains(group->id); }, kLong)) << "the member hears of it live";
    // Besides the live event, a freshly requested list of the second client has to contain the
    // group.
    const ConversationListPage listed = runTask(sides[1].client->conversations->listConversations(20), kLong);
    bool found = false;
    for (const GroupConversation& row : listed.groupConversations)
        found = found || row->id == group->id;
    EXPECT_TRUE(found);
    // Ends the connection while heard, which the slot fills by reference, still exists.
    QObject::disconnect(sides[1].client->socket.get(), &SocketService::conversationNewStream, window.get(), nullptr);
}

TEST_F(NewGroupScreensTest, ThePhotoSheetClosesWithItsRowsOptionOrWithNone)
{
    struct Case {
        const char* name;
        bool showRemove;
        const char* press;  // a button's object name; "" dismisses with Escape
        std::optional<AvatarPickOption> answer;
    };
    const Case cases[] = {
        {"camera", false, "avatarSource_camera", AvatarPickOption::camera},
        {"gallery", false, "avatarSource_gallery", AvatarPickOption::gallery},
        {"remove", true, "avatarSource_remove", AvatarPickOption::remove},
        {"cancel", true, "avatarSourceCancel", std::nullopt},
        {"dismissed", false, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opens the sheet directly on the window, with no page involved. The task ends with the
        // chosen option, or with nullopt when the sheet closes without a choice.
        auto shown = showAvatarSourceSheet(window.get(), c.showRemove);
        // The camera row is there in every case, so waiting for it shows that the sheet is open
        // before the removal row is looked for.
        ASSERT_TRUE(sheetButton(QStringLiteral("avatarSource_camera")));
        EXPECT_EQ(offersRemoval(), c.showRemove);
        if (*c.press) {
            click(sheetButton(QString::fromLatin1(c.press)));
        } else {
            QTest::keyClick(openSheet(), Qt::Key_Escape);
        }
        EXPECT_EQ(runTask(std::move(shown), kLong), c.answer);
        // The sheet must be hidden before the next round, or openSheet could find this one in
        // place of the new one.
        ASSERT_TRUE(waitUntil([&] { return !sheetOpen(); }, kLong));
    }
    EXPECT_EQ(toString(AvatarPickOption::gallery), QStringLiteral("AvatarPickOption.gallery"));
}

TEST_F(NewGroupScreensTest, RendersInBothLanguagesAndThemes)
{
    const QStringList extra = world.addUsers({QStringLiteral("Joanna Lee"), QStringLiteral("Priya")});
    befriend({adminId, memberId, extra[0], extra[1]});
    struct Shot {
        const char* language;
        Brightness brightness;
        const char* suffix;
    };
    const Shot shots[] = {
        {"en", Brightness::Light, "en_light"},
        {"en", Brightness::Dark, "en_dark"},
        {"zh", Brightness::Light, "zh_light"},
        {"zh", Brightness::Dark, "zh_dark"},
    };
    const QString folderPath = screenshotFolder();
    // Two rounds of events, because handling the first can post further layout or paint events
    // that belong in the picture. The assertion returns from the lambda only, so a failed save
    // does not stop the remaining shots.
    const auto save = [&](QWidget* widget, const QString& name) {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        ASSERT_TRUE(widget->grab().save(QDir(folderPath).filePath(name + QStringLiteral(".png"))));
    };
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.suffix);
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(shot.language)));
        // Sets the colours and then the mode to match, so the two agree in each shot. TearDown
        // restores the mode, and the next SetUp applies the light theme again.
        applyAppTheme(shot.brightness);
        themeModeNotifier().setValue(shot.brightness == Brightness::Dark ? ThemeMode::Dark : ThemeMode::Light);
        const QString suffix = QString::fromLatin1(shot.suffix);
        NewGroupScreen* contacts = openContacts();
        ASSERT_TRUE(contacts);
        click(contacts->rows()[0]);
        click(contacts->rows()[2]);
        EXPECT_EQ(contacts->countLabel()->text(),
                  QString::fromUtf8(*shot.language == 'z' ? "已选择 2 人" : "2 selected"));
        save(window.get(), QStringLiteral("new_group_") + suffix);
        click(contacts->bottomButton());
        NewGroupInfoScreen* info = top<NewGroupInfoScreen>();
        ASSERT_TRUE(info);
        info->nameInput()->setText(QStringLiteral("Weekend hikers"));
        save(window.get(), QStringLiteral("new_group_info_") + suffix);
        click(info->photoTile());
        ASSERT_TRUE(sheetButton(QStringLiteral("avatarSourceCancel")));
        // Grabs the whole window and not the info page, so that the sheet is pictured together
        // with the page behind it.
        save(window.get(), QStringLiteral("avatar_source_sheet_") + suffix);
        click(sheetButton(QStringLiteral("avatarSourceCancel")));
        ASSERT_TRUE(waitUntil([&] { return !sheetOpen(); }, kLong));
        // The first pop closes the info page and the second the contacts page. Only then can the
        // contacts push finish, which has to happen before the next round replaces the task in
        // closed.
        router->pop();
        router->pop();
        runTask(std::move(*closed), kLong);
    }
}

}  // namespace
