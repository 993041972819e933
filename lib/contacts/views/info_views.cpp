/*
 * Builds the cards, tappable rows and page frame from which the info pages are put together, and
 * paints them in the current theme's colours. InfoTapRow turns a left press and release into
 * tapped(); the switch row feeds that tap into its checkbox, and the round tile filters presses
 * before passing them on. Cards own the rows added to them and stack them in one column.
 * ChatSettingsCard joins these parts and passes the user's switch changes to the callbacks in its
 * config. Two small helpers at the end wrap the confirmation dialog and the toast.
 */
#include "lib/contacts/views/info_views.h"

#include "lib/app/app_localizations.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/contacts/views/info_icons.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quillo {
namespace {

constexpr int kRowHeight = 56;
constexpr int kDangerRowHeight = 52;
constexpr int kIconSize = 20;
constexpr qreal kCardRadius = 12;
constexpr qreal kDisabledOpacity = 0.45;

QLabel* iconLabel(const QIcon& icon, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFixedSize(kIconSize, kIconSize);
    // A null icon leaves the label empty but still 20 px wide, so the titles of rows with and
    // without an icon line up.
    if (!icon.isNull())
        label->setPixmap(icon.pixmap(kIconSize, kIconSize));
    return label;
}

QLabel* textLabel(const QString& text, int size, int weight, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Titles and values can hold text that users typed. Plain text shows markup characters as they
    // are instead of letting QLabel detect rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(appFont(size, weight));
    return label;
}

void colourText(QLabel* label, const QColor& color)
{
    // Changes a copy of the label's palette and sets it back, so the other colour roles stay as
    // they were.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

}  // namespace

InfoSectionCard::InfoSectionCard(QWidget* parent) : QFrame(parent)
{
    column_ = new QVBoxLayout(this);
    // The one-pixel margin keeps the rows off the border that paintEvent draws; a row's press
    // highlight would otherwise cover it.
    column_->setContentsMargins(1, 1, 1, 1);
    column_->setSpacing(0);
}

void InfoSectionCard::addRow(QWidget* row)
{
    // The card takes ownership here, so callers may create rows without a parent.
    row->setParent(this);
    column_->addWidget(row);
}

void InfoSectionCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    QPainterPath shape;
    // Moving the edges in by half a pixel puts the one-pixel pen on pixel centres. On the
    // whole-pixel edge, half of the stroke would fall outside the widget and the rest would look
    // blurred.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
    painter.fillPath(shape, colors.surface);
    painter.setPen(QPen(colors.line, 1));
    painter.drawPath(shape);
}

InfoDivider::InfoDivider(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(1);
}

void InfoDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), themeColorsOf(this).line);
}

InfoTapRow::InfoTapRow(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void InfoTapRow::mousePressEvent(QMouseEvent* event)
{
    // Other buttons leave pressed_ alone, so a right click neither highlights the row nor leads to
    // a tap.
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    update();
}

void InfoTapRow::mouseReleaseEvent(QMouseEvent* event)
{
    // A subclass may have swallowed the press, as the round tile does while disabled or loading.
    // Its release then ends here without a tap.
    if (!pressed_)
        return;
    // Cleared before tapped() is emitted, so a handler that looks at the row finds it released.
    pressed_ = false;
    update();
    // Releasing outside the row cancels the tap: the highlight goes, but no signal is sent.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}

void InfoTapRow::paintEvent(QPaintEvent*)
{
    if (!pressed_)
        return;
    QPainter painter(this);
    QColor shade = themeColorsOf(this).line;
    shade.setAlphaF(0.5);
    painter.fillRect(rect(), shade);
}

InfoRow::InfoRow(QIcon icon, QString title, QString value, QWidget* trailing, QWidget* parent) : InfoTapRow(parent)
{
    setFixedHeight(kRowHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 12, 0);
    row->setSpacing(12);
    row->addWidget(iconLabel(icon, this));
    title_ = textLabel(title, 15, QFont::DemiBold, this);
    row->addWidget(title_, 1);
    if (trailing) {
        trailing->setParent(this);
        row->addWidget(trailing);
    }
    value_ = textLabel(value, 13, QFont::Normal, this);
    value_->setObjectName(QStringLiteral("infoRowValue"));
    // The value label is built even when a trailing widget takes its place, so setValue and
    // valueLabel work for both forms of the row.
    value_->setVisible(!trailing);
    colourText(value_, themeColorsOf(this).secondaryText);
    row->addWidget(value_);
    auto* chevron = textLabel(QStringLiteral("\u203A"), 18, QFont::Normal, this);
    colourText(chevron, themeColorsOf(this).secondaryText);
    row->addWidget(chevron);
}

void InfoRow::setValue(const QString& value)
{
    value_->setText(value);
}

InfoSwitchRow::InfoSwitchRow(QIcon icon, QString title, QString subtitle, bool value, QWidget* parent)
    : InfoTapRow(parent)
{
    setFixedHeight(kRowHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 12, 0);
    row->setSpacing(12);
    row->addWidget(iconLabel(icon, this));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addStretch(1);
    texts->addWidget(textLabel(title, 15, QFont::DemiBold, this));
    auto* sub = textLabel(subtitle, 12, QFont::Normal, this);
    colourText(sub, themeColorsOf(this).secondaryText);
    texts->addWidget(sub);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    switch_ = new QCheckBox(this);
    switch_->setObjectName(QStringLiteral("infoSwitch"));
    switch_->setChecked(value);
    row->addWidget(switch_);
    // Listens to clicked rather than the checkbox's own toggled, because clicked comes from the
    // user or click() and not from setChecked. The owner can therefore set the value without
    // hearing it back.
    connect(switch_, &QCheckBox::clicked, this, [this](bool checked) { emit toggled(checked); });
    // A tap elsewhere on the row goes through click(), which flips the box and emits clicked, so
    // both ways end in one toggled signal. A press on the box itself is consumed there and does
    // not also reach the row.
    connect(this, &InfoTapRow::tapped, this, [this] { switch_->click(); });
}

bool InfoSwitchRow::value() const
{
    return switch_->isChecked();
}

void InfoSwitchRow::setValue(bool value)
{
    // Blocks the checkbox's signals during the change, so putting a refused value back does not
    // look like a new request.
    const QSignalBlocker quiet(switch_);
    switch_->setChecked(value);
}

InfoDangerRow::InfoDangerRow(QIcon icon, QString label, QColor color, QWidget* parent) : InfoTapRow(parent)
{
    setFixedHeight(kDangerRowHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);
    icon_ = iconLabel(icon, this);
    row->addWidget(icon_);
    label_ = textLabel(label, 15, QFont::DemiBold, this);
    colourText(label_, color);
    row->addWidget(label_, 1);
}

void InfoDangerRow::setIcon(const QIcon& icon)
{
    // A null icon clears the old picture; the label keeps its fixed size.
    icon_->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(kIconSize, kIconSize));
}

InfoRoundActionButton::InfoRoundActionButton(QIcon icon, QString label, QWidget* parent) : InfoTapRow(parent)
{
    setMinimumHeight(72);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 10, 8, 10);
    column->setSpacing(6);
    icon_ = iconLabel(icon, this);
    spinner_ = new ActivitySpinner(kIconSize, 2, this);
    spinner_->hide();
    column->addWidget(icon_, 0, Qt::AlignHCenter);
    column->addWidget(spinner_, 0, Qt::AlignHCenter);
    label_ = textLabel(label, 12, QFont::DemiBold, this);
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    // Wrapped text can take two lines of the label's font; more is cut off, which keeps long
    // translations from stretching the tile.
    label_->setMaximumHeight(label_->fontMetrics().lineSpacing() * 2);
    column->addWidget(label_);
    // The effect fades the tile together with its icon, text and spinner. It must be in place
    // before updateLook, which looks it up to set the opacity.
    setGraphicsEffect(new QGraphicsOpacityEffect(this));
    updateLook();
}

void InfoRoundActionButton::setActionEnabled(bool enabled)
{
    enabled_ = enabled;
    updateLook();
}

void InfoRoundActionButton::setLoading(bool loading)
{
    loading_ = loading;
    updateLook();
}

qreal InfoRoundActionButton::shownOpacity() const
{
    // Loading wins over disabled: a tile that is switched off while its action runs stays fully
    // opaque and fades to 0.45 once loading ends.
    return (enabled_ || loading_) ? 1.0 : kDisabledOpacity;
}

void InfoRoundActionButton::updateLook()
{
    // Icon and spinner share one place in the column and have the same size, so swapping them does
    // not move the label.
    icon_->setVisible(!loading_);
    spinner_->setVisible(loading_);
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect()))
        effect->setOpacity(shownOpacity());
}

void InfoRoundActionButton::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
    painter.fillPath(shape, themeColorsOf(this).surface);
    painter.setPen(QPen(themeColorsOf(this).line, 1));
    painter.drawPath(shape);
    // The base class opens its own painter on this widget, and Qt allows one at a time, so this
    // one has to end first. The base runs last so that the press highlight lies over the surface.
    painter.end();
    InfoTapRow::paintEvent(event);
}

void InfoRoundActionButton::mousePressEvent(QMouseEvent* event)
{
    // Without an action, or while loading, a press never becomes a tap.
    if (!enabled_ || loading_)
        return;
    InfoTapRow::mousePressEvent(event);
}

ChatSettingsCard::ChatSettingsCard(ChatSettingsCardConfig config, QWidget* parent) : InfoSectionCard(parent)
{
    const AppLocalizations texts = appTextsOf(this);
    const QColor muted = themeColorsOf(this).secondaryText;
    // A divider is added together with the optional row it separates, so leaving out the remark
    // row or the background entry leaves no stray line at the card's edge.
    if (config.remarkRow) {
        addRow(config.remarkRow);
        addRow(new InfoDivider());
    }
    notifications_ =
        new InfoSwitchRow(infoIcon(InfoIconKind::notifications, muted), texts.pick("通知", "Notifications"),
                          texts.pick("接收新消息通知", "Get notified about new messages"), config.notificationsOn);
    notifications_->setObjectName(QStringLiteral("infoNotificationsRow"));
    addRow(notifications_);
    addRow(new InfoDivider());
    pin_ = new InfoSwitchRow(infoIcon(InfoIconKind::pin, muted), texts.pick("置顶聊天", "Pin to top"),
                             texts.pick("始终显示在列表顶部", "Always show at the top of your list"), config.pinned);
    pin_->setObjectName(QStringLiteral("infoPinRow"));
    addRow(pin_);
    if (config.chatBackgroundEntry) {
        addRow(new InfoDivider());
        addRow(config.chatBackgroundEntry);
    }
    // An empty callback is not connected, since calling an empty std::function throws.
    if (config.onNotificationsChanged)
        connect(notifications_, &InfoSwitchRow::toggled, this, config.onNotificationsChanged);
    if (config.onPinnedChanged)
        connect(pin_, &InfoSwitchRow::toggled, this, config.onPinnedChanged);
}

// Nests the panel in the scroll area's body and the scroll area in the back bar's page, then gives
// `owner` a layout holding that page. `owner` must not have a layout yet, because Qt refuses a
// second one.
InfoPageFrame buildInfoPageFrame(QWidget* owner, const QString& title, const QString& scrollName)
{
    auto* scroll = new QScrollArea();
    scroll->setObjectName(scrollName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget();
    auto* centred = new QHBoxLayout(body);
    centred->setContentsMargins(24, 16, 24, 24);
    auto* panel = new QWidget(body);
    // On a wide window the panel stops at 560 px and the layout centres it in the space left; on a
    // narrow one it fills the width between the 24 px margins.
    panel->setMaximumWidth(560);
    centred->addWidget(panel);
    InfoPageFrame frame;
    frame.panel = new QVBoxLayout(panel);
    frame.panel->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(body);

    auto* page = new AppBackButton(title, scroll, QStringLiteral("/chats"), owner);
    scroll->setParent(page);
    frame.back = page->backButton();
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    return frame;
}

// The parameters run label, message, title, while the request takes title, message, label. All
// three are QString, so the compiler won't catch a swap. They are passed by value because the
// coroutine outlives the caller's arguments while the dialog is open.
QCoro::Task<bool> showConfirmOnInfoPage(QString confirmLabel, QString message, QString title)
{
    ConfirmDialogRequest request(std::move(title), std::move(message), std::move(confirmLabel));
    request.destructive = true;
    auto asking = showConfirmDialog(std::move(request));
    const bool confirmed = co_await std::move(asking);
    co_return confirmed;
}

void showToastOnInfoPage(const QString& text)
{
    showToast(text);
}

}  // namespace quillo
