// The edit group page against the reference server: what Save sends, the
// photo that uploads as soon as it is picked, the refusals, and its renders.
#include "lib/app/widgets/bottom_sheet.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/groups/views/edit_group_screen.h"
#include "lib/media/upload_service.h"
#include "tests/groups/group_info_fixture.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Takes the platform picker's place. A test sets `next` before it picks, and no value there means
// that the user cancelled. `asked` tells a cancelled picker, which was asked, from a dismissed
// sheet, which asks nobody.
class ScriptedSource : public ImageSourcePicker {
public:
    std::optional<PickedFile> next;
    int asked = 0;
    QCoro::Task<std::optional<PickedFile>> pickFromSource(ImageSource) override
    {
        ++asked;
        // `next` is copied, not taken, so a later pick gets the same file until the test changes
        // it.
        const std::optional<PickedFile> answer = next;
        co_return answer;
    }
};

class EditGroupScreenTest : public GroupPagesTest {
protected:
    void SetUp() override
    {
        GroupPagesTest::SetUp();
        source = std::make_shared<ScriptedSource>();
    }

    // Pushes the page for `client`'s loaded detail; `answer` completes when it closes.
    EditGroupScreen* open(ChatClient& client)
    {
        // The record is loaded anew for every page and shared with it, so after a save the tests
        // read in `detail` what the page put there.
        detail = loadedDetail(client);
        auto picker = std::make_shared<ImagePicker>(source);
        auto uploads = std::make_shared<UploadService>(client.api, client.http);
        auto* page = new EditGroupScreen(detail, nullptr, picker, uploads);
        // Emplacing drops the task of an earlier page, so a test that opens pages in a loop
        // finishes that task and resets `answer` first.
        answer.emplace(router->pushPage(page));
        EXPECT_TRUE(waitUntil([&] { return router->topPage() == page; }, kLong));
        return page;
    }

    // False before a page was opened and again after `answer.reset()`. Ask it before the task is
    // moved out of `answer`.
    bool closed() const { return answer && answer->isReady(); }

    // The bodies of the PATCH requests of the group, as sent.
    QStringList patchBodies() const
    {
        // The log covers the whole test, so callers compare with an earlier count or look at the
        // last entry. The raw text is taken because a parsed QJsonObject sorts its keys and would
        // lose the order that was sent.
        QStringList bodies;
        for (const QJsonValue& entry : const_cast<EditGroupScreenTest*>(this)->logged("PATCH", groupPath()))
            bodies << entry.toObject().value(QStringLiteral("bodyText")).toString();
        return bodies;
    }

    // Writes a real PNG of 64 by 48 pixels, as the upload needs a file on disk. The size is read
    // from the file, so the image must be saved first.
    PickedFile photoFile()
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor(0x33, 0x88, 0xcc));
        const QString path = folder.filePath(QStringLiteral("team.png"));
        EXPECT_TRUE(image.save(path, "PNG"));
        return PickedFile{QStringLiteral("team.png"), path, QFileInfo(path).size()};
    }

    // Taps the avatar and answers the sheet with the photo library.
    QCoro::Task<void> pickFromLibrary(EditGroupScreen* page)
    {
        // An earlier sheet may still be closing under the same object name, and the search below
        // could then find its old row.
        EXPECT_TRUE(waitGone(QStringLiteral("groupPhotoSourceSheet")));
        QCoro::Task<void> picking = page->pickAndUploadPhoto();
        QAbstractButton* row = nullptr;
        // The condition also stores the row it finds. On a timeout `row` stays null, the failure
        // is recorded and the click is skipped.
        EXPECT_TRUE(waitUntil(
            [&] { return (row = window->findChild<QAbstractButton*>(QStringLiteral("groupPhotoSource_gallery"))); },
            kLong));
        if (row)
            row->click();
        // Returned unfinished, so a test can either run it to its end or look at the page in the
        // middle of the upload.
        return picking;
    }

    // Deletes its content when the fixture goes, so a picked file stays readable for the whole
    // test.
    QTemporaryDir folder;
    std::shared_ptr<ScriptedSource> source;
    std::shared_ptr<GroupDetailViewModel> detail;
    // Holds the pushed page's task from open() until the test consumes it.
    std::optional<QCoro::Task<QVariant>> answer;
};

// The cases run in order on one group and build on each other: the third renames it to Crew, so
// the fourth types Crew as the unchanged name and only the description differs.
TEST_F(EditGroupScreenTest, SaveSendsOnlyWhatChangedTrimmedThenToastsAndCloses)
{
    // The group gets a description first, for the cases that clear it.
    struct Case {
        const char* name;
        // Without a value the group keeps the description that the case before left.
        std::optional<QString> description;  // the group's, set before the page opens
        QString typedName;
        QString typedDescription;
        QString body;
        QString nameAfter;
        QString descriptionAfter;
    };
    const Case cases[] = {
        {"nothing changed", std::nullopt, QStringLiteral("Team"), QString(), QStringLiteral("{}"),
         QStringLiteral("Team"), QString()},
        {"surrounding blanks", std::nullopt, QStringLiteral(" Team "), QStringLiteral("  "), QStringLiteral("{}"),
         QStringLiteral("Team"), QString()},
        {"a new name and description", std::nullopt, QStringLiteral("  Crew "), QStringLiteral(" Weekly runs "),
         QStringLiteral(R"({"name":"Crew","description":"Weekly runs"})"), QStringLiteral("Crew"),
         QStringLiteral("Weekly runs")},
        {"a cleared description", QStringLiteral("About us"), QStringLiteral("Crew"), QString(),
         QStringLiteral(R"({"description":""})"), QStringLiteral("Crew"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This update goes around the page. The requests are counted after it, so that whatever it
        // logged is not taken for the page's own.
        if (c.description)
            runTask(groupsOf(*alice)->updateGroupInfo(groupId, std::nullopt, *c.description, std::nullopt), kLong);
        const int sentBefore = static_cast<int>(patchBodies().size());
        toasts.shown.clear();
        EditGroupScreen* page = open(*alice);
        ASSERT_NE(page, nullptr);
        // What the page shows is the stored text: "About us" in the last case, the loaded record's
        // description in the others.
        EXPECT_EQ(page->descriptionInput()->text(), c.description.value_or(detail->group()->description));
        page->nameInput()->setText(c.typedName);
        page->descriptionInput()->setText(c.typedDescription);
        // An unchanged form can be saved too. The first case sends `{}` and still toasts and
        // closes.
        EXPECT_TRUE(page->saveButton()->isEnabled());
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return closed(); }, kLong));
        // Moving the task out leaves the optional filled with an empty shell, so it is reset
        // before the next case asks closed().
        runTask(std::move(*answer));
        answer.reset();
        const QStringList bodies = patchBodies();
        // Must hold before `last()`, which needs a list that is not empty.
        ASSERT_EQ(bodies.size(), sentBefore + 1);
        EXPECT_EQ(bodies.last(), c.body) << "the keys go in their order: name, description, avatarFileId";
        EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Group info updated")});
        EXPECT_EQ(detail->group()->name, c.nameAfter) << "the record is the server's answer";
        EXPECT_EQ(detail->group()->description, c.descriptionAfter);
    }
    // Looks at the last request of the loop for the language header.
    const QJsonObject last = logged("PATCH", groupPath()).last().toObject();
    EXPECT_EQ(last.value(QStringLiteral("headers")).toObject().value(QStringLiteral("lang")).toString(),
              QStringLiteral("en"));
}

TEST_F(EditGroupScreenTest, ABlankNameDisablesSaveAndARefusalToastsTheServersMessageAndStays)
{
    EditGroupScreen* page = open(*bob);  // a member, and only admins may edit
    ASSERT_NE(page, nullptr);
    page->nameInput()->setText(QStringLiteral("   "));
    EXPECT_FALSE(page->canSave());
    EXPECT_FALSE(page->saveButton()->isEnabled());
    // Called directly, since a click on a disabled button does nothing. This way the check inside
    // save() itself is tested.
    runTask(page->save());
    EXPECT_TRUE(patchBodies().isEmpty()) << "a disabled save sends nothing";

    page->nameInput()->setText(QStringLiteral("Bob's team"));
    EXPECT_TRUE(page->saveButton()->isEnabled());
    int notified = 0;
    // The callback writes to a local variable, while the page is still open when the test body
    // ends. The connection is therefore cut at the end of the test.
    const QMetaObject::Connection counting =
        QObject::connect(detail.get(), &ViewModelBase::changed, page, [&notified] { ++notified; });
    runTask(page->save(), kLong);
    // The transport shows the server's refusal in its dialog, so the page
    // adds no toast of its own.
    EXPECT_EQ(hooks.dialogMessages, QStringList{QStringLiteral("You do not have permission to edit this group")});
    EXPECT_TRUE(toasts.shown.isEmpty());
    EXPECT_FALSE(closed());
    EXPECT_EQ(router->topPage(), page);
    EXPECT_EQ(page->nameInput()->text(), QStringLiteral("Bob's team")) << "the inputs stay";
    EXPECT_TRUE(page->saveButton()->isEnabled());
    EXPECT_EQ(detail->group()->name, QStringLiteral("Team"));
    // The error is kept on the view model although `changed` was not emitted for it.
    EXPECT_EQ(detail->lastError()->statusCode(), 403);
    EXPECT_EQ(notified, 0) << "a failed update notifies nobody";
    QObject::disconnect(counting);
}

TEST_F(EditGroupScreenTest, APickedPhotoUploadsAtOnceAndTheNextSaveSendsItsFile)
{
    EditGroupScreen* page = open(*alice);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->uploadedLine()->isVisible());

    // A cancelled picker: no toast, nothing uploaded.
    source->next.reset();
    runTask(pickFromLibrary(page), kLong);
    // The sheet was answered and the picker ran; it just returned no file.
    EXPECT_EQ(source->asked, 1);
    EXPECT_TRUE(toasts.shown.isEmpty());
    EXPECT_FALSE(page->uploadedAvatarFileId().has_value());
    EXPECT_FALSE(page->isUploading());

    // A dismissed sheet asks no picker.
    ASSERT_TRUE(waitGone(QStringLiteral("groupPhotoSourceSheet")));
    QCoro::Task<void> dismissed = page->pickAndUploadPhoto();
    ASSERT_TRUE(waitUntil([&] { return window->findChild<QWidget*>(QStringLiteral("groupPhotoSourceSheet")); }, kLong));
    closeBottomSheet(window->findChild<QWidget*>(QStringLiteral("groupPhotoSourceSheet")));
    runTask(std::move(dismissed), kLong);
    // Still the one call from the cancelled pick above.
    EXPECT_EQ(source->asked, 1);

    source->next = photoFile();
    QCoro::Task<void> picking = pickFromLibrary(page);
    // The task is kept unfinished here, because the uploading state and the spinner can be seen
    // only before it ends.
    ASSERT_TRUE(waitUntil([&] { return page->isUploading(); }, kLong));
    EXPECT_TRUE(page->avatarButton()->spinner()->isVisible());
    runTask(std::move(picking), kLong);
    EXPECT_FALSE(page->isUploading());
    ASSERT_TRUE(page->uploadedAvatarFileId().has_value());
    EXPECT_TRUE(page->uploadedLine()->isVisible());
    EXPECT_EQ(page->uploadedLine()->text(), QStringLiteral("Group info updated"));
    const QJsonArray created = logged("POST", QStringLiteral("/api/files"));
    // One request in all, so neither the cancelled picker nor the dismissed sheet has created a
    // file.
    ASSERT_EQ(created.size(), 1);
    const QJsonObject upload = created.first().toObject().value(QStringLiteral("body")).toObject();
    EXPECT_EQ(upload.value(QStringLiteral("purpose")).toString(), QStringLiteral("AVATAR"));
    EXPECT_EQ(upload.value(QStringLiteral("fileName")).toString(), QStringLiteral("team.png"));
    EXPECT_EQ(upload.value(QStringLiteral("contentType")).toString(), QStringLiteral("image/png"));

    // Copied before the click, as the page closes after it.
    const QString fileId = *page->uploadedAvatarFileId();
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return closed(); }, kLong));
    const QJsonDocument sent = QJsonDocument::fromJson(patchBodies().last().toUtf8());
    // Name and description were not touched, so the file id is the sole key.
    EXPECT_EQ(sent.object(), (QJsonObject{{QStringLiteral("avatarFileId"), fileId}}));
    EXPECT_TRUE(detail->group()->avatarUrl.contains(fileId)) << detail->group()->avatarUrl.toStdString();
}

TEST_F(EditGroupScreenTest, ASaveDuringAnUploadSendsNoFileAndClosesThePage)
{
    EditGroupScreen* page = open(*alice);
    ASSERT_NE(page, nullptr);
    // Holds the file request back long enough for the Save below to overtake it.
    hold(QStringLiteral("POST"), QStringLiteral("/api/files"), 600);
    source->next = photoFile();
    QCoro::Task<void> picking = pickFromLibrary(page);
    ASSERT_TRUE(waitUntil([&] { return page->isUploading(); }, kLong));
    EXPECT_TRUE(page->canSave()) << "an upload does not hold Save back";
    page->nameInput()->setText(QStringLiteral("Crew"));
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return closed(); }, kLong));
    // Ends the page's task while the upload is still pending in `picking`, which outlives the
    // page's stay on the router.
    runTask(std::move(*answer));
    answer.reset();
    EXPECT_EQ(patchBodies(), QStringList{QStringLiteral(R"({"name":"Crew"})")});
    EXPECT_EQ(detail->group()->name, QStringLiteral("Crew"));
    // The upload still ends, unseen: no toast of its own, nothing else sent.
    runTask(std::move(picking), kLong);
    // Gives late toasts or requests a chance to appear before the lists are checked.
    settle();
    // This one toast is from the save.
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Group info updated")});
    EXPECT_EQ(patchBodies().size(), 1);
}

TEST_F(EditGroupScreenTest, AFailedUploadToastsTheFallbackAndKeepsThePage)
{
    EditGroupScreen* page = open(*alice);
    ASSERT_NE(page, nullptr);
    // The server answers the creation of the file with a 500, so the upload fails at its first
    // request.
    admin.respond(scope, QStringLiteral("POST"), QStringLiteral("/api/files"), 500);
    source->next = photoFile();
    runTask(pickFromLibrary(page), kLong);
    // Stops the test when there is no toast, as the next line reads the first one.
    ASSERT_EQ(toasts.shown.size(), 1);
    EXPECT_FALSE(toasts.shown.first().isEmpty());
    // With no id kept, the page is back in its state from before the pick.
    EXPECT_FALSE(page->uploadedAvatarFileId().has_value());
    EXPECT_FALSE(page->isUploading());
    EXPECT_FALSE(page->uploadedLine()->isVisible());
    EXPECT_EQ(router->topPage(), page);
}

TEST_F(EditGroupScreenTest, RendersInBothLanguagesAndThemes)
{
    struct Shot {
        const char* language;
        Brightness brightness;
        const char* file;
        // The Chinese label is UTF-8, so it is read with fromUtf8 below, while the language codes
        // and file names are plain ASCII.
        const char* save;
    };
    const Shot shots[] = {
        {"en", Brightness::Light, "edit_group_en_light.png", "Save"},
        {"en", Brightness::Dark, "edit_group_en_dark.png", "Save"},
        {"zh", Brightness::Light, "edit_group_zh_light.png", "保存"},
        {"zh", Brightness::Dark, "edit_group_zh_dark.png", "保存"},
    };
    runTask(groupsOf(*alice)->updateGroupInfo(groupId, std::nullopt, QStringLiteral("Weekly runs by the river"),
                                              std::nullopt),
            kLong);
    // Hides the fixture's temporary `folder`, whose files are deleted with the test; the pictures
    // must outlast it.
    const QString folder = screenshotFolder();
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.file);
        // Language and theme are set before the page is opened, so it is built with them.
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(shot.language)));
        applyAppTheme(shot.brightness);
        EditGroupScreen* page = open(*alice);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->saveButton()->text(), QString::fromUtf8(shot.save));
        // Lets pending layout and paint events run before the window is grabbed.
        QCoreApplication::processEvents();
        ASSERT_TRUE(window->grab().save(QDir(folder).filePath(QString::fromLatin1(shot.file))));
        // Leaves without saving. The page's task is then run to its end, so the next shot opens on
        // a finished one.
        QTest::mouseClick(page->backButton(), Qt::LeftButton);
        runTask(std::move(*answer), kLong);
        answer.reset();
    }
}

}  // namespace
