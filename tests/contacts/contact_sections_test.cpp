/*
 * Checks how a flat list of contacts is split into lettered sections, and the small helpers for
 * section keys, the letter index and the count badge. Rows are built with person(), handed to
 * deriveContactSections in a mixed order and read back as keys and names in listed order.
 * Everything here is plain values, so no application, server or fixture is needed.
 */
#include "lib/contacts/contact_sections.h"

#include <gtest/gtest.h>

namespace quillo::testing {
namespace {

// A remark left out stays unset, which is not the same as an empty one. `service` sends the row to
// the customer service list instead of a lettered section.
UserSummary person(const QString& id, const QString& name, std::optional<QString> remark = std::nullopt,
                   bool service = false)
{
    UserSummary::Fields f;
    f.id = id;
    f.displayName = name;
    f.remark = std::move(remark);
    f.isCustomerService = service;
    return UserSummary(f);
}

// Keeps the order of the sections, so comparing the result checks their sorting as well as their
// keys.
QStringList keysOf(const ContactSections& sections)
{
    QStringList keys;
    for (const ContactSection& section : sections.sections)
        keys << section.key;
    return keys;
}

TEST(ContactSectionsTest, SectionsFollowTheFirstCodePointInCodeUnitOrder)
{
    struct Case {
        const char* label;
        QStringList names;
        QStringList keys;
        QStringList order;  // the names as listed
    };
    // A key is the first character in upper case, so "éclair" comes under "É". Keys sort by code
    // unit: "#" is 0x23, "1" is 0x31 and "É" is 0xC9. The emoji starts with the surrogate 0xD83D
    // and the rare character with 0xD840, so the emoji comes first. Inside a section lower-cased
    // names are compared: "adam" comes before "alan", although the raw "ALAN" would sort before
    // "Adam", as "L" is less than "d".
    const Case cases[] = {
        {"mixed case and CJK",
         {QStringLiteral("张三"), QStringLiteral("Bob"), QStringLiteral("alice")},
         {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("张")},
         {QStringLiteral("alice"), QStringLiteral("Bob"), QStringLiteral("张三")}},
        {"sign, digit, accent",
         {QStringLiteral("éclair"), QStringLiteral("1st"), QStringLiteral("#tag")},
         {QStringLiteral("#"), QStringLiteral("1"), QStringLiteral("É")},
         {QStringLiteral("#tag"), QStringLiteral("1st"), QStringLiteral("éclair")}},
        {"an emoji and an extension-B character stay whole",
         {QString::fromUtf8("😀 smile"), QString::fromUtf8("𠀋 rare"), QString::fromUtf8("😀a")},
         {QString::fromUtf8("😀"), QString::fromUtf8("𠀋")},
         {QString::fromUtf8("😀 smile"), QString::fromUtf8("😀a"), QString::fromUtf8("𠀋 rare")}},
        {"lower-cased sort inside a section",
         {QStringLiteral("anna"), QStringLiteral("Adam"), QStringLiteral("ALAN")},
         {QStringLiteral("A")},
         {QStringLiteral("Adam"), QStringLiteral("ALAN"), QStringLiteral("anna")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QList<UserSummary> rows;
        for (const QString& name : c.names)
            rows << person(name, name);
        const ContactSections sections = deriveContactSections(rows);
        EXPECT_EQ(keysOf(sections), c.keys);
        QStringList order;
        // The sections are joined into one list, so the order across sections and within each is
        // checked in one go.
        for (const ContactSection& section : sections.sections)
            for (const UserSummary& user : section.rows)
                order << userDisplayName(user);
        EXPECT_EQ(order, c.order);
        EXPECT_TRUE(sections.customerService.isEmpty());
    }
}

TEST(ContactSectionsTest, RemarksNameTheSectionAndServiceRowsStayInRowOrder)
{
    // Amy's remark "Zed" takes the place of her name and moves her to Z. The two desks would fall
    // under Z and A by name, but they open no section there.
    const QList<UserSummary> rows{person("d2", "Zoe Desk", std::nullopt, true),
                                  person("d1", "Able Desk", std::nullopt, true),
                                  person("amy", "Amy", QStringLiteral("Zed")), person("bo", "bo")};
    const ContactSections sections = deriveContactSections(rows);
    ASSERT_EQ(sections.customerService.size(), 2);
    EXPECT_EQ(sections.customerService[0]->id, QStringLiteral("d2")) << "row order, not sorted";
    EXPECT_EQ(sections.customerService[1]->id, QStringLiteral("d1"));
    // No "A" appears: Able Desk is a service row and Amy is filed under her remark.
    EXPECT_EQ(keysOf(sections), (QStringList{QStringLiteral("B"), QStringLiteral("Z")}));
    EXPECT_EQ(sections.sections[1].rows[0]->id, QStringLiteral("amy"));
    // The same rows give the same sections.
    EXPECT_EQ(deriveContactSections(rows), sections);
}

TEST(ContactSectionsTest, KeysIndexAndBadge)
{
    // An empty name gives an empty key rather than reading a character that is not there.
    EXPECT_EQ(contactSectionKey(QString()), QString());
    EXPECT_EQ(contactSectionKey(QStringLiteral("x")), QStringLiteral("X"));
    // A lone high surrogate is kept as one unit rather than read past.
    EXPECT_EQ(contactSectionKey(QString(QChar(0xD83D))).size(), 1);
    const QStringList& index = contactIndexEntries();
    // 26 letters and then "#" at the end, although "#" sorts before the letters as a section key.
    ASSERT_EQ(index.size(), 27);
    EXPECT_EQ(index.first(), QStringLiteral("A"));
    EXPECT_EQ(index[25], QStringLiteral("Z"));
    EXPECT_EQ(index.last(), QStringLiteral("#"));
    // 99 is the last count shown in full; from 100 on the badge stays at "99+".
    const struct {
        qint64 count;
        const char* badge;
    } cases[] = {{0, "0"}, {1, "1"}, {99, "99"}, {100, "99+"}, {120, "99+"}};
    for (const auto& c : cases)
        EXPECT_EQ(contactsCountBadge(c.count), QString::fromLatin1(c.badge)) << c.count;
}

}  // namespace
}  // namespace quillo::testing
