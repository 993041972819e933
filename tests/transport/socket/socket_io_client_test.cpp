// Our socket.io client against the real npm socket.io server
// (tests/server/socketio_probe.js), over WebSocket and over long-polling.
#include "lib/transport/socket/socket_io_client.h"

#include "tests/support/run_task.h"
#include "tests/transport/socket/json_printers.h"
#include "tests/transport/socket/probe_server.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quillo {
namespace {

using testing::probeBinary;
using testing::ProbeServer;
using testing::waitUntil;
using namespace std::chrono_literals;

// Turns a JSON value into one log line. A plain string comes out without quotes, so a connect
// error holding the text xhr poll error is logged as "connect_error:xhr poll error" and can be
// compared as a whole line.
QString text(const QJsonValue& value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return value.toVariant().toString();
}

// Everything a client reports, in order.
struct Recorder {
    // One line per signal, in order of arrival. Tests compare these lines word for word, so the
    // prefixes set in attach() are part of what they rely on.
    QStringList log;
    // The same errors as in the log, kept as JSON so that a test can compare the message and data
    // as a structure instead of as text.
    QList<QJsonValue> connectErrors;
    // Counts first connections and reconnections alike: after one successful reconnect it is 2.
    int connects = 0;

    // Must run before open(), otherwise the first signals of a connection are missed and the
    // counts are off by one.
    void attach(SocketIoClient& client)
    {
        QObject::connect(&client, &SocketIoClient::connected, [this] {
            ++connects;
            log << QStringLiteral("connected");
        });
        QObject::connect(&client, &SocketIoClient::disconnected,
                         [this](const QString& reason) { log << QStringLiteral("disconnected:") + reason; });
        QObject::connect(&client, &SocketIoClient::connectError, [this](const QJsonValue& error) {
            connectErrors << error;
            log << QStringLiteral("connect_error:") + text(error);
        });
        QObject::connect(&client, &SocketIoClient::reconnectAttempt,
                         [this](int attempt) { log << QStringLiteral("reconnect_attempt:%1").arg(attempt); });
        QObject::connect(&client, &SocketIoClient::reconnected,
                         [this](int attempts) { log << QStringLiteral("reconnect:%1").arg(attempts); });
        QObject::connect(&client, &SocketIoClient::managerError,
                         [this](const QString& error) { log << QStringLiteral("error:") + error; });
    }
    // Matches a complete line, not a part of one: "disconnected:" alone does not find
    // "disconnected:transport close".
    bool has(const QString& line) const { return log.contains(line); }
    int count(const QString& line) const { return static_cast<int>(log.count(line)); }
};

SocketIoOptions quickOptions()
{
    SocketIoOptions options;
    // Short delays keep the real-clock tests fast; the production bounds are
    // checked on the manual clock below.
    options.reconnectionDelay = 100ms;
    options.reconnectionDelayMax = 300ms;
    return options;
}

// ---- both transports ---------------------------------------------------------

struct TransportCase {
    // Becomes the last part of the test's name, where googletest accepts only letters, digits and
    // underscores.
    const char* name;
    bool pollingOnly;
    // The name both sides must report once connected: transportName() on the client and
    // "transport" in the server's connection record.
    const char* expectedTransport;
};

class SocketIoTransports : public ::testing::TestWithParam<TransportCase> {
protected:
    // Each test gets its own server process, so records of one test never show up in another. A
    // failed assertion here keeps the test body from running.
    void SetUp() override
    {
        QStringList args;
        if (GetParam().pollingOnly)
            args << QStringLiteral("--polling-only");
        // Far above what these tests send; the largest burst is about 300 times 200 characters.
        // The splitting of writes under a tight limit has its own test, with a limit of 3000.
        args << QStringLiteral("--max-payload") << QStringLiteral("4000000");
        server = std::make_unique<ProbeServer>(args);
        ASSERT_TRUE(server->start()) << server->errorOutput().toStdString();
    }

    // Opens a client and waits until it is connected. The wait is checked with EXPECT because
    // ASSERT needs a void function, so after a failure the caller still gets a client, only an
    // unconnected one. Every client made here reports to the one recorder of the fixture, and its
    // counts add up when a test calls this twice.
    std::unique_ptr<SocketIoClient> connectedClient(const QString& nsp = QStringLiteral("/"),
                                                    SocketIoOptions options = quickOptions())
    {
        auto client = std::make_unique<SocketIoClient>(server->url(nsp), std::move(options));
        recorder.attach(*client);
        client->open();
        EXPECT_TRUE(waitUntil([&] { return client->isConnected(); })) << recorder.log.join(", ").toStdString();
        return client;
    }

    std::unique_ptr<ProbeServer> server;
    Recorder recorder;
};

TEST_P(SocketIoTransports, ConnectsToEachNamespaceWithTheAuthPayloadAndExtraHeaders)
{
    // The client lives for one round only, so the second namespace is reached by a new connection
    // and not by one that is already open.
    for (const QString& nsp : {QStringLiteral("/"), QStringLiteral("/chat")}) {
        SocketIoOptions options = quickOptions();
        options.auth = QJsonObject{{QStringLiteral("token"), QStringLiteral("t-1")},
                                   {QStringLiteral("lang"), QStringLiteral("en")}};
        options.extraHeaders = {{"Authorization", "Bearer t-1"}, {"x-probe", "yes"}};
        auto client = connectedClient(nsp, options);
        ASSERT_TRUE(client->isConnected());
        EXPECT_EQ(client->transportName(), QString::fromLatin1(GetParam().expectedTransport));
        EXPECT_FALSE(client->id().isEmpty());

        // Looking for this client's own sid keeps the second round from being satisfied by the
        // connection record of the first.
        const QJsonObject seen = server->waitFor([&](const QJsonObject& o) {
            return o.value("type").toString() == "connection" && o.value("sid").toString() == client->id();
        });
        EXPECT_EQ(seen.value("nsp").toString(), nsp);
        EXPECT_EQ(seen.value("transport").toString(), QString::fromLatin1(GetParam().expectedTransport));
        EXPECT_EQ(seen.value("auth").toObject(), options.auth);
        // Node gives header names in lower case, so "Authorization" has to be looked up as
        // "authorization".
        EXPECT_EQ(seen.value("headers").toObject().value("authorization").toString(), "Bearer t-1");
        EXPECT_EQ(seen.value("headers").toObject().value("x-probe").toString(), "yes");
    }
}

TEST_P(SocketIoTransports, EventsTravelBothWaysWithTextAndBinaryArguments)
{
    auto client = connectedClient();
    QList<SocketIoArgs> echoes;
    client->on(QStringLiteral("echo"),
               [&](const SocketIoArgs& args, const SocketIoClient::AckReply&) { echoes << args; });

    // The length is needed because the data starts with a zero byte: without it the array would be
    // empty. The bytes fe and ff cannot occur in UTF-8, so treating the data as text on the way
    // would change it.
    const QByteArray bytes("\x00\x10\xfe\xff", 4);
    // The bytes appear once as an argument of their own and once inside a map in a list, so
    // finding binary data only at the top level would not be enough.
    const SocketIoArgs args{QVariantMap{{QStringLiteral("text"), QStringLiteral("héllo")}, {QStringLiteral("n"), 3}},
                            bytes, QVariantList{1, QVariantMap{{QStringLiteral("inner"), bytes}}}};
    ASSERT_TRUE(client->send(QStringLiteral("echo:emit"), args));
    ASSERT_TRUE(waitUntil([&] { return !echoes.isEmpty(); }));
    // The echo has passed through encoding and decoding in both directions. An error made the same
    // way in both could cancel out, which is why the server's own reading is checked next.
    EXPECT_EQ(echoes.first(), args);

    // What the server itself read.
    const QJsonObject seen = server->waitForEvent(QStringLiteral("echo:emit"));
    const QJsonArray received = seen.value("args").toArray();
    ASSERT_EQ(received.size(), 3);
    EXPECT_EQ(received.at(0).toObject().value("text").toString(), QStringLiteral("héllo"));
    // The server's records are JSON, which has no type for bytes. probeBinary() gives the form in
    // which the probe writes them there, and the same form makes it emit bytes.
    EXPECT_EQ(received.at(1).toObject(), probeBinary(bytes));
    EXPECT_EQ(received.at(2).toArray().at(1).toObject().value("inner").toObject(), probeBinary(bytes));

    // A server emit without acknowledgement.
    QList<SocketIoArgs> news;
    client->on(QStringLiteral("news"), [&](const SocketIoArgs& a, const SocketIoClient::AckReply& reply) {
        news << a;
        // The reply is empty when the server asked for no acknowledgement, so a handler that
        // serves both kinds of event has to test it before calling it.
        EXPECT_FALSE(reply);
    });
    server->command("emit", {{"event", "news"}, {"args", QJsonArray{QJsonObject{{"id", 8}}, probeBinary("raw")}}});
    ASSERT_TRUE(waitUntil([&] { return !news.isEmpty(); }));
    EXPECT_EQ(news.first(), (SocketIoArgs{QVariantMap{{QStringLiteral("id"), 8}}, QByteArray("raw")}));
}

TEST_P(SocketIoTransports, AcknowledgementsCarryTextAndBinaryBothWays)
{
    auto client = connectedClient(QStringLiteral("/chat"));

    // Client asks, server answers.
    std::optional<SocketIoArgs> textAck;
    std::optional<SocketIoArgs> binaryAck;
    // Both requests are under way before either answer is awaited, so each answer has to find the
    // callback of its own request.
    ASSERT_TRUE(client->sendWithAck(QStringLiteral("echo"), {QStringLiteral("a"), 2},
                                    [&](const SocketIoArgs& args) { textAck = args; }));
    ASSERT_TRUE(
        client->sendWithAck(QStringLiteral("bin:ack"), {}, [&](const SocketIoArgs& args) { binaryAck = args; }));
    ASSERT_TRUE(waitUntil([&] { return textAck && binaryAck; }));
    EXPECT_EQ(*textAck, (SocketIoArgs{QStringLiteral("a"), 2}));
    // The explicit length keeps the leading zero byte, as above.
    EXPECT_EQ(*binaryAck, (SocketIoArgs{QByteArray("\x00\x01\x02\xff", 4), QVariantMap{{QStringLiteral("ok"), true}}}));

    // Server asks, client answers: once only, text and binary.
    int calls = 0;
    client->on(QStringLiteral("question"), [&](const SocketIoArgs& args, const SocketIoClient::AckReply& reply) {
        ++calls;
        // Inside a handler a failed ASSERT leaves only the handler, not the test. It still guards
        // the calls below, since calling an empty reply would throw.
        ASSERT_TRUE(reply);
        reply({args.value(0), QByteArray("answer")});
        // The second call must have no effect: an acknowledgement id is answered once.
        reply({QStringLiteral("a second answer is not sent")});
    });
    // The command's answer already carries the acknowledgement, so the handler has run by the time
    // it returns and the count below needs no wait.
    const QJsonObject answer =
        server->command("emit", {{"nsp", "/chat"}, {"event", "question"}, {"args", QJsonArray{42}}, {"ack", true}});
    ASSERT_TRUE(answer.value("ok").toBool()) << text(answer).toStdString();
    EXPECT_EQ(calls, 1);
    // The value is the list of all arguments given to the first reply: 42 came from the server and
    // is handed back, followed by the bytes.
    EXPECT_EQ(answer.value("acks").toArray().at(0).toObject().value("value"),
              QJsonValue(QJsonArray{42, probeBinary("answer")}));
}

TEST_P(SocketIoTransports, ABurstOfEventsArrivesCompleteAndInOrder)
{
    auto client = connectedClient();
    QList<int> numbers;
    // The server puts the running number after the given arguments, so "payload" is at index 0 and
    // the number at index 1.
    client->on(QStringLiteral("tick"),
               [&](const SocketIoArgs& args, const SocketIoClient::AckReply&) { numbers << args.value(1).toInt(); });
    server->command("emitMany", {{"event", "tick"}, {"count", 1500}, {"args", QJsonArray{"payload"}}});
    ASSERT_TRUE(waitUntil([&] { return numbers.size() == 1500; }, 20s)) << numbers.size();
    // Together with the size check, this rules out lost, repeated and swapped events: with 1500
    // entries, each position must hold its own number.
    for (int i = 0; i < numbers.size(); ++i)
        ASSERT_EQ(numbers.at(i), i);

    // And the other way: many emits in one go reach the server in order.
    for (int i = 0; i < 300; ++i)
        client->send(QStringLiteral("count"), {i, QString(200, QLatin1Char('x'))});
    // The sends above only hand the events over. They travel while this wait runs the event loop,
    // hence the long limit.
    ASSERT_TRUE(waitUntil([&] { return server->events("count").size() == 300; }, 20s))
        << server->events("count").size();
    const auto received = server->events("count");
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(received.at(i).value("args").toArray().at(0).toInt(), i);
    EXPECT_TRUE(client->isConnected());
}

TEST_P(SocketIoTransports, AServerRestartIsSurvivedByReconnecting)
{
    auto client = connectedClient();
    // Kept for comparison, because the client's id changes with each new session.
    const QString firstId = client->id();
    // The server stays down longer than the longest delay of 300 ms, so an attempt can fail and
    // the client has to go on trying.
    ASSERT_TRUE(server->command("restart", {{"downMs", 600}}).value("ok").toBool());
    ASSERT_TRUE(waitUntil([&] { return recorder.connects == 2; }, 15s)) << recorder.log.join(", ").toStdString();
    EXPECT_TRUE(client->isConnected());
    // The server treats the returning client as a new connection. Code that keeps the id has to
    // read it again after a reconnect.
    EXPECT_NE(client->id(), firstId);
    // A WebSocket sees the server close; a long poll sees its request fail.
    EXPECT_TRUE(recorder.has("disconnected:transport close") || recorder.has("disconnected:transport error"))
        << recorder.log.join(", ").toStdString();
    // The attempt count starts at 1 for the first retry; the connect that preceded the loss is not
    // counted.
    EXPECT_TRUE(recorder.has("reconnect_attempt:1"));

    // The new connection works.
    std::optional<SocketIoArgs> ack;
    client->sendWithAck(QStringLiteral("echo"), {QStringLiteral("after")}, [&](const SocketIoArgs& a) { ack = a; });
    ASSERT_TRUE(waitUntil([&] { return ack.has_value(); }));
    EXPECT_EQ(*ack, SocketIoArgs{QStringLiteral("after")});
}

TEST_P(SocketIoTransports, ALostTransportReconnectsButAServerDisconnectWaitsForOpen)
{
    // Only the client's timers follow this clock. Sockets and the server run in real time, so the
    // test both advances the clock and waits for events.
    auto clock = std::make_shared<ManualClock>();
    SocketIoOptions options = quickOptions();
    options.clock = clock;
    auto client = connectedClient(QStringLiteral("/"), options);
    server->command("closeTransport");
    ASSERT_TRUE(waitUntil([&] { return recorder.has("disconnected:transport close"); }))
        << recorder.log.join(", ").toStdString();
    // Without this step the client would never retry. nextDue() is the time left until the next
    // timer, not a point in time, so it can be passed to advance() as it is.
    clock->advance(clock->nextDue());  // the reconnection delay
    ASSERT_TRUE(waitUntil([&] { return recorder.connects == 2; })) << recorder.log.join(", ").toStdString();

    server->command("disconnect");
    ASSERT_TRUE(waitUntil([&] { return recorder.has("disconnected:io server disconnect"); }));
    EXPECT_FALSE(client->isConnected());
    // This tells the two cases apart: after a lost transport the client goes on by itself, after a
    // disconnect ordered by the server it is idle until open() is called.
    EXPECT_FALSE(client->isActive());
    // Longer than any reconnection delay, and every timer due by then fires.
    const QStringList before = recorder.log;
    clock->advance(10s);
    // Whatever is already queued must be delivered before the logs are compared, or a reconnect
    // just under way could go unnoticed.
    testing::drainEvents();
    EXPECT_EQ(recorder.log, before) << "a server disconnect is not retried by the client";
    EXPECT_EQ(recorder.connects, 2);

    // The same client object can be used again; its handlers and the recorder stay attached.
    client->open();
    ASSERT_TRUE(waitUntil([&] { return recorder.connects == 3; }));
}

TEST_P(SocketIoTransports, ClosingFromTheClientEndsTheConnectionForGood)
{
    auto client = connectedClient(QStringLiteral("/chat"));
    // Read before close(), since it is needed below to find the server's record of this
    // connection.
    const QString id = client->id();
    // Takes effect at once: the state has changed and the disconnect has been reported when
    // close() returns, so the two checks below do not wait.
    client->close();
    EXPECT_FALSE(client->isConnected());
    EXPECT_TRUE(recorder.has("disconnected:io client disconnect"));
    const QJsonObject seen = server->waitFor([&](const QJsonObject& o) {
        return o.value("type").toString() == "disconnect" && o.value("sid").toString() == id;
    });
    // This reason shows that the client said goodbye with a disconnect packet. A connection that
    // was merely cut would be recorded as a transport close.
    EXPECT_EQ(seen.value("reason").toString(), QStringLiteral("client namespace disconnect"));
    // On a closed client send() reports the failure through its result, so the caller can tell
    // that the event was not accepted.
    EXPECT_FALSE(client->send(QStringLiteral("dropped"), {}));
}

INSTANTIATE_TEST_SUITE_P(Transports, SocketIoTransports,
                         ::testing::Values(TransportCase{"WebSocket", false, "websocket"},
                                           TransportCase{"PollingWhenWebSocketIsRefused", true, "polling"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- heartbeat ---------------------------------------------------------------

// The probe announces long heartbeat times and its own pings come that far
// apart in real time, so none arrives during a test: each "ping" command is
// one of the server's pings, sent when the test decides, while the client's
// time runs on the manual clock.

struct HeartbeatCase {
    const char* name;
    QStringList serverArguments;
    // Interval and timeout must agree with what the server announces for the arguments above. A
    // case without arguments relies on the probe's own defaults, here 25000 and 20000.
    std::chrono::milliseconds interval;
    std::chrono::milliseconds timeout;
    // Whether the silent server pinged once before it fell silent, or never
    // since the handshake.
    bool pingBeforeSilence;
};

class SocketIoHeartbeat : public ::testing::TestWithParam<HeartbeatCase> {
protected:
    void SetUp() override
    {
        server = std::make_unique<ProbeServer>(GetParam().serverArguments);
        ASSERT_TRUE(server->start()) << server->errorOutput().toStdString();
        // Plain options, not quickOptions(): the test for the silent server checks the normal
        // first delay of 1000 ms, which costs no real time on the manual clock.
        SocketIoOptions options;
        options.clock = clock;
        options.random = [] { return 0.0; };  // the first reconnection delay is then exactly the minimum
        client = std::make_unique<SocketIoClient>(server->url(), options);
        recorder.attach(*client);
        client->open();
        ASSERT_TRUE(waitUntil([&] { return client->isConnected(); })) << recorder.log.join(", ").toStdString();
    }

    // One ping of the server, and the client's answer to it.
    void ping()
    {
        // Counted before the command is sent, so that only a new answer ends the wait and not one
        // from an earlier round.
        const auto answered = server->seen(QStringLiteral("pong")).size();
        ASSERT_TRUE(server->command("ping").value("ok").toBool());
        ASSERT_TRUE(waitUntil([&] { return server->seen(QStringLiteral("pong")).size() == answered + 1; }))
            << "the client did not answer the ping";
    }
    // How long the client waits for the next ping: the server's interval and time-out together.
    std::chrono::milliseconds silenceLimit() const { return GetParam().interval + GetParam().timeout; }

    std::unique_ptr<ProbeServer> server;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<SocketIoClient> client;
    Recorder recorder;
};

TEST_P(SocketIoHeartbeat, AnIdleConnectionStaysOpenByAnsweringPings)
{
    const QString id = client->id();
    // Each ping comes just before the client would give the server up, so
    // the connection lives three time-outs long only if every ping counts.
    for (int round = 1; round <= 3; ++round) {
        // One millisecond short of the limit. With 45000 ms each round adds 44999, so after the
        // last step the connection is 179996 ms old, and a single ping that failed to restart the
        // limit would have ended it.
        clock->advance(silenceLimit() - 1ms);
        ASSERT_TRUE(client->isConnected()) << round;
        ping();
    }
    clock->advance(silenceLimit() - 1ms);
    // Lets a disconnect that is already on its way arrive before the state is checked.
    testing::drainEvents();
    EXPECT_TRUE(client->isConnected());
    EXPECT_EQ(client->id(), id);
    EXPECT_EQ(recorder.connects, 1);
    // The server's view as well: a connection that was dropped and quietly replaced would have
    // left a record here.
    EXPECT_TRUE(server->seen("disconnect").isEmpty());
}

TEST_P(SocketIoHeartbeat, ASilentServerIsGivenUpExactlyIntervalPlusTimeoutLaterAndReconnected)
{
    const QString id = client->id();
    // With the own times, 20000 ms pass, the ping arrives and the limit of 40000 starts anew. The
    // client then gives up 60000 ms after the connect, not 40000.
    if (GetParam().pingBeforeSilence) {
        // The limit then runs from the ping, not from the connect.
        clock->advance(silenceLimit() / 2);
        ping();
    }
    // The two steps pin the limit to the millisecond: still connected at 44999, given up at 45000.
    // Timers fire inside advance(), so each check can follow directly.
    clock->advance(silenceLimit() - 1ms);
    EXPECT_TRUE(client->isConnected());
    clock->advance(1ms);
    EXPECT_FALSE(client->isConnected());
    EXPECT_TRUE(recorder.has("disconnected:ping timeout")) << recorder.log.join(", ").toStdString();
    // The given-up connection is dropped, so the server sees it end.
    const QJsonObject ended = server->waitFor([&](const QJsonObject& o) {
        return o.value("type").toString() == "disconnect" && o.value("sid").toString() == id;
    });
    EXPECT_EQ(ended.value("reason").toString(), QStringLiteral("transport close")) << text(ended).toStdString();

    // Reconnection waits its delay: 1 s, not less.
    EXPECT_EQ(clock->nextDue(), 1000ms);
    clock->advance(999ms);
    EXPECT_FALSE(recorder.has("reconnect_attempt:1"));
    clock->advance(1ms);
    // The attempt is reported by the timer itself and is therefore visible at once. The connection
    // it starts uses the real network and has to be waited for.
    EXPECT_TRUE(recorder.has("reconnect_attempt:1"));
    ASSERT_TRUE(waitUntil([&] { return client->isConnected(); })) << recorder.log.join(", ").toStdString();
    // The number is how many attempts the reconnect took.
    EXPECT_TRUE(recorder.has("reconnect:1"));
    EXPECT_NE(client->id(), id);
    EXPECT_EQ(recorder.connects, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Announced, SocketIoHeartbeat,
    ::testing::Values(HeartbeatCase{"Defaults", {}, 25000ms, 20000ms, false},
                      HeartbeatCase{
                          "OwnTimes", {"--ping-interval", "30000", "--ping-timeout", "10000"}, 30000ms, 10000ms, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- connect errors ----------------------------------------------------------

TEST(SocketIoConnectErrors, AServerRefusalReportsItsMessageAndDataAndIsNotRetried)
{
    ProbeServer server;
    ASSERT_TRUE(server.start());
    auto clock = std::make_shared<ManualClock>();
    // The auth object also steers the probe: "reject" makes it refuse with that message and
    // "rejectData" adds the data. The unknown namespace needs neither, as the server refuses it by
    // itself.
    struct Case {
        QString nsp;
        QJsonObject auth;
        // Compared as a whole object, so a refusal without data must come without a "data" key and
        // not with an empty one.
        QJsonObject expected;
    } cases[] = {
        {"/",
         {{"reject", "UNAUTHORIZED"}, {"rejectData", QJsonObject{{"code", "UNAUTHORIZED"}}}},
         {{"message", "UNAUTHORIZED"}, {"data", QJsonObject{{"code", "UNAUTHORIZED"}}}}},
        {"/chat", {{"reject", "ENC_KEY_EXPIRED"}}, {{"message", "ENC_KEY_EXPIRED"}}},
        {"/nope", {}, {{"message", "Invalid namespace"}}},
    };
    for (const Case& c : cases) {
        SocketIoOptions options;
        options.clock = clock;
        options.auth = c.auth;
        SocketIoClient client(server.url(c.nsp), options);
        Recorder recorder;
        recorder.attach(client);
        client.open();
        ASSERT_TRUE(waitUntil([&] { return !recorder.connectErrors.isEmpty(); })) << c.nsp.toStdString();
        EXPECT_EQ(recorder.connectErrors.first(), QJsonValue(c.expected))
            << text(recorder.connectErrors.first()).toStdString();
        EXPECT_FALSE(client.isActive());
        EXPECT_FALSE(client.isConnected());
        // All cases share one clock, so a timer left behind by the client of an earlier case would
        // show up here too.
        EXPECT_EQ(clock->pendingCount(), 0) << "nothing is scheduled after a refusal";

        // open() asks again.
        client.open();
        // The second error proves that open() really asked the server again after the refusal.
        ASSERT_TRUE(waitUntil([&] { return recorder.connectErrors.size() == 2; }));
    }
}

TEST(SocketIoConnectErrors, AnUnreachableServerIsRetriedOneToFiveSecondsApartUntilItAnswers)
{
    ProbeServer server;
    ASSERT_TRUE(server.start());
    // Starting first and stopping then gives an address where nothing listens. The probe process
    // itself keeps running and takes the "start" command further down.
    ASSERT_TRUE(server.command("stop").value("ok").toBool());
    auto clock = std::make_shared<ManualClock>();
    // The default delays, because the test is about their bounds.
    SocketIoOptions options;
    options.clock = clock;
    SocketIoClient client(server.url(), options);
    Recorder recorder;
    recorder.attach(client);
    client.open();
    ASSERT_TRUE(waitUntil([&] { return recorder.connectErrors.size() == 1; })) << recorder.log.join(", ").toStdString();
    // Both transports were tried; the manager reports its error first.
    EXPECT_EQ(recorder.log.mid(0, 2), (QStringList{"error:xhr poll error", "connect_error:xhr poll error"}));

    // The first connect has already failed once, so after retry n there are n + 1 errors: two
    // after the first retry, five after the fourth.
    for (int attempt = 1; attempt <= 4; ++attempt) {
        const auto due = clock->nextDue();
        EXPECT_GE(due.count(), 1000) << attempt;
        EXPECT_LE(due.count(), 5000) << attempt;
        clock->advance(due);
        EXPECT_TRUE(recorder.has(QStringLiteral("reconnect_attempt:%1").arg(attempt)));
        ASSERT_TRUE(waitUntil([&] { return recorder.connectErrors.size() == attempt + 1; }))
            << recorder.log.join(", ").toStdString();
    }
    ASSERT_TRUE(server.command("start").value("ok").toBool());
    // Four retries failed while the server was stopped, so this timer starts the fifth, which is
    // the number reported below.
    clock->advance(clock->nextDue());
    ASSERT_TRUE(waitUntil([&] { return client.isConnected(); })) << recorder.log.join(", ").toStdString();
    EXPECT_TRUE(recorder.has("reconnect:5"));
}

TEST(SocketIoHandlers, AThrowingHandlerDoesNotStopTheOthers)
{
    ProbeServer server;
    ASSERT_TRUE(server.start());
    SocketIoClient client(server.url(), quickOptions());
    client.open();
    ASSERT_TRUE(waitUntil([&] { return client.isConnected(); }));
    QStringList calls;
    // Handlers of one event run in the order they were added, so the throwing one comes first and
    // would be the one to hold up the other.
    client.on(QStringLiteral("news"), [&](const SocketIoArgs&, const SocketIoClient::AckReply&) {
        calls << "first";
        throw std::runtime_error("listener broke");
    });
    client.on(QStringLiteral("news"), [&](const SocketIoArgs&, const SocketIoClient::AckReply&) { calls << "second"; });
    server.command("emit", {{"event", "news"}, {"args", QJsonArray{1}}});
    server.command("emit", {{"event", "news"}, {"args", QJsonArray{2}}});
    // Two events times two handlers. The second event shows that the throwing handler also stays
    // registered.
    ASSERT_TRUE(waitUntil([&] { return calls.size() == 4; }));
    EXPECT_EQ(calls, (QStringList{"first", "second", "first", "second"}));
    EXPECT_TRUE(client.isConnected());
}

TEST(SocketIoPayloads, LongPollingSplitsItsWritesBelowTheServersPayloadLimit)
{
    // The limit applies to the body of one polling request, not to one event: each event below is
    // a little over 400 characters and fits easily.
    ProbeServer server({"--polling-only", "--max-payload", "3000"});
    ASSERT_TRUE(server.start());
    SocketIoClient client(server.url(), quickOptions());
    Recorder recorder;
    recorder.attach(client);
    client.open();
    ASSERT_TRUE(waitUntil([&] { return client.isConnected(); }));
    // Together the events hold more than 24000 characters, so one request cannot carry them all
    // and the client has to spread them over several.
    for (int i = 0; i < 60; ++i)
        client.send(QStringLiteral("chunk"), {i, QString(400, QLatin1Char('y'))});
    ASSERT_TRUE(waitUntil([&] { return server.events("chunk").size() == 60; }, 15s))
        << recorder.log.join(", ").toStdString();
    EXPECT_EQ(recorder.connects, 1) << "the server would have dropped an oversized payload and the session";
}

TEST(SocketIoPayloads, AMegabyteBinaryRoundTripsOverWebSocket)
{
    // Leaves ample room for the 1048576 bytes sent below.
    ProbeServer server({"--max-payload", "8000000"});
    ASSERT_TRUE(server.start());
    SocketIoClient client(server.url(), quickOptions());
    client.open();
    ASSERT_TRUE(waitUntil([&] { return client.isConnected(); }));
    // Left unset because the loop below writes every byte.
    QByteArray big(1 << 20, Qt::Uninitialized);
    // As 131 is odd, any 256 bytes in a row contain each byte value once, so data that was
    // shifted, cut or converted to text would not compare equal. The largest product is about 137
    // million and fits an int.
    for (int i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 131) & 0xff);
    std::optional<SocketIoArgs> ack;
    client.sendWithAck(QStringLiteral("echo"), {big}, [&](const SocketIoArgs& a) { ack = a; });
    ASSERT_TRUE(waitUntil([&] { return ack.has_value(); }, 15s));
    EXPECT_EQ(ack->value(0).toByteArray(), big);
}

// ---- TLS ---------------------------------------------------------------------

class SocketIoTls : public ::testing::TestWithParam<const char*> {};

// The parameter names the only transport the clients may use.
TEST_P(SocketIoTls, AnUntrustedCertificateIsRefusedAndATrustedOneConnects)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString key = dir.filePath("key.pem");
    const QString cert = dir.filePath("cert.pem");
    QProcess openssl;
    // Makes a certificate that signs itself, so no known authority vouches for it. It has to name
    // the server's address, because Qt also compares the host with the names in the certificate.
    // The openssl program must be installed.
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days",
                              "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    // Also false when the program cannot be started or takes more than 30 seconds.
    ASSERT_TRUE(openssl.waitForFinished(30000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();

    ProbeServer server({"--tls-key", key, "--tls-cert", cert});
    ASSERT_TRUE(server.start()) << server.errorOutput().toStdString();
    ASSERT_EQ(server.url().scheme(), "https");

    SocketIoOptions untrusting = quickOptions();
    // With one transport allowed, the result cannot come from a fallback to the other one.
    untrusting.transports = {QString::fromLatin1(GetParam())};
    // Without retries, the refused client stays quiet while the second one connects to the same
    // server.
    untrusting.reconnection = false;
    SocketIoClient refused(server.url(), untrusting);
    Recorder refusedLog;
    refusedLog.attach(refused);
    refused.open();
    ASSERT_TRUE(waitUntil([&] { return !refusedLog.connectErrors.isEmpty(); }));
    EXPECT_FALSE(refused.isConnected());
    // The refusal happens during the TLS handshake, so the server never got as far as a socket.io
    // connection.
    EXPECT_TRUE(server.seen("connection").isEmpty());

    QFile pem(cert);
    ASSERT_TRUE(pem.open(QIODevice::ReadOnly));
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    // Replaces the list of authorities with this one certificate. As it signed itself, it serves
    // as its own root.
    config.setCaCertificates(QSslCertificate::fromData(pem.readAll(), QSsl::Pem));
    // Copied from the refused options so that the trusted certificate is the only difference
    // between the two clients.
    SocketIoOptions trusting = untrusting;
    trusting.sslConfiguration = config;
    SocketIoClient accepted(server.url(), trusting);
    accepted.open();
    ASSERT_TRUE(waitUntil([&] { return accepted.isConnected(); }));
    EXPECT_EQ(accepted.transportName(), QString::fromLatin1(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Transports, SocketIoTls, ::testing::Values("websocket", "polling"));

}  // namespace
}  // namespace quillo
