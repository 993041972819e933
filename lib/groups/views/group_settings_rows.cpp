#include "lib/groups/views/group_settings_rows.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quillo {
namespace {

void setLabelColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

QLabel* makeLabel(QWidget* parent, int pixelSize, int weight, bool wrap)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(appFont(pixelSize, weight));
    label->setWordWrap(wrap);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The title over the wrapping subtitle at a row's left, taking the row's
// spare width; `row` lays out `owner` with the given left inset and gaps.
QHBoxLayout* titledRow(QWidget* owner, int leftInset, int spacing, QLabel*& title, QLabel*& subtitle)
{
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(leftInset, 10, 16, 10);
    row->setSpacing(spacing);
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    title = makeLabel(owner, 15, QFont::DemiBold, false);
    subtitle = makeLabel(owner, 12, QFont::Normal, true);
    column->addWidget(title);
    column->addWidget(subtitle);
    row->addLayout(column, 1);
    return row;
}

// The opacity effect of a dimmed widget; none while it is drawn in full.
void setShownOpacity(QWidget* widget, qreal opacity)
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (opacity >= 1.0) {
        if (effect)
            effect->setEnabled(false);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
    effect->setEnabled(true);
}

qreal shownOpacityOf(const QWidget* widget)
{
    const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(widget->graphicsEffect());
    return effect && effect->isEnabled() ? effect->opacity() : 1.0;
}

// A padlock drawn as a small widget.
class LockMark : public QWidget {
public:
    explicit LockMark(QWidget* parent) : QWidget(parent) { setFixedSize(14, 14); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintSettingsLock(painter, QRectF(rect()), themeColorsOf(this).secondaryText);
    }
};

}  // namespace

void paintSettingsLock(QPainter& painter, const QRectF& box, const QColor& colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = box.width();
    const qreal h = box.height();
    QPen pen(colour, std::max<qreal>(1.4, w / 9));
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QPainterPath shackle;
    shackle.moveTo(box.left() + w * 0.3, box.top() + h * 0.48);
    shackle.lineTo(box.left() + w * 0.3, box.top() + h * 0.32);
    shackle.arcTo(QRectF(box.left() + w * 0.3, box.top() + h * 0.08, w * 0.4, h * 0.45), 180, -180);
    shackle.lineTo(box.left() + w * 0.7, box.top() + h * 0.48);
    painter.drawPath(shackle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(box.left() + w * 0.16, box.top() + h * 0.45, w * 0.68, h * 0.5), w * 0.1, w * 0.1);
    painter.restore();
}

// ---- switch -------------------------------------------------------------------

GroupSettingsSwitch::GroupSettingsSwitch(bool value, QWidget* parent) : QWidget(parent), value_(value), slide_(kSlideMs)
{
    setObjectName(QStringLiteral("groupSettingsSwitch"));
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&slide_, &AnimationController::valueChanged, this, [this] { update(); });
}

void GroupSettingsSwitch::setValue(bool value)
{
    if (value == value_)
        return;
    value_ = value;
    slide_.reset();
    // A switch not on screen yet shows its value at once; a shown one slides
    // there, the controller running 0 → 1.
    if (isVisible())
        slide_.start(AnimationController::Mode::Once);
    update();
}

double GroupSettingsSwitch::knobPosition() const
{
    const double moved = slide_.isAnimating() ? easeInOut(slide_.value()) : 1.0;
    return value_ ? moved : 1.0 - moved;
}

QRectF GroupSettingsSwitch::knobRect() const
{
    const qreal margin = (kHeight - kKnob) / 2.0;
    const qreal travel = kWidth - kKnob - 2 * margin;
    return QRectF(margin + travel * knobPosition(), margin, kKnob, kKnob);
}

void GroupSettingsSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    const double position = knobPosition();
    const QColor off = colors.switchTrackOff;
    const QColor on = colors.primary;
    QColor track;
    track.setRgbF(off.redF() + (on.redF() - off.redF()) * position,
                  off.greenF() + (on.greenF() - off.greenF()) * position,
                  off.blueF() + (on.blueF() - off.blueF()) * position);
    painter.setPen(Qt::NoPen);
    painter.setBrush(track);
    painter.drawRoundedRect(QRectF(rect()), kHeight / 2.0, kHeight / 2.0);
    painter.setBrush(Qt::white);
    painter.drawEllipse(knobRect());
}

// ---- switch row ---------------------------------------------------------------

GroupSettingsSwitchRow::GroupSettingsSwitchRow(std::function<void(bool)> onChanged, int leftInset, QWidget* parent)
    : QWidget(parent), onChanged_(std::move(onChanged)), leftInset_(leftInset)
{
    setObjectName(QStringLiteral("groupSettingsSwitchRow"));
    setMinimumHeight(kMinimumHeight);
    QHBoxLayout* row = titledRow(this, leftInset_, 12, title_, subtitle_);
    switch_ = new GroupSettingsSwitch(false, this);
    row->addWidget(switch_, 0, Qt::AlignVCenter);
    restyle();
}

void GroupSettingsSwitchRow::setTexts(const QString& title, const QString& subtitle)
{
    title_->setText(title);
    subtitle_->setText(subtitle);
}

QString GroupSettingsSwitchRow::title() const
{
    return title_->text();
}

QString GroupSettingsSwitchRow::subtitle() const
{
    return subtitle_->text();
}

bool GroupSettingsSwitchRow::value() const
{
    return switch_->value();
}

void GroupSettingsSwitchRow::setValue(bool value)
{
    switch_->setValue(value);
}

void GroupSettingsSwitchRow::setEnabledFlag(bool enabled)
{
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    restyle();
}

void GroupSettingsSwitchRow::setLocked(bool locked)
{
    if (locked_ == locked)
        return;
    locked_ = locked;
    restyle();
}

bool GroupSettingsSwitchRow::isActive() const
{
    return enabled_ && !locked_ && onChanged_;
}

qreal GroupSettingsSwitchRow::shownOpacity() const
{
    return shownOpacityOf(this);
}

void GroupSettingsSwitchRow::tap()
{
    if (isActive())
        onChanged_(!value());
}

void GroupSettingsSwitchRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
    QWidget::mouseReleaseEvent(event);
}

void GroupSettingsSwitchRow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void GroupSettingsSwitchRow::restyle()
{
    const AppThemeColors& colors = themeColorsOf(this);
    setLabelColour(title_, colors.appBarText);
    setLabelColour(subtitle_, colors.secondaryText);
    setCursor(isActive() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setShownOpacity(this, isActive() ? 1.0 : kInactiveOpacity);
}

// ---- skeleton row -------------------------------------------------------------

GroupSettingsRowSkeleton::GroupSettingsRowSkeleton(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("groupSettingsRowSkeleton"));
    setFixedHeight(GroupSettingsSwitchRow::kMinimumHeight);
}

void GroupSettingsRowSkeleton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeColorsOf(this).searchFill);
    const qreal w = width();
    painter.drawRoundedRect(QRectF(16, 15, std::min<qreal>(160, w * 0.4), 12), 6, 6);
    painter.drawRoundedRect(QRectF(16, 34, std::min<qreal>(240, w * 0.55), 10), 5, 5);
    const QRectF pill(w - 16 - GroupSettingsSwitch::kWidth, (height() - GroupSettingsSwitch::kHeight) / 2.0,
                      GroupSettingsSwitch::kWidth, GroupSettingsSwitch::kHeight);
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
}

// ---- card and section ---------------------------------------------------------

GroupSettingsCard::GroupSettingsCard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("groupSettingsCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
}

void GroupSettingsCard::addRow(QWidget* row)
{
    row->setParent(this);
    rows_ << row;
    static_cast<QVBoxLayout*>(layout())->addWidget(row);
}

QList<int> GroupSettingsCard::dividerYs() const
{
    QList<int> ys;
    const QWidget* previous = nullptr;
    for (const QWidget* row : rows_) {
        if (row->isHidden())
            continue;
        if (previous)
            ys << previous->geometry().bottom() + 1;
        previous = row;
    }
    return ys;
}

void GroupSettingsCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.surface);
    painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(colors.line);
    for (int y : dividerYs())
        painter.drawRect(QRect(16, y, width() - 16, 1));
}

GroupSettingsSection::GroupSettingsSection(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("groupSettingsSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    title_ = makeLabel(this, 12, QFont::Bold, false);
    title_->setObjectName(QStringLiteral("groupSettingsSectionTitle"));
    title_->setContentsMargins(16, 0, 16, 0);
    card_ = new GroupSettingsCard(this);
    column->addWidget(title_);
    column->addWidget(card_);
    setLabelColour(title_, themeColorsOf(this).secondaryText);
}

void GroupSettingsSection::setTitle(const QString& title)
{
    title_->setText(title.toUpper());
    setLabelColour(title_, themeColorsOf(this).secondaryText);
}

QString GroupSettingsSection::shownTitle() const
{
    return title_->text();
}

// ---- navigation row -----------------------------------------------------------

GroupSettingsNavRow::GroupSettingsNavRow(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap))
{
    setObjectName(QStringLiteral("groupSettingsNavRow"));
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 36, 8);
    row->setSpacing(10);
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    title_ = makeLabel(this, 15, QFont::DemiBold, false);
    subtitle_ = makeLabel(this, 12, QFont::Normal, false);
    subtitle_->hide();
    column->addStretch(1);
    column->addWidget(title_);
    column->addWidget(subtitle_);
    column->addStretch(1);
    row->addLayout(column, 1);
    trailing_ = new QWidget(this);
    trailing_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* box = new QHBoxLayout(trailing_);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(4);
    row->addWidget(trailing_, 0, Qt::AlignVCenter);
}

void GroupSettingsNavRow::setTexts(const QString& title, const QString& subtitle)
{
    const AppThemeColors& colors = themeColorsOf(this);
    title_->setText(title);
    subtitle_->setText(subtitle);
    subtitle_->setVisible(!subtitle.isEmpty());
    setLabelColour(title_, accent_.isValid() ? accent_ : colors.appBarText);
    setLabelColour(subtitle_, colors.secondaryText);
}

void GroupSettingsNavRow::setAccent(const QColor& accent)
{
    accent_ = accent;
    setLabelColour(title_, accent_);
}

QString GroupSettingsNavRow::title() const
{
    return title_->text();
}

void GroupSettingsNavRow::tap()
{
    if (onTap_)
        onTap_();
}

void GroupSettingsNavRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
    QWidget::mouseReleaseEvent(event);
}

void GroupSettingsNavRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(themeColorsOf(this).secondaryText, 1.8);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    const qreal x = width() - 22;
    const qreal y = height() / 2.0;
    painter.drawPolyline(QPolygonF({QPointF(x - 3, y - 6), QPointF(x + 3, y), QPointF(x - 3, y + 6)}));
}

// ---- owner only ---------------------------------------------------------------

OwnerOnlyRow::OwnerOnlyRow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ownerOnlyRow"));
    setMinimumHeight(GroupSettingsSwitchRow::kMinimumHeight);
    QHBoxLayout* row = titledRow(this, 16, 10, title_, subtitle_);
    row->addWidget(new LockMark(this), 0, Qt::AlignVCenter);
    mark_ = makeLabel(this, 12, QFont::DemiBold, false);
    mark_->setObjectName(QStringLiteral("ownerOnlyMark"));
    row->addWidget(mark_, 0, Qt::AlignVCenter);
    const AppThemeColors& colors = themeColorsOf(this);
    setLabelColour(title_, colors.appBarText);
    setLabelColour(subtitle_, colors.secondaryText);
    setLabelColour(mark_, colors.secondaryText);
    setShownOpacity(this, kOpacity);
}

void OwnerOnlyRow::setTexts(const QString& title, const QString& subtitle, const QString& mark)
{
    title_->setText(title);
    subtitle_->setText(subtitle);
    mark_->setText(mark);
}

QString OwnerOnlyRow::title() const
{
    return title_->text();
}

QString OwnerOnlyRow::mark() const
{
    return mark_->text();
}

qreal OwnerOnlyRow::shownOpacity() const
{
    return shownOpacityOf(this);
}

OwnerOnlySection::OwnerOnlySection(QWidget* parent) : GroupSettingsSection(parent)
{
    setObjectName(QStringLiteral("ownerOnlySection"));
    for (int i = 0; i < 3; ++i) {
        auto* row = new OwnerOnlyRow();
        rows_ << row;
        addRow(row);
    }
    retranslate();
}

void OwnerOnlySection::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    const QString mark = texts.pick("仅群主", "Owner only");
    setTitle(mark);
    rows_[0]->setTexts(
        texts.pick("管理管理员", "Manage admins"),
        texts.pick("管理员协助管理链接、成员和权限", "Admins help manage links, members and permissions"), mark);
    rows_[1]->setTexts(texts.pick("转让群主", "Transfer ownership"),
                       texts.pick("将群主转让给其他成员", "Make another member the owner"), mark);
    rows_[2]->setTexts(texts.pick("解散群组", "Dissolve group"),
                       texts.pick("为所有人删除该群组", "Delete the group for everyone"), mark);
}

}  // namespace quillo
