#pragma once

// The group pages of leaving a group on a router in a 1280 x 720 window,
// offscreen, against the reference server: the groups' and the calls'
// routes, dialogs answered by the test, toasts recorded, and the manual
// clock for the member search.
#include "lib/app/app_localizations.h"
#include "lib/app/theme/app_theme.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/calls/views/calls_routes.h"
#include "lib/groups/views/groups_routes.h"
#include "tests/groups/group_detail_fixture.h"
#include "tests/support/screen_support.h"

#include <QDir>
#include <QVBoxLayout>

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

class GroupExitPagesTest : public GroupDetailTest {
protected:
    void SetUp() override
    {
        GroupDetailTest::SetUp();
        language("en");
        applyAppTheme(Brightness::Light);
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        router = new AppRouter(window.get());
        router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
        layout->addWidget(router);
        installGroupsRoutes(*router);
        installCallsRoutes(*router);
        router->go(QStringLiteral("/chats"));
        setRouterHooks(router);
        setDialogHooks(&dialogs);
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(&toasts);
        window->show();
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        while (router && router->canPop()) {
            router->pop();
            QCoreApplication::processEvents();
        }
        settle();
        pending.clear();
        setTransferOwnershipOpener({});
        setDialogHooks(nullptr);
        setRouterHooks(nullptr);
        ToastController::instance().setPresenter(nullptr);
        ToastController::instance().resetForTesting();
        window.reset();
        language("en");
        GroupDetailTest::TearDown();
    }

    static void language(const char* code)
    {
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(code)));
    }

    // A refreshed view model of one client with the manual clock.
    std::shared_ptr<GroupDetailViewModel> detailFor(int side, const QString& id)
    {
        GroupDetailServices services;
        services.groups = sides[side].groups;
        services.accessCache = sides[side].cache;
        services.clock = &clock;
        auto detail = std::make_shared<GroupDetailViewModel>(row(id), services);
        details.push_back(detail);
        runTask(detail->refresh(), kGroupWait);
        return detail;
    }

    // Pushes `location` and waits for a page of type `Page` on top.
    template <typename Page> Page* push(const QString& location, const QVariant& extra)
    {
        pending.emplace_back(router->push(location, extra));
        Page* page = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (page = qobject_cast<Page*>(router->topPage())) != nullptr; }, kGroupWait));
        QCoreApplication::processEvents();
        return page;
    }

    void saveRender(const QString& file)
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->grab().save(QDir(screenshotFolder()).filePath(file)));
    }

    std::unique_ptr<QWidget> window;
    AppRouter* router = nullptr;
    PageDialogs dialogs;
    RecordingToasts toasts;
    std::vector<QCoro::Task<QVariant>> pending;
};

}  // namespace quillo::testing
