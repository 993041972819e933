/*
 * Exercises mentions in the group composer, from the plain text rules up to the styled text. Most
 * tests follow one loop: a value written to the controller reaches the listening state, which
 * compares old and new text, shifts or drops its spans and works out the "@" word at the caret.
 * Choosing a name then replaces that word through the same controller and adds a span for it.
 * Spans and text must agree after each step, so the tests compare both. Offsets count UTF-16
 * units, and a span's end lies one past its last character.
 */
#include "lib/screens/chats/chat/mention_composer_state.h"
#include "lib/screens/chats/chat/mention_text_controller.h"
#include "lib/screens/chats/chat/mention_text_rules.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quillo {
namespace {

// The range includes the "@" but not the blank behind the label: "@Al" at the start of a text is 0
// to 3.
MentionSpan member(qint64 start, qint64 end, const QString& id)
{
    MentionSpan span;
    span.start = start;
    span.end = end;
    span.userId = id;
    return span;
}

// Leaves userId unset. A span with `all` set is valid without an id, while a member span with a
// blank id is dropped.
MentionSpan everyone(qint64 start, qint64 end)
{
    MentionSpan span;
    span.start = start;
    span.end = end;
    span.all = true;
    return span;
}

UserSummary user(const QString& id, const QString& displayName, std::optional<QString> nickname = std::nullopt)
{
    UserSummary::Fields f;
    f.id = id;
    f.displayName = displayName;
    f.nickname = std::move(nickname);
    return UserSummary(f);
}

// A group composer: its controller and the mention state listening to it.
struct Composer {
    // Must stay declared before `state`: members are built in this order and destroyed in reverse,
    // so the state gets a finished controller and is gone before the controller is.
    MentionTextController controller;
    MentionComposerState state{&controller};

    // What the user typed: the text with the caret at `caret` (its end by
    // default).
    void type(const QString& text, int caret = -1)
    {
        // A negative caret stands for the end of the text here, so this helper can't produce a
        // value without a caret.
        if (caret < 0)
            caret = int(text.size());
        // The state reacts within this call, which is why tests read spans and queries on the next
        // line without running an event loop.
        controller.setValue(ComposerValue::withCaret(text, caret));
    }
};

// The "@" opens a word at the start of the text or after white space, the ideographic space
// included. A letter, a parenthesis or a full-width comma in front of it rules it out.
TEST(MentionTokenTest, FindsTheAtWordAroundTheCaret)
{
    struct Case {
        const char* name;
        QString text;
        int caret;
        std::optional<MentionQuery> expected;
    };
    // Expected values are start, end and the text after the "@". In "x @bob" with the caret at 6
    // the "@" is at 2, so the result is 2, 6, "bob". With the caret at 3 in "@bob" the end is
    // still 4, because the word is taken whole and not cut at the caret. In "@李@x" the second "@"
    // follows a letter and so belongs to the query.
    const QList<Case> cases{
        {"lone at", QStringLiteral("@"), 1, MentionQuery{0, 1, QString()}},
        {"at after a blank", QStringLiteral("hi @"), 4, MentionQuery{3, 4, QString()}},
        {"at inside a word", QStringLiteral("a@b"), 3, std::nullopt},
        {"at after a parenthesis", QStringLiteral("(@bob"), 5, std::nullopt},
        {"at after a full-width comma", QStringLiteral("好\uff0c@bob"), 6, std::nullopt},
        {"at after a word and blank", QStringLiteral("x @bob"), 6, MentionQuery{2, 6, QStringLiteral("bob")}},
        {"caret inside the word", QStringLiteral("@bob"), 3, MentionQuery{0, 4, QStringLiteral("bob")}},
        {"caret before the at", QStringLiteral("x @bob"), 2, std::nullopt},
        {"word ends at punctuation", QStringLiteral("@bo, hi"), 3, MentionQuery{0, 3, QStringLiteral("bo")}},
        {"further at signs and scripts", QStringLiteral("@李@x"), 4, MentionQuery{0, 4, QStringLiteral("李@x")}},
        {"after an ideographic space", QStringLiteral("你\u3000@李"), 4, MentionQuery{2, 4, QStringLiteral("李")}},
        {"caret beyond the text", QStringLiteral("@a"), 3, std::nullopt},
        {"negative caret", QStringLiteral("@a"), -1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mentionTokenBefore(c.text, c.caret), c.expected) << c.name;
}

// The extent is the end that moves with the caret, so 4 to 1 gives 1 and not the larger offset.
TEST(MentionTokenTest, CaretIsTheDrawnEndOfTheSelection)
{
    ComposerValue value;
    value.text = QStringLiteral("hello");
    EXPECT_EQ(caretOffset(value), 5);  // no selection
    value.selectionBase = 4;
    value.selectionExtent = 1;
    EXPECT_EQ(caretOffset(value), 1);  // selected backwards: the caret is at the start
    // One negative end is enough to count as no selection. The extent is still 1 here, yet the
    // result falls back to the text length, 5.
    value.selectionBase = -1;
    EXPECT_EQ(caretOffset(value), 5);
}

// A span fits when it lies inside the text, starts with an "@" that is at the start or after a
// blank, and is not followed by a letter. The text is 21 units long: "@Al" is 0 to 3, "@Bo" 8 to
// 11, "@Cy" 12 to 15 and "@Di" 18 to 21.
TEST(MentionSpansTest, KeepsOnlySpansThatFitTheText)
{
    const QString text = QStringLiteral("@Al hi x@Bo @Cy. (@Di");
    struct Case {
        const char* name;
        MentionSpan span;
        bool kept;
    };
    const QList<Case> cases{
        {"at the start", member(0, 3, QStringLiteral("u1")), true},
        {"before punctuation", member(12, 15, QStringLiteral("u3")), true},
        {"everyone without id", everyone(0, 3), true},
        {"glued after a letter", member(8, 11, QStringLiteral("u2")), false},
        {"glued after a parenthesis", member(18, 21, QStringLiteral("u4")), false},
        {"runs into a letter", member(0, 2, QStringLiteral("u1")), false},
        {"not starting with at", member(4, 6, QStringLiteral("u1")), false},
        {"past the end", member(18, 22, QStringLiteral("u4")), false},
        {"negative start", member(-1, 3, QStringLiteral("u1")), false},
        {"empty", member(3, 3, QStringLiteral("u1")), false},
        {"blank id", member(0, 3, QStringLiteral("  ")), false},
    };
    for (const Case& c : cases) {
        // Each span is checked alone, so a rejection can't come from a clash with another span or
        // from the member limit.
        const QList<MentionSpan> kept = buildMentionSpans(text, {c.span});
        EXPECT_EQ(kept.size(), c.kept ? 1 : 0) << c.name;
        if (c.kept) {
            EXPECT_EQ(kept.front(), c.span) << c.name;  // the same record, id untouched
        }
    }
}

TEST(MentionSpansTest, RebaseKeepsTheHeadMovesTheTailDropsTheEdit)
{
    const QList<MentionSpan> spans{member(0, 2, QStringLiteral("head")), member(2, 3, QStringLiteral("tail")),
                                   member(1, 3, QStringLiteral("edit"))};
    // "abc" and "abxc" share the prefix "ab" and the suffix "c", so the edit sits at 2 and adds
    // one unit. The span 0 to 2 ends at the edit and stays, 2 to 3 starts there and becomes 3 to
    // 4, and 1 to 3 reaches across it and is dropped.
    const QList<MentionSpan> rebased = rebaseMentionSpans(QStringLiteral("abc"), QStringLiteral("abxc"), spans);
    EXPECT_EQ(rebased,
              (QList<MentionSpan>{member(0, 2, QStringLiteral("head")), member(3, 4, QStringLiteral("tail"))}));
    // With equal texts the spans come back as they are, even though these overlap and cover no
    // "@". Rebasing moves spans; checking them against the text is the work of buildMentionSpans.
    EXPECT_EQ(rebaseMentionSpans(QStringLiteral("abc"), QStringLiteral("abc"), spans), spans);

    // A repeated letter: prefix and suffix must not overlap, so deleting one
    // "a" of "aa" still moves a span behind it.
    const QList<MentionSpan> behind{member(3, 5, QStringLiteral("u"))};
    // The shared prefix is "a". The suffix could match all four units of the new text, but stops
    // at three so as not to take that "a" again. One unit is gone, so 3 to 5 becomes 2 to 4.
    EXPECT_EQ(rebaseMentionSpans(QStringLiteral("aa @b"), QStringLiteral("a @b"), behind),
              (QList<MentionSpan>{member(2, 4, QStringLiteral("u"))}));
}

// Label and id are trimmed and one blank is added after the label. The word 3 to 6 in "hi @al"
// becomes "@Alice", 3 to 9, with the blank at 9 outside the span and the caret behind it at 10.
TEST(MentionComposerTest, ChoosingAMemberReplacesTheWholeWord)
{
    Composer c;
    c.type(QStringLiteral("hi @al"));
    ASSERT_TRUE(c.state.storedQuery().has_value());
    EXPECT_EQ(c.state.storedQuery()->query, QStringLiteral("al"));
    // Attached after the typing, so the count below belongs to the insertion alone. Text, spans
    // and query all change there, yet one signal covers them.
    QSignalSpy changed(&c.state, &MentionComposerState::changed);

    EXPECT_TRUE(c.state.mentionMember(QStringLiteral(" @Alice "), QStringLiteral(" u1 ")));
    EXPECT_EQ(c.controller.value(), ComposerValue::withCaret(QStringLiteral("hi @Alice "), 10));
    EXPECT_EQ(c.state.spans(), (QList<MentionSpan>{member(3, 9, QStringLiteral("u1"))}));
    EXPECT_FALSE(c.state.storedQuery().has_value());
    EXPECT_FALSE(c.state.activeQuery().has_value());
    EXPECT_EQ(changed.count(), 1);  // the state's own write is no edit

    // The caret in the middle of «@bob»: the whole word goes, the earlier
    // mention stays.
    c.type(QStringLiteral("hi @Alice @bob"), 13);
    // The new word starts at 10, behind the first span, so 3 to 9 is untouched. The label is ten
    // units long and holds a blank, which gives 10 to 20: a chosen mention may span more than one
    // typed word.
    EXPECT_TRUE(c.state.mentionMember(QStringLiteral("@Bob Stone"), QStringLiteral("u2")));
    EXPECT_EQ(c.controller.text(), QStringLiteral("hi @Alice @Bob Stone "));
    EXPECT_EQ(c.state.spans(),
              (QList<MentionSpan>{member(3, 9, QStringLiteral("u1")), member(10, 20, QStringLiteral("u2"))}));
}

// A refused insertion returns false and leaves text and spans as they were, so a caller can try
// again on the same "@" word.
TEST(MentionComposerTest, InsertionFailsQuietly)
{
    Composer c;
    c.type(QStringLiteral("hi al"));
    EXPECT_FALSE(c.state.mentionMember(QStringLiteral("@Alice"), QStringLiteral("u1")));  // no "@" word
    c.type(QStringLiteral("hi @al"));
    // A label needs an "@" followed by something once trimmed. The four cases are empty, a bare
    // "@", an "@" between blanks and a name without the "@".
    for (const QString& label : {QString(), QStringLiteral("@"), QStringLiteral(" @ "), QStringLiteral("Alice")})
        EXPECT_FALSE(c.state.insertMention(label, false, QStringLiteral("u1"))) << label.toStdString();
    EXPECT_FALSE(c.state.mentionMember(QStringLiteral("@Alice"), QStringLiteral("  ")));
    EXPECT_EQ(c.controller.text(), QStringLiteral("hi @al"));
    EXPECT_TRUE(c.state.spans().isEmpty());
}

TEST(MentionComposerTest, EditsAroundAMention)
{
    struct Case {
        const char* name;
        QString edited;
        QList<MentionSpan> expected;
    };
    // Each case starts from "@Alice " with the span 0 to 6. In "@Alicex" the edit lies behind the
    // span, so rebasing alone would keep it; it goes because a letter now follows the label. "ok "
    // in front shifts it by three to 3 to 9. Any change between its ends drops it.
    const QList<Case> cases{
        {"letter after the deleted blank", QStringLiteral("@Alicex"), {}},
        {"typing after the blank", QStringLiteral("@Alice hi"), {member(0, 6, QStringLiteral("u1"))}},
        {"typing before the mention", QStringLiteral("ok @Alice "), {member(3, 9, QStringLiteral("u1"))}},
        {"typing inside it", QStringLiteral("@Alxice "), {}},
        {"deleting inside it", QStringLiteral("@Alce "), {}},
        {"clearing the composer", QString(), {}},
    };
    for (const Case& k : cases) {
        Composer c;
        c.type(QStringLiteral("@"));
        ASSERT_TRUE(c.state.mentionMember(QStringLiteral("@Alice"), QStringLiteral("u1")));
        // The state sees two whole texts, not keystrokes, and finds the edit by comparing them.
        // One write can therefore stand for any amount of typing.
        c.type(k.edited);
        EXPECT_EQ(c.state.spans(), k.expected) << k.name;
    }
}

// A caret move alone can start or end a query, so it has to signal too, but one between two places
// without a query must stay silent. The counts add up over the whole test.
TEST(MentionComposerTest, NotifiesOnlyWhenSpansOrTheQueryChange)
{
    Composer c;
    c.type(QStringLiteral("hello @bo"));
    QSignalSpy changed(&c.state, &MentionComposerState::changed);
    c.type(QStringLiteral("hello @bo"), 2);  // caret leaves the word
    EXPECT_EQ(changed.count(), 1);
    c.type(QStringLiteral("hello @bo"), 3);  // a move that keeps no query
    EXPECT_EQ(changed.count(), 1);
    // The "@" is at 6 and the word ends at 9, so 8 is inside it and the query "bo" returns.
    c.type(QStringLiteral("hello @bo"), 8);  // back into the word
    EXPECT_EQ(changed.count(), 2);
    c.type(QStringLiteral("hello @bob"));  // the query text changes
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(c.state.storedQuery(), (MentionQuery{6, 10, QStringLiteral("bob")}));
}

TEST(MentionComposerTest, MemberLimitAndSentIds)
{
    Composer c;
    QString text;
    for (int i = 0; i < kMaxMentionedMembers; ++i) {
        // Each insertion leaves a blank at the end, so the appended "@" opens a new word. Without
        // that blank it would be glued to the label and the insertion would fail.
        c.type(text + QStringLiteral("@"));
        ASSERT_TRUE(c.state.mentionMember(QStringLiteral("@m%1").arg(i), QStringLiteral("id%1").arg(i))) << i;
        text = c.controller.text();
    }
    c.type(text + QStringLiteral("@"));
    EXPECT_FALSE(c.state.canMention(QStringLiteral("new")));
    EXPECT_FALSE(c.state.mentionMember(QStringLiteral("@new"), QStringLiteral("new")));
    // This id is already mentioned, so it takes no further place at the limit. The leading blank
    // must not make it look like a new id.
    EXPECT_TRUE(c.state.mentionMember(QStringLiteral("@m7 again"), QStringLiteral(" id7")));
    c.type(c.controller.text() + QStringLiteral("@"));
    EXPECT_TRUE(c.state.insertEveryone(QStringLiteral("@all")));
    EXPECT_EQ(c.state.mentionedUserIds().size(), kMaxMentionedMembers);
    EXPECT_TRUE(c.state.mentionsAll());
    // The two extra spans are the repeated id7 and everyone. The limit counts distinct member ids,
    // not spans.
    EXPECT_EQ(c.state.spans().size(), kMaxMentionedMembers + 2);

    // A 51st distinct id in restored spans is dropped by the check as well.
    QList<MentionSpan> many;
    QString longText;
    for (int i = 0; i <= kMaxMentionedMembers; ++i) {
        // The offsets are read before the text grows. Each piece is three units long, giving 0 to
        // 2, 3 to 5 and so on; all fit the text, so only the limit can drop one.
        many << member(longText.size(), longText.size() + 2, QStringLiteral("x%1").arg(i));
        longText += QStringLiteral("@a ");
    }
    EXPECT_EQ(buildMentionSpans(longText, many).size(), kMaxMentionedMembers);

    Composer ids;
    ids.type(QStringLiteral("@a @b @c "));
    ids.state.restoreSnapshot(MentionSnapshot{{member(0, 2, QStringLiteral(" u1")), member(3, 5, QStringLiteral("u1")),
                                               everyone(3, 5), member(6, 8, QStringLiteral("u2"))}});
    // Ids are trimmed before they are compared, so " u1" and "u1" make one entry. The everyone
    // span adds none.
    EXPECT_EQ(ids.state.mentionedUserIds(), (QStringList{QStringLiteral("u1"), QStringLiteral("u2")}));
}

TEST(MentionComposerTest, SnapshotRestoresOnlySpansThatStillFit)
{
    Composer c;
    c.type(QStringLiteral("@"));
    ASSERT_TRUE(c.state.mentionMember(QStringLiteral("@Ann"), QStringLiteral("u1")));
    c.type(c.controller.text() + QStringLiteral("and @"));
    ASSERT_TRUE(c.state.mentionMember(QStringLiteral("@Bo"), QStringLiteral("u2")));
    const MentionSnapshot saved = c.state.snapshot();
    ASSERT_EQ(saved.spans.size(), 2);

    // Editing another message replaces the text and its spans.
    ChatMessage::Fields f;
    f.content = QStringLiteral("ping @Carol now");
    f.setMentionedUserIds({QStringLiteral("u3")});
    c.state.loadFromMessage(ChatMessage(f), {user(QStringLiteral("u3"), QStringLiteral("Carol"))});
    EXPECT_EQ(c.controller.value(), ComposerValue::withCaret(QStringLiteral("ping @Carol now"), 15));
    EXPECT_EQ(c.state.spans(), (QList<MentionSpan>{member(5, 11, QStringLiteral("u3"))}));

    // Back to an unsent text that lost the second mention's blank.
    c.controller.setText(QStringLiteral("@Ann and @Box"));
    QSignalSpy changed(&c.state, &MentionComposerState::changed);
    c.state.restoreSnapshot(saved);
    EXPECT_EQ(c.state.spans(), (QList<MentionSpan>{member(0, 4, QStringLiteral("u1"))}));
    EXPECT_EQ(changed.count(), 1);
}

TEST(MentionComposerTest, EditedMessageFindsMembersByAnyOfTheirNames)
{
    Composer c;
    ChatMessage::Fields f;
    f.content = QStringLiteral("@bobby and @Dana Lee, @所有人 hi");
    f.setMentionedUserIds({QStringLiteral("u1"), QStringLiteral("u2")});
    // The everyone label is matched in Chinese here without the test choosing a language.
    f.mentionsAll = true;
    // The text uses the nickname, which is trimmed before the search. The third entry repeats u1
    // under another name and must not add a second id or disturb the first match.
    const QList<UserSummary> members{user(QStringLiteral("u1"), QStringLiteral("Bob"), QStringLiteral(" bobby ")),
                                     user(QStringLiteral("u2"), QStringLiteral("Dana Lee")),
                                     user(QStringLiteral("u1"), QStringLiteral("Other"))};
    c.state.loadFromMessage(ChatMessage(f), members);
    EXPECT_EQ(c.state.spans(), (QList<MentionSpan>{member(0, 6, QStringLiteral("u1")),
                                                   member(11, 20, QStringLiteral("u2")), everyone(22, 26)}));
    EXPECT_EQ(c.state.mentionedUserIds(), (QStringList{QStringLiteral("u1"), QStringLiteral("u2")}));
    EXPECT_TRUE(c.state.mentionsAll());
    EXPECT_FALSE(c.state.activeQuery().has_value());
}

TEST(MentionComposerTest, InputMethodCompositionNeverCutsOrDuplicates)
{
    Composer c;
    c.type(QStringLiteral("x @"));
    ASSERT_TRUE(c.state.mentionMember(QStringLiteral("@小明"), QStringLiteral("u1")));
    // The text is «x @小明 »; pinyin composes in front of the mention, then
    // after it, and each composition commits to characters.
    struct Step {
        QString text;
        int caret;
        int composingStart;
        int composingEnd;
        qint64 spanStart;
    };
    const QList<Step> steps{
        {QStringLiteral("xn @小明 "), 2, 1, 2, 3},     {QStringLiteral("xni @小明 "), 3, 1, 3, 4},
        {QStringLiteral("x你 @小明 "), 2, -1, -1, 3},  {QStringLiteral("x你 @小明 h"), 7, 6, 7, 3},
        {QStringLiteral("x你 @小明 hao"), 9, 6, 9, 3}, {QStringLiteral("x你 @小明 好"), 7, -1, -1, 3},
    };
    for (const Step& s : steps) {
        // Text, caret and composing range are put together first and written as one value, so the
        // state never sees a text with the range of the step before.
        ComposerValue value = ComposerValue::withCaret(s.text, s.caret);
        value.composingStart = s.composingStart;
        value.composingEnd = s.composingEnd;
        c.controller.setValue(value);
        EXPECT_EQ(c.controller.value(), value);  // the state never rewrites what the input method wrote
        EXPECT_EQ(c.state.spans(), (QList<MentionSpan>{member(s.spanStart, s.spanStart + 3, QStringLiteral("u1"))}))
            << s.text.toStdString();
    }
    EXPECT_EQ(c.controller.text(), QStringLiteral("x你 @小明 好"));
    EXPECT_EQ(c.state.mentionedUserIds(), QStringList{QStringLiteral("u1")});
}

// Uses the controller without a composer state, so the spans are set by hand. Setting equal spans
// again must not signal.
TEST(MentionTextControllerTest, StyledTextCutsAtSpansAndTheComposingRange)
{
    MentionTextController controller;
    QSignalSpy spansChanged(&controller, &MentionTextController::mentionSpansChanged);
    ComposerValue value = ComposerValue::withCaret(QStringLiteral("@Bob hi"), 7);
    controller.setValue(value);
    controller.setMentionSpans({member(0, 4, QStringLiteral("u1"))});
    controller.setMentionSpans({member(0, 4, QStringLiteral("u1"))});
    EXPECT_EQ(spansChanged.count(), 1);

    QTextCharFormat base;
    base.setFontPointSize(14);
    struct Piece {
        QString text;
        bool mention;
        bool underline;
    };
    // A piece counts as a mention by its weight of 600, and its colour is then checked against the
    // accent of the theme. The size of 14 shows that the base format survives in each piece.
    const auto pieces = [&](bool withComposing, bool dark) {
        QList<Piece> out;
        for (const StyledTextSegment& s : controller.buildStyledText(base, withComposing, dark)) {
            EXPECT_EQ(s.format.fontPointSize(), 14);
            const bool mention = s.format.fontWeight() == 600;
            if (mention) {
                EXPECT_EQ(s.format.foreground().color(), MentionTextController::mentionAccent(dark));
            }
            out << Piece{s.text, mention, s.format.fontUnderline()};
        }
        return out;
    };
    const auto same = [](const QList<Piece>& a, const QList<Piece>& b) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (a[i].text != b[i].text || a[i].mention != b[i].mention || a[i].underline != b[i].underline)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(
        same(pieces(false, true), {{QStringLiteral("@Bob"), true, false}, {QStringLiteral(" hi"), false, false}}));

    // The range 1 to 3 lies inside the mention 0 to 4, so "@Bob" is cut into "@", "Bo" and "b".
    // All three keep the mention style and the middle one is underlined as well.
    value.composingStart = 1;
    value.composingEnd = 3;
    controller.setValue(value);
    const QList<Piece> composing{{QStringLiteral("@"), true, false},
                                 {QStringLiteral("Bo"), true, true},
                                 {QStringLiteral("b"), true, false},
                                 {QStringLiteral(" hi"), false, false}};
    EXPECT_TRUE(same(pieces(true, false), composing));
    // The composing range is still set in the value; the flag alone decides whether it cuts the
    // text.
    EXPECT_TRUE(
        same(pieces(false, false), {{QStringLiteral("@Bob"), true, false}, {QStringLiteral(" hi"), false, false}}));
    EXPECT_EQ(MentionTextController::mentionAccent(true), QColor(QStringLiteral("#4D9DFF")));
    EXPECT_EQ(MentionTextController::mentionAccent(false), QColor(QStringLiteral("#177EFE")));

    // A span the text no longer holds leaves the plain text.
    controller.setMentionSpans({member(3, 12, QStringLiteral("u1"))});
    EXPECT_TRUE(same(pieces(true, false), {{QStringLiteral("@Bob hi"), false, false}}));
}

// The remark never enters the label. The trimmed display name comes first, the nickname stands in
// when that is empty, and a deleted account gets the general label.
TEST(MentionLabelTest, LabelIsTheUsersOwnName)
{
    UserSummary::Fields withRemark;
    withRemark.id = QStringLiteral("u1");
    withRemark.displayName = QStringLiteral("  Alice ");
    withRemark.remark = QStringLiteral("My sister");
    EXPECT_EQ(mentionLabelFor(UserSummary(withRemark)), QStringLiteral("@Alice"));
    EXPECT_EQ(mentionLabelFor(user(QStringLiteral("u2"), QString(), QStringLiteral(" bo "))), QStringLiteral("@bo"));
    UserSummary::Fields deleted;
    deleted.id = QStringLiteral("u3");
    deleted.deleted = true;
    EXPECT_EQ(mentionLabelFor(UserSummary(deleted)), QStringLiteral("@") + deletedAccountLabel());
}

}  // namespace
}  // namespace quillo
