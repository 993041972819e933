#pragma once

// The join requests against the reference server: the fixture's owner Olive,
// admin Adam and member Mia, plus two outsiders (Cara and Dan) on clients of
// their own, a group that asks for approval, requests filed for a test, and
// the join requests view models a test makes, disposed at its end.
#include "lib/base/service_locator.h"
#include "lib/groups/group_join_requests_view_model.h"
#include "lib/transport/repositories/chat_repository.h"
#include "tests/groups/group_detail_fixture.h"
#include "tests/groups/groups_page_fixture.h"

#include <QJsonArray>

namespace quillo::testing {

class JoinRequestsTest : public GroupDetailTest {
protected:
    static constexpr int kOwner = 0;
    static constexpr int kAdmin = 1;
    static constexpr int kMember = 2;
    static constexpr int kCara = 3;
    static constexpr int kDan = 4;

    void SetUp() override
    {
        GroupDetailTest::SetUp();
        const QStringList ids = addSides({QStringLiteral("Cara"), QStringLiteral("Dan")});
        caraId = ids.value(0);
        danId = ids.value(1);
        recordToasts(toasts);
        language("en");
    }

    void TearDown() override
    {
        for (const auto& model : models)
            QObject::disconnect(model.get(), &ViewModelBase::changed, nullptr, nullptr);
        settle();
        for (const auto& model : models)
            model->dispose();
        models.clear();
        ServiceLocator::instance().unregister<GroupRepository>();
        ServiceLocator::instance().unregister<ChatRepository>();
        stopRecordingToasts();
        language("en");
        GroupDetailTest::TearDown();
    }

    // "Crew" of the owner, the admin and the member, open by link with approval.
    QString addApprovalGroup(const QJsonObject& extra = {})
    {
        QJsonObject settings{{QStringLiteral("joinByLink"), true}, {QStringLiteral("joinApproval"), true}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            settings.insert(it.key(), it.value());
        return addGroup(settings);
    }

    // Pending requests of these users, filed in order without events.
    QStringList fileRequests(const QString& groupId, const QStringList& userIds)
    {
        const QJsonValue answer =
            admin.call("POST", QStringLiteral("/__admin/chat/join-requests"),
                       QJsonObject{{QStringLiteral("conversationId"), groupId},
                                   {QStringLiteral("userIds"), QJsonArray::fromStringList(userIds)}});
        QStringList ids;
        for (const QJsonValue& id : answer.toObject().value(QStringLiteral("ids")).toArray())
            ids << id.toString();
        return ids;
    }

    QString listPath(const QString& groupId) const
    {
        return QStringLiteral("/api/groups/") + groupId + QStringLiteral("/join-requests");
    }
    QString reviewPath(const QString& groupId, const QString& requestId, const char* action) const
    {
        return listPath(groupId) + QLatin1Char('/') + requestId + QLatin1Char('/') + QString::fromLatin1(action);
    }
    int listRequests(const QString& groupId) { return static_cast<int>(requestsOf("GET", listPath(groupId)).size()); }

    // The server answers the next `method path` (whose query has `query`)
    // with `status` and `body`, once.
    void answer(const QString& method, const QString& path, int status, const QJsonValue& body,
                const QJsonObject& query = {})
    {
        QJsonObject rule{{QStringLiteral("method"), method},
                         {QStringLiteral("path"), path},
                         {QStringLiteral("times"), 1},
                         {QStringLiteral("respond"),
                          QJsonObject{{QStringLiteral("status"), status}, {QStringLiteral("body"), body}}}};
        if (!query.isEmpty())
            rule.insert(QStringLiteral("query"), query);
        admin.addRule(scope, rule);
    }
    // The server holds the next `method path` (with `query`) back for `ms`.
    void holdOnce(const QString& method, const QString& path, int ms, const QJsonObject& query = {})
    {
        QJsonObject rule{{QStringLiteral("method"), method},
                         {QStringLiteral("path"), path},
                         {QStringLiteral("times"), 1},
                         {QStringLiteral("delayMs"), ms}};
        if (!query.isEmpty())
            rule.insert(QStringLiteral("query"), query);
        admin.addRule(scope, rule);
    }

    // A request as the listing sends it, for canned pages.
    static QJsonObject requestJson(const QString& id, const QString& groupId, const QString& userId,
                                   const QString& status = QStringLiteral("PENDING"))
    {
        return QJsonObject{{QStringLiteral("id"), id},
                           {QStringLiteral("conversationId"), groupId},
                           {QStringLiteral("status"), status},
                           {QStringLiteral("createdAt"), QStringLiteral("2026-12-31T08:00:00.000Z")},
                           {QStringLiteral("user"),
                            QJsonObject{{QStringLiteral("id"), userId}, {QStringLiteral("displayName"), userId}}}};
    }

    // A view model of the side's repositories; with `live`, its chat
    // repository too, its socket connected.
    std::shared_ptr<GroupJoinRequestsViewModel> modelOf(int side, const QString& groupId, bool live = false)
    {
        std::shared_ptr<ChatRepository> chats;
        if (live) {
            connectSocket(side);
            chats = sides[side].client->chat;
        }
        auto model = std::make_shared<GroupJoinRequestsViewModel>(sides[side].groups, chats, row(groupId));
        models.push_back(model);
        return model;
    }

    static QStringList idsOf(const GroupJoinRequestsViewModel& model)
    {
        QStringList ids;
        for (const GroupJoinRequest& request : model.items())
            ids << request.id;
        return ids;
    }

    // The services of one client in the process's registry, as the pages
    // and sheets take them.
    void useSide(int side)
    {
        ServiceLocator::instance().registerSingleton<GroupRepository>(sides[side].groups);
        ServiceLocator::instance().registerSingleton<ChatRepository>(sides[side].client->chat);
    }

    RecordingToasts toasts;
    std::vector<std::shared_ptr<GroupJoinRequestsViewModel>> models;
    QString caraId;
    QString danId;
};

}  // namespace quillo::testing
