/*
 * Renders three friend rows in a real list view and checks the pixels and accessible texts they
 * end up with. The model gets its users directly, the delegate paints them, and the shared avatar
 * painter fetches their pictures from the reference server. The grab must wait until no picture is
 * pending and the repaint has run, or rows would still show placeholders.
 */
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/row_avatar_painter.h"
#include "lib/contacts/views/contacts_list_model.h"
#include "tests/app/widgets/components/image_test_support.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QImage>
#include <QListView>
#include <QPainter>

namespace quillo {
namespace {

using testing::waitUntil;

// The reference server's picture is a gradient in red over green 0x7E and
// blue 0xFE; the avatar's middle shows the picture's middle.
bool isPictureMiddle(QColor color)
{
    // Red runs along the gradient, so it gets the wide range, 100 to 156. Green must lie within
    // 114 to 138 and blue at 242 or more.
    return std::abs(color.red() - 0x80) <= 28 && std::abs(color.green() - 0x7E) <= 12 &&
           std::abs(color.blue() - 0xFE) <= 12;
}

class ContactsListPicturesTest : public testing::ImageServerTest {};

// Friend rows show their pictures served by the reference server; a
// refused picture leaves the initials; the
// rows tell assistive technology their name and status.
TEST_F(ContactsListPicturesTest, RowsShowTheServedPicturesAndTheInitialsOfRefusedOnes)
{
    applyAppTheme(Brightness::Light);
    const QString served = picturePath(QStringLiteral("public"), newProbe());
    // Nobody is signed in: the API refuses its private picture.
    const QString refused = picturePath(QStringLiteral("private"), newProbe());
    struct Case {
        QString name;
        QString avatarUrl;
        bool online;
        bool picture;
        QString accessible;
    };
    const QList<Case> cases = {
        {QStringLiteral("Alice"), served, true, true, QStringLiteral("Alice, Active now")},
        {QStringLiteral("Bob Stone"), refused, false, false, QStringLiteral("Bob Stone, Offline")},
        {QStringLiteral("Cleo"), served, false, true, QStringLiteral("Cleo, Offline")},
    };
    QList<UserSummary> users;
    for (int i = 0; i < cases.size(); ++i) {
        UserSummary::Fields f;
        f.id = QStringLiteral("u%1").arg(i);
        f.displayName = cases[i].name;
        f.avatarUrl = cases[i].avatarUrl;
        f.online = cases[i].online;
        users.append(UserSummary(f));
    }
    QListView view;
    ContactsListModel model;
    view.setModel(&model);
    // A view does not own its delegate, so the view is made its parent to have it deleted.
    view.setItemDelegate(new ContactsRowDelegate(&view));
    model.showRows(users, std::nullopt);
    view.resize(420, 400);
    view.show();
    QCoreApplication::processEvents();
    // A refused picture has to leave the pending count too, or this wait would fail. The events
    // processed afterwards let the rows repaint with what arrived.
    ASSERT_TRUE(waitUntil([&] { return RowAvatarPainter::instance().pendingCount() == 0; }));
    QCoreApplication::processEvents();

    // The list's own accessibility reports the rows by their texts.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(list, nullptr);
    QStringList heard;
    for (int i = 0; i < list->childCount(); ++i) {
        // An interface may return null for a child, so such a child is skipped and the name check
        // below decides.
        if (QAccessibleInterface* child = list->child(i))
            heard << child->text(QAccessible::Name);
    }
    for (const Case& c : cases)
        EXPECT_TRUE(heard.contains(c.accessible)) << heard.join(QStringLiteral(" | ")).toStdString();

    const QImage shot = view.viewport()->grab().toImage();
    shot.save(testing::screenshotFolder() + QStringLiteral("/contacts_list_pictures.png"));
    const int side = ContactsRowDelegate::kAvatarSize;
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // The row is looked up by user id, since a model row need not equal the position in cases.
        // An unknown user would give an invalid index and stop the test.
        const QModelIndex index = model.index(model.rowOfUser(users[i]->id));
        ASSERT_TRUE(index.isValid());
        EXPECT_EQ(index.data(Qt::AccessibleTextRole).toString(), c.accessible);
        const QRect rect = view.visualRect(index);
        const QPoint corner(rect.left() + 16, rect.top() + (rect.height() - side) / 2);
        const QPoint centre = corner + QPoint(side / 2, side / 2);
        // This works both ways: a served row must show the picture's middle, and a refused row
        // must not.
        EXPECT_EQ(isPictureMiddle(shot.pixelColor(centre)), c.picture)
            << c.name.toStdString() << ": " << shot.pixelColor(centre).name().toStdString();
        if (c.picture)
            continue;
        // Below the initials: the placeholder's own colours.
        RowAvatar avatar;
        // The placeholder is painted alone from the name only, as a reference for the same spot in
        // the list.
        avatar.name = c.name;
        QImage alone(side, side, QImage::Format_ARGB32_Premultiplied);
        alone.fill(Qt::white);
        {
            QPainter painter(&alone);
            RowAvatarPainter::paintPlaceholder(painter, QRectF(alone.rect()), avatar, false);
        }
        // Five pixels above the bottom edge, on the middle line, the point lies under the letters
        // and shows plain background.
        const QPoint below(side / 2, side - 5);
        const QColor want = alone.pixelColor(below);
        const QColor got = shot.pixelColor(corner + below);
        // The three channel differences are summed, so 8 in each channel still passes and 9 in
        // each does not.
        EXPECT_LE(std::abs(want.red() - got.red()) + std::abs(want.green() - got.green()) +
                      std::abs(want.blue() - got.blue()),
                  24)
            << c.name.toStdString() << " shows its initials";
    }
}

}  // namespace
}  // namespace quillo
