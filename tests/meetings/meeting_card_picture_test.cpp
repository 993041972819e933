// The meeting card's starter picture against the reference server: a card
// is painted outside any view's rows, so when the picture arrives after its
// first paint the card itself asks to be painted again, and then shows it.
#include "lib/app/widgets/components/row_avatar_painter.h"
#include "lib/meetings/views/voice_meeting_card.h"
#include "lib/models/chat_message.h"
#include "tests/app/widgets/components/image_test_support.h"
#include "tests/support/run_task.h"

#include <QImage>
#include <QJsonDocument>
#include <QPainter>

#include <cstdlib>

namespace quillo::testing {
namespace {

// The reference server's picture is a gradient in red over green 0x7E and
// blue 0xFE: its middle.
bool nearPictureMiddle(QColor colour)
{
    return std::abs(colour.red() - 0x80) <= 24 && std::abs(colour.green() - 0x7E) <= 24 &&
           std::abs(colour.blue() - 0xFE) <= 24;
}

ChatMessage meetingMessage()
{
    ChatMessage::Fields f;
    f.id = QStringLiteral("m1");
    f.type = QStringLiteral("SYSTEM");
    f.senderId = QStringLiteral("a1");
    f.senderName = QStringLiteral("Ann");
    f.setMetadata(QJsonDocument::fromJson(R"({"kind":"meeting","meetingId":"mt1","participantCount":2})").object());
    f.createdAt = QDateTime(QDate(2024, 5, 6), QTime(14, 5));
    return ChatMessage(f);
}

QColor avatarMiddleOf(VoiceMeetingCard& card)
{
    const QSize size = card.measure(360);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    card.paint(painter, QPoint(0, 0), 360);
    painter.end();
    return image.pixelColor(card.avatarRect().center());
}

class MeetingCardPictureTest : public ImageServerTest {};

TEST_F(MeetingCardPictureTest, AStarterPictureThatArrivesLaterIsPaintedByTheCardItself)
{
    UserSummary::Fields starter;
    starter.id = QStringLiteral("a1");
    starter.displayName = QStringLiteral("Ann");
    starter.avatarUrl = picturePath(QStringLiteral("public"), newProbe());
    VoiceMeetingCardInputs inputs;
    inputs.message = meetingMessage();
    inputs.starter = UserSummary(starter);
    PartContext context;
    context.reducedMotion = true;
    VoiceMeetingCard card(inputs, context);
    int repaints = 0;
    card.setChangeHandler([&](PaintedPart::Change) { ++repaints; });

    EXPECT_FALSE(nearPictureMiddle(avatarMiddleOf(card))) << "the initials while the picture is on its way";
    ASSERT_TRUE(waitUntil([&] { return repaints > 0; })) << "the card asks to be painted when the picture arrives";
    EXPECT_TRUE(nearPictureMiddle(avatarMiddleOf(card)));
    const int after = repaints;
    drainEvents();
    EXPECT_EQ(repaints, after) << "a picture in hand waits for nothing";
}

}  // namespace
}  // namespace quillo::testing
