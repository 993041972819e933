#pragma once

#include <QMetaType>
#include <QString>

namespace quillo {

// The organization the company-code step found: its name, the company code
// as entered (trimmed, case kept), the initials shown for it and its API
// base URL. The sign-up tab is opened with it as the route's extra.
struct OrganizationLookupResult {
    QString name;
    QString code;
    QString initials;
    QString apiBaseUrl;

    bool operator==(const OrganizationLookupResult&) const = default;
};

}  // namespace quillo

Q_DECLARE_METATYPE(quillo::OrganizationLookupResult)
