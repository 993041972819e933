/*
 * Drives one document page: a load resets the state, awaits the resolver and then stores either
 * the address or the failure status, notifying at the start and at the end. A counter lets only
 * the newest of several overlapping loads store its result.
 */
#include "lib/settings/legal_document_view_model.h"

#include "lib/base/logger.h"
#include "lib/settings/legal_document_resolver.h"

#include <stdexcept>

namespace quillo {

LegalDocumentViewModel::LegalDocumentViewModel(LegalDocumentKind kind, std::shared_ptr<LegalDocumentResolver> resolver)
    : kind_(kind), resolver_(std::move(resolver))
{
}

QCoro::Task<void> LegalDocumentViewModel::load(QString languageCode, std::optional<QString> tenantCode)
{
    // Needs an instance owned by a shared_ptr, else shared_from_this throws. The coroutine keeps
    // that ownership until it ends.
    return loadWith(shared_from_this(), std::move(languageCode), std::move(tenantCode));
}

QCoro::Task<void> LegalDocumentViewModel::loadWith(std::shared_ptr<LegalDocumentViewModel> self, QString languageCode,
                                                   std::optional<QString> tenantCode)
{
    // If a retry raises the counter from 1 to 2 while load 1 waits, load 1 later finds 1 against 2
    // and leaves the state alone.
    const int generation = ++self->generation_;
    self->status_ = LegalWebStatus::loading;
    self->documentUrl_.reset();
    self->notifyIfActive();
    const auto resolver = self->resolver_;
    const LegalDocumentKind kind = self->kind_;
    std::optional<QUrl> resolved;
    try {
        // Thrown inside the try block, so a null resolver ends in the failure status like a failed
        // lookup.
        if (!resolver)
            throw std::logic_error("no legal document resolver");
        const QUrl address = co_await resolver->resolveLegalDocumentUrl(kind, languageCode, tenantCode);
        resolved = address;
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[legal] resolve uri failed: ") + describeError(error));
    }
    // A newer load (a retry) decides the state.
    if (generation != self->generation_)
        co_return;
    if (resolved)
        self->documentUrl_ = resolved;
    else
        self->status_ = LegalWebStatus::failure;
    self->notifyIfActive();
}

void LegalDocumentViewModel::reportDocumentFailure()
{
    status_ = LegalWebStatus::failure;
    notifyIfActive();
}

}  // namespace quillo
