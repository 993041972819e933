#pragma once

#include "lib/app/image_cache/media_image_auth.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QString>
#include <qcorotask.h>

#include <optional>

class QAbstractItemView;
class QPainter;

namespace quillo {

class NetworkImageCache;

// A person's circle (the look of UserAvatar) or a group's rounded square
// (the look of GroupAvatar).
enum class RowAvatarShape { Round, GroupTile };

// What a painted row's avatar shows.
struct RowAvatar {
    QString name;                      // the initials and the gradient
    std::optional<QString> avatarUrl;  // blank counts as none
    bool deleted = false;              // the deleted-account mark (round only)
    RowAvatarShape shape = RowAvatarShape::Round;
    std::optional<int> colorIndex;  // 0..4 forces the gradient
};

// The avatars of list rows that are painted by a delegate, with no widget
// per row. A picture comes from the app's picture cache, decoded at the
// avatar's size times the device pixel ratio and clipped to its shape once;
// the clipped copy is kept beside the picture in the cache, so that a row
// painted again only copies pixels. A picture not in the cache is asked for
// once (with the API's credentials for the API's own hosts) while the row
// shows the initials (or the group tile), and only that row is painted again
// when it arrives. A picture that fails keeps the placeholder and is not
// asked for again until the cache is cleared or drops it. One for the app,
// used on the UI thread.
class RowAvatarPainter : public QObject {
    Q_OBJECT

public:
    static RowAvatarPainter& instance();

    // Paints the avatar into the box; `view` and `index` name the row to
    // paint again when the picture arrives (either may be null).
    void paint(QPainter& painter, const QRectF& box, const RowAvatar& avatar, const QAbstractItemView* view,
               const QModelIndex& index);
    // The picture alone: true when it was painted; else it is asked for
    // (unless it failed) and the caller paints a placeholder of its own.
    bool paintPicture(QPainter& painter, const QRectF& box, const RowAvatar& avatar, const QAbstractItemView* view,
                      const QModelIndex& index);

    // Whether the picture of the avatar is ready to be painted at this size.
    bool hasPicture(const RowAvatar& avatar, qreal size, qreal devicePixelRatio) const;
    // Downloads or decodes asked for, clipped copies made; for the tests and
    // the benchmarks.
    int requestCount() const { return requests_; }
    int shapedCount() const { return shaped_; }
    int pendingCount() const { return static_cast<int>(pending_.size()); }

    // The placeholder alone: initials on the gradient, the group tile, or
    // the deleted mark.
    static void paintPlaceholder(QPainter& painter, const QRectF& box, const RowAvatar& avatar, bool dark);

signals:
    // A picture asked for has arrived and is ready to paint; for painters
    // that are not rows of a view.
    void pictureArrived();

private:
    struct Waiter {
        QPointer<QAbstractItemView> view;
        QPersistentModelIndex index;
    };
    struct Pending {
        QList<Waiter> waiters;
    };

    RowAvatarPainter() = default;
    NetworkImageCache& cache();
    void request(const QString& url, const QString& resolved, int side, qreal devicePixelRatio, RowAvatarShape shape,
                 const QAbstractItemView* view, const QModelIndex& index);
    void arrived(quint64 generation, const QString& pendingKey, const QString& resolved, int side,
                 qreal devicePixelRatio, RowAvatarShape shape, const std::optional<QPixmap>& pixmap);
    void forget();
    static QCoro::Task<void> load(QPointer<RowAvatarPainter> self, quint64 generation, QString pendingKey, QString url,
                                  QString resolved, int side, qreal devicePixelRatio, RowAvatarShape shape);

    QPointer<NetworkImageCache> cache_;
    QMetaObject::Connection evictions_;
    QMetaObject::Connection clears_;
    quint64 generation_ = 0;
    QHash<QString, Pending> pending_;  // by resolved URL and side
    QSet<QString> failed_;             // resolved URLs
    int requests_ = 0;
    int shaped_ = 0;
};

// The picture clipped to the shape, `side` physical pixels square, at the
// pixel ratio (cover fit).
QPixmap shapedAvatarPixmap(const QPixmap& picture, int side, qreal devicePixelRatio, RowAvatarShape shape);

}  // namespace quillo
