// The transfer ownership page on the router against the reference server:
// which rows can be chosen, the Confirm button through a search and a
// running transfer, a search that matches nobody, the answers to the opener,
// a failed transfer, the hand-over seen by two clients, the owner's leave
// through the real page, and its renders in both languages.
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/groups/group_exit_flows.h"
#include "lib/groups/group_member_route_args.h"
#include "lib/groups/views/transfer_ownership_page.h"
#include "tests/groups/group_exit_pages_fixture.h"

#include <QPushButton>
#include <QTest>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Drives the transfer page the way a user would: open pushes it on the fixture's router and waits
// for the members, tap picks a row, search filters the list, and Confirm or back ends the page.
// The page's answer arrives through the task that the push leaves at the end of pending, so a test
// that wants the answer takes that task out and runs it. Members are found by user id through the
// list's model, never by a fixed row number, because headers share the list and a search moves the
// rows. Opening must finish before a tap, since rows exist once loading is over.
class TransferOwnershipPageTest : public GroupExitPagesTest {
protected:
    // Returns null when the push fails, so callers assert on the result before using it. The wait
    // is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    TransferOwnershipPage* open(std::shared_ptr<GroupDetailViewModel> detail)
    {
        GroupTransferOwnershipArgs args;
        args.detail = std::move(detail);
        auto* page =
            push<TransferOwnershipPage>(QStringLiteral("/group-transfer-ownership"), QVariant::fromValue(args));
        if (page) {
            EXPECT_TRUE(waitUntil([&] { return !page->detail()->isLoadingMembers(); }, kGroupWait));
        }
        QCoreApplication::processEvents();
        return page;
    }

    // Gives the index in the full item list, headers counted, or -1 when the user has no member
    // row, for example while a search hides them. Checking the kind keeps a header from matching
    // by its key.
    static int rowOf(TransferOwnershipPage* page, const QString& userId)
    {
        const auto& items = page->list()->membersModel()->items();
        for (int i = 0; i < items.size(); ++i) {
            if (items[i].kind == GroupMembersItem::Kind::Member && items[i].key == userId)
                return i;
        }
        return -1;
    }

    // An ASSERT that fails here ends this helper but not the calling test, so callers check the
    // resulting selection themselves.
    static void tap(TransferOwnershipPage* page, const QString& userId)
    {
        const int row = rowOf(page, userId);
        ASSERT_GE(row, 0) << userId.toStdString();
        // Scroll first: the row's rectangle is read afterwards, so that its centre is a point
        // inside the visible list.
        page->list()->scrollTo(page->list()->membersModel()->index(row));
        page->list()->activateAt(page->list()->rowRect(row).center());
        QCoreApplication::processEvents();
    }

    // Typing starts a delayed search, and the test clock is moved by exactly that delay instead of
    // sleeping.
    void search(TransferOwnershipPage* page, const QString& text)
    {
        page->searchField()->setText(text);
        clock.advance(GroupDetailViewModel::kMemberSearchDelay);
        // Both conditions are needed. The loading flag may still be false from before the search,
        // and the search text alone does not show that the rows have arrived. The text is compared
        // trimmed because the view model stores it so.
        ASSERT_TRUE(waitUntil(
            [&] { return !page->detail()->isLoadingMembers() && page->detail()->memberSearchText() == text.trimmed(); },
            kGroupWait));
        QCoreApplication::processEvents();
    }

    int left = 0;
    // Collects the values given to the host's close callback in order, so a second close would
    // show up as an extra entry.
    QStringList closed;

    // For the id "g1" this gives "/api/groups/g1/transfer-ownership". Holding, answering and
    // counting requests use the same string, so they cannot drift apart.
    QString transferPath(const QString& id) const
    {
        return QStringLiteral("/api/groups/") + id + QStringLiteral("/transfer-ownership");
    }
};

TEST_F(TransferOwnershipPageTest, NeitherTheOwnerNorMeCanBeChosen)
{
    const QString id = addGroup();
    // Adam is an admin here: the owner's row and his own are both not his to pick.
    TransferOwnershipPage* page = open(detailFor(1, id));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->page()->title(), "Transfer ownership");
    EXPECT_FALSE(page->confirmButton()->isEnabled()) << "nothing chosen yet";
    EXPECT_EQ(page->confirmButton()->height(), TransferOwnershipPage::kConfirmHeight);
    // The selectable member comes last on purpose: a choice made earlier would leave Confirm
    // enabled and spoil the checks of the rows that must not select.
    struct Case {
        const char* name;
        QString userId;
        GroupMemberRow::Trailing trailing;
        bool selects;
    };
    const Case cases[] = {
        {"the owner", ownerId, GroupMemberRow::Trailing::None, false},
        {"me", adminId, GroupMemberRow::Trailing::None, false},
        {"a member", memberId, GroupMemberRow::Trailing::Radio, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int row = rowOf(page, c.userId);
        // Guards the index below, as a missing row gives -1.
        ASSERT_GE(row, 0);
        EXPECT_EQ(page->list()->membersModel()->items()[row].row.trailing(), c.trailing);
        tap(page, c.userId);
        // Compares two booleans: for the owner the selected id must differ from the tapped one,
        // for Mia it must equal it.
        EXPECT_EQ(page->selectedUserId() == c.userId, c.selects);
        EXPECT_EQ(page->confirmButton()->isEnabled(), c.selects);
    }
    // The row carries its own selected flag for drawing, apart from the page's selectedUserId, so
    // both have to follow the tap.
    EXPECT_TRUE(page->list()->membersModel()->items()[rowOf(page, memberId)].row.selected);
}

TEST_F(TransferOwnershipPageTest, ConfirmFollowsTheChosenMemberThroughSearches)
{
    const QString id = addGroup();
    TransferOwnershipPage* page = open(detailFor(0, id));
    ASSERT_NE(page, nullptr);
    tap(page, memberId);
    ASSERT_TRUE(page->confirmButton()->isEnabled());

    search(page, QStringLiteral("Adam"));
    // A negative row means that the filter has removed Mia, which the next two checks depend on.
    EXPECT_LT(rowOf(page, memberId), 0);
    EXPECT_EQ(page->selectedUserId(), memberId) << "the choice is kept";
    EXPECT_FALSE(page->confirmButton()->isEnabled()) << "but Mia is not in the list";

    // An empty text lifts the filter. Mia is not tapped again, so Confirm can come back only
    // through the choice kept earlier.
    search(page, QString());
    EXPECT_GE(rowOf(page, memberId), 0);
    EXPECT_TRUE(page->confirmButton()->isEnabled()) << "Mia is back";

    search(page, QStringLiteral("nobody at all"));
    // Headers are items too, so an empty list also proves that no section header is left without
    // members.
    EXPECT_TRUE(page->list()->membersModel()->items().isEmpty()) << "only the field: no section, no empty text";
    EXPECT_TRUE(page->searchField()->isVisible());
    EXPECT_FALSE(page->confirmButton()->isEnabled());
}

// Olive hands the group to Adam on the page; each client then sees the new
// roles after its own refresh.
TEST_F(TransferOwnershipPageTest, ASuccessfulTransferAnswersTrueAndBothClientsSeeTheNewRoles)
{
    const QString id = addGroup();
    auto olive = detailFor(0, id);
    auto adam = detailFor(1, id);
    ASSERT_EQ(adam->group().myRole(), GroupRole::Admin);
    TransferOwnershipPage* page = open(olive);
    ASSERT_NE(page, nullptr);
    tap(page, adminId);
    // The hold has to be in place before the click, because the busy checks below need a transfer
    // that is still unanswered.
    hold("POST", transferPath(id), 300);
    QTest::mouseClick(page->confirmButton(), Qt::LeftButton);
    // Checked with no wait in between: the page must become busy within the click itself, or a
    // fast second press could start another transfer.
    ASSERT_TRUE(page->isBusy());
    EXPECT_FALSE(page->confirmButton()->isEnabled()) << "disabled while the transfer runs";
    EXPECT_TRUE(page->confirmButton()->text().isEmpty());
    EXPECT_TRUE(page->findChild<ActivitySpinner*>(QStringLiteral("transferOwnershipConfirmSpinner"))->isVisible());
    QTest::mouseClick(page->confirmButton(), Qt::LeftButton);

    // The task is moved out to be run, then its empty place is popped, so that pending.back()
    // again means the latest open page.
    const QVariant answer = runTask(std::move(pending.back()), kGroupWait);
    pending.pop_back();
    EXPECT_EQ(answer, QVariant(true));
    EXPECT_EQ(requestsOf("POST", transferPath(id)).size(), 1) << "one transfer, however often Confirm is hit";
    EXPECT_EQ(toasts.shown, QStringList{"Adam is now the group owner."});
    // Olive's role has changed before any refresh of hers, while Adam's view model learns of it by
    // the refresh below.
    EXPECT_EQ(olive->group().myRole(), GroupRole::Admin) << "the record is the server's answer";

    runTask(adam->refresh(), kGroupWait);
    EXPECT_EQ(adam->group().myRole(), GroupRole::Owner);
    runTask(olive->refresh(), kGroupWait);
    EXPECT_EQ(olive->group().myRole(), GroupRole::Admin);
}

TEST_F(TransferOwnershipPageTest, BackAnswersNothingAndAFailureKeepsThePageAndTheChoice)
{
    const QString id = addGroup();
    auto olive = detailFor(0, id);
    {
        TransferOwnershipPage* page = open(olive);
        ASSERT_NE(page, nullptr);
        tap(page, memberId);
        page->page()->goBack();
        const QVariant answer = runTask(std::move(pending.back()), kGroupWait);
        pending.pop_back();
        // An invalid QVariant is not the same as false: the opener can tell that no transfer was
        // made from the missing value.
        EXPECT_FALSE(answer.isValid()) << "leaving by back answers nothing";
    }
    // The same view model serves a second page, and Mia is tapped again because the choice belongs
    // to the page.
    TransferOwnershipPage* page = open(olive);
    ASSERT_NE(page, nullptr);
    tap(page, memberId);
    admin.respond(scope, "POST", transferPath(id), 409,
                  QJsonObject{{"code", "CONFLICT"}, {"message", "Only the owner can transfer"}});
    // Called directly instead of by a click, so that the test has a task to wait for. The page
    // stays open on failure, so its own answer would not arrive.
    runTask(page->confirmTransfer(), kGroupWait);
    EXPECT_EQ(router->topPage(), page) << "the page stays";
    EXPECT_EQ(page->selectedUserId(), memberId);
    EXPECT_TRUE(page->confirmButton()->isEnabled());
    EXPECT_EQ(toasts.shown, QStringList{"Only the owner can transfer"});
    EXPECT_EQ(olive->group().myRole(), GroupRole::Owner);
}

// The owner's leave through the real page: the transfer-first dialog, the
// page, the choice and Confirm, then the leave dialog.
TEST_F(TransferOwnershipPageTest, AnOwnersLeaveGoesThroughThePageAndThenAsksToLeave)
{
    const QString id = addGroup();
    auto olive = detailFor(0, id);
    // One yes for each dialog, used in order: the transfer-first question, then the leave
    // question.
    dialogs.answers = {true, true};
    // Kept by the fixture: the flow may outlive a failed assertion here.
    GroupExitHost host;
    host.onLeft = [this] { ++left; };
    host.close = [this](QString answer) { closed << answer; };
    // Started detached because the flow waits for the page, which this test has yet to operate;
    // running it to its end here would block.
    startDetached(leaveGroupPressed(olive, host), "test", "leave");
    TransferOwnershipPage* page = nullptr;
    // The flow pushes the page itself, so open cannot be used and its waits are repeated here. The
    // cast gives null until the transfer page is on top.
    ASSERT_TRUE(
        waitUntil([&] { return (page = qobject_cast<TransferOwnershipPage*>(router->topPage())); }, kGroupWait));
    ASSERT_TRUE(waitUntil([&] { return !page->detail()->isLoadingMembers(); }, kGroupWait));
    QCoreApplication::processEvents();
    tap(page, adminId);
    QTest::mouseClick(page->confirmButton(), Qt::LeftButton);
    settle();
    // An ASSERT, since the two lines below index into the list.
    ASSERT_EQ(dialogs.asked.size(), 2);
    EXPECT_EQ(dialogs.asked[0].title, "Transfer ownership");
    EXPECT_EQ(dialogs.asked[1].title, "Leave group");
    EXPECT_EQ(left, 1);
    EXPECT_EQ(closed, QStringList{"leave"});
    EXPECT_EQ(toasts.shown, QStringList{"Adam is now the group owner."});
}

TEST_F(TransferOwnershipPageTest, RendersInBothLanguages)
{
    const QString id = addGroup();
    for (const char* code : {"en", "zh"}) {
        SCOPED_TRACE(code);
        // Set before the page is opened, so that the page is built with the texts of this
        // language.
        language(code);
        TransferOwnershipPage* page = open(detailFor(0, id));
        ASSERT_NE(page, nullptr);
        tap(page, memberId);
        const auto& items = page->list()->membersModel()->items();
        ASSERT_FALSE(items.isEmpty());
        const bool zh = QLatin1String(code) == QLatin1String("zh");
        EXPECT_EQ(items.first().text, zh ? "管理员" : "Admin");
        EXPECT_EQ(page->confirmButton()->text(), zh ? "确认" : "Confirm");
        EXPECT_EQ(page->page()->title(), zh ? "转让群主" : "Transfer ownership");
        QStringList headers;
        for (const GroupMembersItem& item : items) {
            if (item.kind == GroupMembersItem::Kind::Header)
                headers << item.text;
        }
        // The second header counts the plain members. Mia is the one here, and the English text
        // has no singular form, hence "1 members".
        EXPECT_EQ(headers, zh ? (QStringList{"管理员", "1 位成员"}) : (QStringList{"Admin", "1 members"}));
        saveRender(QStringLiteral("transfer_ownership_%1.png").arg(QLatin1String(code)));
        // The page is closed and its task run to the end before the next language, so no page or
        // pending task of this round is left under the next one.
        router->pop();
        QCoreApplication::processEvents();
        runTask(std::move(pending.back()), kGroupWait);
        pending.pop_back();
    }
}

}  // namespace
