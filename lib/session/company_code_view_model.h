#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/base/clock.h"
#include "lib/session/organization_lookup_result.h"

#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace quillo {

class TenantEndpointStore;
class TenantRepository;

// The company-code step's state: the code as typed, the organization the
// directory found for it and the last lookup's error. A lookup runs 400 ms
// after the typing stops; every change of the code and every lookup raises
// the request generation, and only the answer of the current generation
// counts: it is kept and its organization saved (which points the app at the
// organization's server), while a stale one changes nothing. One per screen
// (a factory); a lookup already sent when the screen ends still completes
// and, still current, still saves the organization.
class CompanyCodeViewModel : public ViewModelBase, public std::enable_shared_from_this<CompanyCodeViewModel> {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDebounce{400};
    static constexpr std::chrono::milliseconds kNavigationPause{350};
    // The personal workspace is the organization of this code.
    static inline const QString kPersonalWorkspaceCode = QStringLiteral("veskchat");
    // What a failed lookup shows when the failure has no text of its own
    // (the document could not be read, the organization could not be saved).
    static inline const QString kCompanyNotFound = QStringLiteral("Company not found");

    CompanyCodeViewModel(std::shared_ptr<TenantRepository> tenants, std::shared_ptr<TenantEndpointStore> endpoints);
    ~CompanyCodeViewModel() override;

    const QString& code() const { return code_; }
    const std::optional<OrganizationLookupResult>& result() const { return result_; }
    bool loading() const { return loading_; }
    bool navigating() const { return navigating_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    int requestGeneration() const { return requestGeneration_; }
    bool lookupPending() const { return debounceTimer_ != nullptr; }
    // A code, the organization found for it, and no lookup running.
    bool canContinue() const { return !code_.trimmed().isEmpty() && result_ && !loading_; }

    // The code changed: start over and look the trimmed code up after the
    // pause (a blank code is not looked up).
    void setCode(const QString& text);
    // Looks the trimmed text up now and, still current, keeps the answer and
    // saves its organization. Never fails: a failure becomes errorMessage.
    QCoro::Task<void> lookup(QString text);
    // True when the screen may leave with the result: after a lookup of the
    // code if none was made, and a 350 ms pause during which further calls
    // answer false.
    QCoro::Task<bool> continueWithCode();

    void dispose() override;

private:
    static QCoro::Task<void> runLookup(std::shared_ptr<CompanyCodeViewModel> self, QString text);

    std::shared_ptr<TenantRepository> tenants_;
    std::shared_ptr<TenantEndpointStore> endpoints_;
    std::unique_ptr<ClockTimer> debounceTimer_;
    int requestGeneration_ = 0;
    QString code_;
    std::optional<OrganizationLookupResult> result_;
    bool navigating_ = false;
    bool loading_ = false;
    std::optional<QString> errorMessage_;
};

}  // namespace quillo
