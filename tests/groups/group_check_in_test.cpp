// The group's daily check-in against the reference server, with the
// server's and the client's now set to the same moment: the day rules of the
// group's time zone, the status reader, the single-flight check-in with its
// 409 and failures, the automatic check-in, the midnight rollover on the
// manual clock, the resume and the cached snapshot.
#include "lib/app/toast_controller.h"
#include "lib/groups/group_check_in_day.h"
#include "lib/groups/group_info_check_in.h"
#include "tests/groups/group_detail_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/screen_support.h"

#include <QJsonDocument>
#include <QObject>

using namespace quillo;
using namespace quillo::testing;
using namespace std::chrono_literals;

namespace {

// Reads an ISO 8601 moment. The trailing Z matters: Qt::ISODate takes text without an offset as
// local time, which would make the cases depend on the machine's zone.
QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

// Keeps two clocks in step, the server's under this test's scope and the client's manual one,
// because the day is judged on both sides. Each test begins with setNow, then opens a detail; the
// request counters below are per group, so a new group starts from zero.
class GroupCheckInTest : public GroupDetailTest {
protected:
    void SetUp() override
    {
        GroupDetailTest::SetUp();
        ToastController::instance().setPresenter(&toasts);
    }
    void TearDown() override
    {
        GroupDetailTest::TearDown();
        // The controller holds a bare pointer to this fixture's recorder, so it has to be cleared
        // before the recorder goes away with the fixture.
        ToastController::instance().setPresenter(nullptr);
        admin.call("POST", QStringLiteral("/__admin/clock"), QJsonObject{{"scope", scope}, {"clear", true}});
    }
    // The server's day and the client's wall clock at the same moment.
    void setNow(const QDateTime& at)
    {
        // Both sides get the same instant in their own form: ISO text with milliseconds for the
        // server, milliseconds since the epoch for the client.
        const QString iso = at.toUTC().toString(Qt::ISODateWithMs);
        admin.call("POST", QStringLiteral("/__admin/clock"), QJsonObject{{"scope", scope}, {"at", iso}});
        clock.setWallNow(std::chrono::milliseconds(at.toMSecsSinceEpoch()));
    }
    // Moves both clocks forward and, unlike setNow, lets timers that fall due on the client's
    // clock run. From 15:59:30Z, 30 s leads to 16:00:00Z, midnight in Shanghai.
    void advance(std::chrono::milliseconds by)
    {
        const qint64 wall = std::chrono::duration_cast<std::chrono::milliseconds>(clock.wallNow()).count();
        const QDateTime next = QDateTime::fromMSecsSinceEpoch(wall + by.count(), Qt::UTC);
        const QString iso = next.toString(Qt::ISODateWithMs);
        // The server has to move first. The rollover timer fires inside clock.advance and reads
        // the status again, and that read must be answered with the new day.
        admin.call("POST", QStringLiteral("/__admin/clock"), QJsonObject{{"scope", scope}, {"at", iso}});
        clock.advance(by);
    }
    void seed(const QJsonObject& body) { admin.call("POST", QStringLiteral("/__admin/calls-meetings/seed"), body); }
    // The zone is a JSON value and not a string, so a case can also seed null for a group without
    // a zone.
    void setZone(const QString& groupId, const QJsonValue& zone)
    {
        seed(QJsonObject{{"checkinZones", QJsonObject{{groupId, zone}}}});
    }
    // Plants a ready-made answer for one endpoint of one group: "status", "checkin" or "calendar".
    // The other groups of the test keep their normal answers.
    void answer(const QString& groupId, const QString& endpoint, int status, const QJsonObject& body)
    {
        seed(QJsonObject{{"checkinAnswers",
                          QJsonArray{QJsonObject{
                              {"groupId", groupId}, {"endpoint", endpoint}, {"status", status}, {"body", body}}}}});
    }
    // Writes the record on the server alone. A detail that is already open does not learn of it
    // until it asks, which is how a check-in from another device is played.
    void seedCheckIn(const QString& groupId, const QString& userId, const QString& day)
    {
        seed(QJsonObject{
            {"checkins", QJsonArray{QJsonObject{{"groupId", groupId}, {"userId", userId}, {"checkinDate", day}}}}});
    }
    // A status read and a check-in differ in method and in the /me ending, so the two counters do
    // not mix.
    int statusReads(const QString& id) { return static_cast<int>(requestsOf("GET", checkInsPath(id) + "/me").size()); }
    int checkIns(const QString& id) { return static_cast<int>(requestsOf("POST", checkInsPath(id)).size()); }
    static QString checkInsPath(const QString& id) { return "/api/groups/" + id + "/checkins"; }
    // A member's detail, loaded (access confirmed) and with its first status load ended.
    std::shared_ptr<GroupDetailViewModel> openedDetail(const QString& id, int side = 2)
    {
        auto detail = liveDetailOf(side, id);
        runTask(detail->ensureLoaded(), kGroupWait);
        // Requests that outlive ensureLoaded, such as the status load, have to end here; otherwise
        // the counts a test takes next could still move.
        settle();
        return detail;
    }

    RecordingToasts toasts;
};

// ---------------------------------------------------------------- the zone's day

TEST(GroupCheckInDay, TheRolloverWaitsForTheGroupZonesNextMidnight)
{
    struct Case {
        const char* name;
        const char* zone;
        const char* nowUtc;
        // No value means that the zone gives no midnight to wait for, which is different from a
        // delay of zero.
        std::optional<std::chrono::milliseconds> delay;
    };
    // Worked through for Berlin: 23:00Z on 28 March is local midnight at +1, and the next one is
    // 22:00Z at +2, so 23 hours. In October 22:00Z is midnight at +2 and the next is 23:00Z at +1,
    // so 25 hours. Exactly at midnight the answer is the whole next day and not zero, or the timer
    // would fire again at once.
    const QList<Case> cases = {
        {"23:59:30 in Shanghai", "Asia/Shanghai", "2026-05-10T15:59:30Z", 30s},
        {"exactly midnight in Shanghai", "Asia/Shanghai", "2026-05-10T16:00:00Z", 24h},
        {"the spring change in Berlin is a 23-hour day", "Europe/Berlin", "2026-03-28T23:00:00Z", 23h},
        {"the autumn change in Berlin is a 25-hour day", "Europe/Berlin", "2026-10-24T22:00:00Z", 25h},
        {"a year's end", "UTC", "2026-12-31T23:00:00Z", 1h},
        {"an unknown zone", "Mars/Base", "2026-05-10T15:59:30Z", std::nullopt},
        {"a blank name", "  ", "2026-05-10T15:59:30Z", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkInRolloverDelay(QString::fromLatin1(c.zone), utc(c.nowUtc)), c.delay) << c.name;
}

TEST(GroupCheckInDay, TheDayIsTheGroupZonesDateNotTheDevices)
{
    // TZ belongs to the whole process, so the old value is kept and put back at the end for the
    // tests that follow.
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", "America/New_York");
    const QDateTime at = utc("2026-05-10T16:30:00Z");  // 12:30 in New York, 00:30 next day in Shanghai
    EXPECT_EQ(checkInDayKey("Asia/Shanghai", at), "2026-05-11");
    // The same moment is 09:30 on 10 May in Los Angeles, so two groups can be on different days at
    // once.
    EXPECT_EQ(checkInDayKey("America/Los_Angeles", at), "2026-05-10");
    EXPECT_EQ(checkInDayKey(" Asia/Shanghai ", at), "2026-05-11") << "the name is trimmed";
    // An unknown or empty zone gives no day at all. Falling back to the device's zone would give
    // New York's 10 May here and hide the problem.
    EXPECT_FALSE(checkInDayKey("Mars/Base", at).has_value());
    EXPECT_FALSE(checkInDayKey("", at).has_value());
    EXPECT_FALSE(timeZoneLocation("Mars/Base").has_value());
    ASSERT_TRUE(timeZoneLocation("Europe/Berlin").has_value());
    // qgetenv returns an empty array for an unset variable. It is removed again in that case,
    // since a TZ set to empty text is not the same as no TZ.
    if (saved.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
}

TEST(GroupCheckInDay, ReadersFollowTheTables)
{
    // Missing fields are no error: the streak reads as 0, the flag as false and the record as
    // absent.
    const GroupCheckInStatus bare = GroupCheckInStatus::fromJson(QJsonObject{});
    EXPECT_EQ(bare.currentStreak, 0);
    EXPECT_FALSE(bare.checkedInToday);
    EXPECT_FALSE(bare.checkin.has_value());
    const GroupCheckInStatus textRecord = GroupCheckInStatus::fromJson(QJsonObject{{"checkin", "yesterday"}});
    EXPECT_FALSE(textRecord.checkin.has_value()) << "a checkin that is no object reads as none";
    // A field that is present with the wrong type throws, unlike a missing one. Only the checkin
    // record is lenient, as the text above shows.
    for (const QJsonObject& bad :
         {QJsonObject{{"today", 5}}, QJsonObject{{"checkedInToday", "yes"}}, QJsonObject{{"currentStreak", "3"}}}) {
        EXPECT_ANY_THROW(GroupCheckInStatus::fromJson(bad)) << QJsonDocument(bad).toJson().constData();
    }

    // Text fields are converted and not refused: the number 202601 becomes "202601", and the 3
    // among the days becomes "3". The counters left out read as 0.
    const GroupCheckInCalendar calendar = GroupCheckInCalendar::fromJson(
        QJsonObject{{"month", 202601}, {"days", QJsonArray{"2026-01-02", 3}}, {"today", "2026-01-05"}});
    EXPECT_EQ(calendar.month, "202601") << "the month is turned into its text";
    EXPECT_EQ(calendar.days, (QStringList{"2026-01-02", "3"}));
    EXPECT_EQ(calendar.daysThisMonth, 0);
    EXPECT_EQ(calendar.currentStreak, 0);
    EXPECT_EQ(calendar.bestStreak, 0);
    EXPECT_FALSE(calendar.since.has_value());
    // A days value that is no list reads as an empty list, while a counter given as text makes the
    // whole calendar throw.
    EXPECT_TRUE(GroupCheckInCalendar::fromJson(QJsonObject{{"days", "2026-01-02"}}).days.isEmpty());
    EXPECT_ANY_THROW(GroupCheckInCalendar::fromJson(QJsonObject{{"bestStreak", "4"}}));
}

// ---------------------------------------------------------------- the status and the rollover

TEST_F(GroupCheckInTest, TheStatusArmsTheRolloverAtTheGroupsMidnight)
{
    struct Case {
        const char* name;
        QJsonValue zone;
        const char* nowUtc;
        // The -1 ms is also what nextDue gives when nothing is pending, so the expected value can
        // be compared directly.
        std::chrono::milliseconds timer;  // -1 ms: none
    };
    const QList<Case> cases = {
        {"23:59:30 in Shanghai", "Asia/Shanghai", "2026-05-10T15:59:30Z", 30s},
        {"midnight in Shanghai", "Asia/Shanghai", "2026-05-10T16:00:00Z", 24h},
        {"Berlin's spring change", "Europe/Berlin", "2026-03-28T23:00:00Z", 23h},
        {"no zone", QJsonValue(QJsonValue::Null), "2026-05-10T15:59:30Z", -1ms},
        {"an unknown zone", "Mars/Base", "2026-05-10T15:59:30Z", -1ms},
    };
    for (const Case& c : cases) {
        const QString id = addGroup(QJsonObject{{"autoCheckin", false}});
        // Zone and time must be in place before the detail opens, because its first status load is
        // what arms the timer.
        setZone(id, c.zone);
        setNow(utc(c.nowUtc));
        auto detail = openedDetail(id);
        EXPECT_TRUE(detail->checkInStatusLoaded()) << c.name;
        // With no usable zone the status still counts as loaded; only the timer is left out.
        EXPECT_EQ(detail->dayRolloverArmed(), c.timer >= 0ms) << c.name;
        // The member search timer never runs here, so the rollover is the only timer.
        EXPECT_EQ(clock.nextDue(), c.timer) << c.name;
        // Disposing also keeps the cases apart: a timer left over from this detail would show up
        // in the next case's nextDue.
        detail->dispose();
        EXPECT_EQ(clock.pendingCount(), 0) << c.name << ": disposing cancels the timer";
    }
}

// Runs the same midnight for a group that checks in by itself and one that does not. Both must
// drop the old day and read the new one; only the first may send a check-in.
TEST_F(GroupCheckInTest, TheRolloverReloadsAndChecksInOnlyWhenTheGroupDoes)
{
    for (const bool automatic : {true, false}) {
        const QString id = addGroup(QJsonObject{{"autoCheckin", automatic}});
        setZone(id, "Asia/Shanghai");
        // Noon in New York, 23:59:30 in Shanghai: the group's midnight comes first.
        setNow(utc("2026-05-10T15:59:30Z"));
        auto detail = openedDetail(id);
        // In the automatic group this is the check-in of 10 May; in the other it sends nothing.
        // The rollover therefore starts from a checked-in day in one pass and an open day in the
        // other.
        runTask(detail->autoCheckInIfDue(), kGroupWait);
        settle();
        EXPECT_EQ(detail->checkedInToday(), automatic);
        EXPECT_EQ(checkIns(id), automatic ? 1 : 0);
        // Taken after the first day's traffic, so that the difference below belongs to the
        // rollover alone.
        const int reads = statusReads(id);

        int cleared = 0;
        // Samples the state at each change signal, because the cleared state lies between two
        // loaded ones and is gone once everything has settled. The detail is also the context
        // object, so the connection ends with it.
        QObject::connect(detail.get(), &ViewModelBase::changed, detail.get(), [&] {
            if (!detail->checkInStatusLoaded() && !detail->checkedInToday())
                ++cleared;
        });
        advance(30s);
        settle();
        // At least one, since how many signals fall into the cleared state is not part of the
        // rule.
        EXPECT_GE(cleared, 1) << "the new day never shows yesterday's check-in";
        // One read for the new day, and in the automatic group a second that comes with its
        // check-in: reads + 2 against reads + 1.
        EXPECT_EQ(statusReads(id), reads + 1 + (automatic ? 1 : 0)) << automatic;
        // The 2 is a total over both days, one check-in on 10 May and one on 11 May.
        EXPECT_EQ(checkIns(id), automatic ? 2 : 0) << "the new day's check-in, automatic only";
        EXPECT_EQ(detail->checkInDay(), "2026-05-11");
        EXPECT_EQ(detail->checkedInToday(), automatic);
        EXPECT_TRUE(detail->checkInStatusLoaded());
        // The clock stands exactly at Shanghai's midnight now, so the next one is a full day away.
        EXPECT_EQ(clock.nextDue(), 24h) << "the status load re-armed the timer";
        detail->dispose();
    }
}

TEST_F(GroupCheckInTest, AStatusOfTheWrongKindFailsTheLoadAndAFailureKeepsOnlyACurrentDay)
{
    struct Case {
        const char* name;
        QJsonObject body;
        // Whether the body can be read as a status, and so whether the detail counts its status as
        // loaded.
        bool loads;
    };
    // The first two bodies make the reader throw. The third loads although its checkin is a text,
    // because that field reads as no record.
    const QList<Case> cases = {
        {"today as a number", QJsonObject{{"today", 20260510}, {"timezone", "UTC"}}, false},
        {"checkedInToday as a text", QJsonObject{{"today", "2026-05-10"}, {"checkedInToday", "yes"}}, false},
        {"checkin as a text",
         QJsonObject{{"today", "2026-05-10"}, {"timezone", "UTC"}, {"checkin", "none"}, {"checkedInToday", false}},
         true},
    };
    setNow(utc("2026-05-10T10:00:00Z"));
    for (const Case& c : cases) {
        const QString id = addGroup(QJsonObject{{"autoCheckin", false}});
        answer(id, "status", 200, c.body);
        // Capturing starts before the detail opens, so its first status load is covered too.
        LogCapture log;
        auto detail = openedDetail(id);
        EXPECT_EQ(detail->checkInStatusLoaded(), c.loads) << c.name;
        EXPECT_TRUE(log.startingWith("[GroupDetailViewModel]").isEmpty()) << c.name << ": a failed load logs nothing";
        // A failed status load is kept out of lastError, which a failed check-in does fill.
        EXPECT_FALSE(detail->lastError().has_value()) << c.name;
    }

    // A known day survives a failed load only while it is still the current one.
    const QString id = addGroup(QJsonObject{{"autoCheckin", false}});
    auto detail = openedDetail(id);
    ASSERT_TRUE(detail->checkInStatusLoaded());
    // Planted after a good load, so the detail already knows 10 May when the next reads fail.
    answer(id, "status", 500, QJsonObject{{"code", "BOOM"}});
    runTask(detail->loadCheckInStatus(), kGroupWait);
    EXPECT_TRUE(detail->checkInStatusLoaded()) << "the same day";
    // The planted 500 still stands for the next load; only the date differs between the two
    // failures, 10 May before and 11 May now.
    setNow(utc("2026-05-11T10:00:00Z"));
    runTask(detail->loadCheckInStatus(), kGroupWait);
    EXPECT_FALSE(detail->checkInStatusLoaded()) << "the day turned";
}

// ---------------------------------------------------------------- the check-in

TEST_F(GroupCheckInTest, TwoCheckInsWhileOneRunsSendOneRequest)
{
    setNow(utc("2026-05-10T10:00:00Z"));
    const QString id = addGroup(QJsonObject{{"autoCheckin", false}});
    auto detail = openedDetail(id);
    // Holding the answer for 300 ms keeps the first check-in running while the second one is asked
    // for.
    hold("POST", checkInsPath(id), 300);
    // A QCoro task starts running when it is called and not when it is awaited, so both calls are
    // under way before either result is collected.
    auto first = detail->checkIn();
    auto second = detail->checkIn();
    const std::optional<GroupCheckInRecord> a = runTask(std::move(first), kGroupWait);
    const std::optional<GroupCheckInRecord> b = runTask(std::move(second), kGroupWait);
    ASSERT_TRUE(a.has_value());
    // The second caller shares the running request and gets its record, not an empty answer.
    EXPECT_EQ(a, b);
    EXPECT_EQ(checkIns(id), 1);
    EXPECT_EQ(a->checkinDate, "2026-05-10");
    // The snapshot below is read from the cache, so work still running after the check-in has to
    // end first.
    settle();
    EXPECT_TRUE(detail->checkedInToday());
    EXPECT_FALSE(detail->checkingIn());
    // Index 2 is the side that openedDetail uses by default, so this is the cache of the same
    // client.
    const std::optional<GroupCheckInSnapshot> cached = runTask(sides[2].cache->readCheckIn(id), kGroupWait);
    ASSERT_TRUE(cached.has_value());
    EXPECT_TRUE(cached->checkedInToday);
    EXPECT_EQ(cached->today, "2026-05-10");
    // Once the day is checked in, the call ends with no record and the count stays at 1.
    EXPECT_FALSE(runTask(detail->checkIn(), kGroupWait).has_value()) << "checked in already: no request";
    EXPECT_EQ(checkIns(id), 1);
}

TEST_F(GroupCheckInTest, TheInfoActionToastsTheStreakOrWhyNot)
{
    setNow(utc("2026-05-10T10:00:00Z"));
    QObject page;
    // A first check-in: the streak of one.
    const QString fresh = addGroup(QJsonObject{{"autoCheckin", false}});
    auto detail = openedDetail(fresh);
    runTask(checkInFromGroupInfo(&page, detail), kGroupWait);
    // The whole list is compared, so a second toast would fail the test as well.
    EXPECT_EQ(toasts.shown, QStringList{"1-day streak"});
    settle();

    // Checked in on another device meanwhile: the server says 409.
    const QString other = addGroup(QJsonObject{{"autoCheckin", false}});
    auto stale = openedDetail(other);
    // The detail must still believe that the day is open. If it knew better, checkIn would end
    // without a request and the 409 would not be reached.
    ASSERT_FALSE(stale->checkedInToday());
    seedCheckIn(other, memberId, "2026-05-10");
    // Drops the first group's streak toast, because the list is compared as a whole again below.
    toasts.shown.clear();
    LogCapture log;
    runTask(checkInFromGroupInfo(&page, stale), kGroupWait);
    EXPECT_TRUE(log.contains("[GroupDetailViewModel] already checked in today"));
    // A 409 is taken as news about the day and not as a failure: the detail turns to checked in
    // with its status loaded, and lastError stays empty.
    EXPECT_TRUE(stale->checkedInToday());
    EXPECT_TRUE(stale->checkInStatusLoaded());
    EXPECT_FALSE(stale->lastError().has_value());
    EXPECT_EQ(toasts.shown, QStringList{"You already checked in today"});
    settle();

    // The flag selects the Chinese wording. The number is put in as it is, zero included.
    EXPECT_EQ(checkInStreakText(2, false), "2-day streak");
    EXPECT_EQ(checkInStreakText(0, false), "0-day streak");
    EXPECT_EQ(checkInStreakText(3, true), "连续 3 天");
}

// First a refused check-in, which must leave the day open and the error readable. Then check-ins
// that succeed but lack a day or a zone: they count for the detail and leave the cache empty.
TEST_F(GroupCheckInTest, AFailedCheckInKeepsItsErrorAndAnswersWithoutDayOrZoneWriteNoSnapshot)
{
    setNow(utc("2026-05-10T10:00:00Z"));
    const QString id = addGroup(QJsonObject{{"autoCheckin", false}});
    auto detail = openedDetail(id);
    answer(id, "checkin", 500, QJsonObject{{"code", "INTERNAL"}, {"message", "down"}});
    LogCapture log;
    EXPECT_FALSE(runTask(detail->checkIn(), kGroupWait).has_value());
    ASSERT_TRUE(detail->lastError().has_value());
    EXPECT_EQ(detail->lastError()->statusCode(), 500);
    const QStringList failed = log.startingWith("[GroupDetailViewModel] checkIn failed: ");
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed.first().contains('\n')) << "the stack follows the error";
    // The day stays open and the running flag is down again, so the user can try once more.
    EXPECT_FALSE(detail->checkedInToday());
    EXPECT_FALSE(detail->checkingIn());

    struct Case {
        const char* name;
        QJsonValue zone;
        QJsonObject record;
    };
    // Each case lacks one of the two things a snapshot needs: the first has a zone but an empty
    // day, the others have a day but a null or empty zone.
    const QList<Case> cases = {
        {"an empty checkinDate", "UTC", QJsonObject{{"id", "r1"}, {"checkinDate", ""}, {"streak", 2}}},
        {"no zone", QJsonValue(QJsonValue::Null), QJsonObject{{"id", "r2"}, {"checkinDate", "2026-05-10"}}},
        {"an empty zone", "", QJsonObject{{"id", "r3"}, {"checkinDate", "2026-05-10"}}},
    };
    for (const Case& c : cases) {
        const QString group = addGroup(QJsonObject{{"autoCheckin", false}});
        setZone(group, c.zone);
        auto checking = openedDetail(group);
        // Opening the detail may already have stored a snapshot. With the cache emptied here,
        // anything found below could only come from the check-in.
        runTask(sides[2].cache->remove(group), kGroupWait);
        answer(group, "checkin", 201, c.record);
        // The record is still handed to the caller; only the cached copy is skipped.
        EXPECT_TRUE(runTask(checking->checkIn(), kGroupWait).has_value()) << c.name;
        EXPECT_TRUE(checking->checkedInToday()) << c.name;
        EXPECT_FALSE(runTask(sides[2].cache->readCheckIn(group), kGroupWait).has_value()) << c.name;
        checking->dispose();
        settle();
    }
}

// ---------------------------------------------------------------- the automatic check-in

TEST_F(GroupCheckInTest, TheAutomaticCheckInRunsOnlyWhenDueAndOnceAtATime)
{
    struct Case {
        const char* name;
        bool automatic;
        bool checkedInToday;
        bool expectRecord;
    };
    const QList<Case> cases = {
        {"due", true, false, true},
        {"already checked in today", true, true, false},
        {"the group does not check in automatically", false, false, false},
    };
    setNow(utc("2026-05-10T10:00:00Z"));
    for (const Case& c : cases) {
        const QString id = addGroup(QJsonObject{{"autoCheckin", c.automatic}});
        // Seeded before the detail exists, so its first status load already finds the day checked
        // in.
        if (c.checkedInToday)
            seedCheckIn(id, memberId, "2026-05-10");
        auto detail = liveDetailOf(2, id);
        runTask(detail->refreshSettled(), kGroupWait);
        // Both calls are made before either is awaited, so the second arrives while the first is
        // still being worked out.
        auto first = detail->autoCheckInIfDue();
        auto second = detail->autoCheckInIfDue();
        const std::optional<GroupCheckInRecord> a = runTask(std::move(first), kGroupWait);
        const std::optional<GroupCheckInRecord> b = runTask(std::move(second), kGroupWait);
        settle();
        EXPECT_EQ(a.has_value(), c.expectRecord) << c.name;
        // Where nothing is due, both results are empty and equal as well.
        EXPECT_EQ(a, b) << c.name << ": the caller meanwhile gets the running result";
        EXPECT_EQ(checkIns(id), c.expectRecord ? 1 : 0) << c.name;
        // Checked in at the end either through the seeded record or through the new one; the group
        // without automatic check-in stays open.
        EXPECT_EQ(detail->checkedInToday(), c.checkedInToday || c.expectRecord) << c.name;
        if (a) {
            // A new group has no earlier day to build on, so its first check-in makes a streak of
            // 1.
            EXPECT_EQ(a->streak, 1) << c.name;
        }
        detail->dispose();
    }
}

TEST_F(GroupCheckInTest, ASnapshotOfTodayIsKnownBeforeTheNetworkAnswers)
{
    setNow(utc("2026-05-10T10:00:00Z"));
    const QString id = addGroup(QJsonObject{{"autoCheckin", true}});
    struct Case {
        const char* name;
        const char* today;
        bool known;
    };
    // The client's day is 10 May in both passes, so the first snapshot matches it and the second
    // is a day behind.
    for (const Case& c : {Case{"today's snapshot", "2026-05-10", true}, Case{"yesterday's", "2026-05-09", false}}) {
        GroupCheckInSnapshot snapshot;
        snapshot.groupId = id;
        snapshot.today = QString::fromLatin1(c.today);
        snapshot.timezone = "UTC";
        // Both snapshots claim a check-in, so the stale one would show yesterday's as today's if
        // it were accepted.
        snapshot.checkedInToday = true;
        snapshot.currentStreak = 3;
        // The same time in both passes, on 10 May. The stale snapshot is still refused, so the day
        // in `today` decides and not the time of caching.
        snapshot.cachedAtUtc = utc("2026-05-10T09:00:00Z");
        runTask(sides[2].cache->writeCheckIn(snapshot), kGroupWait);
        // The status answer is held for 400 ms, so what is checked after restoreCached can only
        // come from the cache.
        hold("GET", checkInsPath(id) + "/me", 400);
        auto detail = liveDetailOf(2, id);
        runTask(detail->restoreCached(), kGroupWait);
        EXPECT_EQ(detail->checkInStatusLoaded(), c.known) << c.name;
        EXPECT_EQ(detail->checkedInToday(), c.known) << c.name;
        // An accepted snapshot also arms the midnight timer from its own zone, before any answer
        // has come.
        EXPECT_EQ(detail->dayRolloverArmed(), c.known) << c.name;
        // The held answer has to come in before the detail is disposed, so that it does not reach
        // into the next pass.
        settle();
        detail->dispose();
    }
}

// ---------------------------------------------------------------- resume

TEST_F(GroupCheckInTest, ResumingRefreshesAndRechecksTheDay)
{
    setNow(utc("2026-05-10T10:00:00Z"));
    const QString id = addGroup(QJsonObject{{"autoCheckin", false}});

    // Neither access nor a failure yet: the first load is left alone.
    auto fresh = liveDetailOf(2, id);
    const int before = detailRequests(id);
    fresh->onAppResumed();
    settle();
    EXPECT_EQ(detailRequests(id), before) << "no refresh";
    // A resume loads a missing status even while it leaves the detail itself alone.
    EXPECT_EQ(statusReads(id), 1) << "the status was not loaded: one load";
    fresh->dispose();

    // A failed first load (no access to a group I am not in): a refresh.
    const QString outside = addGroup(QJsonObject{{"autoCheckin", false}}, false);
    auto refused = openedDetail(outside);
    // Fixes the starting point: a failure without access is what allows the refresh, in contrast
    // to the fresh detail above, which had neither.
    ASSERT_TRUE(refused->refreshFailed());
    ASSERT_FALSE(refused->hasAccess());
    const int refusedBefore = detailRequests(outside);
    refused->onAppResumed();
    settle();
    EXPECT_EQ(detailRequests(outside), refusedBefore + 1);
    refused->dispose();

    // Loaded and current: a refresh, no status load.
    auto detail = openedDetail(id);
    // The group was already used by the fresh detail, so the counts are compared as differences.
    const int reads = statusReads(id);
    const int details = detailRequests(id);
    detail->onAppResumed();
    settle();
    EXPECT_EQ(detailRequests(id), details + 1);
    EXPECT_EQ(statusReads(id), reads);

    // The day turned in the background: cleared, then reloaded.
    setNow(utc("2026-05-11T10:00:00Z"));
    detail->onAppResumed();
    // Checked before settle: the old day is dropped within the resume call itself, not when the
    // new status arrives.
    EXPECT_FALSE(detail->checkInStatusLoaded());
    settle();
    EXPECT_EQ(statusReads(id), reads + 1);
    EXPECT_EQ(detail->checkInDay(), "2026-05-11");
    EXPECT_TRUE(detail->checkInStatusLoaded());
    // The group has had no ongoing meeting so far, so none of the resumes above asked for one.
    EXPECT_EQ(detail->meetingRefreshCount(), 0);

    // An ongoing meeting is refreshed too.
    seed(QJsonObject{{"meetings", QJsonArray{QJsonObject{{"conversationId", id}, {"status", "ONGOING"}}}}});
    // The detail learns of the seeded meeting through this refresh; the next resume needs it to be
    // known.
    runTask(detail->refreshSettled(), kGroupWait);
    ASSERT_TRUE(detail->group()->activeMeeting.has_value());
    detail->onAppResumed();
    settle();
    EXPECT_EQ(detail->meetingRefreshCount(), 1);
}

// ---------------------------------------------------------------- the calendar

TEST(GroupCheckInCalendar, TheMonthGridStartsOnSundayAndCountsTheMonthsDays)
{
    struct Case {
        const char* month;
        // Empty cells before the first day, which is also the weekday of the first with Sunday as
        // 0.
        int blanksFirst;
        int days;
    };
    const QList<Case> cases = {
        {"2026-02", 0, 28},  // begins on a Sunday
        {"2025-11", 6, 30},  // begins on a Saturday
        {"2024-02", 4, 29}, {"2100-02", 1, 28}, {"2000-02", 2, 29}, {"2026-01", 4, 31},
    };
    for (const Case& c : cases) {
        // February 2024 as an example: it begins on a Thursday, so 4 blanks and 29 days make 33
        // cells, filled up to 35 for whole weeks.
        const QStringList cells = checkInMonthCells(QString::fromLatin1(c.month));
        EXPECT_EQ(cells.size() % 7, 0) << c.month;
        // The first of the month sits right behind the leading blanks, so its index equals their
        // number.
        EXPECT_EQ(cells.indexOf(QString::fromLatin1(c.month) + "-01"), c.blanksFirst) << c.month;
        EXPECT_EQ(cells.size() - cells.count(QString()), c.days) << c.month;
        // For February 2024 this is cell 4 + 29 - 1 = 32, holding "2024-02-29". A month's last day
        // has two digits, so the number needs no padding.
        EXPECT_EQ(cells.value(c.blanksFirst + c.days - 1), QString::fromLatin1(c.month) + "-" + QString::number(c.days))
            << c.month;
    }
    EXPECT_TRUE(checkInMonthCells("not a month").isEmpty());
    // A plain year. The table above covers the century rule: 2000 has 29 days in February, 2100
    // has 28.
    EXPECT_EQ(daysInMonth(2023, 2), 28);
    EXPECT_EQ(daysInMonth(2026, 4), 30);
    EXPECT_EQ(daysInMonth(2026, 12), 31);

    // Shifting back from January and forward from December has to carry into the year.
    EXPECT_EQ(shiftedCheckInMonth("2026-01", -1), "2025-12");
    EXPECT_EQ(shiftedCheckInMonth("2025-12", 1), "2026-01");
    EXPECT_EQ(shiftedCheckInMonth("2026-05", -1), "2026-04");
}

// The order of the rules matters: today wins over a check-in on the same day, a check-in wins over
// missed, and missed applies from `since` up to the day before today.
TEST(GroupCheckInCalendar, EachDayIsTodayCheckedMissedOrPlain)
{
    GroupCheckInCalendar calendar;
    calendar.month = "2026-05";
    calendar.today = "2026-05-20";
    calendar.since = "2026-05-05";
    calendar.days = {"2026-05-06", "2026-05-20"};
    struct Case {
        const char* day;
        CheckInDayState state;
    };
    const QList<Case> cases = {
        {"2026-05-20", CheckInDayState::today},  // today with a check-in
        {"2026-05-06", CheckInDayState::checked}, {"2026-05-07", CheckInDayState::missed},
        {"2026-05-05", CheckInDayState::missed},  // since itself counts
        {"2026-05-04", CheckInDayState::none},    // before since
        {"2026-05-21", CheckInDayState::none},    // after today
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkInDayStateText(checkInDayState(calendar, c.day)), checkInDayStateText(c.state)) << c.day;
    calendar.since.reset();
    // The same 7 May counted as missed above. Without a first day there is nothing to measure a
    // gap from.
    EXPECT_EQ(checkInDayState(calendar, "2026-05-07"), CheckInDayState::none) << "no since: no missed day";
    EXPECT_EQ(checkInDayStateText(CheckInDayState::missed), "CheckInDayState.missed");

    EXPECT_FALSE(isBeforeTodaysMonth(calendar)) << "today's month: no paging forward";
    calendar.month = "2026-04";
    EXPECT_TRUE(isBeforeTodaysMonth(calendar));
}

TEST_F(GroupCheckInTest, TheCalendarPagesAndKeepsOnlyTheLatestAnswer)
{
    setNow(utc("2026-01-15T10:00:00Z"));
    const QString id = addGroup(QJsonObject{{"autoCheckin", false}});
    // Three days with a gap on 1 January: the best streak is the two December days, and only 2
    // January falls in the current month.
    for (const char* day : {"2025-12-30", "2025-12-31", "2026-01-02"})
        seedCheckIn(id, memberId, QString::fromLatin1(day));
    auto detail = openedDetail(id);
    const QString calendarPath = checkInsPath(id) + "/me/calendar";

    // With no month given the answer is the current one, January 2026 by the clock set above.
    runTask(detail->loadCheckInCalendar(), kGroupWait);
    ASSERT_TRUE(detail->checkInCalendar().has_value());
    EXPECT_EQ(detail->checkInCalendar()->month, "2026-01");
    EXPECT_EQ(detail->checkInCalendar()->since, "2025-12-30");
    EXPECT_EQ(detail->checkInCalendar()->days, QStringList{"2026-01-02"});
    EXPECT_EQ(detail->checkInCalendar()->bestStreak, 2);
    EXPECT_EQ(detail->checkInCalendar()->daysThisMonth, 1);
    EXPECT_FALSE(detail->calendarLoading());

    // Two pages asked quickly: the first answer arrives last and is dropped.
    hold("GET", calendarPath, 400);
    // Asks for December 2025 and stays unfinished while the next call asks for November.
    auto first = detail->loadCheckInCalendar(shiftedCheckInMonth("2026-01", -1));
    auto second = detail->loadCheckInCalendar(shiftedCheckInMonth("2026-01", -2));
    EXPECT_TRUE(detail->calendarLoading());
    EXPECT_EQ(detail->checkInCalendar()->month, "2026-01") << "the shown month stays until the new one arrives";
    // The later request is awaited first, so the month is checked before the overtaken answer has
    // been collected.
    runTask(std::move(second), kGroupWait);
    EXPECT_EQ(detail->checkInCalendar()->month, "2025-11");
    EXPECT_FALSE(detail->calendarLoading());
    runTask(std::move(first), kGroupWait);
    EXPECT_EQ(detail->checkInCalendar()->month, "2025-11") << "the overtaken answer changes nothing";
    // One step for each load started so far: January, December and November. An answer counts only
    // if its load is still the latest.
    EXPECT_EQ(detail->calendarGeneration(), 3);
    QStringList months;
    for (const QJsonObject& request : requestsOf("GET", calendarPath))
        months << request.value("query").toObject().value("month").toString();
    // Both requests really went out, so the older answer was dropped on arrival and not left
    // unasked. Their order is not checked.
    EXPECT_TRUE(months.contains("2025-12") && months.contains("2025-11")) << months.join(',').toStdString();

    // A later page failing keeps the month and says why.
    answer(id, "calendar", 500, QJsonObject{{"code", "INTERNAL"}, {"message", "calendar down"}});
    LogCapture log;
    runTask(detail->loadCheckInCalendar("2025-10"), kGroupWait);
    EXPECT_TRUE(detail->calendarFailed());
    EXPECT_FALSE(detail->calendarLoading());
    ASSERT_TRUE(detail->calendarError().has_value());
    EXPECT_EQ(detail->calendarError()->statusCode(), 500);
    // October failed, so November stays on show beside the error.
    EXPECT_EQ(detail->checkInCalendar()->month, "2025-11");
    EXPECT_EQ(log.startingWith("[GroupDetailViewModel] loadCheckinCalendar failed: ").size(), 1);
}

}  // namespace
