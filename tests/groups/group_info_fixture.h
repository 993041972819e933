/*
 * Prepares an offscreen-style app around one window, then takes it apart in reverse dependency
 * order. SetUp builds the window and router, points the global router, dialog and toast hooks at
 * objects the fixture owns, and calls seedGroup last. seedGroup fills groupId and messageIds,
 * which loadedDetail, groupPath and the tests read afterwards. loadedDetail hands out view models
 * and keeps a reference to each in details, so TearDown can dispose them once the pages are
 * popped. logged and waitGone let a test check what reached the server and what has left the
 * window.
 */
#pragma once

// What the group info and edit group tests share: a 1280 x 720 window with
// the router and the group routes, recorded toasts and confirmations, and a
// group "Team" of Alice (owner) and Bob (member) on the reference server,
// each with a client of their own.
#include "lib/app/app_localizations.h"
#include "lib/app/theme/app_theme.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/groups/group_chat_info_args.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/groups/views/groups_routes.h"
#include "lib/meetings/meeting_repository.h"
#include "lib/transport/repositories/group_repository.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QVBoxLayout>
#include <QWidget>

namespace quillo::testing {

// Answers a confirmation at once from a preset value and keeps its title. A test that sets nothing
// refuses, because answer starts as false.
class RecordingConfirmations : public DialogHooks {
public:
    bool answer = false;
    QStringList titles;
    QCoro::Task<bool> confirm(ConfirmDialogRequest request) override
    {
        titles << request.title;
        const bool given = answer;
        co_return given;
    }
    QCoro::Task<void> inform(InfoDialogRequest) override { co_return; }
};

class GroupPagesTest : public TwoClientChatTest {
protected:
    static constexpr std::chrono::seconds kLong{15};

    void SetUp() override
    {
        TwoClientChatTest::SetUp();
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        applyAppTheme(Brightness::Light);
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        router = new AppRouter(window.get());
        router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
        layout->addWidget(router);
        installGroupsRoutes(*router);
        router->go(QStringLiteral("/chats"));
        // The hooks and the presenter are global and take plain pointers to members of this
        // fixture, so TearDown has to clear them before those members go.
        setRouterHooks(router);
        setDialogHooks(&confirmations);
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(&toasts);
        window->show();
        QCoreApplication::processEvents();
        // Runs from SetUp and not from a constructor, so a derived fixture's override of seedGroup
        // is the one that gets called.
        seedGroup();
    }

    void TearDown() override
    {
        // Pages go first because they work on the view models disposed below. Events run after
        // each pop, so one page's closing is handled before the next begins.
        while (router && router->canPop()) {
            router->pop();
            QCoreApplication::processEvents();
        }
        settle();
        for (const std::shared_ptr<GroupDetailViewModel>& detail : details)
            detail->dispose();
        details.clear();
        setDialogHooks(nullptr);
        setRouterHooks(nullptr);
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(nullptr);
        window.reset();
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        applyAppTheme(Brightness::Light);
        TwoClientChatTest::TearDown();
    }

    // Messages 0 and 2 are pinned and message 1 is not, so the pinned count is 2 and
    // messageIds.value(2) names a pinned message.
    virtual void seedGroup()
    {
        QJsonObject pinnedOne = says(aliceId, QStringLiteral("rules"));
        pinnedOne.insert(QStringLiteral("pinned"), true);
        QJsonObject pinnedTwo = says(bobId, QStringLiteral("dates"));
        pinnedTwo.insert(QStringLiteral("pinned"), true);
        const auto seeded = world.addConversation(QJsonObject{
            {QStringLiteral("type"), QStringLiteral("GROUP")},
            {QStringLiteral("name"), QStringLiteral("Team")},
            {QStringLiteral("members"), QJsonArray{aliceId, bobId}},
            {QStringLiteral("owner"), aliceId},
            {QStringLiteral("messages"), QJsonArray{pinnedOne, says(bobId, QStringLiteral("hi")), pinnedTwo}}});
        groupId = seeded.id;
        messageIds = seeded.messageIds;
    }

    std::shared_ptr<GroupRepository> groupsOf(ChatClient& client)
    {
        return std::make_shared<GroupRepository>(client.api, client.http, client.store);
    }

    // The detail of `client`'s group, loaded from the server.
    std::shared_ptr<GroupDetailViewModel> loadedDetail(ChatClient& client, bool load = true)
    {
        // The view model starts with just the id and the name. With load false it stays that way,
        // which is how a test gets a detail from before the first load.
        GroupConversation::Fields f;
        f.id = groupId;
        f.name = QStringLiteral("Team");
        GroupDetailServices services;
        services.groups = groupsOf(client);
        services.chats = client.chat;
        services.conversations = client.conversations;
        services.meetings = std::make_shared<MeetingRepository>(client.api);
        auto detail = std::make_shared<GroupDetailViewModel>(GroupConversation(f), services);
        details << detail;
        if (load)
            runTask(detail->refresh(), kLong);
        return detail;
    }

    // The group's requests of one method and path, as the server logged them.
    QJsonArray logged(const QString& method, const QString& path)
    {
        QJsonArray found;
        for (const QJsonValue& entry : admin.requestsTo(scope, path)) {
            if (entry.toObject().value(QStringLiteral("method")).toString() == method)
                found.append(entry);
        }
        return found;
    }

    // Until no widget of that name is left (closed sheets go on a later turn).
    bool waitGone(const QString& objectName)
    {
        return waitUntil(
            [&] {
                // An object given to deleteLater goes when its DeferredDelete event is delivered,
                // so each poll delivers those events before looking for the widget.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return window->findChild<QWidget*>(objectName) == nullptr;
            },
            kLong);
    }

    QString groupPath() const { return QStringLiteral("/api/groups/") + groupId; }

    std::unique_ptr<QWidget> window;
    // Owned by the window as its child widget, and deleted with it in TearDown.
    AppRouter* router = nullptr;
    RecordingToasts toasts;
    RecordingConfirmations confirmations;
    QString groupId;
    QStringList messageIds;
    QList<std::shared_ptr<GroupDetailViewModel>> details;
};

}  // namespace quillo::testing
