/*
 * Draws the visual parts of a call with QPainter: vector icons, a blurred backdrop, an avatar with
 * pulsing rings and two kinds of round button. Icon shapes are fractions of a square's side, so
 * they scale with their box, and both buttons paint theirs through paintCallIcon. The backdrop
 * loads its picture in a hidden image widget, blurs a small copy on a worker thread and takes the
 * result back on the GUI thread, where a generation counter drops results that are out of date.
 * Theme colours of the backdrop and the rings are read while painting, so a theme change needs
 * only a repaint.
 */
#include "lib/calls/views/call_visuals.h"

#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_symbols.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/user_avatar.h"

#include <QAccessible>
#include <QFutureWatcher>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <vector>

namespace quillo {
namespace {

QRectF square(const QRectF& box)
{
    return symbolSquare(box);
}

void paintMicrophone(QPainter& p, const QRectF& r, const QColor& c)
{
    const qreal w = r.width();
    // In a box 30 wide the stroke is 2.7 and the capsule 8.4 by 14.4; its corner radius of 4.2 is
    // half the width, which makes both ends fully round.
    p.setPen(roundStrokePen(c, w * 0.09));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(r.left() + w * 0.36, r.top() + w * 0.1, w * 0.28, w * 0.48), w * 0.14, w * 0.14);
    QPainterPath cup;
    // The control points lie at 0.78, but the curve itself only sinks to 0.70 (three quarters of
    // the way from 0.46). That is where the stem below starts, so the two heights must change
    // together.
    cup.moveTo(r.left() + w * 0.22, r.top() + w * 0.46);
    cup.cubicTo(r.left() + w * 0.22, r.top() + w * 0.78, r.right() - w * 0.22, r.top() + w * 0.78, r.right() - w * 0.22,
                r.top() + w * 0.46);
    p.drawPath(cup);
    p.drawLine(QPointF(r.center().x(), r.top() + w * 0.7), QPointF(r.center().x(), r.top() + w * 0.88));
}

// Sets its own pen, since the glyph painted before it may have left none. It has to come after
// that glyph to lie on top of it.
void paintSlash(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(roundStrokePen(c, r.width() * 0.09));
    p.drawLine(QPointF(r.left() + r.width() * 0.15, r.top() + r.width() * 0.12),
               QPointF(r.right() - r.width() * 0.15, r.bottom() - r.width() * 0.12));
}

// Paints four bars on one baseline, 0.25, 0.45, 0.65 and 0.85 of the width high. Bars from index
// `filled` on are dimmed rather than left out, so 0 still shows the whole outline of the scale and
// 4 dims nothing.
void paintBars(QPainter& p, const QRectF& r, const QColor& c, int filled)
{
    const qreal w = r.width();
    const qreal bar = w * 0.16;
    for (int i = 0; i < 4; ++i) {
        const qreal h = w * (0.25 + 0.2 * i);
        const QRectF rect(r.left() + w * 0.08 + i * w * 0.23, r.bottom() - w * 0.1 - h, bar, h);
        QColor fill = c;
        // Scales the caller's alpha instead of replacing it: an opaque colour drops to 0.3, one at
        // 0.5 to 0.15.
        if (i >= filled)
            fill.setAlphaF(c.alphaF() * 0.3);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(rect, bar * 0.3, bar * 0.3);
    }
}

void paintHandset(QPainter& p, const QRectF& r, const QColor& c)
{
    const qreal w = r.width();
    QPainterPath path;
    // One thick stroke forms the whole shape: an arch from 0.58 up to 0.37 of the height and back,
    // its width of 0.16 giving the body.
    path.moveTo(r.left() + w * 0.08, r.top() + w * 0.58);
    path.cubicTo(r.left() + w * 0.3, r.top() + w * 0.3, r.right() - w * 0.3, r.top() + w * 0.3, r.right() - w * 0.08,
                 r.top() + w * 0.58);
    p.setPen(roundStrokePen(c, w * 0.16));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void paintCamera(QPainter& p, const QRectF& r, const QColor& c)
{
    const qreal w = r.width();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(r.left() + w * 0.06, r.top() + w * 0.28, w * 0.6, w * 0.44), w * 0.08, w * 0.08);
    // The lens starts at 0.70 while the body ends at 0.66, which leaves a narrow gap between them,
    // 1.2 in a box 30 wide.
    QPolygonF lens;
    lens << QPointF(r.left() + w * 0.7, r.top() + w * 0.44) << QPointF(r.right() - w * 0.06, r.top() + w * 0.3)
         << QPointF(r.right() - w * 0.06, r.top() + w * 0.7) << QPointF(r.left() + w * 0.7, r.top() + w * 0.56);
    p.drawPolygon(lens);
}

void paintArcArrows(QPainter& p, const QRectF& r, const QColor& c)
{
    const qreal w = r.width();
    const QRectF ring = r.adjusted(w * 0.18, w * 0.18, -w * 0.18, -w * 0.18);
    p.setPen(roundStrokePen(c, w * 0.09));
    p.setBrush(Qt::NoBrush);
    // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock. The arcs
    // run from 30 to 170 and from 210 to 350 degrees, leaving two gaps of 40 degrees near the
    // arrowheads.
    p.drawArc(ring, 30 * 16, 140 * 16);
    p.drawArc(ring, 210 * 16, 140 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const qreal a = w * 0.13;
    QPolygonF top;
    // The left head points down and the right one up, so both arcs read as turning
    // counter-clockwise. Mirroring one head alone would break the rotation.
    top << QPointF(ring.left() - a * 0.6, ring.center().y() - a * 0.8)
        << QPointF(ring.left() + a * 0.6, ring.center().y() - a * 0.8)
        << QPointF(ring.left(), ring.center().y() + a * 0.2);
    QPolygonF bottom;
    bottom << QPointF(ring.right() - a * 0.6, ring.center().y() + a * 0.8)
           << QPointF(ring.right() + a * 0.6, ring.center().y() + a * 0.8)
           << QPointF(ring.right(), ring.center().y() - a * 0.2);
    p.drawPolygon(top);
    p.drawPolygon(bottom);
}

}  // namespace

// Paints one icon in a single colour and leaves the painter's pen, brush and hints as they were,
// through the outer save and restore. The switch has no default: a new CallIcon value paints
// nothing until it gets a case here.
void paintCallIcon(QPainter& p, const QRectF& box, CallIcon icon, const QColor& c)
{
    // Heights below are also measured in w, so the shapes keep their proportions only if this box
    // is square.
    const QRectF r = square(box);
    const qreal w = r.width();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    switch (icon) {
    case CallIcon::arrowDown: {
        p.setPen(roundStrokePen(c, w * 0.1));
        QPolygonF chevron;
        chevron << QPointF(r.left() + w * 0.22, r.top() + w * 0.38) << QPointF(r.center().x(), r.top() + w * 0.64)
                << QPointF(r.right() - w * 0.22, r.top() + w * 0.38);
        p.drawPolyline(chevron);
        break;
    }
    case CallIcon::microphone: paintMicrophone(p, r, c); break;
    case CallIcon::microphoneOff:
        paintMicrophone(p, r, c);
        paintSlash(p, r, c);
        break;
    case CallIcon::speaker:
    case CallIcon::speakerQuiet: {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        QPolygonF cone;
        cone << QPointF(r.left() + w * 0.1, r.top() + w * 0.38) << QPointF(r.left() + w * 0.3, r.top() + w * 0.38)
             << QPointF(r.left() + w * 0.52, r.top() + w * 0.16) << QPointF(r.left() + w * 0.52, r.bottom() - w * 0.16)
             << QPointF(r.left() + w * 0.3, r.bottom() - w * 0.38)
             << QPointF(r.left() + w * 0.1, r.bottom() - w * 0.38);
        p.drawPolygon(cone);
        p.setPen(roundStrokePen(c, w * 0.08));
        p.setBrush(Qt::NoBrush);
        // The wave spans 100 degrees centred on three o'clock, from -50 to 50, so it opens away
        // from the cone. The quiet speaker stops after this one; the full speaker adds a larger
        // arc.
        p.drawArc(QRectF(r.left() + w * 0.38, r.top() + w * 0.3, w * 0.36, w * 0.4), -50 * 16, 100 * 16);
        if (icon == CallIcon::speaker)
            p.drawArc(QRectF(r.left() + w * 0.3, r.top() + w * 0.14, w * 0.6, w * 0.72), -50 * 16, 100 * 16);
        break;
    }
    case CallIcon::callEnd: paintHandset(p, r, c); break;
    case CallIcon::call:
        // The resting handset turned up on its side, earpiece at the top.
        p.save();
        // Moving the centre to the origin and back makes the rotation turn the icon about its own
        // middle instead of the painter's origin.
        p.translate(r.center());
        p.rotate(225);
        p.translate(-r.center());
        // The shift happens in the turned frame: a tenth of the width up there comes out down and
        // to the left on screen.
        paintHandset(p, r.translated(0, -w * 0.1), c);
        p.restore();
        break;
    case CallIcon::camera: paintCamera(p, r, c); break;
    case CallIcon::cameraOff:
        paintCamera(p, r, c);
        paintSlash(p, r, c);
        break;
    case CallIcon::flipCamera: paintArcArrows(p, r, c); break;
    case CallIcon::lock:
        p.setPen(roundStrokePen(c, w * 0.1));
        p.setBrush(Qt::NoBrush);
        // The shackle is the upper half of an ellipse from 0.08 to 0.58, so it ends at its middle,
        // 0.33. The two legs carry on from there to 0.45, just inside the body that starts at
        // 0.44, which hides the joint.
        p.drawArc(QRectF(r.left() + w * 0.28, r.top() + w * 0.08, w * 0.44, w * 0.5), 0, 180 * 16);
        p.drawLine(QPointF(r.left() + w * 0.28, r.top() + w * 0.33), QPointF(r.left() + w * 0.28, r.top() + w * 0.45));
        p.drawLine(QPointF(r.right() - w * 0.28, r.top() + w * 0.33),
                   QPointF(r.right() - w * 0.28, r.top() + w * 0.45));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(r.left() + w * 0.16, r.top() + w * 0.44, w * 0.68, w * 0.48), w * 0.08, w * 0.08);
        break;
    case CallIcon::warning: {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        QPolygonF triangle;
        triangle << QPointF(r.center().x(), r.top() + w * 0.08) << QPointF(r.right() - w * 0.04, r.bottom() - w * 0.1)
                 << QPointF(r.left() + w * 0.04, r.bottom() - w * 0.1);
        p.drawPolygon(triangle);
        // The mark is black whatever colour was asked for, so the triangle needs a colour that
        // contrasts with black. The single point drawn with this wide pen is the dot.
        p.setPen(roundStrokePen(Qt::black, w * 0.1));
        p.drawLine(QPointF(r.center().x(), r.top() + w * 0.38), QPointF(r.center().x(), r.top() + w * 0.6));
        p.drawPoint(QPointF(r.center().x(), r.top() + w * 0.76));
        break;
    }
    case CallIcon::signalOneBar: paintBars(p, r, c, 1); break;
    case CallIcon::signalThreeBars: paintBars(p, r, c, 3); break;
    case CallIcon::signalFourBars: paintBars(p, r, c, 4); break;
    case CallIcon::signalOff:
        paintBars(p, r, c, 0);
        paintSlash(p, r, c);
        break;
    case CallIcon::sync: paintArcArrows(p, r, c); break;
    case CallIcon::hourglass: {
        p.setPen(roundStrokePen(c, w * 0.09));
        p.setBrush(Qt::NoBrush);
        QPolygonF glass;
        // The corners are listed top left, top right, bottom left, bottom right, so the closed
        // line crosses itself in the centre and forms two triangles. Listing them around the edge
        // would give a plain rectangle.
        glass << QPointF(r.left() + w * 0.24, r.top() + w * 0.1) << QPointF(r.right() - w * 0.24, r.top() + w * 0.1)
              << QPointF(r.left() + w * 0.24, r.bottom() - w * 0.1)
              << QPointF(r.right() - w * 0.24, r.bottom() - w * 0.1);
        glass << glass.first();
        p.drawPolyline(glass);
        break;
    }
    case CallIcon::person:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QRectF(r.left() + w * 0.32, r.top() + w * 0.1, w * 0.36, w * 0.36));
        // The ellipse reaches down to 1.32 of the box, but a chord from 0 to 180 degrees fills
        // only its upper half. The shoulders therefore end at 0.92, inside the box.
        p.drawChord(QRectF(r.left() + w * 0.14, r.top() + w * 0.52, w * 0.72, w * 0.8), 0, 180 * 16);
        break;
    case CallIcon::people:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QRectF(r.left() + w * 0.16, r.top() + w * 0.16, w * 0.3, w * 0.3));
        p.drawChord(QRectF(r.left() + w * 0.02, r.top() + w * 0.54, w * 0.58, w * 0.64), 0, 180 * 16);
        p.drawEllipse(QRectF(r.left() + w * 0.56, r.top() + w * 0.2, w * 0.26, w * 0.26));
        p.drawChord(QRectF(r.left() + w * 0.5, r.top() + w * 0.56, w * 0.46, w * 0.56), 0, 180 * 16);
        break;
    case CallIcon::personAdd:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QRectF(r.left() + w * 0.2, r.top() + w * 0.12, w * 0.34, w * 0.34));
        p.drawChord(QRectF(r.left() + w * 0.04, r.top() + w * 0.54, w * 0.66, w * 0.76), 0, 180 * 16);
        p.setPen(roundStrokePen(c, w * 0.09));
        p.drawLine(QPointF(r.left() + w * 0.8, r.top() + w * 0.2), QPointF(r.left() + w * 0.8, r.top() + w * 0.5));
        p.drawLine(QPointF(r.left() + w * 0.65, r.top() + w * 0.35), QPointF(r.left() + w * 0.95, r.top() + w * 0.35));
        break;
    case CallIcon::openInFull: {
        p.setPen(roundStrokePen(c, w * 0.1));
        p.setBrush(Qt::NoBrush);
        // These are offsets from the box's corner, so each shape is moved by topLeft when drawn.
        // In a box 30 wide the diagonal runs between 5.4 and 24.6, with arms of 8.4.
        const qreal a = w * 0.18;
        const qreal b = w * 0.82;
        const qreal arm = w * 0.28;
        p.drawLine(QPointF(a, b) + r.topLeft(), QPointF(b, a) + r.topLeft());
        p.drawPolyline(QPolygonF{QPointF(b - arm, a), QPointF(b, a), QPointF(b, a + arm)}.translated(r.topLeft()));
        p.drawPolyline(QPolygonF{QPointF(a, b - arm), QPointF(a, b), QPointF(a + arm, b)}.translated(r.topLeft()));
        break;
    }
    }
    p.restore();
}

// Returns a top and a bottom colour for the widget's current theme. They are worked out on each
// call, so a caller that keeps them will not follow a theme change.
QGradientStops callGradientStops(const QWidget* widget)
{
    const bool dark = isDarkTheme(widget);
    return {{0.0, dark ? QColor(0x12, 0x18, 0x2B) : QColor(0x1E, 0x2A, 0x48)},
            {1.0, dark ? QColor(0x04, 0x06, 0x0C) : QColor(0x0A, 0x0E, 0x1C)}};
}

QColor callAccentColor(const QWidget* widget)
{
    return themeColorsOf(widget).primary;
}

// ---- CallBackdrop

CallBackdrop::CallBackdrop(QString imageUrl, std::optional<QGradientStops> gradient, QWidget* parent)
    : QWidget(parent), gradient_(std::move(gradient))
{
    // Qt does not clear the background under this attribute, so paintEvent has to cover the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    followTheme(this, [this] { update(); });
    setImageUrl(imageUrl);
}

// Swaps the picture, or drops it when the URL is empty, which leaves the bare gradient. Setting
// the URL already in use keeps the loaded picture and its blur.
void CallBackdrop::setImageUrl(const QString& imageUrl)
{
    if (imageUrl == imageUrl_ && (source_ || imageUrl.isEmpty()))
        return;
    imageUrl_ = imageUrl;
    blurred_ = QImage();
    blurredKey_.clear();
    // A blur of the previous picture may still be running; raising the generation makes its result
    // count as stale when it arrives.
    ++blurGeneration_;
    // The old widget lives until the event loop deletes it and may still signal. That does no
    // harm, because startBlur looks at source_ and not at the sender.
    if (source_)
        source_->deleteLater();
    source_ = nullptr;
    if (!imageUrl_.isEmpty()) {
        AuthenticatedImageConfig config;
        config.url = imageUrl_;
        source_ = new AuthenticatedImage(config, this);
        // Only its pixels are used: the backdrop paints their blur.
        source_->hide();
        connect(source_, &AuthenticatedImage::stateChanged, this, [this] { startBlur(); });
        // Tried at once as well, since a picture that is already shown need not signal again.
        startBlur();
    }
    update();
}

// The blur is made for one widget size. Until the new one is ready, paintEvent stretches the old
// one over the new rectangle.
void CallBackdrop::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    startBlur();
}

// May be called at any time and as often as wanted: it returns early while the picture is not
// shown, the widget has no area, or the same blur was already started.
void CallBackdrop::startBlur()
{
    if (!source_ || source_->state() != AuthenticatedImage::State::Shown || size().isEmpty())
        return;
    const QPixmap pixmap = source_->pixmap();
    if (pixmap.isNull())
        return;
    // Names the exact input of a blur. The pixmap's cache key changes with its contents, so a
    // reloaded picture under the same URL and size is blurred again.
    const QString key = QStringLiteral("%1|%2x%3|%4").arg(imageUrl_).arg(width()).arg(height()).arg(pixmap.cacheKey());
    if (key == blurredKey_)
        return;
    // Stored when the job starts, not when it ends, so repeated calls in between do not start it
    // twice.
    blurredKey_ = key;
    const int generation = ++blurGeneration_;
    // Worked at a quarter of the size: the blur of 40 becomes one of 10.
    const QSize target = size() / 4 + QSize(1, 1);
    // Converted here because a QPixmap belongs to the GUI thread, while a QImage may be read on a
    // worker. A widget of 400 by 800 gives a target of 101 by 201; the added pixel keeps tiny
    // widgets from reaching zero.
    const QImage source = pixmap.toImage();
    auto* watcher = new QFutureWatcher<QImage>(this);
    // Connected before setFuture so that a quick job cannot finish unheard. The watcher is a child
    // of the backdrop, so once the backdrop is gone this handler no longer runs.
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        // Only the latest job may deliver. Older ones are not cancelled; they run to their end and
        // are dropped here.
        if (generation != blurGeneration_)
            return;
        blurred_ = watcher->result();
        update();
    });
    // Runs on a pool thread and captures plain values, never `this`, so it may outlive the widget.
    // Starting from black means transparent parts of the picture turn dark and the result is
    // opaque.
    watcher->setFuture(QtConcurrent::run([source, target] {
        const QRectF box(QPointF(0, 0), QSizeF(target));
        const QRectF drawn = fittedImageRect(QSizeF(source.size()), box, ImageFit::Cover);
        QImage covered(target, QImage::Format_ARGB32_Premultiplied);
        covered.fill(Qt::black);
        QPainter painter(&covered);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(drawn, source);
        painter.end();
        return blurMirrored(covered, 10.0);
    }));
}

// Gaussian blur done as a horizontal and then a vertical pass, which equals the full
// two-dimensional one at far less cost. With a sigma of 10 each pass reads 61 pixels per output
// pixel, about 2.5 million reads for 101 by 201. An empty image or a sigma of zero or less comes
// back unblurred.
QImage CallBackdrop::blurMirrored(const QImage& input, qreal sigma)
{
    QImage image = input.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    if (w == 0 || h == 0 || sigma <= 0)
        return image;
    // Beyond three sigmas the weights are negligible; a sigma of 10 gives a radius of 30 and 61
    // weights.
    const int radius = int(std::ceil(sigma * 3));
    std::vector<double> kernel(2 * radius + 1);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        kernel[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
        sum += kernel[i + radius];
    }
    // Makes the weights add up to 1, so a flat area keeps its colour and no channel can grow past
    // 255.
    for (double& k : kernel)
        k /= sum;
    // Folds an index outside the line back into it without repeating the edge pixel. For n = 5 the
    // period is 8: -1 becomes 7 and then 1, while 5 becomes 3. The modulo also covers a kernel
    // longer than the line, and n = 1 is handled first because its period would be zero.
    const auto mirror = [](int i, int n) {
        if (n == 1)
            return 0;
        const int period = 2 * (n - 1);
        i %= period;
        if (i < 0)
            i += period;
        return i < n ? i : period - i;
    };
    QImage pass(w, h, QImage::Format_ARGB32_Premultiplied);
    const auto blurLine = [&](const QImage& from, QImage& to, bool horizontal) {
        const int lines = horizontal ? h : w;
        const int length = horizontal ? w : h;
        for (int line = 0; line < lines; ++line) {
            for (int at = 0; at < length; ++at) {
                double channels[4] = {0, 0, 0, 0};
                for (int k = -radius; k <= radius; ++k) {
                    const int pos = mirror(at + k, length);
                    const QRgb px = horizontal ? reinterpret_cast<const QRgb*>(from.constScanLine(line))[pos]
                                               : reinterpret_cast<const QRgb*>(from.constScanLine(pos))[line];
                    const double weight = kernel[k + radius];
                    // The channels are averaged as stored, premultiplied by alpha, so transparent
                    // pixels do not bleed their colour into their neighbours.
                    channels[0] += qRed(px) * weight;
                    channels[1] += qGreen(px) * weight;
                    channels[2] += qBlue(px) * weight;
                    channels[3] += qAlpha(px) * weight;
                }
                const QRgb out = qRgba(int(channels[0] + 0.5), int(channels[1] + 0.5), int(channels[2] + 0.5),
                                       int(channels[3] + 0.5));
                if (horizontal)
                    reinterpret_cast<QRgb*>(to.scanLine(line))[at] = out;
                else
                    reinterpret_cast<QRgb*>(to.scanLine(at))[line] = out;
            }
        }
    };
    // The passes need separate images, since a pixel already written would otherwise be read as
    // input for the next one. Writing back into `image` leaves the caller's picture alone:
    // scanLine detaches shared pixels first.
    blurLine(image, pass, true);
    blurLine(pass, image, false);
    return image;
}

void CallBackdrop::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomLeft());
    gradient.setStops(gradient_ ? *gradient_ : callGradientStops(this));
    painter.fillRect(rect(), gradient);
    // Without a picture the gradient stays at full strength. With one, the dark veil below is
    // painted even before the blur is ready, so only the picture itself appears later.
    if (imageUrl_.isEmpty())
        return;
    if (!blurred_.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), blurred_);
    }
    // The alpha comes to 115 of 255 and darkens the picture under the call's text and controls.
    painter.fillRect(rect(), QColor(0, 0, 0, int(0.45 * 255 + 0.5)));
}

// ---- PulsingCallAvatar

PulseRings pulseRingsAt(qreal t)
{
    // The rings grow and fade together. At 0 they measure 190 and 150 with opacities 0.10 and
    // 0.18; at 1 they measure 240 and 190 with 0.02 and 0.04. The largest ring just fills the
    // avatar widget's fixed 240, so a bigger one would be cut off.
    t = std::clamp(t, 0.0, 1.0);
    return PulseRings{190 + 50 * t, 0.02 + 0.08 * (1 - t), 150 + 40 * t, 0.04 + 0.14 * (1 - t)};
}

PulsingCallAvatar::PulsingCallAvatar(PulsingCallAvatarConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config))
{
    setFixedSize(240, 240);
    UserAvatarConfig avatar;
    avatar.name = config_.name;
    if (!config_.avatarUrl.isEmpty())
        avatar.avatarUrl = config_.avatarUrl;
    avatar.deleted = config_.deleted;
    avatar.size = config_.light ? 124 : 132;
    avatar_ = new UserAvatar(avatar, this);
    // Centres the avatar: 58 from the edge at size 124, 54 at 132. As a child widget it is painted
    // over the rings.
    avatar_->move((240 - int(avatar.size)) / 2, (240 - int(avatar.size)) / 2);
    followTheme(this, [this] { update(); });
}

// Takes the phase from the caller and limits it to 0 to 1.
void PulsingCallAvatar::setPulse(qreal t)
{
    pulse_ = std::clamp(t, 0.0, 1.0);
    update();
}

void PulsingCallAvatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor base = config_.light ? QColor(Qt::white) : callAccentColor(this);
    const PulseRings r = rings();
    const QPointF centre(120, 120);
    const auto circle = [&](qreal diameter, qreal opacity) {
        QColor c = base;
        c.setAlphaF(opacity);
        painter.setBrush(c);
        painter.drawEllipse(centre, diameter / 2, diameter / 2);
    };
    circle(r.outerDiameter, r.outerOpacity);
    circle(r.innerDiameter, r.innerOpacity);
    // A nearly opaque disc of 132 behind the avatar of 124 leaves a white rim 4 wide. It comes
    // last so that it covers the rings.
    if (config_.light)
        circle(124 + 8, 0.9);
}

// ---- RoundCallButton

namespace {

// The clickable disc of RoundCallButton. The icon box of 30 starts at 21 because (72 - 30) / 2 =
// 21; a new size needs both numbers changed.
class RoundCircle : public QAbstractButton {
public:
    RoundCircle(CallIcon icon, QColor fill, QWidget* parent) : QAbstractButton(parent), icon_(icon), fill_(fill)
    {
        setFixedSize(72, 72);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill_);
        painter.drawEllipse(rect());
        paintCallIcon(painter, QRectF(21, 21, 30, 30), icon_, Qt::white);
    }

private:
    CallIcon icon_;
    QColor fill_;
};

}  // namespace

RoundCallButton::RoundCallButton(CallIcon icon, QString caption, QColor fill, QColor captionColor,
                                 std::function<void()> action, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    circle_ = new RoundCircle(icon, fill, this);
    // The disc has no text of its own, so a screen reader gets the caption from here.
    circle_->setAccessibleName(caption);
    // The action is held by copy in the connection, and an empty one makes the click do nothing.
    connect(circle_, &QAbstractButton::clicked, this, [action] {
        if (action)
            action();
    });
    column->addWidget(circle_, 0, Qt::AlignHCenter);
    caption_ = new QLabel(caption, this);
    caption_->setFont(appFont(13, QFont::DemiBold));
    caption_->setAlignment(Qt::AlignHCenter);
    // The theme is ignored on purpose of the given colour; HexArgb keeps its alpha, which the
    // default name format would lose.
    setThemedStyleSheet(caption_, [captionColor](const AppThemeColors&) {
        return QStringLiteral("color: %1; background: transparent;").arg(captionColor.name(QColor::HexArgb));
    });
    column->addWidget(caption_, 0, Qt::AlignHCenter);
}

// ---- VideoCallControlButton

VideoCallControlButton::VideoCallControlButton(CallControlConfig config, QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFont(appFont(12, QFont::DemiBold));
    followTheme(this, [this] { update(); });
    setConfig(std::move(config));
}

// Replaces the whole configuration, also when a control changes state. It is stored first because
// sizeHint and the colours read it.
void VideoCallControlButton::setConfig(CallControlConfig config)
{
    config_ = std::move(config);
    setText(config_.caption);
    setAccessibleName(config_.caption);
    // The highlight is otherwise shown by colour alone.
    setAccessibleDescription(config_.highlighted ? QStringLiteral("highlighted") : QString());
    setFixedSize(sizeHint());
    updateGeometry();
    update();
}

// A diameter of 56 gives 76 by 82, or 76 by 86 when lifted. The offsets 4, 8 and 18 are repeated
// for the caption in paintEvent and must stay equal there.
QSize VideoCallControlButton::sizeHint() const
{
    const int width = std::max(config_.diameter + 8, 76);
    return QSize(width, config_.diameter + (config_.lifted ? 4 : 0) + 8 + 18);
}

QColor VideoCallControlButton::fillColor() const
{
    if (config_.fill)
        return *config_.fill;
    return config_.highlighted ? QColor(Qt::white) : QColor(255, 255, 255, 46);
}

QColor VideoCallControlButton::iconColor() const
{
    if (config_.iconColor)
        return *config_.iconColor;
    // The dark icon is meant for the white highlight disc only; with a fill of its own the button
    // keeps a white icon even when highlighted.
    return config_.highlighted && !config_.fill ? QColor(0x11, 0x16, 0x22) : QColor(Qt::white);
}

void VideoCallControlButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal d = config_.diameter;
    const QRectF circle((width() - d) / 2, 0, d, d);
    if (config_.lifted) {
        QColor shadow = kCallRed;
        // Three translucent discs, widest first, overlap into a soft red glow that is denser
        // towards the middle. They sit 6 lower than the button and grow by 6, 4 and 2, so the
        // widest one starts at the widget's top edge and ends at d + 12, where the caption begins.
        for (int i = 3; i >= 1; --i) {
            shadow.setAlphaF(0.08 * i);
            painter.setPen(Qt::NoPen);
            painter.setBrush(shadow);
            painter.drawEllipse(circle.translated(0, 4).adjusted(-i * 2, -i * 2 + 2, i * 2, i * 2 + 2));
        }
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    painter.drawEllipse(circle);
    const qreal icon = config_.iconSize;
    paintCallIcon(painter, QRectF(circle.center().x() - icon / 2, circle.center().y() - icon / 2, icon, icon),
                  config_.icon, iconColor());
    painter.setPen(Qt::white);
    painter.setFont(font());
    // A caption too long for the button's width is cut with an ellipsis, as the button does not
    // widen for it.
    const QRectF captionBox(0, d + (config_.lifted ? 4 : 0) + 8, width(), 18);
    painter.drawText(captionBox, Qt::AlignHCenter | Qt::AlignTop,
                     painter.fontMetrics().elidedText(config_.caption, Qt::ElideRight, width()));
}

}  // namespace quillo
