/*
 * Measures and paints one group row straight onto a painter, keeping nothing between calls but two
 * constant colour tables. The geometry is worked out first from the row's rectangle, the entry and
 * the language, and painting asks for that same geometry before it draws, so a hit test on the
 * layout agrees with the picture. Both steps wrap the name with one helper, one font and one
 * width; change any of these in one place only and the text no longer fits its rectangle.
 */
#include "lib/contacts/views/contacts_group_row.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QTextLayout>

namespace quillo {
namespace {

constexpr int kPadding = 16;
constexpr int kGap = 12;
constexpr int kIconSize = 18;

QFont nameFont()
{
    return appFont(15, QFont::DemiBold);
}

QFont smallFont()
{
    return appFont(12);
}

// The name broken into at most two lines, the second cut with an ellipsis.
QStringList nameLines(const QString& name, int width)
{
    // The layout must use the font that paint sets, since the line breaks found here are drawn as
    // separate strings.
    const QFont font = nameFont();
    const QFontMetrics metrics(font);
    QTextLayout text(name, font);
    text.beginLayout();
    QStringList lines;
    while (lines.size() < 2) {
        QTextLine line = text.createLine();
        if (!line.isValid())
            break;
        // A line holds no text until it has a width, so this comes before its start and length are
        // read.
        line.setLineWidth(width);
        if (lines.size() == 1) {
            // The second line takes all the remaining text, not just what fits, so that eliding
            // sees the overflow and adds the ellipsis.
            lines << metrics.elidedText(name.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        // Trimming drops the space at which the line was broken.
        lines << name.mid(line.textStart(), line.textLength()).trimmed();
    }
    text.endLayout();
    return lines;
}

void renderIcon(QPainter& painter, const QString& path, const QRectF& box)
{
    QSvgRenderer renderer(path);
    renderer.render(&painter, box);
}

}  // namespace

const std::array<ColorPair, 5>& ContactsGroupRow::palette(bool alternate)
{
    // Static, because the caller gets a reference that has to outlive the call.
    static const std::array<ColorPair, 5> first{{
        {QColor(0x60, 0xA5, 0xFA), QColor(0x25, 0x63, 0xEB)},
        {QColor(0x34, 0xD3, 0x99), QColor(0x05, 0x96, 0x69)},
        {QColor(0xFB, 0xBF, 0x24), QColor(0xD9, 0x77, 0x06)},
        {QColor(0xF4, 0x72, 0xB6), QColor(0xDB, 0x27, 0x77)},
        {QColor(0xA7, 0x8B, 0xFA), QColor(0x7C, 0x3A, 0xED)},
    }};
    static const std::array<ColorPair, 5> second{{
        {QColor(0x22, 0xD3, 0xEE), QColor(0x08, 0x91, 0xB2)},
        {QColor(0xFB, 0x92, 0x3C), QColor(0xEA, 0x58, 0x0C)},
        {QColor(0x81, 0x8C, 0xF8), QColor(0x43, 0x38, 0xCA)},
        {QColor(0xA3, 0xE6, 0x35), QColor(0x4D, 0x7C, 0x0F)},
        {QColor(0xF8, 0x71, 0x71), QColor(0xDC, 0x26, 0x26)},
    }};
    return alternate ? second : first;
}

ColorPair ContactsGroupRow::gradientAt(int index, bool alternate)
{
    // The remainder keeps the sign of the index in C++, so 5 is added and the modulo taken again:
    // -1 gives -1, then 4; 7 gives 2, then 7, then 2.
    const int at = ((index % 5) + 5) % 5;
    return palette(alternate)[static_cast<size_t>(at)];
}

QString ContactsGroupRow::ownerTag(bool chinese)
{
    return chinese ? QStringLiteral("群主") : QStringLiteral("Owner");
}

QString ContactsGroupRow::memberText(qint64 count, bool chinese)
{
    return QString::number(count) + (chinese ? QStringLiteral(" 人") : QStringLiteral(" members"));
}

// Works inwards from the right edge: chevron, mute symbol, owner tag, each moving `right` further
// left, and the name gets what remains. In a row 360 wide at x 0 the chevron starts at 326; when
// muted the symbol starts at 300, `right` becomes 292, and with the text starting at 72 an
// untagged name is 220 wide.
ContactsGroupRow::Layout ContactsGroupRow::layout(const QRect& rect, const ContactsGroupEntry& entry, bool chinese)
{
    Layout l;
    l.row = QRect(rect.left(), rect.top(), rect.width(), kHeight);
    l.avatar = QRectF(rect.left() + kPadding, rect.top() + (kHeight - kAvatarSize) / 2.0, kAvatarSize, kAvatarSize);
    // QRect::right() is the last pixel inside, hence the + 1 that leaves exactly kPadding free
    // beside the chevron.
    l.chevron =
        QRect(rect.right() - kPadding - kIconSize + 1, rect.top() + (kHeight - kIconSize) / 2, kIconSize, kIconSize);
    int right = l.chevron.left() - 8;
    if (entry.group->muted) {
        l.mute = QRect(right - kIconSize, rect.top() + (kHeight - kIconSize) / 2, kIconSize, kIconSize);
        right = l.mute.left() - 8;
    }
    const int left = static_cast<int>(l.avatar.right()) + kGap;
    if (entry.owned) {
        // The tag's width follows its text, with 6 pixels on either side, so `chinese` has to
        // match the language painted.
        const int tagWidth = QFontMetrics(smallFont()).horizontalAdvance(ownerTag(chinese)) + 12;
        l.ownerTag = QRect(right - tagWidth, rect.top() + 12, tagWidth, 20);
        right = l.ownerTag.left() - 8;
    }
    const QStringList lines = nameLines(entry.group->name, std::max(0, right - left));
    const int lineHeight = QFontMetrics(nameFont()).height();
    // Counts at least one line, so the member line keeps its place under a name that yields none.
    const int nameHeight = lineHeight * static_cast<int>(std::max<qsizetype>(1, lines.size()));
    const int membersHeight = QFontMetrics(smallFont()).height();
    // Centres name and member line as one block, but never less than 4 below the row's top:
    // heights of 40 and 15 give (67 - 40 - 2 - 15) / 2 = 5, while 48 and 15 give 1, raised to 4.
    const int top = rect.top() + std::max(4, (kHeight - nameHeight - 2 - membersHeight) / 2);
    l.name = QRect(left, top, std::max(0, right - left), nameHeight);
    // bottom() is the name's last pixel row, so + 3 leaves the 2 pixel gap counted in `top`.
    l.members = QRect(left, l.name.bottom() + 3, std::max(0, right - left), membersHeight);
    return l;
}

void ContactsGroupRow::paint(QPainter& painter, const QRect& rect, const ContactsGroupEntry& entry, int index,
                             bool alternatePalette, const QWidget* widget, const QPixmap& picture)
{
    const AppThemeColors& theme = themeColorsOf(widget);
    const bool chinese = appTextsOf(widget).isChinese();
    const Layout l = layout(rect, entry, chinese);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath tile;
    tile.addRoundedRect(l.avatar, 12, 12);
    // A picture alone is not enough: a group whose avatar URL is blank gets the tile even when one
    // is passed.
    if (!picture.isNull() && !entry.group->avatarUrl.trimmed().isEmpty()) {
        painter.setClipPath(tile);
        painter.drawPixmap(l.avatar.toRect(), picture);
        // Without this the texts and symbols below would be cut to the avatar's shape.
        painter.setClipping(false);
    } else {
        const ColorPair colors = gradientAt(index, alternatePalette);
        QLinearGradient gradient(l.avatar.topLeft(), l.avatar.bottomRight());
        gradient.setColorAt(0, colors.first);
        gradient.setColorAt(1, colors.second);
        painter.fillPath(tile, gradient);
        renderIcon(painter, QStringLiteral(":/assets/icons/contacts_groups_people.svg"),
                   l.avatar.adjusted(11, 11, -11, -11));
    }
    painter.setPen(theme.appBarText);
    painter.setFont(nameFont());
    const QStringList lines = nameLines(entry.group->name, l.name.width());
    const int lineHeight = QFontMetrics(nameFont()).height();
    // Each line gets its own band of the height the layout counted with, so two lines fill the
    // name rectangle exactly.
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QRect(l.name.left(), l.name.top() + i * lineHeight, l.name.width(), lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, lines.at(i));
    painter.setFont(smallFont());
    painter.setPen(theme.secondaryText);
    painter.drawText(l.members, Qt::AlignLeft | Qt::AlignVCenter, memberText(entry.memberCount, chinese));
    // The layout leaves this rectangle null unless the group is owned, and the mute one unless
    // muted, so emptiness serves as the flag.
    if (!l.ownerTag.isEmpty()) {
        QColor fill = theme.primary;
        fill.setAlpha(36);
        // The pen is off for the fill, else the pill would get an outline, and comes back for the
        // text.
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(l.ownerTag, 10, 10);
        painter.setPen(theme.primary);
        painter.drawText(l.ownerTag, Qt::AlignCenter, ownerTag(chinese));
    }
    if (!l.mute.isEmpty())
        renderIcon(painter, QStringLiteral(":/assets/icons/contacts_groups_mute.svg"), l.mute);
    renderIcon(painter, QStringLiteral(":/assets/icons/contacts_groups_chevron.svg"), l.chevron);
    painter.restore();
}

}  // namespace quillo
