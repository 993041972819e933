#include "lib/screens/auth/legal_links.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/route_placeholder_page.h"

namespace quillo {
namespace {

LegalDocumentPageFactory& legalFactory()
{
    static LegalDocumentPageFactory factory;
    return factory;
}

QWidget* placeholderPage(LegalDocumentKind kind)
{
    const AppLocalizations texts = appTextsOf();
    const bool terms = kind == LegalDocumentKind::terms;
    auto* page = new RoutePlaceholderPage(
        terms ? texts.pick("使用条款", "Terms of Use") : texts.pick("隐私政策", "Privacy Policy"), QString());
    page->setObjectName(terms ? QStringLiteral("termsOfUsePage") : QStringLiteral("privacyPolicyPage"));
    return page;
}

}  // namespace

void setLegalDocumentPageFactory(LegalDocumentPageFactory factory)
{
    legalFactory() = std::move(factory);
}

void openLegalDocument(QWidget* context, LegalDocumentKind kind, std::optional<QString> tenantCode)
{
    AppRouter* router = AppRouter::of(context);
    if (!router)
        return;
    QWidget* page = legalFactory() ? legalFactory()(kind, std::move(tenantCode)) : nullptr;
    if (!page)
        page = placeholderPage(kind);
    auto pushed = router->pushPage(page);
    (void)pushed;
}

}  // namespace quillo
