// SocketService's traffic against the reference server: the event streams,
// the sealed carrier both ways, acknowledgements, the emit queue and the
// teen-mode lock.
#include "tests/transport/socket/socket_service_fixture.h"

namespace quillo::testing {
namespace {

using namespace std::chrono_literals;

// An index past the end gives an empty object, so a missing entry shows up as a failed comparison
// and not as a crash.
QJsonObject at(const QJsonArray& array, qsizetype index)
{
    return array.at(index).toObject();
}

// A seq that is missing or null reads as 0, which can't be mistaken for a sealed one, as those
// start at 1.
QList<int> seqsOf(const QJsonArray& events)
{
    QList<int> seqs;
    for (const QJsonValue& entry : events)
        seqs << entry.toObject().value("seq").toInt();
    return seqs;
}

// ---- inbound streams -------------------------------------------------------------

struct RouteCase {
    const char* event;
    // A pointer to the stream's member function, so that one loop can listen to a different stream
    // for each row.
    void (SocketService::*stream)(const QJsonObject&);
    // True where the wire name must be written into the payload under "event", replacing a value
    // already there.
    bool addsEventKey;
    const char* logPrefix;   // the line of every arrival; nullptr: none
    const char* objectLine;  // the exact line of an object payload
};

// Several wire names share a stream. friend:remark and friend:request-declined are told apart by
// the added "event" key, whereas friend-request and friend:request:new arrive with their payload
// unchanged. The call rows are the ones whose object line has more than the prefix, namely the two
// ids.
const RouteCase kRouteCases[] = {
    {"message:new", &SocketService::messageNewStream, false, "[Socket.IO] Event message:new",
     "[Socket.IO] Event message:new"},
    {"typing", &SocketService::typingStream, false, nullptr, nullptr},
    {"message:reaction", &SocketService::messageReactionStream, false, nullptr, nullptr},
    {"call:offer", &SocketService::callOfferStream, false, "[Socket.IO] call:offer",
     "[Socket.IO] call:offer callId=c-1 fromUserId=u-2"},
    {"call:ice-candidate", &SocketService::callIceCandidateStream, false, "[Socket.IO] call:ice-candidate",
     "[Socket.IO] call:ice-candidate callId=c-1 fromUserId=u-2"},
    {"conversation:removed", &SocketService::conversationRemovedStream, false, "[Socket.IO] Event conversation:removed",
     "[Socket.IO] Event conversation:removed"},
    {"conversation:cleared", &SocketService::conversationRemovedStream, false, "[Socket.IO] Event conversation:cleared",
     "[Socket.IO] Event conversation:cleared"},
    {"tenant:chat-background", &SocketService::tenantChatBackgroundStream, false, "[Socket.IO] tenant:chat-background",
     "[Socket.IO] tenant:chat-background"},
    {"friend-request", &SocketService::friendRequestStream, false, "[Socket.IO] friend-request",
     "[Socket.IO] friend-request"},
    {"friend:request:new", &SocketService::friendRequestStream, false, "[Socket.IO] friend:request:new",
     "[Socket.IO] friend:request:new"},
    {"friend:remark", &SocketService::friendEventStream, true, "[Socket.IO] friend:remark",
     "[Socket.IO] friend:remark"},
    {"friend:request-declined", &SocketService::friendEventStream, true, "[Socket.IO] friend:request-declined",
     "[Socket.IO] friend:request-declined"},
    {"message:read", &SocketService::readPinBlockStream, true, "[Socket.IO] message:read", "[Socket.IO] message:read"},
    {"block:updated", &SocketService::readPinBlockStream, true, "[Socket.IO] block:updated",
     "[Socket.IO] block:updated"},
    {"meeting:me", &SocketService::meetingMeStream, false, "[Socket.IO] meeting:me", "[Socket.IO] meeting:me"},
    {"red-packet:updated", &SocketService::redPacketUpdatedStream, false, "[Socket.IO] red-packet:updated",
     "[Socket.IO] red-packet:updated"},
};

class SocketStreams : public SocketServiceTest, public ::testing::WithParamInterface<bool> {
protected:
    // Makes one connection, not two: the parameter picks sealed (true) or plaintext (false), so
    // each test of this class runs once per carrier.
    void connectBoth()
    {
        if (GetParam())
            connectSealed();
        else
            connectPlaintext();
    }
};

TEST_P(SocketStreams, EachEventReachesItsStreamAsTheTableSays)
{
    connectBoth();
    // All rows run over the same connection, so whatever one row leaves behind, a listener or log
    // lines, must be removed before the next.
    for (const RouteCase& route : kRouteCases) {
        QList<QJsonObject> received;
        auto connection = service->listen(route.stream, &context, [&](const QJsonObject& p) { received << p; });
        // The counts below are for this row alone, so lines of the connect and of earlier rows
        // have to go first.
        logs.clear();
        // The payload carries its own "event" to show whether the service replaces or keeps it,
        // and an sdp text that must reach the listener but not the log.
        const QJsonObject payload{
            {"callId", "c-1"}, {"fromUserId", "u-2"}, {"sdp", "v=0 a=ice-pwd:secret"}, {"event", "overwritten"}};
        server.admin("emit", {{"userId", userId}, {"event", route.event}, {"payload", payload}});
        ASSERT_TRUE(waitUntil([&] { return !received.isEmpty(); })) << route.event;
        QJsonObject expected = payload;
        // For message:read the expected "event" is "message:read"; for typing it stays
        // "overwritten".
        if (route.addsEventKey)
            expected.insert("event", QString::fromLatin1(route.event));
        EXPECT_EQ(received.first(), expected) << route.event;

        // A payload that is no object is logged as the table says and dropped.
        server.admin("emit", {{"userId", userId}, {"event", route.event}, {"payload", QJsonArray{1, 2}}});
        server.admin("emit", {{"userId", userId}, {"event", route.event}, {"payload", "text"}});
        // Serves as a marker. It is sent last on the same connection, so once its log line is
        // there, the array and the text before it have been handled too, and a count of one
        // delivery is final.
        server.admin("emit", {{"userId", userId}, {"event", "message:edited"}, {"payload", QJsonObject{}}});
        ASSERT_TRUE(waitUntil([&] { return logs.contains("[Socket.IO] Event message:edited"); })) << route.event;
        EXPECT_EQ(received.size(), route.stream == &SocketService::messageEditedStream ? 2 : 1) << route.event;
        if (route.logPrefix) {
            // Three lines stand for the object, the array and the text: the last two are logged
            // although they are dropped. The object line is checked separately because it may
            // carry ids, as in "call:offer callId=c-1 fromUserId=u-2".
            EXPECT_EQ(logs.startingWith(QString::fromLatin1(route.logPrefix)).size(), 3) << route.event;
            EXPECT_TRUE(logs.contains(QString::fromLatin1(route.objectLine))) << route.event;
        } else {
            // A row without a prefix, such as typing, must leave no line at all, not even for the
            // payloads that are dropped.
            EXPECT_TRUE(logs.startingWith(QStringLiteral("[Socket.IO] ") + route.event).isEmpty()) << route.event;
        }
        for (const QString& line : logs.lines())
            EXPECT_FALSE(line.contains("ice-pwd")) << "call payloads stay out of the log: " << line;
        // The listener holds a reference to `received`, which ends with this pass of the loop, and
        // a later row on the same stream would call it again.
        QObject::disconnect(connection);
    }
}

TEST_P(SocketStreams, AThrowingListenerDoesNotStopTheOthers)
{
    connectBoth();
    QStringList calls;
    // The throwing listener is registered first, so the second one is reached only if the
    // exception is caught around each listener and not around the whole delivery.
    service->listen(&SocketService::messageNewStream, &context, [&](const QJsonObject&) {
        calls << "first";
        throw std::runtime_error("listener broke");
    });
    service->listen(&SocketService::messageNewStream, &context, [&](const QJsonObject&) { calls << "second"; });
    server.admin("emit", {{"userId", userId}, {"event", "message:new"}, {"payload", QJsonObject{{"id", "m-1"}}}});
    server.admin("emit", {{"userId", userId}, {"event", "message:new"}, {"payload", QJsonObject{{"id", "m-2"}}}});
    ASSERT_TRUE(waitUntil([&] { return calls.size() == 4; }));
    // The order shows that both listeners run for m-1 before m-2 is delivered, and that a listener
    // which threw is still called for the next event.
    EXPECT_EQ(calls, (QStringList{"first", "second", "first", "second"}));
    const QStringList failures = logs.startingWith("[Socket.IO] Listener for messageNewStream failed: listener broke");
    // One line for each of the two events, naming the stream and carrying the exception's text.
    EXPECT_EQ(failures.size(), 2);
    EXPECT_TRUE(service->isConnected());
}

INSTANTIATE_TEST_SUITE_P(Carriers, SocketStreams, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "Sealed" : "Plaintext"); });

// ---- the sealed carrier ------------------------------------------------------------

TEST_F(SocketServiceTest, WithASessionPlaintextEventsAreIgnoredAndSealedOnesDelivered)
{
    connectSealed();
    QList<QJsonObject> news;
    service->listen(&SocketService::messageNewStream, &context, [&](const QJsonObject& m) { news << m; });
    // The plaintext event goes first and the sealed one second. When the sealed one arrives, the
    // other has already had its chance, so its absence means it was ignored and not merely late.
    server.admin(
        "emit",
        {{"userId", userId}, {"event", "message:new"}, {"plaintext", true}, {"payload", QJsonObject{{"id", "plain"}}}});
    server.admin("emit", {{"userId", userId}, {"event", "message:new"}, {"payload", QJsonObject{{"id", "sealed"}}}});
    ASSERT_TRUE(waitUntil([&] { return !news.isEmpty(); }));
    // Gives a late or repeated delivery time to show up before the exact comparison.
    drainEvents(20);
    EXPECT_EQ(news, (QList<QJsonObject>{QJsonObject{{"id", "sealed"}}}));
}

struct BadFrameCase {
    const char* name;
    // Handed to the server as the carrier to send; its key, raw, json or empty, selects the kind
    // of bad frame.
    QJsonObject carrier;
    const char* logged;  // nullptr: no decrypt line (no bytes at all)
};

class SocketBadFrames : public SocketServiceTest, public ::testing::WithParamInterface<BadFrameCase> {};

TEST_P(SocketBadFrames, EndInOneEncryptionReconnectAndReachNoStream)
{
    connectSealed();
    // The service may look connected before the bad frame arrives, so isConnected() alone proves
    // nothing. A changed key id shows that a new session was negotiated.
    const QString oldKid = service->sessionKeyId();
    QList<QJsonObject> news;
    service->listen(&SocketService::messageNewStream, &context, [&](const QJsonObject& m) { news << m; });
    server.admin("emit", {{"userId", userId}, {"carrier", GetParam().carrier}});
    ASSERT_TRUE(waitUntil([&] { return service->isConnected() && service->sessionKeyId() != oldKid; }))
        << logs.lines().join("\n").toStdString();
    const QStringList lines = logs.startingWith("[Socket.IO] Unable to decrypt event: ");
    if (GetParam().logged) {
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines.first(), QString::fromLatin1(GetParam().logged));
    } else {
        EXPECT_TRUE(lines.isEmpty());
    }
    EXPECT_TRUE(news.isEmpty());
    // Exactly two: the first connect and one reconnect. A bad frame that set off several
    // reconnects would give more.
    EXPECT_EQ(server.log(userId, "handshake").size(), 2);
}

// The json rows fail on shape: ["message:new"] has no payload and [7, {}] has a number where the
// name belongs. NoBytes must still lead to a reconnect, but without a log line.
INSTANTIATE_TEST_SUITE_P(
    Frames, SocketBadFrames,
    ::testing::Values(
        BadFrameCase{"Garbage",
                     {{"raw", "AQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"}},
                     "[Socket.IO] Unable to decrypt event: EncryptionError(ENC_BAD_ENVELOPE): Unable to decrypt or "
                     "inflate envelope"},
        BadFrameCase{
            "TooShort",
            {{"raw", "AQA="}},
            "[Socket.IO] Unable to decrypt event: EncryptionError(ENC_BAD_ENVELOPE): Encrypted envelope is too short"},
        BadFrameCase{"OnlyTheEventName",
                     {{"json", QJsonArray{"message:new"}}},
                     "[Socket.IO] Unable to decrypt event: EncryptionError(ENC_BAD_ENVELOPE): Socket event payload is "
                     "not [event, payload]"},
        BadFrameCase{"NameIsNoText",
                     {{"json", QJsonArray{7, QJsonObject{}}}},
                     "[Socket.IO] Unable to decrypt event: EncryptionError(ENC_BAD_ENVELOPE): Socket event payload is "
                     "not [event, payload]"},
        BadFrameCase{"NoBytes", {{"empty", true}}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- sealed emits --------------------------------------------------------------------

TEST_F(SocketServiceTest, SealedEmitsCountFromOnePerConnection)
{
    connectSealed();
    for (int i = 0; i < 3; ++i)
        service->emitEvent(QStringLiteral("typing"), QJsonObject{{"n", i}});
    // The server must have recorded all three before the kick, or emits still under way could be
    // lost with the connection.
    ASSERT_TRUE(waitUntil([&] { return server.events(userId, "typing").size() == 3; }));
    const QString oldKid = service->sessionKeyId();
    server.admin("kick", {{"userId", userId}});
    // Waits for a new key id, since isConnected() can still be true for the old connection just
    // after the kick.
    ASSERT_TRUE(waitUntil([&] { return service->isConnected() && service->sessionKeyId() != oldKid; }));
    service->emitEvent(QStringLiteral("typing"), QJsonObject{{"n", 3}});
    service->emitEvent(QStringLiteral("typing"), QJsonObject{{"n", 4}});
    ASSERT_TRUE(waitUntil([&] { return server.events(userId, "typing").size() == 5; }));
    const QJsonArray sent = server.events(userId, "typing");
    // The payload's n runs on from 0 to 4, but seq starts again with the new session: three emits
    // on the first connection, two on the second.
    EXPECT_EQ(seqsOf(sent), (QList<int>{1, 2, 3, 1, 2}));
    for (const QJsonValue& entry : sent) {
        EXPECT_TRUE(entry.toObject().value("sealed").toBool());
        EXPECT_TRUE(entry.toObject().value("inOrder").toBool());
    }
    // Index 4 is the second emit after the reconnect, so its content is right as well as its
    // number.
    EXPECT_EQ(at(sent, 4).value("payload").toObject().value("n").toInt(), 4);
}

TEST_F(SocketServiceTest, AnEmitWhileDisconnectedIsDropped)
{
    // Emitted before any connect; unlike emitOrQueue, emitEvent keeps nothing for later.
    service->emitEvent(QStringLiteral("typing"), QJsonObject{{"lost", true}});
    connectSealed();
    service->emitEvent(QStringLiteral("typing"), QJsonObject{{"kept", true}});
    ASSERT_TRUE(waitUntil([&] { return server.events(userId, "typing").size() == 1; }));
    drainEvents(20);
    const QJsonArray sent = server.events(userId, "typing");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(at(sent, 0).value("payload").toObject(), (QJsonObject{{"kept", true}}));
    // The dropped emit must not use up a number, or the kept one would arrive as 2 and break the
    // server's count.
    EXPECT_EQ(at(sent, 0).value("seq").toInt(), 1);
}

struct AckCase {
    const char* name;
    bool sealed;
    // Undefined and null differ here: undefined sets no rule, so the server answers with its own
    // receipt, while null is sent as a rule.
    QJsonValue serverAnswer;  // undefined: the server's receipt
    // False means that the callback must stay silent and a reconnect must follow.
    bool called;
    QJsonValue expected;
    int decryptLines = 0;  // "[Socket.IO] Unable to decrypt ack: " lines when not called
};

class SocketAcks : public SocketServiceTest, public ::testing::WithParamInterface<AckCase> {};

TEST_P(SocketAcks, AcknowledgementsAreOpenedAndHandedToTheCallback)
{
    const AckCase& c = GetParam();
    if (c.sealed)
        connectSealed();
    else
        connectPlaintext();
    const QString kid = service->sessionKeyId();
    // The rule has to be in place before the emit, because the server answers as soon as the event
    // arrives.
    if (!c.serverAnswer.isUndefined())
        server.admin("rule", {{"userId", userId}, {"ack", c.serverAnswer}});
    // The optional tells "not called" from "called with undefined". SealedEmptyList needs this:
    // its callback runs, yet the value it gets is undefined.
    std::optional<QJsonValue> answer;
    service->emitEvent(QStringLiteral("typing"), QJsonObject{{"isTyping", true}},
                       [&](const QJsonValue& value) { answer = value; });
    ASSERT_TRUE(waitUntil([&] { return server.events(userId, "typing").size() == 1; }));
    if (!c.called) {
        // An undecryptable acknowledgement is never handed on: a reconnect follows.
        ASSERT_TRUE(waitUntil([&] { return service->isConnected() && service->sessionKeyId() != kid; }));
        EXPECT_FALSE(answer.has_value());
        EXPECT_EQ(logs.startingWith("[Socket.IO] Unable to decrypt ack: ").size(), c.decryptLines);
        return;
    }
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, c.expected);
}

// Sealed receipts carry seq 1, as the emit is the first on its connection; the plaintext receipt
// has null, since plaintext emits aren't numbered. SealedWithoutBytes differs from SealedGarbage
// only in the log: both reconnect, but it leaves no decrypt line.
INSTANTIATE_TEST_SUITE_P(
    Answers, SocketAcks,
    ::testing::Values(
        AckCase{"SealedReceipt", true, QJsonValue(QJsonValue::Undefined), true,
                QJsonObject{{"ok", true}, {"event", "typing"}, {"seq", 1}}},
        AckCase{"SealedEmptyList", true, QJsonValue(QJsonValue::Null), true, QJsonValue(QJsonValue::Undefined)},
        AckCase{"SealedGarbage", true, QJsonObject{{"$raw", "AQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"}}, false, {}, 1},
        AckCase{"SealedWithoutBytes", true, QJsonObject{{"$raw", ""}}, false, {}, 0},
        AckCase{"PlaintextReceipt", false, QJsonValue(QJsonValue::Undefined), true,
                QJsonObject{{"ok", true}, {"event", "typing"}, {"seq", QJsonValue::Null}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the emit queue ----------------------------------------------------------------

TEST_F(SocketServiceTest, TheQueueKeepsFiftyEntriesAndDropsWhatIsOlderThanTenSecondsAtTheFlush)
{
    service->emitOrQueue(QStringLiteral("call:offer"), QJsonObject{{"n", 0}});  // 11 s old at the flush
    clock->advance(2000ms);
    for (int n = 1; n < 55; ++n)  // 9 s old at the flush; from the 51st entry on dropped
        service->emitOrQueue(QStringLiteral("call:ice-candidate"), QJsonObject{{"n", n}});
    // 55 entries were offered and the first 50 stay, n = 0 to 49. A full queue refuses new entries
    // rather than pushing out old ones, so 50 to 54 are gone.
    EXPECT_EQ(service->queuedEmitCount(), 50);
    // The offer is now 2 + 9 = 11 s old and over the limit; the candidates are 9 s old and under
    // it.
    clock->advance(9000ms);

    // Set while still disconnected, so that the connect has an app state to announce ahead of the
    // queue.
    service->setAppState(SocketAppState::foreground);
    connectSealed();
    EXPECT_EQ(service->queuedEmitCount(), 0);
    // Of the 50 queued entries the expired offer falls away, which leaves the candidates 1 to 49.
    ASSERT_TRUE(waitUntil([&] { return server.events(userId, "call:ice-candidate").size() == 49; }));
    drainEvents(20);
    EXPECT_TRUE(server.events(userId, "call:offer").isEmpty());
    const QJsonArray all = server.events(userId);
    // One app:state and 49 candidates; the expired offer is not sent under any name.
    ASSERT_EQ(all.size(), 50);
    EXPECT_EQ(at(all, 0).value("event").toString(), "app:state") << "the app state goes first";
    for (int i = 1; i < 50; ++i) {
        EXPECT_EQ(at(all, i).value("payload").toObject().value("n").toInt(), i) << "queue order";
        // app:state takes seq 1, so candidate n has seq n + 1: n = 1 goes out as 2 and n = 49 as
        // 50.
        EXPECT_EQ(at(all, i).value("seq").toInt(), i + 1);
    }
}

TEST_F(SocketServiceTest, EmitOrQueueSendsAtOnceWhenConnectedAndOnTheNextConnectOtherwise)
{
    connectPlaintext();
    service->emitOrQueue(QStringLiteral("call:answer"), QJsonObject{{"callId", "now"}});
    // Calls the service's own reset and not the pointer's, so the object and its later queue live
    // on. It follows the first emit without a wait, so that emit must already be on its way to
    // arrive at all.
    service->reset();
    service->emitOrQueue(QStringLiteral("call:answer"), QJsonObject{{"callId", "later"}});
    connectPlaintext();
    // Both emits must arrive, one from each connection; the server's list for the user spans the
    // two.
    ASSERT_TRUE(waitUntil([&] { return server.events(userId, "call:answer").size() == 2; }));
    const QJsonArray sent = server.events(userId, "call:answer");
    EXPECT_EQ(at(sent, 0).value("payload").toObject().value("callId").toString(), "now");
    EXPECT_EQ(at(sent, 1).value("payload").toObject().value("callId").toString(), "later");
    EXPECT_FALSE(at(sent, 1).value("sealed").toBool());
}

// ---- message send and the teen-mode lock -------------------------------------------------

TEST_F(SocketServiceTest, MessageSendFailsLoudlyWhileDisconnected)
{
    // EXPECT_THROW checks only the type, so the inner handler compares the text and throws the
    // same exception on to it.
    EXPECT_THROW(
        {
            try {
                service->emitMessageSend(QJsonObject{{"conversationId", "c-1"}});
            } catch (const SocketStateError& error) {
                EXPECT_STREQ(error.what(), "Socket is not connected");
                throw;
            }
        },
        SocketStateError);
    EXPECT_TRUE(logs.contains("[Socket.IO] WARNING: Cannot send message, Socket is NOT connected!"));
}

TEST_F(SocketServiceTest, MessageSendAcknowledgementsAndExceptionsReportTheTeenModeLock)
{
    connectSealed();
    const QJsonObject lock{{"code", "TEEN_MODE_LOCKED"}, {"reason", "NIGHT"}};
    // Makes the server acknowledge the first message with the lock itself, so the notice has to
    // come from the acknowledgement.
    server.admin("rule", {{"userId", userId}, {"ack", lock}});
    service->emitMessageSend(QJsonObject{{"conversationId", "c-1"}, {"clientId", "k-1"}, {"type", "TEXT"}});
    ASSERT_TRUE(waitUntil([&] { return teenLocks.size() == 1; }));
    EXPECT_EQ(teenLocks.first(), lock);
    EXPECT_TRUE(logs.contains("[Socket.IO] Emitting message:send"));
    EXPECT_TRUE(logs.contains("[Socket.IO] Ack received for message:send"));
    EXPECT_EQ(at(server.events(userId, "message:send"), 0).value("payload").toObject().value("clientId").toString(),
              "k-1");

    // A plain receipt locks nothing; an "exception" with the code does.
    service->emitMessageSend(QJsonObject{{"conversationId", "c-1"}});
    // Same event name but another code, sent ahead of the matching one: it shows that the code
    // decides and not the arrival of an exception.
    server.admin("emit", {{"userId", userId}, {"event", "exception"}, {"payload", QJsonObject{{"code", "OTHER"}}}});
    server.admin("emit", {{"userId", userId},
                          {"event", "exception"},
                          {"payload", QJsonObject{{"code", "TEEN_MODE_LOCKED"}, {"reason", "DAILY_LIMIT"}}}});
    ASSERT_TRUE(waitUntil([&] { return teenLocks.size() == 2; }));
    // A notice wrongly raised by the second receipt could come after the wait has ended, so
    // pending events run before the count is checked again.
    drainEvents(20);
    EXPECT_EQ(teenLocks.size(), 2);
    EXPECT_EQ(teenLocks.last().value("reason").toString(), "DAILY_LIMIT");
    EXPECT_EQ(ipBlockedNotices, 0);

    // Neither the bare code as text nor an array around a matching object counts as a lock, so the
    // total stays at 2.
    service->checkTeenModeLock(QJsonValue("TEEN_MODE_LOCKED"));
    service->checkTeenModeLock(QJsonArray{lock});
    EXPECT_EQ(teenLocks.size(), 2);
}

}  // namespace
}  // namespace quillo::testing
