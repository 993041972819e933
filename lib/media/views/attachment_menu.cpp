/*
 * Draws a row of labelled tiles for choosing what to attach and reports the chosen entry through a
 * callback. The menu builds one child tile for each entry that is not hidden and divides its width
 * among them, again on every resize. A tile paints itself entirely from its entry: lookOf gives
 * symbol and colours, the button text gives the label. A click travels from the tile's clicked
 * signal to the menu's handler, which passes the entry to onSelected_.
 */
#include "lib/media/views/attachment_menu.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/media/views/media_symbols.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace quillo {
namespace {

struct TileLook {
    MediaSymbol symbol;
    QColor from;
    QColor to;
};

TileLook lookOf(AttachmentMenuItem item)
{
    switch (item) {
    case AttachmentMenuItem::photoLibrary:
        return {MediaSymbol::Picture, QColor(0x34, 0xD3, 0x99), QColor(0x05, 0x96, 0x69)};
    case AttachmentMenuItem::camera: return {MediaSymbol::Camera, QColor(0x60, 0xA5, 0xFA), QColor(0x25, 0x63, 0xEB)};
    case AttachmentMenuItem::file: return {MediaSymbol::Document, QColor(0xFC, 0xD3, 0x4D), QColor(0xD9, 0x77, 0x06)};
    case AttachmentMenuItem::redEnvelope:
        return {MediaSymbol::Gift, QColor(0xF8, 0x71, 0x71), QColor(0xDC, 0x26, 0x26)};
    case AttachmentMenuItem::transferMoney:
        return {MediaSymbol::OppositeArrows, QColor(0xFD, 0xBA, 0x74), QColor(0xEA, 0x58, 0x0C)};
    }
    // Reached only by a value outside the enumerators above; the tile is then a grey document
    // instead of being left blank.
    return {MediaSymbol::Document, Qt::gray, Qt::darkGray};
}

QString objectNameOf(AttachmentMenuItem item)
{
    switch (item) {
    case AttachmentMenuItem::photoLibrary: return QStringLiteral("attachment-menu-photoLibrary");
    case AttachmentMenuItem::camera: return QStringLiteral("attachment-menu-camera");
    case AttachmentMenuItem::file: return QStringLiteral("attachment-menu-file");
    case AttachmentMenuItem::redEnvelope: return QStringLiteral("attachment-menu-redEnvelope");
    case AttachmentMenuItem::transferMoney: return QStringLiteral("attachment-menu-transferMoney");
    }
    return {};
}

}  // namespace

AttachmentMenuTile::AttachmentMenuTile(AttachmentMenuItem item, QWidget* parent) : QAbstractButton(parent), item_(item)
{
    setObjectName(objectNameOf(item));
    setCursor(Qt::PointingHandCursor);
    // The label lives in the button's own text, which paintEvent reads back, so painted and
    // accessible names come from one string.
    setText(attachmentMenuLabel(item, appTextsOf(this)));
    setAccessibleName(text());
    new TextsWatcher(this, [this] {
        setText(attachmentMenuLabel(item_, appTextsOf(this)));
        setAccessibleName(text());
        update();
    });
}

void AttachmentMenuTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The menu's palette: a button's own may come from the style sheet.
    const QWidget* themed = parentWidget() ? parentWidget() : this;
    const bool dark = isDarkTheme(themed);
    const TileLook look = lookOf(item_);
    // Centred across the width and 8 px from the top: a 72 px wide tile leaves (72 - 56) / 2 = 8
    // px on each side.
    const QRectF tile((width() - kTileSize) / 2.0, 8, kTileSize, kTileSize);
    // A soft drop shadow: a few widening translucent rings under the tile.
    for (int i = 1; i <= 4; ++i) {
        // Integer division thins the rings outwards: alpha 30, 15, 10, 7 in the dark theme and 14,
        // 7, 4, 3 in the light one. The filled shapes overlap, so the shadow is darkest next to
        // the tile.
        QColor shadow(0, 0, 0, (dark ? 30 : 14) / i);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        // Each ring grows by i on all sides and sits 3 px lower; the radius grows by the same i to
        // keep the corners parallel.
        painter.drawRoundedRect(tile.adjusted(-i, -i + 3, i, i + 3), 16 + i, 16 + i);
    }
    QLinearGradient gradient(tile.topLeft(), tile.bottomRight());
    gradient.setColorAt(0, look.from);
    gradient.setColorAt(1, look.to);
    painter.setBrush(gradient);
    painter.drawRoundedRect(tile, 16, 16);
    if (isDown()) {
        painter.setBrush(QColor(0, 0, 0, 40));
        painter.drawRoundedRect(tile, 16, 16);
    }
    drawMediaSymbol(painter, QRectF(tile.center().x() - 15, tile.center().y() - 15, 30, 30), look.symbol, Qt::white);

    QFont font = appFont(12, QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(themeColorsOf(themed).appBarText);
    const QRect labelBox(2, static_cast<int>(tile.bottom()) + 8, width() - 4, 34);
    const QFontMetrics metrics(font);
    // At most two lines; the second ends with an ellipsis when the text runs on.
    QString first = text();
    QString second;
    if (metrics.horizontalAdvance(first) > labelBox.width()) {
        // Shortens the first line one character at a time until it fits. It stops at one
        // character, so a very narrow tile still ends the loop.
        int cut = first.size();
        while (cut > 1 && metrics.horizontalAdvance(first.left(cut)) > labelBox.width())
            --cut;
        // Prefers to break at a space: "Photo library" cut after "Photo lib" goes back to 5 and
        // gives "Photo" and "library". Without a space, or with one only at index 0, the break
        // stays inside the word and the first line is not empty.
        const int space = first.left(cut).lastIndexOf(QLatin1Char(' '));
        if (space > 0)
            cut = space;
        second = metrics.elidedText(first.mid(cut).trimmed(), Qt::ElideRight, labelBox.width());
        first = first.left(cut);
    }
    painter.drawText(QRect(labelBox.left(), labelBox.top(), labelBox.width(), metrics.height()), Qt::AlignHCenter,
                     first);
    if (!second.isEmpty())
        painter.drawText(QRect(labelBox.left(), labelBox.top() + metrics.height(), labelBox.width(), metrics.height()),
                         Qt::AlignHCenter, second);
}

AttachmentMenu::AttachmentMenu(Callback onSelected, QSet<AttachmentMenuItem> hidden, QWidget* parent)
    : QWidget(parent), onSelected_(std::move(onSelected))
{
    setObjectName(QStringLiteral("attachment-menu"));
    for (AttachmentMenuItem item : attachmentMenuItems()) {
        if (hidden.contains(item))
            continue;
        auto* tile = new AttachmentMenuTile(item, this);
        // The lambda holds the entry by value because the loop variable is gone when a click
        // arrives. An empty callback makes clicks do nothing.
        connect(tile, &QAbstractButton::clicked, this, [this, item] {
            if (onSelected_)
                onSelected_(item);
        });
        tiles_.append(tile);
    }
    layoutTiles();
}

void AttachmentMenu::resizeEvent(QResizeEvent*)
{
    layoutTiles();
}

void AttachmentMenu::layoutTiles()
{
    if (tiles_.isEmpty())
        return;
    const int count = static_cast<int>(tiles_.size());
    const int top = 12;
    for (int i = 0; i < count; ++i) {
        // Both edges come from the same formula, so neighbours meet without gaps and rounding
        // loses no pixel: 100 px for 3 tiles gives 0-33, 33-66 and 66-100.
        const int left = width() * i / count;
        const int right = width() * (i + 1) / count;
        tiles_[i]->setGeometry(left, top, right - left, std::max(0, height() - top - 8));
    }
}

void AttachmentMenu::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const AppThemeColors& colors = themeColorsOf(this);
    painter.fillRect(rect(), colors.pageBackground);
    painter.fillRect(QRect(0, 0, width(), 1), colors.line);
}

}  // namespace quillo
