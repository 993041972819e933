/*
 * Checks a record of typed slots that counts the slots set to something other than their default,
 * first on a small type with four slots and then as the rare part of a chat message. The tests
 * set, unset, copy and compare slots, and expect equality to follow the values held, not the calls
 * that led there. The message part visits each slot index at compile time, so a new slot is
 * covered without a new test as long as sampleValue can build its type.
 */
#include "lib/models/chat_message.h"
#include "lib/models/sparse_fields.h"

#include <QDateTime>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <utility>

namespace quillo {
namespace {

using Small = SparseFields<std::optional<QString>, std::optional<qint64>, QStringList, std::optional<QString>>;

TEST(SparseFieldsTest, UnsetSlotsReadAsTheirDefaultAndTakeNoRoom)
{
    Small s;
    EXPECT_FALSE(s.get<0>().has_value());
    EXPECT_FALSE(s.get<1>().has_value());
    EXPECT_TRUE(s.get<2>().isEmpty());
    EXPECT_EQ(s.count(), 0);

    // Slot 3 is set before slot 1, so values stored in the order of the calls must still be found
    // by their index.
    s.set<3>(QStringLiteral("d"));
    s.set<1>(7);
    EXPECT_EQ(s.count(), 2);
    EXPECT_EQ(s.get<3>(), QStringLiteral("d"));
    EXPECT_EQ(s.get<1>(), 7);
    EXPECT_FALSE(s.get<0>().has_value());

    // A value set again replaces the first; none and the empty list unset.
    s.set<1>(8);
    EXPECT_EQ(s.get<1>(), 8);
    s.set<2>(QStringList{QStringLiteral("u1")});
    s.set<2>(QStringList());
    s.set<1>(std::nullopt);
    EXPECT_EQ(s.count(), 1);
    EXPECT_EQ(s.get<3>(), QStringLiteral("d"));
    // An empty text is a value, not none.
    s.set<0>(QString());
    EXPECT_TRUE(s.get<0>().has_value());
    EXPECT_EQ(s.count(), 2);
}

TEST(SparseFieldsTest, EqualWhateverTheOrderTheyWereSetIn)
{
    Small a;
    a.set<2>(QStringList{QStringLiteral("u1")});
    a.set<0>(QStringLiteral("a"));
    a.set<3>(QStringLiteral("d"));
    // Reaches the same values as a in another order, with slot 1 set for a while. Unsetting it
    // must leave no trace that the comparison could see.
    Small b;
    b.set<3>(QStringLiteral("d"));
    b.set<1>(5);
    b.set<0>(QStringLiteral("a"));
    b.set<2>(QStringList{QStringLiteral("u1")});
    EXPECT_NE(a, b);
    b.set<1>(std::nullopt);
    EXPECT_EQ(a, b);

    // Each difference on its own tells the two apart.
    struct Case {
        const char* name;
        void (*change)(Small&);
    };
    const Case cases[] = {
        {"a text set", [](Small& s) { s.set<0>(QStringLiteral("b")); }},
        {"a text unset", [](Small& s) { s.set<3>(std::nullopt); }},
        {"an empty text against none", [](Small& s) { s.set<3>(QString()); }},
        {"a number set", [](Small& s) { s.set<1>(0); }},
        {"a list changed", [](Small& s) { s.set<2>(QStringList{QStringLiteral("u2")}); }},
        {"a list emptied", [](Small& s) { s.set<2>(QStringList()); }},
    };
    for (const Case& c : cases) {
        // Each case changes a fresh copy, so the changes don't add up. Comparing b with a
        // afterwards shows that a kept its values.
        Small changed = a;
        c.change(changed);
        EXPECT_NE(changed, a) << c.name;
        EXPECT_EQ(b, a) << c.name << ": the copy changed the original";
    }
}

// Replaces, unsets and adds a value in the copy, since each of these could reach the original if
// the two shared storage.
TEST(SparseFieldsTest, CopiesStayIndependent)
{
    Small a;
    a.set<0>(QStringLiteral("one"));
    a.set<1>(1);
    Small b = a;
    b.set<0>(QStringLiteral("two"));
    b.set<1>(std::nullopt);
    b.set<3>(QStringLiteral("new"));
    EXPECT_EQ(a.get<0>(), QStringLiteral("one"));
    EXPECT_EQ(a.get<1>(), 1);
    EXPECT_FALSE(a.get<3>().has_value());
    EXPECT_EQ(b.get<0>(), QStringLiteral("two"));
    Small c = b;
    // The values must survive squeeze, and so must equality with an object that wasn't squeezed.
    c.squeeze();
    EXPECT_EQ(c, b);
    a = c;
    EXPECT_EQ(a.get<3>(), QStringLiteral("new"));
}

// A value of each kind of slot a message keeps apart, distinct per slot.
template <typename T> T sampleValue(int slot)
{
    // The slot number goes into the value, so slot 2 gives "v2" as a text and 1002 as a number,
    // and a value read from the wrong slot is noticed. The last branch takes the types not named
    // before it, so a new kind of slot needs its own branch unless it can be built from a reaction
    // list.
    if constexpr (std::is_same_v<T, std::optional<QString>>)
        return QStringLiteral("v%1").arg(slot);
    else if constexpr (std::is_same_v<T, std::optional<qint64>>)
        return qint64(1000 + slot);
    else if constexpr (std::is_same_v<T, std::optional<QDateTime>>)
        return QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL + slot);
    else if constexpr (std::is_same_v<T, std::optional<QJsonObject>>)
        return QJsonObject{{QStringLiteral("slot"), slot}};
    else if constexpr (std::is_same_v<T, QStringList>)
        return QStringList{QStringLiteral("u%1").arg(slot)};
    else
        return QList<ReactionSummary>{{QStringLiteral("👍"), slot, false}};
}

// The baseline with no rare slot set. The time is fixed, so messages built from separate calls
// compare equal.
ChatMessage::Fields plainFields()
{
    ChatMessage::Fields f;
    f.id = QStringLiteral("m1");
    f.senderId = QStringLiteral("u1");
    f.content = QStringLiteral("hi");
    f.createdAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL);
    return f;
}

template <std::size_t I> void checkRareSlot()
{
    using T = ChatMessage::Fields::Rare::Type<I>;
    const ChatMessage plain(plainFields());
    ChatMessage::Fields f = plainFields();
    f.rare.set<I>(sampleValue<T>(int(I)));
    const ChatMessage set(f);
    // Adds the slot to failure messages, because the checks below run on the same lines for each
    // index.
    SCOPED_TRACE(testing::Message() << "slot " << I);
    EXPECT_EQ(set->rare.get<I>(), sampleValue<T>(int(I)));
    EXPECT_EQ(set->rare.count(), 1);
    EXPECT_NE(set, plain);
    EXPECT_EQ(set, ChatMessage(f));

    // A copy of the fields changed back leaves the message as it was, and
    // equals the message that never had the value.
    ChatMessage::Fields back = set.fields();
    back.rare.set<I>(T{});
    EXPECT_EQ(set->rare.get<I>(), sampleValue<T>(int(I)));
    EXPECT_EQ(ChatMessage(back), plain);
}

// The slot index is a template argument and must be known at compile time, so a fold over the
// indexes takes the place of a loop.
template <std::size_t... I> void checkRareSlots(std::index_sequence<I...>)
{
    (checkRareSlot<I>(), ...);
}

TEST(ChatMessageRareFieldsTest, EachRareFieldIsItsOwnValue)
{
    checkRareSlots(std::make_index_sequence<ChatMessage::Fields::Rare::kSlots>{});
    // The fields kept apart cost one empty list while unset; the record
    // was 960 bytes when each held its value in place.
    EXPECT_LE(sizeof(ChatMessage::Fields), 256u);
}

}  // namespace
}  // namespace quillo
