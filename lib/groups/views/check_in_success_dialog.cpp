/*
 * Shows the confirmation of a group check-in, with the month's calendar and statistics once the
 * detail view model has them. show() puts the dialog on the host's overlay and waits for closed_,
 * which close() or the destructor completes. rebuild() replaces the whole body on each change of
 * the detail, so the widgets below take their data in their constructors. Paging runs in a circle:
 * a header button emits pageRequested, the calendar view starts a load, and the detail's change
 * signal rebuilds the body. Colours depend on one shared flag, set before each build.
 */
#include "lib/groups/views/check_in_success_dialog.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/dialog_overlay.h"
#include "lib/base/date_skeleton.h"
#include "lib/base/detached_task.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/groups/group_meeting_actions.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("CheckInSuccessDialog");

// The theme of the dialog being built (its host's palette), read by the
// colours below; set before each build.
bool& darkShown()
{
    // One value for the whole process. The day cells read it again whenever they paint, so it has
    // to keep matching the dialog on screen after the build is over.
    static bool dark = false;
    return dark;
}

const ShellColors& colours()
{
    return shellColors(darkShown());
}

QColor green()
{
    return QColor(0x22, 0xC5, 0x5E);
}

// Named for the light theme: on dark it turns into a pale green, because it is the text colour on
// top of lightGreen(), which turns deep there. Change the two together to keep the number
// readable.
QColor darkGreen()
{
    return darkShown() ? QColor(0x86, 0xEF, 0xAC) : QColor(0x15, 0x80, 0x3D);
}

QColor lightGreen()
{
    return darkShown() ? QColor(0x14, 0x53, 0x2D) : QColor(0xDC, 0xFC, 0xE7);
}

QColor grey()
{
    return QColor(0x9C, 0xA3, 0xAF);
}

QColor orange()
{
    return QColor(0xF9, 0x73, 0x16);
}

// The theme's content colour at 60 percent opacity, so it follows light and dark by itself.
QColor mutedText()
{
    QColor colour = colours().content;
    colour.setAlphaF(0.6);
    return colour;
}

QLabel* label(const QString& text, int size, int weight, const QColor& colour, QWidget* parent)
{
    auto* shown = new QLabel(text, parent);
    shown->setFont(appFont(size, weight));
    // Everything is captured by value because the callback is kept for later theme changes, long
    // after this function has returned.
    setThemedStyleSheet(shown, [=](const AppThemeColors& themed) {
        return QStringLiteral("color: %1; background: transparent; border: none;")
            .arg(cssColor(themeTextColor(colour, themed)));
    });
    return shown;
}

QString localeTag(const AppLocalizations& texts)
{
    return texts.formattingLocale().bcp47Name();
}

// Turns a "yyyy-MM" month into its first day: "2024-05" is read as 2024-05-01. Text of another
// form gives an invalid date, which the caller has to test for.
QDate firstDayOf(const QString& month)
{
    return QDate::fromString(month + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
}

// A small circle: a ring, or filled.
class LegendDot : public QWidget {
public:
    LegendDot(QColor colour, bool filled, QWidget* parent) : QWidget(parent), colour_(colour), filled_(filled)
    {
        setFixedSize(12, 12);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset leaves room for the ring's pen: half of its 2 pixels lies outside the 9 pixel
        // circle, which still ends half a pixel inside the widget.
        const QRectF circle = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        if (filled_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour_);
        } else {
            painter.setPen(QPen(colour_, 2));
            painter.setBrush(Qt::NoBrush);
        }
        painter.drawEllipse(circle);
    }

private:
    QColor colour_;
    bool filled_;
};

// The check mark in a green circle.
class CheckMark : public QWidget {
public:
    explicit CheckMark(QWidget* parent) : QWidget(parent) { setFixedSize(56, 56); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(green());
        painter.drawEllipse(rect());
        QPen pen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        // These points are fixed for the 56 pixel circle and do not scale; a new size needs new
        // points.
        const QPolygonF tick{QPointF(17, 29), QPointF(25, 37), QPointF(40, 21)};
        painter.drawPolyline(tick);
    }
};

}  // namespace

// ---------------------------------------------------------------- the day cells

void MissedDayPainter::paint(QPainter& painter, const QRect& rect, const QColor& colour)
{
    // The stroke is drawn once into a pixmap and reused by later paints, until the colour or the
    // size differs from the stored one.
    if (picture_.isNull() || colour != colour_ || rect.size() != size_) {
        colour_ = colour;
        size_ = rect.size();
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        // The pixmap is made in device pixels and then told its ratio, so the drawing below can
        // use logical sizes: 36 by 36 at ratio 2 is stored as 72 by 72.
        picture_ = QPixmap(size_ * ratio);
        picture_.setDevicePixelRatio(ratio);
        picture_.fill(Qt::transparent);
        QPainter mark(&picture_);
        mark.setRenderHint(QPainter::Antialiasing);
        mark.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap));
        // A diagonal from lower left to upper right across the middle half: for a 40 pixel cell,
        // from (10, 30) to (30, 10).
        mark.drawLine(QPointF(size_.width() * 0.25, size_.height() * 0.75),
                      QPointF(size_.width() * 0.75, size_.height() * 0.25));
    }
    painter.drawPixmap(rect.topLeft(), picture_);
}

CheckInDayCell::CheckInDayCell(int day, CheckInDayState state, QWidget* parent)
    : QWidget(parent), day_(day), state_(state)
{
    setFixedSize(kSize, kSize);
    // The day is part of the name, so each cell of a month can be found on its own, such as
    // "checkInDay9".
    setObjectName(QStringLiteral("checkInDay%1").arg(day));
}

// The state picks the background, the text colour and the weight; the number is then drawn the
// same way for all states. Colours are looked up here and not stored in the cell.
void CheckInDayCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF inner = QRectF(rect()).adjusted(4, 4, -4, -4);
    QColor text = mutedText();
    int weight = QFont::Medium;
    switch (state_) {
    case CheckInDayState::today:
        painter.setPen(QPen(green(), 1.2));
        painter.setBrush(Qt::NoBrush);
        // The ring sits 1 pixel inside the cell and the disc 4, which leaves a thin gap between
        // them that sets today apart from other checked days.
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        painter.setPen(Qt::NoPen);
        painter.setBrush(green());
        painter.drawEllipse(inner);
        text = Qt::white;
        weight = QFont::Bold;
        break;
    case CheckInDayState::checked:
        painter.setPen(Qt::NoPen);
        painter.setBrush(lightGreen());
        painter.drawEllipse(inner);
        text = darkGreen();
        weight = QFont::Bold;
        break;
    // Both keep the muted number without a disc; a missed day gets its stroke further down.
    case CheckInDayState::missed:
    case CheckInDayState::none: break;
    }
    painter.setFont(appFont(13, weight));
    painter.setPen(text);
    painter.drawText(rect(), Qt::AlignCenter, QString::number(day_));
    // Drawn last, so that the stroke lies over the number.
    if (state_ == CheckInDayState::missed)
        missed_.paint(painter, rect(), grey());
}

// ---------------------------------------------------------------- the month

CheckInMonthGrid::CheckInMonthGrid(const GroupCheckInCalendar& calendar, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("checkInMonthGrid"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    // One entry per grid slot, in reading order; an empty string stands for a slot without a day.
    const QStringList cells = checkInMonthCells(calendar.month);
    for (int i = 0; i < cells.size(); ++i) {
        QWidget* cell = nullptr;
        if (cells[i].isEmpty()) {
            cell = new QWidget(this);
            // Blank slots have the size of a day cell, so a row keeps its height and the days stay
            // under their weekdays.
            cell->setFixedSize(CheckInDayCell::kSize, CheckInDayCell::kSize);
        } else {
            // The last two characters are the day: "2024-05-09" gives "09" and so 9.
            const int day = cells[i].right(2).toInt();
            cell = new CheckInDayCell(day, checkInDayState(calendar, cells[i]), this);
        }
        // Seven slots to a row: index 9 lands in row 1, column 2, which is a Tuesday when weeks
        // start on Sunday.
        grid->addWidget(cell, i / 7, i % 7, Qt::AlignCenter);
    }
    // Equal stretch for the seven columns matches the equal stretch in CheckInWeekdayRow, which
    // keeps names and days lined up.
    for (int column = 0; column < 7; ++column)
        grid->setColumnStretch(column, 1);
}

// The order of the names has to agree with the first column of the month grid; the two are
// separate widgets that share only the spacing of 2 and equal stretches.
CheckInWeekdayRow::CheckInWeekdayRow(const QLocale& locale, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("checkInWeekdays"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // Qt counts Monday 1 to Sunday 7; the grid starts on Sunday.
    for (const int day : {7, 1, 2, 3, 4, 5, 6}) {
        QLabel* name = label(locale.dayName(day, QLocale::NarrowFormat), 11, QFont::Bold, mutedText(), this);
        name->setAlignment(Qt::AlignCenter);
        row->addWidget(name, 1);
    }
}

// Only reports the wish to page, as -1 or 1; the calendar view decides what to load. Both buttons
// are off during a load, so a second request cannot be made from the month that is about to be
// replaced.
CheckInMonthHeader::CheckInMonthHeader(const GroupCheckInCalendar& calendar, bool loading,
                                       const AppLocalizations& texts, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("checkInMonthHeader"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    const QString buttonStyle =
        QStringLiteral("QToolButton { border: none; background: transparent; color: %1; font-size: 18px; }"
                       "QToolButton:disabled { color: %2; }")
            .arg(cssColor(colours().title), cssColor(mutedText()));
    previous_ = new QToolButton(this);
    previous_->setObjectName(QStringLiteral("checkInPreviousMonth"));
    previous_->setText(QStringLiteral("‹"));
    previous_->setToolTip(texts.pick("上个月", "Previous month"));
    previous_->setStyleSheet(buttonStyle);
    previous_->setEnabled(!loading);
    next_ = new QToolButton(this);
    next_->setObjectName(QStringLiteral("checkInNextMonth"));
    next_->setText(QStringLiteral("›"));
    next_->setToolTip(texts.pick("下个月", "Next month"));
    next_->setStyleSheet(buttonStyle);
    // Paging forward stops at today's month, while going back has no limit here.
    next_->setEnabled(!loading && isBeforeTodaysMonth(calendar));
    const QDate first = firstDayOf(calendar.month);
    // The raw month text is the title unless it can be read as a date, so an unexpected value
    // still shows something.
    QString titleText = calendar.month;
    if (first.isValid())
        titleText = formatDateSkeleton(first.startOfDay(), QStringLiteral("yMMMM"), localeTag(texts));
    QLabel* title = label(titleText, 15, QFont::Bold, colours().title, this);
    title->setObjectName(QStringLiteral("checkInMonthTitle"));
    title->setAlignment(Qt::AlignCenter);
    row->addWidget(previous_);
    row->addWidget(title, 1);
    row->addWidget(next_);
    connect(previous_, &QToolButton::clicked, this, [this] { emit pageRequested(-1); });
    connect(next_, &QToolButton::clicked, this, [this] { emit pageRequested(1); });
}

// Has three forms: the month, a failure text or a loading bar. A calendar that is already there
// wins over a failure, so a failed page turn leaves the last month on screen.
CheckInCalendarView::CheckInCalendarView(GroupDetailViewModel& detail, const AppLocalizations& texts, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("checkInCalendar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const std::optional<GroupCheckInCalendar>& calendar = detail.checkInCalendar();
    if (!calendar) {
        auto* block = new QWidget(this);
        // The fixed height keeps room for the month, so the dialog does not shrink to a single
        // line while it waits.
        block->setFixedHeight(240);
        auto* centre = new QVBoxLayout(block);
        if (detail.calendarFailed()) {
            const QString fallback = texts.pick("无法加载日历", "Couldn't load the calendar");
            const QString text = errorMessageOf(detail.calendarError(), fallback).value_or(fallback);
            QLabel* failure = label(text, 14, QFont::Normal, mutedText(), block);
            failure->setObjectName(QStringLiteral("checkInCalendarError"));
            failure->setAlignment(Qt::AlignCenter);
            failure->setWordWrap(true);
            centre->addWidget(failure);
        } else {
            auto* spinner = new QProgressBar(block);
            spinner->setObjectName(QStringLiteral("checkInCalendarLoading"));
            // An empty range makes QProgressBar show a busy animation instead of a share done.
            spinner->setRange(0, 0);
            spinner->setTextVisible(false);
            spinner->setFixedSize(120, 4);
            centre->addWidget(spinner, 0, Qt::AlignCenter);
        }
        column->addWidget(block);
        // No month header is made in this form, so there is nothing to connect and no way to page.
        return;
    }
    header_ = new CheckInMonthHeader(*calendar, detail.calendarLoading(), texts, this);
    column->addWidget(header_);
    column->addWidget(new CheckInWeekdayRow(texts.formattingLocale(), this));
    column->addWidget(new CheckInMonthGrid(*calendar, this));
    if (detail.calendarLoading()) {
        // Fades the old month while another loads. setGraphicsEffect() takes ownership of the
        // effect, which goes away with this view.
        auto* faded = new QGraphicsOpacityEffect(this);
        faded->setOpacity(0.5);
        setGraphicsEffect(faded);
    }
    // The detail is held weakly, because the view does not own it. The month is a copy and stays
    // right for this view's life, since a newly loaded month comes with a new view.
    const QPointer<GroupDetailViewModel> target(&detail);
    const QString month = calendar->month;
    connect(header_, &CheckInMonthHeader::pageRequested, this, [target, month](int delta) {
        const QString shifted = shiftedCheckInMonth(month, delta);
        // An empty result means there is no month to go to, so the click does nothing. The load
        // runs detached; its outcome returns through the detail's change signal.
        if (target && !shifted.isEmpty())
            startDetached(target->loadCheckInCalendar(shifted), kTag, QStringLiteral("loadCheckInCalendar"));
    });
}

// ---------------------------------------------------------------- header, legend, statistics

CheckInSuccessHeader::CheckInSuccessHeader(const QString& groupName, const QDateTime& checkedInAt, qint64 streak,
                                           const AppLocalizations& texts, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("checkInHeader"));
    const ShellColors& palette = colours();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new CheckMark(this), 0, Qt::AlignHCenter);
    QLabel* title = label(texts.pick("签到成功", "Check-in successful"), 20, QFont::Bold, palette.title, this);
    title->setObjectName(QStringLiteral("checkInDialogTitle"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    // The check-in moment is turned into local time first, then written as hour and minute in the
    // way of the user's locale.
    const QString time = formatDateSkeleton(checkedInAt.toLocalTime(), QStringLiteral("Hm"), localeTag(texts));
    QLabel* when =
        label(groupName + texts.pick(" · 今天 ", " · Today ") + time, 13, QFont::Normal, palette.content, this);
    when->setObjectName(QStringLiteral("checkInWhen"));
    when->setAlignment(Qt::AlignCenter);
    when->setWordWrap(true);
    column->addWidget(when);
    QLabel* note = label(texts.pick("进入群组时已自动签到", "Checked in automatically when you opened the group"), 12,
                         QFont::Normal, mutedText(), this);
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    column->addWidget(note);
    // A streak of zero gets no pill at all, rather than a line that says 0 days.
    if (streak > 0) {
        const QString number = QString::number(streak);
        QLabel* pill = label(QStringLiteral("🔥 ") + texts.pick(QStringLiteral("连续 ") + number + QStringLiteral(" 天"),
                                                               number + QStringLiteral("-day streak")),
                             13, QFont::Bold, orange(), this);
        pill->setObjectName(QStringLiteral("checkInStreakPill"));
        QColor fill = orange();
        fill.setAlphaF(0.14);
        // Styled a second time because the sheet from label() has a transparent background and no
        // padding. These colours are the same in both themes, so the theme argument is not used.
        setThemedStyleSheet(pill, [=, this](const AppThemeColors&) {
            return QStringLiteral("color: %1; background: %2; border: none; border-radius: 12px; "
                                  "padding: 4px 12px;")
                .arg(cssColor(orange()), cssColor(fill));
        });
        column->addWidget(pill, 0, Qt::AlignHCenter);
    }
}

// The stretches at both ends keep the three entries centred together, whatever the length of their
// texts in either language.
CheckInLegend::CheckInLegend(const AppLocalizations& texts, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("checkInLegend"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addStretch(1);
    struct Item {
        QColor colour;
        bool filled;
        QString text;
    };
    const QList<Item> items = {{darkGreen(), false, texts.pick("已签到", "Checked in")},
                               {grey(), false, texts.pick("未签到", "Missed")},
                               {green(), true, texts.pick("今天", "Today")}};
    for (const Item& item : items) {
        row->addWidget(new LegendDot(item.colour, item.filled, this));
        row->addWidget(label(item.text, 12, QFont::Normal, colours().content, this));
    }
    row->addStretch(1);
}

// Shows the calendar's three figures side by side, each with equal width. The panel is made only
// when a calendar exists, so its zeros are real figures and not placeholders.
CheckInStatsPanel::CheckInStatsPanel(const GroupCheckInCalendar& calendar, const AppLocalizations& texts,
                                     QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("checkInStats"));
    const ShellColors& palette = colours();
    setThemedStyleSheet(this, [=, this](const AppThemeColors&) {
        // The selector names this one frame. QLabel is itself a QFrame, so a plain QFrame rule
        // would paint the background and the round corners on every label inside as well.
        return QStringLiteral("QFrame#checkInStats { background: %1; border-radius: 14px; }")
            .arg(cssColor(currentShellColors().pageBackground));
    });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 12, 8, 12);
    struct Stat {
        qint64 value;
        QString text;
        QColor colour;
        const char* name;
    };
    const QList<Stat> stats = {
        {calendar.daysThisMonth, texts.pick("本月签到天数", "Days this month"), green(), "checkInDaysThisMonth"},
        {calendar.currentStreak, texts.pick("当前连续", "Current streak"), orange(), "checkInCurrentStreak"},
        {calendar.bestStreak, texts.pick("最长连续", "Best streak"), palette.title, "checkInBestStreak"},
    };
    for (const Stat& stat : stats) {
        auto* column = new QVBoxLayout();
        column->setSpacing(2);
        QLabel* number = label(QString::number(stat.value), 22, QFont::Bold, stat.colour, this);
        // Each number carries its own object name, while the captions have none.
        number->setObjectName(QString::fromLatin1(stat.name));
        number->setAlignment(Qt::AlignCenter);
        QLabel* caption = label(stat.text, 11, QFont::Normal, mutedText(), this);
        caption->setAlignment(Qt::AlignCenter);
        caption->setWordWrap(true);
        column->addWidget(number);
        column->addWidget(caption);
        row->addLayout(column, 1);
    }
}

// ---------------------------------------------------------------- the dialog

CheckInSuccessDialog::CheckInSuccessDialog(QWidget* host, QString groupName, GroupCheckInRecord record,
                                           std::shared_ptr<GroupDetailViewModel> detail)
    : OverlayLayer(host, true), groupName_(std::move(groupName)), record_(std::move(record)),
      shownAt_(QDateTime::currentDateTime()), detail_(std::move(detail))
{
    setObjectName(QStringLiteral("checkInSuccessDialog"));
    // Must come before colours() is first called, or the barrier would take the theme of the
    // dialog built before this one.
    darkShown() = isDarkTheme(host);
    const ShellColors& palette = colours();
    setBarrierColor(palette.barrier);
    card_ = new QFrame(this);
    card_->setObjectName(QStringLiteral("checkInSuccessCard"));
    setThemedStyleSheet(card_, [=, this](const AppThemeColors&) {
        return QStringLiteral(
                   "QFrame#checkInSuccessCard { background: %1; border: 1px solid %2; border-radius: 24px; }")
            .arg(cssColor(currentShellColors().surface), cssColor(currentShellColors().line));
    });
    setContent(card_);
    auto* layout = new QVBoxLayout(card_);
    layout->setContentsMargins(20, 24, 20, 20);
    // The first build comes before the dialog is shown and before the signal is connected, so it
    // shows what the detail already holds, or the loading bar when there is no calendar yet.
    rebuild();
    if (detail_) {
        connect(detail_.get(), &ViewModelBase::changed, this, [this] { rebuild(); });
        // After the first frame: the server's current month.
        const QPointer<CheckInSuccessDialog> self(this);
        QTimer::singleShot(0, this, [self] {
            // Skipped when the dialog was closed before the event loop came round. The pointers
            // are checked because the check-in itself is already done and the calendar is only an
            // extra.
            if (self && self->isVisible() && self->detail_)
                startDetached(self->detail_->loadCheckInCalendar(), kTag, QStringLiteral("loadCheckInCalendar"));
        });
    }
    connect(this, &OverlayLayer::escapePressed, this, &CheckInSuccessDialog::close);
    layoutContent();
    // Qualified because this class has a static show() of its own, which hides the one of QWidget.
    QWidget::show();
    raise();
}

// The host can destroy the dialog without close() having run; completing here as well keeps the
// coroutine in show() from waiting forever. After a normal close() this is the second completion.
CheckInSuccessDialog::~CheckInSuccessDialog()
{
    closed_.complete();
}

// Reached from the button and from Escape; the flag lets only the first call through. The object
// is deleted later because the button whose click is being handled is one of its children.
void CheckInSuccessDialog::close()
{
    if (finished_)
        return;
    finished_ = true;
    closed_.complete();
    hide();
    deleteLater();
}

// Replaces the body with one made from the current texts, theme and detail. It runs once from the
// constructor and then on each change of the detail, and ends with a new layout because the height
// may differ.
void CheckInSuccessDialog::rebuild()
{
    const AppLocalizations texts = appTextsOf(this);
    darkShown() = isDarkTheme(this);
    if (body_) {
        // Not deleted at once: a paging button of it may be the one that
        // made the detail notify.
        body_->hide();
        card_->layout()->removeWidget(body_);
        body_->deleteLater();
    }
    body_ = new QWidget(card_);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    const std::optional<GroupCheckInCalendar> calendar =
        detail_ ? detail_->checkInCalendar() : std::optional<GroupCheckInCalendar>();
    // The loaded calendar is preferred over the check-in's own record: a record of 4 and a
    // calendar of 5 show 5. Until the calendar arrives, the record's figure is used.
    qint64 streak = record_.streak;
    if (calendar)
        streak = calendar->currentStreak;
    // Falls back to the moment the dialog was made, not to the current time, so the hour does not
    // move on with later rebuilds.
    const QDateTime at = record_.checkedInAt.value_or(shownAt_);
    column->addWidget(new CheckInSuccessHeader(groupName_, at, streak, texts, body_));
    // The old view goes with the old body, so the pointer is cleared before it may be set again;
    // without a detail it stays null.
    calendar_ = nullptr;
    if (detail_) {
        calendar_ = new CheckInCalendarView(*detail_, texts, body_);
        column->addWidget(calendar_);
    }
    column->addWidget(new CheckInLegend(texts, body_));
    // Left out until there is a calendar, as its figures have no other source.
    if (calendar)
        column->addWidget(new CheckInStatsPanel(*calendar, texts, body_));
    auto* done = new QPushButton(texts.pick("知道了", "Got it"), body_);
    done->setObjectName(QStringLiteral("checkInGotIt"));
    done->setMinimumHeight(44);
    done->setCursor(Qt::PointingHandCursor);
    done->setStyleSheet(filledButtonStyle(brandAccentColor()));
    connect(done, &QPushButton::clicked, this, &CheckInSuccessDialog::close);
    column->addWidget(done);
    card_->layout()->addWidget(body_);
    // Made after the card was shown: a new child stays hidden until told.
    body_->show();
    layoutContent();
}

// Sizes the card to its content and centres it, leaving at least 16 pixels on each side when the
// layer is larger than 32. It has to run again whenever the content or the layer's size changes.
void CheckInSuccessDialog::layoutContent()
{
    if (!card_)
        return;
    // A layer 300 wide gives 268, if kMaxWidth does not limit it first; the outer max keeps a
    // layer narrower than 32 from giving a negative width.
    const int width = std::max(0, std::min(kMaxWidth, this->width() - 32));
    card_->setFixedWidth(width);
    card_->layout()->activate();
    int height = card_->sizeHint().height();
    // Wrapped labels grow taller as the card gets narrower, so the height is asked for at this
    // exact width; the plain size hint does not take it into account.
    if (card_->layout()->hasHeightForWidth())
        height = card_->layout()->heightForWidth(width);
    // Content taller than the layer is held to the layer's height less 32: 700 in a layer of 600
    // becomes 568, placed at y 16.
    card_->setFixedHeight(std::min(height, std::max(0, this->height() - 32)));
    card_->move((this->width() - width) / 2, (this->height() - card_->height()) / 2);
}

// Finishes when the dialog is closed, or at once when there is no host to show it on. The texts
// and the record are taken by value because a coroutine can outlast its caller's variables;
// `context` is used only before the first wait.
QCoro::Task<void> CheckInSuccessDialog::show(const QObject* context, QString groupName, GroupCheckInRecord record,
                                             std::shared_ptr<GroupDetailViewModel> detail)
{
    QWidget* host = overlayHostFor(context);
    if (!host)
        co_return;
    auto* dialog = new CheckInSuccessDialog(host, std::move(groupName), std::move(record), std::move(detail));
    // The dialog deletes itself after close(), so it must not be touched once the wait is over.
    auto closing = dialog->closed();
    co_await std::move(closing);
}

// Registers show() as the presenter of check-in results, so the code that performs a check-in
// needs no knowledge of this dialog. Results that come before this call do not reach it.
void CheckInSuccessDialog::install()
{
    setCheckInResultPresenter(&CheckInSuccessDialog::show);
}

}  // namespace quillo
