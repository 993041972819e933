// The legal documents in the running app against the reference server and
// its directory host: where each document is served (organization, code and
// language), the view model's failure, and the document page: the server's
// HTML with its script never run and its link handed to the launcher, an
// address that is not https refused, a failed fetch with "Retry", and the
// page opened before consent, which makes only the directory lookup and the
// document request, without credentials. Renders at 1280 x 720 in both
// languages and themes are kept under test-screenshots/legal_documents.
#include "lib/app/startup/root_app.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/screens/auth/legal_links.h"
#include "lib/session/tenant_endpoint_store.h"
#include "lib/settings/legal_document_resolver.h"
#include "lib/settings/legal_document_source.h"
#include "lib/settings/legal_document_view_model.h"
#include "lib/settings/views/legal_document_page.h"
#include "tests/screens/running_app_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_server.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>

namespace quillo {
namespace {

using testing::drainEvents;
using testing::LogCapture;
using testing::runTask;
using testing::settled;
using testing::waitUntil;

// Takes the links the system's launcher would open.
class LinkRecorder : public QObject {
    Q_OBJECT
public:
    // Links in the order they were handed over, so comparing it with a one-element list also
    // proves that there was a single handover.
    QList<QUrl> opened;

public slots:
    // Has to be a slot with this name and signature: QDesktopServices finds it at run time by the
    // string "open".
    void open(const QUrl& url) { opened.append(url); }
};

// Runs the whole app against the reference server. Requests are told apart by the scope header set
// in SetUp, and the log helpers read the server's log back through the same scope. The page
// helpers wait for one of the page's two end states, the document or the failure view.
class LegalDocumentsTest : public testing::RunningAppTest {
protected:
    LegalDocumentsTest() : RunningAppTest(QStringLiteral("legal_documents")) {}

    // Wired with the reference directory as the organization directory, so
    // that an address with no organization configured comes from it.
    void SetUp() override
    {
        RunningAppTest::SetUp();
        // The HTTP client is taken from the locator after this call, so the scope header lands on
        // the client of this wiring. Without that header requestLines() and lastRequestTo() would
        // find nothing.
        wire(testing::testWiringOptions(testing::referenceDirectoryUrl().toString()));
        ServiceLocator::instance().get<HttpClient>()->setDefaultHeader(QStringLiteral("x-test-scope"), scope);
    }

    std::shared_ptr<TenantEndpointStore> endpoints() { return ServiceLocator::instance().get<TenantEndpointStore>(); }
    // Points the app at the admin server itself, under the given code. With this stored, an
    // address can be resolved without asking the directory.
    void configureOrganization(const QString& code) { runTask(endpoints()->saveOrganization(admin.urlText(), code)); }
    QUrl resolve(LegalDocumentKind kind, const char* language, std::optional<QString> code)
    {
        const auto resolver = ServiceLocator::instance().get<LegalDocumentResolver>();
        return runTask(resolver->resolveLegalDocumentUrl(kind, QString::fromLatin1(language), std::move(code)));
    }
    // Trimmed because the expected addresses are built by appending paths that begin with a slash;
    // an untrimmed base would give two in a row.
    QString apiBase() const { return TenantEndpointStore::trimTrailingSlashes(admin.urlText()); }
    // The scope's whole log so far as "METHOD path". The path carries no query, so a document
    // request reads "GET /api/legal/terms" whatever its code and language.
    QStringList requestLines()
    {
        QStringList lines;
        for (const QJsonValue& entry : admin.requests(scope)) {
            const QJsonObject request = entry.toObject();
            lines << request.value("method").toString() + u' ' + request.value("path").toString();
        }
        return lines;
    }
    // Gives an empty object when nothing was logged for the path.
    QJsonObject lastRequestTo(const QString& path)
    {
        const QJsonArray logged = admin.requestsTo(scope, path);
        return logged.isEmpty() ? QJsonObject() : logged.last().toObject();
    }

    // The document page shown on the running app's router, past the splash.
    LegalDocumentPage* openPage(LegalDocumentKind kind, std::optional<QString> code)
    {
        auto* page = new LegalDocumentPage(kind, std::move(code));
        // The result is kept but not waited for, because the test goes on while the page is still
        // open.
        auto pushed = root->router()->pushPage(page);
        (void)pushed;
        drainEvents();
        return page;
    }
    static bool waitShown(LegalDocumentPage* page)
    {
        // Both conditions are needed: the document has been loaded, and the page has switched its
        // body to the view that holds it.
        return waitUntil([page] { return page->documentShown() && page->currentBody() == page->documentView(); },
                         std::chrono::seconds(10));
    }
    static bool waitFailed(LegalDocumentPage* page)
    {
        // Also returns false when the ten seconds run out, so callers assert on it before they
        // read the failure view.
        return waitUntil([page] { return page->currentBody() == page->failureView(); }, std::chrono::seconds(10));
    }
    // The first link's target in the shown document.
    static QString firstLink(LegalDocumentView* view)
    {
        // Links are stored as character formats on text fragments, so the walk goes through each
        // block's fragments. Text that is not a link has an empty href and is passed over; a
        // document without links gives an empty string.
        for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
            for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
                const QString href = fragment.fragment().charFormat().anchorHref();
                if (!href.isEmpty())
                    return href;
            }
        }
        return {};
    }
};

TEST_F(LegalDocumentsTest, TheAddressNamesTheOrganizationTheCodeAndTheLanguage)
{
    struct Case {
        const char* name;
        const char* organization;  // configured with this stored code; nullptr: none
        LegalDocumentKind kind;
        const char* language;
        std::optional<QString> passed;
        QString expected;  // after the API base
        // The directory requests expected while resolving, in order. An empty list means that the
        // directory must not be asked.
        QStringList directory;
    };
    const QString server = apiBase();
    // The server comes from the stored organization and the tenantCode from the passed code, if
    // one is left after trimming. So " demo " with acme stored gives tenantCode=demo and no
    // lookup, while "demo" with nothing stored costs one GET /t/demo.json. The app language "zh"
    // is sent as zh-CN, "en" as it is.
    const Case cases[] = {
        {"a stored code, English, terms",
         "acme",
         LegalDocumentKind::terms,
         "en",
         std::nullopt,
         "/api/legal/terms?tenantCode=acme&lang=en",
         {}},
        {"the Chinese app",
         "acme",
         LegalDocumentKind::privacy,
         "zh",
         std::nullopt,
         "/api/legal/privacy?tenantCode=acme&lang=zh-CN",
         {}},
        {"a code of spaces counts as none",
         "acme",
         LegalDocumentKind::terms,
         "en",
         QStringLiteral("   "),
         "/api/legal/terms?tenantCode=acme&lang=en",
         {}},
        {"a passed code wins, trimmed",
         "acme",
         LegalDocumentKind::terms,
         "en",
         QStringLiteral(" demo "),
         "/api/legal/terms?tenantCode=demo&lang=en",
         {}},
        {"no organization and no code: the personal workspace",
         nullptr,
         LegalDocumentKind::terms,
         "en",
         std::nullopt,
         "/api/legal/terms?tenantCode=veskchat&lang=en",
         {"GET /t/veskchat.json"}},
        {"no organization, the sign-up form's code",
         nullptr,
         LegalDocumentKind::privacy,
         "zh",
         QStringLiteral("demo"),
         "/api/legal/privacy?tenantCode=demo&lang=zh-CN",
         {"GET /t/demo.json"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous case stored; the cases with no organization depend on it.
        runTask(endpoints()->clearTenant());
        if (c.organization)
            configureOrganization(QString::fromLatin1(c.organization));
        // The log grows over all the cases, so its size is taken after the setup and mid(before)
        // leaves this case's lines. With one line logged earlier, mid(1) starts at the second.
        const int before = admin.requests(scope).size();
        LogCapture logs;
        const QUrl address = resolve(c.kind, c.language, c.passed);
        EXPECT_EQ(address.toString(), server + c.expected);
        QStringList lookups = requestLines().mid(before);
        // Equality also shows that resolving does not fetch the document, since that GET would be
        // an extra line.
        EXPECT_EQ(lookups, c.directory);
        // One log line per resolution, holding the same address that the caller got.
        EXPECT_EQ(logs.startingWith(QStringLiteral("[Legal] ")),
                  QStringList{QStringLiteral("[Legal] ") + legalDocumentKindName(c.kind) + QStringLiteral(" url: ") +
                              address.toString()});
    }
}

TEST_F(LegalDocumentsTest, AFailedLookupEndsInFailureAndTheKindsNameThemselves)
{
    EXPECT_EQ(toString(LegalDocumentKind::terms), QStringLiteral("LegalDocumentKind.terms"));
    EXPECT_EQ(toString(LegalDocumentKind::privacy), QStringLiteral("LegalDocumentKind.privacy"));
    EXPECT_EQ(toString(LegalWebStatus::loading), QStringLiteral("LegalWebStatus.loading"));
    EXPECT_EQ(toString(LegalWebStatus::failure), QStringLiteral("LegalWebStatus.failure"));

    // In this scope the directory answers the code "gone" with a 404, which makes the lookup fail
    // before there is any address.
    admin.setDirectoryMode(scope, QStringLiteral("gone"), QStringLiteral("status-404"));
    const auto model = ServiceLocator::instance().get<LegalDocumentViewModel>(LegalDocumentKind::privacy);
    EXPECT_NE(model, ServiceLocator::instance().get<LegalDocumentViewModel>(LegalDocumentKind::privacy))
        << "one per page";
    EXPECT_EQ(model->kind(), LegalDocumentKind::privacy);
    // A model that has not been asked to load anything already reports loading, so a new page has
    // no idle state to show.
    EXPECT_EQ(model->status(), LegalWebStatus::loading);
    int notified = 0;
    QObject::connect(model.get(), &ViewModelBase::changed, [&] { ++notified; });
    LogCapture logs;
    runTask(model->load(QStringLiteral("en"), QStringLiteral("gone")));
    EXPECT_EQ(model->status(), LegalWebStatus::failure);
    // A failure leaves no address behind that the page could go on to load.
    EXPECT_FALSE(model->documentUrl());
    EXPECT_EQ(notified, 2) << "loading, then the outcome";
    EXPECT_EQ(logs.startingWith(QStringLiteral("[legal] resolve uri failed: ")).size(), 1);

    // A good code next time: loading again, then the address (still loading: the page takes over).
    runTask(model->load(QStringLiteral("en"), QStringLiteral("demo")));
    EXPECT_EQ(model->status(), LegalWebStatus::loading);
    // Asserted, because the next line dereferences the optional.
    ASSERT_TRUE(model->documentUrl());
    EXPECT_EQ(model->documentUrl()->path(), QStringLiteral("/api/legal/privacy"));
    model->dispose();

    // Only https, or http on a loopback host.
    for (const auto& [address, allowed] :
         {std::pair{"https://legal.example.com/api/legal/terms?lang=en", true},
          std::pair{"http://127.0.0.1:8080/api/legal/terms", true}, std::pair{"http://localhost/api/legal/terms", true},
          std::pair{"http://legal.example.com/api/legal/terms", false},
          std::pair{"ftp://legal.example.com/terms", false}, std::pair{"/api/legal/terms", false}}) {
        EXPECT_EQ(LegalDocumentSource::isAllowedDocumentUrl(QUrl(QString::fromLatin1(address))), allowed) << address;
    }
}

TEST_F(LegalDocumentsTest, ThePageShowsTheDocumentRunsNoScriptAndHandsItsLinkToTheLauncher)
{
    // Stored before the page opens, so a page without a code of its own resolves to acme.
    configureOrganization(QStringLiteral("acme"));
    showRoot();
    auto* page = openPage(LegalDocumentKind::terms, std::nullopt);
    EXPECT_EQ(page->frame()->title(), QStringLiteral("Terms of Use"));
    ASSERT_TRUE(waitShown(page));
    const QString text = page->documentView()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Organization: acme"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Language: en")));
    EXPECT_FALSE(text.contains(QStringLiteral("script ran"))) << "the script's text is gone too";
    // Checked apart from the text, because toPlainText() does not include the document's title.
    EXPECT_NE(page->documentView()->documentTitle(), QStringLiteral("script ran"));
    EXPECT_EQ(page->lastLoadedUrl()->toString(),
              apiBase() + QStringLiteral("/api/legal/terms?tenantCode=acme&lang=en"));
    const QJsonObject request = lastRequestTo(QStringLiteral("/api/legal/terms"));
    EXPECT_FALSE(request.value("sealed").toBool());
    // The lookup is case-sensitive, so the name has to be written in lower case as the server logs
    // it.
    EXPECT_FALSE(request.value("headers").toObject().contains(QStringLiteral("authorization"))) << "no credentials";

    LinkRecorder launcher;
    // The handler is set for the whole process and refers to a local object. It is taken away
    // again right after the click, before launcher goes out of scope.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &launcher, "open");
    const QString link = firstLink(page->documentView());
    EXPECT_EQ(link, QStringLiteral("https://example.com/legal/more"));
    // Emitting the view's signal stands in for a click on the link text. Events are not drained
    // before the comparison, so the handover has to happen within this emit.
    emit page->documentView()->anchorClicked(QUrl(link));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_EQ(launcher.opened, QList<QUrl>{QUrl(link)});
    EXPECT_EQ(root->router()->topPage(), page) << "the page stays";

    // Four renders, from terms_en_light to terms_zh_dark. The page stays open throughout, and the
    // loop ends in Chinese, which the title check below relies on: an open page has to follow a
    // language change.
    for (const char* language : {"en", "zh"}) {
        for (const ThemeMode theme : {ThemeMode::Light, ThemeMode::Dark}) {
            useLanguage(language);
            themeModeNotifier().setValue(theme);
            drainEvents();
            save(QStringLiteral("terms_") + QString::fromLatin1(language) +
                 (theme == ThemeMode::Dark ? QStringLiteral("_dark") : QStringLiteral("_light")));
        }
    }
    EXPECT_EQ(page->frame()->title(), QStringLiteral("使用条款"));
    // Language and theme belong to the app and not to the page, so both are put back.
    useLanguage("en");
    themeModeNotifier().setValue(ThemeMode::Light);
}

TEST_F(LegalDocumentsTest, AFailedFetchShowsRetryWhichLoadsTheSameAddressAgain)
{
    configureOrganization(QStringLiteral("acme"));
    showRoot();
    // Set before the page opens, because opening it starts the fetch. Nothing removes this answer
    // later, yet Retry succeeds, so it serves a single request.
    admin.respond(scope, "GET", QStringLiteral("/api/legal/privacy"), 500, QJsonObject{{"code", "INTERNAL"}});
    auto* page = openPage(LegalDocumentKind::privacy, std::nullopt);
    ASSERT_TRUE(waitFailed(page));
    EXPECT_EQ(page->viewModel()->status(), LegalWebStatus::failure);
    EXPECT_EQ(page->failureLabel()->text(), QStringLiteral("Could not load the document. Please try again."));
    EXPECT_EQ(page->retryButton()->text(), QStringLiteral("Retry"));
    EXPECT_TRUE(page->retryButton()->isVisible());
    for (const char* language : {"en", "zh"}) {
        useLanguage(language);
        drainEvents();
        save(QStringLiteral("privacy_failure_") + QString::fromLatin1(language) + QStringLiteral("_light"));
    }
    // The loop ended in Chinese, so these checks show that the failure view is translated while it
    // is open.
    EXPECT_EQ(page->failureLabel()->text(), QStringLiteral("无法加载文档，请重试。"));
    EXPECT_EQ(page->retryButton()->text(), QStringLiteral("重试"));
    // The language is part of the address (lang=en or lang=zh-CN), so English has to be back
    // before Retry for the two addresses to be equal.
    useLanguage("en");
    drainEvents();

    // The server answers again: Retry resolves and fetches the same address once more.
    const QUrl failed = *page->lastLoadedUrl();
    QTest::mouseClick(page->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitShown(page));
    EXPECT_EQ(*page->lastLoadedUrl(), failed);
    // The failed fetch and the retried one. The language switches in between added none.
    EXPECT_EQ(admin.requestsTo(scope, QStringLiteral("/api/legal/privacy")).size(), 2);
    EXPECT_TRUE(page->documentView()->toPlainText().contains(QStringLiteral("Privacy Policy")));
}

TEST_F(LegalDocumentsTest, AnAddressThatIsNotHttpsIsRefusedWithRetry)
{
    // The directory points the code at an organization served over plain http.
    admin.setDirectoryDocument(scope, QStringLiteral("plain"),
                               QJsonObject{{"name", "Plain"}, {"apiBaseUrl", "http://legal.example.com"}});
    // No organization is stored, so the code passed to the page is looked up in the directory and
    // yields the http address set above.
    showRoot();
    LogCapture logs;
    auto* page = openPage(LegalDocumentKind::terms, QStringLiteral("plain"));
    ASSERT_TRUE(waitFailed(page));
    // The refused address is recorded too: lastLoadedUrl() tells what was tried, not what
    // succeeded.
    EXPECT_EQ(page->lastLoadedUrl()->host(), QStringLiteral("legal.example.com"));
    EXPECT_FALSE(page->documentShown());
    EXPECT_TRUE(page->retryButton()->isVisible());
    EXPECT_EQ(logs.startingWith(QStringLiteral("[legal] document load failed: ")).size(), 1);
}

TEST_F(LegalDocumentsTest, BeforeConsentTheDocumentIsTheOnlyRequestBesideItsDirectoryLookup)
{
    // Has to be false before the root app is built, since the app then opens on the consent page
    // that is awaited below.
    privacyConsentNotifier().setValue(false);
    RootAppEnvironment environment;
    // The environment takes pointers to the fixture's own objects, which therefore have to outlive
    // the root app.
    environment.lifecycle = &lifecycle;
    environment.connectivity = &connectivity;
    environment.colorScheme = &scheme;
    root = std::make_unique<RootApp>(environment);
    root->resize(1280, 720);
    root->show();
    ASSERT_TRUE(waitUntil([&] { return root->router()->topRouteName() == QLatin1String("first-launch-privacy"); },
                          std::chrono::seconds(10)));
    // Waits for the start to come to rest, so that a late request would already be in the log when
    // it is compared.
    ASSERT_TRUE(settled());
    EXPECT_EQ(requestLines(), QStringList()) << "nothing before consent";

    // The consent page's link: the real page, without a code.
    openLegalDocument(root->router()->topPage(), LegalDocumentKind::terms, std::nullopt);
    // The page is picked up from the router; the cast gives null if anything else is on top.
    auto* page = qobject_cast<LegalDocumentPage*>(root->router()->topPage());
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->tenantCode());
    ASSERT_TRUE(waitShown(page));
    ASSERT_TRUE(settled());
    // The exact list in its order: the directory lookup for the default code first, then the
    // document from the server it named. Any other request would break the equality.
    EXPECT_EQ(requestLines(), (QStringList{"GET /t/veskchat.json", "GET /api/legal/terms"}));
    for (const QJsonValue& entry : admin.requests(scope))
        EXPECT_FALSE(entry.toObject().value("headers").toObject().contains(QStringLiteral("authorization")));
    // Reading the document must not count as giving consent.
    EXPECT_FALSE(privacyConsentNotifier().value());
}

}  // namespace
}  // namespace quillo

#include "legal_documents_test.moc"
