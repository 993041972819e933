// The reaction emoji tables and what the reactions sheet shows.
#include "lib/screens/chats/chat/reactions_model.h"

#include <gtest/gtest.h>

using namespace quillo;

namespace {

const QString kThumb = QString::fromUtf16(u"\U0001F44D");
const QString kLaugh = QString::fromUtf16(u"\U0001F602");

// Here the time has to be passed explicitly, std::nullopt included, because the row order depends
// on it.
ReactionDetail reactor(const QString& emoji, const QString& name, std::optional<QDateTime> at)
{
    ReactionDetail r;
    r.emoji = emoji;
    r.user.displayName = name;
    r.reactedAt = at;
    return r;
}

TEST(ReactionEmojiTablesTest, HoldTheGivenEmojiWithTheVariationSelectorOnlyWhereMarked)
{
    const QStringList quick = quickReactionEmojis();
    ASSERT_EQ(quick.size(), 6);
    EXPECT_EQ(quick.at(1), QString::fromUtf16(u"\u2764\uFE0F"));
    // Index 1 is the heart, checked above with its selector; the other five must not contain one.
    // A stray selector is invisible in most editors but makes the strings unequal.
    for (int i : {0, 2, 3, 4, 5})
        EXPECT_FALSE(quick.at(i).contains(QChar(0xFE0F))) << i;

    // marked lists the emoji of a category that carry the selector, in table order; an empty list
    // means that none may.
    struct Expected {
        const char* title;
        int count;
        QStringList marked;
    };
    const QList<Expected> expected{
        {"Smileys & people", 50, {}},
        {"Gestures & body",
         29,
         {QString::fromUtf16(u"\u270C\uFE0F"), QString::fromUtf16(u"\u261D\uFE0F"),
          QString::fromUtf16(u"\U0001F590\uFE0F"), QString::fromUtf16(u"\u270D\uFE0F")}},
        {"Hearts & symbols", 30, {QString::fromUtf16(u"\u2764\uFE0F"), QString::fromUtf16(u"\u2763\uFE0F")}},
        {"Objects & nature", 30, {QString::fromUtf16(u"\u2600\uFE0F"), QString::fromUtf16(u"\u2744\uFE0F")}},
    };
    const QList<ReactionEmojiCategory>& categories = reactionEmojiCategories();
    // The loop below reads both lists by the same index, so their sizes must agree before it
    // starts.
    ASSERT_EQ(categories.size(), expected.size());
    for (qsizetype i = 0; i < categories.size(); ++i) {
        EXPECT_EQ(categories.at(i).title, QString::fromUtf8(expected.at(i).title));
        EXPECT_EQ(categories.at(i).emojis.size(), expected.at(i).count) << expected.at(i).title;
        QStringList marked;
        for (const QString& e : categories.at(i).emojis) {
            // Collecting the marked emoji and comparing whole lists catches a missing selector, an
            // extra one and a changed order alike. The selector must also be the last unit of its
            // string.
            if (e.contains(QChar(0xFE0F))) {
                EXPECT_TRUE(e.endsWith(QChar(0xFE0F)));
                marked.append(e);
            }
        }
        EXPECT_EQ(marked, expected.at(i).marked) << expected.at(i).title;
    }
    const QStringList& smileys = categories.at(0).emojis;
    // Index 49 is the last of the 50 smileys. The repeat is part of the table, so code that looks
    // up a cell by emoji can find two.
    EXPECT_EQ(smileys.at(12), smileys.at(49)) << "the halo face stands twice";
    EXPECT_EQ(smileys.first(), QString::fromUtf16(u"\U0001F600"));
    EXPECT_EQ(categories.at(3).emojis.last(), QString::fromUtf16(u"\U0001F30A"));
}

TEST(ReactionsSheetModelTest, TabsByReactorCountTheStartingTabAndTheRowOrder)
{
    // A fixed time passed to shownRows() keeps the order independent of the real clock.
    const QDateTime now(QDate(2027, 1, 1), QTime(12, 0));
    const QList<ReactionDetail> reactors{reactor(kLaugh, QStringLiteral("early"), now.addSecs(-300)),
                                         reactor(kThumb, QStringLiteral("later"), now.addSecs(-60)),
                                         reactor(kThumb, QStringLiteral("no time"), std::nullopt)};
    // The total of 5 is deliberately not the 3 reactors, to show that it is taken as given and not
    // recounted.
    ReactionsSheetModel sheet(reactors, kLaugh, 5);
    EXPECT_EQ(sheet.tabs(), (QList<ReactionTab>{{kThumb, 2}, {kLaugh, 1}}));
    EXPECT_EQ(sheet.total(), 5);
    EXPECT_EQ(sheet.selectedEmoji(), kLaugh);
    EXPECT_EQ(sheet.shownRows(now).size(), 1);

    // An empty string selects All. The undated row counts as 12:00, ahead of 11:59 and 11:55.
    sheet.select(QString());
    QStringList names;
    for (const ReactionDetail& r : sheet.shownRows(now))
        names.append(*r.user.displayName);
    EXPECT_EQ(names, (QStringList{"no time", "later", "early"})) << "newest first, no time counts as now";
    // select() keeps an emoji that nobody has and shows no rows, whereas the constructor falls
    // back to All for the same kind of value.
    sheet.select(QStringLiteral("x"));
    EXPECT_TRUE(sheet.shownRows(now).isEmpty());

    EXPECT_EQ(ReactionsSheetModel(reactors, QString::fromUtf16(u"\U0001F62E"), 3).selectedEmoji(), QString())
        << "an emoji nobody has opens All";
    EXPECT_EQ(ReactionsSheetModel(reactors, std::nullopt, 3).selectedEmoji(), QString());
}

// The message's own counts win when they add up to something: 2 + 1 gives 3 and the 7 is ignored.
// A sum of zero, from a zero count or from no reactions at all, gives the number of reactors
// passed in.
TEST(ReactionsSheetModelTest, TheTotalFallsBackToTheReactorsWhenTheCountsSumToNothing)
{
    ChatMessage::Fields f;
    f.setReactions({{kThumb, 2, false}, {kLaugh, 1, true}});
    EXPECT_EQ(reactionsSheetTotal(ChatMessage(f), 7), 3);
    f.setReactions({{kThumb, 0, false}});
    EXPECT_EQ(reactionsSheetTotal(ChatMessage(f), 2), 2);
    f.setReactions({});
    EXPECT_EQ(reactionsSheetTotal(ChatMessage(f), 4), 4);
}

// Pins the order of precedence: deletion first, then display name, then nickname, then
// \"Unknown\". An empty display name is passed over in favour of the nickname, but an empty
// nickname is shown as it is.
TEST(ReactionsSheetModelTest, RowNames)
{
    struct Case {
        UserBriefDto user;
        QString en;
        QString zh;
    };
    UserBriefDto deleted;
    deleted.displayName = QStringLiteral("Gone");
    deleted.deletedAt = QDateTime::currentDateTime();
    UserBriefDto nicknameOnly;
    nicknameOnly.displayName = QString();
    nicknameOnly.nickname = QStringLiteral("nick");
    UserBriefDto emptyNickname;
    // Present but empty, with no display name set. That differs from the default user below, where
    // both are absent and the row says \"Unknown\".
    emptyNickname.nickname = QString();
    UserBriefDto named;
    named.displayName = QStringLiteral("Ann");
    named.nickname = QStringLiteral("ann");
    const QList<Case> cases{
        {deleted, QStringLiteral("Deleted account"), QStringLiteral("已注销用户")},
        {named, QStringLiteral("Ann"), QStringLiteral("Ann")},
        {nicknameOnly, QStringLiteral("nick"), QStringLiteral("nick")},
        {emptyNickname, QString(), QString()},
        {UserBriefDto{}, QStringLiteral("Unknown"), QStringLiteral("Unknown")},
    };
    for (const Case& c : cases) {
        ReactionDetail r;
        r.user = c.user;
        // The texts are passed in, so both languages are checked without touching the global
        // locale.
        EXPECT_EQ(ReactionsSheetModel::rowName(r, AppLocalizations::english()), c.en);
        EXPECT_EQ(ReactionsSheetModel::rowName(r, AppLocalizations::chinese()), c.zh);
    }
}

}  // namespace
