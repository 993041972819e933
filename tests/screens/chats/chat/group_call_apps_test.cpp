// A group video call through the apps of its three members, each app in a
// process of its own (the app keeps one user's call session, service
// locator, toasts and in-call flag per process): Alice, Bob and Carol sign
// in on the reference server (sealed transport), open the group's chat in
// a window of their own, and run the call's pages on the test SFU inside
// the test network namespace with test cameras and tones. Alice starts
// from her chat's video button and the picker; Bob accepts on his
// incoming-call page; Carol declines hers and joins from her chat's
// banner; Alice minimises to the floating window and returns from her
// banner; Bob's network goes and comes back; all three leave. Each app's
// timers run on a manual clock of its own; this process only conducts
// and reads the server.

#include "tests/group_calls/group_call_fixture.h"
#include "tests/screens/chats/chat/group_call_app.h"
#include "tests/support/app_process.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <map>

namespace quillo::testing {
namespace {

QStringList stringsOf(const QJsonValue& value)
{
    QStringList texts;
    for (const QJsonValue& entry : value.toArray())
        texts.append(entry.toString());
    return texts;
}

bool matches(const QString& pattern, const QString& text)
{
    return QRegularExpression(pattern).match(text).hasMatch();
}

// "<n> participants · mm:ss": the header's line of a running call.
const QString kRunning = QStringLiteral("^\\d+ participants · \\d\\d:\\d\\d$");

class GroupCallAppsTest : public GroupCallTest {
protected:
    void SetUp() override
    {
        GroupCallTest::SetUp();
        if (HasFatalFailure())
            return;
        const std::pair<const char*, QString> users[] = {{"alice", aliceId}, {"bob", bobId}, {"carol", carolId}};
        for (const auto& [name, id] : users) {
            apps[id] = std::make_unique<AppProcess>(QString::fromLatin1(name), QString::fromLatin1(kGroupCallAppRole),
                                                    QStringList{scope, id, groupId, QStringLiteral("Team")});
            ASSERT_TRUE(apps[id]->start()) << name << " did not start";
        }
        // Each app signs in, connects and opens the chat meanwhile.
        for (const auto& [name, id] : users) {
            const QJsonObject hello = apps[id]->send(QStringLiteral("hello"), 120s);
            ASSERT_TRUE(hello.value("ok").toBool()) << apps[id]->lastAnswerText();
        }
    }

    void TearDown() override
    {
        for (auto& [id, app] : apps) {
            const int code = app->quit();
            EXPECT_EQ(code, 0) << app->name().toStdString() << " did not end cleanly";
        }
        apps.clear();
        GroupCallTest::TearDown();
    }

    AppProcess& app(const QString& id) { return *apps.at(id); }
    // The command's answer, which must be a success.
    QJsonObject run(const QString& id, const QString& command)
    {
        const QJsonObject answer = app(id).send(command);
        EXPECT_TRUE(answer.value("ok").toBool()) << command.toStdString() << ": " << app(id).lastAnswerText();
        return answer;
    }
    bool waitFor(const QString& id, const QString& query, const std::function<bool(const QJsonObject&)>& condition,
                 std::chrono::milliseconds limit = 30s)
    {
        return app(id).waitFor(query, condition, limit);
    }
    // The remote person's decoded frames as the app counts them.
    double framesOf(const QString& viewer, const QString& person)
    {
        return run(viewer, "media " + person).value(person).toObject().value("frames").toDouble();
    }
    // The viewer decodes the person's frames and hears them.
    bool seesAndHears(const QString& viewer, const QString& person, double framesAbove = 0)
    {
        return waitFor(
            viewer, "media " + person,
            [&](const QJsonObject& media) {
                const QJsonObject of = media.value(person).toObject();
                return of.value("frames").toDouble() > framesAbove && of.value("audioBuffers").toDouble() > 0 &&
                       of.value("levelDb").toDouble() > -60.0;
            },
            45s);
    }
    int creates() { return int(paths("POST", "/api/calls").filter(QRegularExpression("^/api/calls$")).size()); }

    std::map<QString, std::unique_ptr<AppProcess>> apps;
};

TEST_F(GroupCallAppsTest, AVideoCallFromAlicesChatRingsBothAppsRunsOnThreePagesSurvivesBobsNetworkAndEnds)
{
    const QStringList everyone{aliceId, bobId, carolId};

    // Alice: the video button, the picker with Bob and Carol, Start video call.
    run(aliceId, "tapVideo");
    ASSERT_TRUE(waitFor(aliceId, "picker", [](const QJsonObject& picker) {
        return picker.value("open").toBool() && !picker.value("loading").toBool() && picker.value("rows").toInt() >= 2;
    })) << app(aliceId).lastAnswerText();
    const QStringList picked = stringsOf(run(aliceId, "pick " + bobId + " " + carolId).value("selected"));
    EXPECT_EQ(QSet<QString>(picked.begin(), picked.end()), (QSet<QString>{bobId, carolId}));
    run(aliceId, "startPicked");
    ASSERT_TRUE(waitFor(aliceId, "callPage", [](const QJsonObject& page) {
        return page.value("shown").toBool() && page.value("status").toString() == "ringing";
    })) << app(aliceId).lastAnswerText();
    const QJsonObject ringing = app(aliceId).lastAnswer();
    EXPECT_TRUE(ringing.value("line").toString().endsWith(QString::fromUtf8("Calling…")))
        << app(aliceId).lastAnswerText();
    const QString callId = ringing.value("callId").toString();
    ASSERT_FALSE(callId.isEmpty());

    // Bob and Carol each get the incoming-call page of a group video call:
    // Alice's invitation, and the group's name once it arrives.
    for (const QString& id : {bobId, carolId}) {
        ASSERT_TRUE(waitFor(id, "incoming", [&](const QJsonObject& page) {
            return page.value("shown").toBool() && page.value("callId").toString() == callId;
        })) << app(id).lastAnswerText();
        const QJsonObject page = app(id).lastAnswer();
        EXPECT_EQ(page.value("layout").toString(), "GroupVideo");
        EXPECT_EQ(page.value("firstTitle").toString(), "Group video call") << app(id).lastAnswerText();
        EXPECT_EQ(page.value("subtitle").toString(), "Alice invited you to join a group video call");
        EXPECT_TRUE(waitFor(id, "incoming", [](const QJsonObject& shown) {
            return shown.value("title").toString() == "Team";
        })) << app(id).lastAnswerText();
    }

    // Bob accepts on his page: his group call page joins. Both pages go
    // through "Connecting…" to the running time; each decodes the other's
    // frames and hears the other.
    run(bobId, "accept");
    ASSERT_TRUE(waitFor(bobId, "callPage", [&](const QJsonObject& page) {
        return page.value("shown").toBool() && page.value("callId").toString() == callId &&
               page.value("status").toString() == "ongoing";
    })) << app(bobId).lastAnswerText();
    EXPECT_FALSE(run(bobId, "incoming").value("shown").toBool()) << "the incoming page went";
    for (const QString& id : {aliceId, bobId}) {
        ASSERT_TRUE(waitFor(id, "callPage", [](const QJsonObject& page) {
            return page.value("connected").toBool() && matches(kRunning, page.value("line").toString());
        })) << app(id).lastAnswerText();
        const QStringList lines = stringsOf(app(id).lastAnswer().value("lines"));
        EXPECT_TRUE(lines.filter(QString::fromUtf8(" · Connecting…")).size() == 1) << lines.join(" | ").toStdString();
    }
    // A video call starts with the camera off: each turns theirs on.
    for (const QString& id : {aliceId, bobId}) {
        run(id, "camera");
        EXPECT_TRUE(waitFor(id, "callPage", [](const QJsonObject& page) { return page.value("cameraOn").toBool(); }))
            << app(id).lastAnswerText();
    }
    EXPECT_TRUE(seesAndHears(aliceId, bobId)) << app(aliceId).lastAnswerText();
    EXPECT_TRUE(seesAndHears(bobId, aliceId)) << app(bobId).lastAnswerText();
    // Carol's chat, under her ringing page, shows the call with both of them.
    EXPECT_TRUE(waitFor(carolId, "chat", [](const QJsonObject& chat) {
        return chat.value("banner").toBool() && chat.value("title").toString() == "Group video call" &&
               chat.value("avatars").toInt() == 2 && chat.value("button").toString() == "Join";
    })) << app(carolId).lastAnswerText();

    // Carol declines on her page, then joins from her chat's banner: the
    // running call accepted, no guard asked.
    run(carolId, "decline");
    ASSERT_TRUE(waitFor(carolId, "incoming", [](const QJsonObject& page) { return !page.value("shown").toBool(); }))
        << app(carolId).lastAnswerText();
    ASSERT_TRUE(waitUntil(
        [&] { return serverCall(callId).value("participants").toObject().value(carolId).toString() == "REJECTED"; },
        20s));
    ASSERT_TRUE(waitFor(carolId, "chat", [](const QJsonObject& chat) {
        return chat.value("banner").toBool() && chat.value("topIsChat").toBool() &&
               chat.value("button").toString() == "Join" && !chat.value("busy").toBool();
    })) << app(carolId).lastAnswerText();
    const int joinsBefore = joins(callId);
    run(carolId, "bannerTap");
    ASSERT_TRUE(waitFor(carolId, "callPage", [&](const QJsonObject& page) {
        return page.value("shown").toBool() && page.value("callId").toString() == callId &&
               page.value("status").toString() == "ongoing";
    })) << app(carolId).lastAnswerText();
    EXPECT_TRUE(app(carolId).lastAnswer().value("acceptOngoing").toBool());
    EXPECT_EQ(joins(callId), joinsBefore + 1);
    EXPECT_TRUE(run(carolId, "toasts").value("shown").toArray().isEmpty()) << app(carolId).lastAnswerText();
    // Three people and three tiles on each page; everyone sees the others.
    for (const QString& id : everyone) {
        EXPECT_TRUE(waitFor(
            id, "callPage",
            [](const QJsonObject& page) {
                return page.value("inCall").toArray().size() == 3 && page.value("tiles").toInt() == 3 &&
                       page.value("line").toString().startsWith("3 participants");
            },
            45s))
            << app(id).lastAnswerText();
    }
    EXPECT_EQ(serverCall(callId).value("participants").toObject().value(carolId).toString(), "JOINED");
    run(carolId, "camera");
    EXPECT_TRUE(waitFor(carolId, "callPage", [](const QJsonObject& page) { return page.value("cameraOn").toBool(); }))
        << app(carolId).lastAnswerText();
    EXPECT_TRUE(seesAndHears(carolId, aliceId)) << app(carolId).lastAnswerText();
    EXPECT_TRUE(seesAndHears(carolId, bobId)) << app(carolId).lastAnswerText();
    EXPECT_TRUE(seesAndHears(aliceId, carolId)) << app(aliceId).lastAnswerText();

    // Alice minimises: the floating window with the speaker's name and the
    // people and time; her chat's banner says she is in the call.
    const QJsonObject before = run(aliceId, "state");
    ASSERT_TRUE(before.value("session").toBool());
    const QString session = before.value("address").toString();
    const QString call = before.value("call").toString();
    const int creates0 = creates();
    const int joins0 = joins(callId);
    run(aliceId, "minimize");
    ASSERT_TRUE(waitFor(aliceId, "state", [](const QJsonObject& state) { return state.value("minimized").toBool(); }))
        << app(aliceId).lastAnswerText();
    run(aliceId, "syncWall");
    ASSERT_TRUE(waitFor(aliceId, "floating", [](const QJsonObject& floating) {
        return floating.value("shown").toBool() &&
               matches(QStringLiteral("^3 participants · \\d\\d:\\d\\d$"), floating.value("status").toString());
    })) << app(aliceId).lastAnswerText();
    // Its running time moves on Alice's clock.
    const QString shownBefore = app(aliceId).lastAnswer().value("status").toString();
    run(aliceId, "advance 2000");
    EXPECT_NE(run(aliceId, "floating").value("status").toString(), shownBefore) << app(aliceId).lastAnswerText();
    EXPECT_TRUE(waitFor(aliceId, "floating",
                        [](const QJsonObject& floating) {
                            const QString title = floating.value("title").toString();
                            return title == "Bob" || title == "Carol";
                        }))
        << "the active speaker's name: " << app(aliceId).lastAnswerText();
    ASSERT_TRUE(waitFor(aliceId, "chat", [](const QJsonObject& chat) {
        return chat.value("banner").toBool() && chat.value("topIsChat").toBool() && chat.value("inCall").toBool() &&
               !chat.value("busy").toBool();
    })) << app(aliceId).lastAnswerText();
    EXPECT_EQ(app(aliceId).lastAnswer().value("title").toString(), "You're in the call");
    EXPECT_EQ(app(aliceId).lastAnswer().value("button").toString(), "Return");

    // Return: the same session and call on her page again, nothing asked
    // of the server.
    run(aliceId, "bannerTap");
    ASSERT_TRUE(waitFor(aliceId, "callPage", [&](const QJsonObject& page) {
        return page.value("shown").toBool() && page.value("top").toBool() &&
               page.value("session").toString() == session;
    })) << app(aliceId).lastAnswerText();
    EXPECT_EQ(app(aliceId).lastAnswer().value("call").toString(), call) << "the same call";
    const QJsonObject restored = run(aliceId, "state");
    EXPECT_FALSE(restored.value("minimized").toBool());
    EXPECT_EQ(restored.value("address").toString(), session);
    EXPECT_FALSE(run(aliceId, "floating").value("shown").toBool());
    EXPECT_EQ(joins(callId), joins0) << "no new join";
    EXPECT_EQ(creates(), creates0);

    // Bob's network goes: his room's packets are dropped and the SFU drops
    // his link; his page says it reconnects, and after the network is back
    // the others see him again.
    run(bobId, "gate 0");
    node.control(QStringLiteral("dropSocket"), {QStringLiteral("group-call-") + callId, bobId});
    EXPECT_TRUE(waitFor(bobId, "callPage", [](const QJsonObject& page) {
        return page.value("line").toString() == QString::fromUtf8("Reconnecting…");
    })) << app(bobId).lastAnswerText();
    run(bobId, "gate 1");
    ASSERT_TRUE(waitFor(
        bobId, "callPage",
        [](const QJsonObject& page) {
            return page.value("quality").toString() == "excellent" && matches(kRunning, page.value("line").toString());
        },
        60s))
        << app(bobId).lastAnswerText();
    for (const QString& id : {aliceId, carolId})
        EXPECT_TRUE(seesAndHears(id, bobId, framesOf(id, bobId) + 5))
            << "Bob's video is back: " << app(id).lastAnswerText();

    // Alice leaves, then Bob, then Carol: the call ends on the server, each
    // chat's banner goes and no app is in a call any more.
    run(aliceId, "leave");
    ASSERT_TRUE(waitFor(bobId, "callPage", [](const QJsonObject& page) {
        return page.value("inCall").toArray().size() == 2;
    })) << app(bobId).lastAnswerText();
    run(bobId, "leave");
    ASSERT_TRUE(waitFor(carolId, "callPage", [](const QJsonObject& page) {
        return page.value("inCall").toArray().size() == 1;
    })) << app(carolId).lastAnswerText();
    run(carolId, "leave");
    ASSERT_TRUE(waitUntil([&] { return serverCall(callId).value("status").toString() == "ENDED"; }, 30s))
        << serverCall(callId).value("status").toString().toStdString();
    for (const QString& id : everyone) {
        EXPECT_TRUE(waitFor(id, "chat", [](const QJsonObject& chat) {
            return !chat.value("hasCall").toBool() && !chat.value("banner").toBool();
        })) << app(id).lastAnswerText();
        EXPECT_TRUE(waitFor(id, "state", [](const QJsonObject& state) {
            return !state.value("inCallFlag").toBool() && !state.value("session").toBool();
        })) << app(id).lastAnswerText();
    }
}

}  // namespace
}  // namespace quillo::testing
