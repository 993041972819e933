#pragma once

#include <QString>

namespace quillo {

// The two legal documents of the app. A value's name is the last segment of
// the document's path under /api/legal/.
enum class LegalDocumentKind { terms, privacy };

// "terms" or "privacy".
QString legalDocumentKindName(LegalDocumentKind kind);
// "LegalDocumentKind." and the name.
QString toString(LegalDocumentKind kind);

// Where the legal document page stands: resolving and showing, or failed.
enum class LegalWebStatus { loading, failure };

// "LegalWebStatus." and the name.
QString toString(LegalWebStatus status);

}  // namespace quillo
