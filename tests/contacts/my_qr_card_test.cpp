/*
 * Tests the personal QR card from profile load to saved picture, with replies of the test server
 * replaced or held per route. A test normally sets a reply, runs a view model's load to its end
 * through loaded(), and gives it to show(), which puts a card on a visible page so that labels and
 * buttons can be read. Saves leave the card over the gallery method channel and are answered by a
 * lambda or by the Linux runner. Toast presenter, theme, language and channel handler are shared
 * by the whole process, so the fixture restores them after each test.
 */
#include "embedding/method_channel.h"
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/app_state.h"
#include "lib/contacts/friend_qr_payload.h"
#include "lib/contacts/my_qr_card_view_model.h"
#include "lib/contacts/qr_code_reader.h"
#include "lib/contacts/views/my_qr_card.h"
#include "runner/linux/gallery_channel.h"
#include "tests/contacts/contacts_fixture.h"
#include "tests/support/screen_support.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace quillo::testing {
namespace {

constexpr auto kLong = std::chrono::seconds(15);
const QString kMe = QStringLiteral("/api/me");
const QString kCouldNotLoad = QStringLiteral("Could not load your QR code. Please try again.");
const QString kSaveFailed = QStringLiteral("Could not save the QR image. Check photo permissions and try again.");

// A function-local static, built on first use. The name comes from the card's own constant, so a
// handler set on this object answers the card's calls.
const embedding::MethodChannel& gallery()
{
    static const embedding::MethodChannel channel(QString::fromLatin1(MyQrCard::kGalleryChannel));
    return channel;
}

class MyQrCardTest : public ContactsTest {
protected:
    void SetUp() override
    {
        ContactsTest::SetUp();
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(&toasts);
        useLanguage("en");
    }
    void TearDown() override
    {
        // The page goes first, taking its card along while the toast presenter and the fixture's
        // accounts still exist.
        page.reset();
        // An empty handler takes out whatever a test installed. The lambda in the two-click test
        // captures locals by reference, so it must not stay reachable once that test has returned.
        gallery().setMethodCallHandler({});
        ToastController::instance().setPresenter(nullptr);
        ToastController::instance().resetForTesting();
        applyAppTheme(Brightness::Light);
        useLanguage("en");
        ContactsTest::TearDown();
    }
    static void useLanguage(const char* code)
    {
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QLatin1String(code)));
    }
    std::shared_ptr<MyQrCardViewModel> newCard()
    {
        auto vm = std::make_shared<MyQrCardViewModel>(of(*alice).friends, of(*alice).account);
        viewModels.push_back(vm);
        return vm;
    }
    // Returns only after the load has ended, so results can be checked at once. A reply the load
    // should meet has to be set before this call.
    std::shared_ptr<MyQrCardViewModel> loaded()
    {
        auto vm = newCard();
        runTask(vm->load(), kLong);
        return vm;
    }
    void answerMe(const QJsonObject& profile) { answer(QStringLiteral("GET"), kMe, 200, profile); }
    // The card on a page of the app's size, as the add-friend page holds it.
    MyQrCard& show(std::shared_ptr<MyQrCardViewModel> vm)
    {
        // Assigning a new page destroys the previous one and its card, so a reference returned by
        // an earlier show() must not be used after this.
        page = std::make_unique<QWidget>();
        page->setObjectName(QStringLiteral("page"));
        page->setAttribute(Qt::WA_StyledBackground, true);
        // The selector names the page, so the background does not spread to the card's children.
        // The colour is read here, which is why a theme change has to come before show().
        page->setStyleSheet(
            QStringLiteral("QWidget#page { background: %1; }").arg(themeColorsOf(page.get()).pageBackground.name()));
        auto* layout = new QVBoxLayout(page.get());
        // Side margins of 440 leave 1280 - 2 * 440 = 400 pixels of width for the card.
        layout->setContentsMargins(440, 60, 440, 0);
        card = new MyQrCard(std::move(vm), page.get());
        layout->addWidget(card);
        layout->addStretch(1);
        page->resize(1280, 720);
        page->show();
        drainEvents();
        return *card;
    }
    // Returns the text of the first visible label with that name. A label inside a hidden view
    // does not count as visible, and the marker text keeps "nothing shown" apart from a shown but
    // empty label.
    QString visibleText(const char* name) const
    {
        for (auto* label : page->findChildren<QLabel*>(QLatin1String(name))) {
            if (label->isVisible())
                return label->text();
        }
        return QStringLiteral("<hidden>");
    }

    RecordingToasts toasts;
    std::unique_ptr<QWidget> page;
    // Owned by page through Qt parenting, so it is valid only until the page is reset or replaced.
    MyQrCard* card = nullptr;
};

TEST_F(MyQrCardTest, NameAndHandleComeFromTheTrimmedProfile)
{
    struct Case {
        QJsonValue displayName;
        QJsonValue nickname;
        QString name;
        QString handle;
    };
    // In order: a blank display name falls back to the nickname, " ann " giving "ann"; with
    // neither, the name is empty but the handle is still "torvi.user"; with both, each keeps its
    // own trimmed value; a blank nickname gives the fallback handle even next to a display name.
    const Case cases[] = {
        {QStringLiteral("  "), QStringLiteral(" ann "), QStringLiteral("ann"), QStringLiteral("ann")},
        {QJsonValue(), QJsonValue(), QString(), QStringLiteral("torvi.user")},
        {QStringLiteral(" Ann Lee "), QStringLiteral("ann"), QStringLiteral("Ann Lee"), QStringLiteral("ann")},
        {QStringLiteral("Ann"), QStringLiteral("   "), QStringLiteral("Ann"), QStringLiteral("torvi.user")},
    };
    for (const Case& c : cases) {
        answerMe(QJsonObject{{QStringLiteral("id"), QStringLiteral(" ") + aliceId + QStringLiteral(" ")},
                             {QStringLiteral("displayName"), c.displayName},
                             {QStringLiteral("nickname"), c.nickname},
                             {QStringLiteral("avatarUrl"), QStringLiteral("/files/a.png")}});
        const auto vm = loaded();
        EXPECT_EQ(vm->displayName(), c.name);
        EXPECT_EQ(vm->handle(), c.handle);
        EXPECT_EQ(vm->userId(), aliceId) << "trimmed";
        EXPECT_EQ(vm->avatarUrl(), QStringLiteral("/files/a.png")) << "as sent";
        EXPECT_EQ(vm->payload(), QStringLiteral("torvi://add-friend/") + aliceId);
        EXPECT_FALSE(vm->profileError());
        EXPECT_FALSE(vm->loading());
        EXPECT_FALSE(vm->profileLoading());
    }
}

TEST_F(MyQrCardTest, AProfileWithoutAnIdShowsTheErrorViewThoughTheFetchSucceeded)
{
    for (const QJsonValue& id : {QJsonValue(QStringLiteral("   ")), QJsonValue()}) {
        answerMe(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("nickname"), QStringLiteral("ann")}});
        const auto vm = loaded();
        EXPECT_TRUE(vm->profileError());
        // The two errors are separate: profileError selects the error view, while profileApiError
        // is set by a failed fetch. With a 200 reply the second stays empty and the view shows the
        // general text.
        EXPECT_FALSE(vm->profileApiError().has_value());
        EXPECT_TRUE(vm->payload().isEmpty());
        show(vm);
        EXPECT_EQ(visibleText("myQrCardErrorText"), kCouldNotLoad);
        page.reset();
    }
}

TEST_F(MyQrCardTest, AFailedRetryKeepsTheCardAndAFailedCountIsSilent)
{
    // Bob's request makes the count 1, so a count kept after a failure can be told from one reset
    // to 0.
    runTask(of(*bob).friends->sendFriendRequest(aliceId), kLong);
    const auto vm = loaded();
    EXPECT_EQ(vm->incomingRequestCount(), 1);
    const QString name = vm->displayName();
    ASSERT_FALSE(vm->profileError());
    MyQrCard& shown = show(vm);

    // The replaced reply serves one request: the retry uses it up, and the load further down gets
    // a working profile again.
    answer(QStringLiteral("GET"), kMe, 500, QJsonObject{{QStringLiteral("message"), QStringLiteral("boom")}});
    runTask(vm->retryProfile(), kLong);
    drainEvents();
    EXPECT_FALSE(vm->profileError()) << "the earlier card stays";
    ASSERT_TRUE(vm->profileApiError().has_value());
    EXPECT_EQ(vm->displayName(), name);
    EXPECT_EQ(vm->payload(), friendQrPayload(aliceId));
    EXPECT_TRUE(shown.captureLayer()->isVisible());

    // A failed count leaves the last one; the profile still loads.
    answer(QStringLiteral("GET"), QStringLiteral("/api/friends/requests"), 500,
           QJsonObject{{QStringLiteral("message"), QStringLiteral("down")}});
    runTask(vm->load(), kLong);
    EXPECT_EQ(vm->incomingRequestCount(), 1);
    EXPECT_FALSE(vm->profileError());
    EXPECT_FALSE(vm->profileApiError().has_value());
    EXPECT_TRUE(toasts.shown.isEmpty());

    // A failure before any success: the error view with the server's text and Retry.
    answer(QStringLiteral("GET"), kMe, 500, QJsonObject{{QStringLiteral("message"), QStringLiteral("Server busy")}});
    // A new view model has no earlier success to keep, so the same status that left the first card
    // alone now brings up the error view.
    const auto failed = loaded();
    EXPECT_TRUE(failed->profileError());
    show(failed);
    EXPECT_EQ(visibleText("myQrCardErrorText"), QStringLiteral("Server busy"));
    page->findChild<QPushButton*>(QStringLiteral("myQrCardRetry"))->click();
    // click() returns before the retry ends. The wait relies on profileLoading being true by then;
    // otherwise it would pass at once and the checks would meet the old error.
    ASSERT_TRUE(waitUntil([&] { return !failed->profileLoading(); }, kLong));
    drainEvents();
    EXPECT_FALSE(failed->profileError());
    EXPECT_TRUE(card->captureLayer()->isVisible());
}

TEST_F(MyQrCardTest, TwoQuickSavesSaveOnceThroughTheGalleryChannel)
{
    int calls = 0;
    QVariantMap arguments;
    gallery().setMethodCallHandler([&](const embedding::MethodCall& call, embedding::MethodResult result) {
        ++calls;
        EXPECT_EQ(call.method, QStringLiteral("saveImage"));
        arguments = call.arguments.toMap();
        result.success();
    });
    MyQrCard& shown = show(loaded());
    auto* save = page->findChild<QPushButton*>(QStringLiteral("myQrCardSave"));
    ASSERT_TRUE(save && save->isVisible());
    // No events run between the clicks, so nothing the first one queued has been delivered when
    // the second arrives.
    save->click();
    save->click();
    ASSERT_TRUE(waitUntil([&] { return !shown.saveRunning(); }, kLong));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Saved to gallery")});
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^my_qr_code_\\d{13}\\.png$"))
                    .match(arguments.value(QStringLiteral("fileName")).toString())
                    .hasMatch())
        << arguments.value(QStringLiteral("fileName")).toString().toStdString();
    const QImage image = QImage::fromData(arguments.value(QStringLiteral("bytes")).toByteArray(), "PNG");
    EXPECT_EQ(image.size(), shown.captureLayer()->size() * 3) << "rendered at three pixels per point";
    EXPECT_EQ(readBarcodeTexts(image), QStringList{friendQrPayload(aliceId)});
    EXPECT_FALSE(shown.savingShown());
    EXPECT_TRUE(save->isEnabled());
}

TEST_F(MyQrCardTest, WithoutTheHostEverySaveFailsAndWithItTheFileLandsInPictures)
{
    MyQrCard& shown = show(loaded());
    runTask(shown.save(), kLong);
    EXPECT_EQ(toasts.shown, QStringList{kSaveFailed}) << "no native side: the failure toast only";

    QTemporaryDir pictures;
    // Answers on the same channel name as gallery(), so the empty handler set in TearDown removes
    // this one too.
    runner::registerGalleryChannel(embedding::BinaryMessenger::defaultMessenger(), pictures.path());
    toasts.shown.clear();
    runTask(shown.save(), kLong);
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Saved to gallery")});
    const QStringList files = QDir(pictures.path()).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^my_qr_code_\\d{13}\\.png$")).match(files[0]).hasMatch())
        << files[0].toStdString();
    EXPECT_EQ(runTask(readBarcodeTextsFromFile(QDir(pictures.path()).filePath(files[0]))),
              QStringList{friendQrPayload(aliceId)});

    // A card without a code saves nothing.
    answerMe(QJsonObject{{QStringLiteral("id"), QStringLiteral("")}});
    // Replaces the page, so shown is gone from here on. The empty id leaves no payload, and save()
    // ends without a toast or a second file.
    MyQrCard& broken = show(loaded());
    toasts.shown.clear();
    runTask(broken.save(), kLong);
    EXPECT_TRUE(toasts.shown.isEmpty());
    EXPECT_EQ(QDir(pictures.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(MyQrCardTest, RendersItsThreeViewsInBothThemesAndLanguages)
{
    struct Case {
        const char* language;
        Brightness brightness;
        const char* suffix;
        QString caption;
        QString save;
    };
    const Case cases[] = {
        {"en", Brightness::Light, "en_light", QStringLiteral("Scan the QR code above to add me as a friend"),
         QStringLiteral("Save image")},
        {"zh", Brightness::Dark, "zh_dark", QStringLiteral("扫一扫上面的二维码，加我为好友"),
         QStringLiteral("保存图片")},
    };
    for (const Case& c : cases) {
        useLanguage(c.language);
        applyAppTheme(c.brightness);
        show(loaded());
        EXPECT_EQ(visibleText("myQrCardCaption"), c.caption);
        page->grab().save(QDir(screenshotFolder()).filePath(QStringLiteral("my_qr_card_%1.png").arg(c.suffix)));

        hold(QStringLiteral("GET"), kMe, 3000);
        const auto waiting = newCard();
        // The load starts with this call and waits for the held reply, so the page below is
        // grabbed in its loading state. The task is kept so that it can be finished before the
        // next step changes the profile reply.
        auto loading = waiting->load();
        show(waiting);
        page->grab().save(QDir(screenshotFolder()).filePath(QStringLiteral("my_qr_card_loading_%1.png").arg(c.suffix)));
        runTask(std::move(loading), kLong);

        answerMe(QJsonObject{{QStringLiteral("id"), QJsonValue()}});
        show(loaded());
        page->grab().save(QDir(screenshotFolder()).filePath(QStringLiteral("my_qr_card_error_%1.png").arg(c.suffix)));
        page.reset();
    }
}

}  // namespace
}  // namespace quillo::testing
