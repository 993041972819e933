// The profile photo change in the running app against the reference server:
// the "Change photo" sheet from the profile tab's badge and the account
// page's button, the photo from the photo library (through the app's image
// picker with a scripted choice of file) or from the in-app camera (a
// scripted camera library, and the machine's own camera where it has one),
// the AVATAR upload and the save, the pictures dropped from the cache and
// fetched again (the server counts each picture's GETs), the removal with
// its confirmation, the failures and their toasts, and a screen closed
// meanwhile. Renders at 1280 x 720 in both languages are kept under
// test-screenshots/profile_photo.
#include "lib/app/image_cache/network_image_cache.h"
#include "lib/app/widgets/bottom_sheet.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/media/attachment_picking.h"
#include "lib/media/camera_library.h"
#include "lib/media/image_picker.h"
#include "lib/media/upload_service.h"
#include "lib/media/views/camera_capture_screen.h"
#include "lib/session/tenant_endpoint_store.h"
#include "lib/settings/profile_view_model.h"
#include "lib/settings/views/edit_profile_page.h"
#include "lib/settings/views/profile_header_card.h"
#include "lib/settings/views/profile_photo_change.h"
#include "lib/settings/views/profile_tab.h"
#include "lib/transport/api/media_urls.h"
#include "tests/media/scripted_camera.h"
#include "tests/screens/running_app_fixture.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

namespace quillo {
namespace {

using namespace std::chrono_literals;
using testing::drainEvents;
using testing::runTask;
using testing::settled;
using testing::waitUntil;

// The upper limit of a wait, not a delay: waitUntil() returns as soon as its condition holds.
constexpr auto kWait = 20s;

// A picture of one plain colour, encoded in memory. The tests depend on its size in pixels and on
// the fact that it decodes.
QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0x2E, 0x7D, 0x32));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The user's choice in the camera page or the file dialog: the file the test
// put there, or none (cancelled).
class ScriptedImageSource : public ImageSourcePicker {
public:
    // Stays set after a pick, so repeated picks give the same file until a test changes it.
    std::optional<PickedFile> next;
    // The sources the app asked for, in order; empty proves that the picker was never reached.
    QList<ImageSource> asked;
    QCoro::Task<std::optional<PickedFile>> pickFromSource(ImageSource source) override
    {
        asked << source;
        const std::optional<PickedFile> answer = next;
        co_return answer;
    }
};

// Runs the photo change in the full app with a scripted picker and a picture cache in a temporary
// folder. SetUp creates the session but does not store it; signInToChats() does that and starts
// the app. A test that needs a photo on the server therefore signs in, uploads and seeds it, and
// then calls openTab(), which loads the profile.
class ProfilePhotoTest : public testing::RunningAppTest {
protected:
    ProfilePhotoTest() : RunningAppTest(QStringLiteral("profile_photo")) {}

    void SetUp() override
    {
        RunningAppTest::SetUp();
        ASSERT_TRUE(files.isValid());
        ASSERT_TRUE(cacheFolder.isValid());
        // An empty cache for each test. With pictures left from an earlier run the app could show
        // them without a GET, and the counts from pictureGets() would not hold.
        NetworkImageCache::setInstance(std::make_shared<NetworkImageCache>(cacheFolder.path()));
        wireToServer();
        account = admin.createSession();
        userId = account.value("user").toObject().value("id").toString();
    }
    void TearDown() override
    {
        // The connected lambdas capture a test's local variables by reference, so they must not be
        // called by signals that the teardown sets off.
        for (const QMetaObject::Connection& connection : connections)
            QObject::disconnect(connection);
        // The pointer is a QPointer: it is null if the window has already deleted the image, and
        // deleting null does nothing.
        delete looseImage.data();
        admin.call("POST", QStringLiteral("/__admin/me/profile-clear"), QJsonObject{{"scope", scope}});
        RunningAppTest::TearDown();
        // The picker, the camera library and the cache are set for the whole process. They are
        // reset after the base teardown, so the app does not lose them while it is still being
        // taken down.
        setImageSourcePicker(nullptr);
        setCameraLibrary(nullptr);
        NetworkImageCache::setInstance(nullptr);
    }

    void signInToChats()
    {
        // The organization and the tokens are stored before showRoot(), so that the app starts
        // signed in and arrives at /chats by itself.
        runTask(ServiceLocator::instance().get<TenantEndpointStore>()->saveOrganization(admin.urlText(),
                                                                                        QStringLiteral("acme")));
        store(session_key::kAccessToken, account.value("accessToken").toString());
        store(session_key::kRefreshToken, account.value("refreshToken").toString());
        store(session_key::kDeviceId, account.value("deviceId").toString());
        store(session_key::kUserId, userId);
        showRoot();
        ASSERT_TRUE(waitUntil([&] { return root->router()->currentLocation() == QStringLiteral("/chats"); }, kWait));
        ASSERT_TRUE(settled());
    }

    // Signed in, the picker's choice scripted, the profile tab shown and loaded.
    ProfileTab* openTab()
    {
        // Tests that seed a photo have signed in before this call; signing in again would start a
        // second root app.
        if (!root)
            signInToChats();
        // A failed ASSERT in signInToChats() leaves that function only, so the failure has to be
        // looked up here before root is used.
        if (::testing::Test::HasFatalFailure())
            return nullptr;
        // Kept for the camera tests, which put the app's own picker back. A second call in the
        // same test would save the scripted picker here, so openTab() is called once.
        appSource = imageSourcePicker();
        setImageSourcePicker(source);
        root->router()->go(QStringLiteral("/profile"));
        drainEvents();
        ProfileTab* shown = nullptr;
        waitUntil(
            [&] {
                // Waits for a tab that is visible and whose profile has arrived; tests dereference
                // the profile straight away. On a timeout the result is null, which callers assert
                // on.
                for (auto* page : root->window()->findChildren<ProfileTab*>()) {
                    if (page->isVisible() && page->viewModel() && page->viewModel()->profile())
                        shown = page;
                }
                return shown != nullptr;
            },
            kWait);
        drainEvents();
        return shown;
    }

    // A stored AVATAR file of the user holding a picture; its id.
    QString uploadPicture(const QString& name, const QByteArray& bytes)
    {
        // Goes through the app's own upload service, so the user has to be signed in first.
        const auto uploads = ServiceLocator::instance().get<UploadService>();
        const UploadedFile file = runTask(
            uploads->uploadBytes(bytes, mimeTypeForFileName(name), name, QString::fromLatin1(upload_purpose::kAvatar)));
        return file.id;
    }
    // The user's photo on the server, before the tab loads the profile.
    void seedPhoto(const QString& fileId)
    {
        // The server holds the address in its relative form, /api/files/<id>; the app is expected
        // to show it as pictureUrl() builds it.
        admin.call("POST", QStringLiteral("/__admin/me/profile-seed"),
                   QJsonObject{{"userId", userId},
                               {"fields", QJsonObject{{"avatarUrl", QStringLiteral("/api/files/") + fileId}}}});
    }
    // By value, because the scope is added to the body. A mode stays on until it is set to null,
    // as the failure cases do after each round.
    void profileMode(QJsonObject body)
    {
        body.insert(QStringLiteral("scope"), scope);
        admin.call("POST", QStringLiteral("/__admin/me/profile-mode"), body);
    }
    QString pictureUrl(const QString& fileId) const { return resolveMediaUrl(QStringLiteral("/api/files/") + fileId); }
    // Counted by file and not by scope, so it covers every picture of that file in the app,
    // wherever it is shown.
    int pictureGets(const QString& fileId)
    {
        return admin.call("GET", QStringLiteral("/__admin/file-pictures?fileId=") + fileId)
            .toObject()
            .value("gets")
            .toInt();
    }
    // A file of the test's own folder, as the picker hands it over.
    PickedFile pickedFile(const QString& name, const QByteArray& bytes)
    {
        // The path is numbered and unrelated to the name, as with "beach.png" stored as
        // pick_1.bin. A file name seen in an upload must then come from PickedFile's name, and a
        // pick with an empty name still has a file behind it.
        const QString path = files.filePath(QStringLiteral("pick_%1.bin").arg(++fileCount));
        QFile file(path);
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        return PickedFile{name, path, bytes.size()};
    }

    BottomSheetOverlay* openSheet() const
    {
        for (auto* sheet : root->window()->findChildren<BottomSheetOverlay*>()) {
            // A sheet that is closing can still be among the window's children, so only a visible
            // one counts as open.
            if (sheet->isVisible())
                return sheet;
        }
        return nullptr;
    }
    // The sheet's rows by their option names, in order.
    QStringList sheetRows() const
    {
        QStringList rows;
        BottomSheetOverlay* sheet = openSheet();
        if (!sheet)
            return rows;
        for (auto* row : sheet->findChildren<QAbstractButton*>()) {
            // The prefix is 13 characters long, so "avatarSource_camera" becomes "camera". The
            // Cancel button is named avatarSourceCancel, without the underscore, and is therefore
            // not listed.
            if (row->objectName().startsWith(QStringLiteral("avatarSource_")))
                rows << row->objectName().mid(13);
        }
        return rows;
    }
    // Finds the row by its name and not by its place, so it works the same whether or not the
    // sheet has a removal row.
    void choose(const char* option)
    {
        BottomSheetOverlay* sheet = openSheet();
        ASSERT_NE(sheet, nullptr);
        auto* row = sheet->findChild<QAbstractButton*>(QStringLiteral("avatarSource_") + QLatin1String(option));
        ASSERT_NE(row, nullptr);
        row->click();
    }
    QAbstractButton* dialogButton(const char* name) const
    {
        // Null while no dialog is visible; the tests use that both to wait for a dialog and to
        // show that none came up.
        for (auto* button : root->window()->findChildren<QAbstractButton*>(QString::fromLatin1(name))) {
            if (button->isVisible())
                return button;
        }
        return nullptr;
    }
    // Opens the sheet from the tab's camera badge.
    void tapBadge(ProfileTab* tab)
    {
        // A real mouse click at the badge's position, so the badge has to be visible and
        // reachable.
        QTest::mouseClick(tab->headerCard()->photoBadge(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return openSheet() != nullptr; }, kWait));
        drainEvents();
    }
    QJsonArray logged(const QString& path) { return admin.requestsTo(scope, path); }
    QJsonObject lastBody(const QString& path)
    {
        const QJsonArray entries = logged(path);
        // Gives an empty object when nothing was logged, in which case each value read from it is
        // empty too.
        return entries.isEmpty() ? QJsonObject() : entries.last().toObject().value("body").toObject();
    }
    QString tabAvatarUrl(ProfileTab* tab) const
    {
        // No photo reads as an empty string.
        return tab->headerCard()->avatar()->config().avatarUrl.value_or(QString());
    }
    // The stored bytes of an uploaded file, through its signed address.
    QByteArray storedBytes(const QString& fileId)
    {
        // Asks for the file's signed address, downloads it into a new file in the test's folder
        // and reads that back. The bytes are therefore what the server stored and not what the app
        // meant to send. Without an address the result is empty.
        const auto uploads = ServiceLocator::instance().get<UploadService>();
        const std::optional<QString> url = runTask(uploads->signedUrl(fileId));
        if (!url)
            return {};
        const QString target = files.filePath(QStringLiteral("stored_%1").arg(++fileCount));
        runTask(uploads->getSigned(nullptr, target, {}, *url));
        QFile file(target);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
    // A picture of `url` shown elsewhere in the app (a chat row's avatar).
    AuthenticatedImage* showElsewhere(const QString& url)
    {
        // An image that belongs to neither the tab nor the account page. It keeps showing the old
        // address after the profile has moved on, which makes a new fetch of the old picture
        // visible in the server's count.
        AuthenticatedImageConfig config;
        config.url = url;
        config.width = 40;
        config.height = 40;
        config.circular = true;
        // Kept hidden so that the renders show only the app; it loads all the same.
        looseImage = new AuthenticatedImage(config, root->window());
        return looseImage;
    }
    // True for a failure as well, so that a wait ends at once instead of running into its limit.
    // Tests that need the picture check for Shown afterwards.
    static bool settledImage(const AuthenticatedImage* image)
    {
        return image->state() == AuthenticatedImage::State::Shown ||
               image->state() == AuthenticatedImage::State::Failed;
    }

    QJsonObject account;
    QString userId;
    std::shared_ptr<ScriptedImageSource> source = std::make_shared<ScriptedImageSource>();
    // The picker the app had before openTab() replaced it.
    std::shared_ptr<ImageSourcePicker> appSource;
    QTemporaryDir files;
    QTemporaryDir cacheFolder;
    // Shared by the picked and the stored files, so no name in the folder is used twice.
    int fileCount = 0;
    // Becomes null by itself when the window deletes its children.
    QPointer<AuthenticatedImage> looseImage;
    QList<QMetaObject::Connection> connections;
};

// ------------------------------------------------------------------ the sheet

TEST_F(ProfilePhotoTest, TheSheetOffersRemovalOnlyWithAPhotoAndCancelOrDismissalDoNothing)
{
    ProfileTab* tab = openTab();
    ASSERT_NE(tab, nullptr);
    struct Case {
        const char* name;
        bool withPhoto;
        bool dismiss;
    };
    const Case cases[] = {
        {"no photo, Cancel", false, false},
        {"no photo, a click beside the sheet", false, true},
        {"a photo, Cancel", true, false},
        {"a photo, a click beside the sheet", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, changed and published as if another screen had saved it. The tab takes it over
        // without a request, which keeps the counts after the loop at zero.
        MyProfile profile = *tab->viewModel()->profile();
        if (c.withPhoto)
            profile.avatarUrl = pictureUrl(QStringLiteral("shown-photo"));
        else
            profile.avatarUrl.reset();
        ProfileUpdates::instance().publish(ProfileUpdatedEvent{profile, nullptr});
        drainEvents();
        tapBadge(tab);
        QStringList expected{QStringLiteral("camera"), QStringLiteral("gallery")};
        if (c.withPhoto)
            expected << QStringLiteral("remove");
        EXPECT_EQ(sheetRows(), expected);
        if (c.dismiss) {
            // The overlay also covers the area around the sheet, so a point in its corner is a
            // click beside the rows.
            QTest::mouseClick(openSheet(), Qt::LeftButton, {}, QPoint(5, 5));
        } else {
            QAbstractButton* cancel = openSheet()->findChild<QAbstractButton*>(QStringLiteral("avatarSourceCancel"));
            ASSERT_NE(cancel, nullptr);
            cancel->click();
        }
        ASSERT_TRUE(waitUntil([&] { return openSheet() == nullptr; }, kWait));
        // Waits for the app to come to rest first, so that anything started late by the closing
        // sheet would be caught by the checks below.
        ASSERT_TRUE(settled());
        EXPECT_TRUE(source->asked.isEmpty());
        EXPECT_EQ(dialogButton("dialogConfirmButton"), nullptr);
        EXPECT_EQ(toastText(), QString());
    }
    // Counted once for all four cases, since none of them may upload or save.
    EXPECT_EQ(logged(QStringLiteral("/api/files")).size(), 0);
    EXPECT_EQ(logged(QStringLiteral("/api/me/profile")).size(), 0);

    // The sheet with its three rows in both languages.
    struct Rendering {
        const char* language;
        QString removeTitle;
    };
    // The last case left the profile with a photo, which the removal row needs.
    for (const Rendering& r :
         {Rendering{"en", QStringLiteral("Remove photo")}, Rendering{"zh", QStringLiteral("删除头像")}}) {
        useLanguage(r.language);
        drainEvents();
        tapBadge(tab);
        auto* remove = openSheet()->findChild<QAbstractButton*>(QStringLiteral("avatarSource_remove"));
        ASSERT_NE(remove, nullptr);
        EXPECT_EQ(remove->text(), r.removeTitle);
        save(QStringLiteral("sheet_with_removal_") + QLatin1String(r.language));
        openSheet()->findChild<QAbstractButton*>(QStringLiteral("avatarSourceCancel"))->click();
        ASSERT_TRUE(waitUntil([&] { return openSheet() == nullptr; }, kWait));
    }
    useLanguage("en");
}

// ------------------------------------------------------------------ the upload

// Each pick from the photo library goes up as an AVATAR file and becomes the
// profile's photo, with the name, type, size and bytes the case says.
TEST_F(ProfilePhotoTest, APickedPhotoIsUploadedAsAnAvatarAndSaved)
{
    ProfileTab* tab = openTab();
    ASSERT_NE(tab, nullptr);
    // Larger than the limit of 1024 in both directions. Fitted into it, the width becomes 1024 and
    // the height 2000 * 1024 / 3000 = 682.67, rounded to 683.
    const QByteArray large = pngBytes(3000, 2000);
    // The length is given because the bytes begin with a zero; without it the constructor would
    // stop there and the array would be empty.
    const QByteArray undecodable("\x00\x01not a picture at all", 22);
    struct Case {
        const char* name;
        QString fileName;
        QByteArray bytes;
        QString sentName;
        QString sentType;
        std::optional<QSize> sentSize;
        bool reencoded;
    };
    // A picture that decodes is encoded again as a JPEG, and its name follows: beach.png goes up
    // as beach.jpg. Bytes that do not decode are sent as they are under their own name and type,
    // without width and height. A missing name becomes avatar.jpg.
    const Case cases[] = {
        {"a large photo", QStringLiteral("beach.png"), large, QStringLiteral("beach.jpg"), QStringLiteral("image/jpeg"),
         QSize(1024, 683), true},
        {"bytes that do not decode", QStringLiteral("scan.heic"), undecodable, QStringLiteral("scan.heic"),
         mimeTypeForFileName(QStringLiteral("scan.heic")), std::nullopt, false},
        {"a file without a name", QString(), undecodable, QStringLiteral("avatar.jpg"), QStringLiteral("image/jpeg"),
         std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log runs on through the cases, so each one compares with the count from before its
        // own pick.
        const int creates = static_cast<int>(logged(QStringLiteral("/api/files")).size());
        source->next = pickedFile(c.fileName, c.bytes);
        tapBadge(tab);
        choose("gallery");
        ASSERT_TRUE(waitUntil([&] { return toastText() == QStringLiteral("Profile updated"); }, kWait));
        ASSERT_TRUE(settled());
        EXPECT_EQ(source->asked.last(), ImageSource::gallery);

        ASSERT_EQ(logged(QStringLiteral("/api/files")).size(), creates + 1);
        const QJsonObject create = lastBody(QStringLiteral("/api/files"));
        // The first request announces the file; its purpose, name, type and size are checked
        // against the bytes that were stored in the end.
        EXPECT_EQ(create.value("purpose").toString(), QStringLiteral("AVATAR"));
        EXPECT_EQ(create.value("fileName").toString(), c.sentName);
        EXPECT_EQ(create.value("contentType").toString(), c.sentType);
        if (c.sentSize) {
            EXPECT_EQ(create.value("width").toInt(), c.sentSize->width());
            EXPECT_EQ(create.value("height").toInt(), c.sentSize->height());
        } else {
            // Absent and not zero: the size in pixels is unknown when the bytes do not decode.
            EXPECT_FALSE(create.contains("width"));
            EXPECT_FALSE(create.contains("height"));
        }

        const QJsonObject saved = lastBody(QStringLiteral("/api/me/profile"));
        const QString fileId = saved.value("avatarFileId").toString();
        ASSERT_FALSE(fileId.isEmpty());
        // The photo is the only field in the save, so the other profile fields cannot be
        // overwritten with old values.
        EXPECT_EQ(saved.keys(), QStringList{QStringLiteral("avatarFileId")});
        // The upload was also closed, and once, for the same file that the save refers to.
        EXPECT_EQ(logged(QStringLiteral("/api/files/") + fileId + QStringLiteral("/complete")).size(), 1);
        const QByteArray stored = storedBytes(fileId);
        // The announced size is that of the bytes sent. For the large photo this means the new
        // JPEG and not the PNG that was picked.
        EXPECT_EQ(create.value("size").toInteger(), stored.size());
        if (c.reencoded) {
            const QImage image = QImage::fromData(stored);
            EXPECT_EQ(image.size(), *c.sentSize);
            EXPECT_TRUE(stored.startsWith("\xFF\xD8"));  // JPEG
            // Repeats the app's compression on the same input and expects the same bytes, so a
            // change to the limits or the quality in the app has to be made here too.
            EXPECT_EQ(stored, compressImageBytes(c.bytes, 1024, 1024, 85).bytes);
        } else {
            EXPECT_EQ(stored, c.bytes);
        }
        // The model and the avatar on the tab are checked separately, because the second shows
        // that the change reached the screen.
        EXPECT_EQ(tab->viewModel()->profile()->avatarUrl.value_or(QString()), pictureUrl(fileId));
        EXPECT_EQ(tabAvatarUrl(tab), pictureUrl(fileId));
        EXPECT_FALSE(tab->viewModel()->uploadingAvatar());
    }
}

// The in-app camera in photo mode, on the back camera of a scripted library;
// its photo (bytes that do not decode) goes up unchanged under its own name.
TEST_F(ProfilePhotoTest, TheCameraTakesThePhotoOnTheBackCamera)
{
    ProfileTab* tab = openTab();
    ASSERT_NE(tab, nullptr);
    // The app's own sources: the camera page and the file dialog.
    setImageSourcePicker(appSource);
    auto library = std::make_shared<testing::ScriptedCameraLibrary>();
    // The front camera comes first in the list, so ending up on the back one shows a choice by
    // direction and not simply the first entry.
    library->cameras = {testing::scriptedCamera("front", CameraLensDirection::front),
                        testing::scriptedCamera("back", CameraLensDirection::back)};
    setCameraLibrary(library);
    ASSERT_NE(appSource, nullptr);

    tapBadge(tab);
    choose("camera");
    CameraCaptureScreen* camera = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            // The capture page is on top before its camera works. The wait therefore also asks
            // that the library has handed out a camera and that the controller accepts commands,
            // or the shutter could come too early.
            camera = qobject_cast<CameraCaptureScreen*>(root->router()->topPage());
            return camera && library->last() && camera->controller().canOperate();
        },
        kWait));
    drainEvents();
    // Only photos are allowed, as a video could not become a profile photo.
    EXPECT_TRUE(camera->controller().photoOnly());
    EXPECT_EQ(library->last()->description().lensDirection, CameraLensDirection::back);
    camera->controller().shutter();
    ASSERT_TRUE(waitUntil([&] { return toastText() == QStringLiteral("Profile updated"); }, kWait));
    ASSERT_TRUE(settled());
    const QJsonObject create = lastBody(QStringLiteral("/api/files"));
    EXPECT_TRUE(create.value("fileName").toString().startsWith(QStringLiteral("photo_")));
    EXPECT_EQ(create.value("contentType").toString(), QStringLiteral("image/jpeg"));
    // The scripted bytes are not a picture, so no size in pixels can be sent.
    EXPECT_FALSE(create.contains("width"));
    const QString fileId = lastBody(QStringLiteral("/api/me/profile")).value("avatarFileId").toString();
    // The scripted camera's own bytes come back from the server, so they went up without being
    // encoded again.
    EXPECT_EQ(storedBytes(fileId), QByteArray("scripted"));
    EXPECT_EQ(tab->viewModel()->profile()->avatarUrl.value_or(QString()), pictureUrl(fileId));
}

// The machine's own camera, where it has one: its photo goes up as a JPEG
// within 1024 x 1024, with its width and height.
TEST_F(ProfilePhotoTest, TheMachinesCameraTakesThePhotoWhereThereIsOne)
{
    QList<CameraDescription> cameras;
    // Looks for a camera before the app is started, so a machine without one skips the test early.
    // Listing the cameras can throw where the platform offers no camera support, and that is a
    // skip and not a failure.
    try {
        cameras = runTask(createMultimediaCameraLibrary()->availableCameras(), kWait);
    } catch (const std::exception& error) {
        GTEST_SKIP() << "no camera layer here: " << error.what();
    }
    if (cameras.isEmpty())
        GTEST_SKIP() << "this machine has no camera";
    ProfileTab* tab = openTab();
    ASSERT_NE(tab, nullptr);
    // openTab() has put the scripted picker in place, which would answer without ever opening the
    // camera page.
    setImageSourcePicker(appSource);
    setCameraLibrary(createMultimediaCameraLibrary());
    tapBadge(tab);
    choose("camera");
    CameraCaptureScreen* camera = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            camera = qobject_cast<CameraCaptureScreen*>(root->router()->topPage());
            return camera && camera->controller().canOperate();
        },
        kWait));
    camera->controller().shutter();
    // A real device is involved here, so the limit is 60 seconds instead of the usual 20.
    ASSERT_TRUE(waitUntil([&] { return toastText() == QStringLiteral("Profile updated"); }, 60s));
    const QJsonObject create = lastBody(QStringLiteral("/api/files"));
    EXPECT_EQ(create.value("contentType").toString(), QStringLiteral("image/jpeg"));
    // The resolution depends on the machine, so only the bounds are checked.
    EXPECT_GT(create.value("width").toInt(), 0);
    EXPECT_LE(create.value("width").toInt(), 1024);
    EXPECT_LE(create.value("height").toInt(), 1024);
}

// ------------------------------------------------------------- after the save

// The old picture leaves the cache and every picture of it fetches again;
// the new one shows on the tab and on the account page open beside it,
// without either loading the profile again.
TEST_F(ProfilePhotoTest, AChangeRefetchesTheOldPictureAndShowsTheNewOneEverywhere)
{
    // Signed in before openTab(), because the upload needs the session and the photo has to be on
    // the server when the tab loads the profile.
    signInToChats();
    const QString oldId = uploadPicture(QStringLiteral("old.png"), pngBytes(300, 200));
    seedPhoto(oldId);
    ProfileTab* tab = openTab();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tabAvatarUrl(tab), pictureUrl(oldId));
    // Pushed over the tab, which stays alive below it; both have to follow the change.
    auto* accountPage = new EditProfilePage();
    auto pushed = root->router()->pushPage(accountPage);
    (void)pushed;
    ASSERT_TRUE(waitUntil([&] { return accountPage->loaded(); }, kWait));
    AuthenticatedImage* elsewhere = showElsewhere(pictureUrl(oldId));
    // Waits for the image and for the server's count, so that the number taken next is a true
    // starting point.
    ASSERT_TRUE(waitUntil([&] { return settledImage(elsewhere) && pictureGets(oldId) >= 1; }, kWait));
    EXPECT_EQ(elsewhere->state(), AuthenticatedImage::State::Shown);
    const int oldGets = pictureGets(oldId);
    // Taken after both screens have loaded, so that any further GET /api/me would come from the
    // change.
    const int profileLoads = static_cast<int>(logged(QStringLiteral("/api/me")).size());

    // The account page's "Change photo" runs the same change.
    source->next = pickedFile(QStringLiteral("new.png"), pngBytes(400, 400));
    accountPage->changePhotoButton()->click();
    ASSERT_TRUE(waitUntil([&] { return openSheet() != nullptr; }, kWait));
    // Camera, library and removal: the account page knows about the photo as well.
    EXPECT_EQ(sheetRows().size(), 3);
    choose("gallery");
    ASSERT_TRUE(waitUntil([&] { return toastText() == QStringLiteral("Profile updated"); }, kWait));
    const QString newId = lastBody(QStringLiteral("/api/me/profile")).value("avatarFileId").toString();
    ASSERT_FALSE(newId.isEmpty());
    // The profile no longer uses the old picture, but the loose image does. Its count can only
    // rise if the picture was dropped from the cache and loaded again; from the cache no GET would
    // reach the server.
    ASSERT_TRUE(waitUntil([&] { return pictureGets(oldId) > oldGets && settledImage(elsewhere); }, kWait));
    EXPECT_EQ(elsewhere->state(), AuthenticatedImage::State::Shown);
    EXPECT_EQ(tabAvatarUrl(tab), pictureUrl(newId));
    auto* accountAvatar = accountPage->findChild<UserAvatar*>(QStringLiteral("editProfileAvatar"));
    ASSERT_NE(accountAvatar, nullptr);
    EXPECT_EQ(accountAvatar->config().avatarUrl.value_or(QString()), pictureUrl(newId));
    ASSERT_TRUE(waitUntil([&] { return pictureGets(newId) >= 1; }, kWait));
    // The new photo reaches both screens from the answer to the save. That request goes to
    // /api/me/profile and is counted under its own path, so it does not raise this number.
    EXPECT_EQ(static_cast<int>(logged(QStringLiteral("/api/me")).size()), profileLoads);
    save(QStringLiteral("account_after_change"));
    root->router()->pop();
    ASSERT_TRUE(settled());
}

// A save answered without `avatarUrl`: the file's signed address stands in,
// on this screen and on the others.
TEST_F(ProfilePhotoTest, ASaveWithoutAvatarUrlShowsTheSignedAddress)
{
    ProfileTab* tab = openTab();
    ASSERT_NE(tab, nullptr);
    // A second view model with a profile of its own, loaded before the change, stands in for
    // another screen.
    const auto other = ServiceLocator::instance().get<ProfileViewModel>();
    runTask(other->load());
    profileMode(QJsonObject{{"omitAvatarUrl", true}});
    source->next = pickedFile(QStringLiteral("me.png"), pngBytes(200, 200));
    tapBadge(tab);
    choose("gallery");
    ASSERT_TRUE(waitUntil([&] { return toastText() == QStringLiteral("Profile updated"); }, kWait));
    const QString fileId = lastBody(QStringLiteral("/api/me/profile")).value("avatarFileId").toString();
    // One signed address is requested for the change, and the other screen does not ask for its
    // own.
    EXPECT_EQ(logged(QStringLiteral("/api/files/") + fileId + QStringLiteral("/url")).size(), 1);
    const QString shown = tab->viewModel()->profile()->avatarUrl.value_or(QString());
    // Only the part before the query is compared, because the query differs from one signed
    // address to the next. Two forms are accepted since the server's address may or may not end in
    // a slash.
    EXPECT_TRUE(shown.startsWith(admin.urlText() + QStringLiteral("files/") + fileId + QStringLiteral("?")) ||
                shown.startsWith(admin.urlText() + QStringLiteral("/files/") + fileId + QStringLiteral("?")))
        << shown.toStdString();
    // The same string, query included, so the address was passed on and not signed again.
    EXPECT_EQ(other->profile()->avatarUrl.value_or(QString()), shown);
    EXPECT_EQ(tabAvatarUrl(tab), shown);
    other->dispose();
}

// The removal asks first; confirmed, the photo goes and so does its picture
// in the cache: a picture of the old address fetches it again.
TEST_F(ProfilePhotoTest, RemovalAsksFirstAndDropsTheCachedPicture)
{
    signInToChats();
    const QString oldId = uploadPicture(QStringLiteral("old.png"), pngBytes(300, 200));
    seedPhoto(oldId);
    ProfileTab* tab = openTab();
    ASSERT_NE(tab, nullptr);
    AuthenticatedImage* elsewhere = showElsewhere(pictureUrl(oldId));
    ASSERT_TRUE(waitUntil([&] { return settledImage(elsewhere) && pictureGets(oldId) >= 1; }, kWait));
    const int gets = pictureGets(oldId);

    // Cancelled first, while the photo is still there, so the same photo can then be removed in
    // the second round.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
        tapBadge(tab);
        choose("remove");
        ASSERT_TRUE(waitUntil([&] { return dialogButton("dialogConfirmButton") != nullptr; }, kWait));
        drainEvents();
        EXPECT_EQ(dialogLabel("dialogTitle")->text(), QStringLiteral("Remove profile photo?"));
        EXPECT_EQ(dialogLabel("dialogMessage")->text(), QStringLiteral("Your profile photo will be removed."));
        EXPECT_EQ(dialogButton("dialogConfirmButton")->text(), QStringLiteral("Remove photo"));
        EXPECT_EQ(dialogButton("dialogCancelButton")->text(), QStringLiteral("Cancel"));
        if (!confirm) {
            save(QStringLiteral("remove_confirmation_en"));
            dialogButton("dialogCancelButton")->click();
            ASSERT_TRUE(settled());
            // The photo was put on the server by upload and seeding, neither of which uses this
            // path, so zero means that no save was sent.
            EXPECT_EQ(logged(QStringLiteral("/api/me/profile")).size(), 0);
            EXPECT_EQ(tabAvatarUrl(tab), pictureUrl(oldId));
            continue;
        }
        dialogButton("dialogConfirmButton")->click();
        ASSERT_TRUE(waitUntil([&] { return toastText() == QStringLiteral("Profile updated"); }, kWait));
    }
    const QJsonObject body = lastBody(QStringLiteral("/api/me/profile"));
    // The removal is an explicit null. The key itself has to be in the body, since a missing one
    // would not name the photo at all.
    EXPECT_TRUE(body.contains("avatarFileId"));
    EXPECT_TRUE(body.value("avatarFileId").isNull());
    EXPECT_FALSE(tab->viewModel()->profile()->avatarUrl.has_value());
    EXPECT_EQ(tabAvatarUrl(tab), QString());
    ASSERT_TRUE(waitUntil([&] { return pictureGets(oldId) > gets && settledImage(elsewhere); }, kWait));
    // Exactly one more: the loose image fetches the dropped picture again, while the tab has no
    // photo left to load. It also shows that the cancelled round dropped nothing.
    EXPECT_EQ(pictureGets(oldId), gets + 1);
}

// An evict while the server holds the picture's download: a new load does
// not join it, and the held bytes, when they come, are not what it shows.
TEST_F(ProfilePhotoTest, ADroppedPictureHeldByTheServerIsFetchedAgain)
{
    signInToChats();
    const QString id = uploadPicture(QStringLiteral("held.png"), pngBytes(120, 80));
    // Set before the image is created, so that its very first download is the one that gets stuck.
    admin.call("POST", QStringLiteral("/__admin/file-pictures/hold"), QJsonObject{{"fileId", id}});
    AuthenticatedImage* image = showElsewhere(pictureUrl(id));
    // The drop must come while the download is under way, so the test waits until the server
    // reports it as held.
    ASSERT_TRUE(waitUntil(
        [&] {
            return admin.call("GET", QStringLiteral("/__admin/file-pictures?fileId=") + id)
                       .toObject()
                       .value("held")
                       .toInt() == 1;
        },
        kWait));
    dropCachedImageUrl(pictureUrl(id));
    // The second GET comes while the first is still open. If the new load joined the pending one,
    // the count would stay at 1 and this wait would run out.
    ASSERT_TRUE(waitUntil([&] { return pictureGets(id) == 2; }, kWait));
    // Dropping the picture must not turn the unfinished load into a failure.
    EXPECT_EQ(image->state(), AuthenticatedImage::State::Loading);
    admin.call("POST", QStringLiteral("/__admin/file-pictures/release"), QJsonObject{{"fileId", id}});
    ASSERT_TRUE(waitUntil([&] { return settledImage(image); }, kWait));
    ASSERT_TRUE(settled());
    EXPECT_EQ(image->state(), AuthenticatedImage::State::Shown);
    // The picture of 120 x 80 is scaled to the width of 40; its height is 80 * 40 / 120 = 26.67,
    // rounded to 27.
    EXPECT_EQ(image->pixmap().size(), QSize(40, 27));
    // Releasing the held downloads does not cause a third one.
    EXPECT_EQ(pictureGets(id), 2);
}

// ---------------------------------------------------------------- failures

TEST_F(ProfilePhotoTest, RefusalsKeepTheirErrorKeyAndToastTheServersTextOrTheFallback)
{
    ProfileTab* tab = openTab();
    ASSERT_NE(tab, nullptr);
    struct Case {
        const char* name;
        bool upload;  // else the save is refused
        QString message;
        QString toast;
        QString errorKey;
    };
    const Case cases[] = {
        {"upload refused with a text", true, QStringLiteral("Storage is full"), QStringLiteral("Storage is full"),
         QStringLiteral("uploadFailed")},
        {"upload refused without one", true, QString(), QStringLiteral("Failed to upload file"),
         QStringLiteral("uploadFailed")},
        {"save refused with a text", false, QStringLiteral("Profile is locked"), QStringLiteral("Profile is locked"),
         QStringLiteral("profileUpdateError")},
        {"save refused without one", false, QString(), QStringLiteral("Failed to upload file"),
         QStringLiteral("profileUpdateError")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int saves = static_cast<int>(logged(QStringLiteral("/api/me/profile")).size());
        // A refused upload without a text leaves the message out of the answer altogether, while
        // the refused save below sends it as null. Both have to lead to the fallback.
        QJsonObject answer{{"statusCode", 500}, {"code", "SERVICE_DOWN"}};
        if (!c.message.isEmpty())
            answer.insert("message", c.message);
        if (c.upload) {
            // Answers one request: the rule is not removed, and yet the uploads in the later cases
            // go through.
            admin.addRule(scope, QJsonObject{{"method", "POST"},
                                             {"path", "/api/files"},
                                             {"respond", QJsonObject{{"status", 500}, {"body", answer}}}});
        } else {
            QJsonObject failure{{"status", 500}, {"code", "SERVICE_DOWN"}};
            if (!c.message.isEmpty())
                failure.insert("message", c.message);
            else
                failure.insert("message", QJsonValue::Null);
            profileMode(QJsonObject{{"failSave", failure}});
        }
        source->next = pickedFile(QStringLiteral("p.png"), pngBytes(64, 64));
        tapBadge(tab);
        choose("gallery");
        ASSERT_TRUE(waitUntil([&] { return toastText() == c.toast; }, kWait)) << toastText().toStdString();
        ASSERT_TRUE(settled());
        // The key names the step that failed, even where both steps end in the same fallback text
        // in the toast.
        EXPECT_EQ(tab->viewModel()->errorKey().value_or(QString()), c.errorKey);
        EXPECT_FALSE(tab->viewModel()->uploadingAvatar());
        // A refused upload stops the change before the save, so the count stays. A refused save
        // has been sent and adds one.
        EXPECT_EQ(static_cast<int>(logged(QStringLiteral("/api/me/profile")).size()), saves + (c.upload ? 0 : 1));
        // The profile had no photo before, and a file that was uploaded but not saved must not
        // show up in it.
        EXPECT_FALSE(tab->viewModel()->profile()->avatarUrl.has_value());
        profileMode(QJsonObject{{"failSave", QJsonValue::Null}});
        // The app's clock is moved by hand, so the toast stays until this line. The next case then
        // starts without one on the screen.
        clock->advance(3s);  // the toast goes
        drainEvents();
    }

    // A refused removal toasts its own fallback.
    MyProfile profile = *tab->viewModel()->profile();
    // Gives the profile a photo without an upload, because the removal row is offered only when
    // there is one.
    profile.avatarUrl = pictureUrl(QStringLiteral("some-photo"));
    ProfileUpdates::instance().publish(ProfileUpdatedEvent{profile, nullptr});
    for (const QString& message : {QStringLiteral("Try later"), QString()}) {
        SCOPED_TRACE(message.toStdString());
        QJsonObject failure{{"status", 500}, {"code", "SERVICE_DOWN"}};
        // A default QJsonValue is null, which stands for a refusal without a text.
        failure.insert("message", message.isEmpty() ? QJsonValue() : QJsonValue(message));
        profileMode(QJsonObject{{"failSave", failure}});
        tapBadge(tab);
        choose("remove");
        ASSERT_TRUE(waitUntil([&] { return dialogButton("dialogConfirmButton") != nullptr; }, kWait));
        dialogButton("dialogConfirmButton")->click();
        const QString expected =
            message.isEmpty() ? QStringLiteral("Unable to save your profile. Try again.") : message;
        ASSERT_TRUE(waitUntil([&] { return toastText() == expected; }, kWait)) << toastText().toStdString();
        ASSERT_TRUE(settled());
        // The refused removal leaves the old address in place.
        EXPECT_EQ(tab->viewModel()->profile()->avatarUrl.value_or(QString()), profile.avatarUrl.value_or(QString()));
        clock->advance(3s);
        drainEvents();
    }
}

// The screen goes while the photo uploads: the work ends all the same, with
// no toast. A second start meanwhile does nothing.
TEST_F(ProfilePhotoTest, AScreenClosedMeanwhileLetsTheWorkFinishWithoutAToast)
{
    signInToChats();
    // This test does not call openTab(), which would otherwise have set the scripted picker.
    setImageSourcePicker(source);
    const auto viewModel = ServiceLocator::instance().get<ProfileViewModel>();
    runTask(viewModel->load());
    // Plain widgets are enough here: the change needs a widget to belong to, not a profile screen.
    // The first is deleted halfway, the second lives on to try another start.
    auto* screen = new QWidget(root->window());
    screen->setGeometry(0, 0, 200, 200);
    screen->show();
    QPointer<QWidget> closing(screen);
    auto* other = new QWidget(root->window());
    other->show();
    bool secondStartDone = false;
    bool closedMidway = false;
    // Runs inside the model's own signal, at the first change that reports an upload. The flag is
    // set before anything else, since `changed` is emitted again later and may be emitted by the
    // calls below.
    connections << QObject::connect(viewModel.get(), &ViewModelBase::changed, [&] {
        if (!viewModel->uploadingAvatar() || closedMidway)
            return;
        closedMidway = true;
        QCoro::Task<void> second = changeProfilePhoto(other, viewModel);
        // Ready at once means that the second start gave up without waiting for anything; had it
        // opened a sheet, it would still be pending.
        secondStartDone = second.isReady();
        // The screen disappears while the first change still has its upload and save ahead.
        delete closing.data();
    });
    source->next = pickedFile(QStringLiteral("late.png"), pngBytes(90, 90));
    // The task starts running when it is called, so the sheet opens although nothing has waited
    // for the task yet.
    auto change = changeProfilePhoto(screen, viewModel);
    ASSERT_TRUE(waitUntil([&] { return openSheet() != nullptr; }, kWait));
    choose("gallery");
    // Waits for the change itself and not for a toast, because none may appear once the screen is
    // gone.
    runTask(std::move(change), kWait);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(closedMidway);
    EXPECT_TRUE(secondStartDone);
    EXPECT_EQ(openSheet(), nullptr);
    EXPECT_EQ(toastText(), QString());
    const QString fileId = lastBody(QStringLiteral("/api/me/profile")).value("avatarFileId").toString();
    ASSERT_FALSE(fileId.isEmpty());
    // The model outlives the screen and still receives the saved photo.
    EXPECT_EQ(viewModel->profile()->avatarUrl.value_or(QString()), pictureUrl(fileId));
    EXPECT_FALSE(viewModel->uploadingAvatar());
    // The lambda refers to locals of this test, so it is cut off before the widgets and the model
    // are taken down.
    for (const QMetaObject::Connection& connection : connections)
        QObject::disconnect(connection);
    delete other;
    viewModel->dispose();
}

TEST_F(ProfilePhotoTest, RemoveAvatarWhileSavingAnswersFalseWithoutARequest)
{
    signInToChats();
    const auto viewModel = ServiceLocator::instance().get<ProfileViewModel>();
    runTask(viewModel->load());
    ProfileUpdate update;
    update.bio = std::optional<QString>(QStringLiteral("busy"));
    // Runs as far as its request and is left pending, so the model is still saving when the
    // removal is tried.
    auto saving = viewModel->saveProfile(std::move(update));
    ASSERT_TRUE(viewModel->saving());
    auto removing = viewModel->removeAvatar();
    // The refusal comes without any waiting. It has to be checked before the first save is
    // awaited, because after that the model would accept a removal.
    ASSERT_TRUE(removing.isReady());
    EXPECT_FALSE(runTask(std::move(removing)));
    EXPECT_TRUE(runTask(std::move(saving)));
    ASSERT_TRUE(settled());
    const QJsonArray saves = logged(QStringLiteral("/api/me/profile"));
    // The single save carries the bio, so the refused removal neither sent a request nor disturbed
    // the one under way.
    ASSERT_EQ(saves.size(), 1);
    EXPECT_EQ(saves[0].toObject().value("body").toObject().value("bio").toString(), QStringLiteral("busy"));
    viewModel->dispose();
}

}  // namespace
}  // namespace quillo
