/*
 * Shows a staged file as a card with a picture or file icon, name, detail line and remove button.
 * The constructor starts decoding a picture on a worker thread and starts the entry animation;
 * until the picture arrives, or if decoding fails, paintEvent draws the file icon. Each animation
 * step asks for a repaint, and paintEvent turns entryProgress into opacity and a vertical offset.
 * Texts and theme colours are read when painting, except for the close icon, which retranslate
 * renders into a pixmap.
 */
#include "lib/media/views/attachment_preview_sheet.h"

#include "lib/app/app_localizations.h"
#include "lib/app/file_kind.h"
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/chat/staged_attachment.h"
#include "lib/media/attachment_picking.h"
#include "lib/media/views/media_symbols.h"

#include <QBuffer>
#include <QFutureWatcher>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolButton>
#include <QtConcurrent/QtConcurrentRun>

namespace quillo {
namespace {

constexpr int kPadding = 12;
// Side of the picture square in logical pixels; the thumbnail is decoded for twice this side.
constexpr int kLeading = 44;

// Fast at first, slow at the end: t = 0.5 already gives 1 - 0.125 = 0.875. It maps 0 to 0 and 1 to
// 1.
double easeOutCubic(double t)
{
    const double u = 1.0 - t;
    return 1.0 - u * u * u;
}

// Draws `text` in at most two lines inside `box`, the last one elided.
int drawTwoLines(QPainter& painter, const QRectF& box, const QString& text)
{
    const QFontMetricsF metrics(painter.font());
    QTextLayout layout(text, painter.font());
    layout.beginLayout();
    QStringList lines;
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides how many characters the line takes, so it must be set before textStart
        // and textLength are used.
        line.setLineWidth(box.width());
        lines.append(text.mid(line.textStart(), line.textLength()));
        // When text remains after the second line, everything from that line's start is elided
        // again, so the ellipsis stands for the whole rest and not just the line's own words.
        if (lines.size() == 2 && line.textStart() + line.textLength() < text.size())
            lines.last() = metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, box.width());
    }
    layout.endLayout();
    double y = box.top();
    for (const QString& line : lines) {
        painter.drawText(QRectF(box.left(), y, box.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         line.trimmed());
        y += metrics.height();
    }
    // The height really used, which lets the caller place the next text directly below one or two
    // lines.
    return static_cast<int>(y - box.top());
}

// Worker: the picture decoded no larger than needed to cover the square.
QImage decodeThumbnail(QByteArray bytes, QSize square)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    // The size is asked for before the pixels are decoded. If the reader cannot tell it, the
    // picture is decoded in full and shrunk afterwards.
    if (full.isValid()) {
        // For an 88 x 88 square, a 4000 x 3000 picture is decoded at 117 x 88. A 40 x 30 picture
        // would have to grow to that size, so the check below lets it decode as it is.
        const QSize covering = full.scaled(square, Qt::KeepAspectRatioByExpanding);
        if (covering.width() < full.width() && covering.height() < full.height())
            reader.setScaledSize(covering);
    }
    const QImage image = reader.read();
    if (image.isNull())
        return image;
    // Brings either case to the covering size, enlarging small pictures too. The longer side may
    // exceed the square; paintEvent clips it.
    return image.scaled(square, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
}

}  // namespace

AttachmentPreviewSheet::AttachmentPreviewSheet(QString fileName, QString mimeType, qint64 size,
                                               std::function<void()> onRemove, std::optional<QByteArray> imageBytes,
                                               bool tooLarge, QWidget* parent)
    : QWidget(parent), fileName_(std::move(fileName)), mimeType_(std::move(mimeType)), size_(size),
      onRemove_(std::move(onRemove)), tooLarge_(tooLarge), closeButton_(new QToolButton(this)),
      entry_(std::make_unique<AnimationController>(200))
{
    setObjectName(QStringLiteral("attachment-preview-sheet"));
    // Only non-empty bytes with an image MIME type are decoded; any other file keeps its icon. The
    // too-large flag plays no part here.
    if (mimeType_.startsWith(QLatin1String("image/")) && imageBytes && !imageBytes->isEmpty()) {
        // A picked photo may have many megapixels: decoded on a worker, shown when it arrives.
        auto* decoding = new QFutureWatcher<QImage>(this);
        // Connected before setFuture, so a quick decode cannot finish unnoticed. With the sheet as
        // context and parent, the handler does not run once the sheet is gone.
        connect(decoding, &QFutureWatcher<QImage>::finished, this, [this, decoding] {
            const QImage image = decoding->result();
            decoding->deleteLater();
            if (image.isNull())
                return;
            // The worker returns a QImage because a QPixmap belongs to the GUI thread; the
            // conversion happens here, in the sheet's thread.
            thumbnail_ = QPixmap::fromImage(image);
            update();
        });
        decoding->setFuture(QtConcurrent::run(&decodeThumbnail, *imageBytes, QSize(kLeading * 2, kLeading * 2)));
    }
    closeButton_->setObjectName(QStringLiteral("attachment-preview-remove"));
    closeButton_->setAutoRaise(true);
    closeButton_->setCursor(Qt::PointingHandCursor);
    closeButton_->setFixedSize(44, 44);
    closeButton_->setIconSize(QSize(20, 20));
    connect(closeButton_, &QToolButton::clicked, this, [this] {
        if (onRemove_)
            onRemove_();
    });
    connect(entry_.get(), &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    new TextsWatcher(this, [this] { retranslate(); });
    retranslate();
    // Started last, when the repaint connection is in place and the close button has its icon.
    entry_->start(AnimationController::Mode::Once);
}

// Defined here because the header only declares AnimationController, and unique_ptr needs the
// complete type to delete it.
AttachmentPreviewSheet::~AttachmentPreviewSheet() = default;

AttachmentPreviewSheet* AttachmentPreviewSheet::forStaged(const StagedAttachment& staged,
                                                          std::function<void()> onRemove, QWidget* parent)
{
    const AppLocalizations texts = appTextsOf(parent);
    QString name = staged.fileName;
    if (name.isEmpty())
        name = texts.pick("文件", "File");
    QString mime = staged.mimeType;
    if (mime.isEmpty())
        mime = QStringLiteral("application/octet-stream");
    // The bytes go along for every kind of file; the constructor decides by MIME type whether to
    // decode them. A file of exactly the limit is not too large.
    return new AttachmentPreviewSheet(name, mime, staged.size, std::move(onRemove), staged.bytes,
                                      staged.size > kDocumentSizeLimit, parent);
}

double AttachmentPreviewSheet::entryProgress() const
{
    return easeOutCubic(entry_->value());
}

// Composed on each call, so a repaint picks up the current language. The too-large message
// replaces both kind and size.
QString AttachmentPreviewSheet::detailText() const
{
    const AppLocalizations texts = appTextsOf(this);
    if (tooLarge_)
        return texts.pick("文件过大", "File too large");
    return fileExtensionLabel(fileName_) + QStringLiteral(" · ") + formatFileSize(size_);
}

void AttachmentPreviewSheet::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    closeButton_->setToolTip(texts.pick("取消", "Cancel"));
    closeButton_->setAccessibleName(closeButton_->toolTip());
    // Drawn at 40 x 40 and marked with ratio 2 below, which makes it 20 x 20 logical pixels, the
    // button's icon size.
    QPixmap close(40, 40);
    close.fill(Qt::transparent);
    {
        QPainter icon(&close);
        drawMediaSymbol(icon, QRectF(0, 0, 40, 40), MediaSymbol::Close, themeColorsOf(this).secondaryText);
    }
    close.setDevicePixelRatio(2);
    closeButton_->setIcon(QIcon(close));
    update();
}

void AttachmentPreviewSheet::changeEvent(QEvent* event)
{
    // The close icon has the old theme's colour fixed in its pixels, so it must be drawn anew; the
    // rest of the card reads its colours on each paint.
    if (event->type() == QEvent::PaletteChange)
        retranslate();
    QWidget::changeEvent(event);
}

void AttachmentPreviewSheet::resizeEvent(QResizeEvent*)
{
    closeButton_->move(width() - kPadding - 44 + 6, (height() - 44) / 2);
}

void AttachmentPreviewSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double progress = entryProgress();
    painter.setOpacity(progress);
    painter.translate(0, 8.0 * (1.0 - progress));
    // The painter's translation does not move child widgets, so the button gets the same offset
    // here. At progress 1 the offset is 0 and the place equals the one set in resizeEvent.
    closeButton_->move(width() - kPadding - 44 + 6, (height() - 44) / 2 + static_cast<int>(8.0 * (1.0 - progress)));

    const bool dark = isDarkTheme(this);
    const AppThemeColors& colors = themeColorsOf(this);
    // Half a pixel inwards, so the 1 px outline falls on whole pixels and is not cut at the
    // widget's edge.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(colors.line, 1));
    painter.setBrush(colors.surface);
    painter.drawRoundedRect(card, 18, 18);

    const QRectF leading(kPadding, (height() - kLeading) / 2.0, kLeading, kLeading);
    QPainterPath clip;
    clip.addRoundedRect(leading, 12, 12);
    if (!thumbnail_.isNull()) {
        // Save and restore keep the clip from cutting off the texts drawn later.
        painter.save();
        painter.setClipPath(clip);
        // Covers the square and centres the overhang: a 117 x 88 thumbnail becomes 58.5 x 44, with
        // 7.25 px clipped on the left and right.
        const QSizeF shown = QSizeF(thumbnail_.size()).scaled(leading.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawPixmap(QRectF(leading.center().x() - shown.width() / 2, leading.center().y() - shown.height() / 2,
                                  shown.width(), shown.height()),
                           thumbnail_, QRectF(thumbnail_.rect()));
        painter.restore();
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 13));
        painter.drawPath(clip);
        drawFileIcon(painter, QRectF(leading.center().x() - 11, leading.center().y() - 11, 22, 22),
                     fileIconFor(fileName_), fileTypeGroup(fileName_));
    }

    const double textLeft = leading.right() + 12;
    // On a 360 px card the text runs from 68 to 304, which leaves 6 px before the close button at
    // 310.
    const QRectF textBox(textLeft, 0, width() - textLeft - kPadding - 44, height());
    QFont nameFont = appFont(14, QFont::Bold);
    painter.setFont(nameFont);
    const QFontMetricsF nameMetrics(nameFont);
    const QFont detailFont = appFont(12);
    const QFontMetricsF detailMetrics(detailFont);
    // The number of lines is estimated before drawing, because the block of name and detail is
    // centred by its height.
    const bool twoNameLines = nameMetrics.horizontalAdvance(fileName_) > textBox.width();
    const double blockHeight = nameMetrics.height() * (twoNameLines ? 2 : 1) + 2 + detailMetrics.height();
    double top = (height() - blockHeight) / 2.0;
    painter.setPen(colors.appBarText);
    // Moves on by the height the name really took, so the detail line follows it even if the
    // estimate differs.
    top += drawTwoLines(painter, QRectF(textBox.left(), top, textBox.width(), nameMetrics.height() * 2), fileName_);
    painter.setFont(detailFont);
    painter.setPen(tooLarge_ ? colors.error : colors.secondaryText);
    drawTwoLines(painter, QRectF(textBox.left(), top + 2, textBox.width(), detailMetrics.height() * 2), detailText());
}

}  // namespace quillo
