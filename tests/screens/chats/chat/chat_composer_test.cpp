/*
 * Puts a chat composer in a real window, feeds it as its screen would, and checks what it shows
 * and what it reports. State goes in as a ChatComposerConfig, through the constructor or
 * setConfig(), while the typed text lives apart in a ComposerTextController that the tests and the
 * shown input both write. Key, mouse and input method events go to the child widgets, and the
 * config's callbacks count what comes back in Reports. Language, theme and animation clock are
 * process-wide, so they are set before widgets are built and reset afterwards. Geometry checks
 * lean on settle(), and animation checks on moving the manual clock by hand. The last test writes
 * pictures to a folder instead of comparing values.
 */
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/app_state.h"
#include "lib/media/views/attachment_menu.h"
#include "lib/media/views/attachment_preview_sheet.h"
#include "lib/media/views/emoji_panel.h"
#include "lib/media/views/emoji_picker.h"
#include "lib/screens/chats/chat/chat_composer.h"
#include "lib/screens/chats/chat/chat_symbols.h"
#include "lib/screens/chats/chat/composer_buttons.h"
#include "lib/screens/chats/chat/composer_text_input.h"
#include "lib/screens/chats/chat/edit_message_bar.h"
#include "lib/screens/chats/chat/mention_text_controller.h"
#include "lib/screens/chats/chat/reply_bar.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QInputMethodEvent>
#include <QListView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace quillo {
namespace {

// Lets every level of layout catch up with a changed height.
void settle()
{
    // Handling a layout request at one level can post another for the level above, so a single
    // pass may leave outer widgets at their old size. The count is a fixed number of rounds, not a
    // wait for some condition; a deeper nesting of layouts may need more.
    for (int i = 0; i < 4; ++i) {
        // With a null receiver the pending layout requests of all objects are delivered, not just
        // those of one window.
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
    }
}

// Sets the notifier the whole application reads, so composers already on screen are expected to
// change their texts without a new config. Several tests switch the language after shown() for
// just that reason.
void useLanguage(const char* code)
{
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(code)));
}

// Without a remark the peer goes by the display name, "Ann Lee"; with one, the remark takes its
// place in the reply title. The id "u-ann" is what a message's senderId has to equal to count as
// the peer's.
DirectConversation chatWithAnn(std::optional<QString> remark = std::nullopt)
{
    UserSummary::Fields peer;
    peer.id = QStringLiteral("u-ann");
    peer.displayName = QStringLiteral("Ann Lee");
    peer.remark = std::move(remark);
    DirectConversation::Fields chat;
    chat.id = QStringLiteral("c1");
    chat.peer = UserSummary(peer);
    return DirectConversation(chat);
}

// The id is built from the sender, so two messages of one sender share an id, such as "m-u-ann".
// isMine is set independently of senderId, which lets a test make the two disagree.
ChatMessage message(const QString& senderId, const QString& content, bool isMine = false)
{
    ChatMessage::Fields f;
    f.id = QStringLiteral("m-") + senderId;
    f.senderId = senderId;
    f.content = content;
    f.isMine = isMine;
    return ChatMessage(f);
}

// What the composer reported.
struct Reports {
    // Counts run on through a whole test, over all the composers it builds, so the expected
    // numbers are totals and not the result of the last click.
    int unblock = 0;
    int send = 0;
    int submitEdit = 0;
    int cancelEdit = 0;
    int cancelReply = 0;
    int removeStaged = 0;
    int toggleEmoji = 0;
    int toggleAttachments = 0;
    int inputTaps = 0;
    int holdStarts = 0;
    int holdCancels = 0;
    // Holds the full text after each change, not the key typed: a space and then "o" are recorded
    // as " " and " o".
    QStringList textChanges;
    QStringList emoji;
    QList<AttachmentMenuItem> entries;
};

// Owns what the composers point at: the controller by address, and the reports through callbacks
// that capture the fixture. Composers are locals of the test body, so they are gone before these
// members are destroyed.
class ChatComposerTest : public ::testing::Test {
protected:
    // The clock member has its initialiser run before this body, so it can be installed here,
    // ahead of the first widget a test builds.
    ChatComposerTest()
    {
        useLanguage("en");
        applyAppTheme(Brightness::Light);
        setAppAnimationClock(clock);
    }
    // A test may end in Chinese, and the tests share one process, so the settings go back to
    // English and light here. The manual clock is withdrawn before the fixture lets go of it.
    ~ChatComposerTest() override
    {
        setAppAnimationClock(nullptr);
        useLanguage("en");
        applyAppTheme(Brightness::Light);
    }

    // Gives an idle direct chat with the callbacks below wired to reports. It comes back by value,
    // so a test changes its own copy and passes it to shown() or setConfig(); the lambdas capture
    // this fixture, so a copy must not be used after it.
    ChatComposerConfig config()
    {
        ChatComposerConfig c;
        c.conversation = chatWithAnn();
        c.myUserId = QStringLiteral("u-me");
        // Composers built from this config in one test share this controller and therefore its
        // text. A test that needs a separate text has to put in a controller of its own.
        c.textController = &controller;
        c.onUnblock = [this] { ++reports.unblock; };
        c.onSend = [this] { ++reports.send; };
        c.onSubmitEdit = [this] { ++reports.submitEdit; };
        c.onCancelEdit = [this] { ++reports.cancelEdit; };
        c.onCancelReply = [this] { ++reports.cancelReply; };
        c.onRemoveStaged = [this] { ++reports.removeStaged; };
        c.onToggleEmoji = [this] { ++reports.toggleEmoji; };
        c.onToggleAttachments = [this] { ++reports.toggleAttachments; };
        c.onInputTap = [this] { ++reports.inputTaps; };
        c.onTextChanged = [this](const QString& text) { reports.textChanges << text; };
        c.onEmojiPicked = [this](const QString& e) { reports.emoji << e; };
        c.onAttachmentEntry = [this](AttachmentMenuItem item) { reports.entries << item; };
        c.hold.onHoldStart = [this](QPointF) { ++reports.holdStarts; };
        c.hold.onHoldCancel = [this] { ++reports.holdCancels; };
        return c;
    }

    // A composer at the foot of a window of the chat's width, where its
    // height follows its content.
    struct Shown {
        // Owns the composer too, as its parent widget. The raw pointer below is valid as long as
        // the window lives, and it survives a move of this struct because the widgets themselves
        // stay where they are on the heap.
        std::unique_ptr<QWidget> window;
        ChatComposer* composer = nullptr;
        ChatComposer* operator->() const { return composer; }
        ChatComposer* get() const { return composer; }
    };
    // Takes the config by value and moves it into the composer, so later changes to the caller's
    // copy have no effect until setConfig() is called with it.
    static Shown shown(ChatComposerConfig c)
    {
        Shown result{std::make_unique<QWidget>(), nullptr};
        result.window->resize(800, 700);
        auto* column = new QVBoxLayout(result.window.get());
        column->setContentsMargins(0, 0, 0, 0);
        // The stretch takes the spare height of the 700 px window. Without it the composer itself
        // could be stretched, and its height would say nothing about its content.
        column->addStretch();
        result.composer = new ChatComposer(std::move(c), result.window.get());
        column->addWidget(result.composer);
        // isVisible() is true only when all ancestors are shown as well, so the visibility checks
        // need the window shown, not just the composer built.
        result.window->show();
        settle();
        return result;
    }

    // Sends the key to the given widget itself instead of to whichever widget has the focus.
    static void press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(target, key, modifiers);
    }

    // Shared with the application's clock setting and kept here so that a test can move it. Time
    // stands still until advance() is called, which makes half-finished animations repeatable.
    std::shared_ptr<ManualAnimationClock> clock = std::make_shared<ManualAnimationClock>();
    ComposerTextController controller;
    Reports reports;
};

// Sets all the competing states at once, so that each has something to suppress: being blocked
// must win over reply, edit, staged file and both panels.
TEST_F(ChatComposerTest, BlockedPeerShowsOnlyTheUnblockButton)
{
    ChatComposerConfig c = config();
    c.isBlocked = true;
    c.replyTo = message(QStringLiteral("u-ann"), QStringLiteral("hi"));
    c.editing = message(QStringLiteral("u-me"), QStringLiteral("draft"));
    c.stagedBytes = QByteArray("pdf");
    c.attachmentsOpen = true;
    c.emojiOpen = true;
    auto composer = shown(c);

    ASSERT_TRUE(composer->unblockButton()->isVisible());
    EXPECT_EQ(composer->unblockButton()->text(), QStringLiteral("Unblock"));
    EXPECT_EQ(composer->unblockButton()->height(), 44);
    EXPECT_FALSE(composer->textInput()->isVisible());
    EXPECT_FALSE(composer->sendButton()->isVisible());
    EXPECT_FALSE(composer->holdButton()->isVisible());
    // The input and the buttons stay in existence and are merely hidden, as the calls above show,
    // while bars, card and panels that are not wanted are null pointers. Callers must therefore
    // test these for null before use.
    EXPECT_EQ(composer->replyBar(), nullptr);
    EXPECT_EQ(composer->editBar(), nullptr);
    EXPECT_EQ(composer->stagedCard(), nullptr);
    EXPECT_EQ(composer->attachmentMenu(), nullptr);
    EXPECT_EQ(composer->emojiPanel(), nullptr);
    EXPECT_EQ(composer->action(), ChatComposer::Action::None);

    // Enter in the hidden input sends nothing for a blocked peer.
    press(composer->textInput()->editor(), Qt::Key_Return);
    QTest::mouseClick(composer->unblockButton(), Qt::LeftButton);
    EXPECT_EQ(reports.unblock, 1);
    EXPECT_EQ(reports.send, 0);

    // While the request is running the button stays in place but is disabled and shows a spinner,
    // so the second click below leaves the count at 1.
    c.unblockBusy = true;
    composer->setConfig(c);
    EXPECT_FALSE(composer->unblockButton()->isEnabled());
    ASSERT_NE(composer->unblockButton()->findChild<ActivitySpinner*>(), nullptr);
    EXPECT_TRUE(composer->unblockButton()->findChild<ActivitySpinner*>()->isVisible());
    QTest::mouseClick(composer->unblockButton(), Qt::LeftButton);
    EXPECT_EQ(reports.unblock, 1);

    // There is no setConfig() after the switch: the composer has to pick up the new language by
    // itself.
    useLanguage("zh");
    EXPECT_EQ(composer->unblockButton()->text(), QStringLiteral("解除屏蔽"));

    // Unblocked: everything the screen holds comes back.
    c.isBlocked = false;
    c.unblockBusy = false;
    composer->setConfig(c);
    EXPECT_FALSE(composer->unblockButton()->isVisible());
    EXPECT_TRUE(composer->textInput()->isVisible());
    EXPECT_NE(composer->replyBar(), nullptr);
    EXPECT_NE(composer->editBar(), nullptr);
    EXPECT_NE(composer->stagedCard(), nullptr);
    EXPECT_NE(composer->emojiPanel(), nullptr);
    // Editing outranks the rest. The staged bytes alone would give Send, and the empty text
    // without them HoldToRecord.
    EXPECT_EQ(composer->action(), ChatComposer::Action::Check);
}

// Two separate rules are covered: the action is Send when there is non-blank text or a staged
// file, and the hint depends on the staged file alone.
TEST_F(ChatComposerTest, ActionAndHintFollowTheTextAndTheStagedFile)
{
    using Action = ChatComposer::Action;
    struct Case {
        const char* name;
        QString text;
        bool staged;
        Action action;
        QString hint;
    };
    const QString message = QStringLiteral("Message…");
    const QString caption = QStringLiteral("Add a caption…");
    // Blank is wider than the ASCII space: line breaks, tabs and the ideographic space U+3000 on
    // their own still leave the button at recording. Blanks around a letter do not matter, so "  a
    // " can be sent.
    const QList<Case> cases{
        {"empty", QString(), false, Action::HoldToRecord, message},
        {"spaces", QStringLiteral("   "), false, Action::HoldToRecord, message},
        {"blank lines and tabs", QStringLiteral(" \n\t \n"), false, Action::HoldToRecord, message},
        {"ideographic space", QStringLiteral("\u3000"), false, Action::HoldToRecord, message},
        {"text", QStringLiteral("hi"), false, Action::Send, message},
        {"text in blanks", QStringLiteral("  a  "), false, Action::Send, message},
        {"staged file, no text", QString(), true, Action::Send, caption},
        {"staged file, spaces", QStringLiteral("  "), true, Action::Send, caption},
    };
    for (const Case& k : cases) {
        ChatComposerConfig c = config();
        if (k.staged)
            c.stagedBytes = QByteArray("%PDF");
        // Set before the composer exists, so its first build must already derive action and hint
        // from the text, with no change notice to prompt it.
        controller.setText(k.text);
        auto composer = shown(c);
        EXPECT_EQ(composer->action(), k.action) << k.name;
        EXPECT_EQ(composer->textInput()->hint(), k.hint) << k.name;
        // Together with the next check this makes sure the two buttons take turns in the row and
        // are never both shown or both hidden.
        EXPECT_EQ(composer->sendButton()->isVisible(), k.action == Action::Send) << k.name;
        EXPECT_EQ(composer->holdButton()->isVisible(), k.action == Action::HoldToRecord) << k.name;
        if (k.action == Action::Send) {
            EXPECT_TRUE(composer->sendButton()->isEnabled()) << k.name;
            EXPECT_EQ(composer->sendButton()->icon(), ComposerIcon::Send) << k.name;
            EXPECT_EQ(composer->sendButton()->iconSize(), 17) << k.name;
            EXPECT_FALSE(composer->sendButton()->isBusy()) << k.name;
        }
    }

    // The action changes with each keystroke, and back once the text is gone.
    controller.setText(QString());
    auto composer = shown(config());
    QWidget* editor = composer->textInput()->editor();
    // A lone space is reported as a text change although the action stays at recording; only the
    // "o" after it turns the button into send.
    QTest::keyClicks(editor, QStringLiteral(" "));
    EXPECT_EQ(composer->action(), Action::HoldToRecord);
    QTest::keyClicks(editor, QStringLiteral("o"));
    EXPECT_EQ(composer->action(), Action::Send);
    EXPECT_EQ(reports.textChanges, (QStringList{QStringLiteral(" "), QStringLiteral(" o")}));
    QTest::mouseClick(composer->sendButton(), Qt::LeftButton);
    // Sending is just a report. The composer leaves the text alone, so " o" is still there for the
    // Backspace below, and clearing it is up to the screen.
    EXPECT_EQ(reports.send, 1);
    press(editor, Qt::Key_Backspace);
    EXPECT_EQ(composer->action(), Action::HoldToRecord);
    // The screen clearing the input after a send is not an edit of the user.
    controller.setText(QStringLiteral("sent"));
    controller.setText(QString());
    // The three are " ", " o" and the " " left by Backspace; the two setText() calls add none.
    EXPECT_EQ(reports.textChanges.size(), 3);
    EXPECT_TRUE(composer->holdButton()->isVisible());
}

TEST_F(ChatComposerTest, StagedFileCardSizeLimitAndStandIns)
{
    struct Case {
        const char* name;
        std::optional<qsizetype> bytes;
        std::optional<qint64> size;
        bool card;
        bool tooLarge;
    };
    // The limit is 25 * 1024 * 1024 = 26,214,400 bytes, and a file of exactly that size still
    // passes. When a size is given it decides over the length of the bytes, in both directions: 10
    // bytes with a stated 26,214,401 are too large, while 26,214,401 bytes with a stated
    // 26,214,400 are not.
    const QList<Case> cases{
        {"exactly 25 MiB", 26'214'400, std::nullopt, true, false},
        {"one byte more", 26'214'401, std::nullopt, true, true},
        {"the size wins over the bytes", 10, 26'214'401, true, true},
        {"a known size under the limit", 26'214'401, 26'214'400, true, false},
        {"a size without bytes", std::nullopt, 500, false, false},
    };
    for (const Case& k : cases) {
        ChatComposerConfig c = config();
        if (k.bytes)
            c.stagedBytes = QByteArray(*k.bytes, 'x');
        c.stagedSize = k.size;
        c.stagedName = QStringLiteral("big.zip");
        c.stagedMimeType = QStringLiteral("application/zip");
        auto composer = shown(c);
        EXPECT_EQ(composer->derived().stagedTooLarge, k.tooLarge) << k.name;
        // A file too large is still offered for sending: the send refuses it.
        EXPECT_EQ(composer->action(), ChatComposer::Action::Send) << k.name;
        EXPECT_TRUE(composer->sendButton()->isEnabled()) << k.name;
        // The last row has neither text nor bytes and yet offers Send above: the other staged
        // details are enough for the action, but the card needs the bytes.
        ASSERT_EQ(composer->stagedCard() != nullptr, k.card) << k.name;
        if (k.card) {
            EXPECT_EQ(composer->stagedCard()->tooLarge(), k.tooLarge) << k.name;
            // Comparing the match with the flag checks both ways: the warning must be there for a
            // large file and absent for any other.
            EXPECT_EQ(composer->stagedCard()->detailText().startsWith(QStringLiteral("File too large")), k.tooLarge)
                << k.name;
        }
    }

    // No name and no type: the stand-ins, in the language shown.
    ChatComposerConfig c = config();
    // The length is passed because the data begins with a zero byte; without it the array would
    // end there and be empty.
    c.stagedBytes = QByteArray("\x00\x01", 2);
    c.stagedName = QString();
    auto composer = shown(c);
    ASSERT_NE(composer->stagedCard(), nullptr);
    EXPECT_EQ(composer->stagedCard()->fileName(), QStringLiteral("File"));
    EXPECT_EQ(composer->stagedCard()->mimeType(), QStringLiteral("application/octet-stream"));
    EXPECT_FALSE(composer->stagedCard()->showsImage());
    useLanguage("zh");
    // The card is asked for again instead of being kept in a variable, so the check holds whether
    // the switch updates the card or builds a new one.
    ASSERT_NE(composer->stagedCard(), nullptr);
    EXPECT_EQ(composer->stagedCard()->fileName(), QStringLiteral("文件"));
    EXPECT_EQ(composer->textInput()->hint(), QStringLiteral("添加说明…"));

    // An image shows its bytes.
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // A real PNG is encoded in memory, since the image has to be decoded before the card can show
    // it.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    ChatComposerConfig image = config();
    image.stagedBytes = png;
    image.stagedMimeType = QStringLiteral("image/png");
    auto withImage = shown(image);
    ASSERT_NE(withImage->stagedCard(), nullptr);
    // The picture may turn up later than the card itself, so this polls for it instead of
    // expecting it at once.
    EXPECT_TRUE(testing::waitUntil([&] { return withImage->stagedCard()->showsImage(); }));

    // Its close button reports, and the screen drops the file right inside
    // that report: the card goes while its own button is still being pressed.
    ChatComposer* inner = composer.get();
    // Captures c by reference and the composer by plain pointer, so both have to outlive the click
    // below.
    c.onRemoveStaged = [this, &c, inner] {
        ++reports.removeStaged;
        // The copy carries this callback along, so setConfig() hands the composer a new one while
        // the old one is still running. c itself keeps its bytes.
        ChatComposerConfig dropped = c;
        dropped.stagedBytes.reset();
        inner->setConfig(dropped);
    };
    composer->setConfig(c);
    QTest::mouseClick(composer->stagedCard()->findChild<QAbstractButton*>(), Qt::LeftButton);
    EXPECT_EQ(reports.removeStaged, 1);
    EXPECT_EQ(composer->stagedCard(), nullptr);
    // Objects released with deleteLater() are destroyed here, so the checks below run with the old
    // card really gone and would trip over a pointer still kept to it.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The language is still Chinese from the switch above, and the hint is back from the caption
    // to the plain message.
    EXPECT_EQ(composer->textInput()->hint(), QStringLiteral("输入消息…"));
    EXPECT_EQ(composer->action(), ChatComposer::Action::HoldToRecord);
}

// Submitting an edit needs non-blank text and no request under way. The test goes through blank,
// valid, busy and cancelled in that order with one composer, so the counts build on each other.
TEST_F(ChatComposerTest, EditingShowsTheCheckButtonOnlyForTextAndNotWhileSubmitting)
{
    ChatComposerConfig c = config();
    c.editing = message(QStringLiteral("u-me"), QStringLiteral("first draft"));
    c.stagedBytes = QByteArray("x");  // a staged file does not make blank text submittable
    controller.setText(QStringLiteral("  "));
    auto composer = shown(c);
    QWidget* editor = composer->textInput()->editor();

    ASSERT_NE(composer->editBar(), nullptr);
    EXPECT_EQ(composer->editBar()->preview(), QStringLiteral("first draft"));
    EXPECT_TRUE(composer->editMicrophone()->isVisible());
    EXPECT_FALSE(composer->editMicrophone()->isEnabled());
    EXPECT_LT(composer->editMicrophone()->x(), composer->textInput()->x());
    EXPECT_EQ(composer->action(), ChatComposer::Action::Check);
    EXPECT_EQ(composer->sendButton()->icon(), ComposerIcon::Check);
    EXPECT_EQ(composer->sendButton()->iconSize(), 19);
    EXPECT_FALSE(composer->sendButton()->isEnabled());
    // Enter must obey the same condition as the button; otherwise a blank edit could be submitted
    // from the keyboard while the button is disabled.
    press(editor, Qt::Key_Return);
    EXPECT_EQ(reports.submitEdit, 0);
    EXPECT_EQ(reports.send, 0);

    // Changing the controller is enough to enable the button; no new config is needed.
    controller.setText(QStringLiteral("second draft"));
    EXPECT_TRUE(composer->sendButton()->isEnabled());
    QTest::mouseClick(composer->sendButton(), Qt::LeftButton);
    press(editor, Qt::Key_Return);
    // One from the click and one from Enter: both ways lead to the same callback.
    EXPECT_EQ(reports.submitEdit, 2);
    EXPECT_EQ(reports.send, 0);  // never a new message while editing

    // The text is still "second draft", so the button is now disabled by the busy flag alone, and
    // neither the click nor Enter moves the count from 2.
    c.editBusy = true;
    composer->setConfig(c);
    EXPECT_FALSE(composer->sendButton()->isEnabled());
    EXPECT_TRUE(composer->sendButton()->isBusy());
    EXPECT_TRUE(composer->sendButton()->spinner()->isVisible());
    QTest::mouseClick(composer->sendButton(), Qt::LeftButton);
    press(editor, Qt::Key_Return);
    EXPECT_EQ(reports.submitEdit, 2);

    // The edit can be cancelled even while it is being submitted: editBusy is still set at this
    // click.
    QTest::mouseClick(composer->editBar()->closeButton(), Qt::LeftButton);
    EXPECT_EQ(reports.cancelEdit, 1);
    // The close button just reports; the bar goes once the screen passes a config without the
    // edited message.
    c.editing.reset();
    c.editBusy = false;
    composer->setConfig(c);
    EXPECT_EQ(composer->editBar(), nullptr);
    EXPECT_FALSE(composer->editMicrophone()->isVisible());
    // Both the text "second draft" and the staged byte are still there, so leaving the edit falls
    // back to Send and not to recording.
    EXPECT_EQ(composer->action(), ChatComposer::Action::Send);
    EXPECT_EQ(composer->sendButton()->icon(), ComposerIcon::Send);
}

// The title is chosen in steps: a sender equal to the user's own id is "You", and the peer goes by
// the remark if there is one, else by the display name. With no user id known, isMine has to
// decide.
TEST_F(ChatComposerTest, ReplyBarNamesTheSender)
{
    struct Case {
        const char* name;
        std::optional<QString> myUserId;
        ChatMessage target;
        std::optional<QString> remark;
        QString english;
        QString chinese;
    };
    const QList<Case> cases{
        {"own message", QStringLiteral("u-me"), message(QStringLiteral("u-me"), QStringLiteral("mine")), std::nullopt,
         QStringLiteral("Replying to You"), QStringLiteral("回复 你")},
        {"the peer's message", QStringLiteral("u-me"), message(QStringLiteral("u-ann"), QStringLiteral("hers")),
         std::nullopt, QStringLiteral("Replying to Ann Lee"), QStringLiteral("回复 Ann Lee")},
        {"the peer under a remark", QStringLiteral("u-me"), message(QStringLiteral("u-ann"), QStringLiteral("hers")),
         QStringLiteral("Annie"), QStringLiteral("Replying to Annie"), QStringLiteral("回复 Annie")},
        // The id decides over a stale own flag; without an id the flag does.
        {"own flag on the peer's message", QStringLiteral("u-me"),
         message(QStringLiteral("u-ann"), QStringLiteral("x"), true), std::nullopt,
         QStringLiteral("Replying to Ann Lee"), QStringLiteral("回复 Ann Lee")},
        {"no user id yet", std::nullopt, message(QStringLiteral("u-me"), QStringLiteral("x"), true), std::nullopt,
         QStringLiteral("Replying to You"), QStringLiteral("回复 你")},
    };
    for (const Case& k : cases) {
        // The previous pass ended in Chinese, so English has to be set again before the next
        // composer is built.
        useLanguage("en");
        ChatComposerConfig c = config();
        c.conversation = chatWithAnn(k.remark);
        c.myUserId = k.myUserId;
        c.replyTo = k.target;
        auto composer = shown(c);
        ASSERT_NE(composer->replyBar(), nullptr) << k.name;
        EXPECT_EQ(composer->replyBar()->title(), k.english) << k.name;
        EXPECT_EQ(composer->replyBar()->snippet(), k.target->content) << k.name;
        // The bar on screen must rebuild its title from the language change alone, with the name
        // kept and the words around it replaced.
        useLanguage("zh");
        EXPECT_EQ(composer->replyBar()->title(), k.chinese) << k.name;
    }

    ChatComposerConfig c = config();
    c.replyTo = message(QStringLiteral("u-ann"), QStringLiteral("hers"));
    c.editing = message(QStringLiteral("u-me"), QStringLiteral("mine"));
    c.stagedBytes = QByteArray("x");
    auto composer = shown(c);
    // Card, edit bar, reply bar, then the row, top to bottom.
    EXPECT_LT(composer->stagedCard()->y(), composer->editBar()->y());
    EXPECT_LT(composer->editBar()->y(), composer->replyBar()->y());
    // The input's own y() counts from its parent, so it is mapped into the composer's coordinates
    // before it is compared with the bar's.
    EXPECT_LT(composer->replyBar()->y(), composer->textInput()->mapTo(composer.get(), QPoint()).y());
    QTest::mouseClick(composer->replyBar()->closeButton(), Qt::LeftButton);
    EXPECT_EQ(reports.cancelReply, 1);
    c.replyTo.reset();
    composer->setConfig(c);
    EXPECT_EQ(composer->replyBar(), nullptr);
}

// Enter has three meanings here: it sends, with Shift it breaks the line, and during a composition
// it commits the composed text without sending.
TEST_F(ChatComposerTest, EnterSendsShiftEnterBreaksTheLineAndCompositionOnlyCommits)
{
    auto composer = shown(config());
    ComposerTextEdit* editor = composer->textInput()->editor();
    editor->setFocus();

    QTest::keyClicks(editor, QStringLiteral("one"));
    press(editor, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(editor, QStringLiteral("two"));
    EXPECT_EQ(controller.text(), QStringLiteral("one\ntwo"));
    EXPECT_EQ(reports.send, 0);
    press(editor, Qt::Key_Return);
    // The main and the keypad Enter are different key codes, and the keypad one also carries a
    // modifier. Both must send, which makes the total 2.
    press(editor, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(reports.send, 2);
    EXPECT_EQ(controller.text(), QStringLiteral("one\ntwo"));  // Enter adds no line

    controller.setText(QString());
    // Drops the reports of the typing above, so that the list further down can be compared with
    // the committed text alone.
    reports.textChanges.clear();
    // Text passed to the constructor is preedit: the editor displays it, but it is not part of the
    // document. The controller stays empty and the action stays at recording.
    QInputMethodEvent composing(QStringLiteral("你好"), {});
    QApplication::sendEvent(editor, &composing);
    EXPECT_TRUE(editor->isComposing());
    EXPECT_EQ(controller.text(), QString());  // not committed yet
    EXPECT_EQ(composer->action(), ChatComposer::Action::HoldToRecord);

    press(editor, Qt::Key_Return);
    EXPECT_FALSE(editor->isComposing());
    EXPECT_EQ(controller.text(), QStringLiteral("你好"));
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("你好"));
    // The total is still 2: this Enter was used up by the commit. It also added no line break and
    // gave exactly one text report.
    EXPECT_EQ(reports.send, 2);
    EXPECT_EQ(reports.textChanges, QStringList{QStringLiteral("你好")});
    EXPECT_EQ(composer->action(), ChatComposer::Action::Send);

    // A composition the input method commits itself is taken once.
    QInputMethodEvent again(QStringLiteral("ma"), {});
    QApplication::sendEvent(editor, &again);
    // An event with an empty preedit and a commit string ends the composition: "ma" disappears and
    // the committed character takes its place. Taking over the preedit as well would leave extra
    // text after the first two characters.
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("吗"));
    QApplication::sendEvent(editor, &committed);
    EXPECT_EQ(controller.text(), QStringLiteral("你好吗"));
    // No composition is open any more, so this Enter sends, and the total goes from 2 to 3.
    press(editor, Qt::Key_Return);
    EXPECT_EQ(reports.send, 3);
    EXPECT_EQ(controller.text(), QStringLiteral("你好吗"));
}

TEST_F(ChatComposerTest, InputFollowsTheControllerAndGrowsToFourLines)
{
    auto composer = shown(config());
    ComposerTextInput* input = composer->textInput();
    ComposerTextEdit* editor = input->editor();
    // The height of the empty field is the baseline for the growth checks and for the return to
    // one line at the end.
    const int oneLine = input->height();
    EXPECT_EQ(input->shownLines(), 1);
    {
        // Text already there when the composer appears is measured at the
        // field's real width.
        ComposerTextController held;
        // A controller of its own keeps the outer composer's text out of this. It is declared
        // before the composer that points at it, so it is destroyed after it.
        held.setText(QStringLiteral("The quarterly report"));
        ChatComposerConfig c = config();
        c.textController = &held;
        auto other = shown(c);
        EXPECT_EQ(other->textInput()->shownLines(), 1);
        EXPECT_EQ(other->textInput()->height(), oneLine);
    }

    // The screen's controller drives the editor, selection included.
    ComposerValue value = ComposerValue::withCaret(QStringLiteral("hello world"), 0);
    // Offsets 6 to 11 of "hello world" cover "world". The first typed letter replaces that range
    // and the rest follow, so the caret ends at 6 + 5 = 11.
    value.selectionBase = 6;
    value.selectionExtent = 11;
    controller.setValue(value);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("hello world"));
    EXPECT_EQ(editor->textCursor().selectedText(), QStringLiteral("world"));
    QTest::keyClicks(editor, QStringLiteral("there"));
    EXPECT_EQ(controller.text(), QStringLiteral("hello there"));
    EXPECT_EQ(controller.value().selectionExtent, 11);

    int previous = oneLine;
    for (int lines = 2; lines <= 4; ++lines) {
        QStringList rows;
        for (int i = 0; i < lines; ++i)
            rows << QStringLiteral("line %1").arg(i + 1);
        // Joining n rows gives n - 1 line breaks and so n lines. The height is read right after
        // this call without settle(), so the input has to resize as soon as its text changes.
        controller.setText(rows.join(QLatin1Char('\n')));
        EXPECT_EQ(input->shownLines(), lines);
        EXPECT_GT(input->height(), previous) << lines;
        previous = input->height();
    }
    const int fourLines = input->height();
    // Seven lines are capped at four: the field keeps the height it had at four lines.
    controller.setText(QStringLiteral("a\nb\nc\nd\ne\nf\ng"));
    EXPECT_EQ(input->shownLines(), 4);
    EXPECT_EQ(input->height(), fourLines);
    // One long line wraps and counts by its wrapped lines.
    controller.setText(QStringLiteral("word ").repeated(400));
    // The text has no line break at all, so the cap is reached by wrapping alone.
    EXPECT_EQ(input->shownLines(), 4);
    EXPECT_EQ(input->height(), fourLines);

    // The buttons keep to the input's last line.
    settle();
    // Taken while the field is four lines high; with a single line, buttons aligned to the top or
    // the middle could look the same as buttons aligned to the bottom.
    const int inputBottom = input->geometry().bottom();
    EXPECT_EQ(composer->sendButton()->geometry().bottom(), inputBottom);
    EXPECT_EQ(composer->emojiButton()->geometry().bottom(), inputBottom);
    EXPECT_EQ(composer->attachmentsButton()->geometry().bottom(), inputBottom);

    controller.setText(QString());
    EXPECT_EQ(input->height(), oneLine);

    // A tap on the field reports; typing reports the text.
    QTest::mouseClick(editor->viewport(), Qt::LeftButton);
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(4, input->height() / 2));  // the pill's padding
    // One tap landed on the text area and one at x = 4, within the field's 14 px of side padding
    // and so outside the editor. Both count as a tap on the input.
    EXPECT_EQ(reports.inputTaps, 2);
}

TEST_F(ChatComposerTest, TheDirectAndTheGroupRowsHaveTheirOwnButtonsGapsAndFieldPadding)
{
    struct Case {
        const char* what;
        bool group;
        QSize button;
        int buttonGap;  // between the emoji and the attachments button
        QSize pad;      // inside the field: sides, top and bottom
    };
    // The padding sets the field's height as well: one line takes 2 * 8 = 16 px more than the line
    // height in a direct chat, and 2 * 11 = 22 px more in a group.
    const Case cases[] = {
        {"direct", false, QSize(34, 34), 6, QSize(14, 8)},
        {"group", true, QSize(36, 40), 4, QSize(16, 11)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The new variable is already in scope in its own initialiser, so a plain config() would
        // mean the variable and not the fixture's method.
        ChatComposerConfig config = this->config();
        config.group = c.group;
        const Shown composer = shown(config);
        QAbstractButton* emoji = composer->emojiButton();
        QAbstractButton* attachments = composer->attachmentsButton();
        if (c.group) {
            emoji = composer->groupEmojiButton();
            attachments = composer->groupAttachmentsButton();
        }
        // Both pairs of buttons exist in either mode, and just one of them is visible. Code that
        // wants the emoji button has to pick the pair by the group flag.
        EXPECT_EQ(composer->emojiButton()->isVisible(), !c.group);
        EXPECT_EQ(composer->groupEmojiButton()->isVisible(), c.group);
        EXPECT_EQ(composer->attachmentsButton()->isVisible(), !c.group);
        EXPECT_EQ(composer->groupAttachmentsButton()->isVisible(), c.group);
        EXPECT_EQ(emoji->size(), c.button);
        EXPECT_EQ(attachments->size(), c.button);

        ComposerTextInput* input = composer->textInput();
        EXPECT_EQ(input->horizontalPadding(), c.pad.width());
        EXPECT_EQ(input->verticalPadding(), c.pad.height());
        EXPECT_EQ(input->height(), 2 * c.pad.height() + input->lineHeight());
        EXPECT_EQ(input->editor()->geometry(),
                  input->rect().adjusted(c.pad.width(), c.pad.height(), -c.pad.width(), -c.pad.height()));

        // Left to right, bottoms aligned: the field, 6 px, emoji, the gap,
        // attachments, 6 px, the action; 10 px of row padding at the sides.
        const QWidget* action = composer->holdButton();
        // The controller is empty, so the action at the end of the row is the hold button. A
        // hidden widget's geometry would prove nothing about the row.
        ASSERT_TRUE(action->isVisible());
        const QWidget* row = input->parentWidget();
        EXPECT_EQ(input->geometry().left(), 10);
        // QRect::right() is the last pixel inside the rectangle, hence the - 1. A field ending at
        // pixel 699 with the next button starting at 706 leaves 706 - 699 - 1 = 6 px.
        EXPECT_EQ(emoji->geometry().left() - input->geometry().right() - 1, 6);
        EXPECT_EQ(attachments->geometry().left() - emoji->geometry().right() - 1, c.buttonGap);
        EXPECT_EQ(action->geometry().left() - attachments->geometry().right() - 1, 6);
        EXPECT_EQ(row->width() - action->geometry().right() - 1, 10);
        EXPECT_EQ(emoji->geometry().bottom(), input->geometry().bottom());
        EXPECT_EQ(attachments->geometry().bottom(), input->geometry().bottom());

        // The actions reach the screen through either pair.
        QTest::mouseClick(emoji, Qt::LeftButton);
        QTest::mouseClick(attachments, Qt::LeftButton);
    }
    // One click in each of the two modes, counted by the same callback.
    EXPECT_EQ(reports.toggleEmoji, 2);
    EXPECT_EQ(reports.toggleAttachments, 2);

    // The group's emoji button is disabled without the right to send, even
    // with an action; the direct one follows its action alone.
    ChatComposerConfig readOnly = config();
    readOnly.group = true;
    readOnly.canSendMessages = false;
    const Shown composer = shown(readOnly);
    EXPECT_FALSE(composer->groupEmojiButton()->isEnabled());
    // The missing right to send affects the emoji button here, not the attachments button.
    EXPECT_TRUE(composer->groupAttachmentsButton()->isEnabled());
}

// Runs the function on a bare controller first, with no widget attached, and then through a shown
// input.
TEST_F(ChatComposerTest, InsertTextAtSelection)
{
    struct Case {
        const char* name;
        QString text;
        int base;
        int extent;
        QString inserted;
        QString expected;
        int caret;
    };
    // Positions count UTF-16 units, and each of these emoji takes two: appended to "hi" the caret
    // goes to 2 + 2 = 4. A selection of -1 means there is none, so the text goes to the end. Base
    // and extent may come in either order, and an end past the text is cut back: 1 to 9 in "abc"
    // replaces "bc", which gives "aZ" with the caret at 2.
    const QList<Case> cases{
        {"no selection appends", QStringLiteral("hi"), -1, -1, QStringLiteral("😀"), QStringLiteral("hi😀"), 4},
        {"collapsed caret", QStringLiteral("hi there"), 2, 2, QStringLiteral("!"), QStringLiteral("hi! there"), 3},
        {"a range is replaced", QStringLiteral("hi there"), 3, 8, QStringLiteral("you"), QStringLiteral("hi you"), 6},
        {"a backward range too", QStringLiteral("hi there"), 8, 3, QStringLiteral("you"), QStringLiteral("hi you"), 6},
        {"into the empty text", QString(), 0, 0, QStringLiteral("👍"), QStringLiteral("👍"), 2},
        {"ends beyond the text", QStringLiteral("abc"), 1, 9, QStringLiteral("Z"), QStringLiteral("aZ"), 2},
    };
    for (const Case& k : cases) {
        ComposerTextController c;
        ComposerValue value;
        value.text = k.text;
        value.selectionBase = k.base;
        value.selectionExtent = k.extent;
        // Marks the whole text as being composed, so that the insertion has a range to clear. A
        // range left standing would refer to offsets of the old text.
        value.composingStart = 0;
        value.composingEnd = int(k.text.size());
        c.setValue(value);
        insertTextAtSelection(c, k.inserted);
        EXPECT_EQ(c.text(), k.expected) << k.name;
        EXPECT_EQ(c.value().selectionBase, k.caret) << k.name;
        EXPECT_EQ(c.value().selectionExtent, k.caret) << k.name;
        EXPECT_EQ(c.value().composingStart, -1) << k.name;
        EXPECT_EQ(c.value().composingEnd, -1) << k.name;
    }

    // Through a shown input: the emoji lands at the caret and the caret after it.
    auto composer = shown(config());
    controller.setValue(ComposerValue::withCaret(QStringLiteral("ab"), 1));
    insertTextAtSelection(controller, QStringLiteral("😀"));
    EXPECT_EQ(composer->textInput()->editor()->toPlainText(), QStringLiteral("a😀b"));
    // The caret was at 1 and the emoji takes two units, so it ends at 3, in front of the "b".
    EXPECT_EQ(composer->textInput()->editor()->textCursor().position(), 3);
    EXPECT_EQ(composer->action(), ChatComposer::Action::Send);
}

TEST_F(ChatComposerTest, AttachmentMenuAndEmojiPanel)
{
    ChatComposerConfig c = config();
    c.hiddenAttachmentEntries = {AttachmentMenuItem::transferMoney};
    auto composer = shown(c);
    // The area that holds the menu is there even when closed, with no height; the menu itself does
    // not exist yet.
    EXPECT_EQ(composer->attachmentMenuArea()->height(), 0);
    EXPECT_EQ(composer->attachmentMenu(), nullptr);
    EXPECT_EQ(composer->attachmentsButton()->icon(), ComposerIcon::AddCircle);
    EXPECT_EQ(composer->emojiButton()->icon(), ComposerIcon::SmilingFace);
    // The screen rebuilds the composer from inside the toggle, as it does
    // with every change of its state, and goes on after that.
    ChatComposer* inner = composer.get();
    ChatComposerConfig toggling = c;
    // The config and its callback refer to each other: the lambda flips the flag in this very
    // variable, so the second click sees the state left by the first and closes the panel again.
    // The variable has to live as long as clicks can arrive.
    toggling.onToggleEmoji = [this, &toggling, inner] {
        toggling.emojiOpen = !toggling.emojiOpen;
        inner->setConfig(toggling);
        // Uses the captured fixture after the config has been replaced, so the composer must keep
        // the running callback alive until it returns.
        ++reports.toggleEmoji;
    };
    composer->setConfig(toggling);
    QTest::mouseClick(composer->emojiButton(), Qt::LeftButton);
    EXPECT_EQ(reports.toggleEmoji, 1);
    EXPECT_NE(composer->emojiPanel(), nullptr);
    EXPECT_EQ(composer->emojiButton()->icon(), ComposerIcon::Keyboard);
    QTest::mouseClick(composer->emojiButton(), Qt::LeftButton);
    EXPECT_EQ(reports.toggleEmoji, 2);
    EXPECT_EQ(composer->emojiPanel(), nullptr);
    // Returns to the config with the plain counting callbacks and the emoji panel closed.
    composer->setConfig(c);
    QTest::mouseClick(composer->attachmentsButton(), Qt::LeftButton);
    // The click is just counted here; the menu appears when the screen answers with
    // attachmentsOpen set.
    EXPECT_EQ(reports.toggleAttachments, 1);

    c.attachmentsOpen = true;
    composer->setConfig(c);
    ASSERT_NE(composer->attachmentMenu(), nullptr);
    EXPECT_EQ(composer->attachmentsButton()->icon(), ComposerIcon::CancelCircle);
    const int full = composer->attachmentMenu()->sizeHint().height();
    // Opening starts from nothing: until the clock moves, the menu exists but its area has no
    // height.
    EXPECT_EQ(composer->attachmentMenuArea()->height(), 0);
    // Two steps of 125 ms make up the whole opening of 250 ms, and this is the halfway point.
    clock->advance(125);
    const int half = composer->attachmentMenuArea()->height();
    EXPECT_GT(half, full / 2);  // the ease-out curve is past half way at half time
    EXPECT_LT(half, full);
    // The menu does not slide while it opens: its top stays at 0 and the growing area uncovers it
    // downwards.
    EXPECT_EQ(composer->attachmentMenu()->y(), 0);  // anchored at the top
    clock->advance(125);
    EXPECT_EQ(composer->attachmentMenuArea()->height(), full);

    QList<AttachmentMenuItem> shownItems;
    for (AttachmentMenuTile* tile : composer->attachmentMenu()->tiles())
        shownItems << tile->item();
    EXPECT_FALSE(shownItems.contains(AttachmentMenuItem::transferMoney));
    EXPECT_TRUE(shownItems.contains(AttachmentMenuItem::redEnvelope));
    // The tiles need their final layout before one of them is clicked.
    settle();
    composer->attachmentMenu()->tiles().constFirst()->click();
    EXPECT_EQ(reports.entries, QList<AttachmentMenuItem>{AttachmentMenuItem::photoLibrary});

    // A changed hidden set shows at once.
    c.hiddenAttachmentEntries = {AttachmentMenuItem::transferMoney, AttachmentMenuItem::redEnvelope};
    composer->setConfig(c);
    // Checked with no clock step in between: the open menu changes its tiles at once, and with two
    // entries hidden three are left.
    EXPECT_EQ(composer->attachmentMenu()->tiles().size(), 3);

    c.attachmentsOpen = false;
    composer->setConfig(c);
    // At 100 ms the menu is partly closed, and the further 150 ms complete the 250. The menu has
    // to exist until then and is dropped at the end, or the area would have nothing to show while
    // it shrinks.
    clock->advance(100);
    EXPECT_GT(composer->attachmentMenuArea()->height(), 0);
    EXPECT_LT(composer->attachmentMenuArea()->height(), full);
    clock->advance(150);
    EXPECT_EQ(composer->attachmentMenuArea()->height(), 0);
    EXPECT_EQ(composer->attachmentMenu(), nullptr);

    c.emojiOpen = true;
    composer->setConfig(c);
    ASSERT_NE(composer->emojiPanel(), nullptr);
    EXPECT_EQ(composer->emojiButton()->icon(), ComposerIcon::Keyboard);
    // The grid must be laid out first, or the cell's rectangle used for the click would not be the
    // one on screen.
    settle();
    QListView* grid = composer->emojiPanel()->picker()->grid();
    // The expected emoji is read from the model, so the test does not depend on which one comes
    // first.
    const QModelIndex first = grid->model()->index(0, 0);
    // visualRect() is in the viewport's coordinates, so the click goes to the viewport and not to
    // the list view around it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(first).center());
    EXPECT_EQ(reports.emoji, QStringList{first.data().toString()});
    c.emojiOpen = false;
    composer->setConfig(c);
    // Unlike the attachment menu, the emoji panel goes at once, without any clock step.
    EXPECT_EQ(composer->emojiPanel(), nullptr);
}

TEST_F(ChatComposerTest, HoldButtonReportsAndLosesItsGestureWhenTextArrives)
{
    auto composer = shown(config());
    HoldToRecordButton* hold = composer->holdButton();
    ASSERT_TRUE(hold->isVisible());
    // Pressed and deliberately not released, so the gesture is still running when the text
    // arrives.
    QTest::mousePress(hold, Qt::LeftButton, {}, QPoint(18, 18));
    EXPECT_EQ(reports.holdStarts, 1);
    EXPECT_TRUE(hold->isHeld());
    // Text from elsewhere (a paste by the screen) turns the button into send:
    // the hold is lost, not left running.
    controller.setText(QStringLiteral("x"));
    EXPECT_FALSE(hold->isVisible());
    // No release has come, so the cancel is caused by the button giving way to send. It is
    // reported exactly once, and the screen can end what it began on the hold's start.
    EXPECT_EQ(reports.holdCancels, 1);
    EXPECT_FALSE(hold->isHeld());
}

// Tests the buttons on their own, without a composer or the fixture, so it installs theme and
// clock itself and resets them at the end.
TEST(ComposerButtonsTest, ButtonsReactOnlyWithAnAction)
{
    applyAppTheme(Brightness::Light);
    auto clock = std::make_shared<ManualAnimationClock>();
    setAppAnimationClock(clock);
    int runs = 0;
    ComposerToolButton tool(ComposerIcon::SmilingFace, nullptr);
    EXPECT_EQ(tool.size(), QSize(34, 34));
    // A new tool button has no action and is disabled for that reason; setAction() is what enables
    // it.
    EXPECT_FALSE(tool.isEnabled());
    tool.setAction([&] { ++runs; });
    tool.click();
    EXPECT_EQ(runs, 1);

    struct Case {
        bool enabled;
        bool action;
        bool reacts;
    };
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        applyAppTheme(brightness);
        const bool dark = brightness == Brightness::Dark;
        // A button reacts only if it is enabled and has an action; the second and third case each
        // lack one of the two.
        for (const Case& k : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
            ComposerIconButton button(ComposerIcon::AddCircle, nullptr, k.enabled);
            if (k.action)
                button.setAction([&] { ++runs; }, k.enabled);
            EXPECT_EQ(button.size(), QSize(36, 40));
            EXPECT_EQ(button.reacts(), k.reacts);
            // The colour follows the combined result, so an enabled button without an action is
            // muted as well.
            EXPECT_EQ(button.iconColor(), k.reacts ? composerPrimaryIconColor(dark) : composerMutedIconColor(dark));
            // runs keeps counting over the passes, so each click is judged by the difference it
            // makes.
            const int before = runs;
            button.click();
            EXPECT_EQ(runs, before + (k.reacts ? 1 : 0));
        }
    }
    EXPECT_EQ(composerPrimaryIconColor(true), QColor(0xF5, 0xF7, 0xFA));
    EXPECT_EQ(composerPrimaryIconColor(false), QColor(0x14, 0x21, 0x3D));
    EXPECT_EQ(composerMutedIconColor(true), QColor(0x7C, 0x85, 0x96));
    EXPECT_EQ(composerMutedIconColor(false), QColor(0x8F, 0x9A, 0xB0));

    // The send button's fill moves to its disabled colour over 200 ms.
    ComposerSendButton send(ComposerIcon::Send, 17, [&] { ++runs; });
    EXPECT_EQ(send.size(), QSize(36, 36));
    EXPECT_EQ(send.fillColor(), ComposerSendButton::enabledFill());
    send.setAction(nullptr);
    // The action is gone but the clock has not moved, so the fill is still at its starting colour.
    // The change must begin there and not jump.
    EXPECT_EQ(send.fillColor(), ComposerSendButton::enabledFill());
    clock->advance(100);
    const QColor between = send.fillColor();
    EXPECT_NE(between, ComposerSendButton::enabledFill());
    EXPECT_NE(between, ComposerSendButton::disabledFill());
    // 100 + 100 = 200 ms, the full length of the change.
    clock->advance(100);
    EXPECT_EQ(send.fillColor(), ComposerSendButton::disabledFill());
    const int before = runs;
    send.click();
    EXPECT_EQ(runs, before);
    setAppAnimationClock(nullptr);
    applyAppTheme(Brightness::Light);
}

// Makes two pictures for each pairing of theme and language, eight in all. Nothing is compared
// with an earlier picture; the test fails if one cannot be saved.
TEST_F(ChatComposerTest, Screenshots)
{
    const QString folder = testing::screenshotFolder();
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        for (const char* language : {"en", "zh"}) {
            applyAppTheme(brightness);
            useLanguage(language);
            // Read after the language is set, so that pick() chooses for the current pass; it
            // takes the Chinese text first and the English second.
            const AppLocalizations texts = appTextsOf();
            // Each composer on the sheet has its own controller, as a shared one would give them
            // all the same text. They are declared ahead of the sheet and so are destroyed after
            // the composers it owns.
            ComposerTextController blank;
            ComposerTextController caption;
            ComposerTextController reply;
            ComposerTextController edit;
            ComposerTextController lines;
            QWidget sheet;
            sheet.resize(1280, 720);
            sheet.setAutoFillBackground(true);
            auto* column = new QVBoxLayout(&sheet);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(12);

            caption.setText(texts.pick("季度报告", "The quarterly report"));
            edit.setText(texts.pick("我们九点在门口见面", "Let's meet at the door at nine"));
            lines.setText(
                texts.pick("第一行\n第二行\n第三行\n第四行", "First line\nSecond line\nThird line\nFourth line"));

            ChatComposerConfig blocked = config();
            blocked.isBlocked = true;
            blocked.textController = &blank;
            ChatComposerConfig staged = config();
            staged.textController = &caption;
            // 2,400,000 bytes is well below the size limit, so the card is drawn in its normal
            // state without the warning.
            staged.stagedBytes = QByteArray(2'400'000, 'x');
            staged.stagedName = QStringLiteral("report-2026-q4.pdf");
            staged.stagedMimeType = QStringLiteral("application/pdf");
            ChatComposerConfig replying = config();
            replying.textController = &reply;
            replying.replyTo = message(QStringLiteral("u-ann"), texts.pick("明天见！", "See you tomorrow!"));
            ChatComposerConfig editing = config();
            editing.textController = &edit;
            editing.editing =
                message(QStringLiteral("u-me"), texts.pick("我们八点在门口见面", "Let's meet at the door at eight"));
            ChatComposerConfig tall = config();
            tall.textController = &lines;

            for (const ChatComposerConfig& c : {blocked, staged, replying, editing, tall})
                column->addWidget(new ChatComposer(c, &sheet));
            column->addStretch();
            sheet.show();
            clock->advance(1000);  // the staged card's entry
            // Comes after the clock step, so the layout is made with the animation finished and
            // the picture shows the final heights.
            settle();
            const QString name =
                QStringLiteral("chat_composer_%1_%2.png")
                    .arg(brightness == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light"),
                         QString::fromLatin1(language));
            ASSERT_TRUE(sheet.grab().save(QDir(folder).filePath(name)));

            // The panels below the row: the attachment menu opened, the
            // emoji panel beside it in a second composer.
            QWidget panels;
            panels.resize(1280, 720);
            panels.setAutoFillBackground(true);
            auto* stack = new QHBoxLayout(&panels);
            stack->setContentsMargins(0, 0, 0, 0);
            ComposerTextController menuText;
            ComposerTextController emojiText;
            ChatComposerConfig menu = config();
            menu.textController = &menuText;
            menu.hiddenAttachmentEntries = {AttachmentMenuItem::transferMoney};
            ChatComposerConfig emoji = config();
            emoji.textController = &emojiText;
            emoji.emojiOpen = true;
            // Goes over pointers, not copies, so that the comparison with &menu below can tell
            // which of the two is being built.
            for (ChatComposerConfig* c : {&menu, &emoji}) {
                auto* half = new QWidget(&panels);
                auto* halfColumn = new QVBoxLayout(half);
                halfColumn->setContentsMargins(0, 0, 0, 0);
                // Keeps each composer at the foot of its half, so the two can differ in height
                // without being stretched.
                halfColumn->addStretch();
                auto* composer = new ChatComposer(*c, half);
                halfColumn->addWidget(composer);
                stack->addWidget(half);
                if (c == &menu) {
                    menu.attachmentsOpen = true;
                    composer->setConfig(menu);  // opened, as the screen does
                }
            }
            panels.show();
            // The menu was opened by a config change and is still at its start; a second of clock
            // time takes it past the 250 ms it needs to open.
            clock->advance(1000);
            settle();
            const QString panelsName =
                QStringLiteral("chat_composer_panels_%1_%2.png")
                    .arg(brightness == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light"),
                         QString::fromLatin1(language));
            ASSERT_TRUE(panels.grab().save(QDir(folder).filePath(panelsName)));
        }
    }
}

}  // namespace
}  // namespace quillo
