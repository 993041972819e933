#pragma once

// What the group page tests share: the app's language switch, the recorded
// toasts, and an offscreen 1280 x 720 window around a router (the groups'
// routes unless a test installs others) that stands for the app's router,
// with the pushes a test made and the renders it saves.
#include "lib/app/app_localizations.h"
#include "lib/app/theme/app_theme.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/groups/views/groups_routes.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace quillo::testing {

// The app's language by its code ("en", "zh"), as the settings switch it.
inline void language(const char* code)
{
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(code)));
}

// The toasts go to `toasts`, from a controller with nothing queued, until
// stopRecordingToasts.
inline void recordToasts(RecordingToasts& toasts)
{
    ToastController::instance().resetForTesting();
    ToastController::instance().setPresenter(&toasts);
}

inline void stopRecordingToasts()
{
    ToastController::instance().setPresenter(nullptr);
    ToastController::instance().resetForTesting();
}

// A fixture's router window: open it in SetUp; in TearDown pop its pages,
// let the test's tasks settle, then close it.
class RouterWindow {
protected:
    static constexpr auto kPageWait = std::chrono::seconds(15);

    // The window shown on "/chats" with the groups' routes, or those
    // `install` adds.
    void openRouterWindow(const std::function<void(AppRouter&)>& install = {})
    {
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        router = new AppRouter(window.get());
        router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
        layout->addWidget(router);
        if (install)
            install(*router);
        else
            installGroupsRoutes(*router);
        router->go(QStringLiteral("/chats"));
        setRouterHooks(router);
        window->show();
        QCoreApplication::processEvents();
    }

    // Back to "/chats", each page closing in turn.
    void popRouterPages()
    {
        while (router && router->canPop()) {
            router->pop();
            QCoreApplication::processEvents();
        }
    }

    // Once nothing runs any more: forgets the pushes and the router hooks
    // and deletes the window.
    void closeRouterWindow()
    {
        pending.clear();
        setRouterHooks(nullptr);
        window.reset();
    }

    // The page of type `Page` once it is on top.
    template <typename Page> Page* top()
    {
        Page* page = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (page = qobject_cast<Page*>(router->topPage())) != nullptr; }, kPageWait));
        return page;
    }

    // Pushes `location` and waits for a page of type `Page` on top.
    template <typename Page> Page* push(const QString& location, const QVariant& extra)
    {
        pending.emplace_back(router->push(location, extra));
        Page* page = top<Page>();
        QCoreApplication::processEvents();
        return page;
    }

    // The window's render in the renders' folder.
    void saveRender(const QString& file)
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->grab().save(QDir(screenshotFolder()).filePath(file)));
    }

    std::unique_ptr<QWidget> window;
    QPointer<AppRouter> router;
    std::vector<QCoro::Task<QVariant>> pending;
};

}  // namespace quillo::testing
