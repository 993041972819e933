/*
 * Seeds two direct and two group conversations, one of each with a picture the server serves and
 * one with a picture it refuses, shows them in a list view and reads pixels back from a grab of
 * it. Painting the rows is what asks for the pictures, so the test lets the view paint, waits
 * until the avatar painter has nothing pending, lets it repaint, and only then grabs. A served
 * picture is recognised by the colour at the avatar's centre. For a refused one the pixel is
 * compared with a placeholder painted separately into a small image.
 */
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/row_avatar_painter.h"
#include "lib/screens/chats/chat_list/conversation_list_view.h"
#include "lib/screens/chats/chat_list/conversation_tile.h"
#include "lib/screens/chats/chat_list/view_models/chat_list_view_model.h"
#include "lib/screens/chats/chat_list/view_models/conversation_row_model.h"
#include "tests/app/widgets/components/image_test_support.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace quillo {
namespace {

using testing::waitUntil;

// The reference server's picture is a gradient in red over green 0x7E and
// blue 0xFE; the avatar's middle shows the picture's middle.
bool isPictureMiddle(QColor color)
{
    // Red gets the wider tolerance because it is the channel that changes across the gradient: 100
    // to 156 passes, while green has to stay within 114 to 138.
    return std::abs(color.red() - 0x80) <= 28 && std::abs(color.green() - 0x7E) <= 12 &&
           std::abs(color.blue() - 0xFE) <= 12;
}

class ConversationListPicturesTest : public testing::ImageServerTest {};

// Direct rows show the peer's picture, group rows the group's, both
// served by the reference server; a picture the server refuses leaves the
// initials (direct) or the group tile (group).
TEST_F(ConversationListPicturesTest, RowsShowTheServedPicturesAndThePlaceholdersOfRefusedOnes)
{
    applyAppTheme(Brightness::Light);
    const QString served = picturePath(QStringLiteral("public"), newProbe());
    // Nobody is signed in: the API refuses its private picture.
    const QString refused = picturePath(QStringLiteral("private"), newProbe());
    // The two flags are independent: one picks the kind of row and so the placeholder's shape, the
    // other says whether the picture should appear.
    struct Case {
        QString name;
        QString avatarUrl;
        bool group;
        bool picture;
    };
    const QList<Case> cases = {
        {QStringLiteral("Bob"), served, false, true},
        {QStringLiteral("Carol Diaz"), refused, false, false},
        {QStringLiteral("Design"), served, true, true},
        {QStringLiteral("Ops"), refused, true, false},
    };
    QList<DirectConversation> directs;
    QList<GroupConversation> groups;
    const QDateTime base = QDateTime::currentDateTime();
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        ChatMessage::Fields m;
        m.id = QStringLiteral("m%1").arg(i);
        m.content = QStringLiteral("Hello from ") + c.name;
        // Each message is a minute older than the one before, which gives the rows distinct times.
        m.createdAt = base.addSecs(-60 * i);
        if (c.group) {
            GroupConversation::Fields g;
            g.id = QStringLiteral("g%1").arg(i);
            g.name = c.name;
            g.avatarUrl = c.avatarUrl;
            g.lastMessages = {ChatMessage(m)};
            groups.append(GroupConversation(g));
        } else {
            UserSummary::Fields peer;
            peer.id = QStringLiteral("u%1").arg(i);
            peer.displayName = c.name;
            peer.avatarUrl = c.avatarUrl;
            DirectConversation::Fields d;
            d.id = QStringLiteral("d%1").arg(i);
            d.peer = UserSummary(peer);
            d.lastMessages = {ChatMessage(m)};
            directs.append(DirectConversation(d));
        }
    }
    ChatListServices services;
    ChatListViewModel vm(services);
    vm.seedRows(directs, groups);
    ConversationRowModel rows(&vm);
    ConversationListModel items(&rows);
    ConversationTile tile({});
    ConversationListView view(&items, &tile, nullptr);
    view.resize(420, 360);
    view.show();
    QCoreApplication::processEvents();
    // Without this check a missing row would simply be skipped by the loop below.
    ASSERT_EQ(rows.rowCount(), cases.size());
    // This only means something after the events above have painted the rows; before that nothing
    // has been requested and the count could be 0 at once. Refused pictures must leave the count
    // too, or the wait fails.
    ASSERT_TRUE(waitUntil([&] { return RowAvatarPainter::instance().pendingCount() == 0; }));
    // Gives the view a chance to repaint with the pictures that have arrived.
    QCoreApplication::processEvents();

    const QImage shot = view.viewport()->grab().toImage();
    shot.save(testing::screenshotFolder() + QStringLiteral("/conversation_list_pictures.png"));
    for (int row = 0; row < rows.rowCount(); ++row) {
        const ConversationTileContent content = tile.contentAt(items.index(row));
        // The case is found by the name shown, so the check doesn't depend on the order of the
        // rows. The names must stay unique for this.
        const auto found =
            std::find_if(cases.begin(), cases.end(), [&](const Case& c) { return c.name == content.name; });
        ASSERT_NE(found, cases.end());
        // No request card is shown, so item numbers and row numbers are the same here.
        const QRect rect = view.itemRect(row);
        // The vertical centre comes from kRowHeight and not from the item's rectangle, whose
        // height can hold more than the row itself. Widget coordinates are used directly as image
        // pixels, which needs a device pixel ratio of 1.
        const QPoint centre(rect.left() + ConversationTile::kHorizontalPadding + ConversationTile::kAvatarSize / 2,
                            rect.top() + ConversationTile::kRowHeight / 2);
        // Below the initials: the placeholder's own colours.
        const QPoint belowText = centre + QPoint(0, ConversationTile::kAvatarSize / 2 - 5);
        RowAvatar avatar;
        avatar.name = content.avatarName;
        avatar.shape = found->group ? RowAvatarShape::GroupTile : RowAvatarShape::Round;
        QImage alone(ConversationTile::kAvatarSize, ConversationTile::kAvatarSize, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels, so it is filled before the placeholder is painted
        // over it.
        alone.fill(Qt::white);
        {
            // The inner scope ends the painter before the image's pixels are read.
            QPainter painter(&alone);
            RowAvatarPainter::paintPlaceholder(painter, QRectF(alone.rect()), avatar, false);
        }
        // The same spot moved from the view to the small image: half the avatar across and 5
        // pixels above its lower edge.
        const QPoint inAlone =
            belowText - centre + QPoint(ConversationTile::kAvatarSize / 2, ConversationTile::kAvatarSize / 2);
        // Equality checks both directions: a refused picture must also not look like the served
        // one.
        EXPECT_EQ(isPictureMiddle(shot.pixelColor(centre)), found->picture)
            << content.name.toStdString() << ": " << shot.pixelColor(centre).name().toStdString();
        if (!found->picture) {
            const QColor want = alone.pixelColor(inAlone);
            const QColor got = shot.pixelColor(belowText);
            // The limit of 24 is for the three channel differences added together, so 8 in each
            // still passes.
            EXPECT_LE(std::abs(want.red() - got.red()) + std::abs(want.green() - got.green()) +
                          std::abs(want.blue() - got.blue()),
                      24)
                << content.name.toStdString() << " shows its placeholder";
        }
    }
}

}  // namespace
}  // namespace quillo
