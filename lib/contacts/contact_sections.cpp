/*
 * Splits contact rows into the lists the contacts tab draws and supplies its index letters and
 * count badge. deriveContactSections sets the customer-service rows aside, sorts the rest by
 * lower-cased display name and groups them under the key that contactSectionKey cuts from that
 * same name. The functions share no changing state, so they can be called in any order.
 */
#include "lib/contacts/contact_sections.h"

#include <QMap>

#include <algorithm>

namespace quillo {

QString contactSectionKey(const QString& displayName)
{
    if (displayName.isEmpty())
        return {};
    const int length =
        displayName.size() > 1 && displayName.at(0).isHighSurrogate() && displayName.at(1).isLowSurrogate() ? 2 : 1;
    return displayName.left(length).toUpper();
}

ContactSections deriveContactSections(const QList<UserSummary>& rows)
{
    ContactSections result;
    struct Sorted {
        QString lowered;
        QString key;
        UserSummary user;
    };
    std::vector<Sorted> others;
    others.reserve(static_cast<size_t>(rows.size()));
    for (const UserSummary& row : rows) {
        if (row->isCustomerService) {
            result.customerService.append(row);
            continue;
        }
        const QString name = userDisplayName(row);
        // The lower-cased name is stored with the row so that the sort need not convert it again
        // at each comparison.
        others.push_back(Sorted{name.toLower(), contactSectionKey(name), row});
    }
    // QString's operator< compares code units, which is the order asked for.
    std::stable_sort(others.begin(), others.end(),
                     [](const Sorted& a, const Sorted& b) { return a.lowered < b.lowered; });
    QMap<QString, int> sectionOf;  // QMap orders its keys by code units too
    QList<ContactSection> grouped;
    for (Sorted& entry : others) {
        auto found = sectionOf.constFind(entry.key);
        if (found == sectionOf.constEnd()) {
            // The map holds a position, not a pointer, because a later append may move the
            // sections in memory.
            found = sectionOf.insert(entry.key, static_cast<int>(grouped.size()));
            grouped.append(ContactSection{entry.key, {}});
        }
        grouped[found.value()].rows.append(std::move(entry.user));
    }
    result.sections.reserve(grouped.size());
    // Sections were made in sorted-name order, which can differ from key order: "_x" sorts before
    // "al" (0x5F < 0x61), yet key "A" comes before "_" (0x41 < 0x5F).
    for (auto it = sectionOf.constBegin(); it != sectionOf.constEnd(); ++it)
        result.sections.append(std::move(grouped[it.value()]));
    return result;
}

const QStringList& contactIndexEntries()
{
    static const QStringList entries = [] {
        QStringList list;
        for (char c = 'A'; c <= 'Z'; ++c)
            list.append(QString(QLatin1Char(c)));
        list.append(QStringLiteral("#"));
        return list;
    }();
    return entries;
}

QString contactsCountBadge(qint64 count)
{
    if (count > 99)
        return QStringLiteral("99+");
    return QString::number(count);
}

}  // namespace quillo
