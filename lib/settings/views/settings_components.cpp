/*
 * Lays out and paints the building blocks of a settings page: section label, card of rows, switch
 * and switch row. The card places its rows with a layout and derives the dividers from where they
 * ended up. The switch row leaves its labels and switch to a layout but paints the icon tile
 * itself in a margin kept free for it. Painted parts look up theme colours at each paint, while
 * the labels store theirs and need restyle().
 */
#include "lib/settings/views/settings_components.h"

#include "lib/app/widgets/components/component_theme.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quillo {
namespace {

constexpr int kHeaderPixelSize = 13;
constexpr int kRightDividerMargin = 16;

// Changes one role in a copy of the palette, so the label's other colours stay as they are.
void setLabelColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

}  // namespace

// --- SettingsSectionHeader

SettingsSectionHeader::SettingsSectionHeader(QString text, bool capitalise, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), capitalise_(capitalise)
{
    setObjectName(QStringLiteral("settingsSectionHeader"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Upper-cases a copy; text_ keeps its own spelling, which text() returns.
QString SettingsSectionHeader::shownText() const
{
    return capitalise_ ? text_.toUpper() : text_;
}

void SettingsSectionHeader::setText(const QString& text)
{
    text_ = text;
    // The size hint depends on the text, so the layout must ask for it again; update() alone would
    // repaint at the old size.
    updateGeometry();
    update();
}

// Used for both measuring and painting; if the two differed, the text could be cut off.
QFont SettingsSectionHeader::textFont() const
{
    QFont font = appFont(kHeaderPixelSize, capitalise_ ? QFont::Bold : QFont::Normal);
    if (capitalise_)
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    return font;
}

QSize SettingsSectionHeader::sizeHint() const
{
    const QFontMetrics metrics(textFont());
    // 32 is the 16 left free on each side when painting. Of the 12 extra height, 4 end up below
    // the bottom-aligned text and 8 above it.
    return QSize(metrics.horizontalAdvance(shownText()) + 32, metrics.height() + 12);
}

void SettingsSectionHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(textFont());
    painter.setPen(themeColorsOf(this).secondaryText);
    painter.drawText(rect().adjusted(16, 0, -16, -4), Qt::AlignLeft | Qt::AlignBottom, shownText());
}

// --- SettingsSectionCard

SettingsSectionCard::SettingsSectionCard(QList<QWidget*> rows, int dividerInset, int cornerRadius, QWidget* parent)
    : QWidget(parent), rows_(std::move(rows)), dividerInset_(dividerInset), cornerRadius_(cornerRadius)
{
    setObjectName(QStringLiteral("settingsSectionCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);  // room for the divider
    // Adding a row makes it a child of the card, which then deletes it. rows_ keeps plain
    // pointers, so a row must not be deleted while the card is in use.
    for (QWidget* row : rows_)
        layout->addWidget(row);
}

QList<QLine> SettingsSectionCard::dividerLines() const
{
    QList<QLine> lines;
    // With a width of 400, an inset of 72 gives lines from 72 to 384; an inset of 0 gives 0 to
    // 400.
    const int right = dividerInset_ > 0 ? width() - kRightDividerMargin : width();
    // One line fewer than there are rows; an empty card or a single row has none.
    for (int index = 0; index + 1 < rows_.size(); ++index) {
        // bottom() is the row's last pixel, so one more is the layout's gap. A row at 0 with
        // height 68 has its bottom at 67 and the divider at 68; the next row starts at 69. Correct
        // only once the layout has placed the rows.
        const int y = rows_[index]->geometry().bottom() + 1;
        lines.append(QLine(dividerInset_, y, right, y));
    }
    return lines;
}

void SettingsSectionCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.surface);
    painter.drawRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    // With antialiasing a one-pixel line on whole coordinates would blur over two pixel rows.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(colors.line, 1));
    for (const QLine& line : dividerLines())
        painter.drawLine(line);
}

// --- SettingsSwitch

SettingsSwitch::SettingsSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("settingsSwitch"));
    // Lets QAbstractButton flip the state on a click and report it through clicked(bool).
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
}

void SettingsSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    // At 46 x 28 the track is 44 x 26 and the knob 26 - 6 = 20. The knob's left edge is at 1 + 3 =
    // 4 when off and 45 - 3 - 20 = 22 when on.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? colors.primary : colors.switchTrackOff);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal knob = track.height() - 6;
    const qreal x = isChecked() ? track.right() - 3 - knob : track.left() + 3;
    painter.setBrush(QColor(Qt::white));
    painter.drawEllipse(QRectF(x, track.top() + 3, knob, knob));
}

// --- SettingsSwitchRow

SettingsSwitchRow::SettingsSwitchRow(ProfileTabSymbol icon, QColor tint, QString title, QString subtitle, bool value,
                                     std::function<void(bool)> onChanged, QWidget* parent)
    : QWidget(parent), icon_(icon), tint_(tint), onChanged_(std::move(onChanged))
{
    setObjectName(QStringLiteral("settingsSwitchRow"));
    setMinimumHeight(kMinimumHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto* layout = new QHBoxLayout(this);
    // The left margin, 16 + 44 + 12 = 72, is where paintEvent draws the tile. It equals the card's
    // default divider inset, so dividers start level with the texts.
    layout->setContentsMargins(16 + kTileSize + 12, 12, 16, 12);
    layout->setSpacing(12);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    title_ = new QLabel(title, this);
    title_->setObjectName(QStringLiteral("settingsSwitchRowTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(appFont(15, QFont::Bold));
    subtitle_ = new QLabel(subtitle, this);
    subtitle_->setObjectName(QStringLiteral("settingsSwitchRowSubtitle"));
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setWordWrap(true);
    subtitle_->setFont(appFont(12));
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    layout->addLayout(texts, 1);
    switch_ = new SettingsSwitch(this);
    switch_->setChecked(value);
    layout->addWidget(switch_, 0, Qt::AlignVCenter);
    // clicked is not emitted by setChecked, so setValue() stays silent; toggled would report those
    // changes as well.
    connect(switch_, &QAbstractButton::clicked, this, [this](bool checked) {
        // Calling an empty std::function would throw, so a row without a handler just toggles.
        if (onChanged_)
            onChanged_(checked);
    });
    restyle();
}

bool SettingsSwitchRow::value() const
{
    return switch_->isChecked();
}

void SettingsSwitchRow::setValue(bool value)
{
    switch_->setChecked(value);
}

void SettingsSwitchRow::setTexts(const QString& title, const QString& subtitle)
{
    title_->setText(title);
    subtitle_->setText(subtitle);
}

QString SettingsSwitchRow::title() const
{
    return title_->text();
}

QString SettingsSwitchRow::subtitle() const
{
    return subtitle_->text();
}

QRect SettingsSwitchRow::tileRect() const
{
    // Centred in the current height, so the tile follows when a wrapped subtitle makes the row
    // taller: y is 12 at height 68 and 22 at 88.
    return QRect(16, (height() - kTileSize) / 2, kTileSize, kTileSize);
}

// To be called after a theme change: the labels keep the colours last set, and update() redraws
// the tile.
void SettingsSwitchRow::restyle()
{
    const AppThemeColors& colors = themeColorsOf(this);
    setLabelColor(title_, colors.appBarText);
    setLabelColor(subtitle_, colors.secondaryText);
    update();
}

void SettingsSwitchRow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Colours are looked up through the widget, and a row built without a parent is moved into its
    // card later, so they are fetched again then.
    if (event->type() == QEvent::ParentChange)
        restyle();
}

void SettingsSwitchRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkTheme(this);
    // Each icon has its light and dark variant: a paler tile and the full
    // tint in the light theme, a deeper tile and a lighter glyph in the dark.
    QColor tile = tint_;
    tile.setAlphaF(dark ? 0.28 : 0.14);
    const QRectF box(tileRect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(tile);
    painter.drawRoundedRect(box, kTileRadius, kTileRadius);
    const QColor glyph = dark ? tint_.lighter(135) : tint_;
    // 11 off each side of the 44 tile leaves a 22 x 22 glyph in its centre.
    drawProfileTabSymbol(painter, icon_, box.adjusted(11, 11, -11, -11), glyph);
}

}  // namespace quillo
