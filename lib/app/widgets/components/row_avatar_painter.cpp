/*
 * Paints avatars for rows that have no widget, from pictures that may still have to be loaded. A
 * paint looks for the clipped copy, then for the decoded picture, and failing both starts a load
 * and draws the placeholder. The load is a coroutine that ends in arrived(), which stores the
 * clipped copy and has the waiting rows painted again. Pending loads and failures belong to the
 * current cache; a generation number, raised whenever they are forgotten, makes older loads stop.
 */
#include "lib/app/widgets/components/row_avatar_painter.h"

#include "lib/app/image_cache/network_image_cache.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/avatar_palette.h"
#include "lib/app/widgets/components/component_symbols.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/group_avatar.h"
#include "lib/base/detached_task.h"
#include "lib/transport/api/media_urls.h"

#include <QAbstractItemView>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quillo {
namespace {

const QColor kDeletedDark(0x2A, 0x30, 0x40);
const QColor kDeletedLight(0xE2, 0xE9, 0xF5);
const QColor kDeletedSymbolDark(0x7C, 0x85, 0x96);
const QColor kDeletedSymbolLight(0x8F, 0x9A, 0xB0);

QString shapeName(RowAvatarShape shape)
{
    return shape == RowAvatarShape::Round ? QStringLiteral("round") : QStringLiteral("tile");
}

// One load per picture and pixel size. The eviction handler in cache() relies on the URL coming
// first and the bar following it.
QString pendingKeyOf(const QString& resolved, int side)
{
    return resolved + QLatin1Char('|') + QString::number(side);
}

// The result is the key for the cache, the pending loads and the failures, so every lookup has to
// resolve the URL through here.
QString resolvedUrlOf(const QString& url)
{
    const std::shared_ptr<MediaImageAuth> auth = mediaImageAuth();
    return auth ? auth->resolveMediaUrl(url) : resolveMediaUrlOnBase(QString(), url);
}

int sideOf(qreal size, qreal devicePixelRatio)
{
    // Physical pixels: 40 at a ratio of 1.5 gives 60, and 33 at 1.25 gives 41. At least 1, so that
    // a tiny box still makes a valid pixmap.
    return std::max(1, static_cast<int>(std::lround(size * devicePixelRatio)));
}

bool showsPicture(const RowAvatar& avatar)
{
    // A deleted person never shows a picture, but a group tile does even when it is marked
    // deleted.
    return !(avatar.deleted && avatar.shape == RowAvatarShape::Round) && avatar.avatarUrl &&
           !avatar.avatarUrl->trimmed().isEmpty();
}

QPainterPath clipOf(const QRectF& box, RowAvatarShape shape)
{
    QPainterPath path;
    if (shape == RowAvatarShape::Round) {
        path.addEllipse(box);
    } else {
        const qreal radius = box.width() * 0.32;
        path.addRoundedRect(box, radius, radius);
    }
    return path;
}

}  // namespace

QPixmap shapedAvatarPixmap(const QPixmap& picture, int side, qreal devicePixelRatio, RowAvatarShape shape)
{
    QPixmap shaped(side, side);
    // A new pixmap's contents are undefined; the corners outside the clip have to be transparent.
    shaped.fill(Qt::transparent);
    QPainter painter(&shaped);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, side, side);
    painter.setClipPath(clipOf(box, shape));
    painter.drawPixmap(fittedImageRect(QSizeF(picture.size()), box, ImageFit::Cover), picture, QRectF(picture.rect()));
    painter.end();
    // Set only after painting, because the box above is in physical pixels. With a ratio of 2 set
    // earlier, a side of 80 would cover 160 pixels and run off the pixmap.
    shaped.setDevicePixelRatio(devicePixelRatio);
    return shaped;
}

RowAvatarPainter& RowAvatarPainter::instance()
{
    // Never deleted, so no destructor runs at exit after the application object is gone.
    static RowAvatarPainter* painter = new RowAvatarPainter();
    return *painter;
}

NetworkImageCache& RowAvatarPainter::cache()
{
    NetworkImageCache& current = NetworkImageCache::instance();
    // A destroyed cache reads as null here, so its successor is noticed even at the same address.
    if (cache_ != &current) {
        // Another cache (a new account's, or a test's): nothing asked of the
        // old one counts any more.
        forget();
        disconnect(evictions_);
        disconnect(clears_);
        cache_ = &current;
        evictions_ = connect(&current, &NetworkImageCache::evicted, this, [this](const QString& key) {
            // Asked for again at the next paint; a load still running answers nothing.
            failed_.remove(key);
            // The bar keeps the match to this URL at every size: "u|" finds "u|40" and "u|80" but
            // not "u2|40".
            const QString prefix = key + QLatin1Char('|');
            pending_.removeIf([&](const auto& entry) { return entry.key().startsWith(prefix); });
        });
        clears_ = connect(&current, &NetworkImageCache::cleared, this, [this] { forget(); });
    }
    return current;
}

void RowAvatarPainter::forget()
{
    // A load started at generation 3 finds 4 here after its next await and stops without touching
    // the new state.
    ++generation_;
    pending_.clear();
    failed_.clear();
}

bool RowAvatarPainter::hasPicture(const RowAvatar& avatar, qreal size, qreal devicePixelRatio) const
{
    if (!showsPicture(avatar))
        return false;
    const QString resolved = resolvedUrlOf(*avatar.avatarUrl);
    const int side = sideOf(size, devicePixelRatio);
    // Asks the cache directly, since cache() may reconnect and forget, which a const query must
    // not do. A decoded picture counts as ready because paintPicture() can clip it without a load.
    NetworkImageCache& current = NetworkImageCache::instance();
    return current.cachedShaped(resolved, side, shapeName(avatar.shape)).has_value() ||
           current.cachedPixmap(resolved, side).has_value();
}

void RowAvatarPainter::paint(QPainter& painter, const QRectF& box, const RowAvatar& avatar,
                             const QAbstractItemView* view, const QModelIndex& index)
{
    if (!paintPicture(painter, box, avatar, view, index))
        paintPlaceholder(painter, box, avatar, isDarkTheme(view));
}

bool RowAvatarPainter::paintPicture(QPainter& painter, const QRectF& box, const RowAvatar& avatar,
                                    const QAbstractItemView* view, const QModelIndex& index)
{
    if (!showsPicture(avatar))
        return false;
    // The ratio is part of the pixel size, so a window moved to a screen with another ratio looks
    // for a picture of its own size.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int side = sideOf(box.width(), ratio);
    const QString resolved = resolvedUrlOf(*avatar.avatarUrl);
    NetworkImageCache& pictures = cache();
    const QString shape = shapeName(avatar.shape);
    std::optional<QPixmap> shaped = pictures.cachedShaped(resolved, side, shape);
    if (!shaped) {
        if (const std::optional<QPixmap> decoded = pictures.cachedPixmap(resolved, side)) {
            shaped = shapedAvatarPixmap(*decoded, side, ratio, avatar.shape);
            ++shaped_;
            pictures.storeShaped(resolved, side, shape, *shaped);
        }
    }
    if (shaped) {
        // The source rectangle is in physical pixels and the box in logical ones: at a ratio of 2,
        // a box 40 wide takes all 80 pixels.
        painter.drawPixmap(box, *shaped, QRectF(shaped->rect()));
        return true;
    }
    // Failures are kept by URL alone, so one at any size holds back the requests for all sizes.
    if (!failed_.contains(resolved))
        request(*avatar.avatarUrl, resolved, side, ratio, avatar.shape, view, index);
    return false;
}

void RowAvatarPainter::request(const QString& url, const QString& resolved, int side, qreal devicePixelRatio,
                               RowAvatarShape shape, const QAbstractItemView* view, const QModelIndex& index)
{
    const QString key = pendingKeyOf(resolved, side);
    // Has to be read before the next line, where operator[] creates the entry that marks the load
    // as running.
    const bool running = pending_.contains(key);
    Pending& pending = pending_[key];
    if (view && index.isValid()) {
        auto* target = const_cast<QAbstractItemView*>(view);
        // A row may be painted many times while it waits; it is listed once.
        const bool listed = std::any_of(pending.waiters.cbegin(), pending.waiters.cend(), [&](const Waiter& waiter) {
            return waiter.view == target && waiter.index == index;
        });
        if (!listed)
            pending.waiters.append(Waiter{QPointer<QAbstractItemView>(target), QPersistentModelIndex(index)});
    }
    // Returns only after the waiter is added, so a second row with the same picture joins the
    // running load and is painted again too.
    if (running)
        return;
    ++requests_;
    startDetached(
        load(QPointer<RowAvatarPainter>(this), generation_, key, url, resolved, side, devicePixelRatio, shape),
        QStringLiteral("RowAvatarPainter"), QStringLiteral("load"));
}

// Static, with its arguments taken by value: they live in the coroutine's frame across each await,
// where references could dangle, and the painter itself may be gone on resuming.
QCoro::Task<void> RowAvatarPainter::load(QPointer<RowAvatarPainter> self, quint64 generation, QString pendingKey,
                                         QString url, QString resolved, int side, qreal devicePixelRatio,
                                         RowAvatarShape shape)
{
    std::optional<HeaderMap> headers;
    const std::shared_ptr<MediaImageAuth> auth = mediaImageAuth();
    try {
        if (auth && auth->isTrustedApiUrl(url)) {
            auto asking = auth->mediaAuthHeaders();
            headers = co_await std::move(asking);
        }
    } catch (...) {
        headers.reset();  // asked without credentials; a server that needs them fails the load
    }
    if (!self || generation != self->generation_)
        co_return;
    if (headers && headers->isEmpty())
        headers.reset();
    std::optional<QPixmap> pixmap;
    try {
        NetworkImageRequest request{resolved, resolved, headers, side};
        // cache() may itself notice a new cache and raise the generation; the check after the
        // await then drops this load.
        auto loading = self->cache().load(std::move(request));
        pixmap = co_await std::move(loading);
    } catch (...) {
        pixmap.reset();  // the row keeps its placeholder; nothing is reported
    }
    if (!self || generation != self->generation_)
        co_return;
    self->arrived(generation, pendingKey, resolved, side, devicePixelRatio, shape, pixmap);
}

void RowAvatarPainter::arrived(quint64 generation, const QString& pendingKey, const QString& resolved, int side,
                               qreal devicePixelRatio, RowAvatarShape shape, const std::optional<QPixmap>& pixmap)
{
    // The entry is missing when the picture was evicted during the load.
    if (generation != generation_ || !pending_.contains(pendingKey))
        return;
    // Taken out as a local copy, so evictions or new requests set off below can't change the list
    // being walked.
    const Pending pending = pending_.take(pendingKey);
    if (!pixmap || pixmap->isNull()) {
        failed_.insert(resolved);
        return;
    }
    // Clipped now, so that the row finds it even when the decoded picture
    // has already left the memory cache.
    ++shaped_;
    cache().storeShaped(resolved, side, shapeName(shape), shapedAvatarPixmap(*pixmap, side, devicePixelRatio, shape));
    for (const Waiter& waiter : pending.waiters) {
        // The view may have been destroyed, or the row removed, during the load. The persistent
        // index follows a row that has moved.
        if (waiter.view && waiter.index.isValid())
            waiter.view->update(waiter.index);
    }
    // Comes after the copy is stored, so a slot that paints at once can find it.
    emit pictureArrived();
}

void RowAvatarPainter::paintPlaceholder(QPainter& painter, const QRectF& box, const RowAvatar& avatar, bool dark)
{
    // The painter belongs to the caller, so both ways out restore its pen, brush, font and hints.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (avatar.shape == RowAvatarShape::GroupTile) {
        GroupAvatarTile::paintTile(painter, box, avatar.name);
        painter.restore();
        return;
    }
    const qreal size = box.width();
    painter.setPen(Qt::NoPen);
    if (avatar.deleted) {
        const QColor fill = dark ? kDeletedDark : kDeletedLight;
        painter.setBrush(fill);
        painter.drawEllipse(box);
        // In a box 50 wide the symbol is 24 wide, starting 12 left of and above the centre.
        const qreal symbol = size * 0.48;
        drawCrossedPersonSymbol(painter, QRectF(box.center() - QPointF(symbol / 2, symbol / 2), QSizeF(symbol, symbol)),
                                dark ? kDeletedSymbolDark : kDeletedSymbolLight, fill);
    } else {
        // A forced index outside 0 to 4, such as 7, is ignored like a missing one, and the name
        // picks the gradient.
        const int index = avatar.colorIndex && *avatar.colorIndex >= 0 && *avatar.colorIndex < 5
                              ? *avatar.colorIndex
                              : senderColorIndex(avatar.name);
        painter.setBrush(avatarGradient(index, box));
        painter.drawEllipse(box);
        painter.setPen(Qt::white);
        // A box 50 wide gives size 16; the lower bound is there because a font size has to be
        // positive.
        painter.setFont(appFont(std::max(1, static_cast<int>(std::lround(size * 0.32))), QFont::Bold));
        painter.drawText(box, Qt::AlignCenter, avatarInitials(avatar.name));
    }
    painter.restore();
}

}  // namespace quillo
