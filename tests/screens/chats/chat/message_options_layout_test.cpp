// The direct chat's message options: which entries a message gets, the
// menu's height and where the overlay places the bubble, bar and menu.
#include "lib/base/clock.h"
#include "lib/chat/chat_detail_view_model.h"
#include "lib/screens/chats/chat/message_options_layout.h"

#include <gtest/gtest.h>

using namespace quillo;

namespace {

// The messages take their age from kNowMs and the view model reads a clock set to the same
// instant, so an age given in seconds is exactly what the edit rule sees.
class MessageOptionsTest : public ::testing::Test {
protected:
    // A negative age puts the message in the future: -5 gives kNowMs + 5000. The sender id is the
    // same for both sides, so ownership rests on the flag alone.
    ChatMessage message(bool mine, int ageSeconds, const QString& type = QStringLiteral("TEXT"))
    {
        ChatMessage::Fields f;
        f.id = QStringLiteral("m1");
        f.clientId = QStringLiteral("c1");
        f.senderId = QStringLiteral("someone");
        f.isMine = mine;
        f.type = type;
        f.content = QStringLiteral("hello");
        f.createdAt = QDateTime::fromMSecsSinceEpoch(kNowMs - ageSeconds * 1000LL);
        return ChatMessage(std::move(f));
    }
    static ChatMessage changed(const ChatMessage& m, auto apply)
    {
        ChatMessage::Changes c;
        apply(c);
        return m.copyWith(c);
    }
    // The view model already exists by now, but it holds a pointer to the clock and so sees the
    // advanced time.
    void SetUp() override { clock.advance(std::chrono::milliseconds(kNowMs)); }

    static constexpr qint64 kNowMs = 1'800'000'000'000;
    // Declared before chat, which points to it: members are built in order and destroyed in
    // reverse, so the clock outlives the view model.
    ManualClock clock;
    std::shared_ptr<ChatDetailViewModel> chat = [this] {
        ChatDetailServices services;
        services.clock = &clock;
        return std::make_shared<ChatDetailViewModel>(services);
    }();
};

TEST_F(MessageOptionsTest, TheEntriesFollowTheMessage)
{
    const MessageOptionEntries received = directMessageOptionEntries(message(false, 60), *chat);
    EXPECT_TRUE(received.opens);
    EXPECT_TRUE(received.reply && received.forward && received.pin);
    EXPECT_FALSE(received.edit || received.remove || received.download || received.open);
    EXPECT_EQ(messageOptionsMenuHeight(received), 200) << "Reply, Forward, Copy, Pin";

    const MessageOptionEntries own = directMessageOptionEntries(message(true, 120), *chat);
    EXPECT_TRUE(own.edit && own.remove);
    // Six rows of 50 px: the four of a received text plus Edit and Delete.
    EXPECT_EQ(messageOptionsMenuHeight(own), 300);

    struct NoEdit {
        const char* what;
        ChatMessage message;
    };
    const ChatMessage fresh = message(true, 120);
    // Each case changes one thing in an own message of two minutes, which can be edited. The ages
    // tested are 120 and 360 seconds, so the limit lies somewhere between them. A client id equal
    // to the id stands for a message the server has not named yet.
    const QList<NoEdit> noEdit{
        {"six minutes old", message(true, 360)},
        {"sending", changed(fresh, [](auto& c) { c.sendState = MessageSendState::Sending; })},
        {"failed", changed(fresh, [](auto& c) { c.sendState = MessageSendState::Failed; })},
        {"forwarded", changed(fresh, [](auto& c) { c.forwarded = true; })},
        {"no server id yet", changed(fresh, [](auto& c) { c.clientId = QStringLiteral("m1"); })},
        {"from the future", message(true, -5)},
    };
    for (const NoEdit& c : noEdit) {
        const MessageOptionEntries entries = directMessageOptionEntries(c.message, *chat);
        EXPECT_FALSE(entries.edit) << c.what;
        EXPECT_TRUE(entries.remove) << c.what << ": still the user's";
    }

    // The attachment id is set along with the type. A file can be downloaded and opened, an image
    // only downloaded.
    const ChatMessage file =
        changed(message(false, 60, QStringLiteral("FILE")), [](auto& c) { c.attachmentId = QStringLiteral("a1"); });
    const MessageOptionEntries fileEntries = directMessageOptionEntries(file, *chat);
    EXPECT_TRUE(fileEntries.download && fileEntries.open);
    const ChatMessage image =
        changed(message(false, 60, QStringLiteral("IMAGE")), [](auto& c) { c.attachmentId = QStringLiteral("a2"); });
    EXPECT_TRUE(directMessageOptionEntries(image, *chat).download);
    EXPECT_FALSE(directMessageOptionEntries(image, *chat).open);
    // Own and ten seconds old, so neither age nor ownership is the reason that nothing opens.
    for (const char* type : {"TRANSFER", "RED_PACKET"})
        EXPECT_FALSE(directMessageOptionEntries(message(true, 10, QString::fromLatin1(type)), *chat).opens) << type;
}

TEST_F(MessageOptionsTest, TheOwnReactionIsTheFirstMarkedMine)
{
    ChatMessage::Fields f;
    // Both b and c are marked as the user's; list order decides, so b is returned. Without a
    // marked one the result is empty.
    f.setReactions({{QStringLiteral("a"), 2, false}, {QStringLiteral("b"), 1, true}, {QStringLiteral("c"), 1, true}});
    EXPECT_EQ(myReactionEmoji(ChatMessage(f)), QStringLiteral("b"));
    f.setReactions({{QStringLiteral("a"), 2, false}});
    EXPECT_FALSE(myReactionEmoji(ChatMessage(f)).has_value());
}

TEST(MessageOptionsPlacementTest, TheOverlayKeepsClearOfTheWindowsEdges)
{
    const QSize window(1280, 720);
    // With the 12 px margin these insets leave 24 + 12 = 36 as the top limit and 720 - 30 - 12 =
    // 678 as the bottom limit.
    const QMargins insets(0, 24, 0, 30);

    // Near the bottom: the menu's bottom edge lands on the bottom limit.
    const MessageOptionsPlacement low =
        placeMessageOptions(QRect(20, 600, 400, 60), window, insets, MessageOptionsBar::None, false, 200);
    // Unshifted, the menu would run from 600 + 60 + 10 = 670 to 870. It must end at 678, so
    // everything moves up by 192 and the bubble starts at 408.
    EXPECT_EQ(low.menu.top() + low.menu.height(), 720 - 30 - 12);
    EXPECT_EQ(low.bubble.top(), 600 + low.shift);
    EXPECT_TRUE(low.bar.isEmpty());

    // Near the top with a bar: the bar's top edge lands on the top limit.
    const MessageOptionsPlacement high =
        placeMessageOptions(QRect(20, 20, 400, 60), window, insets, MessageOptionsBar::Reactions, false, 200);
    EXPECT_EQ(high.bar.top(), 24 + 12);
    EXPECT_EQ(high.bar.left(), 20);
    // QRect::bottom() is the last row inside the rectangle, so the edge is one more; then comes
    // the 10 px gap.
    EXPECT_EQ(high.menu.top(), high.bubble.bottom() + 1 + 10);

    // An own row at the window's edge: right-aligned, yet 12 px from the edge.
    const MessageOptionsPlacement own =
        placeMessageOptions(QRect(1000, 300, 280, 60), window, insets, MessageOptionsBar::RemoveChip, true, 150);
    // The row ends at 1000 + 280 = 1280, past the limit of 1268, so the bar and the menu stop at
    // the limit.
    EXPECT_EQ(own.menu.left() + own.menu.width(), 1280 - 12);
    EXPECT_EQ(own.bar.left() + own.bar.width(), 1280 - 12);
    // The menu ends at 300 + 60 + 10 + 150 = 520, well above 678, so nothing has to move.
    EXPECT_EQ(own.shift, 0);
    const MessageOptionsPlacement ownInside =
        placeMessageOptions(QRect(700, 300, 400, 60), window, insets, MessageOptionsBar::Reactions, true, 150);
    // This row ends at 700 + 400 = 1100, inside the limit, so its own right edge is used.
    EXPECT_EQ(ownInside.menu.left() + ownInside.menu.width(), 1100);
    EXPECT_EQ(ownInside.bar.left() + ownInside.bar.width(), 1100);

    // A narrow window narrows the menu.
    const MessageOptionsPlacement narrow =
        placeMessageOptions(QRect(0, 300, 260, 60), QSize(260, 720), insets, MessageOptionsBar::Reactions, false, 200);
    // The window less 12 px on both sides: 260 - 24 = 236.
    EXPECT_EQ(narrow.menu.width(), 236);
    EXPECT_EQ(narrow.menu.left(), 12);
    EXPECT_EQ(narrow.bar.left(), 12);
}

}  // namespace
