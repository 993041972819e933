/*
 * Builds the content of a bottom sheet that offers photo sources, and turns the way the sheet
 * closes into an optional choice. Each row paints itself from its option and the current theme,
 * and its click closes the enclosing sheet with the option stored as an int in a QVariant. That
 * value travels back through showBottomSheet to the awaiting coroutine, which casts it to the enum
 * again. An invalid QVariant stands for no choice, so both ends must keep to this encoding.
 */
#include "lib/app/widgets/avatar_source_sheet.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/theme/app_theme.h"
#include "lib/app/widgets/bottom_sheet.h"
#include "lib/app/widgets/mute_duration_sheet.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillo {
namespace {

// Picks the colours by the brightness at the moment of the call; paintEvent asks again on each
// paint, so a repaint after a theme change uses the new ones.
const AppThemeColors& sheetThemeColors()
{
    return appThemeColors(AppAppearance::isDark() ? Brightness::Dark : Brightness::Light);
}

QPen symbolPen(const QColor& color)
{
    QPen pen(color, 1.8);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Strokes with the painter's current pen, so the caller sets it first. In the 20 px box of a row
// the line runs from (7.6, 4.8) over (12.8, 10) to (7.6, 15.2).
void drawChevronRight(QPainter& painter, const QRectF& b)
{
    QPainterPath chevron;
    chevron.moveTo(b.left() + b.width() * 0.38, b.top() + b.height() * 0.24);
    chevron.lineTo(b.left() + b.width() * 0.64, b.center().y());
    chevron.lineTo(b.left() + b.width() * 0.38, b.bottom() - b.height() * 0.24);
    painter.drawPath(chevron);
}

// One choice of the sheet: its symbol in a 44 px tile, the title with its
// second line, and a chevron; the removal row draws its symbol in red.
class AvatarSourceRow : public QAbstractButton {
public:
    AvatarSourceRow(AvatarPickOption option, const QString& title, const QString& subtitle)
        : option_(option), subtitle_(subtitle)
    {
        // The button's own text holds the title, and paintEvent reads it back through text(); the
        // second line is kept in subtitle_.
        setText(title);
        setAccessibleName(title);
        setAccessibleDescription(subtitle);
        setCursor(Qt::PointingHandCursor);
        // The text offsets in paintEvent are fixed to suit this height: title from 14 to 36,
        // second line from 36 to 54. Only the tile and the chevron follow height().
        setFixedHeight(68);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {320, 68}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ShellColors& shell = currentShellColors();
        // Pressed wins over hovered: lighter(100) leaves the line colour as it is, lighter(110)
        // brightens it a little.
        if (isDown() || underMouse())
            painter.fillRect(rect(), shell.line.lighter(isDown() ? 100 : 110));
        const bool destructive = option_ == AvatarPickOption::remove;
        const QColor symbolColor = destructive ? shell.destructive : sheetThemeColors().primary;
        const QRectF tile(20, (height() - 44) / 2.0, 44, 44);
        QColor tileColor = symbolColor;
        tileColor.setAlphaF(0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tileColor);
        painter.drawRoundedRect(tile, 12, 12);
        const QRectF symbolBox = tile.adjusted(11, 11, -11, -11);
        // Replaces the tile's setup of no pen and a tinted brush, so that the symbol is stroked
        // and not filled.
        painter.setPen(symbolPen(symbolColor));
        painter.setBrush(Qt::NoBrush);
        switch (option_) {
        case AvatarPickOption::camera: drawSheetSymbol(painter, symbolBox, SheetSymbol::Camera, symbolColor); break;
        case AvatarPickOption::gallery:
            drawSheetSymbol(painter, symbolBox, SheetSymbol::PhotoLibrary, symbolColor);
            break;
        case AvatarPickOption::remove: drawSheetSymbol(painter, symbolBox, SheetSymbol::Bin, symbolColor); break;
        }

        const int textLeft = 80;
        // Keeps 48 px free on the right for the chevron, whose box starts 40 px from the edge. A
        // row 400 px wide gives the texts 272 px, ending at 352, 8 px before the chevron's box at
        // 360.
        const int textWidth = width() - textLeft - 48;
        QFont titleFont = painter.font();
        titleFont.setPixelSize(15);
        titleFont.setWeight(QFont::DemiBold);
        painter.setFont(titleFont);
        painter.setPen(destructive ? shell.destructive : shell.title);
        painter.drawText(QRect(textLeft, 14, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         text());
        // painter.font() is the title font by now, so the weight has to be set back as well as the
        // size.
        QFont subtitleFont = painter.font();
        subtitleFont.setPixelSize(13);
        subtitleFont.setWeight(QFont::Normal);
        painter.setFont(subtitleFont);
        painter.setPen(sheetThemeColors().secondaryText);
        painter.drawText(QRect(textLeft, 36, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         subtitle_);

        painter.setPen(symbolPen(sheetThemeColors().secondaryText));
        drawChevronRight(painter, QRectF(width() - 40, (height() - 20) / 2.0, 20, 20));
    }

private:
    AvatarPickOption option_;
    QString subtitle_;
};

// The row needs no pointer to the sheet: closeBottomSheet climbs from the row through its parents,
// so a click closes something only once the row sits inside a sheet.
QWidget* sourceRow(AvatarPickOption option, const QString& title, const QString& subtitle)
{
    auto* row = new AvatarSourceRow(option, title, subtitle);
    row->setObjectName(QStringLiteral("avatarSource_") + avatarPickOptionName(option));
    QObject::connect(row, &QAbstractButton::clicked, row,
                     [row, option] { closeBottomSheet(row, QVariant(static_cast<int>(option))); });
    return row;
}

}  // namespace

QString avatarPickOptionName(AvatarPickOption option)
{
    switch (option) {
    case AvatarPickOption::camera: return QStringLiteral("camera");
    case AvatarPickOption::gallery: return QStringLiteral("gallery");
    case AvatarPickOption::remove: return QStringLiteral("remove");
    }
    // Reached only by a value outside the three enumerators, such as one cast from another int;
    // toString then gives just its prefix.
    return {};
}

QString toString(AvatarPickOption option)
{
    return QStringLiteral("AvatarPickOption.") + avatarPickOptionName(option);
}

QCoro::Task<std::optional<AvatarPickOption>> showAvatarSourceSheet(QWidget* context, bool showRemove)
{
    const AppLocalizations texts = appTextsOf(context);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("avatarSourceSheet"));
    auto* layout = new QVBoxLayout(content);
    // Without margins here a row's hover fill reaches both sides of the sheet; the sheet's default
    // margins still add 12 px above and below.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new SheetHandleBar());
    auto* title = new QLabel(texts.pick("更换头像", "Change photo"));
    title->setObjectName(QStringLiteral("avatarSourceTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setContentsMargins(20, 4, 20, 10);
    QFont titleFont = title->font();
    titleFont.setPixelSize(17);
    titleFont.setBold(true);
    title->setFont(titleFont);
    // The sheet's ground is the shell's surface, so its text takes the shell's colour too.
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, currentShellColors().title);
    title->setPalette(titlePalette);
    layout->addWidget(title);
    layout->addWidget(
        sourceRow(AvatarPickOption::camera, texts.pick("拍照", "Camera"), texts.pick("拍照", "Take a photo")));
    layout->addWidget(sourceRow(AvatarPickOption::gallery, texts.pick("从相册选择", "Choose from gallery"),
                                texts.pick("相册", "Photo library")));
    if (showRemove)
        layout->addWidget(sourceRow(AvatarPickOption::remove, texts.pick("删除头像", "Remove photo"),
                                    texts.pick("移除当前个人头像", "Delete your current profile photo")));
    auto* cancel = new QPushButton(texts.pick("取消", "Cancel"));
    cancel->setObjectName(QStringLiteral("avatarSourceCancel"));
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setMinimumHeight(theme_metrics::kButtonMinHeight);
    QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] { closeBottomSheet(cancel); });
    auto* cancelBox = new QWidget();
    auto* cancelLayout = new QVBoxLayout(cancelBox);
    cancelLayout->setContentsMargins(20, 12, 20, 4);
    cancelLayout->addWidget(cancel);
    layout->addWidget(cancelBox);

    // The other options keep their defaults, so the barrier and Escape dismiss the sheet and its
    // height is capped.
    BottomSheetOptions options;
    options.cornerRadius = 20;
    QCoro::Task<QVariant> shown = showBottomSheet(context, content, options);
    const QVariant chosen = co_await std::move(shown);
    // Test validity, not the number: camera is 0, yet QVariant(0) is valid and comes back as
    // camera. Cancel, a dismissal and a missing host give an invalid QVariant and end as nullopt.
    if (!chosen.isValid())
        co_return std::nullopt;
    co_return static_cast<AvatarPickOption>(chosen.toInt());
}

}  // namespace quillo
