/*
 * Runs the real root widget with scripted lifecycle, connectivity and colours, and checks the
 * pages shown around sign-in: the consent question, the splash and the page for unknown paths,
 * with a toast and a dialog on top. A test first sets the shared state (consent, language, theme,
 * preference storage), then opens the shell, finds widgets by object name and clicks them or moves
 * the clock, and reads the outcome from the router. That state lives outside the root widget, so
 * it outlasts a root that is closed and opened again within a test. Layout and colours are
 * compared with worked-out numbers or with plain Qt widgets and painters, and some tests also save
 * pictures.
 */
#include "embedding/binary_messenger.h"
#include "embedding/method_channel.h"
#include "lib/app/app_appearance.h"
#include "lib/app/startup/root_app.h"
#include "lib/app/theme/system_color_scheme.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/svg_image_view.h"
#include "lib/app/widgets/toast_overlay.h"
#include "lib/base/app_state.h"
#include "lib/base/service_locator.h"
#include "lib/screens/not_found/page_not_found_view.h"
#include "lib/screens/privacy/privacy_consent_screen.h"
#include "lib/screens/splash/splash_screen.h"
#include "lib/settings/views/legal_document_page.h"
#include "lib/transport/stores/secure_store.h"
#include "tests/app/shell_test_fixture.h"
#include "tests/support/qt_printers.h"
#include "tests/support/screen_support.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRawFont>
#include <QTest>
#include <gtest/gtest.h>

namespace quillo {
namespace {

using namespace std::chrono_literals;
using testing::drainEvents;
using testing::runTask;
using testing::screenshotFolder;
using testing::waitUntil;

// Preference storage in a real file that counts the writes reaching it.
class CountingStorage : public SettingsFilePreferenceStorage {
public:
    using SettingsFilePreferenceStorage::SettingsFilePreferenceStorage;
    int writes = 0;
    QCoro::Task<bool> write(QString key, QVariant value) override
    {
        // Counted when the write is asked for, before its outcome is known, so a write that fails
        // counts too.
        ++writes;
        return SettingsFilePreferenceStorage::write(std::move(key), std::move(value));
    }
};

// Dark text pixels inside the widget: the glyphs were drawn.
int darkPixels(QWidget* widget)
{
    // The grabbed image is measured in device pixels: at a scale of 2 the same text gives about
    // four times the count.
    const QImage image = widget->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // qGray runs from 0 for black to 255 for white, so the pale edge pixels of smoothed
            // glyphs are left out.
            if (qGray(image.pixel(x, y)) < 128)
                ++count;
        }
    }
    return count;
}

// The shell is not opened in SetUp, because tests set consent, language or storage first and the
// first page depends on them.
class ShellScreensTest : public testing::ShellTest {
protected:
    void TearDown() override
    {
        // The root goes before the base's teardown, since it holds pointers to this fixture's
        // scripted sources.
        root.reset();
        // Handlers belong to the channel's name, not to the channel object, so this temporary
        // removes the one a test installed. That handler may refer to a local of a test that has
        // already ended.
        embedding::MethodChannel(QStringLiteral("quillo/platform")).setMethodCallHandler({});
        ShellTest::TearDown();
    }
    // make_unique builds the new root before the assignment drops an old one. Loops therefore call
    // root.reset() first, so that two roots never exist at once.
    void openShell(int width = 1280, int height = 720)
    {
        RootAppEnvironment environment;
        environment.lifecycle = &lifecycle;
        environment.connectivity = &connectivity;
        environment.colorScheme = &scheme;
        root = std::make_unique<RootApp>(environment);
        root->resize(width, height);
        root->show();
        // Lets the show and layout events run, as find() sees visible widgets only.
        drainEvents();
    }
    AppRouter* router() const { return root->router(); }
    // The first visible widget of that type and name at any depth, or null. The visibility check
    // passes over widgets on pages that are hidden under another.
    template <typename T> T* find(const char* name) const
    {
        for (T* widget : root->findChildren<T*>(QString::fromLatin1(name))) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }
    void useEnglish() { appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en"))); }
    void useChinese() { appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("zh"))); }

    ScriptedLifecycleSource lifecycle;
    ScriptedConnectivity connectivity;
    // A fixed light grey palette, so the starting colours do not depend on the machine's own
    // scheme.
    SystemColorScheme scheme{QPalette(QColor(0xF0F0F0))};
    // Declared after the sources it points to: members are destroyed in reverse order, so the root
    // goes first even without TearDown.
    std::unique_ptr<RootApp> root;
};

TEST_F(ShellScreensTest, ConsentGeometry)
{
    struct Case {
        QSize size;
        QRectF card;
    };
    // The card is centred across: (1280 - 310) / 2 = 485. On the short screen the limit gives 420
    // - 395 - 12 = 13. A width of 320 keeps 20 free on each side, which leaves 280, and at 900
    // high the card is centred, (900 - 395) / 2 = 252.5. At 30 by 20 the size stops at zero
    // instead of going negative, and the position is the middle of the screen.
    const Case cases[] = {
        // s = 720 / 844: the card sits just below the app name.
        {QSize(1280, 720), QRectF(485, 224.6 * 720 / 844, 310, 395)},
        // A short screen: at most 12 above the bottom, covering the name.
        {QSize(360, 420), QRectF(25, 13, 310, 395)},
        {QSize(320, 900), QRectF(20, 252.5, 280, 395)},
        {QSize(30, 20), QRectF(15, 10, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.size.width()).arg(c.size.height()).toStdString());
        const auto geometry = PrivacyConsentScreen::geometryFor(QSizeF(c.size));
        EXPECT_NEAR(geometry.card.x(), c.card.x(), 0.01);
        EXPECT_NEAR(geometry.card.y(), c.card.y(), 0.01);
        EXPECT_NEAR(geometry.card.width(), c.card.width(), 0.01);
        EXPECT_NEAR(geometry.card.height(), c.card.height(), 0.01);
    }
    // The logo and the name scale with the height, so 100 becomes about 85.3 here, while the card
    // keeps its 310 by 395.
    const auto wide = PrivacyConsentScreen::geometryFor(QSizeF(1280, 720));
    EXPECT_NEAR(wide.card.y(), 191.6, 0.1);
    EXPECT_NEAR(wide.logo.width(), 100 * 720.0 / 844, 0.01);
    EXPECT_NEAR(wide.logo.y(), 70 * 720.0 / 844, 0.01);
    EXPECT_NEAR(wide.name.y(), 182 * 720.0 / 844, 0.01);

    openShell();
    auto* card = find<QFrame>("consentCard");
    ASSERT_TRUE(card);
    // Widgets sit on whole pixels, so the computed 191.6 becomes 192.
    EXPECT_EQ(card->geometry(), QRect(485, 192, 310, 395));
    EXPECT_EQ(find<QPushButton>("consentAgreeButton")->height(), 44);
    EXPECT_EQ(find<QPushButton>("consentDisagreeButton")->width(), 310 - 46);
    // The same card pointer is read after the resize: the page moves its card and does not build a
    // new one.
    root->resize(360, 420);
    drainEvents();
    EXPECT_EQ(card->geometry(), QRect(25, 13, 310, 395));
}

TEST_F(ShellScreensTest, ConsentTextsFollowTheLanguage)
{
    useChinese();
    openShell();
    EXPECT_EQ(find<QLabel>("consentTitle")->text(), "欢迎使用维斯聊");
    EXPECT_EQ(find<QLabel>("consentAppName")->text(), "维斯聊");
    EXPECT_EQ(find<QPushButton>("consentDisagreeButton")->text(), "不同意");
    EXPECT_EQ(find<QPushButton>("consentAgreeButton")->text(), "同意并继续");
    EXPECT_TRUE(find<QLabel>("consentText")->text().contains(QStringLiteral("《<a href=\"terms\"")));
    // The page stays open while the language changes, and its labels are read at once: the texts
    // must be replaced within the call that sets the language.
    useEnglish();
    EXPECT_EQ(find<QLabel>("consentTitle")->text(), "Welcome to VeskChat");
    EXPECT_EQ(find<QLabel>("consentAppName")->text(), "VeskChat");
    EXPECT_EQ(find<QPushButton>("consentAgreeButton")->text(), "Agree and continue");
    const QString text = find<QLabel>("consentText")->text();
    EXPECT_TRUE(text.contains(QStringLiteral("Terms of Use</b></a> and <a href=\"privacy\"")));
    // The apostrophe may be escaped or plain in the rich text; both show the same.
    EXPECT_TRUE(text.contains(QStringLiteral("won&#x27;t share it")) ||
                text.contains(QStringLiteral("won't share it")));
    EXPECT_EQ(find<SvgImageView>("consentLogo")->accessibleName(), "维斯聊");
}

// The page under the dim layer is painted in the dimmed colour away from the
// logo and the name, where only the layer blends: every pixel is the one a
// layer over the whole page would give, without a seam where the layer ends.
TEST_F(ShellScreensTest, ConsentPageDimsLikeALayerOverTheWholePage)
{
    for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
        SCOPED_TRACE(themeModeName(mode).toStdString());
        themeModeNotifier().setValue(mode);
        // Consent must be unset on each pass, or the shell would open on the splash.
        privacyConsentNotifier().setValue(false);
        openShell(1280, 720);
        const ShellColors& colors = shellColors(mode == ThemeMode::Dark);
        // The page colour with the barrier blended over a whole row of it.
        QImage row(1280, 1, QImage::Format_ARGB32_Premultiplied);
        row.fill(colors.pageBackground);
        {
            QPainter painter(&row);
            painter.fillRect(row.rect(), colors.barrier);
        }
        // Read from a painted row, so the expected colour carries the painter's own rounding and
        // can be compared exactly.
        const QColor dimmed = row.pixelColor(640, 0);
        // If the barrier changed nothing, the comparisons below would pass without any dimming.
        ASSERT_NE(dimmed, colors.pageBackground);

        auto* layer = find<QWidget>("consentDimLayer");
        ASSERT_TRUE(layer);
        EXPECT_TRUE(layer->geometry().contains(find<QWidget>("consentLogo")->geometry()));
        EXPECT_TRUE(layer->geometry().contains(find<QWidget>("consentAppName")->geometry()));
        const QImage image = root->grab().toImage();
        const QRect covered = layer->geometry();
        // Two corners of the page, then pairs of rows on either side of the layer's top and bottom
        // edges, where a seam would show. QRect::bottom() is the last row inside, so bottom() + 1
        // is the first one outside. The points index the image directly, which fits a device pixel
        // ratio of 1.
        const QPoint points[] = {{5, 5},
                                 {1274, 714},
                                 {5, covered.top()},
                                 {5, covered.top() - 1},
                                 {5, covered.bottom()},
                                 {5, covered.bottom() + 1},
                                 {covered.right(), covered.center().y()}};
        for (const QPoint& point : points)
            EXPECT_EQ(image.pixelColor(point), dimmed) << point.x() << "," << point.y();
        root.reset();
    }
}

// The consent sentence keeps its measurements between questions; each one
// must still be what a plain label with the same text, font and margins
// answers, before and after each of them changes.
TEST_F(ShellScreensTest, ConsentTextMeasuresLikeAPlainLabel)
{
    useEnglish();
    openShell();
    auto* text = find<QLabel>("consentText");
    ASSERT_TRUE(text);
    // The same parent and object name let the same style sheet rules apply to both labels. Being
    // on the stack, the reference is destroyed at the end of the test, before TearDown deletes the
    // parent.
    QLabel reference(text->parentWidget());
    reference.setObjectName(text->objectName());
    reference.setTextFormat(Qt::RichText);
    reference.setWordWrap(true);
    reference.setTextInteractionFlags(text->textInteractionFlags());
    reference.setAlignment(text->alignment());
    // Copies the text, font and margins over again at each step, so a measurement kept from before
    // the last change shows up as a difference.
    const auto expectSameMeasures = [&](const char* step) {
        SCOPED_TRACE(step);
        reference.setText(text->text());
        reference.setFont(text->font());
        reference.setContentsMargins(text->contentsMargins());
        EXPECT_EQ(text->sizeHint(), reference.sizeHint());
        EXPECT_EQ(text->minimumSizeHint(), reference.minimumSizeHint());
        for (const int width : {60, 260, 400, 1000})
            EXPECT_EQ(text->heightForWidth(width), reference.heightForWidth(width)) << width;
    };
    expectSameMeasures("English");
    useChinese();
    expectSameMeasures("Chinese");
    QFont larger = text->font();
    larger.setPixelSize(21);
    text->setFont(larger);
    expectSameMeasures("a larger font");
    text->setContentsMargins(5, 6, 7, 8);
    expectSameMeasures("margins");
    // The comparisons would also hold if both labels answered 0; this rules that out.
    EXPECT_NE(text->heightForWidth(260), 0);
}

TEST_F(ShellScreensTest, AgreeStoresConsentOnceAndOpensTheSplash)
{
    // Installed before the shell opens, so the write from the consent page passes through the
    // counter.
    auto storage = std::make_shared<CountingStorage>(preferencesPath);
    setPreferenceStorage(storage);
    openShell();
    auto* agree = find<QPushButton>("consentAgreeButton");
    QTest::mouseClick(agree, Qt::LeftButton);
    // The first click disables the button at once, so this one does nothing and the count below
    // stays at 1.
    QTest::mouseClick(agree, Qt::LeftButton);
    EXPECT_FALSE(agree->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return router()->currentLocation() == QLatin1String("/"); }));
    EXPECT_EQ(storage->writes, 1);
    EXPECT_TRUE(privacyConsentNotifier().value());
    EXPECT_EQ(router()->topRouteName(), "splash");
    // The stored preference is read back by a fresh load.
    resetPreferencesForTesting();
    setPreferenceStorage(std::make_shared<SettingsFilePreferenceStorage>(preferencesPath));
    auto store = runTask(loadPreferenceStore());
    EXPECT_EQ(store->getBool(QStringLiteral("privacy_consent_accepted")), true);
}

TEST_F(ShellScreensTest, FailedConsentWriteShowsAToastAndAllowsRetry)
{
    // The preference file's folder is a regular file: every write fails.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    setPreferenceStorage(
        std::make_shared<SettingsFilePreferenceStorage>(blocker + QStringLiteral("/preferences.json")));
    openShell();
    auto* agree = find<QPushButton>("consentAgreeButton");
    QTest::mouseClick(agree, Qt::LeftButton);
    // The button was disabled by the click, so its return marks the end of the failed write. Only
    // then are the flag, the page and the toast checked.
    ASSERT_TRUE(waitUntil([&] { return agree->isEnabled(); }));
    EXPECT_FALSE(privacyConsentNotifier().value());
    EXPECT_EQ(router()->currentLocation(), "/first-launch-privacy");
    auto* pill = find<ToastPill>("toastPill");
    ASSERT_TRUE(pill);
    EXPECT_EQ(pill->text(), "Couldn't save your consent. Please try again.");
}

// Counts only the request to close the app; other calls on the channel get the same empty answer
// without being counted.
QVariant recordClose(int* calls, const embedding::MethodCall& call)
{
    if (call.method == QLatin1String("SystemNavigator.pop"))
        ++*calls;
    return {};
}

TEST_F(ShellScreensTest, DisagreeAsksToCloseTheAppAndRecordsNothing)
{
    openShell();
    int closeRequests = 0;
    embedding::MethodChannel(QStringLiteral("quillo/platform"))
        .setMethodCallHandler([&closeRequests](const embedding::MethodCall& call, embedding::MethodResult result) {
            result.success(recordClose(&closeRequests, call));
        });
    QTest::mouseClick(find<QPushButton>("consentDisagreeButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return closeRequests == 1; }));
    // The platform side has answered the request, so the app must not quit by itself as well.
    EXPECT_EQ(quitRequests, 0);
    EXPECT_FALSE(privacyConsentNotifier().value());
    // Declining must not even create the preference file.
    EXPECT_FALSE(QFile::exists(preferencesPath));

    // Where no native side answers the request, the app closes itself.
    embedding::MethodChannel(QStringLiteral("quillo/platform")).setMethodCallHandler({});
    QTest::mouseClick(find<QPushButton>("consentDisagreeButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return quitRequests == 1; }));
    EXPECT_EQ(router()->currentLocation(), "/first-launch-privacy");
}

TEST_F(ShellScreensTest, LinksOpenTheDocumentsOnTheConsentNavigator)
{
    openShell();
    auto* text = find<QLabel>("consentText");
    ASSERT_TRUE(text);
    // Keyboard: focus the text, move to the first link, open it.
    text->setFocus();
    QTest::keyClick(text, Qt::Key_Tab);
    QTest::keyClick(text, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return router()->depth() == 2; }));
    // The settings' document page, for no organization yet.
    auto* terms = qobject_cast<LegalDocumentPage*>(router()->topPage());
    ASSERT_TRUE(terms);
    EXPECT_EQ(terms->kind(), LegalDocumentKind::terms);
    EXPECT_FALSE(terms->tenantCode());
    router()->pop();
    // Sends the link's target straight to the page, as a click on it would; the first link has
    // already covered the way through the keyboard.
    emit text->linkActivated(QStringLiteral("privacy"));
    auto* privacy = qobject_cast<LegalDocumentPage*>(router()->topPage());
    ASSERT_TRUE(privacy);
    EXPECT_EQ(privacy->kind(), LegalDocumentKind::privacy);
    router()->pop();
    EXPECT_EQ(router()->depth(), 1);
}

TEST_F(ShellScreensTest, SplashWaitsForItsMinimumAndTheSessionCheck)
{
    privacyConsentNotifier().setValue(true);
    // The session check is driven by hand here: it ends when the test says so.
    setStoredSessionRestorer([]() -> QCoro::Task<void> { co_return; });
    openShell();
    ASSERT_EQ(router()->topRouteName(), "splash");
    auto* splash = qobject_cast<SplashScreen*>(router()->topPage());
    ASSERT_TRUE(splash);
    EXPECT_EQ(find<SvgImageView>("splashLogo")->size(), QSize(128, 128));
    // The logo covers x from 576 to 703 and y from 296 to 423. QRect's right and bottom are the
    // last pixels inside, so the centre rounds down to 639 and 359 instead of 640 and 360.
    EXPECT_EQ(find<SvgImageView>("splashLogo")->geometry().center(), QPoint(639, 359));
    advance(300ms);
    setSignedIn(false);  // the check ends after 0.3 s
    EXPECT_EQ(router()->currentLocation(), "/");
    // 300 + 899 = 1199 ms keeps the splash and one more leaves it: the minimum is 1.2 s, counted
    // from when it is shown and not from the end of the check.
    advance(899ms);
    EXPECT_EQ(router()->currentLocation(), "/");
    advance(1ms);
    EXPECT_EQ(router()->currentLocation(), "/organization-code?hideBackButton=true");
}

TEST_F(ShellScreensTest, SplashLeavesWhenALateSessionCheckEndsAndOnlyOnce)
{
    // The stored-session check waits on a secure store that answers only
    // when the test lets it.
    ServiceLocator::instance().registerSingleton<SecureStore>(std::make_shared<SecureStore>());
    std::optional<embedding::MethodResult> pendingRead;
    const embedding::MethodChannel storage(QStringLiteral("quillo/secure_storage"));
    // Keeps the answer object instead of using it, so the read, and the session check behind it,
    // stays open until the end of the test.
    storage.setMethodCallHandler([&pendingRead](const embedding::MethodCall&, embedding::MethodResult result) {
        pendingRead = std::move(result);
    });
    privacyConsentNotifier().setValue(true);
    int afterLeave = 0;
    SplashScreen::setAfterLeaveHook([&afterLeave]() { ++afterLeave; });
    openShell();
    // A QPointer turns null when the page is deleted, so the checks after leaving can tell whether
    // it is still there.
    QPointer<SplashScreen> splash = qobject_cast<SplashScreen*>(router()->topPage());
    ASSERT_TRUE(splash);
    int changes = 0;
    QObject::connect(router(), &AppRouter::locationChanged, router(), [&changes](const QString&) { ++changes; });
    advance(3000ms);
    EXPECT_EQ(router()->currentLocation(), "/");
    EXPECT_TRUE(splash->minimumShown());
    setSignedIn(true);  // the check ends after 3 s: leave right then
    EXPECT_EQ(router()->currentLocation(), "/chats");
    ASSERT_TRUE(splash);  // deleted later, still here
    EXPECT_TRUE(splash->hasLeft());
    const int changesAfterLeaving = changes;
    setSignedIn(false);
    setSignedIn(true);
    // Each flag change re-ran the redirect; the splash itself did not navigate again.
    EXPECT_EQ(changes, changesAfterLeaving + 2);
    EXPECT_TRUE(waitUntil([&] { return afterLeave == 1; }));
    // The hook is static and refers to a local counter, so it has to be removed before the test
    // returns.
    SplashScreen::setAfterLeaveHook({});
    ASSERT_TRUE(pendingRead);
    // Answers the read at last so that the waiting task can finish. The handler and the services
    // are removed only once no detached task is running, because a task could still use them.
    pendingRead->success(QVariant());
    EXPECT_TRUE(waitUntil([] { return runningDetachedTasks() == 0; }));
    storage.setMethodCallHandler({});
    ServiceLocator::instance().reset();
}

TEST_F(ShellScreensTest, NotFoundPageLeadsHome)
{
    privacyConsentNotifier().setValue(true);
    openShell();
    setSignedIn(true);
    goToLocation(QStringLiteral("/red-packets"));
    auto* page = qobject_cast<PageNotFoundView*>(router()->topPage());
    ASSERT_TRUE(page);
    EXPECT_EQ(find<QLabel>("notFoundTitle")->text(), "Page not found");
    EXPECT_EQ(find<QLabel>("notFoundMessage")->text(), "This page doesn't exist or the link is no longer valid.");
    useChinese();
    EXPECT_EQ(find<QLabel>("notFoundTitle")->text(), "页面不存在");
    auto* home = find<QPushButton>("notFoundHomeButton");
    EXPECT_EQ(home->text(), "返回首页");
    QTest::mouseClick(home, Qt::LeftButton);
    EXPECT_EQ(router()->currentLocation(), "/chats");
    // Signed out, the redirect sends the chat list on to the company code.
    goToLocation(QStringLiteral("/g/ABCD1234/extra"));
    // The additional segment after the code keeps the path from matching a page.
    ASSERT_TRUE(qobject_cast<PageNotFoundView*>(router()->topPage()));
    // Signing out moves the user away even from a page that matches no route.
    setSignedIn(false);
    EXPECT_EQ(router()->currentLocation(), "/organization-code?hideBackButton=true");
}

TEST_F(ShellScreensTest, ScreenshotsInBothLanguages)
{
    const QString folder = screenshotFolder();
    struct Shot {
        const char* language;
        bool consent;
        const char* file;
    };
    const Shot shots[] = {
        {"zh", false, "consent_zh.png"},
        {"en", false, "consent_en.png"},
        {"zh", true, "splash_zh.png"},
        {"en", true, "splash_en.png"},
    };
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.file);
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(shot.language)));
        privacyConsentNotifier().setValue(shot.consent);
        // Clears the session flags left by the pass before, so the splash again has a check to
        // wait for and is still there when the picture is taken.
        resetSessionFlagsForTesting();
        openShell(1280, 720);
        const QImage image = root->grab().toImage();
        EXPECT_EQ(image.size(), QSize(1280, 720) * image.devicePixelRatio());
        ASSERT_TRUE(image.save(QDir(folder).filePath(QString::fromLatin1(shot.file))));
        if (!shot.consent) {
            auto* title = find<QLabel>("consentTitle");
            ASSERT_TRUE(title);
            // The CJK glyphs come from a font that has them, and are drawn.
            const QRawFont raw = QRawFont::fromFont(title->font(), QFontDatabase::Any);
            if (QString::fromLatin1(shot.language) == QLatin1String("zh")) {
                EXPECT_TRUE(QFontInfo(title->font()).family().contains(QStringLiteral("CJK")))
                    << QFontInfo(title->font()).family();
                // U+6B22 is the first character of the Chinese title.
                EXPECT_TRUE(raw.supportsCharacter(QChar(0x6B22)));
            }
            // A label that drew nothing would stay below this count.
            EXPECT_GT(darkPixels(title), 100);
        } else {
            const QColor corner = image.pixelColor(5, 5);
            EXPECT_EQ(corner, QColor(0x177EFE));
        }
        root.reset();
    }
}

// The host moves the root view into its own view before showing it; the
// pages, built and styled when the root view is polished there, look the same
// as in a root view shown on its own.
TEST_F(ShellScreensTest, TheFirstPagesLookTheSameInsideTheHostsView)
{
    for (const bool consent : {false, true}) {
        SCOPED_TRACE(consent ? "splash" : "consent");
        privacyConsentNotifier().setValue(consent);
        openShell(1280, 720);
        const QImage alone = root->grab().toImage();
        // The first root is gone before the second is built, so the two do not share the scripted
        // sources at the same time.
        root.reset();

        RootAppEnvironment environment;
        environment.lifecycle = &lifecycle;
        environment.connectivity = &connectivity;
        environment.colorScheme = &scheme;
        QWidget host;
        host.resize(1280, 720);
        auto* view = new RootApp(environment);
        // The host now owns the view and deletes it at the end of each pass, so there is no delete
        // here. The parent is set before anything is shown, so the view is first polished inside
        // the host.
        view->setParent(&host);
        view->resize(host.size());
        host.show();
        drainEvents();
        EXPECT_EQ(view->router()->topRouteName(), consent ? "splash" : "first-launch-privacy");
        // Compared pixel by pixel, so even a small difference in style or layout fails.
        EXPECT_EQ(view->grab().toImage(), alone);
    }
}

TEST_F(ShellScreensTest, OverlayScreenshots)
{
    const QString folder = screenshotFolder();
    privacyConsentNotifier().setValue(true);
    openShell(1280, 720);
    setSignedIn(true);
    goToLocation(QStringLiteral("/nowhere"));
    showToast(QStringLiteral("Couldn't save your consent. Please try again."));
    drainEvents();
    ASSERT_TRUE(root->grab().save(QDir(folder).filePath(QStringLiteral("not_found_toast_en.png"))));

    advance(2000ms);
    useChinese();
    ConfirmDialogRequest request(QStringLiteral("删除聊天？"), QStringLiteral("删除后将无法恢复聊天记录。"),
                                 QStringLiteral("删除"));
    request.destructive = true;
    // The task stays open while the dialog is shown, which leaves time for the picture; the Escape
    // key below then ends it.
    auto answer = showConfirmDialog(request);
    drainEvents();
    ASSERT_TRUE(root->grab().save(QDir(folder).filePath(QStringLiteral("confirm_dialog_zh.png"))));
    // The key goes to the widget with the focus, so the dialog has to take the focus when it
    // opens. Escape counts as declining, and the task returns false.
    QTest::keyClick(root->focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(runTask(std::move(answer)));
}

}  // namespace
}  // namespace quillo
