/*
 * Shows the teen-mode settings page and opens the password panel that switches the mode on or off.
 * The constructor builds four stacked views; refresh() then picks one from the service's current
 * status and fills in its texts, and runs again on each change the service signals. restyle() does
 * the same for colours when the theme changes. The static helpers turn a status into row texts, a
 * usage line and a bar fraction without touching any widget. Changes to teen mode itself are left
 * to TeenModePasswordDialog.
 */
#include "lib/settings/teen_mode/views/teen_mode_page.h"

#include "lib/app/app_appearance.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/dialog_overlay.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/settings/teen_mode/teen_mode_service.h"
#include "lib/settings/teen_mode/views/teen_mode_icons.h"
#include "lib/settings/teen_mode/views/teen_mode_password_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quillo {
namespace {

constexpr const char* kTag = "TeenModePage";

QLabel* textLabel(const QString& name, int pixelSize, int weight, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(appFont(pixelSize, weight));
    return label;
}

// The object name is what the style sheet in restyle() matches on. It is read back from each frame
// there, so a card may be renamed, as the usage card is.
QFrame* card(QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("teenModeCard"));
    return frame;
}

// Works on a copy of the widget's palette and sets it back, since only WindowText, the role of a
// label's text, is to change.
void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

// A limit row's symbol, drawn in the brand blue.
class GlyphView : public QWidget {
public:
    GlyphView(TeenModeGlyph glyph, QWidget* parent) : QWidget(parent), glyph_(glyph) { setFixedSize(22, 22); }

protected:
    // The colour is fetched on every paint rather than stored, so the glyph needs no restyling of
    // its own.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        drawTeenModeGlyph(painter, glyph_, QRectF(rect()), brandAccentColor());
    }

private:
    TeenModeGlyph glyph_;
};

}  // namespace

// The order of the rows is fixed: buildColumn() pairs them by index with its clock, moon, person
// and call glyphs. With dailyMinutes 40 and a night from "22:00" to "06:00", the first two English
// rows read "Daily use is limited to 40 minutes" and "Unavailable from 22:00 to 06:00". The night
// times are inserted as the strings they come in, without parsing.
QStringList TeenModePage::limitTexts(const AppLocalizations& texts, const TeenModeStatus& status)
{
    const QString minutes = QString::number(status.dailyMinutes);
    return {
        texts.pick("每日使用时长限制为 ", "Daily use is limited to ") + minutes + texts.pick(" 分钟", " minutes"),
        texts.isChinese()
            ? status.nightStart + QStringLiteral("–") + status.nightEnd + QStringLiteral(" 禁止使用")
            : QStringLiteral("Unavailable from ") + status.nightStart + QStringLiteral(" to ") + status.nightEnd,
        texts.pick("限制添加和接受好友请求", "Restricts sending and accepting friend requests"),
        texts.pick("限制与陌生人进行语音或视频通话", "Restricts voice and video calls with strangers"),
    };
}

QString TeenModePage::usageText(const AppLocalizations& texts, const TeenModeStatus& status)
{
    // Dividing as double keeps the part minute for ceil to round up: 61 seconds give 1.02 and show
    // as 2, 60 show as 1 and 0 stay 0. The result is not capped at the budget, so 2700 seconds
    // against 40 minutes read "Used 45 of 40 minutes".
    const auto used = static_cast<qint64>(std::ceil(static_cast<double>(status.usedSeconds) / 60.0));
    const QString u = QString::number(used);
    const QString n = QString::number(status.dailyMinutes);
    return texts.isChinese() ? QStringLiteral("已使用 ") + u + QStringLiteral(" / ") + n + QStringLiteral(" 分钟")
                             : QStringLiteral("Used ") + u + QStringLiteral(" of ") + n + QStringLiteral(" minutes");
}

double TeenModePage::usageFraction(const TeenModeStatus& status)
{
    // Guards the division below; a budget of zero or less gives an empty bar.
    if (status.dailyMinutes <= 0)
        return 0;
    // The budget is converted to seconds: 600 used seconds of 40 minutes are 600 / 2400 = 0.25.
    // Use beyond the budget, such as 3000 seconds at 1.25, is clamped to a full bar.
    const double share = static_cast<double>(status.usedSeconds) / (static_cast<double>(status.dailyMinutes) * 60.0);
    return std::clamp(share, 0.0, 1.0);
}

TeenModePage::TeenModePage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("teenModePage"));
    auto& locator = ServiceLocator::instance();
    // Without a registered service service_ stays null. The page still opens and then shows the
    // unavailable view with its retry button.
    if (locator.isRegistered<TeenModeService>())
        service_ = locator.get<TeenModeService>();

    // Pages must be added in the order of the View enum, since refresh() uses the enum's value as
    // the stack index: spinner 0, unavailable with retry 1, unavailable 2, column 3.
    stack_ = new QStackedWidget();
    auto* spinnerPage = new QWidget(stack_);
    auto* spinnerLayout = new QVBoxLayout(spinnerPage);
    auto* spinner = new ActivitySpinner(32, 3, spinnerPage);
    spinner->setObjectName(QStringLiteral("teenModeProgress"));
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    stack_->addWidget(spinnerPage);

    for (int index = 0; index < 2; ++index) {
        auto* page = new QWidget(stack_);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(32, 32, 32, 32);
        // One part of the spare height goes above the text and two below, which places it about a
        // third of the way down.
        layout->addStretch(1);
        unavailable_[index] = textLabel(QStringLiteral("teenModeUnavailable"), 15, QFont::Normal, page);
        unavailable_[index]->setAlignment(Qt::AlignCenter);
        layout->addWidget(unavailable_[index]);
        // Only the first of the two pages offers a retry. It stands for a status that could not be
        // had; the second stands for a known status with the feature switched off.
        if (index == 0) {
            retry_ = new QPushButton(page);
            retry_->setObjectName(QStringLiteral("teenModeRetry"));
            retry_->setFixedSize(160, 44);
            retry_->setCursor(Qt::PointingHandCursor);
            connect(retry_, &QPushButton::clicked, this, [this] {
                // The request runs detached, so the click returns at once. Its outcome is not read
                // here; the page learns of it through the service's changed signal.
                if (service_)
                    startDetached(service_->refreshStatus(), QString::fromLatin1(kTag), QStringLiteral("status retry"));
            });
            layout->addSpacing(16);
            layout->addWidget(retry_, 0, Qt::AlignHCenter);
        }
        layout->addStretch(2);
        stack_->addWidget(page);
    }
    // Has to come before restyle() and refresh(), which use the labels, cards and button that
    // buildColumn() stores in members.
    stack_->addWidget(buildColumn());

    auto* frame = new AppBackButton(appTextsOf(this).pick("青少年模式", "Teen mode"), stack_, QStringLiteral("/"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);

    if (service_)
        connect(service_.get(), &ViewModelBase::changed, this, &TeenModePage::refresh);
    new TextsWatcher(this, [this] { refresh(); });
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, &TeenModePage::restyle);
    restyle();
    refresh();
}

// Builds the scrolling column with no status texts in it and returns the scroll area for the
// stack. Besides the single widgets it fills limits_, dividers_ and cards_, the lists that
// refresh() and restyle() walk.
QWidget* TeenModePage::buildColumn()
{
    auto* scroll = new QScrollArea(stack_);
    scroll->setObjectName(QStringLiteral("teenModeColumn"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so the labels wrap to it instead of running out of
    // sight sideways.
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(12);

    auto* header = card(content);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(20, 24, 20, 20);
    headerLayout->setSpacing(10);
    badge_ = new TeenModeBadge(TeenModeGlyph::ShieldMoon, 64, header);
    headerLayout->addWidget(badge_, 0, Qt::AlignHCenter);
    state_ = textLabel(QStringLiteral("teenModeState"), 20, QFont::Bold, header);
    state_->setAlignment(Qt::AlignCenter);
    headerLayout->addWidget(state_);
    explanation_ = textLabel(QStringLiteral("teenModeExplanation"), 14, QFont::Normal, header);
    explanation_->setAlignment(Qt::AlignCenter);
    headerLayout->addWidget(explanation_);
    column->addWidget(header);

    auto* limits = card(content);
    auto* limitsLayout = new QVBoxLayout(limits);
    limitsLayout->setContentsMargins(16, 4, 16, 4);
    limitsLayout->setSpacing(0);
    // One glyph for each row of limitTexts(), in the same order. A new row needs an entry in both
    // places and a higher loop bound.
    const TeenModeGlyph glyphs[] = {TeenModeGlyph::Clock, TeenModeGlyph::Moon, TeenModeGlyph::PersonPlus,
                                    TeenModeGlyph::Call};
    for (int index = 0; index < 4; ++index) {
        // Dividers go between rows only, so four rows get three of them.
        if (index > 0) {
            auto* divider = new QWidget(limits);
            divider->setFixedHeight(1);
            // Without auto-fill a plain widget would not paint the palette colour that restyle()
            // gives it.
            divider->setAutoFillBackground(true);
            dividers_ << divider;
            limitsLayout->addWidget(divider);
        }
        auto* row = new QHBoxLayout();
        row->setContentsMargins(0, 14, 0, 14);
        row->setSpacing(12);
        row->addWidget(new GlyphView(glyphs[index], limits));
        auto* label = textLabel(QStringLiteral("teenModeLimit%1").arg(index), 15, QFont::Normal, limits);
        limits_ << label;
        row->addWidget(label, 1);
        limitsLayout->addLayout(row);
    }
    column->addWidget(limits);

    usageCard_ = card(content);
    usageCard_->setObjectName(QStringLiteral("teenModeUsageCard"));
    auto* usageLayout = new QVBoxLayout(usageCard_);
    usageLayout->setContentsMargins(16, 14, 16, 16);
    usageLayout->setSpacing(10);
    usage_ = textLabel(QStringLiteral("teenModeUsage"), 15, QFont::DemiBold, usageCard_);
    usageLayout->addWidget(usage_);
    usageBar_ = new TeenModeUsageBar(usageCard_);
    usageLayout->addWidget(usageBar_);
    column->addWidget(usageCard_);

    note_ = textLabel(QStringLiteral("teenModeNote"), 13, QFont::Normal, content);
    column->addWidget(note_);
    column->addSpacing(8);
    toggle_ = new QPushButton(content);
    toggle_->setObjectName(QStringLiteral("teenModeToggle"));
    toggle_->setFixedHeight(48);
    toggle_->setCursor(Qt::PointingHandCursor);
    connect(toggle_, &QPushButton::clicked, this, &TeenModePage::openPasswordPanel);
    column->addWidget(toggle_);
    // Takes up the height left over in a tall window, so the cards stay at the top at their
    // natural size.
    column->addStretch(1);
    cards_ = {header, limits, usageCard_};
    scroll->setWidget(content);
    return scroll;
}

void TeenModePage::refresh()
{
    const AppLocalizations texts = appTextsOf(this);
    const QString unavailable = texts.pick("青少年模式当前不可用", "Teen mode is currently unavailable");
    for (QLabel* label : unavailable_)
        label->setText(unavailable);
    retry_->setText(texts.pick("重试", "Retry"));

    // Works on one status for the whole pass, so the chosen view and all texts agree with each
    // other.
    const std::optional<TeenModeStatus> status = service_ ? service_->status() : std::nullopt;
    // No status yet means the spinner while the service is loading, otherwise the retry view; a
    // missing service also ends there, as the null check comes first. A status with the feature
    // disabled gives the view without retry.
    if (!status)
        view_ = service_ && service_->loading() ? View::Loading : View::UnavailableWithRetry;
    else if (!status->featureEnabled)
        view_ = View::Unavailable;
    else
        view_ = View::Column;
    stack_->setCurrentIndex(static_cast<int>(view_));
    // Nothing below may run without a status. The column's labels keep their old texts while
    // hidden and are rewritten before it is next painted.
    if (view_ != View::Column)
        return;

    state_->setText(status->enabled ? texts.pick("已开启", "On") : texts.pick("未开启", "Off"));
    explanation_->setText(
        texts.pick("为呵护未成年人健康成长，开启后将限制每日使用时长和夜间使用，并限制添加好友及与陌生人通话。",
                   "To support healthy growth, teen mode limits daily use and nighttime access, "
                   "and restricts adding friends and calls with strangers."));
    const QStringList rows = limitTexts(texts, *status);
    // value() returns an empty string for an index past the end, where at() would assert.
    for (int index = 0; index < limits_.size(); ++index)
        limits_[index]->setText(rows.value(index));
    // Today's use is shown only while teen mode is on. The text and bar are set in either case, so
    // they are current when the card appears.
    usageCard_->setVisible(status->enabled);
    usage_->setText(usageText(texts, *status));
    usageBar_->setFraction(usageFraction(*status));
    note_->setText(texts.pick("需设置 4 位数字密码。关闭青少年模式时，需要输入该密码。",
                              "Set a 4-digit password. You will need it to turn off teen mode."));
    toggle_->setText(status->enabled ? texts.pick("关闭青少年模式", "Turn off teen mode")
                                     : texts.pick("开启青少年模式", "Turn on teen mode"));
}

void TeenModePage::restyle()
{
    const AppThemeColors& colors = themeColorsOf(this);
    for (QWidget* frame : cards_) {
        // The id selector confines the background and rounding to the card. QLabel derives from
        // QFrame, so a bare QFrame rule would also restyle the labels inside.
        setThemedStyleSheet(frame, [=, this](const AppThemeColors& themed) {
            return QStringLiteral("QFrame#%1 { background: %2; border-radius: 16px; }")
                .arg(frame->objectName(), cssColor(themed.surface));
        });
    }
    for (QWidget* divider : dividers_) {
        QPalette palette = divider->palette();
        palette.setColor(QPalette::Window, colors.line);
        divider->setPalette(palette);
    }
    for (QLabel* label : unavailable_)
        setTextColor(label, colors.secondaryText);
    setTextColor(state_, colors.appBarText);
    setTextColor(explanation_, colors.secondaryText);
    for (QLabel* label : limits_)
        setTextColor(label, colors.appBarText);
    setTextColor(usage_, colors.appBarText);
    setTextColor(note_, colors.secondaryText);
    toggle_->setStyleSheet(filledButtonStyle(brandAccentColor()));
    retry_->setStyleSheet(filledButtonStyle(brandAccentColor()));
    update();
}

// Chooses the panel's mode from the status at the moment of the click, not from the button's text.
// Without a status there is no telling on from off, so the click does nothing.
void TeenModePage::openPasswordPanel()
{
    const std::optional<TeenModeStatus> status = service_ ? service_->status() : std::nullopt;
    if (!status)
        return;
    // The router around this page comes first, then the application's. The dialog is created only
    // once one is found, so no page is left without an owner.
    AppRouter* router = AppRouter::of(this);
    if (!router)
        router = AppRouter::instance();
    if (!router)
        return;
    const auto mode = status->enabled ? TeenModePasswordDialog::Mode::TurnOff : TeenModePasswordDialog::Mode::Set;
    // The panel closes itself; its pop result carries nothing.
    auto closed = router->pushPage(new TeenModePasswordDialog(mode));
    (void)closed;
}

TeenModeUsageBar::TeenModeUsageBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("teenModeUsageBar"));
    setFixedHeight(8);
}

// Stores the value unchecked. The range 0 to 1 is kept by usageFraction(), and a larger value
// would draw past the widget's edge.
void TeenModeUsageBar::setFraction(double fraction)
{
    fraction_ = fraction;
    update();
}

// Paints the whole track first and the used part over it from the left: at 0.25 a bar 300 wide
// gets 75 pixels of accent colour. The radius of 4 is half the fixed height, which makes the ends
// round. At zero the track stands alone.
void TeenModeUsageBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeColorsOf(this).searchFill);
    painter.drawRoundedRect(QRectF(rect()), 4, 4);
    if (fraction_ <= 0)
        return;
    painter.setBrush(brandAccentColor());
    painter.drawRoundedRect(QRectF(0, 0, width() * fraction_, height()), 4, 4);
}

void openTeenModePage()
{
    if (AppRouter* router = AppRouter::instance()) {
        auto closed = router->pushPage(new TeenModePage());
        (void)closed;
    }
}

}  // namespace quillo
