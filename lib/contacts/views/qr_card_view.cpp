/*
 * Paints a QR code with the app logo over its middle. The constructor takes the modules at once
 * when the shared loader is ready, and otherwise starts a detached task that hands them over later
 * through setModules, which repaints. paintCode keeps no state, so it can draw the same picture on
 * another painter.
 */
#include "lib/contacts/views/qr_card_view.h"

#include "lib/base/detached_task.h"
#include "lib/contacts/qr_module_loader.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>

namespace quillo {
namespace {

constexpr qreal kQuietPadding = 10;
// The logo tile, as fractions: of the code's side, then of the tile's side.
constexpr qreal kTileOfSize = 0.2;
constexpr qreal kTileRadius = 0.3;
constexpr qreal kTilePadding = 0.1;
constexpr qreal kLogoOfTile = 0.8;
constexpr qreal kLogoRadius = 0.175;

const QImage& appLogo()
{
    static const QImage logo(QStringLiteral(":/assets/logo-app.png"));
    return logo;
}

// Draws the code once the module, opened on a worker, is there.
QCoro::Task<void> showCodeWhenOpened(QPointer<QrCardView> view)
{
    // The view may be deleted during this wait, so it is held by a QPointer and tested before use.
    co_await qrModuleLoader().open();
    if (view)
        view->setModules(qrModuleImage(view->payload()));
}

}  // namespace

QImage qrModuleImage(const QString& text)
{
    return qrModuleLoader().moduleImage(text);
}

QrCardView::QrCardView(QString payload, int size, QWidget* parent) : QWidget(parent), payload_(std::move(payload))
{
    setObjectName(QStringLiteral("qrCardView"));
    setFixedSize(size, size);
    if (qrModuleLoader().isLoaded())
        modules_ = qrModuleImage(payload_);
    else
        startDetached(showCodeWhenOpened(QPointer<QrCardView>(this)), QStringLiteral("[QrCardView]"),
                      QStringLiteral("open"));
}

void QrCardView::setModules(QImage modules)
{
    modules_ = std::move(modules);
    update();
}

void QrCardView::paintCode(QPainter& painter, const QRectF& target, const QImage& modules)
{
    // Paired with the restore at the end, so the clip, pen, brush and hints set below do not leak
    // into the caller's painter.
    painter.save();
    painter.fillRect(target, Qt::white);
    // For a target of 200 the code gets 180: the padding is a fixed 10 on each side and does not
    // grow with the target.
    const QRectF codeRect = target.adjusted(kQuietPadding, kQuietPadding, -kQuietPadding, -kQuietPadding);
    if (!modules.isNull() && codeRect.width() > 0) {
        // One source pixel per module, scaled without smoothing: the modules
        // touch each other and keep sharp edges at any pixel ratio.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(codeRect, modules);
    }
    const qreal tile = kTileOfSize * target.width();
    const QRectF tileRect(target.center().x() - tile / 2, target.center().y() - tile / 2, tile, tile);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(tileRect, kTileRadius * tile, kTileRadius * tile);
    // With a target of 200 the tile is 40 and this inset 4, which leaves a box of 32, the same as
    // logoSide (0.8 of 40). A change to kTilePadding needs a matching one in kLogoOfTile.
    const qreal inner = kTilePadding * tile;
    const QRectF logoBox = tileRect.adjusted(inner, inner, -inner, -inner);
    const qreal logoSide = kLogoOfTile * tile;
    const QImage& logo = appLogo();
    if (!logo.isNull()) {
        QSizeF fitted = QSizeF(logo.size()).scaled(logoSide, logoSide, Qt::KeepAspectRatio);
        const QRectF logoRect(logoBox.center().x() - fitted.width() / 2, logoBox.center().y() - fitted.height() / 2,
                              fitted.width(), fitted.height());
        QPainterPath clip;
        clip.addRoundedRect(logoRect, kLogoRadius * tile, kLogoRadius * tile);
        painter.setClipPath(clip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(logoRect, logo);
    }
    painter.restore();
}

void QrCardView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintCode(painter, QRectF(rect()), modules_);
}

}  // namespace quillo
