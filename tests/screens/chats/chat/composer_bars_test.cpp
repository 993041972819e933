/*
 * Checks the composer's reply and edit bars first as plain functions, then as live widgets. The
 * table test feeds quoted messages to replyBarSnippet and replyBarLead and compares the text in
 * both languages and the picture or icon that leads the bar. The widget tests build real bars,
 * switch the app language under them, click their close buttons and swap the quoted message, then
 * paint them in both themes and languages. Language and theme are app-wide state, so the fixture
 * sets them before each widget test.
 */
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/app_state.h"
#include "lib/media/views/attachment_thumbnail_image.h"
#include "lib/models/message_kinds.h"
#include "lib/screens/chats/chat/chat_symbols.h"
#include "lib/screens/chats/chat/edit_message_bar.h"
#include "lib/screens/chats/chat/reply_bar.h"
#include "tests/support/screen_support.h"

#include <QDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quillo {
namespace {

// The host comes from gifProviderHost(), so the link follows the host that the library names. A
// literal host here could drift from it, and the GIF rows would then test an ordinary link.
QString gifLink()
{
    return QStringLiteral("https://media.") + gifProviderHost() + QStringLiteral("/a/b.gif");
}

// Leaving an optional argument out keeps that field unset, while passing QString() sets it to an
// empty string. The "image with nothing to show" row relies on this: its attachment id is present
// but empty, and the expected lead is None.
ChatMessage replied(const QString& type, const QString& content, std::optional<QString> attachmentId = std::nullopt,
                    std::optional<QString> mediaUrl = std::nullopt, std::optional<QString> fileName = std::nullopt)
{
    ChatMessage::Fields f;
    f.id = QStringLiteral("m1");
    f.type = type;
    f.content = content;
    f.setAttachmentId(std::move(attachmentId));
    f.setMediaUrl(std::move(mediaUrl));
    f.setFileName(std::move(fileName));
    return ChatMessage(f);
}

// Writes the app-wide locale notifier, so the change reaches widgets that already exist and lasts
// until the next call.
void useLanguage(const char* code)
{
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(code)));
}

TEST(ReplyBarRulesTest, SnippetAndLeadByMessageKind)
{
    using Kind = ReplyBarLead::Kind;
    using Icon = ReplyBarLead::Icon;
    // The icon is compared only when the kind is not None, and the url only for a Thumbnail. In
    // other rows these columns are fillers: the video row carries a media URL yet lists no url,
    // and that mismatch is never tested.
    struct Case {
        const char* name;
        std::optional<ChatMessage> message;
        QString content;
        QString english;
        QString chinese;
        Kind kind;
        Icon icon;
        std::optional<QString> url;
    };
    const QString pic = QStringLiteral("https://cdn.example.com/p.jpg");
    // The rows fix which source wins. A sticker shows its label even with the caption "lol", but
    // an image shows "beach" and falls back to the Photo label only without a caption. A GIF with
    // no media URL takes its content as the thumbnail url. Lowercase "image" is not the IMAGE
    // kind, so with empty content it reads as a deleted message.
    const QList<Case> cases{
        {"no message", std::nullopt, QStringLiteral("as given"), QStringLiteral("as given"), QStringLiteral("as given"),
         Kind::None, Icon::Picture, std::nullopt},
        {"deleted text", replied(QStringLiteral("TEXT"), QString()), QString(), QStringLiteral("Message deleted"),
         QStringLiteral("消息已删除"), Kind::None, Icon::Picture, std::nullopt},
        {"text", replied(QStringLiteral("TEXT"), QStringLiteral("hi")), QStringLiteral("hi"), QStringLiteral("hi"),
         QStringLiteral("hi"), Kind::None, Icon::Picture, std::nullopt},
        {"GIF link in a text", replied(QStringLiteral("TEXT"), gifLink()), gifLink(), QStringLiteral("GIF"),
         QStringLiteral("GIF"), Kind::None, Icon::Picture, std::nullopt},
        {"sticker with a caption", replied(QStringLiteral("STICKER"), QStringLiteral("lol"), std::nullopt, pic),
         QStringLiteral("lol"), QStringLiteral("Sticker"), QStringLiteral("贴纸"), Kind::Thumbnail, Icon::Smiley, pic},
        {"image with a caption", replied(QStringLiteral("IMAGE"), QStringLiteral("beach"), QStringLiteral("a1")),
         QStringLiteral("beach"), QStringLiteral("beach"), QStringLiteral("beach"), Kind::Thumbnail, Icon::Picture,
         std::nullopt},
        {"image without a caption", replied(QStringLiteral("IMAGE"), QString(), QStringLiteral("a1")), QString(),
         QStringLiteral("Photo"), QStringLiteral("图片"), Kind::Thumbnail, Icon::Picture, std::nullopt},
        {"image with nothing to show", replied(QStringLiteral("IMAGE"), QString(), QString()), QString(),
         QStringLiteral("Photo"), QStringLiteral("图片"), Kind::None, Icon::Picture, std::nullopt},
        {"GIF without its own URL", replied(QStringLiteral("GIF"), gifLink()), gifLink(), QStringLiteral("GIF"),
         QStringLiteral("GIF"), Kind::Thumbnail, Icon::Gif, gifLink()},
        {"file without a name", replied(QStringLiteral("FILE"), QString()), QString(), QStringLiteral("File"),
         QStringLiteral("文件"), Kind::Icon, Icon::Document, std::nullopt},
        {"file with a name",
         replied(QStringLiteral("FILE"), QString(), QStringLiteral("a2"), std::nullopt, QStringLiteral("plan.pdf")),
         QString(), QStringLiteral("plan.pdf"), QStringLiteral("plan.pdf"), Kind::Icon, Icon::Document, std::nullopt},
        {"video", replied(QStringLiteral("VIDEO"), QString(), QStringLiteral("a3"), pic), QString(),
         QStringLiteral("[Video]"), QStringLiteral("[视频]"), Kind::Icon, Icon::VideoCamera, std::nullopt},
        {"voice", replied(QStringLiteral("VOICE"), QString()), QString(), QStringLiteral("[Voice]"),
         QStringLiteral("[语音]"), Kind::Icon, Icon::Microphone, std::nullopt},
        {"type case matters", replied(QStringLiteral("image"), QString(), QStringLiteral("a1")), QString(),
         QStringLiteral("Message deleted"), QStringLiteral("消息已删除"), Kind::None, Icon::Picture, std::nullopt},
    };
    for (const Case& c : cases) {
        const ReplyBarConfig config{QStringLiteral("Ann"), c.content, c.message, nullptr};
        // Both sets of texts are passed in, so this test does not depend on the app language and
        // needs no fixture.
        EXPECT_EQ(replyBarSnippet(config, AppLocalizations::english()), c.english) << c.name;
        EXPECT_EQ(replyBarSnippet(config, AppLocalizations::chinese()), c.chinese) << c.name;
        const ReplyBarLead lead = replyBarLead(c.message);
        EXPECT_EQ(lead.kind, c.kind) << c.name;
        if (lead.kind != Kind::None) {
            EXPECT_EQ(lead.icon, c.icon) << c.name;
        }
        if (lead.kind == Kind::Thumbnail) {
            EXPECT_EQ(lead.url, c.url) << c.name;
        }
    }
    // With both an attachment id and a media URL, the lead must keep the two: the id is not
    // dropped in favour of the URL, nor the reverse.
    const ReplyBarLead image = replyBarLead(replied(QStringLiteral("IMAGE"), QString(), QStringLiteral("a1"), pic));
    EXPECT_EQ(image.attachmentId, QStringLiteral("a1"));
    EXPECT_EQ(image.url, pic);  // the fallback source
}

// The constructor puts language and theme into a known state, because a test that ran before may
// have changed either. The destructor sets English again for tests outside this fixture.
class ComposerBarsTest : public ::testing::Test {
protected:
    ComposerBarsTest()
    {
        useLanguage("en");
        applyAppTheme(Brightness::Light);
    }
    ~ComposerBarsTest() override { useLanguage("en"); }
};

TEST_F(ComposerBarsTest, BarsFollowTheLanguageAndOnlyReportClose)
{
    // The counters are declared before the bars, whose callbacks hold references to them, so they
    // outlive the bars.
    int replyCancels = 0;
    int editCancels = 0;
    ReplyBar reply({QStringLiteral("You"), QStringLiteral("see you"), std::nullopt, [&] { ++replyCancels; }});
    EditMessageBar edit(QStringLiteral("first draft"), [&] { ++editCancels; });
    // The width is fixed at 600 so that the close button's place can be worked out; the height is
    // the one each bar asks for.
    reply.resize(600, reply.sizeHint().height());
    edit.resize(600, edit.sizeHint().height());
    reply.show();
    edit.show();
    EXPECT_EQ(reply.title(), QStringLiteral("Replying to You"));
    EXPECT_EQ(edit.title(), QStringLiteral("Edit message"));
    EXPECT_EQ(edit.height(), 45);  // 44 and the divider
    // The button sits at the right end, 600 - 40 = 560, and starts at y = 1 under the divider, so
    // it ends at 1 + 44 = 45, the full height of the bar.
    EXPECT_EQ(edit.closeButton()->geometry(), QRect(560, 1, 40, 44));
    EXPECT_FALSE(edit.closeButton()->toolTip().isEmpty());

    // The edit bar gets no call after this switch, so its Chinese title below proves that it
    // follows the notifier by itself. The reply bar is given a new config, since the name in it is
    // the caller's text.
    useLanguage("zh");
    reply.setConfig(
        {QStringLiteral("你"), QString(), replied(QStringLiteral("TEXT"), QString()), [&] { ++replyCancels; }});
    EXPECT_EQ(reply.title(), QStringLiteral("回复 你"));
    EXPECT_EQ(reply.snippet(), QStringLiteral("消息已删除"));
    EXPECT_EQ(edit.title(), QStringLiteral("编辑消息"));

    // The new config brought a new callback, so this click also shows that setConfig leaves the
    // close button working. One click must give exactly one report.
    QTest::mouseClick(reply.closeButton(), Qt::LeftButton);
    QTest::mouseClick(edit.closeButton(), Qt::LeftButton);
    EXPECT_EQ(replyCancels, 1);
    EXPECT_EQ(editCancels, 1);
    EXPECT_EQ(reply.title(), QStringLiteral("回复 你"));  // the bar decides nothing itself

    reply.setConfig(
        {QStringLiteral("Ann"), QString(), replied(QStringLiteral("IMAGE"), QString(), QStringLiteral("a1")), nullptr});
    // An assertion that stops the test, because the next line dereferences the pointer.
    ASSERT_NE(reply.thumbnail(), nullptr);
    EXPECT_EQ(reply.thumbnail()->size(), QSize(32, 32));
    reply.setConfig(
        {QStringLiteral("Ann"), QStringLiteral("hi"), replied(QStringLiteral("TEXT"), QStringLiteral("hi")), nullptr});
    // A text message has no lead, so the thumbnail of the previous config must be gone and not
    // left beside the new snippet.
    EXPECT_EQ(reply.thumbnail(), nullptr);
}

TEST_F(ComposerBarsTest, Screenshots)
{
    const QString folder = testing::screenshotFolder();
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        // Two themes by two languages give four pictures. Both settings are applied before the
        // widgets are built.
        for (const char* language : {"en", "zh"}) {
            applyAppTheme(brightness);
            useLanguage(language);
            // Read after useLanguage, so that pick returns the text of this round's language.
            const AppLocalizations texts = appTextsOf();
            // The sheet lives on the stack and owns the bars, so each round destroys its own
            // widgets before the next one changes the theme.
            QWidget sheet;
            sheet.resize(1280, 720);
            sheet.setAutoFillBackground(true);
            auto* column = new QVBoxLayout(&sheet);
            column->setSpacing(8);
            const QString you = texts.pick("你", "You");
            column->addWidget(new ReplyBar({you, texts.pick("明天见！", "See you tomorrow!"),
                                            replied(QStringLiteral("TEXT"), QStringLiteral("x")), nullptr},
                                           &sheet));
            column->addWidget(new ReplyBar(
                {QStringLiteral("Ann Lee"), QString(), replied(QStringLiteral("FILE"), QString()), nullptr}, &sheet));
            column->addWidget(new ReplyBar(
                {QStringLiteral("Ann Lee"), QString(), replied(QStringLiteral("VOICE"), QString()), nullptr}, &sheet));
            // Five characters repeated 60 times make a 300-character snippet, which shows how the
            // bar copes with a very long line.
            column->addWidget(new ReplyBar(
                {QStringLiteral("Ann Lee"), QString(QStringLiteral("long ")).repeated(60), std::nullopt, nullptr},
                &sheet));
            column->addWidget(new EditMessageBar(texts.pick("我们八点在门口见面", "Let's meet at the door at eight"),
                                                 nullptr, &sheet));
            // The stretch takes the spare height, so the bars are not pulled apart to fill 720
            // pixels.
            column->addStretch();
            sheet.show();
            const QString name =
                QStringLiteral("composer_bars_%1_%2.png")
                    .arg(brightness == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light"),
                         QString::fromLatin1(language));
            // save returns false when the file cannot be written, so an unusable folder fails the
            // test here.
            ASSERT_TRUE(sheet.grab().save(QDir(folder).filePath(name)));
        }
    }
    applyAppTheme(Brightness::Light);
}

}  // namespace
}  // namespace quillo
