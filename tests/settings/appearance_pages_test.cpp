// The appearance, language and About pages in the running app against the
// reference server: the start-up's one pull, the display mode sent with only
// its key while the page's other controls stay on the page, the language
// search and a choice that turns the page at once, the About page's version
// and links, and the licence texts. Renders at 1280 x 720 in both languages
// and themes are kept under test-screenshots/appearance_pages.
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/session/device_identity_service.h"
#include "lib/session/tenant_endpoint_store.h"
#include "lib/settings/appearance_sync.h"
#include "lib/settings/views/about_page.h"
#include "lib/settings/views/appearance_page.h"
#include "lib/settings/views/language_page.h"
#include "lib/settings/views/legal_document_page.h"
#include "lib/settings/views/licenses_page.h"
#include "lib/settings/views/settings_components.h"
#include "lib/settings/views/settings_home_section.h"
#include "tests/screens/running_app_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTest>

namespace quillo {
namespace {

using testing::drainEvents;
using testing::runTask;
using testing::settled;
using testing::waitUntil;

// Used both to prepare the answer of the start-up's pull and to find that request afterwards.
const QString kSettingsPath = QStringLiteral("/api/me/settings");

// A test first calls signInToChats(), which starts the app on a stored session and empties the
// server's record of settings requests. It then opens a page, acts on it, waits with settled() and
// reads from patchBodies() what was sent.
class AppearancePagesTest : public testing::RunningAppTest {
protected:
    AppearancePagesTest() : RunningAppTest(QStringLiteral("appearance_pages")) {}

    // The account is created on the server only. The app knows nothing of it until signInToChats()
    // stores its tokens, so a test can still prepare answers for the start-up.
    void SetUp() override
    {
        RunningAppTest::SetUp();
        wireToServer();
        account = admin.createSession();
        userId = account.value("user").toObject().value("id").toString();
    }
    void TearDown() override
    {
        // Clears this scope's record while the fixture is still up; the base class is torn down
        // last.
        admin.call("POST", QStringLiteral("/__admin/me/settings-clear"), QJsonObject{{"scope", scope}});
        RunningAppTest::TearDown();
    }

    // Returns void because the ASSERT macros leave a function with a plain return.
    void signInToChats()
    {
        // Everything up to showRoot() is set beforehand, since the start-up reads it: the teen
        // mode, the organization and the session.
        admin.call("POST", QStringLiteral("/__admin/teen-mode"),
                   QJsonObject{{"userId", userId}, {"scope", scope}, {"featureEnabled", false}});
        runTask(ServiceLocator::instance().get<TenantEndpointStore>()->saveOrganization(admin.urlText(),
                                                                                        QStringLiteral("acme")));
        // Writing the session keys directly stands for an earlier sign-in, so the app goes to the
        // chats without passing through a login form.
        store(session_key::kAccessToken, account.value("accessToken").toString());
        store(session_key::kRefreshToken, account.value("refreshToken").toString());
        store(session_key::kDeviceId, account.value("deviceId").toString());
        store(session_key::kUserId, userId);
        showRoot();
        ASSERT_TRUE(waitUntil([&] { return root->router()->currentLocation() == QStringLiteral("/chats"); },
                              std::chrono::seconds(15)));
        // The start-up's requests must have ended before the record is cleared. One arriving later
        // would be counted as the test's own.
        ASSERT_TRUE(settled());
        // The start-up's pull has attached the listeners; what it sent is not the tests' concern.
        admin.call("POST", QStringLiteral("/__admin/me/settings-clear"), QJsonObject{{"scope", scope}});
    }

    // Works for pages that can be built without arguments. The page stays on the router after the
    // return, so the pointer is usable until the page is popped.
    template <typename Page> Page* open()
    {
        auto* page = new Page();
        auto pushed = root->router()->pushPage(page);
        (void)pushed;
        drainEvents();
        return page;
    }
    // Gives the bodies recorded for this scope since the last settings-clear, so a test that wants
    // to see one action alone clears the record just before it.
    QJsonArray patchBodies()
    {
        return admin.call("GET", QStringLiteral("/__admin/me/settings-requests?scope=") + scope)
            .toObject()
            .value("bodies")
            .toArray();
    }
    // Turns the bodies into one line of text, so a single comparison also catches an extra key or
    // an extra request. Qt keeps object keys sorted, which makes the text stable.
    static QString compact(const QJsonArray& bodies)
    {
        return QString::fromUtf8(QJsonDocument(bodies).toJson(QJsonDocument::Compact));
    }
    static QStringList namesOf(const QList<LanguageRow*>& rows)
    {
        QStringList names;
        for (const LanguageRow* row : rows)
            names << row->nativeName();
        return names;
    }

    // Saves four renders for a name, for example about_en_light, about_en_dark, about_zh_light and
    // about_zh_dark.
    void shootAll(const QString& name)
    {
        for (const char* language : {"en", "zh"}) {
            for (const ThemeMode theme : {ThemeMode::Light, ThemeMode::Dark}) {
                useLanguage(language);
                themeModeNotifier().setValue(theme);
                drainEvents();
                save(name + u'_' + QString::fromLatin1(language) +
                     (theme == ThemeMode::Dark ? QStringLiteral("_dark") : QStringLiteral("_light")));
            }
        }
        // Language and theme are held by app-wide notifiers and not by the page, so they are put
        // back. Changes to them can send settings, hence the final wait; call this only after
        // checking the requests.
        useLanguage("en");
        themeModeNotifier().setValue(ThemeMode::Light);
        ASSERT_TRUE(settled());
    }

    QJsonObject account;
    QString userId;
};

TEST_F(AppearancePagesTest, TheStartUpSignedInPullsOnceAfterThePushAndVoipSteps)
{
    // Prepared before the sign-in, because the pull happens during the start-up. The dark theme
    // differs from the light one the other tests start with, so it shows that the answer was
    // applied.
    admin.respond(scope, "GET", kSettingsPath, 200,
                  QJsonObject{{"notifications", QJsonObject()},
                              {"privacy", QJsonObject()},
                              {"appearance", QJsonObject{{"theme", "dark"}}}});
    signInToChats();
    int reads = 0;
    // The path also receives the app's own changes, so only the GET requests are counted.
    for (const QJsonValue& entry : admin.requestsTo(scope, kSettingsPath))
        reads += entry.toObject().value("method").toString() == QLatin1String("GET") ? 1 : 0;
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(themeModeNotifier().value(), ThemeMode::Dark) << "the server's theme applied";
    EXPECT_TRUE(ServiceLocator::instance().get<AppearanceSync>()->started());
}

TEST_F(AppearancePagesTest, TheDisplayModeIsSentAloneWhileTheOtherControlsStayOnThePage)
{
    signInToChats();
    auto* page = open<AppearancePage>();
    EXPECT_EQ(page->frame()->title(), QStringLiteral("Appearance"));
    QStringList headers;
    // The headers are compared as shown, in capitals, and in the order of the page.
    for (const SettingsSectionHeader* header : page->headers())
        headers << header->shownText();
    EXPECT_EQ(headers, (QStringList{"DISPLAY MODE", "ACCENT COLOR", "FONT SIZE"}));
    ASSERT_EQ(page->modeCards().size(), 3);
    QStringList cards;
    for (const ThemeModeCard* card : page->modeCards())
        cards << card->text();
    EXPECT_EQ(cards, (QStringList{"Light", "Dark", "System"}));
    EXPECT_TRUE(page->modeCards()[0]->selected());
    EXPECT_EQ(page->motionLabel()->text(), QStringLiteral("Motion effects"));

    // The accent colours, in order, the first chosen.
    const QStringList colors = {"#1e9bf0", "#0e9f6e", "#d97706", "#db2777", "#dc2626"};
    ASSERT_EQ(page->accentCircles().size(), colors.size());
    for (int index = 0; index < colors.size(); ++index)
        EXPECT_EQ(page->accentCircles()[index]->color().name(), colors[index]);
    EXPECT_TRUE(page->accentCircles()[0]->selected());

    // "System": the notifier moves, the card follows, and one push with the theme alone.
    QTest::mouseClick(page->modeCards()[2], Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_EQ(themeModeNotifier().value(), ThemeMode::System);
    EXPECT_TRUE(page->modeCards()[2]->selected());
    EXPECT_FALSE(page->modeCards()[0]->selected());
    // The whole record is compared, so this fails if the accent or the font size travels along or
    // if the change is sent twice.
    EXPECT_EQ(compact(patchBodies()), QStringLiteral(R"([{"appearance":{"theme":"system"}}])"));
    // A change from elsewhere shows on the page too.
    themeModeNotifier().setValue(ThemeMode::Dark);
    EXPECT_TRUE(page->modeCards()[1]->selected());
    // Moving the notifier can send the theme too. Waiting and then clearing the record makes the
    // count of zero further down speak only for the page's own controls.
    themeModeNotifier().setValue(ThemeMode::Light);
    ASSERT_TRUE(settled());
    admin.call("POST", QStringLiteral("/__admin/me/settings-clear"), QJsonObject{{"scope", scope}});

    // Accent, font size and motion live on the page only: nothing is sent.
    QTest::mouseClick(page->accentCircles()[3], Qt::LeftButton);
    EXPECT_EQ(page->accentIndex(), 3);
    EXPECT_TRUE(page->accentCircles()[3]->selected());
    EXPECT_FALSE(page->accentCircles()[0]->selected());
    // Step 3 is the default and gives 18 pixels; each step adds two.
    EXPECT_EQ(page->fontSizeStep(), 3.0);
    EXPECT_EQ(page->incomingBubble()->font().pixelSize(), 18);
    EXPECT_EQ(page->fontSizeSlider()->minimum(), 1);
    EXPECT_EQ(page->fontSizeSlider()->maximum(), 5);
    // Both ends and a middle step are tried: 1 gives 14 pixels, 5 gives 22 and 2 gives 16. Both
    // bubbles must follow. Ending on 2 leaves the slider off its default, which the check on the
    // new page needs.
    for (const auto& [step, pixels] : {std::pair{1, 14}, std::pair{5, 22}, std::pair{2, 16}}) {
        page->fontSizeSlider()->setValue(step);
        EXPECT_EQ(page->fontSizeStep(), step);
        EXPECT_EQ(page->incomingBubble()->font().pixelSize(), pixels);
        EXPECT_EQ(page->outgoingBubble()->font().pixelSize(), pixels);
    }
    EXPECT_TRUE(page->motionEffects());
    page->motionSwitch()->click();
    EXPECT_FALSE(page->motionEffects());
    // Without this wait, a request still on its way would be missed and the zero would prove
    // nothing.
    ASSERT_TRUE(settled());
    EXPECT_EQ(patchBodies().size(), 0);

    // A new page starts from the defaults again.
    root->router()->pop();
    drainEvents();
    auto* again = open<AppearancePage>();
    EXPECT_EQ(again->accentIndex(), 0);
    EXPECT_EQ(again->fontSizeStep(), 3.0);
    EXPECT_TRUE(again->motionEffects());
    shootAll(QStringLiteral("appearance"));
    // The page is already open in English, so these checks show that its title, headers, cards and
    // sample bubbles are translated in place.
    useLanguage("zh");
    drainEvents();
    EXPECT_EQ(again->frame()->title(), QStringLiteral("外观"));
    EXPECT_EQ(again->headers()[0]->shownText(), QStringLiteral("显示模式"));
    EXPECT_EQ(again->modeCards()[2]->text(), QStringLiteral("跟随系统"));
    EXPECT_EQ(again->incomingBubble()->text(), QStringLiteral("这个字体大小容易阅读吗？"));
    EXPECT_EQ(again->outgoingBubble()->text(), QStringLiteral("看起来很棒！"));
}

TEST_F(AppearancePagesTest, TheLanguageSearchFiltersTheCardsAndAChoiceTurnsThePageAtOnce)
{
    signInToChats();
    auto* page = open<LanguagePage>();
    EXPECT_EQ(page->searchField()->placeholderText(), QStringLiteral("Search language..."));
    EXPECT_EQ(page->suggestedHeader()->shownText(), QStringLiteral("SUGGESTED"));
    EXPECT_EQ(page->allHeader()->shownText(), QStringLiteral("ALL LANGUAGES"));
    // English is the suggested row and Chinese the one under all languages, which is why the cases
    // below expect the two cards to appear and vanish separately.
    ASSERT_EQ(page->rows().size(), 2);
    EXPECT_EQ(page->rows()[0]->nativeName(), QStringLiteral("English"));
    EXPECT_EQ(page->rows()[1]->nativeName(), QStringLiteral("中文 (简体)"));
    EXPECT_EQ(page->rows()[1]->localizedName(), QStringLiteral("Simplified Chinese"));
    EXPECT_TRUE(page->rows()[0]->isCurrent());
    EXPECT_FALSE(page->rows()[1]->isCurrent());

    struct Case {
        const char* language;
        const char* search;
        QStringList shown;
        bool suggested;
        bool all;
    };
    // The search ignores case and outer blanks, as "  EN " shows. It looks at the native name, the
    // name in the app's language and the language code: "chin" finds Simplified Chinese in English
    // but nothing in Chinese, where that name reads 简体中文, and "ZH" can only match the code.
    const Case cases[] = {
        {"en", "", {"English", "中文 (简体)"}, true, true}, {"en", "  EN ", {"English"}, true, false},
        {"en", "chin", {"中文 (简体)"}, false, true},       {"en", "简体", {"中文 (简体)"}, false, true},
        {"en", "ZH", {"中文 (简体)"}, false, true},         {"zh", "chin", {}, false, false},
        {"zh", "英语", {"English"}, true, false},           {"en", "klingon", {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " \"" + c.search + "\"");
        // The language is set before the text, since the localized names being searched depend on
        // it.
        useLanguage(c.language);
        page->searchField()->setText(QString::fromUtf8(c.search));
        drainEvents();
        // shownRows() holds just the matches, while rows() keeps both languages whatever the
        // search says.
        EXPECT_EQ(namesOf(page->shownRows()), c.shown);
        EXPECT_EQ(page->suggestedCard()->isVisible(), c.suggested);
        EXPECT_EQ(page->suggestedHeader()->isVisible(), c.suggested);
        EXPECT_EQ(page->allCard()->isVisible(), c.all);
        // The label for no results is visible exactly when no row is left.
        EXPECT_EQ(page->noResultsLabel()->isVisible(), c.shown.isEmpty());
    }
    useLanguage("zh");
    page->searchField()->setText(QStringLiteral("chin"));
    drainEvents();
    EXPECT_EQ(page->noResultsLabel()->text(), QStringLiteral("未找到结果"));
    save(QStringLiteral("language_no_results_zh_light"));
    useLanguage("en");
    // The search must be emptied first, because "chin" in Chinese hides the very row that is
    // tapped next.
    page->searchField()->clear();
    ASSERT_TRUE(settled());
    // The language switches above can send settings of their own. Clearing after the wait leaves
    // only the request caused by the tap.
    admin.call("POST", QStringLiteral("/__admin/me/settings-clear"), QJsonObject{{"scope", scope}});

    // A tap: the app turns Chinese, the page stays on top in Chinese, the language is sent.
    QTest::mouseClick(page->rows()[1], Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_EQ(appLocaleNotifier().value()->languageCode, QStringLiteral("zh"));
    // The same page object is still on top, so the texts checked next were changed in place and
    // not by opening the page again.
    EXPECT_EQ(root->router()->topPage(), page);
    EXPECT_EQ(page->frame()->title(), QStringLiteral("语言"));
    EXPECT_EQ(page->suggestedHeader()->shownText(), QStringLiteral("推荐"));
    EXPECT_EQ(page->rows()[1]->localizedName(), QStringLiteral("简体中文"));
    EXPECT_EQ(page->rows()[0]->localizedName(), QStringLiteral("英语"));
    EXPECT_TRUE(page->rows()[1]->isCurrent());
    EXPECT_FALSE(page->rows()[0]->isCurrent());
    // The app's locale says zh, but the server receives zh-CN, and the theme is not sent along.
    EXPECT_EQ(compact(patchBodies()), QStringLiteral(R"([{"appearance":{"language":"zh-CN"}}])"));
    useLanguage("en");
    ASSERT_TRUE(settled());
    shootAll(QStringLiteral("language"));
}

TEST_F(AppearancePagesTest, AboutShowsTheVersionAndItsRowsPushTheirPages)
{
    signInToChats();
    auto* page = open<AboutPage>();
    EXPECT_EQ(page->frame()->title(), QStringLiteral("About"));
    EXPECT_EQ(page->logo()->size(), QSize(84, 84));
    EXPECT_EQ(AboutLogo::kRadius, 28);
    // The visible name is rich text with a coloured part, so the plain name is checked through the
    // accessible name.
    EXPECT_EQ(page->nameLabel()->accessibleName(), QStringLiteral("VeskChat"));
    EXPECT_TRUE(page->nameLabel()->text().contains(QStringLiteral("#177efe\">Chat<")));
    const QString version = runTask(ServiceLocator::instance().get<DeviceIdentityService>()->appVersion());
    // The label is filled some time after the page opens, so the test waits for a text before
    // comparing it with the version the service reports.
    ASSERT_TRUE(waitUntil([&] { return !page->versionLabel()->text().isEmpty(); }));
    EXPECT_EQ(page->versionLabel()->text(), QStringLiteral("Version ") + version);
    EXPECT_EQ(page->legalHeader()->shownText(), QStringLiteral("LEGAL"));
    EXPECT_EQ(page->legalCard()->dividerInset(), 0);
    EXPECT_EQ(page->legalCard()->cornerRadius(), 16);
    // Three rows need two dividers, as lines stand only between rows.
    EXPECT_EQ(page->legalCard()->dividerLines().size(), 2);
    EXPECT_FALSE(page->rightsLabel()->text().isEmpty());
    using Link = AboutPage::Link;
    EXPECT_EQ(page->row(Link::Terms)->title(), QStringLiteral("Terms of Use"));
    EXPECT_EQ(page->row(Link::Privacy)->title(), QStringLiteral("Privacy Policy"));
    EXPECT_EQ(page->row(Link::Licenses)->title(), QStringLiteral("Open-source licenses"));
    shootAll(QStringLiteral("about"));

    useLanguage("zh");
    drainEvents();
    // Only the word before the number is translated; the version itself stays the same.
    EXPECT_EQ(page->versionLabel()->text(), QStringLiteral("版本 ") + version);
    EXPECT_EQ(page->nameLabel()->accessibleName(), QStringLiteral("维斯聊"));
    EXPECT_EQ(page->legalHeader()->shownText(), QStringLiteral("法律信息"));
    useLanguage("en");
    drainEvents();

    for (const auto& [link, kind] :
         {std::pair{Link::Terms, LegalDocumentKind::terms}, std::pair{Link::Privacy, LegalDocumentKind::privacy}}) {
        // Emitting the signal tests what the row is connected to, without depending on where it
        // lies on the screen.
        emit page->row(link)->tapped();
        drainEvents();
        auto* document = qobject_cast<LegalDocumentPage*>(root->router()->topPage());
        ASSERT_TRUE(document);
        EXPECT_EQ(document->kind(), kind);
        EXPECT_FALSE(document->tenantCode()) << "the About page passes no code";
        // Returns to the About page, whose rows the next round uses.
        root->router()->pop();
        drainEvents();
    }

    emit page->row(Link::Licenses)->tapped();
    drainEvents();
    auto* licenses = qobject_cast<LicensesPage*>(root->router()->topPage());
    ASSERT_TRUE(licenses);
    // One row for each bundled component, so a component added to the list needs no change here.
    ASSERT_EQ(licenses->rows().size(), openSourceComponents().size());
    EXPECT_EQ(licenses->rows()[0]->title(), QStringLiteral("Qt 6"));
    for (const OpenSourceComponent& component : openSourceComponents()) {
        const QString text = licenseTextOf(component);
        // The limit of 500 characters catches a text that is missing or cut down to a stub. The
        // component's name is printed to tell which one failed.
        EXPECT_GT(text.size(), 500) << component.name.toStdString() << ": every licence file is bundled";
    }
    EXPECT_TRUE(licenseTextOf(openSourceComponents()[0]).contains(QStringLiteral("GNU LESSER GENERAL PUBLIC LICENSE")));
    save(QStringLiteral("licenses_en_light"));
    // The first row is Qt 6 and the second is QCoro, whose page must carry that title and its own
    // licence text.
    emit licenses->rows()[1]->tapped();
    drainEvents();
    auto* text = qobject_cast<LicenseTextPage*>(root->router()->topPage());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->frame()->title(), QStringLiteral("QCoro"));
    EXPECT_TRUE(text->textView()->toPlainText().contains(QStringLiteral("Permission is hereby granted")));
    save(QStringLiteral("license_text_en_light"));
}

}  // namespace
}  // namespace quillo
