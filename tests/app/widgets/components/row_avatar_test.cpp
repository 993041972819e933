#include "lib/app/image_cache/media_image_auth.h"
#include "lib/app/image_cache/network_image_cache.h"
#include "lib/app/widgets/components/row_avatar_painter.h"
#include "tests/app/widgets/components/image_test_support.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include <map>

namespace quillo {
namespace {

using testing::waitUntil;

constexpr int kRowHeight = 56;
constexpr qreal kSide = 40;

// Paints each row's avatar through the shared painter and counts the paints per row.
class AvatarRows : public QStyledItemDelegate {
public:
    AvatarRows(QList<RowAvatar> rows, QObject* parent) : QStyledItemDelegate(parent), rows_(std::move(rows)) {}

    static QRectF boxIn(const QRect& row) { return QRectF(row.left() + 8, row.top() + 8, kSide, kSide); }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ++paints[index.row()];
        RowAvatarPainter::instance().paint(*painter, boxIn(option.rect), rows_.at(index.row()),
                                           qobject_cast<const QAbstractItemView*>(option.widget), index);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(200, kRowHeight); }

    mutable std::map<int, int> paints;

private:
    QList<RowAvatar> rows_;
};

bool near(QColor a, QColor b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The reference server's picture is a gradient in red over green 0x7E and blue 0xFE: its middle.
const QColor kPictureMiddle(0x80, 0x7E, 0xFE);

// What the placeholder alone paints at a point of a box at the origin.
QColor placeholderAt(const RowAvatar& avatar, QPointF point)
{
    QImage image(static_cast<int>(kSide), static_cast<int>(kSide), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    RowAvatarPainter::paintPlaceholder(painter, QRectF(0, 0, kSide, kSide), avatar, false);
    painter.end();
    return image.pixelColor(point.toPoint());
}

// The app's rules with headers of a test scope, so that the server holds
// the pictures until the test releases them; the token is none of the
// server's, so a picture that needs one is refused.
class ScopedAuth : public TransportImageAuth {
public:
    explicit ScopedAuth(QString scope) : scope_(std::move(scope)) {}
    QCoro::Task<std::optional<HeaderMap>> mediaAuthHeaders() override
    {
        HeaderMap headers;
        headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer not-a-token"));
        headers.insert(QStringLiteral("accessToken"), QStringLiteral("not-a-token"));
        headers.insert(QStringLiteral("x-test-scope"), scope_);
        co_return headers;
    }

private:
    QString scope_;
};

class RowAvatarTest : public testing::ImageServerTest {};

// Rows that share a picture share one download; only the rows whose
// picture arrived are painted again; the picture is clipped once per size
// and pixel ratio; a failed picture keeps the initials and is not asked
// for again; a deleted account and a row without a URL ask for nothing;
// an evict asks again.
TEST_F(RowAvatarTest, PicturesArriveIntoTheirRowsAndFailuresKeepTheInitials)
{
    const QString shared = newProbe();
    const QString group = newProbe();
    const QString refused = newProbe();
    RowAvatarPainter& avatars = RowAvatarPainter::instance();
    struct Case {
        RowAvatar avatar;
        bool picture;    // shows the server's picture in the end
        bool repainted;  // painted again when pictures arrived
    };
    const auto row = [](QString name, std::optional<QString> url, RowAvatarShape shape = RowAvatarShape::Round,
                        bool deleted = false) {
        RowAvatar avatar;
        avatar.name = std::move(name);
        avatar.avatarUrl = std::move(url);
        avatar.shape = shape;
        avatar.deleted = deleted;
        return avatar;
    };
    const QList<Case> cases = {
        {row("Ann Lee", picturePath("public", shared)), true, true},
        {row("Bo", picturePath("public", shared)), true, true},
        {row("Team", picturePath("public", group), RowAvatarShape::GroupTile), true, true},
        // The API refuses the picture to a token it does not know.
        {row("Cy", picturePath("private", refused)), false, false},
        {row("Dee", QStringLiteral("   ")), false, false},
        {row("Eve", picturePath("public", shared), RowAvatarShape::Round, true), false, false},
    };
    QList<RowAvatar> rows;
    for (const Case& c : cases)
        rows.append(c.avatar);

    const QString scope = newProbe();
    setMediaImageAuth(std::make_shared<ScopedAuth>(scope));
    holdPictures(scope);
    QStandardItemModel model(static_cast<int>(rows.size()), 1);
    QListView view;
    auto* delegate = new AvatarRows(rows, &view);
    view.setItemDelegate(delegate);
    view.setModel(&model);
    view.resize(240, kRowHeight * static_cast<int>(rows.size()) + 8);
    view.show();
    const int requestsBefore = avatars.requestCount();
    QImage first = view.viewport()->grab().toImage();
    EXPECT_EQ(avatars.requestCount() - requestsBefore, 3)
        << "one per picture, none for a deleted account or a blank URL";
    const QPointF middle(kSide / 2, kSide / 2);
    const QPointF belowText(kSide / 2, kSide - 6);
    for (int i = 0; i < rows.size(); ++i) {
        const QRectF box = AvatarRows::boxIn(view.visualRect(model.index(i, 0)));
        EXPECT_TRUE(near(first.pixelColor((box.topLeft() + belowText).toPoint()), placeholderAt(rows[i], belowText), 8))
            << "row " << i << " shows its placeholder while loading";
    }

    // The refused picture fails at once; the others wait on the server.
    ASSERT_TRUE(waitUntil([&] { return avatars.pendingCount() == 2 && heldPictures(scope).size() == 2; }));
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    delegate->paints.clear();
    EXPECT_EQ(releasePictures(scope), 2);
    ASSERT_TRUE(waitUntil([&] { return avatars.pendingCount() == 0; }));
    QCoreApplication::processEvents();
    // Only the rows whose picture arrived were painted again.
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(delegate->paints[i] > 0, cases[i].repainted) << "row " << i;
    const QImage shown = view.viewport()->grab().toImage();
    for (int i = 0; i < rows.size(); ++i) {
        const Case& c = cases[i];
        const QRectF box = AvatarRows::boxIn(view.visualRect(model.index(i, 0)));
        const QColor centre = shown.pixelColor((box.topLeft() + middle).toPoint());
        EXPECT_EQ(near(centre, kPictureMiddle), c.picture) << "row " << i << ": " << centre.name().toStdString();
        if (!c.picture) {
            EXPECT_TRUE(
                near(shown.pixelColor((box.topLeft() + belowText).toPoint()), placeholderAt(rows[i], belowText), 8))
                << "row " << i << " keeps its placeholder";
        }
    }
    EXPECT_EQ(probeRequests(shared).size(), 1);
    EXPECT_EQ(probeRequests(refused).size(), 1);

    // Painting again copies the clipped pictures and asks for nothing.
    const int requests = avatars.requestCount();
    const int shaped = avatars.shapedCount();
    view.viewport()->grab();
    view.viewport()->grab();
    EXPECT_EQ(avatars.requestCount(), requests) << "the refused picture is not asked for again";
    EXPECT_EQ(avatars.shapedCount(), shaped);
    EXPECT_TRUE(avatars.hasPicture(rows[0], kSide, 1.0));

    // Twice the pixel ratio is another decode and another clip.
    EXPECT_FALSE(avatars.hasPicture(rows[0], kSide, 2.0));
    QImage sharp(96, 96, QImage::Format_ARGB32_Premultiplied);
    sharp.setDevicePixelRatio(2.0);
    sharp.fill(Qt::white);
    {
        QPainter painter(&sharp);
        avatars.paint(painter, QRectF(0, 0, kSide, kSide), rows[0], nullptr, {});
    }
    EXPECT_EQ(avatars.requestCount(), requests + 1);
    ASSERT_TRUE(waitUntil([&] { return avatars.pendingCount() == 0; }));
    EXPECT_TRUE(avatars.hasPicture(rows[0], kSide, 2.0));
    {
        QPainter painter(&sharp);
        avatars.paint(painter, QRectF(0, 0, kSide, kSide), rows[0], nullptr, {});
    }
    EXPECT_TRUE(near(sharp.pixelColor(40, 40), kPictureMiddle));
    EXPECT_EQ(probeRequests(shared).size(), 1) << "the second size decodes the cached bytes";

    // An evicted picture is asked for again at the next paint.
    cache->evict(apiUrl(picturePath("public", shared)));
    view.viewport()->grab();
    EXPECT_EQ(avatars.requestCount(), requests + 2);
    ASSERT_TRUE(waitUntil([&] { return avatars.pendingCount() == 0; }));
    EXPECT_EQ(probeRequests(shared).size(), 2);
}

}  // namespace
}  // namespace quillo
