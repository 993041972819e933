/*
 * Drives the attachment menu, the staged file card, the emoji picker and panel, the camera page
 * and the clip review as real widgets, and checks what they show and report. Input goes in as
 * mouse and key events or direct calls, and results come back through callbacks that append to
 * local lists or bump counters. Time in the card, panel and camera tests moves only when a test
 * advances a clock by hand, while the clip tests play a real video and wait on the system clock.
 * Layout and queued work settle in drainEvents or waitUntil, so geometry and state are read after
 * those calls. Screenshots are written along the way for people to look at and are not compared
 * with anything.
 */
#include "lib/app/app_lifecycle.h"
#include "lib/app/local_temp_files.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/chat/staged_attachment.h"
#include "lib/media/views/attachment_menu.h"
#include "lib/media/views/attachment_preview_sheet.h"
#include "lib/media/views/camera_capture_screen.h"
#include "lib/media/views/camera_video_preview.h"
#include "lib/media/views/emoji_panel.h"
#include "lib/media/views/emoji_picker.h"
#include "tests/app/widgets/components/component_test_support.h"
#include "tests/media/fixture_videos.h"
#include "tests/media/scripted_camera.h"
#include "tests/support/qt_printers.h"
#include "tests/support/run_task.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace quillo {
namespace {

using namespace std::chrono_literals;
using testing::drainEvents;
using testing::useLanguage;
using testing::waitUntil;

// Picks a folder beside the test state folder, not inside it, so the pictures are kept apart from
// that state. With the variable set to /tmp/run/state the result is /tmp/run/test-artifacts/media;
// when it is unset, the system temp folder takes the place of the state folder.
QString artifactsFolder()
{
    const QString state = qEnvironmentVariable("QUILLO_TEST_STATE", QDir::tempPath());
    const QString folder = QDir(state).absoluteFilePath(QStringLiteral("../test-artifacts/media"));
    QDir().mkpath(folder);
    // cleanPath folds the ".." away, so callers get a plain path.
    return QDir::cleanPath(folder);
}

// Renders the widget as it is now, so theme, language and pending events must be settled before
// the call. A second shot with the same name replaces the first, and a failed write does not fail
// the test because the result of save is not checked.
void saveShot(QWidget& widget, const QString& name)
{
    widget.grab().save(artifactsFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// One combination of theme and language for a screenshot; the suffix goes into the file name and
// keeps the four pictures of a widget apart.
struct Look {
    Brightness brightness;
    const char* language;
    const char* suffix;
};
// The order matters to code after the loops: the last entry is dark and Chinese, so a test that
// goes on without resetting them continues in that state.
const Look kLooks[] = {{Brightness::Light, "en", "light_en"},
                       {Brightness::Dark, "en", "dark_en"},
                       {Brightness::Light, "zh", "light_zh"},
                       {Brightness::Dark, "zh", "dark_zh"}};

// Adds nothing to ComponentTest, whose clock member the tests below advance by hand to step
// through animations.
class AttachmentViewsTest : public testing::ComponentTest {};

TEST_F(AttachmentViewsTest, TheMenuSharesItsWidthAndReportsTheEntry)
{
    QList<AttachmentMenuItem> selected;
    // With no map of settings at all, the hidden set leaves three entries: photo library, camera
    // and file.
    AttachmentMenu menu([&selected](AttachmentMenuItem item) { selected << item; },
                        attachmentMenuHiddenItems(std::optional<QMap<QString, bool>>{}));
    menu.resize(390, 124);
    menu.show();
    drainEvents();
    // An ASSERT, not an EXPECT, because the tiles are indexed up to 2 below. The width of 390
    // splits evenly into three tiles of 130.
    ASSERT_EQ(menu.tiles().size(), 3);
    for (AttachmentMenuTile* tile : menu.tiles())
        EXPECT_EQ(tile->width(), 130);
    EXPECT_EQ(menu.tiles()[0]->text(), QStringLiteral("Photo library"));
    // The third tile is clicked before the second, so the expected list of file, then camera,
    // shows that entries are reported in click order and not in menu order.
    QTest::mouseClick(menu.tiles()[2], Qt::LeftButton);
    QTest::mouseClick(menu.tiles()[1], Qt::LeftButton);
    EXPECT_EQ(selected, (QList<AttachmentMenuItem>{AttachmentMenuItem::file, AttachmentMenuItem::camera}));

    // An empty hidden set shows all five entries, so 400 pixels give tiles of 80.
    AttachmentMenu full([](AttachmentMenuItem) {}, {});
    full.resize(400, 124);
    full.show();
    for (const Look& look : kLooks) {
        applyAppTheme(look.brightness);
        useLanguage(QString::fromUtf8(look.language));
        drainEvents();
        saveShot(full, QStringLiteral("attachment_menu_") + QString::fromUtf8(look.suffix));
    }
    EXPECT_EQ(full.tiles().size(), 5);
    // The Chinese text is expected because the loop above ended on a Chinese look. Reordering
    // kLooks would break this line.
    EXPECT_EQ(full.tiles()[4]->text(), QStringLiteral("积分转赠"));
    EXPECT_EQ(full.tiles()[4]->width(), 80);
}

TEST_F(AttachmentViewsTest, TheStagedFileCard)
{
    StagedAttachment pdf;
    // 30,000,000 bytes is above the limit, while the 26,214,400 bytes in the table further down is
    // still accepted.
    pdf.bytes = QByteArray(30'000'000, 'p');
    pdf.size = pdf.bytes.size();
    pdf.fileName = QStringLiteral("Quarterly report.pdf");
    pdf.mimeType = QStringLiteral("application/pdf");
    int removed = 0;
    // The card gets no parent here, so the unique_ptr is its sole owner.
    std::unique_ptr<AttachmentPreviewSheet> card(AttachmentPreviewSheet::forStaged(pdf, [&removed] { ++removed; }));
    EXPECT_TRUE(card->tooLarge());
    EXPECT_EQ(card->detailText(), QStringLiteral("File too large"));
    // The same card is asked again after each switch, so the text has to follow the language
    // without the card being rebuilt.
    useLanguage(QStringLiteral("zh"));
    EXPECT_EQ(card->detailText(), QStringLiteral("文件过大"));
    useLanguage(QStringLiteral("en"));
    card->resize(420, 72);
    card->show();
    // The entry animation is read at 0, 100 and 200 ms. Being past one half at the midpoint means
    // that it starts fast and slows down, since a linear one would stand at exactly 0.5.
    EXPECT_DOUBLE_EQ(card->entryProgress(), 0.0);
    clock->advance(100);
    EXPECT_GT(card->entryProgress(), 0.5);
    clock->advance(100);
    EXPECT_DOUBLE_EQ(card->entryProgress(), 1.0);
    auto* remove = card->findChild<QAbstractButton*>(QStringLiteral("attachment-preview-remove"));
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->toolTip(), QStringLiteral("Cancel"));
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(removed, 1);

    // The composer's fallbacks, and the kind label of odd names.
    const struct {
        const char* name;
        qint64 size;
        const char* detail;
    } cases[] = {{".env", 10, "FILE · 10 B"},
                 {"notes.", 2048, "FILE · 2.0 KB"},
                 {"", 26'214'400, "FILE · 25.0 MB"},
                 {"data.csv", 102'349, "CSV · 100.0 KB"}};
    for (const auto& c : cases) {
        StagedAttachment staged;
        staged.fileName = QString::fromUtf8(c.name);
        staged.size = c.size;
        std::unique_ptr<AttachmentPreviewSheet> sheet(AttachmentPreviewSheet::forStaged(staged, {}));
        EXPECT_EQ(sheet->detailText(), QString::fromUtf8(c.detail)) << c.name;
        EXPECT_FALSE(sheet->tooLarge()) << c.name;
        // Only the row with the empty name gets here: the card then shows the word File in place
        // of a name.
        if (!*c.name) {
            EXPECT_EQ(sheet->fileName(), QStringLiteral("File"));
        }
    }

    // An image shows itself; screenshots of a document and an image.
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(240, 160, 40));
    QByteArray jpeg;
    {
        // The inner scope ends the buffer before the bytes are measured and handed to the cards.
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
    }
    AttachmentPreviewSheet picture(QStringLiteral("sunset.jpg"), QStringLiteral("image/jpeg"), jpeg.size(), {}, jpeg);
    EXPECT_FALSE(picture.showsImage()) << "decoded on a worker, not while the card is built";
    ASSERT_TRUE(waitUntil([&] { return picture.showsImage(); }));
    AttachmentPreviewSheet notPicture(QStringLiteral("sunset.jpg"), QStringLiteral("application/octet-stream"), 5, {},
                                      jpeg);
    EXPECT_FALSE(notPicture.showsImage());
    QWidget frame;
    frame.resize(440, 180);
    // Unlike the cards above, these two have a parent. The frame deletes them, so they must not be
    // put in a unique_ptr as well.
    auto* docCard =
        new AttachmentPreviewSheet(QStringLiteral("Quarterly planning for the whole team 2027.docx"),
                                   QStringLiteral("application/msword"), 1'536'000, {}, std::nullopt, false, &frame);
    docCard->setGeometry(10, 10, 420, 72);
    auto* imageCard = new AttachmentPreviewSheet(QStringLiteral("sunset.jpg"), QStringLiteral("image/jpeg"),
                                                 jpeg.size(), {}, jpeg, false, &frame);
    imageCard->setGeometry(10, 94, 420, 72);
    // Decoding runs on a worker, so the shots have to wait for it; otherwise they could catch the
    // card without its picture.
    ASSERT_TRUE(waitUntil([&] { return imageCard->showsImage(); }));
    frame.show();
    // 250 ms is more than the 200 ms of the entry animation, so the pictures show the cards at
    // rest.
    clock->advance(250);
    for (const Look& look : kLooks) {
        applyAppTheme(look.brightness);
        useLanguage(QString::fromUtf8(look.language));
        frame.setAutoFillBackground(true);
        drainEvents();
        saveShot(frame, QStringLiteral("staged_file_card_") + QString::fromUtf8(look.suffix));
    }
    saveShot(*card, QStringLiteral("staged_file_card_too_large"));
}

TEST_F(AttachmentViewsTest, TheEmojiPickerFiltersAndReports)
{
    QStringList chosen;
    EmojiPicker picker([&chosen](const QString& emoji) { chosen << emoji; });
    picker.resize(400, 300);
    picker.show();
    drainEvents();
    EXPECT_EQ(picker.shownEmoji().size(), 154);
    EXPECT_EQ(picker.searchField()->hint(), QStringLiteral("Search emoji"));
    // Eight square columns: the eighth emoji ends the first row, the ninth starts the next.
    const QAbstractItemModel* model = picker.grid()->model();
    EXPECT_EQ(picker.grid()->gridSize().width(), picker.grid()->gridSize().height());
    EXPECT_EQ(picker.grid()->visualRect(model->index(7, 0)).top(), picker.grid()->visualRect(model->index(0, 0)).top());
    EXPECT_GT(picker.grid()->visualRect(model->index(8, 0)).top(), picker.grid()->visualRect(model->index(0, 0)).top());
    // The surrounding spaces and the capitals must not matter: the search still finds three emoji.
    picker.searchField()->setText(QStringLiteral(" CAT "));
    EXPECT_EQ(picker.shownEmoji(), QString::fromUtf8("🫴 🐱 🐯").split(QLatin1Char(' ')));
    drainEvents();
    // The cell position is read only after the events are drained, because the filter has just
    // changed the layout. visualRect answers in viewport coordinates, so the click goes to the
    // viewport and not to the grid itself.
    const QRect second = picker.grid()->visualRect(picker.grid()->model()->index(1, 0));
    QTest::mouseClick(picker.grid()->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(chosen, QStringList{QString::fromUtf8("🐱")});
    picker.searchField()->setText(QStringLiteral("nothing matches this"));
    // A search without hits empties the grid but keeps the search field on screen, so the user can
    // still change the text.
    EXPECT_TRUE(picker.shownEmoji().isEmpty());
    EXPECT_TRUE(picker.searchField()->isVisible());
    useLanguage(QStringLiteral("zh"));
    EXPECT_EQ(picker.searchField()->hint(), QStringLiteral("搜索表情"));
}

TEST_F(AttachmentViewsTest, ThePanelGrowsOnTheFirstUpwardDragWithoutMovingTheRows)
{
    // The panel gets the screen height through a callback that reads this variable, so assigning
    // to it later acts like moving to another screen.
    double screen = 1000;
    EmojiPanel panel({}, [&screen] { return screen; });
    panel.resize(400, 260);
    panel.show();
    drainEvents();
    EXPECT_EQ(panel.height(), 260);
    QWidget* viewport = panel.picker()->grid()->viewport();
    QScrollBar* bar = panel.picker()->grid()->verticalScrollBar();
    // The rows must overflow the grid; with nothing to scroll, the checks that the scroll bar
    // stays at 0 would prove nothing.
    ASSERT_GT(bar->maximum(), 0);

    // One upward drag: the panel expands, the rows stay, and the rest of the
    // same drag pulling down at the top changes nothing.
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(100, 150));
    QTest::mouseMove(viewport, QPoint(100, 130));
    EXPECT_TRUE(panel.expanded());
    EXPECT_EQ(bar->value(), 0);
    EXPECT_DOUBLE_EQ(panel.targetHeight(), 636);
    QTest::mouseMove(viewport, QPoint(100, 190));
    QTest::mouseMove(viewport, QPoint(100, 240));
    EXPECT_TRUE(panel.expanded());
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(100, 240));
    // The change of height takes 250 ms. Halfway in time the panel is already above 448, the
    // middle between 260 and 636, so it too starts fast.
    clock->advance(125);
    EXPECT_GT(panel.height(), 260 + (636 - 260) / 2);
    clock->advance(125);
    EXPECT_EQ(panel.height(), 636);

    // Expanded: an upward drag scrolls; pulling down at the top collapses once.
    EXPECT_EQ(bar->value(), 0);
    // The press at 300 is possible only because the panel is now 636 high; it would lie outside
    // the collapsed one of 260.
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(100, 300));
    QTest::mouseMove(viewport, QPoint(100, 280));
    EXPECT_EQ(bar->value(), 20);
    // Going from 280 to 330 is a pull of 50 pixels: the first 20 bring the list back to the top,
    // and the rest pulls beyond it and collapses the panel.
    QTest::mouseMove(viewport, QPoint(100, 330));
    EXPECT_FALSE(panel.expanded());
    // Upward again within the same drag: the panel must not expand a second time before the button
    // is released.
    QTest::mouseMove(viewport, QPoint(100, 200));
    EXPECT_FALSE(panel.expanded());
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(100, 200));
    clock->advance(250);
    EXPECT_EQ(panel.height(), 260);

    // A low screen grows it by one pixel only.
    screen = 400;
    // The height of the earlier run must not leak into this one, so the panel is reset after the
    // screen has changed and before the next drag.
    panel.resetPanel();
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(100, 150));
    QTest::mouseMove(viewport, QPoint(100, 140));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(100, 140));
    clock->advance(250);
    EXPECT_EQ(panel.height(), 261);

    screen = 1000;
    panel.resetPanel();
    bar->setValue(0);
    // Takes the pointer off the emoji grid before the pictures are made.
    QTest::mouseMove(panel.picker()->searchField());
    for (const Look& look : kLooks) {
        applyAppTheme(look.brightness);
        useLanguage(QString::fromUtf8(look.language));
        panel.setAutoFillBackground(true);
        drainEvents();
        saveShot(panel, QStringLiteral("emoji_panel_") + QString::fromUtf8(look.suffix));
    }
}

// The camera page on the scripted library, offscreen at 1280 x 720.
class CameraScreenTest : public testing::ComponentTest {
protected:
    // The base set-up runs first. Both cameras and the default script must be in place before
    // openScreen, since the page looks for its camera as it opens.
    void SetUp() override
    {
        ComponentTest::SetUp();
        library = std::make_shared<testing::ScriptedCameraLibrary>();
        library->cameras = {testing::scriptedCamera("back", CameraLensDirection::back),
                            testing::scriptedCamera("front", CameraLensDirection::front)};
        // A desktop camera: landscape frames, shown upright.
        library->defaultScript.orientation = CameraDeviceOrientation::landscapeLeft;
    }
    // Opens the page on the scripted parts and drains the events, so that on return it has either
    // a ready camera or a failure to show. The lifecycle and the clock are passed as plain
    // pointers to fixture members, which outlive the screen held by the test body.
    std::unique_ptr<CameraCaptureScreen> openScreen()
    {
        CameraCaptureEnvironment environment;
        environment.library = library;
        environment.lifecycle = &lifecycle;
        environment.clock = &manual;
        auto screen = std::make_unique<CameraCaptureScreen>(environment);
        screen->resize(1280, 720);
        screen->show();
        drainEvents();
        return screen;
    }
    std::shared_ptr<testing::ScriptedCameraLibrary> library;
    ScriptedLifecycleSource lifecycle;
    // The clock of the camera page, separate from the clock inherited from the base; recording
    // time moves only when this one is advanced.
    ManualClock manual;
};

// Builds a 640 x 360 frame, the same 16:9 shape as the 1280 x 720 page.
QImage testPattern()
{
    QImage frame(640, 360, QImage::Format_RGB32);
    QPainter painter(&frame);
    QLinearGradient gradient(0, 0, 640, 360);
    gradient.setColorAt(0, QColor(40, 90, 160));
    gradient.setColorAt(1, QColor(200, 140, 60));
    painter.fillRect(frame.rect(), gradient);
    painter.setBrush(QColor(255, 255, 255, 180));
    painter.drawEllipse(QPoint(320, 180), 80, 80);
    return frame;
}

TEST_F(CameraScreenTest, TheControlsFollowThePage)
{
    auto screen = openScreen();
    CameraCaptureController& page = screen->controller();
    ASSERT_TRUE(page.ready());
    library->last()->sendFrame(testPattern());
    auto* flash = screen->findChild<QAbstractButton*>(QStringLiteral("camera-flash"));
    auto* flip = screen->findChild<QAbstractButton*>(QStringLiteral("camera-switch"));
    auto* shutter = screen->findChild<QAbstractButton*>(QStringLiteral("camera-shutter"));
    auto* video = screen->findChild<QAbstractButton*>(QStringLiteral("camera-mode-video"));
    auto* timer = screen->findChild<QLabel*>(QStringLiteral("camera-timer"));
    // Stops the test if a control is missing, as the pointers are used without further checks from
    // here on.
    ASSERT_TRUE(flash && flip && shutter && video && timer);
    EXPECT_TRUE(flash->isVisible());
    EXPECT_EQ(flash->toolTip(), QStringLiteral("Flash auto"));
    EXPECT_TRUE(flip->isVisible());
    EXPECT_EQ(shutter->toolTip(), QStringLiteral("Take a photo"));
    for (const Look& look : kLooks) {
        applyAppTheme(look.brightness);
        useLanguage(QString::fromUtf8(look.language));
        drainEvents();
        saveShot(*screen, QStringLiteral("camera_photo_") + QString::fromUtf8(look.suffix));
    }
    // The loop ended in Chinese, and the texts below are English. The theme is not reset, which is
    // why the last picture of this test is named dark.
    useLanguage(QStringLiteral("en"));
    QTest::mouseClick(video, Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(page.mode(), CaptureMode::video);
    library->last()->sendFrame(testPattern());
    EXPECT_EQ(flash->toolTip(), QStringLiteral("Flash off"));
    EXPECT_EQ(shutter->toolTip(), QStringLiteral("Record video"));
    QTest::mouseClick(shutter, Qt::LeftButton);
    drainEvents();
    ASSERT_TRUE(page.recording());
    // Seven seconds on the scripted clock take no real time. The label is compared by its ending
    // only, so it may carry something in front of the digits.
    manual.advance(7s);
    drainEvents();
    EXPECT_TRUE(timer->isVisible());
    EXPECT_TRUE(timer->text().endsWith(QStringLiteral("00:07")));
    EXPECT_EQ(shutter->toolTip(), QStringLiteral("Stop recording"));
    // The camera cannot be switched in the middle of a recording.
    EXPECT_FALSE(flip->isEnabled());
    saveShot(*screen, QStringLiteral("camera_recording_dark_en"));
}

TEST_F(CameraScreenTest, FailureViews)
{
    // The separate retry button is needed only when the main button is taken by Open settings, as
    // with restricted access. In the other two rows the main button itself retries.
    const struct {
        const char* code;
        const char* title;
        const char* primary;
        bool retryText;
    } cases[] = {{"CameraAccessDenied", "Camera access required", "Retry", false},
                 {"CameraAccessRestricted", "Camera access required", "Open settings", true},
                 {"CameraError", "Camera unavailable", "Retry", false}};
    for (const auto& c : cases) {
        testing::CameraScript script;
        script.initFailure = CameraException(QString::fromUtf8(c.code), QStringLiteral("scripted"));
        // Replaces the scripts for each row, so that the page opened next fails with this row's
        // code.
        library->scripts = {script};
        auto screen = openScreen();
        auto* primary = screen->findChild<QPushButton*>(QStringLiteral("camera-failure-primary"));
        auto* retry = screen->findChild<QPushButton*>(QStringLiteral("camera-failure-retry"));
        ASSERT_TRUE(primary && retry);
        EXPECT_EQ(primary->text(), QString::fromUtf8(c.primary)) << c.code;
        EXPECT_EQ(retry->isVisible(), c.retryText) << c.code;
        // The title is looked up by its text among the visible labels, so a hidden label with the
        // same text does not count.
        bool titled = false;
        for (QLabel* label : screen->findChildren<QLabel*>())
            titled = titled || (label->isVisible() && label->text() == QString::fromUtf8(c.title));
        EXPECT_TRUE(titled) << c.code;
        EXPECT_FALSE(screen->findChild<QAbstractButton*>(QStringLiteral("camera-shutter"))->isVisible());
        saveShot(*screen, QStringLiteral("camera_failure_") + QString::fromUtf8(c.code));
    }
    // With no camera listed the page has nothing to open. The language is switched after the page
    // is up, so the picture shows the failure text already on screen being translated.
    library->cameras.clear();
    auto empty = openScreen();
    useLanguage(QStringLiteral("zh"));
    drainEvents();
    saveShot(*empty, QStringLiteral("camera_failure_unavailable_zh"));
}

// The clip review with real libmpv on a clip made at test time.
class ClipPreviewTest : public testing::ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        // The player runs in real time, so the system clock replaces the hand-moved one. This has
        // to come after the base set-up, or that could put its own clock back.
        setAppClock(std::make_shared<SystemClock>());
        folder = QDir(appTemporaryFolder()).filePath(QStringLiteral("clip_preview_test"));
        QDir().mkpath(folder);
        clipPath = QDir(folder).filePath(QStringLiteral("clip.mp4"));
        // Encoding happens only when the clip does not exist yet; later tests reuse it. It stays
        // usable because the tests play copies, which the preview may delete.
        if (!QFile::exists(clipPath)) {
            ASSERT_TRUE(testing::makeTestVideo(clipPath, 320, 240, 2.0));
        }
    }
    // Gives the test a copy of its own. QFile::copy refuses to overwrite, so a file left by an
    // earlier run is removed first. EXPECT is used because ASSERT cannot stand in a function that
    // returns a value.
    QString freshClip(const QString& name)
    {
        const QString path = QDir(folder).filePath(name);
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(clipPath, path));
        return path;
    }
    // Shows a preview wired to the three counters and returns without waiting, so the caller still
    // sees it loading. The recorded length is a parameter of its own and need not match the clip.
    std::unique_ptr<CameraVideoPreview> openPreview(const QString& path, std::chrono::milliseconds recorded)
    {
        CameraVideoPreviewCallbacks callbacks;
        callbacks.onReRecord = [this] { return record(&reRecords); };
        callbacks.onCancel = [this] { return record(&cancels); };
        callbacks.onSend = [this] { return record(&sends); };
        CameraVideoPreviewOptions options;
        options.lifecycle = &lifecycle;
        auto preview = std::make_unique<CameraVideoPreview>(CameraFile{path, QFileInfo(path).fileName()}, recorded,
                                                            std::move(callbacks), options);
        preview->resize(1280, 720);
        preview->show();
        return preview;
    }
    // Counts one callback. The parameter is a pointer to a fixture member, which is copied into
    // the coroutine and stays valid; the lambdas that call this are not coroutines themselves.
    static QCoro::Task<void> record(int* count)
    {
        ++*count;
        co_return;
    }
    QLabel* label(QWidget& preview, const char* name) { return preview.findChild<QLabel*>(QString::fromUtf8(name)); }

    QString folder;
    QString clipPath;
    ScriptedLifecycleSource lifecycle;
    int reRecords = 0;
    int cancels = 0;
    int sends = 0;
};

TEST_F(ClipPreviewTest, RecordedLengthUntilTheClipOpensThenPlayScrubAndSend)
{
    const QString path = freshClip(QStringLiteral("send.mp4"));
    // 59.6 seconds is far from the real two, so the labels tell which length is in use. The
    // fraction is cut off, not rounded: 0:59, not 1:00.
    auto preview = openPreview(path, 59'600ms);
    // Before the player knows the length, the recorded one shows.
    EXPECT_TRUE(preview->loading());
    EXPECT_EQ(label(*preview, "camera-preview-length")->text(), QStringLiteral("0:59"));
    EXPECT_EQ(label(*preview, "camera-preview-duration")->text(), QStringLiteral("0:59"));
    EXPECT_FALSE(preview->findChild<QAbstractButton*>(QStringLiteral("camera-preview-send"))->isEnabled());
    // Send does nothing while loading.
    preview->send();
    drainEvents();
    EXPECT_EQ(sends, 0);
    EXPECT_FALSE(preview->busy());

    ASSERT_TRUE(waitUntil([&] { return !preview->loading(); }, 15s));
    ASSERT_FALSE(preview->showsFailure());
    // The length is waited for separately, because the end of loading alone does not promise that
    // it is known.
    ASSERT_TRUE(waitUntil([&] { return preview->playback().durationMicros > 0; }, 15s));
    EXPECT_NEAR(preview->effectiveDurationMicros(), 2'000'000, 200'000);
    EXPECT_EQ(label(*preview, "camera-preview-length")->text(), formatClipTime(preview->effectiveDurationMicros()));
    // Fractions are dropped, so 0:01 means that the player reports slightly less than two full
    // seconds, which the tolerance above allows.
    EXPECT_EQ(label(*preview, "camera-preview-length")->text(), QStringLiteral("0:01"));
    EXPECT_TRUE(preview->canSeek());
    saveShot(*preview, QStringLiteral("clip_preview_paused_en"));
    useLanguage(QStringLiteral("zh"));
    applyAppTheme(Brightness::Dark);
    drainEvents();
    saveShot(*preview, QStringLiteral("clip_preview_paused_zh"));
    useLanguage(QStringLiteral("en"));

    // Play to the end, then play again starts from 0.
    preview->togglePlayback();
    ASSERT_TRUE(waitUntil([&] { return preview->playback().completed && !preview->playback().playing; }, 15s));
    preview->togglePlayback();
    ASSERT_TRUE(waitUntil([&] { return preview->playback().playing; }, 10s));
    // Had playback gone on from the end, the position would be near 2,000,000 and not below
    // 1,500,000.
    EXPECT_LT(preview->playback().positionMicros, 1'500'000);

    // Leaving the app pauses; coming back stays paused.
    lifecycle.setState(AppLifecycleState::Inactive);
    ASSERT_TRUE(waitUntil([&] { return !preview->playback().playing; }, 10s));
    lifecycle.setState(AppLifecycleState::Resumed);
    drainEvents();
    // Gives a wrongly resumed player real time to show itself before the check.
    QTest::qWait(200);
    EXPECT_FALSE(preview->playback().playing);

    // A drag moves the labels with the pointer and seeks once, on release.
    auto* scrubber = preview->findChild<CameraClipScrubber*>(QStringLiteral("camera-preview-scrubber"));
    ASSERT_TRUE(scrubber);
    const qint64 durationMs = preview->effectiveDurationMicros() / 1000;
    // Works out the position the way the scrubber is expected to: in whole milliseconds, then back
    // to microseconds. For a clip of 1999 ms, halfway is 999.5, rounded to 1000 and so 1,000,000;
    // a quarter is 499.75, rounded to 500 and so 500,000.
    const qint64 halfway = std::llround(durationMs * 0.5) * 1000;
    const qint64 quarter = std::llround(durationMs * 0.25) * 1000;
    // Collects the position of each state the player reports from here on. Playback is paused, so
    // the list stays empty until a seek happens.
    QList<qint64> positions;
    QObject::connect(preview->player(), &CameraClipPlayer::stateChanged,
                     [&positions](const ClipPlaybackState& s) { positions << s.positionMicros; });
    const int y = scrubber->height() / 2;
    QTest::mousePress(scrubber, Qt::LeftButton, {}, QPoint(0, y));
    QTest::mouseMove(scrubber, QPoint(scrubber->width() / 2, y));
    EXPECT_EQ(preview->scrubFraction(), 0.5);
    EXPECT_EQ(label(*preview, "camera-preview-position")->text(), formatClipTime(preview->shownPositionMicros()));
    QTest::mouseMove(scrubber, QPoint(scrubber->width() / 4, y));
    EXPECT_EQ(preview->scrubFraction(), 0.25);
    EXPECT_EQ(label(*preview, "camera-preview-position")->text(), formatClipTime(quarter));
    EXPECT_TRUE(positions.isEmpty()) << "no seek while dragging";
    QTest::mouseRelease(scrubber, Qt::LeftButton, {}, QPoint(scrubber->width() / 4, y));
    // The preview keeps the dragged fraction until the seek is through, so its absence marks the
    // moment when the positions can be counted.
    ASSERT_TRUE(waitUntil([&] { return !preview->scrubFraction(); }, 10s));
    EXPECT_EQ(positions.count(quarter), 1) << "one seek, on release";
    // The pointer passed through the middle during the drag; that point must not have been sent to
    // the player.
    EXPECT_FALSE(positions.contains(halfway));
    EXPECT_NEAR(preview->playback().positionMicros, quarter, 150'000);

    preview->send();
    ASSERT_TRUE(waitUntil([&] { return sends == 1; }, 10s));
    EXPECT_TRUE(preview->playerReleased());
    // Sending releases the player but keeps the file, as the receiver of the clip still needs it.
    // The test therefore removes it itself.
    EXPECT_TRUE(QFile::exists(path));
    QFile::remove(path);
}

TEST_F(ClipPreviewTest, ReRecordAndCancelDeleteTheFileEvenWhenItDoesNotPlay)
{
    const QString broken = QDir(folder).filePath(QStringLiteral("broken.mp4"));
    {
        // The scope closes the file, so its bytes are on disk before the player opens it.
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is not a video");
    }
    auto preview = openPreview(broken, 3s);
    // A file that cannot be played also ends the loading state, and shows the failure view instead
    // of waiting forever.
    ASSERT_TRUE(waitUntil([&] { return !preview->loading(); }, 15s));
    EXPECT_TRUE(preview->showsFailure());
    EXPECT_TRUE(preview->findChild<QAbstractButton*>(QStringLiteral("camera-preview-retry"))->isVisible());
    saveShot(*preview, QStringLiteral("clip_preview_failed_en"));
    // With nothing playable, send is ignored, while re-record below still works and deletes the
    // file.
    preview->send();
    drainEvents();
    EXPECT_EQ(sends, 0);
    preview->reRecord();
    ASSERT_TRUE(waitUntil([&] { return reRecords == 1; }, 10s));
    // The file is already gone when the callback has been counted, so a new recording can start
    // without the old file in the way.
    EXPECT_FALSE(QFile::exists(broken));

    // Cancel, here by the back key of the camera page's review.
    const QString path = freshClip(QStringLiteral("cancel.mp4"));
    auto second = openPreview(path, 2s);
    QTest::keyClick(second.get(), Qt::Key_Escape);
    second->cancel();
    ASSERT_TRUE(waitUntil([&] { return cancels == 1; }, 10s));
    EXPECT_FALSE(QFile::exists(path));
    // A second action after the first does nothing.
    second->reRecord();
    drainEvents();
    // Both previews share the counters of the fixture: the 1 comes from the first preview, and the
    // second must not add to it.
    EXPECT_EQ(reRecords, 1);
}

TEST(ClipTimeTest, Formats)
{
    const struct {
        qint64 micros;
        const char* text;
    } cases[] = {{-1, "0:00"},
                 {0, "0:00"},
                 {59'600'000, "0:59"},
                 {754'000'000, "12:34"},
                 {3'723'000'000, "1:02:03"},
                 {4'500'000'000, "1:15:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(formatClipTime(c.micros), QString::fromUtf8(c.text)) << c.micros;
}

}  // namespace
}  // namespace quillo
