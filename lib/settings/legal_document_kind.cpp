/*
 * Turns the two enums into fixed texts through switches that have no default; a value outside the
 * enumerators gives an empty string.
 */
#include "lib/settings/legal_document_kind.h"

namespace quillo {

QString legalDocumentKindName(LegalDocumentKind kind)
{
    switch (kind) {
    case LegalDocumentKind::terms: return QStringLiteral("terms");
    case LegalDocumentKind::privacy: return QStringLiteral("privacy");
    }
    return {};
}

// The prefix only serves the printed form; the bare name is what goes into the document's address.
QString toString(LegalDocumentKind kind)
{
    return QStringLiteral("LegalDocumentKind.") + legalDocumentKindName(kind);
}

QString toString(LegalWebStatus status)
{
    switch (status) {
    case LegalWebStatus::loading: return QStringLiteral("LegalWebStatus.loading");
    case LegalWebStatus::failure: return QStringLiteral("LegalWebStatus.failure");
    }
    return {};
}

}  // namespace quillo
