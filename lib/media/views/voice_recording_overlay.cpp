/*
 * Paints the voice recording layer and tells whether the pointer is over its cancel button. The
 * setters store the elapsed time and the armed flag and ask for a repaint. parts() computes the
 * rectangles afresh from the size, the armed flag and the texts; paintEvent() and relayout() both
 * use it, so the painted cancel button and the clickable child stay together. A change of the
 * armed flag or the texts therefore needs relayout() as well as update(). SVG pictures are loaded
 * on first use and kept for later paints.
 */
#include "lib/media/views/voice_recording_overlay.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/chat/voice_recording_state.h"
#include "lib/media/views/voice_recording_overlay_layout.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <cmath>

namespace quillo {
namespace {

constexpr double kBubbleWidth = 175;
constexpr double kBubbleHeight = 70;
constexpr double kBubbleRadius = 22;
constexpr double kBubblePaddingX = 24;
constexpr double kBarWidth = 3.5;
constexpr double kBarGap = 3;
constexpr double kBarRadius = 2;
constexpr double kTailWidth = 18;
constexpr double kTailHeight = 12;
// Matches the layout's hintTop - waveTop (146 - 42 = 104); the two have to be changed together.
constexpr double kBubbleToHint = 104;
constexpr double kHintMargin = 20;
// The horizontal middle of both button sizes: 48 + 60 / 2 and 42 + 72 / 2 both give 78, so the
// label does not shift sideways on arming. It must follow any change of cancelLeft or cancelSize
// in the layout.
constexpr double kCancelCentre = 78;
constexpr double kPanelSize = 620;
// The panel's bottom edge lies this far below the overlay's, so only its top 620 - 476 = 144
// pixels show.
constexpr double kPanelBelowBottom = 476;

// A resource path prefix: picture() appends a name and ".svg" to it, so "tail" becomes
// ":/assets/icons/bug092_recording_tail.svg".
const QString kIcons = QStringLiteral(":/assets/icons/bug092_recording_");

// parts() measures with this font and paintEvent() draws with it; both must keep using the same
// function, or the text no longer fits its rectangle. The same holds for the hint and label fonts.
QFont timeFont()
{
    return appFont(22, QFont::Bold);
}

QFont hintFont()
{
    return appFont(14, QFont::Medium);
}

QFont labelFont()
{
    return appFont(12, QFont::Medium);
}

QColor whiteAt(double opacity)
{
    QColor white(Qt::white);
    white.setAlphaF(float(opacity));
    return white;
}

// A concentric square, its bottom edge `up` pixels above the overlay's bottom.
QRectF centredUpFromBottom(double width, double height, double up, double side)
{
    // In a 400 × 800 overlay, up 20 and side 132 give left 134, top 648 and bottom 780.
    return QRectF((width - side) / 2, height - up - side, side, side);
}

// The overlay's own cancel button: the overlay paints it, the button takes
// the tap and carries the accessible label.
class RecordingCancelButton final : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    // The base class leaves this pure virtual. Drawing nothing lets the pictures the overlay
    // painted underneath show through.
    void paintEvent(QPaintEvent*) override {}
    bool hitButton(const QPoint& position) const override
    {
        // Only the inscribed circle takes a tap. At 60 px the radius is 30, so the corner (0, 0),
        // about 42 px from the centre, misses.
        const QPointF centre = QRectF(rect()).center();
        return std::hypot(position.x() - centre.x(), position.y() - centre.y()) <= width() / 2.0;
    }
};

}  // namespace

VoiceRecordingOverlay::VoiceRecordingOverlay(std::chrono::milliseconds elapsed, bool cancelArmed,
                                             std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent), elapsed_(elapsed), armed_(cancelArmed), onCancel_(std::move(onCancel))
{
    setObjectName(QStringLiteral("voiceRecordingOverlay"));
    // The button must exist before the first relayout(), which dereferences it. As a child it is
    // deleted with the overlay.
    cancelButton_ = new RecordingCancelButton(this);
    cancelButton_->setObjectName(QStringLiteral("voiceRecordingCancel"));
    cancelButton_->setCursor(Qt::PointingHandCursor);
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] {
        if (onCancel_)
            onCancel_();
    });
    new TextsWatcher(this, [this] {
        // The button's accessible name is set in relayout(), and the hint's wrapped height depends
        // on the text, so a repaint alone would not be enough.
        relayout();
        update();
    });
    relayout();
}

VoiceRecordingOverlay::~VoiceRecordingOverlay() = default;

void VoiceRecordingOverlay::setElapsed(std::chrono::milliseconds elapsed)
{
    if (elapsed == elapsed_)
        return;
    elapsed_ = elapsed;
    // No rectangle depends on the elapsed time, so a repaint is enough here.
    update();
}

void VoiceRecordingOverlay::setCancelArmed(bool armed)
{
    if (armed == armed_)
        return;
    armed_ = armed;
    // The clickable child has to grow or shrink along with the picture painted for the new flag.
    relayout();
    update();
}

// Maps the layout's square to global coordinates and compares the pointer's distance from its
// centre with half its width. In an overlay 900 px high, a finger 33 px from the centre is outside
// the unarmed radius of 30 but inside the armed one of 36, so small movements at the edge do not
// flip the flag back and forth.
bool VoiceRecordingOverlay::isInCancelZone(const QPointF& globalPosition) const
{
    if (width() <= 0 || height() <= 0)
        return false;
    const QRectF square = voiceRecordingOverlayLayout(armed_, QSizeF(size())).cancelRect();
    const QPointF topLeft = mapToGlobal(square.topLeft());
    const QPointF bottomRight = mapToGlobal(square.bottomRight());
    const QPointF centre = (topLeft + bottomRight) / 2;
    const double distance = std::hypot(globalPosition.x() - centre.x(), globalPosition.y() - centre.y());
    // A pointer position that is not a number counts as outside.
    if (std::isnan(distance))
        return false;
    return distance <= (bottomRight.x() - topLeft.x()) / 2;
}

VoiceRecordingOverlayParts VoiceRecordingOverlay::parts() const
{
    const double w = width();
    const double h = height();
    const VoiceRecordingOverlayLayout layout = voiceRecordingOverlayLayout(armed_, QSizeF(w, h));
    VoiceRecordingOverlayParts p;

    p.time = QRectF(0, layout.timeTop, w, QFontMetricsF(timeFont()).height());
    p.bubble = QRectF((w - kBubbleWidth) / 2, layout.waveTop, kBubbleWidth, kBubbleHeight);
    p.tail = QRectF((w - kTailWidth) / 2, layout.waveTop + kBubbleHeight, kTailWidth, kTailHeight);
    const QFontMetricsF hintMetrics(hintFont());
    // An overlay narrower than the two margins (40 px) would give a negative width; it becomes 0.
    const double hintWidth = std::max(0.0, w - 2 * kHintMargin);
    // The very tall probe rectangle leaves the height free, so the result is what the wrapped text
    // really needs at this width.
    const QRectF hintBounds =
        hintMetrics.boundingRect(QRectF(0, 0, hintWidth, 1e6), Qt::AlignHCenter | Qt::TextWordWrap, hintText());
    p.hint = QRectF(kHintMargin, layout.waveTop + kBubbleToHint, hintWidth, hintBounds.height());

    p.cancelButton = layout.cancelRect();
    const double iconSide = armed_ ? 30 : 24;
    p.cancelIcon = QRectF(p.cancelButton.center() - QPointF(iconSide / 2, iconSide / 2), QSizeF(iconSide, iconSide));
    p.cancelLabel = QRectF(kCancelCentre - 60, layout.cancelLabelTop, 120, QFontMetricsF(labelFont()).height());

    p.bottomPanel = QRectF((w - kPanelSize) / 2, h + kPanelBelowBottom - kPanelSize, kPanelSize, kPanelSize);
    const double rings = layout.ringsBottom;
    // The four squares share one centre, 66 px above ringsBottom: each offset is half the
    // difference in side from the outer ring, as in (132 - 104) / 2 = 14, (132 - 76) / 2 = 28 and
    // (132 - 34) / 2 = 49. Changing a side means changing its offset too.
    p.outerRing = centredUpFromBottom(w, h, rings, 132);
    p.innerRing = centredUpFromBottom(w, h, rings + 14, 104);
    p.micButton = centredUpFromBottom(w, h, rings + 28, 76);
    p.micIcon = centredUpFromBottom(w, h, rings + 49, 34);
    const double labelHeight = QFontMetricsF(labelFont()).height();
    p.bottomLabel = QRectF(0, h - layout.bottomLabelBottom - labelHeight, w, labelHeight);

    // Twenty bars and nineteen gaps take 20 × 3.5 + 19 × 3 = 127 px, exactly the bubble's 175 - 2
    // × 24. Another bar count or width is still centred by the term below, but then spills into
    // the padding or leaves room.
    double barsWidth = 0;
    for (std::size_t i = 0; i < kBarHeights.size(); ++i)
        barsWidth += kBarWidth + (i > 0 ? kBarGap : 0);
    double x = p.bubble.left() + kBubblePaddingX + (kBubbleWidth - 2 * kBubblePaddingX - barsWidth) / 2;
    const double middle = p.bubble.center().y();
    for (std::size_t i = 0; i < kBarHeights.size(); ++i) {
        p.bars[i] = QRectF(x, middle - kBarHeights[i] / 2, kBarWidth, kBarHeights[i]);
        x += kBarWidth + kBarGap;
    }
    return p;
}

QString VoiceRecordingOverlay::timeText() const
{
    return formatRecordingTime(elapsed_);
}

QString VoiceRecordingOverlay::hintText() const
{
    const AppLocalizations texts = appTextsOf(this);
    if (armed_)
        return texts.pick("松开手指，取消发送", "Release your finger to cancel");
    return texts.pick("松开发送，拖至取消", "Release to send, drag to cancel");
}

QString VoiceRecordingOverlay::cancelText() const
{
    return appTextsOf(this).pick("取消", "Cancel");
}

QString VoiceRecordingOverlay::bottomText() const
{
    const AppLocalizations texts = appTextsOf(this);
    if (armed_)
        return texts.pick("松开 取消", "Release to cancel");
    return texts.pick("松开 发送", "Release to send");
}

// When armed, this colour also tints the tail and both rings, so they turn red together with the
// bubble.
QColor VoiceRecordingOverlay::bubbleColor() const
{
    return armed_ ? kCancelRed : kRecordingBlue;
}

// The theme is read off the window the overlay lies in: after a theme
// change a child widget under the app's style sheet was seen to keep the old
// palette, while the window (the screen it dims) has the new one.
bool VoiceRecordingOverlay::inDarkTheme() const
{
    return isDarkTheme(window());
}

QColor VoiceRecordingOverlay::secondaryColor() const
{
    return inDarkTheme() ? QColor(154, 163, 178) : QColor(91, 104, 130);
}

QColor VoiceRecordingOverlay::dimColor() const
{
    // Alpha 153 of 255 covers the screen at 60 %, and 128 at about half.
    if (inDarkTheme())
        return QColor(0, 0, 0, 153);
    return QColor(20, 24, 36, 128);
}

void VoiceRecordingOverlay::relayout()
{
    const VoiceRecordingOverlayParts p = parts();
    // Rounds outwards to whole pixels, so the child covers the painted button entirely. At height
    // 801 the top is 518.39 and the bottom 578.39, which gives a child from 518 to 579: 61 px
    // high, still 60 wide.
    cancelButton_->setGeometry(p.cancelButton.toAlignedRect());
    cancelButton_->setAccessibleName(cancelText());
}

void VoiceRecordingOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void VoiceRecordingOverlay::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The colours are looked up during painting, so nothing has to be stored here, and no
    // rectangle depends on them.
    if (event->type() == QEvent::PaletteChange)
        update();
}

// Finds the renderer by name or loads it. A linear search will do, as paintEvent() uses eleven
// names at most.
QSvgRenderer* VoiceRecordingOverlay::picture(const QString& name)
{
    for (const auto& [known, renderer] : pictures_) {
        if (known == name)
            return renderer;
    }
    // The overlay is the parent and deletes the renderer, so pictures_ holds plain pointers. One
    // that failed to load is kept too and not tried again; drawPicture() skips it.
    auto* renderer = new QSvgRenderer(kIcons + name + QStringLiteral(".svg"), this);
    pictures_.emplace_back(name, renderer);
    return renderer;
}

// Renders into an image of its own because the tint's SourceIn mode replaces what is already on
// the target; used directly on the overlay it would recolour the background as well.
void VoiceRecordingOverlay::drawPicture(QPainter& painter, const QString& name, const QRectF& rect, const QColor& tint,
                                        bool flipped)
{
    QSvgRenderer* renderer = picture(name);
    if (!renderer->isValid() || rect.isEmpty())
        return;
    // Rendering at device resolution keeps the picture sharp: at ratio 2 an 18 × 12 tail becomes a
    // 36 × 24 image.
    const qreal ratio = devicePixelRatioF();
    QImage image((rect.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends this painter before the image is flipped and drawn below.
        QPainter onImage(&image);
        renderer->render(&onImage, QRectF(QPointF(0, 0), QSizeF(image.size())));
        if (tint.isValid()) {
            // The picture's own shape and transparency in the tint's colour.
            onImage.setCompositionMode(QPainter::CompositionMode_SourceIn);
            onImage.fillRect(image.rect(), tint);
        }
    }
    // Set only after rendering: earlier, the painter would have scaled its coordinates by the
    // ratio a second time.
    image.setDevicePixelRatio(ratio);
    // Turned upside down, not left to right.
    if (flipped)
        image = image.mirrored(false, true);
    painter.drawImage(rect.topLeft(), image);
}

void VoiceRecordingOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VoiceRecordingOverlayParts p = parts();
    const bool dark = inDarkTheme();
    const QColor bubble = bubbleColor();
    const QColor secondary = secondaryColor();
    // An invalid colour makes drawPicture() keep the picture's own colours.
    const QColor noTint;

    // Painting runs from back to front, so the dimming has to come first.
    painter.fillRect(rect(), dimColor());

    painter.setFont(timeFont());
    painter.setPen(Qt::white);
    painter.drawText(p.time, Qt::AlignHCenter | Qt::AlignTop, timeText());

    QPainterPath bubblePath;
    bubblePath.addRoundedRect(p.bubble, kBubbleRadius, kBubbleRadius);
    painter.fillPath(bubblePath, bubble);
    drawPicture(painter, QStringLiteral("tail"), p.tail, armed_ ? bubble : noTint, true);
    // Without a pen the bars get no outline and keep their exact width. Text needs a pen again,
    // which is why each later drawText() is preceded by setPen().
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    for (const QRectF& bar : p.bars)
        painter.drawRoundedRect(bar, kBarRadius, kBarRadius);

    painter.setFont(hintFont());
    painter.setPen(armed_ ? whiteAt(1) : whiteAt(0.85));
    painter.drawText(p.hint, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, hintText());

    if (armed_) {
        drawPicture(painter, QStringLiteral("cancel_active_btn"), p.cancelButton);
        drawPicture(painter, QStringLiteral("cancel_active_icon"), p.cancelIcon);
    } else {
        drawPicture(painter, QStringLiteral("cancel_btn"), p.cancelButton);
        drawPicture(painter, QStringLiteral("cancel_icon"), p.cancelIcon);
    }
    painter.setFont(labelFont());
    painter.setPen(armed_ ? whiteAt(1) : whiteAt(0.75));
    painter.drawText(p.cancelLabel, Qt::AlignHCenter | Qt::AlignTop, cancelText());

    // The panel goes before the rings, the microphone and the label, which it would otherwise
    // cover.
    drawPicture(painter, dark ? QStringLiteral("bottom_panel_dark") : QStringLiteral("bottom_panel_light"),
                p.bottomPanel);
    drawPicture(painter, QStringLiteral("ring_outer"), p.outerRing, armed_ ? bubble : noTint);
    drawPicture(painter, QStringLiteral("ring_inner"), p.innerRing, armed_ ? bubble : noTint);
    drawPicture(painter, QStringLiteral("mic_button"), p.micButton, armed_ ? secondary : noTint);
    drawPicture(painter, QStringLiteral("mic_icon"), p.micIcon);

    painter.setFont(labelFont());
    painter.setPen(secondary);
    painter.drawText(p.bottomLabel, Qt::AlignHCenter | Qt::AlignBottom, bottomText());
}

}  // namespace quillo
