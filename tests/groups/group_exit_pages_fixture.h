#pragma once

// The group pages of leaving a group on a router in a 1280 x 720 window,
// offscreen, against the reference server: the groups' and the calls'
// routes, dialogs answered by the test, toasts recorded, and the manual
// clock for the member search.
#include "lib/calls/views/calls_routes.h"
#include "tests/groups/group_detail_fixture.h"
#include "tests/groups/groups_page_fixture.h"

namespace quillo::testing {

// Answers the confirmations in order (false once the script is used up).
class PageDialogs : public DialogHooks {
public:
    QList<bool> answers;
    QList<ConfirmDialogRequest> asked;
    QCoro::Task<bool> confirm(ConfirmDialogRequest request) override
    {
        asked << request;
        const bool answer = answers.isEmpty() ? false : answers.takeFirst();
        co_return answer;
    }
    QCoro::Task<void> inform(InfoDialogRequest) override { co_return; }
};

class GroupExitPagesTest : public GroupDetailTest, protected RouterWindow {
protected:
    void SetUp() override
    {
        GroupDetailTest::SetUp();
        language("en");
        applyAppTheme(Brightness::Light);
        setDialogHooks(&dialogs);
        recordToasts(toasts);
        openRouterWindow([](AppRouter& router) {
            installGroupsRoutes(router);
            installCallsRoutes(router);
        });
    }

    void TearDown() override
    {
        popRouterPages();
        settle();
        setTransferOwnershipOpener({});
        setDialogHooks(nullptr);
        stopRecordingToasts();
        closeRouterWindow();
        language("en");
        GroupDetailTest::TearDown();
    }

    PageDialogs dialogs;
    RecordingToasts toasts;
};

}  // namespace quillo::testing
