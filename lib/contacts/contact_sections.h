#pragma once

#include "lib/models/user_summary.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quillo {

// One letter section of the contacts tab: its key and its rows in order.
struct ContactSection {
    QString key;
    QList<UserSummary> rows;

    bool operator==(const ContactSection&) const = default;
};

// The contacts tab's rows as it lists them: the customer-service contacts
// first in row order, then the others in sections.
struct ContactSections {
    QList<UserSummary> customerService;
    QList<ContactSection> sections;

    bool operator==(const ContactSections&) const = default;
};

// The first code point of the name, upper-cased: a surrogate pair (an emoji,
// a CJK extension-B character) stays whole. Empty for an empty name.
QString contactSectionKey(const QString& displayName);

// Customer-service rows first, in row order; the others sorted by
// userDisplayName lower-cased in plain code-unit order, grouped by their
// section key, the keys in code-unit order.
ContactSections deriveContactSections(const QList<UserSummary>& rows);

// The 27 entries of the alphabetical index: "A" to "Z", then "#".
const QStringList& contactIndexEntries();

// The count badge: the number up to 99, else "99+".
QString contactsCountBadge(qint64 count);

}  // namespace quillo
