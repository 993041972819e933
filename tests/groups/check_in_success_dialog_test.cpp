// The check-in success dialog over a real group detail against the reference
// server: the header (time, streak pill), the month calendar with its paging
// that never goes into the future, a failed page, a failed first load, and
// renders in both languages and themes, wide and at a 320 px window.
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/date_skeleton.h"
#include "lib/groups/views/check_in_success_dialog.h"
#include "tests/groups/group_detail_fixture.h"
#include "tests/support/screen_support.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Opens the dialog over a window of its own, with the server's clock set to 15 January 2026 so
// that its today stays fixed. A test seeds check-ins, opens the dialog with a record made by hand,
// waits for the calendar and then finds the parts by object name. The month and its loading state
// live in the detail view model and the widgets in the dialog, so tests read both. The window is
// the dialog's parent, but a dialog still open is deleted explicitly before its detail's client
// goes.
class CheckInSuccessDialogTest : public GroupDetailTest {
protected:
    void SetUp() override
    {
        GroupDetailTest::SetUp();
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        applyAppTheme(Brightness::Light);
        window.resize(1280, 720);
        window.show();
        // Has to come before any seeding or loading, as the expected days and months count from
        // this moment.
        admin.call("POST", QStringLiteral("/__admin/clock"),
                   QJsonObject{{"scope", scope}, {"at", "2026-01-15T10:00:00Z"}});
    }
    void TearDown() override
    {
        // The QPointer is null once a test has deleted or closed the dialog, and deleting null
        // does nothing.
        delete dialog.data();
        QCoreApplication::processEvents();
        GroupDetailTest::TearDown();
        admin.call("POST", QStringLiteral("/__admin/clock"), QJsonObject{{"scope", scope}, {"clear", true}});
        // The render test ends in Chinese and the dark theme. Both are app-wide, so they are put
        // back for whatever runs next.
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        applyAppTheme(Brightness::Light);
    }
    // A group where the member checked in on three days around the new year.
    QString seededGroup()
    {
        const QString id = addGroup(QJsonObject{{"autoCheckin", true}});
        QJsonArray checkins;
        // The two December days are a run of two and 15 January stands alone, which gives 1 day
        // this month and a best streak of 2, although each row is seeded with a streak of 3.
        for (const char* day : {"2025-12-30", "2025-12-31", "2026-01-15"})
            checkins.append(QJsonObject{{"groupId", id}, {"userId", memberId}, {"checkinDate", day}, {"streak", 3}});
        admin.call("POST", QStringLiteral("/__admin/calls-meetings/seed"), QJsonObject{{"checkins", checkins}});
        return id;
    }
    CheckInSuccessDialog* open(const QString& id, GroupCheckInRecord record)
    {
        // Side 2 has to be the member the check-ins are seeded for, or the calendar would show
        // none of them.
        detail = liveDetailOf(2, id);
        runTask(detail->refreshSettled(), kGroupWait);
        dialog = new CheckInSuccessDialog(&window, "Crew", std::move(record), detail);
        settleCalendar();
        return dialog;
    }
    void settleCalendar()
    {
        // Not loading is also true before the first load has begun, so the generation must have
        // left 0 as well. On later pages it is already above 0, and the wait relies on the click
        // having set the loading state at once.
        EXPECT_TRUE(
            waitUntil([&] { return !detail->calendarLoading() && detail->calendarGeneration() > 0; }, kGroupWait));
        settle();
        // Widgets given up with deleteLater stay findable until this event is delivered, and
        // processEvents does not deliver it outside an event loop. Without this line findChild
        // could return a cell of the month before.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    // Without a time checkedInAt stays unset, which is the case where the dialog falls back to the
    // present.
    static GroupCheckInRecord record(qint64 streak, bool withTime)
    {
        GroupCheckInRecord r;
        r.id = "r1";
        r.checkinDate = "2026-01-15";
        if (withTime)
            r.checkedInAt = QDateTime::fromString("2026-01-15T10:00:00Z", Qt::ISODate);
        r.streak = streak;
        return r;
    }
    // Null when there is no such button, which is how a test shows that paging is absent. Look the
    // button up again after each load instead of keeping the pointer, as the calendar may have
    // been rebuilt.
    QToolButton* button(const char* name) { return dialog->findChild<QToolButton*>(name); }
    // A missing label and an empty one both give an empty string, so a test for absence has to
    // look for the widget itself.
    QString text(const char* name)
    {
        auto* shown = dialog->findChild<QLabel*>(name);
        return shown ? shown->text() : QString();
    }

    QWidget window;
    std::shared_ptr<GroupDetailViewModel> detail;
    QPointer<CheckInSuccessDialog> dialog;
};

TEST_F(CheckInSuccessDialogTest, TheHeaderShowsTheTimeAndTheStreakPillOnlyAboveZero)
{
    open(seededGroup(), record(3, true));
    EXPECT_EQ(text("checkInDialogTitle"), "Check-in successful");
    // The expected time is turned to local time in the same way, so the check does not depend on
    // the machine's time zone.
    const QString time =
        formatDateSkeleton(QDateTime::fromString("2026-01-15T10:00:00Z", Qt::ISODate).toLocalTime(), "Hm", "en");
    EXPECT_EQ(text("checkInWhen"), "Crew · Today " + time);
    EXPECT_TRUE(text("checkInStreakPill").endsWith("3-day streak")) << text("checkInStreakPill").toStdString();
    EXPECT_EQ(text("checkInDaysThisMonth"), "1");
    EXPECT_EQ(text("checkInBestStreak"), "2") << "the 30th and the 31st";
    ASSERT_NE(dialog->findChild<QPushButton*>("checkInGotIt"), nullptr);
    EXPECT_LE(dialog->card()->width(), CheckInSuccessDialog::kMaxWidth);
    delete dialog.data();

    // No check-ins at all: a streak of 0 shows no pill; no time means now.
    const QString empty = addGroup(QJsonObject{{"autoCheckin", true}});
    // Taken before the dialog opens, since the minute may turn meanwhile: opened at 09:59:58 it
    // may read 09:59 or 10:00, and both are accepted.
    const QDateTime before = QDateTime::currentDateTime();
    open(empty, record(0, false));
    EXPECT_EQ(dialog->findChild<QLabel*>("checkInStreakPill"), nullptr);
    const QString now = formatDateSkeleton(before, "Hm", "en");
    const QString later = formatDateSkeleton(before.addSecs(60), "Hm", "en");
    const QString when = text("checkInWhen");
    EXPECT_TRUE(when == "Crew · Today " + now || when == "Crew · Today " + later) << when.toStdString();
    QTest::mouseClick(dialog->findChild<QPushButton*>("checkInGotIt"), Qt::LeftButton);
    // The click only schedules the deletion, so the event has to be delivered before the pointer
    // reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull()) << "Got it closes the dialog";
}

TEST_F(CheckInSuccessDialogTest, ThePagesGoBackButNeverIntoTheFuture)
{
    const QString id = seededGroup();
    open(id, record(3, true));
    ASSERT_NE(button("checkInPreviousMonth"), nullptr);
    EXPECT_EQ(detail->checkInCalendar()->month, "2026-01");
    EXPECT_TRUE(button("checkInPreviousMonth")->isEnabled());
    EXPECT_FALSE(button("checkInNextMonth")->isEnabled()) << "today's month";
    auto* today = dialog->findChild<CheckInDayCell*>("checkInDay15");
    ASSERT_NE(today, nullptr);
    // The 15th is also a seeded check-in; being today takes precedence over being checked.
    EXPECT_EQ(today->state(), CheckInDayState::today);

    button("checkInPreviousMonth")->click();
    // Clears out buttons the click replaced, so that the lookups below find the current ones.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(button("checkInPreviousMonth")->isEnabled()) << "no paging while a month loads";
    EXPECT_NE(dialog->calendarView()->graphicsEffect(), nullptr) << "half opaque while loading";
    settleCalendar();
    EXPECT_EQ(detail->checkInCalendar()->month, "2025-12");
    EXPECT_TRUE(button("checkInNextMonth")->isEnabled()) << "one month back";
    EXPECT_EQ(dialog->findChild<CheckInDayCell*>("checkInDay31")->state(), CheckInDayState::checked);
    EXPECT_EQ(dialog->findChild<CheckInDayCell*>("checkInDay29")->state(), CheckInDayState::none) << "before since";

    // A later page failing keeps the month at full opacity, the buttons usable.
    admin.call("POST", QStringLiteral("/__admin/calls-meetings/seed"),
               QJsonObject{{"checkinAnswers", QJsonArray{QJsonObject{{"groupId", id},
                                                                     {"endpoint", "calendar"},
                                                                     {"status", 500},
                                                                     {"body", QJsonObject{{"code", "INTERNAL"}}}}}}});
    button("checkInPreviousMonth")->click();
    settleCalendar();
    EXPECT_TRUE(detail->calendarFailed());
    // The page that failed was 2025-11. December stays on show, so back asks for November again
    // and forward still leads to January.
    EXPECT_EQ(detail->checkInCalendar()->month, "2025-12");
    EXPECT_EQ(dialog->calendarView()->graphicsEffect(), nullptr);
    EXPECT_TRUE(button("checkInPreviousMonth")->isEnabled());
    EXPECT_TRUE(button("checkInNextMonth")->isEnabled());
}

TEST_F(CheckInSuccessDialogTest, AFailedFirstLoadShowsWhyInPlaceOfTheCalendar)
{
    const QString id = seededGroup();
    // Set up before the dialog opens so that it meets the very first calendar load, when there is
    // no earlier month to keep on show.
    admin.call(
        "POST", QStringLiteral("/__admin/calls-meetings/seed"),
        QJsonObject{{"checkinAnswers",
                     QJsonArray{QJsonObject{
                         {"groupId", id}, {"endpoint", "calendar"}, {"status", 500}, {"body", QJsonObject{}}}}}});
    // The wait in open() ends here too, because a failed load also raises the generation and
    // clears the loading state.
    open(id, record(3, true));
    EXPECT_FALSE(text("checkInCalendarError").isEmpty());
    EXPECT_EQ(button("checkInPreviousMonth"), nullptr) << "no paging without a month";
    EXPECT_EQ(dialog->findChild<QFrame*>("checkInStats"), nullptr);
}

TEST_F(CheckInSuccessDialogTest, RendersInBothLanguagesAndThemesWideAndNarrow)
{
    const QString id = seededGroup();
    struct Shot {
        const char* language;
        Brightness brightness;
        int width;
        const char* file;
    };
    const Shot shots[] = {
        {"en", Brightness::Light, 1280, "check_in_success_en_light.png"},
        {"en", Brightness::Dark, 1280, "check_in_success_en_dark.png"},
        {"zh", Brightness::Light, 1280, "check_in_success_zh_light.png"},
        {"zh", Brightness::Dark, 1280, "check_in_success_zh_dark.png"},
        {"en", Brightness::Light, 320, "check_in_success_en_narrow.png"},
        {"zh", Brightness::Dark, 320, "check_in_success_zh_narrow.png"},
    };
    const QString folder = screenshotFolder();
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.file);
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(shot.language)));
        applyAppTheme(shot.brightness);
        // Resized before the dialog is made, so it is built for this width.
        window.resize(shot.width, 720);
        open(id, record(3, true));
        EXPECT_LE(dialog->card()->width(), std::min(CheckInSuccessDialog::kMaxWidth, shot.width));
        // The width alone is not enough: a card narrow enough could still sit partly beyond the
        // right edge.
        EXPECT_LE(dialog->card()->geometry().right(), shot.width);
        ASSERT_TRUE(window.grab().save(QDir(folder).filePath(QString::fromLatin1(shot.file))));
        delete dialog.data();
        // The dialog is deleted before its detail is disposed, and both are done before the next
        // pass opens another pair.
        detail->dispose();
    }
}

}  // namespace
