/*
 * Exercises the paged friends list behind a picker, the loads that start an add-members screen,
 * and the chip of a chosen friend. Seeded friendships decide how many pages there are, and the
 * recorded requests show which pages were asked for. The cursor ties the steps together: a first
 * page sets it, a next page needs it, and its absence ends scrolling as well as the run a search
 * sets off. Scripted failures and held answers pin down the moments at which state is read.
 */
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/base/detached_task.h"
#include "lib/contacts/friends_picker_view_model.h"
#include "lib/contacts/user_profile_args.h"
#include "lib/contacts/views/selected_friend_chip.h"
#include "lib/transport/repositories/group_repository.h"
#include "tests/contacts/contacts_fixture.h"

#include <QAbstractButton>
#include <QUrlQuery>

namespace quillo::testing {
namespace {

using namespace std::chrono_literals;
constexpr auto kLong = std::chrono::seconds(15);
const QString kFriends = QStringLiteral("/api/friends");

class FriendsPickerTest : public ContactsTest {
protected:
    // `count` new friends of Alice, "Friend 1" and on.
    void addFriends(int count)
    {
        // Users are created first, because the friendships need the ids that addUsers returns. The
        // paging test expects "Friend 60" at the very end, which is creation order; sorted as
        // text, "Friend 9" would be last.
        QJsonArray users;
        for (int i = 1; i <= count; ++i)
            users.append(QJsonObject{{"displayName", QStringLiteral("Friend %1").arg(i)}});
        QJsonArray pairs;
        for (const QString& id : addUsers(users))
            pairs.append(QJsonObject{{"a", aliceId}, {"b", id}});
        world.seed(QJsonObject{{"friends", pairs}});
    }
    std::shared_ptr<FriendsPickerViewModel> newPicker()
    {
        auto picker = std::make_shared<FriendsPickerViewModel>(of(*alice).friends);
        // The fixture keeps a reference as well, so a picker outlives the test's own pointer to
        // it.
        viewModels.push_back(picker);
        return picker;
    }
    // The query of every friends request so far.
    QList<QUrlQuery> pageRequests()
    {
        // The recorded search string starts with "?", which mid(1) drops: "?limit=50" becomes
        // "limit=50". Requests of all pickers in the test end up in this one list, oldest first.
        QList<QUrlQuery> seen;
        for (const QJsonValue& entry : requestsTo(kFriends))
            seen << QUrlQuery(entry.toObject().value("search").toString().mid(1));
        return seen;
    }
    // One entry per request, with "-" for a request without a cursor, that is, a first page. A
    // picker that walks through 120 friends yields "-", then two different cursors.
    QStringList cursors()
    {
        QStringList seen;
        for (const QUrlQuery& query : pageRequests())
            seen << (query.hasQueryItem("cursor") ? query.queryItemValue("cursor") : QStringLiteral("-"));
        return seen;
    }
};

TEST_F(FriendsPickerTest, PagesOfFiftyUntilAPageWithoutACursor)
{
    // Sixty friends make one full page of 50 and a last page of 10.
    addFriends(60);
    auto picker = newPicker();
    int notified = 0;
    // Attached after the picker is built, so only changes caused by the loads are counted.
    QObject::connect(picker.get(), &ViewModelBase::changed, [&] { ++notified; });
    runTask(picker->loadFirstPage(), kLong);
    EXPECT_EQ(picker->friends().size(), 50);
    ASSERT_TRUE(picker->nextCursor());
    EXPECT_FALSE(picker->loading());
    EXPECT_FALSE(picker->loadError());
    EXPECT_EQ(notified, 2) << "loading, then loaded";
    runTask(picker->loadNextPage(), kLong);
    EXPECT_EQ(picker->friends().size(), 60);
    EXPECT_EQ(picker->friends().last()->displayName, QStringLiteral("Friend 60"));
    EXPECT_EQ(picker->nextCursor(), std::nullopt);
    // The last page left no cursor, so this call has to return without sending. The count of 2
    // below depends on it.
    runTask(picker->loadNextPage(), kLong);
    const QList<QUrlQuery> asked = pageRequests();
    ASSERT_EQ(asked.size(), 2) << "after the last page nothing is sent";
    for (const QUrlQuery& query : asked)
        EXPECT_EQ(query.queryItemValue("limit"), QStringLiteral("50"));
    EXPECT_FALSE(asked[0].hasQueryItem("cursor"));
    EXPECT_TRUE(asked[1].hasQueryItem("cursor"));
}

TEST_F(FriendsPickerTest, FailuresKeepTheListAndTheCursor)
{
    addFriends(60);
    auto picker = newPicker();
    // Serves one request only; the second loadFirstPage() below gets a real answer.
    answer("GET", kFriends, 500, QJsonObject{{"code", "INTERNAL"}, {"message", "Friends are resting"}});
    runTask(picker->loadFirstPage(), kLong);
    EXPECT_TRUE(picker->loadError());
    ASSERT_TRUE(picker->apiError());
    EXPECT_EQ(picker->apiError()->message(), QStringLiteral("Friends are resting"));
    EXPECT_TRUE(picker->friends().isEmpty());
    // The failed first page left no cursor, so there is no next page to ask for and the single
    // request so far is the failed one.
    runTask(picker->loadNextPage(), kLong);
    EXPECT_EQ(requestsTo(kFriends).size(), 1) << "no next page without a cursor";

    runTask(picker->loadFirstPage(), kLong);
    EXPECT_FALSE(picker->loadError());
    EXPECT_FALSE(picker->apiError()) << "a new first page clears the error";
    const std::optional<QString> cursor = picker->nextCursor();
    ASSERT_TRUE(cursor);
    answer("GET", kFriends, 500, QJsonObject{{"code", "INTERNAL"}, {"message", "Next page is resting"}});
    runTask(picker->loadNextPage(), kLong);
    EXPECT_FALSE(picker->loadError()) << "a next page sets no error state";
    EXPECT_EQ(picker->apiError()->message(), QStringLiteral("Next page is resting"));
    EXPECT_EQ(picker->friends().size(), 50);
    // List and cursor are both untouched by the failure, which is what lets a plain repeat of
    // loadNextPage() pick up the missing page without a gap or duplicates.
    EXPECT_EQ(picker->nextCursor(), cursor);
    runTask(picker->loadNextPage(), kLong);
    EXPECT_EQ(picker->friends().size(), 60);
    // Four requests were sent: the failed first page, the good first page, the failed next page
    // and its repeat. mid(2) skips the two first pages, and the remaining two must carry the same
    // cursor.
    EXPECT_EQ(cursors().mid(2), (QStringList{*cursor, *cursor})) << "the same page asked for again";
}

TEST_F(FriendsPickerTest, AQueryLoadsTheRemainingPagesOneAfterAnotherThenStops)
{
    addFriends(120);
    auto picker = newPicker();
    runTask(picker->loadFirstPage(), kLong);
    onFriendsPickerSearchChanged(picker, QStringLiteral("   "));
    settle();
    EXPECT_EQ(requestsTo(kFriends).size(), 1) << "a blank query loads nothing";
    EXPECT_EQ(picker->query(), QStringLiteral("   "));

    // Holding the answer keeps the search's first extra page in flight long enough to see
    // loadingMore and to try a scroll against it.
    hold("GET", kFriends, 300);
    onFriendsPickerSearchChanged(picker, QStringLiteral("friend 1"));
    EXPECT_TRUE(picker->loadingMore());
    EXPECT_EQ(picker->query(), QStringLiteral("friend 1"));
    // A scroll meanwhile sends nothing of its own.
    runTask(picker->loadNextPage(), kLong);
    // Nothing here awaits the run that the search started, so settle() has to cover it before the
    // list and the requests are counted.
    settle();
    EXPECT_EQ(picker->friends().size(), 120);
    EXPECT_EQ(picker->nextCursor(), std::nullopt);
    const QStringList asked = cursors();
    // 120 friends are pages of 50, 50 and 20, so three requests. The scroll would have made a
    // fourth, and equal cursors would mean that the run asked for the same page twice.
    ASSERT_EQ(asked.size(), 3);
    EXPECT_NE(asked[1], asked[2]);

    // A page that fails ends the run; the cursor stays for the next step.
    auto second = newPicker();
    runTask(second->loadFirstPage(), kLong);
    answer("GET", kFriends, 500, QJsonObject{{"code", "INTERNAL"}});
    second->setQuery(QStringLiteral("x"));
    // Called directly instead of through the search handler, so that the test can await the end of
    // the run.
    runTask(loadRemainingFriendPages(second), kLong);
    EXPECT_EQ(second->friends().size(), 50);
    EXPECT_TRUE(second->nextCursor());
    // Three requests from the first picker, then this one's first page and its failed page. A run
    // that carried on after the failure would have made it at least six.
    EXPECT_EQ(requestsTo(kFriends).size(), 5);
}

TEST_F(FriendsPickerTest, SelectionIsTheScreensAndEveryChangeNotifies)
{
    auto picker = newPicker();
    int notified = 0;
    QObject::connect(picker.get(), &ViewModelBase::changed, [&] { ++notified; });
    // No page has been loaded, so the selection accepts ids that are not in the friends list.
    // Toggling u1 twice takes it out again and leaves u2.
    picker->toggleSelected(QStringLiteral("u1"));
    picker->toggleSelected(QStringLiteral("u2"));
    picker->toggleSelected(QStringLiteral("u1"));
    EXPECT_EQ(picker->selection(), QSet<QString>{"u2"});
    // Replaces the whole set instead of adding to it, so u2 is gone. It notifies once although two
    // ids come in: three toggles and this call make the 4 below.
    picker->setSelection({QStringLiteral("u3"), QStringLiteral("u4")});
    EXPECT_TRUE(picker->isSelected(QStringLiteral("u4")));
    EXPECT_FALSE(picker->isSelected(QStringLiteral("u2")));
    EXPECT_EQ(notified, 4);
    picker->dispose();
    picker->toggleSelected(QStringLiteral("u5"));
    EXPECT_EQ(notified, 4) << "silent once disposed";
}

TEST_F(FriendsPickerTest, TheAddMembersStartLoadsFriendsAndMemberIdsSideBySide)
{
    // These three are Alice's only friends here. Bob and Carol join the group without being
    // friends, so the friends list and the member ids must come out different.
    addFriends(3);
    const QStringList others = addUsers(QJsonArray{QJsonObject{{"displayName", "Carol"}}});
    const QString groupId = world
                                .addConversation(QJsonObject{{"type", "GROUP"},
                                                             {"name", "Team"},
                                                             {"members", QJsonArray{aliceId, bobId, others[0]}},
                                                             {"owner", aliceId}})
                                .id;
    const QString membersPath = QStringLiteral("/api/groups/") + groupId + QStringLiteral("/members");
    const auto groups = std::make_shared<GroupRepository>(alice->api, alice->http, alice->store);
    struct Case {
        const char* what;
        bool shown;  // the screen is still shown when the ids answer
        std::optional<int> status;
    };
    const Case cases[] = {
        {"answered", true, std::nullopt},
        {"failed", true, 500},
        {"closed meanwhile", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without a status the request is only delayed and then answered normally, so the body
        // matters in the failing case alone. The delay is what separates the end of the friends
        // page from the arrival of the ids.
        hold("GET", membersPath, 300, c.status, QJsonObject{{"code", "INTERNAL"}, {"message", "Members are resting"}});
        auto state = std::make_shared<AddMembersState>();
        state->groupId = groupId;
        state->picker = newPicker();
        // The flag is shared with the host's isShown, so the running loads see the change made
        // further down. The rebuild counter is a plain local, and settle() lets the held answer
        // arrive before it goes out of scope.
        auto shown = std::make_shared<bool>(true);
        int rebuilds = 0;
        AddMembersHost host;
        host.isShown = [shown] { return *shown; };
        host.rebuild = [&rebuilds] { ++rebuilds; };
        host.groups = groups;
        // Earlier rounds have already loaded friends, so only the difference counts.
        const int friendPages = requestsTo(kFriends).size();
        startAddMembersLoads(state, host);
        EXPECT_TRUE(state->picker->loading()) << "the first page starts at once";
        EXPECT_TRUE(state->membersLoading);
        ASSERT_TRUE(waitUntil([&] { return !state->picker->loading(); }, kLong));
        EXPECT_TRUE(state->membersLoading) << "the member ids are still held";
        EXPECT_EQ(requestsTo(kFriends).size(), friendPages + 1);
        // Flipped after the friends page has arrived and before the ids have. The screen is open
        // when the loads start and closed when the answer comes, so the check has to be made at
        // that later moment.
        if (!c.shown)
            *shown = false;
        settle();
        EXPECT_EQ(state->picker->friends().size(), 3);
        if (!c.shown) {
            EXPECT_EQ(rebuilds, 0) << "no rebuild once the screen is gone";
            // The late answer is dropped as a whole. The state stays as it was during the load,
            // and no error or ids are written into it.
            EXPECT_TRUE(state->membersLoading);
            EXPECT_TRUE(state->existingMemberIds.isEmpty());
            continue;
        }
        EXPECT_EQ(rebuilds, 1);
        EXPECT_FALSE(state->membersLoading);
        EXPECT_EQ(state->membersError, c.status.has_value());
        if (c.status) {
            ASSERT_TRUE(state->membersApiError);
            EXPECT_EQ(state->membersApiError->message(), QStringLiteral("Members are resting"));
            EXPECT_TRUE(state->existingMemberIds.isEmpty());
        } else {
            // Alice is included: the ids are the group's full member list, with the current user
            // among them.
            EXPECT_EQ(state->existingMemberIds, (QSet<QString>{aliceId, bobId, others[0]}));
            EXPECT_FALSE(state->membersApiError);
        }
    }
}

TEST_F(FriendsPickerTest, AChipShowsTheLastWordAndOnlyAsksToBeRemoved)
{
    // The label is whatever follows the last space, and this overload does not trim. "Ann "
    // therefore gives an empty label, while the double space in "Mary Ann  Lee" does no harm.
    const struct {
        const char* name;
        const char* label;
    } cases[] = {{"Ann", "Ann"}, {"Ann Lee", "Lee"}, {"Ann ", ""}, {"Mary Ann  Lee", "Lee"}, {"Ann  ", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(selectedFriendChipLabel(QString::fromUtf8(c.name)), QString::fromUtf8(c.label));
    }
    // A user's display name comes trimmed.
    UserSummary::Fields spaced;
    spaced.id = QStringLiteral("u2");
    spaced.displayName = QStringLiteral(" Ann Lee ");
    // As a plain string, " Ann Lee " would give an empty label because of its trailing space.
    // Through UserSummary the name is trimmed first and "Lee" remains.
    EXPECT_EQ(selectedFriendChipLabel(UserSummary(spaced)), QStringLiteral("Lee"));
    UserSummary::Fields f;
    f.id = QStringLiteral("u1");
    f.displayName = QStringLiteral("Ann Lee");
    // Remark and profile name end in different words, so the checks can tell which one the chip
    // uses: "B" for the label, but the full "Ann Lee" for the avatar.
    f.remark = QStringLiteral("Annie B");
    // Set to online so that the missing presence dot below is the chip's choice and not the result
    // of an offline friend.
    f.online = true;
    int removed = 0;
    SelectedFriendChip chip(UserSummary(f), [&] { ++removed; });
    chip.show();
    EXPECT_EQ(chip.height(), SelectedFriendChip::kHeight);
    EXPECT_EQ(chip.label(), QStringLiteral("B")) << "the display name, remark first";
    EXPECT_EQ(chip.avatar()->config().name, QStringLiteral("Ann Lee")) << "the profile name";
    EXPECT_EQ(chip.avatar()->config().size, SelectedFriendChip::kAvatarSize);
    EXPECT_FALSE(chip.avatar()->showsPresenceDot());
    chip.removeButton()->click();
    EXPECT_EQ(removed, 1);
}

}  // namespace
}  // namespace quillo::testing
