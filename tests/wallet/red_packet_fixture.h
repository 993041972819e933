#pragma once

#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/repositories/contact_repositories.h"
#include "lib/wallet/opened_red_packets.h"
#include "lib/wallet/red_packet_view_model.h"
#include "tests/chat/chat_clients.h"
#include "tests/wallet/wallet_fixture.h"

#include <QJsonArray>
#include <QJsonObject>

#include <memory>

namespace quillo::testing {

// Red packets between real clients: the wired app's signed-in user (its
// view models come from the locator) and further members, each a client
// instance with a session, REST client and socket of its own, all in the
// test's scope on the reference server.
class RedPacketTest : public WalletTest {
protected:
    void SetUp() override
    {
        WalletTest::SetUp();
        forgetOpenedRedPacketsForTesting();
    }

    void TearDown() override
    {
        settle();
        members.clear();
        EXPECT_TRUE(waitUntil([] { return runningDetachedTasks() == 0; }, std::chrono::seconds(15)));
        forgetOpenedRedPacketsForTesting();
        WalletTest::TearDown();
    }

    // A user of the server with a client of their own.
    ChatClient& addMember(const QString& displayName, const QString& avatarUrl = {})
    {
        QJsonObject user{{"displayName", displayName}};
        if (!avatarUrl.isEmpty())
            user.insert(QStringLiteral("avatarUrl"), avatarUrl);
        const QJsonObject seeded = admin.seedChat(QJsonObject{{"users", QJsonArray{user}}});
        const QString id = seeded.value("users").toArray().first().toString();
        members.push_back(std::make_unique<ChatClient>(admin, scope, id, clock.get()));
        return *members.back();
    }

    // A group of the wired user and `others`, the first of them its owner.
    QString addGroup(const QList<ChatClient*>& others)
    {
        QJsonArray ids{userId};
        for (const ChatClient* member : others)
            ids.append(member->userId);
        const QJsonObject seeded = admin.seedChat(QJsonObject{
            {"conversations", QJsonArray{QJsonObject{{"type", "GROUP"},
                                                     {"name", "Lucky"},
                                                     {"members", ids},
                                                     {"owner", others.isEmpty() ? userId : others.first()->userId}}}}});
        return seeded.value("conversations").toArray().first().toObject().value("id").toString();
    }

    // A packet that `api`'s user sends (with 1,000 points seeded first):
    // a lucky draw of `total` in `count` shares, or an equal split of
    // `each` points per share.
    QString sendPacket(ApiClient& api, const QString& senderId, const QString& conversationId, qint64 count,
                       qint64 total, const QString& greeting = QStringLiteral("Happy new year"), bool equal = false)
    {
        admin.call("POST", QStringLiteral("/__admin/wallet"), QJsonObject{{"userId", senderId}, {"balance", 1000}});
        RedPacketFields fields;
        fields.conversationId = conversationId;
        fields.type = equal ? QStringLiteral("EQUAL") : QStringLiteral("LUCKY");
        fields.count = count;
        if (equal)
            fields.amountEach = total;
        else
            fields.totalAmount = total;
        fields.greeting = greeting;
        const RedPacket packet = runTask(api.sendRedPacket(redPacketSendBody(fields)));
        EXPECT_FALSE(packet.id.isEmpty());
        return packet.id;
    }
    QString sendPacket(ChatClient& sender, const QString& conversationId, qint64 count, qint64 total)
    {
        return sendPacket(*sender.api, sender.userId, conversationId, count, total);
    }

    // The wired user's view model, from the locator.
    std::shared_ptr<RedPacketViewModel> viewModel(const QString& redPacketId)
    {
        return ServiceLocator::instance().get<RedPacketViewModel>(redPacketId);
    }
    // A member's own view model over their client, built as the factory does.
    static std::shared_ptr<RedPacketViewModel> viewModelOf(ChatClient& member, const QString& redPacketId)
    {
        const auto users = std::make_shared<UsersRepository>(member.api);
        RedPacketAvatarResolver resolver = [users](QString id) { return avatarOf(users, id); };
        const QString memberId = member.userId;
        SignedInUserReader signedIn = [memberId]() { return signedInAs(memberId); };
        return std::make_shared<RedPacketViewModel>(std::make_shared<WalletRepository>(member.api), redPacketId,
                                                    std::move(resolver), member.socket, std::move(signedIn));
    }

    static RedPacketOpenResult claim(ChatClient& member, const QString& redPacketId)
    {
        return runTask(member.api->openRedPacket(redPacketId));
    }

    void connectMember(ChatClient& member)
    {
        const QString token = member.storage.values.value(QStringLiteral("accessToken"));
        runTask(member.socket->connect(token, admin.urlText()), std::chrono::seconds(20));
    }

    // Moves the scope's clock on the server; what falls due happens at once.
    void advanceServerClock(qint64 seconds)
    {
        admin.call("POST", QStringLiteral("/__admin/clock"),
                   QJsonObject{{"scope", scope}, {"advanceSeconds", static_cast<double>(seconds)}});
    }

    static QString openPath(const QString& redPacketId)
    {
        return QStringLiteral("/api/red-packets/") + redPacketId + QStringLiteral("/open");
    }
    static QString packetPath(const QString& redPacketId) { return QStringLiteral("/api/red-packets/") + redPacketId; }

    // Until no background work (refetches, avatar lookups) runs.
    static void settle()
    {
        EXPECT_TRUE(waitUntil([] { return runningDetachedTasks() == 0; }, std::chrono::seconds(15)));
    }

    std::vector<std::unique_ptr<ChatClient>> members;

private:
    static QCoro::Task<std::optional<QString>> signedInAs(QString userId) { co_return userId; }
    static QCoro::Task<std::optional<QString>> avatarOf(std::shared_ptr<UsersRepository> users, QString userId)
    {
        auto lookup = users->getUser(userId);
        const UserProfile profile = co_await std::move(lookup);
        const std::optional<QString> url = profile.user.avatarUrl;
        co_return url;
    }
};

}  // namespace quillo::testing
