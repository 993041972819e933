// The join requests against the reference server: the records' readers, the
// repository's wire, the view model's paging with its generation and dedupe,
// the one-at-a-time review with the server's refusals, who may manage
// joining, the info page's count refresh, and the live reloads between an
// owner, an admin and two outsiders on clients of their own.
#include "lib/groups/views/group_invite_join_sheet.h"
#include "lib/models/json_reader.h"
#include "lib/transport/http/http_error.h"
#include "tests/groups/join_requests_fixture.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace quillo::testing {
namespace {

using JoinRequestRecordsTest = JoinRequestsTest;

// Runs without the server: JSON goes straight into the reader functions. The app clock it installs
// stays set until it is replaced, so the test ends by clearing it; the checks in between are
// EXPECTs, which carry on after a failure and so still reach that last line.
TEST(JoinRequestReaders, RecordsAndTheirFallbacks)
{
    // The manual clock is fixed at the same instant as now, so a createdAt that falls back to the
    // clock can be compared for equality instead of within a tolerance.
    auto clock = std::make_shared<ManualClock>();
    clock->setWallNow(
        std::chrono::milliseconds(QDateTime::fromString("2027-01-01T09:30:00Z", Qt::ISODate).toMSecsSinceEpoch()));
    setAppClock(clock);
    const QDateTime now = QDateTime::fromString("2027-01-01T09:30:00Z", Qt::ISODate);

    // userName is compared with user.name(), the resolved name, not with one raw field; deleted
    // stands for whether deletedAt has a value.
    struct Case {
        const char* name;
        QJsonObject json;
        QString id;
        GroupJoinRequestStatus status;
        QString userName;
        bool deleted;
        QDateTime createdAt;
    };
    // Three conversions are packed into this record: the number 7 must read as the text "7", the
    // lower-case "approved" as Approved, and the padded "  Ann  " as "Ann".
    const QJsonObject full{{"id", 7},
                           {"conversationId", "c1"},
                           {"status", "approved"},
                           {"createdAt", "2026-12-30T10:00:00Z"},
                           {"reviewedAt", "2026-12-31T10:00:00Z"},
                           {"user", QJsonObject{{"id", "u1"}, {"displayName", "  Ann  "}, {"nickname", "annie"}}}};
    // The name falls back in steps, and each step counts only if something is left after trimming:
    // displayName, then nickname, then the id. So "  " with " nick " gives "nick", while a
    // nickname of " " gives "u3".
    const Case cases[] = {
        {"every field", full, "7", GroupJoinRequestStatus::Approved, "Ann", false,
         QDateTime::fromString("2026-12-30T10:00:00Z", Qt::ISODate)},
        {"nothing: pending, no user, the clock's time", QJsonObject{}, "", GroupJoinRequestStatus::Pending, "", false,
         now},
        {"unknown status, unreadable time", QJsonObject{{"status", "LATER"}, {"createdAt", "soon"}}, "",
         GroupJoinRequestStatus::Pending, "", false, now},
        {"user not an object", QJsonObject{{"user", "u1"}}, "", GroupJoinRequestStatus::Pending, "", false, now},
        {"blank display name: the nickname",
         QJsonObject{{"user", QJsonObject{{"id", "u2"}, {"displayName", "  "}, {"nickname", " nick "}}}}, "",
         GroupJoinRequestStatus::Pending, "nick", false, now},
        {"neither: the id", QJsonObject{{"user", QJsonObject{{"id", "u3"}, {"nickname", " "}}}}, "",
         GroupJoinRequestStatus::Pending, "u3", false, now},
        {"deleted account", QJsonObject{{"user", QJsonObject{{"id", "u4"}, {"deletedAt", "2026-11-01T00:00:00Z"}}}}, "",
         GroupJoinRequestStatus::Pending, "u4", true, now},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GroupJoinRequest request = groupJoinRequestFromJson(c.json);
        EXPECT_EQ(request.id, c.id);
        EXPECT_EQ(request.status, c.status);
        EXPECT_EQ(request.user.name(), c.userName);
        EXPECT_EQ(request.user.deletedAt.has_value(), c.deleted);
        EXPECT_EQ(request.createdAt, c.createdAt);
    }
    // The full record is read once more for the fields the table has no column for.
    const GroupJoinRequest read = groupJoinRequestFromJson(full);
    EXPECT_EQ(read.conversationId, "c1");
    EXPECT_EQ(read.reviewedAt, QDateTime::fromString("2026-12-31T10:00:00Z", Qt::ISODate));
    EXPECT_FALSE(read.user.isCustomerService);
    EXPECT_TRUE(groupJoinRequestUserFromJson(QJsonObject{{"isCustomerService", true}}).isCustomerService);
    // Flags are not coerced: the text "true" reads as false, unlike the numeric id above, which is
    // turned into text.
    EXPECT_FALSE(groupJoinRequestUserFromJson(QJsonObject{{"isCustomerService", "true"}}).isCustomerService);

    // Pages: a list that is not one reads as empty; a bad element or total fails the read.
    const GroupJoinRequestPage page = groupJoinRequestPageFromJson(
        QJsonObject{{"items", QJsonArray{QJsonObject{{"id", "a"}}}}, {"total", 3}, {"nextCursor", ""}});
    EXPECT_EQ(page.items.size(), 1);
    EXPECT_EQ(page.total, 3);
    // The cursor is an optional, and an empty optional would not equal QString(). The reader
    // therefore keeps "" as a present value, and it is left to the view model to treat it as the
    // end of the list.
    EXPECT_EQ(page.nextCursor, QString());
    const GroupJoinRequestPage bare = groupJoinRequestPageFromJson(QJsonObject{{"items", "none"}});
    EXPECT_TRUE(bare.items.isEmpty());
    EXPECT_EQ(bare.total, 0);
    EXPECT_FALSE(bare.nextCursor);
    // An empty object is a valid element, since every field has a fallback; the 5 is what makes
    // the read throw, and no partial page comes back.
    EXPECT_THROW(groupJoinRequestPageFromJson(QJsonObject{{"items", QJsonArray{QJsonObject{}, 5}}}), JsonFormatError);
    // A missing total reads as 0, but one of the wrong type is an error: "3" is not parsed as a
    // number.
    EXPECT_THROW(groupJoinRequestPageFromJson(QJsonObject{{"total", "3"}}), JsonFormatError);
    setAppClock(nullptr);
}

// The wire of the three calls as the server logged it.
TEST_F(JoinRequestRecordsTest, RepositoryWire)
{
    const QString groupId = addApprovalGroup();
    // The avatar is seeded as a relative path, so the checks below can tell whether the repository
    // resolved it against the client's base URL.
    world.seed(QJsonObject{{"users", QJsonArray{QJsonObject{{"id", caraId}, {"avatarUrl", "/files/cara.png"}}}}});
    const QStringList ids = fileRequests(groupId, {caraId, danId});
    GroupRepository& groups = *sides[kOwner].groups;
    // Trailing slashes are cut off so that base + "/files/cara.png" has exactly one slash at the
    // joint; the expected URLs below are built from this value.
    QString base = sides[kOwner].client->http->baseUrl();
    while (base.endsWith(u'/'))
        base.chop(1);

    const GroupJoinRequestPage page = runTask(groups.listJoinRequests(groupId, std::nullopt), kGroupWait);
    // This must be an ASSERT, because items[0] is indexed below and would be out of range on an
    // empty page.
    ASSERT_EQ(page.items.size(), 2);
    EXPECT_EQ(page.total, 2);
    EXPECT_FALSE(page.nextCursor);
    EXPECT_EQ(page.items[0].user.id, caraId);
    EXPECT_EQ(page.items[0].user.avatarUrl, base + "/files/cara.png");
    runTask(groups.listJoinRequests(groupId, QString()), kGroupWait);
    runTask(groups.listJoinRequests(groupId, QStringLiteral("1")), kGroupWait);
    // The log holds the three list calls in the order they were made: no cursor, an empty cursor,
    // then "1". Query values are logged as text, hence "50" and not 50.
    const QList<QJsonObject> lists = requestsOf("GET", listPath(groupId));
    ASSERT_EQ(lists.size(), 3);
    EXPECT_EQ(lists[0].value("query").toObject(), (QJsonObject{{"limit", "50"}})) << "no cursor on a first page";
    EXPECT_EQ(lists[1].value("query").toObject(), (QJsonObject{{"limit", "50"}})) << "nor for an empty one";
    EXPECT_EQ(lists[2].value("query").toObject(), (QJsonObject{{"limit", "50"}, {"cursor", "1"}}));

    // The two reviews use different languages, so a fixed or swapped lang header would show up in
    // the checks below.
    const GroupJoinRequest approved = runTask(groups.approveJoinRequest(groupId, "zh-CN", ids[0]), kGroupWait);
    EXPECT_EQ(approved.status, GroupJoinRequestStatus::Approved);
    EXPECT_EQ(approved.user.avatarUrl, base + "/files/cara.png");
    runTask(groups.rejectJoinRequest(groupId, "en", ids[1]), kGroupWait);
    const QList<QJsonObject> approves = requestsOf("POST", reviewPath(groupId, ids[0], "approve"));
    const QList<QJsonObject> rejects = requestsOf("POST", reviewPath(groupId, ids[1], "reject"));
    ASSERT_EQ(approves.size(), 1);
    ASSERT_EQ(rejects.size(), 1);
    EXPECT_EQ(approves[0].value("headers").toObject().value("lang").toString(), "zh-CN");
    EXPECT_EQ(rejects[0].value("headers").toObject().value("lang").toString(), "en");
    // isNull() is false for a key that is absent, so this also requires the log entry to carry a
    // body key whose value is null.
    EXPECT_TRUE(approves[0].value("body").isNull()) << "no body";

    // The request id stays one path segment; the refusal reaches the caller.
    EXPECT_THROW(runTask(groups.approveJoinRequest(groupId, "en", "a/b c"), kGroupWait), HttpError);
    // The slash and the space must arrive as %2F and %20. Left as it is, "a/b c" would split into
    // the segments "a" and "b c" and address a different route.
    EXPECT_EQ(requestsOf("POST", listPath(groupId) + "/a%2Fb%20c/approve").size(), 1);
    // A missing answer body reads as {}.
    answer("POST", reviewPath(groupId, ids[1], "reject"), 200, QJsonValue());
    // The result is built from the readers' fallbacks alone. Pending here is the default for a
    // missing status and says nothing about the request, which was already rejected above.
    const GroupJoinRequest empty = runTask(groups.rejectJoinRequest(groupId, "en", ids[1]), kGroupWait);
    EXPECT_TRUE(empty.id.isEmpty());
    EXPECT_EQ(empty.status, GroupJoinRequestStatus::Pending);
}

// Each case arranges the server, runs the steps and checks what is left.
TEST_F(JoinRequestRecordsTest, PagingTable)
{
    // The cases share one group of 52 requests: with pages of 50 that makes one full page and a
    // remainder of two. No case reviews anything, so the server's list stays the same, and each
    // case builds its own model.
    const QString groupId = addApprovalGroup();
    QStringList outsiders;
    for (int i = 0; i < 52; ++i)
        outsiders << QStringLiteral("Asker %1").arg(i);
    const QStringList askers = world.addUsers(outsiders);
    // The ids are used by position from here on: ids[i] belongs to askers[i], and the server lists
    // them in this same order.
    const QStringList ids = fileRequests(groupId, askers);
    const QString path = listPath(groupId);
    // Narrows a prepared answer to the request that carries cursor "50", so a first-page load
    // cannot use it up.
    const QJsonObject secondPage{{"cursor", "50"}};

    {
        SCOPED_TRACE("a next cursor \"\" has no more");
        auto model = modelOf(kOwner, groupId);
        // A prepared answer serves one request; the next load of the same path reaches the real
        // server again, as the following case relies on.
        answer("GET", path, 200,
               QJsonObject{
                   {"items", QJsonArray{requestJson(ids[0], groupId, askers[0])}}, {"total", 1}, {"nextCursor", ""}});
        runTask(model->loadPage(), kGroupWait);
        EXPECT_EQ(model->items().size(), 1);
        EXPECT_FALSE(model->hasMore());
    }
    {
        SCOPED_TRACE("pages of 50; an appended page that repeats a shown id adds it once");
        auto model = modelOf(kOwner, groupId);
        runTask(model->loadPage(), kGroupWait);
        ASSERT_EQ(model->items().size(), 50);
        EXPECT_EQ(model->total(), 52);
        EXPECT_EQ(model->nextCursor(), QStringLiteral("50"));
        EXPECT_TRUE(model->hasMore());
        // One id repeats a row already shown (49) and another appears twice within the page itself
        // (50). Three elements arrive but only one row is new, so 50 becomes 51.
        answer("GET", path, 200,
               QJsonObject{{"items", QJsonArray{requestJson(ids[49], groupId, askers[49]),
                                                requestJson(ids[50], groupId, askers[50]),
                                                requestJson(ids[50], groupId, askers[50])}},
                           {"total", 52},
                           {"nextCursor", "51"}},
               secondPage);
        runTask(model->loadPage(false), kGroupWait);
        EXPECT_EQ(model->items().size(), 51);
        EXPECT_EQ(idsOf(*model).mid(48), (QStringList{ids[48], ids[49], ids[50]}));
        // The prepared page left "51" as the cursor. This load sends it to the real server, which
        // answers with the one remaining request, and the full list comes out in order.
        runTask(model->loadPage(false), kGroupWait);
        EXPECT_EQ(idsOf(*model), ids) << "the real next page brings the last one";
        EXPECT_FALSE(model->hasMore());
    }
    {
        SCOPED_TRACE("a failed Load more or a failed reset with rows changes nothing");
        auto model = modelOf(kOwner, groupId);
        runTask(model->loadPage(), kGroupWait);
        const QStringList shown = idsOf(*model);
        // This answer is tied to the second page and the 503 below to whichever list request comes
        // next, so each of the two loads meets its own failure.
        answer("GET", path, 500, QJsonObject{{"code", "DOWN"}, {"message", "Service down"}}, secondPage);
        runTask(model->loadPage(false), kGroupWait);
        answer("GET", path, 503, QJsonObject{{"message", "Service down"}});
        runTask(model->loadPage(true), kGroupWait);
        EXPECT_EQ(idsOf(*model), shown);
        EXPECT_EQ(model->total(), 52);
        EXPECT_EQ(model->nextCursor(), QStringLiteral("50"));
        // With rows on screen a failure is not reported: loadFailed and error stay unset, and the
        // old cursor is kept, so Load more can be tried again from the same place.
        EXPECT_FALSE(model->loadFailed());
        EXPECT_FALSE(model->error());
        EXPECT_FALSE(model->loading() || model->loadingMore());
    }
    {
        SCOPED_TRACE("a failed first reset: the failure and the server's text");
        // A fresh model has no rows to fall back on, so here the same kind of failure has to be
        // reported through loadFailed and error.
        auto model = modelOf(kOwner, groupId);
        answer("GET", path, 503, QJsonObject{{"code", "DOWN"}, {"message", "Service down"}});
        runTask(model->loadPage(), kGroupWait);
        EXPECT_TRUE(model->items().isEmpty());
        EXPECT_TRUE(model->loadFailed());
        ASSERT_TRUE(model->error());
        EXPECT_EQ(model->error()->message(), QStringLiteral("Service down"));
        // The prepared 503 is used up, so this retry gets the real first page.
        runTask(model->loadPage(), kGroupWait);
        EXPECT_FALSE(model->loadFailed()) << "a retry that works clears it";
        EXPECT_FALSE(model->error());
        EXPECT_EQ(model->items().size(), 50);
    }
}

// A load remembers the generation it started under, and a reset moves the generation on, so an
// answer from before the reset can be recognised and dropped. The test counts list requests as
// well as rows, because a load that wrongly ran could still leave the same rows behind.
TEST_F(JoinRequestRecordsTest, GenerationsOfOverlappingLoads)
{
    const QString groupId = addApprovalGroup();
    QStringList outsiders;
    // 51 requests leave exactly one row for the second page, so a late answer that landed would
    // show as 51 rows instead of 50.
    for (int i = 0; i < 51; ++i)
        outsiders << QStringLiteral("Asker %1").arg(i);
    const QStringList ids = fileRequests(groupId, world.addUsers(outsiders));
    const QString path = listPath(groupId);
    auto model = modelOf(kOwner, groupId);
    runTask(model->loadPage(), kGroupWait);
    ASSERT_EQ(model->items().size(), 50);
    const int before = listRequests(groupId);

    // A reset while "Load more" waits: the older answer is dropped.
    holdOnce("GET", path, 400, QJsonObject{{"cursor", "50"}});
    // A QCoro task starts running when it is called, so the request is already under way and
    // loadingMore is set before anything awaits the task.
    QCoro::Task<void> more = model->loadPage(false);
    EXPECT_TRUE(model->loadingMore());
    // This call returns while the first Load more is still held. Had it sent a request, the count
    // at the end of this step would be before + 3 rather than before + 2.
    runTask(model->loadPage(false), kGroupWait);  // any load runs: no-op
    const int generation = model->generation();
    runTask(model->loadPage(true), kGroupWait);
    EXPECT_EQ(model->generation(), generation + 1);
    EXPECT_FALSE(model->loadingMore()) << "the reset's end clears both";
    // The held task still has to be run to its end: only once its answer has arrived does the row
    // count show that the answer was dropped.
    runTask(std::move(more), kGroupWait);
    EXPECT_EQ(model->items().size(), 50) << "the held page never lands";
    EXPECT_EQ(listRequests(groupId), before + 2);

    // A reset during a reset is a no-op.
    holdOnce("GET", path, 300);
    QCoro::Task<void> first = model->loadPage(true);
    EXPECT_TRUE(model->loading());
    runTask(model->loadPage(true), kGroupWait);
    runTask(std::move(first), kGroupWait);
    // One more than before + 2: the held reset sent its request and the overlapping one sent none.
    EXPECT_EQ(listRequests(groupId), before + 3);
    EXPECT_EQ(idsOf(*model), ids.mid(0, 50));
}

// The blocks share one group and build on each other: what one leaves pending on the server is
// what the next one loads, so their order matters.
TEST_F(JoinRequestRecordsTest, ReviewTable)
{
    const QString groupId = addApprovalGroup();
    const QStringList ids = fileRequests(groupId, {caraId, danId, memberId});
    {
        SCOPED_TRACE("approve and reject until the last: empty and 0");
        auto model = modelOf(kOwner, groupId);
        runTask(model->loadPage(), kGroupWait);
        ASSERT_EQ(model->total(), 3);
        // A successful review takes the row out of the model and lowers the total by one, with no
        // new loadPage call from the test.
        const JoinRequestReviewResult approved = runTask(model->approve(model->items()[0], "en"), kGroupWait);
        EXPECT_TRUE(approved.ok);
        EXPECT_EQ(idsOf(*model), (QStringList{ids[1], ids[2]}));
        EXPECT_EQ(model->total(), 2);
        // Positions have shifted: after the first approval index 1 is ids[2], so that is the
        // request rejected here, and ids[1] is approved next.
        EXPECT_TRUE(runTask(model->reject(model->items()[1], "en"), kGroupWait).ok);
        EXPECT_TRUE(runTask(model->approve(model->items()[0], "en"), kGroupWait).ok);
        EXPECT_TRUE(model->items().isEmpty());
        EXPECT_EQ(model->total(), 0);
        EXPECT_FALSE(model->reviewingId());
        EXPECT_EQ(requestsOf("POST", reviewPath(groupId, ids[2], "reject")).size(), 1);
    }
    const QStringList more = fileRequests(groupId, {caraId, danId});
    {
        SCOPED_TRACE("a total of 0 stays 0 after a success");
        auto model = modelOf(kOwner, groupId);
        // The page claims a total of 0 while holding one row. Plain subtraction after the review
        // would give -1; the model has to stop at 0.
        answer("GET", listPath(groupId), 200,
               QJsonObject{{"items", QJsonArray{requestJson(more[0], groupId, caraId)}}, {"total", 0}});
        runTask(model->loadPage(), kGroupWait);
        EXPECT_TRUE(runTask(model->reject(model->items()[0], "en"), kGroupWait).ok);
        EXPECT_EQ(model->total(), 0);
    }
    {
        SCOPED_TRACE("a second review while the first waits: refused at once, nothing sent");
        auto model = modelOf(kOwner, groupId);
        const QStringList pair = fileRequests(groupId, {caraId});
        runTask(model->loadPage(), kGroupWait);
        // The previous block rejected more[0] on the server, so the list now starts with more[1],
        // followed by the request just filed.
        ASSERT_EQ(idsOf(*model), (QStringList{more[1], pair[0]}));
        holdOnce("POST", reviewPath(groupId, more[1], "reject"), 400);
        // The task is kept rather than awaited, so the review is still in flight, with its id as
        // the one being reviewed, while the second is tried.
        QCoro::Task<JoinRequestReviewResult> first = model->reject(model->items()[0], "en");
        EXPECT_TRUE(model->isReviewing(model->items()[0]));
        EXPECT_FALSE(model->isReviewing(model->items()[1]));
        const JoinRequestReviewResult second = runTask(model->approve(model->items()[1], "en"), kGroupWait);
        EXPECT_FALSE(second.ok);
        // A refusal by the model itself carries no message, since no server text exists; the log
        // check below confirms that no approve was sent.
        EXPECT_FALSE(second.message);
        EXPECT_TRUE(runTask(std::move(first), kGroupWait).ok);
        EXPECT_TRUE(requestsOf("POST", reviewPath(groupId, pair[0], "approve")).isEmpty());
        EXPECT_EQ(idsOf(*model), (QStringList{pair[0]}));
    }
    {
        SCOPED_TRACE("refusals: the trimmed server message, the request kept");
        const QString pending = fileRequests(groupId, {danId}).value(0);
        auto model = modelOf(kOwner, groupId);
        runTask(model->loadPage(), kGroupWait);
        const QStringList shown = idsOf(*model);
        ASSERT_TRUE(shown.contains(pending));
        // Taken as a copy, so the same request can be reviewed again and again below whatever
        // happens to the model's list.
        const GroupJoinRequest request = model->items()[shown.indexOf(pending)];
        // message is empty where the answer holds no usable text; the review must then fail
        // without inventing one.
        struct Refusal {
            const char* name;
            int status;
            QJsonValue body;
            std::optional<QString> message;
        };
        const Refusal refusals[] = {
            {"padded message", 409, QJsonObject{{"message", " Already handled "}}, QStringLiteral("Already handled")},
            {"blank message", 409, QJsonObject{{"message", "   "}}, std::nullopt},
            {"not an object", 500, QJsonArray{"no"}, std::nullopt},
        };
        for (const Refusal& r : refusals) {
            SCOPED_TRACE(r.name);
            answer("POST", reviewPath(groupId, pending, "approve"), r.status, r.body);
            const JoinRequestReviewResult result = runTask(model->approve(request, "en"), kGroupWait);
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.message, r.message);
            EXPECT_EQ(idsOf(*model), shown);
            // The reviewing id has to be cleared after a failure too; otherwise each later review
            // on this model would be refused without being sent.
            EXPECT_FALSE(model->reviewingId());
        }
        // The real server's refusals: a reviewed request, a locked group.
        runTask(sides[kAdmin].groups->rejectJoinRequest(groupId, "en", pending), kGroupWait);
        EXPECT_EQ(runTask(model->approve(request, "en"), kGroupWait).message,
                  QStringLiteral("This join request was already reviewed"));
        const QString other = fileRequests(groupId, {caraId}).value(0);
        changeGroup(groupId, QJsonObject{{"locked", true}});
        // Only the id is replaced; the other fields still describe Dan's request, so the outcome
        // shows that a review goes by the id alone.
        GroupJoinRequest locked = request;
        locked.id = other;
        EXPECT_EQ(runTask(model->approve(locked, "en"), kGroupWait).message,
                  QStringLiteral("Join requests can't be approved while this group is locked."));
        EXPECT_TRUE(runTask(model->reject(locked, "en"), kGroupWait).ok) << "rejecting stays open";
    }
}

// canManageJoinRequests by the record: abilities when present, else the role.
TEST_F(JoinRequestRecordsTest, WhoMayManageJoining)
{
    // manageJoining without a value means the record gets no abilities object at all, which
    // differs from abilities that say false.
    struct Case {
        const char* name;
        GroupRole role;
        std::optional<bool> manageJoining;
        bool expected;
    };
    // Abilities win in both directions: they let a plain member in and keep an owner out. The role
    // decides only in the last three rows.
    const Case cases[] = {
        {"a member allowed by abilities", GroupRole::Member, true, true},
        {"an admin denied by abilities", GroupRole::Admin, false, false},
        {"an owner denied by abilities", GroupRole::Owner, false, false},
        {"no abilities: owner", GroupRole::Owner, std::nullopt, true},
        {"no abilities: admin", GroupRole::Admin, std::nullopt, true},
        {"no abilities: member", GroupRole::Member, std::nullopt, false},
    };
    const QString groupId = addApprovalGroup();
    fileRequests(groupId, {caraId});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fields are taken afresh from the row for each case, so the abilities set for one
        // case do not leak into the next.
        GroupConversation::Fields f = row(groupId).fields();
        f.explicitMyRole = c.role;
        if (c.manageJoining) {
            GroupAbilities abilities;
            abilities.manageJoining = *c.manageJoining;
            f.myAbilities = abilities;
        }
        // The side only supplies a client for the request; the permission under test comes from
        // the record, so the owner cases can run on Adam's client.
        const int side = c.role == GroupRole::Member ? kMember : kAdmin;
        auto detail =
            std::make_shared<GroupDetailViewModel>(GroupConversation(f), sides[side].groups, sides[side].cache);
        details.push_back(detail);
        EXPECT_EQ(detail->canManageJoinRequests(), c.expected);
        const int before = listRequests(groupId);
        runTask(detail->refreshJoinRequestCount(), kGroupWait);
        if (!c.expected) {
            EXPECT_EQ(listRequests(groupId), before) << "nothing is asked";
            EXPECT_FALSE(detail->joinRequestCountLoaded());
        } else {
            // Only the sending is checked here, not what the server makes of the request or
            // whether the count was loaded.
            EXPECT_EQ(listRequests(groupId), before + 1);
        }
    }
}

// The count takes the page's total and only its PENDING, non-empty ids,
// which the live updates then count down.
TEST_F(JoinRequestRecordsTest, CountRefreshTakesPendingIds)
{
    const QString groupId = addApprovalGroup();
    const QStringList ids = fileRequests(groupId, {caraId, danId});
    // The socket has to be connected for the owner's client to receive the review updates that the
    // end of this test counts on.
    connectSocket(kOwner);
    auto detail = liveDetailOf(kOwner, groupId);
    runTask(detail->refresh(), kGroupWait);
    ASSERT_TRUE(detail->canManageJoinRequests());

    // A failure changes nothing.
    const bool loaded = detail->joinRequestCountLoaded();
    const int count = detail->pendingJoinRequestCount();
    answer("GET", listPath(groupId), 500, QJsonObject{{"message", "down"}});
    runTask(detail->refreshJoinRequestCount(), kGroupWait);
    EXPECT_EQ(detail->joinRequestCountLoaded(), loaded);
    EXPECT_EQ(detail->pendingJoinRequestCount(), count);

    // Three rows, a total of 2 and only one usable pending id: the three numbers differ, so the
    // count of 2 can only have come from total.
    answer("GET", listPath(groupId), 200,
           QJsonObject{
               {"items", QJsonArray{requestJson(ids[0], groupId, caraId),
                                    requestJson(ids[1], groupId, danId, "APPROVED"), requestJson("", groupId, danId)}},
               {"total", 2}});
    int changes = 0;
    QObject::connect(detail.get(), &ViewModelBase::changed, [&] { ++changes; });
    runTask(detail->refreshJoinRequestCount(), kGroupWait);
    EXPECT_TRUE(detail->joinRequestCountLoaded());
    EXPECT_EQ(detail->pendingJoinRequestCount(), 2);
    // At least one notification is required, not an exact number, so a refresh may announce its
    // steps separately.
    EXPECT_GE(changes, 1);

    // Dan's request was not taken as pending: its review counts nothing.
    // Olive's own listener marks when both updates have reached her client.
    QObject context;
    int updates = 0;
    sides[kOwner].client->chat->joinRequestUpdatedStream(&context, [&updates](const QJsonObject&) { ++updates; });
    // The request that was not taken as pending is reviewed first and the known one second. The
    // count goes 2, 2, 1; if every update counted, it would end at 0.
    runTask(sides[kAdmin].groups->rejectJoinRequest(groupId, "en", ids[1]), kGroupWait);
    runTask(sides[kAdmin].groups->rejectJoinRequest(groupId, "en", ids[0]), kGroupWait);
    ASSERT_TRUE(waitUntil([&] { return updates == 2; }, kGroupWait));
    EXPECT_EQ(detail->pendingJoinRequestCount(), 1);
}

// Owner Olive follows the group live; outsiders Cara and Dan ask through the
// invite sheet; admin Adam reviews.
TEST_F(JoinRequestRecordsTest, LiveReloadsAcrossClients)
{
    const QString groupId = addApprovalGroup();
    const QString otherGroup = addApprovalGroup();
    const InviteLink link = runTask(sides[kOwner].groups->getInviteLink(groupId), kGroupWait);
    // The invite code is the last path segment of the link, which is what the sheet expects as its
    // input.
    const QString code = link.url.section(QLatin1Char('/'), -1);
    auto model = modelOf(kOwner, groupId, true);
    // The list starts empty and the test never calls loadPage again, so the rows that appear later
    // must come from live reloads.
    runTask(model->loadPage(), kGroupWait);
    EXPECT_TRUE(model->items().isEmpty());

    for (int side : {kCara, kDan}) {
        SCOPED_TRACE(side);
        // The sheet is given only a code, so the side has to be switched before it is built for
        // the request to come from the right outsider.
        useSide(side);
        GroupInviteJoinSheet::Inputs inputs;
        inputs.code = code;
        GroupInviteJoinSheet sheet(inputs);
        ASSERT_TRUE(waitUntil([&] { return !sheet.isLoading(); }, kGroupWait));
        auto* join = sheet.findChild<QPushButton*>("groupInviteSheetButton");
        ASSERT_NE(join, nullptr);
        join->click();
        // The group requires approval, so the click ends in the Pending note, with a request
        // filed, rather than in membership.
        ASSERT_TRUE(waitUntil([&] { return sheet.note() == GroupInviteJoinSheet::Note::Pending; }, kGroupWait));
        settle();
    }
    // Two requests can set off more than one reload, so the wait also asks for loading to be over
    // before the rows are read.
    ASSERT_TRUE(waitUntil([&] { return model->items().size() == 2 && !model->loading(); }, kGroupWait));
    EXPECT_EQ(model->total(), 2);
    // The rows are matched by user id, so the test does not depend on the order in which the two
    // requests are listed.
    const QString caraRequest = model->items()[0].user.id == caraId ? model->items()[0].id : model->items()[1].id;
    const QString danRequest = model->items()[0].user.id == danId ? model->items()[0].id : model->items()[1].id;

    // Adam approves Cara elsewhere: the update reloads Olive's list to Dan alone.
    const int lists = listRequests(groupId);
    runTask(sides[kAdmin].groups->approveJoinRequest(groupId, "en", caraRequest), kGroupWait);
    ASSERT_TRUE(waitUntil([&] { return idsOf(*model) == QStringList{danRequest} && !model->loading(); }, kGroupWait));
    EXPECT_EQ(model->total(), 1);
    // More requests than before shows that the list was fetched again and not just trimmed
    // locally; the exact number of reloads is left open.
    EXPECT_GT(listRequests(groupId), lists);

    // An event of another group reloads nothing: Olive's own listener marks
    // when the event has reached her client.
    settle();
    QObject context;
    int updates = 0;
    sides[kOwner].client->chat->joinRequestUpdatedStream(&context, [&updates](const QJsonObject&) { ++updates; });
    // Taken after settling, so a reload left over from Cara's approval is not mistaken for one
    // caused by the other group's event.
    const int settled = listRequests(groupId);
    const QString elsewhere = fileRequests(otherGroup, {caraId}).value(0);
    runTask(sides[kAdmin].groups->rejectJoinRequest(otherGroup, "en", elsewhere), kGroupWait);
    // Without proof that the event arrived, an unchanged request count would mean nothing. The
    // settle that follows gives a wrongly started reload time to appear in the log.
    ASSERT_TRUE(waitUntil([&] { return updates == 1; }, kGroupWait));
    settle();
    EXPECT_EQ(listRequests(groupId), settled);

    // After dispose nothing reloads either.
    model->dispose();
    runTask(sides[kAdmin].groups->rejectJoinRequest(groupId, "en", danRequest), kGroupWait);
    // This listener hangs on its own context object and not on the model, so it still sees the
    // event after the model is disposed.
    ASSERT_TRUE(waitUntil([&] { return updates == 2; }, kGroupWait));
    settle();
    EXPECT_EQ(listRequests(groupId), settled);
    EXPECT_EQ(idsOf(*model), QStringList{danRequest}) << "a disposed model keeps what it had";
}

}  // namespace
}  // namespace quillo::testing
