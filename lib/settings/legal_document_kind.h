#pragma once

namespace quillo {

// The two legal documents of the app.
enum class LegalDocumentKind { TermsOfUse, PrivacyPolicy };

}  // namespace quillo
