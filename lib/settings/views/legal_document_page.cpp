/*
 * Loads a legal document in two stages, first its address through the view model and then its HTML
 * through a LegalDocumentSource, and switches a stack between spinner, text and failure. View
 * model changes arrive in onViewModelChanged(), which starts a fetch for a new address and picks
 * the body to show. The fetch is a detached coroutine that may outlast the page or be overtaken by
 * a newer load, so it holds a QPointer and a generation number and checks both before touching the
 * page. LegalDocumentView strips scripts, loads no resources and passes links to the external
 * launcher.
 */
#include "lib/settings/views/legal_document_page.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/messages/message_links.h"
#include "lib/settings/legal_document_source.h"
#include "lib/settings/legal_document_view_model.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("LegalDocumentPage");

}  // namespace

// --- LegalDocumentView

LegalDocumentView::LegalDocumentView(QWidget* parent) : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("legalDocumentView"));
    // With link opening off, the browser does not navigate by itself; a click still emits
    // anchorClicked, which leads to followLink().
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    connect(this, &QTextBrowser::anchorClicked, this, &LegalDocumentView::followLink);
}

QString LegalDocumentView::withoutScripts(const QString& html)
{
    // Rich text never runs a script, but its text must not show either; an
    // element left open runs to the end of the document.
    static const QRegularExpression closed(QStringLiteral("<script\\b[^>]*>.*?</script\\s*>"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression open(QStringLiteral("<script\\b.*$"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
    QString cleaned = html;
    // Complete elements must go first. For "a", a closed script, "b" and an unclosed script, this
    // pass leaves "a", "b" and the open element, and the next one cuts that to give "ab". In the
    // reverse order the cut would start at the first script and lose "b". The lazy match likewise
    // keeps text between two closed scripts.
    cleaned.remove(closed);
    cleaned.remove(open);
    return cleaned;
}

void LegalDocumentView::showDocument(const QUrl& address, const QString& html)
{
    address_ = address;
    setHtml(withoutScripts(html));
}

void LegalDocumentView::followLink(const QUrl& link)
{
    // An absolute link comes back unchanged, while a relative one needs the address stored by
    // showDocument(). A link that is only a fragment becomes the document's address plus that
    // fragment, so it too goes to the launcher instead of scrolling.
    const QUrl target = address_.resolved(link);
    if (!launchExternalUrl(target))
        debugLog(QStringLiteral("[legal] link not opened: ") + target.toString());
}

QVariant LegalDocumentView::loadResource(int, const QUrl&)
{
    // The documents come from the organization's server; pictures and style
    // sheets they name are never fetched.
    return {};
}

// --- LegalDocumentPage

QString LegalDocumentPage::documentName(LegalDocumentKind kind)
{
    const AppLocalizations texts = appTextsOf();
    // Any kind other than terms gets the privacy title.
    return kind == LegalDocumentKind::terms ? texts.pick("使用条款", "Terms of Use")
                                            : texts.pick("隐私政策", "Privacy Policy");
}

// The widgets are built first, because the handlers connected later use them without null checks.
// Listening starts before startLoad(), so a change signalled during that call is not missed.
LegalDocumentPage::LegalDocumentPage(LegalDocumentKind kind, std::optional<QString> tenantCode, QWidget* parent)
    : QWidget(parent), kind_(kind), tenantCode_(std::move(tenantCode))
{
    setObjectName(QStringLiteral("legalDocumentPage"));
    stack_ = new QStackedWidget();
    loading_ = new QWidget(stack_);
    loading_->setObjectName(QStringLiteral("legalDocumentLoading"));
    auto* loadingLayout = new QVBoxLayout(loading_);
    spinner_ = new ActivitySpinner(28, 3, loading_);
    loadingLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    stack_->addWidget(loading_);

    document_ = new LegalDocumentView(stack_);
    stack_->addWidget(document_);

    failure_ = new QWidget(stack_);
    failure_->setObjectName(QStringLiteral("legalDocumentFailure"));
    auto* failureLayout = new QVBoxLayout(failure_);
    failureLayout->setContentsMargins(32, 0, 32, 0);
    failureLayout->setSpacing(12);
    failureLayout->addStretch(1);
    failureText_ = new QLabel(failure_);
    failureText_->setObjectName(QStringLiteral("legalDocumentFailureText"));
    failureText_->setTextFormat(Qt::PlainText);
    failureText_->setAlignment(Qt::AlignCenter);
    failureText_->setWordWrap(true);
    failureText_->setFont(appFont(15));
    failureLayout->addWidget(failureText_);
    retry_ = new QPushButton(failure_);
    retry_->setObjectName(QStringLiteral("legalDocumentRetry"));
    retry_->setFlat(true);
    retry_->setCursor(Qt::PointingHandCursor);
    retry_->setFont(appFont(15, QFont::DemiBold));
    connect(retry_, &QPushButton::clicked, this, [this] { retry(); });
    failureLayout->addWidget(retry_, 0, Qt::AlignHCenter);
    failureLayout->addStretch(2);
    stack_->addWidget(failure_);

    frame_ = new AppBackButton(documentName(kind_), stack_, QStringLiteral("/"), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);

    // Without the settings services (a bare shell) the page still opens and
    // shows the failure text.
    auto& locator = ServiceLocator::instance();
    if (locator.isRegistered<LegalDocumentViewModel>())
        viewModel_ = locator.get<LegalDocumentViewModel>(kind_);
    else
        viewModel_ = std::make_shared<LegalDocumentViewModel>(kind_, nullptr);
    // The connection is kept so that the destructor can cut it before it disposes the view model.
    listening_ = connect(viewModel_.get(), &ViewModelBase::changed, this, [this] { onViewModelChanged(); });
    // A language change only replaces the page's own words. A document already fetched stays as it
    // is, and the new language reaches the view model with the next startLoad().
    new TextsWatcher(this, [this] { retranslate(); });
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, [this] { restyle(); });
    retranslate();
    restyle();
    startLoad();
    // Picks the first body from the state as it is now, without waiting for a signal.
    onViewModelChanged();
}

LegalDocumentPage::~LegalDocumentPage()
{
    // Stop listening first: the dispose must not reach this half-gone page.
    QObject::disconnect(listening_);
    // Called explicitly, since dropping viewModel_ would not end the object while another shared
    // pointer to it exists.
    viewModel_->dispose();
}

QWidget* LegalDocumentPage::currentBody() const
{
    return stack_->currentWidget();
}

void LegalDocumentPage::startLoad()
{
    const QString language = canonicalLanguageCode(appTextsOf(this).localeName());
    startDetached(viewModel_->load(language, tenantCode_), kTag, QStringLiteral("document address"));
}

// Forgetting the last address makes the same address count as new, so it is fetched again. The
// generation moves on at once, which already voids a running fetch while the address is still
// being resolved.
void LegalDocumentPage::retry()
{
    lastLoadedUrl_.reset();
    documentShown_ = false;
    ++generation_;
    startLoad();
}

void LegalDocumentPage::onViewModelChanged()
{
    const std::optional<QUrl>& address = viewModel_->documentUrl();
    if (address && address != lastLoadedUrl_) {
        // Stored before the load starts, so that a nested call of this method, for instance from a
        // failure reported inside loadDocument(), finds the address already handled and does not
        // load it again.
        lastLoadedUrl_ = address;
        loadDocument(*address);
    }
    // Failure wins over a document already shown, and the spinner is what remains when neither
    // applies.
    if (viewModel_->status() == LegalWebStatus::failure)
        stack_->setCurrentWidget(failure_);
    else if (documentShown_)
        stack_->setCurrentWidget(document_);
    else
        stack_->setCurrentWidget(loading_);
}

void LegalDocumentPage::loadDocument(const QUrl& address)
{
    // Each load takes its own number. The first fetch runs as 1, a retry raises the counter to 2
    // and the load after it to 3; when the first fetch returns, its 1 no longer matches and its
    // result is dropped.
    const int generation = ++generation_;
    documentShown_ = false;
    // An address without a scheme is reported as a failure without any fetch.
    if (address.scheme().isEmpty()) {
        debugLog(QStringLiteral("[legal] Missing scheme in uri: ") + address.toString());
        viewModel_->reportDocumentFailure();
        return;
    }
    // The shared pointer travels into the coroutine, so the source stays alive for the whole fetch
    // even if the page goes.
    const auto source = ServiceLocator::instance().get<LegalDocumentSource>();
    startDetached(fetchDocument(QPointer<LegalDocumentPage>(this), source, address, generation), kTag,
                  QStringLiteral("document fetch"));
}

// Static, with its arguments taken by value: they live in the coroutine's frame across the
// co_await, when the page or the caller's address may be gone.
QCoro::Task<void> LegalDocumentPage::fetchDocument(QPointer<LegalDocumentPage> self,
                                                   std::shared_ptr<LegalDocumentSource> source, QUrl address,
                                                   int generation)
{
    // Stays empty only when the fetch throws; an empty text is still a loaded document. The
    // failure is handled after the staleness check, so an outdated fetch cannot put up the failure
    // text over a newer load.
    std::optional<QString> html;
    try {
        const QString text = co_await source->fetch(address);
        html = text;
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[legal] document load failed: ") + describeError(error));
    }
    // The page is gone, or a retry started a newer load.
    if (!self || generation != self->generation_)
        co_return;
    if (!html) {
        self->viewModel_->reportDocumentFailure();
        co_return;
    }
    self->document_->showDocument(address, *html);
    // Must be set before onViewModelChanged(), which reads it to choose the document over the
    // spinner. The address still equals lastLoadedUrl_ there, so this call starts no second fetch.
    self->documentShown_ = true;
    self->onViewModelChanged();
}

void LegalDocumentPage::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    frame_->setTitle(documentName(kind_));
    failureText_->setText(texts.pick("无法加载文档，请重试。", "Could not load the document. Please try again."));
    retry_->setText(texts.pick("重试", "Retry"));
}

void LegalDocumentPage::restyle()
{
    const AppThemeColors& colors = themeColorsOf(this);
    QPalette palette = failureText_->palette();
    palette.setColor(QPalette::WindowText, colors.secondaryText);
    failureText_->setPalette(palette);
    setThemedStyleSheet(retry_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QPushButton { color: %1; border: none; padding: 8px 16px; }")
            .arg(cssColor(themed.primary));
    });
    setThemedStyleSheet(document_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QTextBrowser#legalDocumentView { background: %1; color: %2; border: none; "
                              "padding: 8px 16px; }")
            .arg(cssColor(themed.pageBackground), cssColor(themed.appBarText));
    });
    update();
}

}  // namespace quillo
