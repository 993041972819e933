// The pinned bar's place, title and line.
#include "lib/screens/chats/chat/pinned_bar_state.h"

#include <gtest/gtest.h>

using namespace quillo;

namespace {

// Content defaults to a null string and type to TEXT, so a test names just the parts it is about.
ChatMessage pinned(const QString& id, const QString& content = {}, const QString& type = QStringLiteral("TEXT"))
{
    ChatMessage::Fields f;
    f.id = id;
    f.content = content;
    f.type = type;
    return ChatMessage(std::move(f));
}

TEST(PinnedBarStateTest, TapsStepThroughThePlacesAndReportTheMessageShownBefore)
{
    const AppLocalizations en = AppLocalizations::english();
    PinnedBarState bar;
    // Three messages and four taps: the fourth tap is the one that shows the wrap from the last
    // place to the first.
    bar.setMessages({pinned("a"), pinned("b"), pinned("c")});
    QStringList titles;
    QStringList tapped;
    for (int i = 0; i < 4; ++i) {
        // The title is read before the tap, because tap() answers the message shown until then and
        // moves on. Pass 0 gives "(1/3)" with a.
        titles.append(bar.title(en));
        tapped.append((*bar.tap())->id);
    }
    EXPECT_EQ(titles, (QStringList{"Pinned messages (1/3)", "Pinned messages (2/3)", "Pinned messages (3/3)",
                                   "Pinned messages (1/3)"}));
    EXPECT_EQ(tapped, (QStringList{"a", "b", "c", "a"}));
    // Four steps from place 1 over three messages end at place 2, which is b.
    EXPECT_EQ(bar.title(AppLocalizations::chinese()), QStringLiteral("置顶消息 (2/3)"));

    // The same list again keeps the place; another one starts over.
    bar.setMessages({pinned("a"), pinned("b"), pinned("c")});
    EXPECT_EQ((*bar.current())->id, QStringLiteral("b"));
    // Moves to place 3, so the two-message list that follows arrives with a place beyond its end.
    bar.tap();
    bar.setMessages({pinned("a"), pinned("b")});
    EXPECT_EQ(bar.title(en), QStringLiteral("Pinned messages (1/2)")) << "never a place above n";
    // Both lists hold two messages and the tap stands on x. When y replaces x the length is
    // unchanged, so the restart at a shows that ids are compared, not just counts.
    bar.setMessages({pinned("a"), pinned("x")});
    bar.tap();
    bar.setMessages({pinned("a"), pinned("y")});
    EXPECT_EQ((*bar.current())->id, QStringLiteral("a")) << "another id at a place";

    bar.setMessages({pinned("only")});
    EXPECT_EQ(bar.title(en), QStringLiteral("Pinned messages"));
    EXPECT_EQ((*bar.tap())->id, QStringLiteral("only"));
    EXPECT_EQ((*bar.current())->id, QStringLiteral("only"));
    // With no messages both calls answer an empty optional, so it has to be checked before it is
    // dereferenced as above.
    bar.setMessages({});
    EXPECT_FALSE(bar.current().has_value());
    EXPECT_FALSE(bar.tap().has_value());
}

TEST(PinnedBarStateTest, TheLineFallsBackByType)
{
    struct Case {
        ChatMessage message;
        QString en;
        QString zh;
    };
    // Text is trimmed first, and text of blanks alone counts as none, so case 3 falls to its
    // type's word. VOICE has no word of its own and gets the bar's title.
    const QList<Case> cases{
        {pinned("1", QStringLiteral("  hello  ")), QStringLiteral("hello"), QStringLiteral("hello")},
        {pinned("2", QString(), QStringLiteral("IMAGE")), QStringLiteral("Photo"), QStringLiteral("图片")},
        {pinned("3", QStringLiteral("   "), QStringLiteral("FILE")), QStringLiteral("File"), QStringLiteral("文件")},
        {pinned("4", QString(), QStringLiteral("STICKER")), QStringLiteral("Sticker"), QStringLiteral("贴纸")},
        {pinned("5", QString(), QStringLiteral("GIF")), QStringLiteral("GIF"), QStringLiteral("GIF")},
        {pinned("6", QString(), QStringLiteral("VOICE")), QStringLiteral("Pinned messages"),
         QStringLiteral("置顶消息")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pinnedSnippet(c.message, AppLocalizations::english()), c.en) << c.message->id.toStdString();
        EXPECT_EQ(pinnedSnippet(c.message, AppLocalizations::chinese()), c.zh) << c.message->id.toStdString();
    }
}

}  // namespace
