/*
 * Tests built on this fixture drive group call pages inside a router that talks to the reference
 * server as Alice. SetUp replaces process-wide state (locale, theme, app clock, toast presenter,
 * service locator entries) and TearDown puts it back, so a piece added to one needs its
 * counterpart in the other. The pages find the repository, the select model and the permission
 * service through the locator, and every timer they get runs on the inherited clock. Tests seed
 * users, put them in a group, move the clock by hand, then read the server's request log to see
 * what was asked.
 */
#pragma once

// The start picker's and the add-people page's shared ground: a client of
// the reference server on the sealed transport, the members pages of real
// groups, the manual clock for the debounce and the waits, a scripted
// permission platform, recorded toasts and a router the pages live on.

#include "lib/app/app_localizations.h"
#include "lib/app/permissions/permission_service.h"
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/completer.h"
#include "lib/base/service_locator.h"
#include "lib/group_calls/active_group_call_session.h"
#include "lib/group_calls/group_call_select.h"
#include "lib/group_calls/views/group_calls_routes.h"
#include "lib/transport/repositories/group_repository.h"
#include "tests/app/permissions/scripted_permission_backend.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QJsonArray>
#include <QUrlQuery>

namespace quillo::testing {

class GroupCallPickersTest : public TwoClientChatTest {
protected:
    void SetUp() override
    {
        TwoClientChatTest::SetUp();
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        applyAppTheme(Brightness::Light);
        setAppClock(timers);
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(&toasts);
        groups = std::make_shared<GroupRepository>(alice->api, alice->http, alice->store);
        auto& locator = ServiceLocator::instance();
        locator.registerSingleton<GroupRepository>(groups);
        // The factory captures these two by value, so the models it builds share ownership of the
        // repository and the lambda doesn't reach back into the fixture.
        const std::shared_ptr<Clock> clockForModels = timers;
        const std::shared_ptr<GroupRepository> repository = groups;
        locator.registerFactoryParam<GroupCallSelect, QString, QString>([clockForModels, repository](QString groupId,
                                                                                                     QString excluded) {
            std::optional<QString> call;
            // The factory's parameters are plain strings, so an empty second one stands for "no
            // call" and reaches the model as nullopt, not as an empty id.
            if (!excluded.isEmpty())
                call = excluded;
            return std::make_shared<GroupCallSelect>(repository, std::move(groupId), std::move(call), clockForModels);
        });
        platform->setStatus(Permission::Microphone, PermissionStatus::Granted);
        platform->setStatus(Permission::Camera, PermissionStatus::Granted);
        permissions = std::make_shared<PermissionService>(platform);
        locator.registerSingleton<PermissionService>(permissions);
        router = std::make_unique<AppRouter>();
        // The guard answers "no redirect" for every address, so go() isn't sent elsewhere.
        router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
        router->go(QStringLiteral("/chats"));
        router->resize(420, 860);
        router->show();
        installGroupCallsRoutes(*router);
    }

    void TearDown() override
    {
        // The router goes first, with its pages, while the services and the clock they use are
        // still in place. settle() then lets the leftover work run before anything is
        // unregistered.
        router.reset();
        settle();
        setGroupCallPickerOpener({});
        setGroupCallPageOpener({});
        auto& locator = ServiceLocator::instance();
        locator.unregister<GroupCallSelect>();
        locator.unregister<PermissionService>();
        locator.unregister<GroupRepository>();
        ToastController::instance().setPresenter(nullptr);
        ToastController::instance().resetForTesting();
        // The app clock points at a member of this fixture without owning it, so it has to be
        // dropped before the fixture dies.
        setAppClock(nullptr);
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        applyAppTheme(Brightness::Light);
        TwoClientChatTest::TearDown();
    }

    // Seeds members named "<prefix> NN" (online as asked, in order) into a
    // group of Alice's; their ids in order.
    QStringList seedMembers(const QString& prefix, const QList<bool>& online)
    {
        // Numbers start at 1 and are padded to two digits: the entry at index 0 with prefix
        // "Member" becomes "Member 01", the one at index 11 "Member 12". Up to 99 members, sorting
        // by name therefore keeps the seeding order.
        QJsonArray users;
        for (qsizetype i = 0; i < online.size(); ++i)
            users.append(QJsonObject{{"displayName", QStringLiteral("%1 %2").arg(prefix).arg(i + 1, 2, 10, QChar('0'))},
                                     {"online", online.at(i)}});
        QStringList ids;
        for (const QJsonValue& id : world.seed(QJsonObject{{"users", users}}).value("users").toArray())
            ids.append(id.toString());
        return ids;
    }

    // Alice is added ahead of memberIds and owns the group, so callers pass only the others; two
    // ids make a group of three.
    QString addGroup(const QString& name, const QStringList& memberIds)
    {
        QJsonArray members{aliceId};
        for (const QString& id : memberIds)
            members.append(id);
        return world
            .addConversation(QJsonObject{{"type", "GROUP"}, {"name", name}, {"members", members}, {"owner", aliceId}})
            .id;
    }

    // Builds the record locally with an id and a name; the server isn't asked, and the other
    // fields keep their defaults.
    static GroupConversation groupRecord(const QString& id, const QString& name)
    {
        GroupConversation::Fields fields;
        fields.id = id;
        fields.name = name;
        return GroupConversation(fields);
    }

    // The members requests of the group the server received, as their
    // queries.
    QList<QUrlQuery> memberQueries(const QString& groupId)
    {
        QList<QUrlQuery> found;
        for (const QJsonValue& entry : admin.requestsTo(scope, "/api/groups/" + groupId + "/members")) {
            const QJsonObject request = entry.toObject();
            // Requests with other methods on the same path are skipped, so the result counts page
            // loads only.
            if (request.value("method").toString() != QLatin1String("GET"))
                continue;
            QUrlQuery query;
            const QJsonObject keys = request.value("query").toObject();
            // QJsonObject iterates in key order, so the items are sorted by key, whatever order
            // the client sent them in. Look them up by name.
            for (auto it = keys.begin(); it != keys.end(); ++it)
                query.addQueryItem(it.key(), it.value().toString());
            found.append(query);
        }
        return found;
    }
    // Unlike memberQueries this takes requests of any method. A request without the header adds an
    // empty string, so the list has one entry per request.
    QStringList memberRequestHeaders(const QString& groupId, const QString& header)
    {
        QStringList found;
        for (const QJsonValue& entry : admin.requestsTo(scope, "/api/groups/" + groupId + "/members"))
            found.append(entry.toObject().value("headers").toObject().value(header).toString());
        return found;
    }

    // Timers that come due may post further events; they are delivered here, so a test can check
    // the result of a debounce right after the call.
    void advance(std::chrono::milliseconds by)
    {
        clock.advance(by);
        QCoreApplication::processEvents();
    }

    static void setLanguage(const char* code)
    {
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(code)));
    }

    // Pending relayouts and text changes are delivered before the grab, or the image could show
    // the previous state. A failed ASSERT leaves only this helper; the calling test goes on.
    void saveShot(QWidget* page, const QString& name)
    {
        QCoreApplication::processEvents();
        const QImage image = page->grab().toImage();
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        EXPECT_TRUE(image.save(screenshotFolder() + QStringLiteral("/") + name + QStringLiteral(".png")))
            << name.toStdString();
    }

    // The aliasing constructor with an empty owner gives a pointer that never deletes the clock,
    // which belongs to the base fixture. It keeps nothing alive, and a weak_ptr made from it
    // counts as expired from the start.
    std::shared_ptr<Clock> timers = std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock);
    RecordingToasts toasts;
    std::shared_ptr<GroupRepository> groups;
    std::shared_ptr<ScriptedPermissionBackend> platform = std::make_shared<ScriptedPermissionBackend>();
    std::shared_ptr<PermissionService> permissions;
    std::unique_ptr<AppRouter> router;
};

}  // namespace quillo::testing
