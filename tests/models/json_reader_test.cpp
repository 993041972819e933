/*
 * Checks how JSON values are read into records: which kinds of value are accepted, which count as
 * none, and which throw JsonFormatError. A table of rules runs through readWith, which picks a
 * reader by name and turns its outcome into text, so a single string comparison covers values,
 * absence and failure. A second table feeds parseTimestampOrNull directly and tells zoned times
 * from local ones. The remaining tests cover what a table row cannot show, such as the path in a
 * nested failure, the fifty-id limit and the round trip of a written timestamp.
 */
#include "lib/models/json_reader.h"
#include "lib/models/timestamp.h"
#include "tests/models/json_text.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using namespace quillo;
using quillo::testing::jsonObject;
using quillo::testing::utcText;

namespace {

// What one reader of the helper makes of {"k": value}: the value's text,
// "none", or "fails" when the read throws.
QString readWith(const std::string& reader, const char* value)
{
    // A null pointer gives an object without the key, while the text "null" gives {"k": null}. The
    // value is pasted in as it stands, so a JSON string must bring its own quotes: R"("a")"
    // becomes {"k": "a"}. This runs before the try below, so a typo in a row's JSON leaves as
    // std::invalid_argument and is not counted as "fails".
    const QJsonObject object = value ? jsonObject((std::string(R"({"k": )") + value + "}").c_str()) : QJsonObject();
    const JsonReader r(object, QStringLiteral("Probe"));
    const QString k = QStringLiteral("k");
    // Generic because the readers return optionals of different types; each type gets its own
    // instance of the lambda and its own branch below.
    const auto show = [](const auto& optional) -> QString {
        if (!optional)
            return QStringLiteral("none");
        using T = std::decay_t<decltype(*optional)>;
        // The branches must be if constexpr: with a plain if, each branch would have to compile
        // for each type, and QString::number does not take a QString.
        if constexpr (std::is_same_v<T, QString>)
            return *optional;
        else if constexpr (std::is_same_v<T, qint64>)
            return QString::number(*optional);
        else if constexpr (std::is_same_v<T, bool>)
            return *optional ? QStringLiteral("true") : QStringLiteral("false");
        else if constexpr (std::is_same_v<T, QDateTime>)
            return utcText(*optional);
        else
            return QStringLiteral("object");
    };
    try {
        if (reader == "text")
            return show(r.text(k));
        if (reader == "textForm")
            return show(r.textForm(k));
        if (reader == "integer")
            return show(r.integer(k));
        if (reader == "flexibleInteger")
            return show(r.flexibleInteger(k));
        if (reader == "truth")
            return show(r.truth(k));
        // The result is used directly as a condition, so there is no "none" here: an absent key
        // and a value of the wrong kind both come out as "false".
        if (reader == "strictTruth")
            return r.strictTruth(k) ? QStringLiteral("true") : QStringLiteral("false");
        if (reader == "timestamp")
            return show(r.timestamp(k));
        if (reader == "timestampText")
            return show(r.timestampText(k));
        // The callback hands the object straight back, so show ends in its last branch and the row
        // tells whether an object was found, not what it holds.
        if (reader == "nested")
            return show(r.nested(k, [](const QJsonObject& o) { return o; }));
        // Just the number of keys is reported, so an absent key and a present {} would both read
        // "0 keys".
        if (reader == "objectOrEmpty")
            return QString::number(r.objectOrEmpty(k).size()) + QStringLiteral(" keys");
        if (reader == "objectList")
            return QString::number(r.objectList(k, [](const QJsonObject& o) { return o; }).size()) +
                   QStringLiteral(" items");
        // An empty list joins to the empty text, which is what the row with a plain string
        // expects.
        if (reader == "idList")
            return r.idList(k).join(QLatin1Char(','));
    } catch (const JsonFormatError&) {
        // JsonFormatError alone counts as a failed read; any other exception leaves the function
        // and fails the test itself.
        return QStringLiteral("fails");
    }
    // A reader name that matches no branch ends here, so a misspelt name in the table fails its
    // comparison instead of passing unnoticed.
    return QStringLiteral("unknown reader");
}

// One row of the rules table. All three fields are plain C strings, so a row can be written as
// literals.
struct RuleCase {
    // Must be spelled exactly like one of the names compared in readWith.
    const char* reader;
    const char* value;  // nullptr: the key is absent
    // The text readWith gives, so "none" and "fails" stand for an empty optional and a thrown
    // error.
    const char* expected;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// RuleCase; without it a failing row would be printed as raw bytes. The null check is needed
// because streaming a null char pointer is undefined.
void PrintTo(const RuleCase& c, std::ostream* out)
{
    *out << c.reader << " of " << (c.value ? c.value : "(absent)");
}

class ReaderRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ReaderRuleTest, ReadsAsTheRuleSays)
{
    const RuleCase& c = GetParam();
    EXPECT_EQ(readWith(c.reader, c.value), QString::fromUtf8(c.expected))
        << c.reader << " of " << (c.value ? c.value : "(absent)");
}

// Quotes inside the raw string decide the kind: "1500.9" is a number and is cut to 1500, while
// R"("1500")" is a JSON string and fails. 1e30 does not fit a qint64 and is held at its maximum,
// 9223372036854775807. The two timestamp readers part on a number: 123 is none for timestamp but
// fails for timestampText.
const RuleCase kRuleCases[] = {
    // Absent and null are the same: none.
    {"text", nullptr, "none"},
    {"text", "null", "none"},
    {"integer", nullptr, "none"},
    {"integer", "null", "none"},
    {"truth", "null", "none"},
    {"timestamp", "null", "none"},
    {"nested", "null", "none"},
    // A value of the wrong kind fails the read.
    {"text", R"("a")", "a"},
    {"text", "1", "fails"},
    {"text", "true", "fails"},
    {"text", "{}", "fails"},
    {"text", "[]", "fails"},
    // Numbers: any JSON number, cut toward zero; a number as text fails.
    {"integer", "1500.9", "1500"},
    {"integer", "-2.7", "-2"},
    {"integer", "7", "7"},
    {"integer", R"("1500")", "fails"},
    {"integer", "true", "fails"},
    {"integer", "1e30", "9223372036854775807"},
    // Truth values, and strict ones that never fail.
    {"truth", "true", "true"},
    {"truth", "false", "false"},
    {"truth", R"("true")", "fails"},
    {"truth", "1", "fails"},
    {"strictTruth", "true", "true"},
    {"strictTruth", R"("true")", "false"},
    {"strictTruth", "1", "false"},
    {"strictTruth", nullptr, "false"},
    // Timestamps: the text form is parsed; what is no date is none, not an
    // error.
    {"timestamp", R"("2024-01-02T03:04:05Z")", "2024-01-02T03:04:05.000Z"},
    {"timestamp", R"("not a date")", "none"},
    {"timestamp", "123", "none"},
    {"timestamp", "{}", "none"},
    {"timestampText", R"("2024-01-02T03:04:05Z")", "2024-01-02T03:04:05.000Z"},
    {"timestampText", R"("nope")", "none"},
    {"timestampText", "123", "fails"},
    // Nested objects: anything that is not an object is none.
    {"nested", R"({"a": 1})", "object"},
    {"nested", R"("x")", "none"},
    {"nested", "[]", "none"},
    {"nested", "3", "none"},
    {"objectOrEmpty", nullptr, "0 keys"},
    {"objectOrEmpty", "null", "0 keys"},
    {"objectOrEmpty", R"({"a": 1})", "1 keys"},
    {"objectOrEmpty", R"("x")", "fails"},
    // Lists of objects: not a list is empty; an element that is no object
    // fails.
    {"objectList", "[{}, {}]", "2 items"},
    {"objectList", "{}", "0 items"},
    {"objectList", R"("x")", "0 items"},
    {"objectList", "[{}, 1]", "fails"},
    {"objectList", "[null]", "fails"},
    // Values stored as their text form.
    {"textForm", "5", "5"},
    {"textForm", "5.5", "5.5"},
    {"textForm", "true", "true"},
    {"textForm", R"("w1")", "w1"},
    {"textForm", R"({"a":1})", R"({"a":1})"},
    {"textForm", "null", "none"},
    // The flexible integer reader never fails.
    {"flexibleInteger", "42", "42"},
    {"flexibleInteger", "42.9", "42"},
    {"flexibleInteger", R"("42")", "42"},
    {"flexibleInteger", R"("42.5")", "none"},
    {"flexibleInteger", "true", "none"},
    {"flexibleInteger", "{}", "none"},
    // Id lists: text forms, trimmed, without empties and repeats.
    {"idList", R"([" a ", "a", null, "", "b"])", "a,b"},
    {"idList", "[7, true]", "7,true"},
    {"idList", R"("a")", ""},
};

// GoogleTest numbers the instances by position, as in Rules/ReaderRuleTest.ReadsAsTheRuleSays/0,
// so a row put in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Rules, ReaderRuleTest, ::testing::ValuesIn(kRuleCases));

TEST(JsonReaderTest, FailureNamesTheRecordAndKeyOnTheWay)
{
    // The first element is the broken one, its "n" being a string; the second is well formed, so
    // the failure must be reported at index 0.
    const QJsonObject json = jsonObject(R"({"items": [{"inner": {"n": "x"}}, {"inner": {"n": 1}}]})");
    const auto innerReader = [](const QJsonObject& o) {
        return JsonReader(o, QStringLiteral("Inner")).integer(QStringLiteral("n"));
    };
    // innerReader is captured by reference, which holds because itemReader is called within this
    // scope.
    const auto itemReader = [&](const QJsonObject& o) {
        return JsonReader(o, QStringLiteral("Item")).nested(QStringLiteral("inner"), innerReader);
    };
    try {
        JsonReader(json, QStringLiteral("Page")).objectList(QStringLiteral("items"), itemReader);
        // Reached when nothing was thrown; without it a read that wrongly succeeds would skip the
        // checks in the handler and pass.
        FAIL() << "the read should fail";
    } catch (const JsonFormatError& error) {
        // The path alternates record names and keys from the outside in: Page, its key items[0],
        // Item, its key inner, Inner, its key n.
        EXPECT_EQ(error.path(), QStringLiteral("Page.items[0].Item.inner.Inner.n"));
        EXPECT_EQ(error.problem(), QStringLiteral("expected a number, got string"));
        // Searches for a piece of the message, so the wording around the path may change without
        // breaking the test.
        EXPECT_NE(std::string(error.what()).find("Page.items[0]"), std::string::npos);
    }
}

TEST(JsonReaderTest, FirstPresentReasonMustBeText)
{
    // Gives true when the call passes and false when it throws, so each case below fits on one
    // line.
    const auto check = [](const char* text) {
        const JsonReader r(jsonObject(text), QStringLiteral("Call"));
        try {
            r.ignoreFirstPresentText({QStringLiteral("endReason"), QStringLiteral("reason")});
            return true;
        } catch (const JsonFormatError&) {
            return false;
        }
    };
    // The first key that is present decides. Here endReason is 3, so the call fails although
    // reason holds a text.
    EXPECT_FALSE(check(R"({"endReason": 3, "reason": "x"})"));
    EXPECT_TRUE(check(R"({"reason": "x"})"));
    // A null counts as absent, so the search moves on to reason.
    EXPECT_TRUE(check(R"({"endReason": null, "reason": "x"})"));
    EXPECT_FALSE(check(R"({"endReason": null, "reason": 4})"));
    // A text under endReason ends the search, and the 4 under reason does no harm.
    EXPECT_TRUE(check(R"({"endReason": "hung up", "reason": 4})"));
}

TEST(JsonReaderTest, NormalizeIdListTrimsDedupesAndStopsAtFifty)
{
    // Trimming comes before the comparison: "  a " becomes "a" and makes the second "a" a repeat,
    // and " " becomes empty and is dropped.
    EXPECT_EQ(normalizeIdList(
                  {QStringLiteral("  a "), QStringLiteral("a"), QString(), QStringLiteral(" "), QStringLiteral("b")}),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    QStringList sixty;
    for (int i = 0; i < 60; ++i)
        sixty.append(QStringLiteral("id%1").arg(i));
    // Sixty different ids: the first fifty stay in their order, id0 to id49, and the last ten are
    // cut.
    const QStringList kept = normalizeIdList(sixty);
    // An ASSERT, because first() and last() below need a list that is not empty.
    ASSERT_EQ(kept.size(), 50);
    EXPECT_EQ(kept.first(), QStringLiteral("id0"));
    EXPECT_EQ(kept.last(), QStringLiteral("id49"));
    // Repeats do not count toward the fifty.
    QStringList repeated(70, QStringLiteral("x"));
    // "y" is entry 71 of the input. It survives because the seventy "x" collapse to a single id
    // before the limit matters.
    repeated.append(QStringLiteral("y"));
    EXPECT_EQ(normalizeIdList(repeated), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
}

TEST(JsonReaderTest, FeatureMapKeepsOnlyTruthEntries)
{
    // "wallet" and "gifs" are dropped rather than converted, while "off" stays as a false entry,
    // so a feature switched off can be told from one not named.
    const QJsonObject json = jsonObject(R"({"f": {"calls": true, "wallet": 1, "gifs": "yes", "off": false}})");
    const QMap<QString, bool> features = readFeatureMap(json.value(QStringLiteral("f")));
    EXPECT_EQ(features, (QMap<QString, bool>{{QStringLiteral("calls"), true}, {QStringLiteral("off"), false}}));
    // A value that is no object gives an empty map instead of an error; the default QJsonValue in
    // the next check is null.
    EXPECT_TRUE(readFeatureMap(QJsonArray{true}).isEmpty());
    EXPECT_TRUE(readFeatureMap(QJsonValue()).isEmpty());
}

struct TimestampCase {
    const char* text;
    // When local is set this holds the local wall time instead, written without a zone.
    const char* expectedUtc;  // nullptr: none
    bool local;               // without a zone: local time
};

void PrintTo(const TimestampCase& c, std::ostream* out)
{
    *out << '"' << c.text << '"';
}

class TimestampTest : public ::testing::TestWithParam<TimestampCase> {};

TEST_P(TimestampTest, Parses)
{
    const TimestampCase& c = GetParam();
    const std::optional<QDateTime> parsed = parseTimestampOrNull(QString::fromUtf8(c.text));
    // A null expectation means the text must not parse; returning here keeps the code below from
    // reading an empty optional.
    if (!c.expectedUtc) {
        EXPECT_FALSE(parsed.has_value()) << c.text;
        return;
    }
    ASSERT_TRUE(parsed.has_value()) << c.text;
    if (c.local) {
        // Qt writes local time without an offset, so the expected text is the same whatever zone
        // the tests run in.
        EXPECT_EQ(parsed->timeSpec(), Qt::LocalTime) << c.text;
        EXPECT_EQ(parsed->toString(Qt::ISODateWithMs), QString::fromUtf8(c.expectedUtc)) << c.text;
    } else {
        // Checked apart from the text, because utcText converts to UTC first and would hide a
        // result that came back in another zone.
        EXPECT_EQ(parsed->timeSpec(), Qt::UTC) << c.text;
        EXPECT_EQ(utcText(*parsed), QString::fromUtf8(c.expectedUtc)) << c.text;
    }
}

// Zone offsets are subtracted: 03:04:05,5 at +05:30 is 21:34:05.500 on the day before, and 0304 at
// -0800 is 11:04. Digits past the milliseconds are cut, so .123456 becomes .123. Values out of
// range roll over: 24:00 on 31 January is 1 February, and month 13 of 2024 is January 2025. A zone
// after a bare date, as in 2024-01-02Z, makes the text no date.
const TimestampCase kTimestampCases[] = {
    {"2024-01-02T03:04:05Z", "2024-01-02T03:04:05.000Z", false},
    {"2024-01-02T03:04:05.123456z", "2024-01-02T03:04:05.123Z", false},
    {"2024-01-02 03:04:05,5+05:30", "2024-01-01T21:34:05.500Z", false},
    {"20240102T0304-0800", "2024-01-02T11:04:00.000Z", false},
    {"2024-01-02T03:04:05 +01", "2024-01-02T02:04:05.000Z", false},
    {"+002024-01-02T00:00:00Z", "2024-01-02T00:00:00.000Z", false},
    {"2024-01-31T24:00:00Z", "2024-02-01T00:00:00.000Z", false},
    {"2024-13-01T00:00:00Z", "2025-01-01T00:00:00.000Z", false},
    // Without a zone: local time.
    {"2024-01-02", "2024-01-02T00:00:00.000", true},
    {"2024-01-02T03:04", "2024-01-02T03:04:00.000", true},
    {"20240102", "2024-01-02T00:00:00.000", true},
    // No date at all.
    {"", nullptr, false},
    {"yesterday", nullptr, false},
    {"2024-1-2", nullptr, false},
    {"2024-01-02T03:04:05Zjunk", nullptr, false},
    {"2024-01-02Z", nullptr, false},
};

INSTANTIATE_TEST_SUITE_P(Texts, TimestampTest, ::testing::ValuesIn(kTimestampCases));

TEST(TimestampTest, WriterFormReadsBackToTheSameInstant)
{
    // Starts from local time with 12 milliseconds, so both a missed conversion to UTC, where the
    // zones differ, and lost milliseconds would move the instant.
    const QDateTime local = QDateTime(QDate(2023, 7, 8), QTime(9, 10, 11, 12), Qt::LocalTime);
    const QString text = timestampToIsoText(local);
    EXPECT_TRUE(text.endsWith(QLatin1Char('Z')));
    const auto back = parseTimestampOrNull(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->toMSecsSinceEpoch(), local.toMSecsSinceEpoch());
}

}  // namespace
