#include "lib/session/company_code_view_model.h"

#include "lib/base/bounded_wait.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/session/organization_lookup_error.h"
#include "lib/session/tenant_endpoint_store.h"
#include "lib/session/tenant_repository.h"

namespace quillo {
namespace {

const QString kTag = QStringLiteral("CompanyCodeViewModel");

}  // namespace

CompanyCodeViewModel::CompanyCodeViewModel(std::shared_ptr<TenantRepository> tenants,
                                           std::shared_ptr<TenantEndpointStore> endpoints)
    : tenants_(std::move(tenants)), endpoints_(std::move(endpoints))
{
}

CompanyCodeViewModel::~CompanyCodeViewModel() = default;

void CompanyCodeViewModel::setCode(const QString& text)
{
    if (text == code_)
        return;
    code_ = text;
    ++requestGeneration_;
    result_.reset();
    errorMessage_.reset();
    loading_ = false;
    debounceTimer_.reset();
    notifyIfActive();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    const std::weak_ptr<CompanyCodeViewModel> weak = weak_from_this();
    debounceTimer_ = appClock().start(kDebounce, [weak, trimmed] {
        if (const auto self = weak.lock())
            startDetached(self->lookup(trimmed), kTag, QStringLiteral("lookup"));
    });
}

QCoro::Task<void> CompanyCodeViewModel::lookup(QString text)
{
    // The lookup runs to its end even when the screen that asked goes away.
    const std::shared_ptr<CompanyCodeViewModel> self = shared_from_this();
    co_await runLookup(self, std::move(text));
}

QCoro::Task<void> CompanyCodeViewModel::runLookup(std::shared_ptr<CompanyCodeViewModel> self, QString text)
{
    self->debounceTimer_.reset();
    const int generation = ++self->requestGeneration_;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        self->result_.reset();
        self->errorMessage_.reset();
        self->loading_ = false;
        self->notifyIfActive();
        co_return;
    }
    self->loading_ = true;
    self->errorMessage_.reset();
    self->notifyIfActive();
    std::optional<QString> failure;
    try {
        const OrganizationLookupResult answer = co_await self->tenants_->lookupOrganization(trimmed);
        if (generation != self->requestGeneration_)
            co_return;
        self->result_ = answer;
        if (!answer.apiBaseUrl.trimmed().isEmpty())
            co_await self->endpoints_->saveOrganization(answer.apiBaseUrl, answer.code);
        if (generation == self->requestGeneration_)
            self->errorMessage_.reset();
    } catch (const OrganizationLookupError& error) {
        debugLog(QStringLiteral("[CompanyCodeViewModel] lookup failed: %1").arg(describeError(error)));
        failure = error.message();
    } catch (const std::exception& error) {
        // An unreadable document or an organization that could not be saved.
        debugLog(QStringLiteral("[CompanyCodeViewModel] lookup failed: %1").arg(describeError(error)));
        failure = kCompanyNotFound;
    }
    if (generation != self->requestGeneration_)
        co_return;
    if (failure) {
        self->result_.reset();
        self->errorMessage_ = failure;
    }
    self->loading_ = false;
    self->notifyIfActive();
}

QCoro::Task<bool> CompanyCodeViewModel::continueWithCode()
{
    const std::shared_ptr<CompanyCodeViewModel> self = shared_from_this();
    debounceTimer_.reset();
    if (loading_)
        co_return false;
    if (!result_ && !code_.trimmed().isEmpty()) {
        const QString typed = code_;
        co_await lookup(typed);
    }
    if (!canContinue() || navigating_)
        co_return false;
    navigating_ = true;
    errorMessage_.reset();
    notifyIfActive();
    std::exception_ptr failure;
    try {
        co_await waitFor(kNavigationPause);
    } catch (...) {
        failure = std::current_exception();
    }
    navigating_ = false;
    notifyIfActive();
    if (failure)
        std::rethrow_exception(failure);
    co_return true;
}

void CompanyCodeViewModel::dispose()
{
    debounceTimer_.reset();
    ViewModelBase::dispose();
}

}  // namespace quillo
