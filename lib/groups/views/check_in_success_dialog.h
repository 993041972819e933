#pragma once

#include "lib/app/widgets/overlay_layer.h"
#include "lib/base/completer.h"
#include "lib/groups/group_check_in_day.h"
#include "lib/transport/api/group_records.h"

#include <QColor>
#include <QFrame>
#include <QPixmap>
#include <QWidget>
#include <qcorotask.h>

#include <memory>

class QGridLayout;
class QLabel;
class QStackedWidget;
class QToolButton;

namespace quillo {

class AppLocalizations;
class GroupDetailViewModel;

// The grey mark over a missed day: one diagonal stroke, kept as a picture
// and drawn again only when its colour changes.
class MissedDayPainter {
public:
    void paint(QPainter& painter, const QRect& rect, const QColor& grey);

private:
    QPixmap picture_;
    QColor colour_;
    QSize size_;
};

// One day of the month grid, 36 x 36: the number and its state's marks.
class CheckInDayCell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 36;
    CheckInDayCell(int day, CheckInDayState state, QWidget* parent = nullptr);
    CheckInDayState state() const { return state_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int day_;
    CheckInDayState state_;
    MissedDayPainter missed_;
};

// The month's cells in rows of seven from Sunday.
class CheckInMonthGrid : public QWidget {
    Q_OBJECT
public:
    CheckInMonthGrid(const GroupCheckInCalendar& calendar, QWidget* parent = nullptr);
};

// The seven narrow weekday names of the locale, Sunday first.
class CheckInWeekdayRow : public QWidget {
    Q_OBJECT
public:
    CheckInWeekdayRow(const QLocale& locale, QWidget* parent = nullptr);
};

// The previous / next month buttons around the month's title.
class CheckInMonthHeader : public QWidget {
    Q_OBJECT
public:
    CheckInMonthHeader(const GroupCheckInCalendar& calendar, bool loading, const AppLocalizations& texts,
                       QWidget* parent = nullptr);
    QToolButton* previousButton() const { return previous_; }
    QToolButton* nextButton() const { return next_; }

signals:
    void pageRequested(int delta);

private:
    QToolButton* previous_ = nullptr;
    QToolButton* next_ = nullptr;
};

// The month (header, weekdays, grid), or before one is loaded a 240 px block
// with a spinner or the failure's text; half opaque while another loads.
class CheckInCalendarView : public QWidget {
    Q_OBJECT
public:
    CheckInCalendarView(GroupDetailViewModel& detail, const AppLocalizations& texts, QWidget* parent = nullptr);
    CheckInMonthHeader* monthHeader() const { return header_; }

private:
    CheckInMonthHeader* header_ = nullptr;
};

// The check mark, the title, the group and time line, the note and the
// streak pill (none for a streak of 0).
class CheckInSuccessHeader : public QWidget {
    Q_OBJECT
public:
    CheckInSuccessHeader(const QString& groupName, const QDateTime& checkedInAt, qint64 streak,
                         const AppLocalizations& texts, QWidget* parent = nullptr);
};

class CheckInLegend : public QWidget {
    Q_OBJECT
public:
    CheckInLegend(const AppLocalizations& texts, QWidget* parent = nullptr);
};

// The month's days, the current and the best streak.
class CheckInStatsPanel : public QFrame {
    Q_OBJECT
public:
    CheckInStatsPanel(const GroupCheckInCalendar& calendar, const AppLocalizations& texts, QWidget* parent = nullptr);
};

// Shown after the automatic check-in: the result, the month calendar of my
// check-ins in the group (paged back through earlier months), the legend and
// the statistics, closed by "Got it". At most 360 px wide, narrower in a
// small window. It redraws whenever the detail notifies and loads the
// current month after its first frame.
class CheckInSuccessDialog : public OverlayLayer {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 360;

    CheckInSuccessDialog(QWidget* host, QString groupName, GroupCheckInRecord record,
                         std::shared_ptr<GroupDetailViewModel> detail);
    ~CheckInSuccessDialog() override;

    QFrame* card() const { return card_; }
    CheckInCalendarView* calendarView() const { return calendar_; }
    QCoro::Task<void> closed() const { return closed_.future(); }
    void close();

    // Over the window of `context`; completes when it closes.
    static QCoro::Task<void> show(const QObject* context, QString groupName, GroupCheckInRecord record,
                                  std::shared_ptr<GroupDetailViewModel> detail);
    // Hands it to the group chat (the groups' routes call it).
    static void install();

protected:
    void layoutContent() override;

private:
    void rebuild();

    QString groupName_;
    GroupCheckInRecord record_;
    QDateTime shownAt_;
    std::shared_ptr<GroupDetailViewModel> detail_;
    QFrame* card_ = nullptr;
    QWidget* body_ = nullptr;
    CheckInCalendarView* calendar_ = nullptr;
    Completer<void> closed_;
    bool finished_ = false;
};

}  // namespace quillo
