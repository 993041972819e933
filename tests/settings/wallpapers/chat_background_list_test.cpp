// The info pages' chat background row, the picker page and the preview over
// a real conversation wallpaper controller (Ann's client, the reference
// server's library and organization background), on a real navigator,
// offscreen at 1280 x 720: when the row is offered and tappable, the grid's
// tiles, what confirming sets and toasts, the failures of the library and of
// the change, the pages closing themselves for an organization background,
// and the direct chat's info page asking for the library only while it may
// offer the row.
#include "lib/app/app_localizations.h"
#include "lib/app/theme/app_theme.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/service_locator.h"
#include "lib/contacts/friend_remark_store.h"
#include "lib/contacts/views/direct_chat_info_page.h"
#include "lib/settings/wallpapers/views/chat_background_list.h"
#include "lib/settings/wallpapers/views/chat_background_preview_page.h"
#include "lib/settings/wallpapers/views/chat_background_sheet.h"
#include "lib/settings/wallpapers/views/chat_wallpaper_image.h"
#include "lib/settings/wallpapers/views/chat_wallpaper_layer.h"
#include "lib/transport/repositories/contact_repositories.h"
#include "lib/transport/repositories/conversation_repository.h"
#include "tests/settings/wallpapers/wallpaper_clients.h"
#include "tests/support/screen_support.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

namespace quillo::testing {
namespace {

// Used both to count the library's GET requests and to hold or fail them, so the two must name the
// same path.
const QString kLibraryPath = QStringLiteral("/api/chat-wallpapers");

// 1080 / 1920 is 0.5625, just under the lower limit of a tile's shape, so an item made here is
// drawn with the shape 0.58.
QJsonObject item(const QString& id, const QString& fileId)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("width"), 1080},
                       {QStringLiteral("height"), 1920},
                       {QStringLiteral("fileId"), fileId}};
}

// The confirmation dialogs: answered as set, each request kept.
class AnsweringDialogs : public DialogHooks {
public:
    bool answer = true;
    QList<ConfirmDialogRequest> requests;
    // The request is stored before the answer is given, so a test can wait for requests.size() to
    // know that the dialog was asked for. Nothing suspends here: the caller gets its answer
    // without a dialog on screen.
    QCoro::Task<bool> confirm(ConfirmDialogRequest request) override
    {
        requests << request;
        co_return answer;
    }
    // Info dialogs end at once and leave no trace in requests.
    QCoro::Task<void> inform(InfoDialogRequest) override { co_return; }
};

class ChatBackgroundListTest : public WallpaperClientsTest {
protected:
    // The locale, the animation clock, the toast presenter and the dialog hooks are set for the
    // whole process, so TearDown has to undo what would point into this fixture. English is fixed
    // first because the tests compare visible texts.
    void SetUp() override
    {
        WallpaperClientsTest::SetUp();
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        setAppAnimationClock(animations);
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        router = new AppRouter(window.get());
        // Returning no target lets each route through as asked, so no login or start rule can move
        // the test away from its page.
        router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
        column->addWidget(router, 1);
        // This page is the bottom of the stack. A depth of 1 later in the tests means that the
        // picker and the preview are both gone.
        router->go(QStringLiteral("/chats"));
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(&toasts);
        setDialogHooks(&dialogs);
        window->show();
        QCoreApplication::processEvents();
    }
    // The window goes first, while the animation clock its widgets use is still installed. The
    // posted deferred deletes are then delivered by hand, since objects released with deleteLater
    // would otherwise outlive the clock and the clients of the base fixture. The light palette
    // comes back because some tests leave the dark one set.
    void TearDown() override
    {
        setDialogHooks(nullptr);
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(nullptr);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setAppAnimationClock(nullptr);
        QApplication::setPalette(appPalette(Brightness::Light));
        WallpaperClientsTest::TearDown();
    }
    // Ann's controller of her chat with Ben, its first fetch done.
    std::shared_ptr<ConversationWallpaperController> annsController()
    {
        // Index 0 is Ann and index 1 is Ben. The conversation is bound before the reload so that
        // the fetch has a chat to ask about. The library is not loaded here; tests that need it
        // call loadLibrary themselves.
        auto controller = controllerOf(0);
        controller->bindConversation(directId);
        runTask(controller->reload(), kLong);
        return controller;
    }
    // The page the picker is opened from.
    QWidget* host() const { return router->topPage(); }
    // Null unless the picker is the topmost page. With the preview above it this gives null
    // although the picker is still in the stack, so a wait for sheet() also waits for the preview
    // to have gone.
    ChatBackgroundSheet* sheet() const { return qobject_cast<ChatBackgroundSheet*>(router->topPage()); }
    ChatBackgroundPreviewPage* preview() const { return qobject_cast<ChatBackgroundPreviewPage*>(router->topPage()); }
    // Opens the picker from the host and waits for its grid (or body).
    QCoro::Task<void> openPicker(const std::shared_ptr<ConversationWallpaperController>& controller)
    {
        // The task is returned still running and ends only when the picker has closed. Each caller
        // keeps it, works on the pages, and then finishes it with runTask; the toast for the
        // result is shown within that time.
        return openChatBackgroundPicker(host(), controller);
    }
    bool waitForGrid() const
    {
        // The picker is on top before its library has arrived, so the body is part of the
        // condition. Tiles must not be used before this is true.
        return waitUntil([&] { return sheet() && sheet()->body() == ChatBackgroundSheet::Body::grid; }, kLong);
    }
    // Position 0 is the default tile, and library items start at 1. The size is checked before the
    // index is used. A failed ASSERT ends this helper, not the test that called it.
    void tapTile(int position)
    {
        ASSERT_NE(sheet(), nullptr);
        ASSERT_LT(position, sheet()->tiles().size());
        QTest::mouseClick(sheet()->tiles()[position], Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return preview() != nullptr; }, kLong));
        QCoreApplication::processEvents();
    }
    void save(QWidget* widget, const QString& name)
    {
        ASSERT_TRUE(widget->grab().save(QDir(screenshotFolder()).filePath(name + QStringLiteral(".png"))));
    }
    // A missing size leaves its key out of the object, which is not the same as sending 0: the
    // shape tests rely on an item whose width is unknown.
    QJsonObject shaped(const QString& id, const QString& fileId, std::optional<int> width, std::optional<int> height)
    {
        QJsonObject object{{QStringLiteral("id"), id}, {QStringLiteral("fileId"), fileId}};
        if (width)
            object.insert(QStringLiteral("width"), *width);
        if (height)
            object.insert(QStringLiteral("height"), *height);
        return object;
    }
    // The count runs over the whole test, so callers note it before an action and compare the
    // difference.
    int libraryLoads() { return requestCount(QStringLiteral("GET"), kLibraryPath); }
    int wallpaperPuts() { return requestCount(QStringLiteral("PUT"), conversationPath(directId) + "/wallpaper"); }
    // Each PUT found replaces the one before it, so the last in the recorded list remains. Without
    // a PUT the body is an empty object.
    QJsonObject lastPutBody()
    {
        QJsonObject body;
        for (const QJsonValue& entry : admin.requestsTo(scope, conversationPath(directId) + "/wallpaper")) {
            if (entry.toObject().value(QStringLiteral("method")).toString() == QStringLiteral("PUT"))
                body = entry.toObject().value(QStringLiteral("body")).toObject();
        }
        return body;
    }

    // Time stands still on this clock until a test advances it, which lets a test look at the
    // middle of an animation.
    std::shared_ptr<ManualAnimationClock> animations = std::make_shared<ManualAnimationClock>();
    std::unique_ptr<QWidget> window;
    QVBoxLayout* column = nullptr;
    AppRouter* router = nullptr;
    // The toast controller and the dialog hooks hold plain pointers to these two members. They
    // live until the fixture is destroyed, which is after TearDown has taken the pointers back.
    RecordingToasts toasts;
    AnsweringDialogs dialogs;
};

// Offered unless the page forbids it, an organization background is set or
// the library loaded empty; while the library is still unknown it shows a
// ring and takes no taps; afterwards it shows "Default" or "Applied" and a
// tap runs its action.
TEST_F(ChatBackgroundListTest, TheEntryFollowsItsController)
{
    // The controller has fetched the chat's wallpaper but not the library, so the library is still
    // unknown. The entry is offered in that state; a null controller or a page that forbids it is
    // enough to hide it.
    auto controller = annsController();
    EXPECT_FALSE(chatBackgroundEntryVisible(false, controller));
    EXPECT_FALSE(chatBackgroundEntryVisible(true, nullptr));
    ASSERT_TRUE(chatBackgroundEntryVisible(true, controller));

    int taps = 0;
    // Placed above the router in the window's column so that it is shown and laid out for real. It
    // is a plain widget beside the page stack and never counts towards the router's depth.
    auto* entry = new ChatBackgroundList(controller, QIcon(), [&taps] { ++taps; });
    column->insertWidget(0, entry);
    QCoreApplication::processEvents();
    EXPECT_EQ(entry->height(), 56);
    EXPECT_FALSE(entry->isTappable());
    EXPECT_TRUE(entry->spinner()->isVisible());
    // The click lands while the library is unknown and must be swallowed. The count of 1 after the
    // later click shows that it was not kept for later either.
    QTest::mouseClick(entry, Qt::LeftButton);
    EXPECT_EQ(taps, 0);
    // Each state of the row in both themes.
    auto shoot = [&](const QString& state) {
        save(entry, QStringLiteral("chat_background_row_%1_light").arg(state));
        entry->setPalette(appPalette(Brightness::Dark));
        entry->setAutoFillBackground(true);
        save(entry, QStringLiteral("chat_background_row_%1_dark").arg(state));
        entry->setAutoFillBackground(false);
        entry->setPalette(QPalette());
    };
    shoot(QStringLiteral("loading"));

    // The library loads empty: the entry is no longer offered.
    setLibrary(QJsonArray{});
    // An empty library hides the entry, unlike an unknown one: there would be nothing to pick
    // besides the default.
    runTask(controller->loadLibrary(), kLong);
    EXPECT_FALSE(chatBackgroundEntryVisible(true, controller));

    const QString green = uploadImage(0, Qt::darkGreen);
    setLibrary(QJsonArray{item(QStringLiteral("w-green"), green)});
    // The library has already loaded, though empty, so the load is forced to fetch the new list.
    // The entry built earlier must follow by itself, without being created again.
    runTask(controller->loadLibrary(true), kLong);
    EXPECT_TRUE(chatBackgroundEntryVisible(true, controller));
    EXPECT_TRUE(entry->isTappable());
    EXPECT_FALSE(entry->spinner()->isVisible());
    EXPECT_EQ(entry->valueLabel()->text(), QStringLiteral("Default"));
    shoot(QStringLiteral("default"));
    QTest::mouseClick(entry, Qt::LeftButton);
    EXPECT_EQ(taps, 1);

    ASSERT_TRUE(runTask(controller->setWallpaper(QStringLiteral("w-green")), kLong));
    EXPECT_EQ(entry->valueLabel()->text(), QStringLiteral("Applied"));
    shoot(QStringLiteral("applied"));

    // An organization background hides it.
    setBackground(QStringLiteral("/api/files/") + green);
    runTask(sides[0].organization->start(), kLong);
    ASSERT_TRUE(controller->hasOrganizationBackground());
    EXPECT_FALSE(chatBackgroundEntryVisible(true, controller));

    // A tap on the row drawn before does nothing now: no page, no toast.
    runTask(openChatBackgroundPicker(host(), controller), kLong);
    QCoreApplication::processEvents();
    EXPECT_EQ(router->depth(), 1);
    EXPECT_TRUE(toasts.shown.isEmpty());
    delete entry;
}

// Live between two clients: Ann sets a wallpaper through the picker, and
// Ben's open chat (his own controller and the layer the chat screens draw,
// rebuilt on every notification) draws it behind its messages.
TEST_F(ChatBackgroundListTest, AWallpaperSetThroughThePickerShowsInTheOtherChat)
{
    const QColor green(30, 160, 70);
    const QString file = uploadImage(0, green);
    setLibrary(QJsonArray{item(QStringLiteral("w-green"), file)});
    // Only Ben gets a socket here. He makes no request after Ann's change, so his controller can
    // learn of it only from what the server sends him.
    connectSocket(1);
    auto bens = controllerOf(1);
    bens->bindConversation(directId);
    runTask(bens->reload(), kLong);
    const QColor pageColour(246, 246, 248);
    auto* messages = new QLabel(QStringLiteral("Ben's messages"));
    ChatWallpaperLayer layer(bens->effectiveWallpaperUrl(), bens->cache(), pageColour, messages);
    // The layer is the context object, so the connection ends when the layer is destroyed at the
    // end of the test. Both the address and the cache are passed again on each change, since
    // either may differ from what the layer was built with.
    QObject::connect(bens.get(), &ConversationWallpaperController::changed, &layer, [&layer, bens] {
        layer.setImageSource(bens->effectiveWallpaperUrl());
        layer.setCache(bens->cache());
    });
    layer.resize(640, 480);
    layer.show();
    QCoreApplication::processEvents();
    // Allows less than 40 per colour channel for differences from scaling and image encoding. The
    // two colours compared here cannot be confused: their red values are 30 and 246, which is 216
    // apart.
    const auto near = [](QRgb pixel, const QColor& color) {
        return std::abs(qRed(pixel) - color.red()) < 40 && std::abs(qGreen(pixel) - color.green()) < 40 &&
               std::abs(qBlue(pixel) - color.blue()) < 40;
    };
    // Without a wallpaper the layer shows its base colour. This reading makes the later one at the
    // same point meaningful, since the colour there has to have changed.
    EXPECT_TRUE(near(layer.grab().toImage().pixel(320, 300), pageColour));

    auto controller = annsController();
    runTask(controller->loadLibrary(), kLong);
    // The picking task is left open while the test acts on the pages. Confirming closes both of
    // them, so runTask can finish the task without a pop.
    auto picking = openPicker(controller);
    ASSERT_TRUE(waitForGrid());
    tapTile(1);
    preview()->confirmBar()->confirmButton()->click();
    runTask(std::move(picking), kLong);
    EXPECT_EQ(toasts.shown, QStringList{"Chat background updated"});

    // Two waits, because the id arrives before the picture: the layer still has to load the image
    // before it can draw it.
    ASSERT_TRUE(waitUntil([&] { return bens->wallpaperId() == QStringLiteral("w-green"); }, kLong));
    ASSERT_TRUE(waitUntil([&] { return layer.hasImage(); }, kLong));
    const QImage painted = layer.grab().toImage();
    // Three points near the corners and one near the middle of the 640 by 480 layer show that the
    // picture covers all of it, not just a strip or a centred copy.
    for (const QPoint point : {QPoint(3, 3), QPoint(636, 3), QPoint(320, 300), QPoint(636, 476)})
        EXPECT_TRUE(near(painted.pixel(point), green)) << point.x() << "," << point.y();
    save(&layer, QStringLiteral("chat_layer_with_wallpaper_light"));
    QApplication::setPalette(appPalette(Brightness::Dark));
    layer.setBaseColor(appThemeColors(Brightness::Dark).pageBackground);
    save(&layer, QStringLiteral("chat_layer_with_wallpaper_dark"));
}

// The tile's shape and width: the item's width / height within 0.58..0.9
// when both are known and positive, else 0.66 (always for the default);
// (available − 72) / 3 wide.
TEST_F(ChatBackgroundListTest, TilesTakeTheirShapeAndWidthFromTheLibrary)
{
    struct Case {
        const char* name;
        std::optional<double> width;
        std::optional<double> height;
        qreal shape;
    };
    // Worked values: 1000 / 2000 is 0.5 and is raised to 0.58, 2000 / 1000 is 2 and is lowered to
    // 0.9, and 700 / 1000 stays 0.7. A height of 0 must take the fallback before a division is
    // tried.
    const Case cases[] = {
        {"tall, limited", 1000, 2000, 0.58}, {"no width", std::nullopt, 1000, 0.66}, {"near square", 900, 1000, 0.9},
        {"wide, limited", 2000, 1000, 0.9},  {"in range", 700, 1000, 0.7},           {"zero height", 900, 0, 0.66},
        {"negative", -900, 1000, 0.66},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChatWallpaper item;
        item.id = QStringLiteral("w");
        item.width = c.width;
        item.height = c.height;
        EXPECT_NEAR(ChatBackgroundSheet::shapeOf(item), c.shape, 1e-9);
    }
    EXPECT_NEAR(ChatBackgroundSheet::shapeOf(std::nullopt), 0.66, 1e-9);
    // The 72 are the two side margins of 20 and the two gaps of 16 between three tiles. For 400
    // this leaves 328, and a third of that is 109.33.
    EXPECT_NEAR(ChatBackgroundSheet::tileWidthFor(400), 109.3333, 1e-3);

    // On the page: the default first, then the library in order, named for
    // accessibility only, the selected one marked, three to a row.
    const QString green = uploadImage(0, Qt::darkGreen);
    const QString red = uploadImage(0, Qt::darkRed);
    const QString blue = uploadImage(0, Qt::darkBlue);
    setLibrary(QJsonArray{
        shaped(QStringLiteral("w-tall"), green, 1000, 2000), shaped(QStringLiteral("w-plain"), red, std::nullopt, 2000),
        shaped(QStringLiteral("w-square"), blue, 900, 1000), shaped(QStringLiteral("w-fourth"), green, 1080, 1920)});
    auto controller = annsController();
    // Set before the picker opens, so the selection is there from the first build. w-square is the
    // third library item and therefore tile 3, behind the default at 0.
    ASSERT_TRUE(runTask(controller->setWallpaper(QStringLiteral("w-square")), kLong));
    const int before = libraryLoads();
    auto picking = openPicker(controller);
    ASSERT_TRUE(waitForGrid());
    // Every opening fetches the library again, after the first frame.
    ASSERT_TRUE(waitUntil([&] { return libraryLoads() == before + 1; }, kLong));
    settle();
    ChatBackgroundSheet* page = sheet();
    const QList<ChatBackgroundTile*>& tiles = page->tiles();
    ASSERT_EQ(tiles.size(), 5);
    const QStringList labels{"Default", "Chat background 1", "Chat background 2", "Chat background 3",
                             "Chat background 4"};
    // The default and the item without a width take 0.66. 1000 / 2000 and 1080 / 1920 (0.5625) are
    // both raised to 0.58, and 900 / 1000 sits exactly on the upper limit.
    const QList<qreal> shapes{0.66, 0.58, 0.66, 0.9, 0.58};
    // The width comes from the viewport rather than the page, so that anything around the scrolled
    // area is already taken off.
    const qreal width = ChatBackgroundSheet::tileWidthFor(page->gridArea()->viewport()->width());
    for (int i = 0; i < tiles.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tiles[i]->accessibleName(), labels[i]);
        EXPECT_TRUE(tiles[i]->text().isEmpty());
        EXPECT_NEAR(tiles[i]->shape(), shapes[i], 1e-9);
        EXPECT_NEAR(tiles[i]->logicalWidth(), width, 1e-9);
        // A widget's height is a whole number of pixels while width / shape seldom is, hence the
        // tolerance of one pixel. The logical width above keeps its fraction and is compared
        // exactly.
        EXPECT_NEAR(tiles[i]->height(), width / shapes[i], 1.0);
        EXPECT_EQ(tiles[i]->isSelected(), i == 3);
        EXPECT_EQ(tiles[i]->isChecked(), i == 3);
        // The default has no picture in the library, so it is the one tile that draws a sketch
        // instead.
        EXPECT_EQ(tiles[i]->sketch() != nullptr, i == 0);
        // Asks the accessibility layer itself, as a screen reader would, because the tiles show no
        // text: the name and the checked state are all that such a user gets.
        QAccessibleInterface* announced = QAccessible::queryAccessibleInterface(tiles[i]);
        ASSERT_NE(announced, nullptr);
        EXPECT_EQ(announced->role(), QAccessible::Button);
        EXPECT_EQ(announced->text(QAccessible::Name), labels[i]);
        EXPECT_TRUE(announced->state().checkable);
        EXPECT_EQ(bool(announced->state().checked), i == 3);
    }
    EXPECT_EQ(tiles[0]->geometry().left(), 20);
    EXPECT_EQ(tiles[1]->y(), tiles[0]->y());
    EXPECT_EQ(tiles[2]->y(), tiles[0]->y());
    // The fourth tile starts a second row. QRect's bottom() and right() give the last pixel
    // inside, one less than position plus size, which is why the gap below subtracts 1 more to
    // come out at 16.
    EXPECT_GT(tiles[3]->y(), tiles[2]->geometry().bottom() + 15);
    EXPECT_NEAR(tiles[2]->x() - tiles[1]->geometry().right() - 1, 16, 1.0);
    EXPECT_DOUBLE_EQ(tiles[3]->borderWidth(), 2.5);
    EXPECT_DOUBLE_EQ(tiles[0]->borderWidth(), 1.0);

    // A change of the selection animates over 160 ms on the animation clock.
    ASSERT_TRUE(runTask(controller->setWallpaper(std::nullopt), kLong));
    EXPECT_TRUE(tiles[0]->isSelected());
    EXPECT_DOUBLE_EQ(tiles[0]->selection(), 0.0);
    // 80 ms is half of the 160, so both tiles are on their way, one rising and one falling. The
    // second 80 ms ends the animation, and the borders have swapped their widths of 2.5 and 1.0.
    animations->advance(80);
    EXPECT_GT(tiles[0]->selection(), 0.0);
    EXPECT_LT(tiles[0]->selection(), 1.0);
    EXPECT_LT(tiles[3]->selection(), 1.0);
    animations->advance(80);
    EXPECT_DOUBLE_EQ(tiles[0]->borderWidth(), 2.5);
    EXPECT_DOUBLE_EQ(tiles[3]->borderWidth(), 1.0);

    // The tiles' images arrive from the cache; tiles are drawn small.
    ASSERT_TRUE(waitUntil(
        [&] {
            // Starts at 1 because the default tile has a sketch and no library picture to wait
            // for.
            for (int i = 1; i < tiles.size(); ++i)
                if (!tiles[i]->image()->hasPicture())
                    return false;
            return true;
        },
        kLong));
    for (int i = 1; i < tiles.size(); ++i) {
        EXPECT_TRUE(tiles[i]->image()->decodedOffUiThread());
        // The bound is in device pixels: the tile's width times the screen's ratio, with 48 to
        // spare. A picture decoded at full size for a small tile would waste memory in a long
        // library.
        EXPECT_LE(tiles[i]->image()->decodedSize().width(),
                  qCeil(tiles[i]->width() * tiles[i]->devicePixelRatioF()) + 48);
    }
    save(window.get(), QStringLiteral("chat_background_sheet_light"));
    // A pop without a value is what going back does. The picking task then ends with no result,
    // and the host page has nothing to announce.
    router->pop();
    runTask(std::move(picking), kLong);
    EXPECT_TRUE(toasts.shown.isEmpty()) << "back closes without a result";
}

// Confirming: the dialog's texts, the change sent, both pages closed and the
// info page's toast; a declined dialog stays on the preview, Cancel closes it
// without a result.
TEST_F(ChatBackgroundListTest, ConfirmingSetsOrRestoresTheBackground)
{
    const QString green = uploadImage(0, Qt::darkGreen);
    const QString red = uploadImage(0, Qt::darkRed);
    setLibrary(QJsonArray{item(QStringLiteral("w-green"), green), item(QStringLiteral("w-red"), red)});
    auto controller = annsController();
    runTask(controller->loadLibrary(), kLong);

    struct Case {
        const char* name;
        int tile;
        bool answer;
        bool cancel;  // the bar's Cancel instead of its second button
        const char* button;
        const char* title;
        std::optional<QString> wallpaperId;
        QStringList toasts;
        int puts;
    };
    // The order of the cases matters, since the chat's wallpaper carries over. The first sets
    // w-red (tile 2), the next two must leave it alone, and the last one clears it. The cancelled
    // case has no title because no dialog is asked for.
    const Case cases[] = {
        {"set", 2, true, false, "Set", "Chat background", QStringLiteral("w-red"), {"Chat background updated"}, 1},
        {"declined", 1, false, false, "Set", "Chat background", QStringLiteral("w-red"), {}, 0},
        {"cancelled", 0, true, true, "Restore", nullptr, QStringLiteral("w-red"), {}, 0},
        {"restore",
         0,
         true,
         false,
         "Restore",
         "Restore default background",
         std::nullopt,
         {"Default background restored"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.shown.clear();
        dialogs.requests.clear();
        dialogs.answer = c.answer;
        // Noted per case, so that a declined or cancelled case can show that it sent no change at
        // all.
        const int puts = wallpaperPuts();
        auto picking = openPicker(controller);
        ASSERT_TRUE(waitForGrid());
        tapTile(c.tile);
        ChatBackgroundPreviewPage* page = preview();
        ASSERT_NE(page->confirmBar(), nullptr);
        // Only the end of the button's text is compared, so characters in front of the label do
        // not matter.
        EXPECT_TRUE(page->confirmBar()->confirmButton()->text().endsWith(QString::fromUtf8(c.button)));
        if (c.cancel) {
            page->confirmBar()->cancelButton()->click();
        } else {
            page->confirmBar()->confirmButton()->click();
            // The requests were cleared for this case, so a size of exactly 1 means that this
            // click asked once.
            ASSERT_TRUE(waitUntil([&] { return dialogs.requests.size() == 1; }, kLong));
            EXPECT_EQ(dialogs.requests[0].title, QString::fromUtf8(c.title));
            EXPECT_EQ(dialogs.requests[0].message, QStringLiteral("Everyone in this chat will see this background."));
            EXPECT_EQ(dialogs.requests[0].confirmLabel, QString::fromUtf8(c.button));
            EXPECT_FALSE(dialogs.requests[0].icon.isNull());
        }
        // A confirmed change closes both pages by itself. The other two paths leave the picker
        // open, so the test has to pop it; otherwise the picking task would never end.
        if (!c.answer) {
            // Declined: the preview stays; back closes both without a result.
            QCoreApplication::processEvents();
            ASSERT_EQ(preview(), page);
            // The back button leaves the preview only. The picker must be on top again before the
            // pop, or the pop would hit the wrong page.
            page->backButton()->click();
            ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }, kLong));
            router->pop();
        } else if (c.cancel) {
            ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }, kLong));
            router->pop();
        }
        // Finishes this case's task before the next one opens a picker, and gives a toast for the
        // result time to be recorded before it is compared.
        runTask(std::move(picking), kLong);
        settle();
        EXPECT_EQ(router->depth(), 1) << "both pages closed";
        EXPECT_EQ(wallpaperPuts() - puts, c.puts);
        EXPECT_EQ(controller->wallpaperId(), c.wallpaperId);
        EXPECT_EQ(toasts.shown, c.toasts);
    }
    // Restoring sent no wallpaper id at all.
    const QJsonObject body = lastPutBody();
    // The key is present with an explicit null, which is how the default is asked for. Checking
    // contains() first keeps a missing key from being mistaken for it. The body read here is the
    // restore's, the last PUT of the table.
    ASSERT_TRUE(body.contains(QStringLiteral("wallpaperId")));
    EXPECT_TRUE(body.value(QStringLiteral("wallpaperId")).isNull());
}

// A failed change toasts its message (none when the request's own dialog
// already showed it, as for a 403); 404 closes the preview with
// libraryChanged and the picker reloads its library, 403 closes both, any
// other status stays on the preview.
TEST_F(ChatBackgroundListTest, AFailedChangeToastsAndClosesByItsStatus)
{
    const QString green = uploadImage(0, Qt::darkGreen);
    setLibrary(QJsonArray{item(QStringLiteral("w-green"), green)});
    auto controller = annsController();
    runTask(controller->loadLibrary(), kLong);
    struct Case {
        const char* name;
        int status;
        const char* message;
        QStringList toast;
        bool previewStays;
        bool sheetStays;
        int minLoads;
    };
    // The toast column is empty for 403 although the server sends a message, because that text has
    // been shown elsewhere already. minLoads counts library loads after the preview opened: at
    // least one for 404, and exactly none where it is 0.
    const Case cases[] = {
        {"withdrawn", 404, "That background is gone", {"That background is gone"}, false, true, 1},
        {"forbidden", 403, "Not allowed here", {}, false, false, 0},
        {"refused", 422, "Backgrounds are locked", {"Backgrounds are locked"}, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.shown.clear();
        const int opened = libraryLoads();
        auto picking = openPicker(controller);
        ASSERT_TRUE(waitForGrid());
        // Opening the picker fetches the library as well. That load has to be over before the next
        // count is taken, or it would pass for the reload that a 404 causes.
        ASSERT_TRUE(waitUntil([&] { return libraryLoads() == opened + 1; }, kLong));
        settle();
        const int loads = libraryLoads();
        tapTile(1);
        ChatBackgroundPreviewPage* page = preview();
        // Registered after the pages are open and just before the click, so the answer with this
        // status meets the change sent by the confirm button.
        hold(QStringLiteral("PUT"), conversationPath(directId) + "/wallpaper", 0, c.status,
             QJsonObject{{"code", "WALLPAPER_CHANGE"}, {"message", QString::fromUtf8(c.message)}});
        page->confirmBar()->confirmButton()->click();
        // changeError() alone could still be the previous case's, and isBusy() alone is false
        // before the change starts, so both are required.
        ASSERT_TRUE(waitUntil([&] { return !controller->isBusy() && controller->changeError(); }, kLong));
        // For the 403 case this holds at once, as no toast is expected. The comparison after the
        // events have run is what would notice an extra one.
        ASSERT_TRUE(waitUntil([&] { return toasts.shown.size() == c.toast.size(); }, kLong));
        QCoreApplication::processEvents();
        // The picker's wait for the preview runs on while the preview stays.
        if (!c.previewStays)
            settle();
        EXPECT_EQ(toasts.shown, c.toast);
        EXPECT_EQ(preview() != nullptr, c.previewStays);
        // sheet() sees only the topmost page. In the refused case the picker is still open under
        // the preview, so null is expected here although sheetStays is true.
        EXPECT_EQ(sheet() != nullptr, !c.previewStays && c.sheetStays);
        EXPECT_GE(libraryLoads() - loads, c.minLoads);
        if (c.minLoads == 0) {
            EXPECT_EQ(libraryLoads(), loads);
        }
        // Closes from the top down what the case left open: the preview first, then the picker
        // once it is the top page again. The forbidden case has nothing left to close.
        if (c.previewStays)
            router->pop();
        if (c.sheetStays) {
            ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }, kLong));
        }
        if (sheet())
            router->pop();
        runTask(std::move(picking), kLong);
        settle();
        EXPECT_EQ(toasts.shown, c.toast) << "no success toast";
        // No failed change may leave its wallpaper behind in the controller, whatever page it
        // closed.
        EXPECT_EQ(controller->wallpaperId(), std::nullopt);
    }
}

// The picker acts on each result its preview closes with: none stays,
// accessChanged closes it without a result, libraryChanged reloads the
// library (forced) and stays, wallpaper and restoreDefault close it with
// that result for the calling page's toast.
TEST_F(ChatBackgroundListTest, ThePickerActsOnThePreviewsResult)
{
    const QString green = uploadImage(0, Qt::darkGreen);
    setLibrary(QJsonArray{item(QStringLiteral("w-green"), green)});
    auto controller = annsController();
    runTask(controller->loadLibrary(), kLong);
    struct Case {
        const char* name;
        std::optional<ChatWallpaperChangeOutcome> result;
        bool pickerStays;
        int loads;
        QStringList toasts;
    };
    // Two results keep the picker open and three close it. Of the three, accessChanged gives no
    // toast, since access was lost and nothing was changed by this user.
    const Case cases[] = {
        {"none", std::nullopt, true, 0, {}},
        {"accessChanged", ChatWallpaperChangeOutcome::accessChanged, false, 0, {}},
        {"libraryChanged", ChatWallpaperChangeOutcome::libraryChanged, true, 1, {}},
        {"wallpaper", ChatWallpaperChangeOutcome::wallpaper, false, 0, {"Chat background updated"}},
        {"restoreDefault", ChatWallpaperChangeOutcome::restoreDefault, false, 0, {"Default background restored"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.shown.clear();
        const int opened = libraryLoads();
        auto picking = openPicker(controller);
        ASSERT_TRUE(waitForGrid());
        ASSERT_TRUE(waitUntil([&] { return libraryLoads() == opened + 1; }, kLong));
        settle();
        tapTile(1);
        const int loads = libraryLoads();
        // An invalid variant is what a plain back gives. The outcome is handed to the router
        // directly, so the picker is tested on the result alone, without a change request to the
        // server.
        QVariant value;
        if (c.result)
            value = chatWallpaperOutcomeValue(*c.result);
        router->pop(value);
        QCoreApplication::processEvents();
        // Waits only where a reload is due. The exact comparison after the picker has closed also
        // covers the other cases, where a load would be one too many.
        if (c.loads > 0) {
            ASSERT_TRUE(waitUntil([&] { return libraryLoads() == loads + c.loads; }, kLong));
        }
        EXPECT_EQ(sheet() != nullptr, c.pickerStays);
        if (sheet())
            router->pop();
        runTask(std::move(picking), kLong);
        settle();
        EXPECT_EQ(libraryLoads() - loads, c.loads);
        EXPECT_EQ(toasts.shown, c.toasts);
        EXPECT_EQ(router->depth(), 1);
    }
    // A page may close with any variant, so an unknown text or a value of another type must read
    // as no outcome and not as one of the known ones.
    EXPECT_EQ(chatWallpaperOutcomeOf(QVariant(QStringLiteral("something else"))), std::nullopt);
    EXPECT_EQ(chatWallpaperOutcomeOf(QVariant(3)), std::nullopt);
}

// A change that takes long: both buttons disabled, the ring turning, back
// and Escape ignored until it ends; then the pages close with the result.
TEST_F(ChatBackgroundListTest, ASlowChangeHoldsThePreviewUntilItEnds)
{
    const QString green = uploadImage(0, Qt::darkGreen);
    setLibrary(QJsonArray{item(QStringLiteral("w-green"), green)});
    auto controller = annsController();
    runTask(controller->loadLibrary(), kLong);
    auto picking = openPicker(controller);
    ASSERT_TRUE(waitForGrid());
    tapTile(1);
    ChatBackgroundPreviewPage* page = preview();
    // The answer is held back for 1500 ms, which leaves room to check the page while the change is
    // still under way.
    hold(QStringLiteral("PUT"), conversationPath(directId) + "/wallpaper", 1500);
    page->confirmBar()->confirmButton()->click();
    // The checks below are about the busy state, so the test waits for it instead of assuming that
    // the click has already started the change.
    ASSERT_TRUE(waitUntil([&] { return controller->isBusy(); }, kLong));
    EXPECT_FALSE(page->confirmBar()->confirmButton()->isEnabled());
    EXPECT_FALSE(page->confirmBar()->cancelButton()->isEnabled());
    EXPECT_TRUE(page->confirmBar()->spinner()->isVisible());
    EXPECT_FALSE(page->backButton()->isEnabled());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key before it returns. Escape and leave() are two separate ways out,
    // so both are tried while the disabled back button covers the third.
    QCoreApplication::sendEvent(page, &escape);
    page->leave();
    QCoreApplication::processEvents();
    EXPECT_EQ(preview(), page) << "the preview stays while the change runs";
    // A tile tapped meanwhile (the picker under it) opens nothing either.
    runTask(std::move(picking), kLong);
    settle();
    EXPECT_EQ(router->depth(), 1);
    EXPECT_EQ(controller->wallpaperId(), QStringLiteral("w-green"));
    EXPECT_EQ(toasts.shown, QStringList{"Chat background updated"});
}

// The library's states on the page: loading, a failure with no items (the
// error view, "Retry"), a failed reload with items (the grid stays, pulling
// retries).
TEST_F(ChatBackgroundListTest, TheLibraryFailuresShowTheErrorViewOrKeepTheGrid)
{
    const QString green = uploadImage(0, Qt::darkGreen);
    setLibrary(QJsonArray{item(QStringLiteral("w-green"), green)});
    auto controller = annsController();
    // The library has not been loaded, so the opening fetch is the first one and there are no
    // items to fall back on. The 600 ms keep the loading state visible long enough to be seen
    // before the 500 arrives.
    hold(QStringLiteral("GET"), kLibraryPath, 600, 500, QJsonObject{{"message", "Library is down"}});
    auto picking = openPicker(controller);
    ASSERT_TRUE(waitUntil([&] { return sheet() && sheet()->body() == ChatBackgroundSheet::Body::loading; }, kLong));
    save(window.get(), QStringLiteral("chat_background_sheet_loading"));
    ASSERT_TRUE(waitUntil([&] { return sheet()->body() == ChatBackgroundSheet::Body::error; }, kLong));
    EXPECT_EQ(sheet()->errorMessage()->text(), QStringLiteral("Library is down"));
    EXPECT_EQ(sheet()->retryButton()->text(), QStringLiteral("Retry"));
    EXPECT_TRUE(sheet()->retryButton()->isVisible());
    save(window.get(), QStringLiteral("chat_background_sheet_error"));

    // A failure whose message the request's own dialog already showed: the
    // page's own text.
    hold(QStringLiteral("GET"), kLibraryPath, 0, 403, QJsonObject{{"message", "Not for you"}});
    // The body is already the error view before this retry, so waiting for it would prove nothing.
    // The test waits for the new request and then lets its answer be handled.
    const int loads = libraryLoads();
    sheet()->retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return libraryLoads() == loads + 1; }, kLong));
    settle();
    ASSERT_EQ(sheet()->body(), ChatBackgroundSheet::Body::error);
    EXPECT_EQ(sheet()->errorMessage()->text(), QStringLiteral("Unable to load chat backgrounds"));

    // Retry loads it; a failed reload then keeps the grid, and a pull retries.
    sheet()->retryButton()->click();
    ASSERT_TRUE(waitForGrid());
    settle();
    // One library item plus the default tile.
    EXPECT_EQ(sheet()->tiles().size(), 2);
    hold(QStringLiteral("GET"), kLibraryPath, 0, 500, QJsonObject{{"message", "down"}});
    const int pulled = libraryLoads();
    QWidget* viewport = sheet()->gridArea()->viewport();
    // An angle of 120 is one wheel step upwards. The grid is already at its top, so scrolling
    // further counts as a pull and asks for the library again.
    QWheelEvent wheel(QPointF(200, 200), viewport->mapToGlobal(QPointF(200, 200)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &wheel);
    ASSERT_TRUE(waitUntil([&] { return libraryLoads() == pulled + 1; }, kLong));
    settle();
    // The controller reports the failure while the page keeps its two tiles: items already loaded
    // are worth more to the user than the error view.
    EXPECT_EQ(controller->libraryStatus(), ChatWallpaperLibraryStatus::failed);
    EXPECT_EQ(sheet()->body(), ChatBackgroundSheet::Body::grid);
    EXPECT_EQ(sheet()->tiles().size(), 2);
    // The second way to pull: a drag of 80 pixels downwards, from y 20 to y 100. This load is no
    // longer made to fail, so the status returns to ready.
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(200, 20));
    QTest::mouseMove(viewport, QPoint(200, 100));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
    ASSERT_TRUE(waitUntil([&] { return libraryLoads() == pulled + 2; }, kLong));
    settle();
    EXPECT_EQ(controller->libraryStatus(), ChatWallpaperLibraryStatus::ready);
    router->pop();
    runTask(std::move(picking), kLong);
}

// An organization background appearing: the picker alone closes itself with
// accessChanged (the info page toasts "Chat background updated"); with the
// preview on top the preview closes with accessChanged and the picker then
// without a result, so no toast. A preview opened meanwhile is empty.
TEST_F(ChatBackgroundListTest, AnOrganizationBackgroundClosesThePages)
{
    const QString green = uploadImage(0, Qt::darkGreen);
    setLibrary(QJsonArray{item(QStringLiteral("w-green"), green)});
    // Ann needs both the socket and a started organization state, because the background is set
    // while her pages are open and has to reach her controller without a new fetch by the test.
    connectSocket(0);
    runTask(sides[0].organization->start(), kLong);
    auto controller = annsController();
    runTask(controller->loadLibrary(), kLong);
    ASSERT_FALSE(controller->hasOrganizationBackground());

    struct Case {
        const char* name;
        bool previewOnTop;
        QStringList toasts;
    };
    const Case cases[] = {
        {"only the picker", false, {"Chat background updated"}},
        {"the preview on top", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.shown.clear();
        auto picking = openPicker(controller);
        ASSERT_TRUE(waitForGrid());
        settle();
        // The page closes itself and is deleted at a moment the test does not control. QPointer
        // turns null then, so the check further down looks at the page only while it exists.
        QPointer<ChatBackgroundPreviewPage> page;
        if (c.previewOnTop) {
            tapTile(1);
            page = preview();
        }
        setBackground(QStringLiteral("/api/files/") + green);
        // Events run during this wait, so the pages may already be closing when it ends.
        ASSERT_TRUE(waitUntil([&] { return controller->hasOrganizationBackground(); }, kLong));
        if (page) {
            EXPECT_EQ(page->layer(), nullptr) << "the preview is empty while an organization background is set";
        }
        // Nothing is popped here: the task can end only if the pages really close themselves.
        runTask(std::move(picking), kLong);
        settle();
        EXPECT_EQ(router->depth(), 1);
        EXPECT_EQ(toasts.shown, c.toasts);
        // Takes the background away again and waits until the controller knows, since the next
        // case's picker would not open while one is set.
        setBackground(QJsonValue(QJsonValue::Null));
        ASSERT_TRUE(waitUntil([&] { return !controller->hasOrganizationBackground(); }, kLong));
    }
}

// The picker and the preview in both themes.
TEST_F(ChatBackgroundListTest, ThePagesInBothThemes)
{
    const QString green = uploadImage(0, QColor(40, 140, 90));
    const QString red = uploadImage(0, QColor(190, 70, 60));
    setLibrary(QJsonArray{item(QStringLiteral("w-green"), green), item(QStringLiteral("w-red"), red),
                          shaped(QStringLiteral("w-wide"), green, 900, 1000)});
    auto controller = annsController();
    runTask(controller->loadLibrary(), kLong);
    // Four rounds, two themes by two languages. Palette and language are set before the picker
    // opens, so each round builds its pages in them, and both pages are closed again before the
    // next round.
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        for (const char* language : {"en", "zh"}) {
            const QString name = QStringLiteral("%1_%2").arg(brightness == Brightness::Dark ? QStringLiteral("dark")
                                                                                            : QStringLiteral("light"),
                                                             QString::fromUtf8(language));
            SCOPED_TRACE(name.toStdString());
            QApplication::setPalette(appPalette(brightness));
            appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromUtf8(language)));
            auto picking = openPicker(controller);
            ASSERT_TRUE(waitForGrid());
            settle();
            // The grid appears before its pictures do. Waiting for the first library tile keeps
            // the screenshot from showing empty tiles.
            ASSERT_TRUE(waitUntil([&] { return sheet()->tiles()[1]->image()->hasPicture(); }, kLong));
            save(window.get(), QStringLiteral("chat_background_sheet_") + name);
            tapTile(2);
            ChatBackgroundPreviewPage* page = preview();
            ASSERT_NE(page->layer(), nullptr);
            ASSERT_TRUE(waitUntil([&] { return page->layer()->hasImage(); }, kLong));
            EXPECT_EQ(page->sample()->sideMargin(), 16);
            // The 32 are the two side margins of 16 checked just above. The share is taken from
            // what is left between them, rounded up to a whole pixel.
            EXPECT_LE(page->sample()->outgoingBubble()->width(),
                      qCeil((page->sample()->width() - 32) * ChatBackgroundSampleConversation::kOutgoingShare));
            const QString chinese =
                QString::fromUtf8(language) == QStringLiteral("zh") ? QStringLiteral("设置") : QStringLiteral("Set");
            EXPECT_TRUE(page->confirmBar()->confirmButton()->text().endsWith(chinese));
            save(window.get(), QStringLiteral("chat_background_preview_") + name);
            router->pop();
            ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }, kLong));
            router->pop();
            runTask(std::move(picking), kLong);
            settle();
        }
    }
    // Back to English before the next part, so that the switch to Chinese there is a real change
    // and sends a notification.
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));

    // Open pages follow a change of language.
    auto following = openPicker(controller);
    ASSERT_TRUE(waitForGrid());
    settle();
    tapTile(1);
    // Switched while the preview is on top and the picker lies under it. Both must follow: the
    // button is checked first, and the tile's name once the preview has been popped.
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("zh")));
    QCoreApplication::processEvents();
    ASSERT_NE(preview()->confirmBar(), nullptr);
    EXPECT_TRUE(preview()->confirmBar()->confirmButton()->text().endsWith(QStringLiteral("设置")));
    router->pop();
    ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }, kLong));
    EXPECT_EQ(sheet()->tiles()[2]->accessibleName(), QStringLiteral("背景 2"));
    router->pop();
    runTask(std::move(following), kLong);
    settle();
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));

    // A narrow sample takes the smaller margin.
    ChatBackgroundSampleConversation narrow;
    // The margin changes somewhere above 340 and at the latest at 360 pixels. The same widget is
    // resized, so the margin has to follow its current width.
    narrow.resize(340, 400);
    EXPECT_EQ(narrow.sideMargin(), 12);
    narrow.resize(360, 400);
    EXPECT_EQ(narrow.sideMargin(), 16);
}

// The direct chat's info page asks for the library (not forced) only when
// it may offer the entry, shows the entry in the settings card, and takes
// a failed load as no reason to ask again on every change.
TEST_F(ChatBackgroundListTest, TheInfoPageLoadsTheLibraryOnlyWhileItMayOfferTheEntry)
{
    ChatClient& ann = *sides[0].client;
    auto& locator = ServiceLocator::instance();
    // The info page is built from its arguments and the services in the locator. The locator is
    // shared by the whole process, so these four are removed again at the end of the test.
    locator.registerSingleton<ConversationRepository>(ann.conversations);
    locator.registerSingleton<FriendRemarkStore>(ann.remarks);
    locator.registerSingleton<FriendsRepository>(ann.friends);
    locator.registerSingleton<UsersRepository>(std::make_shared<UsersRepository>(ann.api));
    const QString green = uploadImage(0, Qt::darkGreen);
    setLibrary(QJsonArray{item(QStringLiteral("w-green"), green)});
    UserSummary::Fields ben;
    ben.id = userIds[1];
    ben.displayName = QStringLiteral("Ben");
    DirectConversation::Fields fields;
    fields.id = directId;
    fields.peer = UserSummary(ben);
    fields.relationship = QStringLiteral("FRIEND");

    struct Case {
        const char* name;
        bool allow;
        bool failFirst;
        int loads;
        bool entry;
    };
    // A blocked chat must not ask for the library at all. In the last case the failed load itself
    // notifies the page, and a page that loaded on each notification would go on asking; the count
    // must stay at 1.
    const Case cases[] = {
        {"blocked chat", false, false, 0, false},
        {"allowed", true, false, 1, true},
        {"a failed load is not retried by its own change", true, true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new controller for each case, so that its library is unknown again and a load by the
        // page shows up in the count.
        auto controller = annsController();
        if (c.failFirst)
            hold(QStringLiteral("GET"), kLibraryPath, 0, 500, QJsonObject{{"message", "down"}});
        const int before = libraryLoads();
        DirectChatInfoArgs args;
        args.conversation = DirectConversation(fields);
        args.wallpaper = controller;
        args.allowChatBackground = c.allow;
        // Put into the column beside the router, not pushed onto it. The test owns the page and
        // deletes it at the end of the case.
        auto* page = new DirectChatInfoPage(args);
        column->insertWidget(0, page, 1);
        QCoreApplication::processEvents();
        settle();
        QCoreApplication::processEvents();
        EXPECT_EQ(libraryLoads() - before, c.loads);
        // The entry is there after a failed load too: only a library that loaded empty hides it.
        // It is tappable with "Default", and opening the picker offers another try.
        EXPECT_EQ(page->chatBackgroundEntry() != nullptr, c.entry);
        if (c.entry) {
            EXPECT_TRUE(page->chatBackgroundEntry()->isTappable());
            EXPECT_EQ(page->chatBackgroundEntry()->valueLabel()->text(), QStringLiteral("Default"));
        }
        if (c.entry && !c.failFirst) {
            ASSERT_TRUE(window->grab().save(
                QDir(screenshotFolder()).filePath(QStringLiteral("direct_chat_info_background_entry.png"))));
        }
        // Deleted before the next case, so that the old page cannot react to changes or add
        // requests to the next count.
        delete page;
        settle();
    }
    // Ann's services belong to this test's fixture, and the locator must not hand them to a later
    // test.
    locator.unregister<ConversationRepository>();
    locator.unregister<FriendRemarkStore>();
    locator.unregister<FriendsRepository>();
    locator.unregister<UsersRepository>();
}

}  // namespace
}  // namespace quillo::testing
