/*
 * Drives a PinnedMessagesBar with simulated clicks and checks what it shows and which action runs.
 * A bar takes a message list, a tap action and an unpin action, and either action may be null;
 * setConfig() replaces all three while the bar is alive. The title and snippet follow the current
 * place, which a tap moves on after its action has run. Language and theme are app-wide state, so
 * the fixture sets both before each test and puts English back afterwards. The last test saves the
 * bars as images in both themes and languages.
 */
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/app_state.h"
#include "lib/screens/chats/chat/chat_symbols.h"
#include "lib/screens/chats/chat/pinned_messages_bar.h"
#include "tests/support/screen_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quillo {
namespace {

ChatMessage pinned(const QString& id, const QString& content, const QString& type = QStringLiteral("TEXT"))
{
    ChatMessage::Fields f;
    f.id = id;
    f.type = type;
    f.content = content;
    return ChatMessage(f);
}

// The third message has no text and is an image, so its line is the type's word, "Photo". Each
// call builds new messages with the same ids, which lets a test hand over an equal list that is
// not the same objects.
QList<ChatMessage> threePinned()
{
    return {pinned(QStringLiteral("a"), QStringLiteral("first")), pinned(QStringLiteral("b"), QStringLiteral("second")),
            pinned(QStringLiteral("c"), QString(), QStringLiteral("IMAGE"))};
}

// Sets the app-wide locale. Bars that already exist follow it, so a test may switch language after
// building one.
void useLanguage(const char* code)
{
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(code)));
}

class PinnedMessagesBarTest : public ::testing::Test {
protected:
    PinnedMessagesBarTest()
    {
        useLanguage("en");
        applyAppTheme(Brightness::Light);
    }
    ~PinnedMessagesBarTest() override { useLanguage("en"); }

    // A tap on the bar's text, away from the Unpin button.
    static void tapBar(PinnedMessagesBar& bar) { QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(80, 10)); }
};

TEST_F(PinnedMessagesBarTest, EachTapRunsTheActionWithTheShownMessageThenStepsOn)
{
    QStringList tapped;
    QStringList titlesAtTap;
    // The tap action has to read the bar it is itself passed to. The pointer is filled in right
    // after construction and before the first click, so the action finds it set.
    PinnedMessagesBar* barPtr = nullptr;
    PinnedMessagesBar bar({threePinned(),
                           [&](const ChatMessage& m) {
                               tapped << m->id;
                               titlesAtTap << barPtr->title();  // still the message tapped
                           },
                           nullptr});
    barPtr = &bar;
    bar.resize(600, bar.height());
    bar.show();
    EXPECT_EQ(bar.title(), QStringLiteral("Pinned messages (1/3)"));
    EXPECT_EQ(bar.snippet(), QStringLiteral("first"));
    // Entry i is what the bar shows after tap i: the first tap leads to place 2, and the third
    // wraps back to place 1.
    const QStringList titles{QStringLiteral("Pinned messages (2/3)"), QStringLiteral("Pinned messages (3/3)"),
                             QStringLiteral("Pinned messages (1/3)")};
    const QStringList snippets{QStringLiteral("second"), QStringLiteral("Photo"), QStringLiteral("first")};
    for (int i = 0; i < 3; ++i) {
        tapBar(bar);
        EXPECT_EQ(bar.title(), titles[i]) << i;
        EXPECT_EQ(bar.snippet(), snippets[i]) << i;
    }
    EXPECT_EQ(tapped, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    // Read inside the action, the titles lag one place behind those read after the tap. A bar that
    // stepped before running the action would report "(2/3)" first.
    EXPECT_EQ(titlesAtTap,
              (QStringList{QStringLiteral("Pinned messages (1/3)"), QStringLiteral("Pinned messages (2/3)"),
                           QStringLiteral("Pinned messages (3/3)")}));
    EXPECT_EQ(bar.unpinButton(), nullptr);  // no unpin action, no button

    // Three taps have brought the bar back to place 1, and changing the language rewrites the
    // title without moving it.
    useLanguage("zh");
    EXPECT_EQ(bar.title(), QStringLiteral("置顶消息 (1/3)"));
}

TEST_F(PinnedMessagesBarTest, RebuildsKeepThePlaceOnlyForTheSameList)
{
    // One counter serves every configuration below, so it also shows that setConfig() runs no tap
    // action.
    int taps = 0;
    PinnedMessagesBar bar({threePinned(), [&](const ChatMessage&) { ++taps; }, nullptr});
    bar.resize(600, bar.height());
    bar.show();
    tapBar(bar);
    tapBar(bar);
    ASSERT_EQ(bar.title(), QStringLiteral("Pinned messages (3/3)"));

    bar.setConfig({threePinned(), [&](const ChatMessage&) { ++taps; }, nullptr});  // the same ids
    EXPECT_EQ(bar.title(), QStringLiteral("Pinned messages (3/3)"));

    // The third is unpinned: never a place above n.
    bar.setConfig({threePinned().mid(0, 2), [&](const ChatMessage&) { ++taps; }, nullptr});
    // The bar stood at place 3 and now has two messages, so it starts over at the first instead of
    // showing "(3/2)".
    EXPECT_EQ(bar.title(), QStringLiteral("Pinned messages (1/2)"));
    EXPECT_EQ(bar.snippet(), QStringLiteral("first"));

    // One message: no counter, and a tap keeps it.
    bar.setConfig({threePinned().mid(1, 1), [&](const ChatMessage&) { ++taps; }, nullptr});
    tapBar(bar);
    EXPECT_EQ(bar.title(), QStringLiteral("Pinned messages"));
    EXPECT_EQ(bar.snippet(), QStringLiteral("second"));
    // Two taps on the full list and one on the single message.
    EXPECT_EQ(taps, 3);

    // None: the bar takes no room and a tap runs nothing.
    bar.setConfig({{}, [&](const ChatMessage&) { ++taps; }, nullptr});
    EXPECT_EQ(bar.height(), 0);
    // With no position given, QTest clicks the widget's centre; the point tapBar() uses would lie
    // outside a bar of height 0.
    QTest::mouseClick(&bar, Qt::LeftButton);
    EXPECT_EQ(taps, 3);
}

TEST_F(PinnedMessagesBarTest, UnpinRunsOnlyTheUnpinActionWithTheShownMessage)
{
    QStringList tapped;
    QStringList unpinned;
    PinnedMessagesBar bar({threePinned(), [&](const ChatMessage& m) { tapped << m->id; },
                           [&](const ChatMessage& m) { unpinned << m->id; }});
    bar.resize(600, bar.height());
    bar.show();
    // Steps to b first, so an Unpin button tied to the first message would give itself away.
    tapBar(bar);
    ASSERT_NE(bar.unpinButton(), nullptr);
    EXPECT_EQ(bar.unpinButton()->toolTip(), QStringLiteral("Unpin"));
    // QRect::right() is left + width - 1, so in a bar 600 wide a button flush with the edge has
    // its right at 599.
    EXPECT_EQ(bar.unpinButton()->geometry().right(), bar.width() - 1);
    QTest::mouseClick(bar.unpinButton(), Qt::LeftButton);
    EXPECT_EQ(unpinned, QStringList{QStringLiteral("b")});
    EXPECT_EQ(tapped, QStringList{QStringLiteral("a")});
    EXPECT_EQ(bar.title(), QStringLiteral("Pinned messages (2/3)"));  // Unpin does not step

    useLanguage("zh");
    EXPECT_EQ(bar.unpinButton()->toolTip(), QStringLiteral("取消置顶"));
}

TEST_F(PinnedMessagesBarTest, TheLineTakesAtMostTwoLines)
{
    // The phrase is 19 characters long, so these are 152 and 760 characters: one that needs a
    // second line at width 400, and one that would need many more.
    const QString longText = QString(QStringLiteral("a long pinned line ")).repeated(8);
    const QString longerText = QString(QStringLiteral("a long pinned line ")).repeated(40);
    // Measures each text in a fresh bar. The width is set before the height is read, because the
    // number of lines depends on it.
    auto heightFor = [](const QString& text) {
        PinnedMessagesBar bar({{pinned(QStringLiteral("a"), text)}, nullptr, nullptr});
        bar.resize(400, bar.height());
        return bar.height();
    };
    const int one = heightFor(QStringLiteral("short"));
    const int two = heightFor(longText);
    EXPECT_GT(two, one);
    // Five times the text gives the same height, which is the two-line limit at work.
    EXPECT_EQ(heightFor(longerText), two);
}

TEST_F(PinnedMessagesBarTest, Screenshots)
{
    const QString folder = testing::screenshotFolder();
    // Four images in all. The sheet and its bars are built inside the loop, after the theme and
    // language of that pass are set.
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        for (const char* language : {"en", "zh"}) {
            applyAppTheme(brightness);
            useLanguage(language);
            const AppLocalizations texts = appTextsOf();
            // Lives on the stack and is the parent of the bars made with new below, so each pass
            // deletes its own bars.
            QWidget sheet;
            sheet.resize(1280, 720);
            sheet.setAutoFillBackground(true);
            auto* column = new QVBoxLayout(&sheet);
            column->setSpacing(8);
            // The three bars cover different shapes: one message with Unpin and no counter,
            // several messages without Unpin, and an overlong text with both a counter and Unpin.
            column->addWidget(new PinnedMessagesBar(
                {{pinned(QStringLiteral("a"), texts.pick("周五下午三点开会", "Meeting on Friday at 3 pm"))},
                 nullptr,
                 [](const ChatMessage&) {}},
                &sheet));
            auto* several = new PinnedMessagesBar({threePinned(), [](const ChatMessage&) {}, nullptr}, &sheet);
            column->addWidget(several);
            column->addWidget(new PinnedMessagesBar(
                {{pinned(QStringLiteral("a"), texts.pick("很长的置顶消息，", "A long pinned message, ").repeated(12)),
                  pinned(QStringLiteral("b"), QString(), QStringLiteral("FILE"))},
                 [](const ChatMessage&) {},
                 [](const ChatMessage&) {}},
                &sheet));
            column->addStretch();
            sheet.show();
            QCoreApplication::processEvents();  // the layout settles the heights at the sheet's width
            QTest::mouseClick(several, Qt::LeftButton, {}, QPoint(80, 10));  // the second of three
            // For the dark theme and Chinese this gives pinned_messages_bar_dark_zh.png, so no
            // pass overwrites another's image.
            const QString name =
                QStringLiteral("pinned_messages_bar_%1_%2.png")
                    .arg(brightness == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light"),
                         QString::fromLatin1(language));
            ASSERT_TRUE(sheet.grab().save(QDir(folder).filePath(name)));
        }
    }
    applyAppTheme(Brightness::Light);
}

}  // namespace
}  // namespace quillo
