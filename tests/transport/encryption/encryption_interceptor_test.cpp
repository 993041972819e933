/*
 * Sends requests through a client pipeline to a reference server, then reads the server's own
 * request log to check which requests travelled sealed, under which headers, and what the caller
 * got back. A test queues answers or faults for its scope through admin, sends with fetch or
 * fetchError, and then compares log and result. Rules must be queued before the request they are
 * meant for. The log of a path is read in arrival order, so its size and indexes tell a first send
 * from a resend. The session manager in the fixture is the one the pipeline uses, which lets a
 * test learn the current key id beforehand.
 */
#include "lib/transport/encryption/encryption_error.h"
#include "lib/transport/encryption/encryption_interceptor.h"
#include "lib/transport/http/api_error.h"
#include "tests/support/run_task.h"
#include "tests/transport/support/pipeline_fixture.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Qt's JSON accessors turn a missing or wrongly typed value into an empty object, so an entry
// without headers fails the caller's expectation instead of crashing the test.
QJsonObject headersOf(const QJsonValue& entry)
{
    return entry.toObject().value(QStringLiteral("headers")).toObject();
}

// An exception_ptr can be inspected only by rethrowing it, so the cause is thrown and caught again
// by type. The error must carry a cause, because std::rethrow_exception has undefined behaviour
// for a null pointer.
QString codeOfCause(const HttpError& error)
{
    try {
        std::rethrow_exception(error.cause());
    } catch (const EncryptionError& cause) {
        return cause.code();
    } catch (...) {
        // This text equals no ENC_ code, so a cause of another type shows up as a readable
        // mismatch in the caller's comparison.
        return QStringLiteral("<other>");
    }
}

class EncryptionInterceptorTest : public PipelineTest {
protected:
    QJsonArray logOf(const QString& path) { return admin.requestsTo(scope, path); }
    // Counts what arrived at the server, so use of a cached session shows as an unchanged number.
    int handshakes() { return countOf(QStringLiteral("/api/crypto/handshake")); }
};

TEST_F(EncryptionInterceptorTest, AGetCarriesKeyIdAndRequestIdButNoTimestampAndItsAnswerIsOpened)
{
    const HttpResponse response = fetch(request("GET", QStringLiteral("/api/health")));
    EXPECT_EQ(response.json(), QJsonValue(QJsonObject{{QStringLiteral("ok"), true}}));
    // The caller must see the type of the opened JSON, whatever form the sealed answer had on the
    // wire.
    EXPECT_EQ(response.header("content-type"), "application/json");
    const QJsonArray log = logOf(QStringLiteral("/api/health"));
    ASSERT_EQ(log.size(), 1);
    const QJsonObject headers = headersOf(log[0]);
    // A GET has no body to encrypt, yet the server must still recognise the request as part of an
    // encrypted exchange.
    EXPECT_TRUE(log[0].toObject().value(QStringLiteral("sealed")).toBool());
    EXPECT_TRUE(headers.value(QStringLiteral("x-enc-kid")).toString().startsWith(QStringLiteral("k-")));
    // Matches a random (version 4) UUID in lower case: the third group starts with the version
    // digit 4, the fourth with the variant digit 8, 9, a or b.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
            .match(headers.value(QStringLiteral("x-request-id")).toString())
            .hasMatch());
    // The timestamp header goes with a sealed body, as the POST test below expects; a GET without
    // a body must leave it out.
    EXPECT_FALSE(headers.contains(QStringLiteral("x-enc-ts")));
    // Fails only for a length other than zero. An absent header passes, and so does "0", because
    // the second half is then false; "12" makes both halves true and fails.
    EXPECT_FALSE(headers.contains(QStringLiteral("content-length")) &&
                 headers.value(QStringLiteral("content-length")).toString() != QLatin1String("0"));
}

TEST_F(EncryptionInterceptorTest, APostBodyTravelsAsAnOctetStreamThatOpensToItsJson)
{
    // The server knows no such refresh token, so its specific error code can come back only if it
    // could read this JSON.
    const QJsonObject body{{QStringLiteral("refreshToken"), QStringLiteral("none-such")}, {QStringLiteral("n"), 5}};
    HttpRequestOptions options = request("POST", QStringLiteral("/api/auth/refresh"));
    options.body = HttpBody::fromJson(body);
    options.extras.insert(QStringLiteral("skipAuth"), true);
    // Headers the caller set are replaced by the interceptor's own.
    options.headers.set(QStringLiteral("X-Enc-Kid"), QStringLiteral("caller-kid"));
    // The three caller headers are spelled in different letter case, so replacing them has to work
    // whatever the case.
    options.headers.set(QStringLiteral("x-request-id"), QStringLiteral("caller-id"));
    options.headers.set(QStringLiteral("X-ENC-TS"), QStringLiteral("1"));
    const HttpError error = fetchError(options);
    // The server opened the envelope with the request label and answered
    // with a sealed error, which the client opened too.
    EXPECT_EQ(error.statusCode(), 401);
    EXPECT_EQ(error.data().toObject().value(QStringLiteral("code")).toString(),
              QStringLiteral("INVALID_REFRESH_TOKEN"));
    const QJsonArray log = logOf(QStringLiteral("/api/auth/refresh"));
    ASSERT_EQ(log.size(), 1);
    const QJsonObject headers = headersOf(log[0]);
    EXPECT_EQ(headers.value(QStringLiteral("content-type")).toString(), QStringLiteral("application/octet-stream"));
    EXPECT_NE(headers.value(QStringLiteral("x-enc-kid")).toString(), QStringLiteral("caller-kid"));
    EXPECT_NE(headers.value(QStringLiteral("x-request-id")).toString(), QStringLiteral("caller-id"));
    // The value is in Unix seconds. Five seconds allow for the time between sealing and this
    // check, while the caller's own "1" would be decades off, so this also proves that it was
    // replaced.
    EXPECT_NEAR(headers.value(QStringLiteral("x-enc-ts")).toString().toLongLong(), QDateTime::currentSecsSinceEpoch(),
                5);
    // The server logs the body after opening it, so equality shows that the encrypted bytes held
    // exactly the JSON that was set.
    EXPECT_EQ(log[0].toObject().value(QStringLiteral("body")).toObject(), body);
}

TEST_F(EncryptionInterceptorTest, PlaintextPathsAndOtherHostsAreNeverSealed)
{
    struct Case {
        QString path;
        bool sealed;
    };
    // Includes near misses on both sides: "/healthz" and "/api/cryptox" merely begin with the text
    // of a plaintext path and must still be sealed, while "/docs/index.html" lies below one and
    // must not. Matching therefore has to stop at a path segment, not at any common prefix.
    const Case cases[] = {
        {"/api/crypto/handshake-probe", false},
        {"/api/legal/terms", false},
        {"/api/admin/x", false},
        {"/api/platform/info", false},
        {"/health", false},
        {"/docs", false},
        {"/docs/index.html", false},
        {"/healthz", true},
        {"/api/health", true},
        {"/api/cryptox", true},
    };
    for (const Case& c : cases) {
        // The answer echoes the path, so the next check shows that the caller can read it in both
        // the sealed and the plaintext cases.
        admin.respond(scope, QStringLiteral("GET"), c.path, 200, QJsonObject{{QStringLiteral("path"), c.path}});
        const HttpResponse response = fetch(request("GET", c.path));
        EXPECT_EQ(response.json()->toObject().value(QStringLiteral("path")).toString(), c.path);
        const QJsonArray log = logOf(c.path);
        // One entry also rules out a resend. For "/api/health" this entry stays in the log and is
        // index 0 in the checks at the end of the test.
        ASSERT_EQ(log.size(), 1) << c.path.toStdString();
        EXPECT_EQ(log[0].toObject().value(QStringLiteral("sealed")).toBool(), c.sealed) << c.path.toStdString();
        EXPECT_EQ(headersOf(log[0]).contains(QStringLiteral("x-enc-kid")), c.sealed) << c.path.toStdString();
    }
    // The handshake has to stay in plaintext, since sealing it would need the session that it is
    // there to create.
    EXPECT_TRUE(isPlaintextPath(QStringLiteral("/api/crypto/handshake")));

    // The same server under a host name that has no pinned keys.
    QUrl localhost = admin.url();
    localhost.setHost(QStringLiteral("localhost"));
    fetch(request("GET", localhost.toString() + QStringLiteral("/api/health")));
    HttpRequestOptions skipped = request("GET", QStringLiteral("/api/health"));
    // This host does have keys, so the flag alone keeps the request in plaintext.
    skipped.extras.insert(QStringLiteral("skipEncryption"), true);
    fetch(skipped);
    const QJsonArray health = logOf(QStringLiteral("/api/health"));
    // Index 0 is the sealed request from the table, index 1 the one to localhost and index 2 the
    // one with skipEncryption.
    ASSERT_EQ(health.size(), 3);
    EXPECT_FALSE(health[1].toObject().value(QStringLiteral("sealed")).toBool());
    EXPECT_FALSE(health[2].toObject().value(QStringLiteral("sealed")).toBool());
}

TEST_F(EncryptionInterceptorTest, AnEmptyKeyringSealsNothing)
{
    // Replaces the fixture's pipeline by one whose keyring text is blank. Blank text parses to an
    // empty keyring, so no host has pinned keys.
    buildPipeline(QStringLiteral("  "));
    fetch(request("GET", QStringLiteral("/api/health")));
    EXPECT_EQ(handshakes(), 0);
    EXPECT_FALSE(logOf(QStringLiteral("/api/health"))[0].toObject().value(QStringLiteral("sealed")).toBool());
}

TEST_F(EncryptionInterceptorTest, APlaintextSuccessAnswerIsADowngradeButA204Passes)
{
    // The plaintext flag makes the server answer a sealed request unsealed. With a success status
    // that must fail, or anyone on the path could replace an encrypted answer by a readable one of
    // their own.
    admin.addRule(scope, {{QStringLiteral("path"), QStringLiteral("/api/health")},
                          {QStringLiteral("respond"),
                           QJsonObject{{QStringLiteral("status"), 200},
                                       {QStringLiteral("body"), QJsonObject{{QStringLiteral("ok"), 1}}},
                                       {QStringLiteral("plaintext"), true}}}});
    const HttpError downgrade = fetchError(request("GET", QStringLiteral("/api/health")));
    EXPECT_EQ(downgrade.message(), QStringLiteral("Encrypted request received a plaintext response"));
    EXPECT_EQ(codeOfCause(downgrade), QStringLiteral("ENC_DOWNGRADE"));
    // The error keeps the status that was received, although a 200 would otherwise count as
    // success.
    EXPECT_EQ(downgrade.statusCode(), 200);

    // A 204 has no body, so there is nothing that could have been sealed and the downgrade rule
    // must not apply.
    admin.respond(scope, QStringLiteral("DELETE"), QStringLiteral("/api/me/devices/d1"), 204);
    EXPECT_EQ(fetch(request("DELETE", QStringLiteral("/api/me/devices/d1"))).statusCode, 204);

    // A plaintext error answer (a proxy's) is accepted and decoded.
    admin.addRule(
        scope,
        {{QStringLiteral("path"), QStringLiteral("/api/health")},
         {QStringLiteral("respond"),
          QJsonObject{{QStringLiteral("status"), 502},
                      {QStringLiteral("body"), QJsonObject{{QStringLiteral("message"), QStringLiteral("Bad gateway")}}},
                      {QStringLiteral("plaintext"), true}}}});
    const HttpError proxy = fetchError(request("GET", QStringLiteral("/api/health")));
    EXPECT_EQ(proxy.statusCode(), 502);
    EXPECT_EQ(ApiError::fromHttpError(proxy).message(), QStringLiteral("Bad gateway"));
    // The body has a message but no code, so the code is derived from the status: 502 becomes
    // SERVICE_UNAVAILABLE.
    EXPECT_EQ(ApiError::fromHttpError(proxy).code(), QStringLiteral("SERVICE_UNAVAILABLE"));
}

TEST_F(EncryptionInterceptorTest, TheAnswerLabelBindsTheStatus)
{
    // The server seals with a label that ends in 201 but sends HTTP status 200. The client builds
    // its label from the status it received, so the two labels differ in the last part and
    // authentication fails. A changed status line is thereby detected even when the sealed body is
    // intact.
    admin.addRule(scope, {{QStringLiteral("path"), QStringLiteral("/api/health")},
                          {QStringLiteral("respond"), QJsonObject{{QStringLiteral("status"), 200},
                                                                  {QStringLiteral("body"), QJsonObject{}},
                                                                  {QStringLiteral("labelStatus"), 201}}}});
    const HttpError error = fetchError(request("GET", QStringLiteral("/api/health")));
    EXPECT_EQ(error.message(), QStringLiteral("Unable to decrypt or inflate envelope"));
    EXPECT_EQ(codeOfCause(error), QStringLiteral("ENC_BAD_ENVELOPE"));
}

// Both codes take the same route: drop the session, shake hands again, seal anew and send once
// more. The session is fetched ahead of the request so that its key id is known and its handshake
// is already in the count. In the first pass the count goes from 1 to 2; the second pass starts
// with the renewed session and goes from 2 to 3.
TEST_F(EncryptionInterceptorTest, AnExpiredOrRequiredSessionMeansOneNewHandshakeAndOneResendWithoutTokenRefresh)
{
    for (const QString& code : {QStringLiteral("ENC_KEY_EXPIRED"), QStringLiteral("ENC_REQUIRED")}) {
        const QString beforeKid = runTask(sessions->sessionFor(admin.url()))->kid;
        const int handshakesBefore = handshakes();
        // This answer serves one request, so the resend gets the server's ordinary answer with ok
        // set to true.
        admin.respond(
            scope, QStringLiteral("GET"), QStringLiteral("/api/health"), 401,
            QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), QStringLiteral("renew")}});
        const HttpResponse response = fetch(request("GET", QStringLiteral("/api/health")));
        EXPECT_EQ(response.json(), QJsonValue(QJsonObject{{QStringLiteral("ok"), true}})) << code.toStdString();
        EXPECT_EQ(handshakes(), handshakesBefore + 1) << code.toStdString();
        const QJsonArray log = logOf(QStringLiteral("/api/health"));
        // Indexes are taken from the end because the log grows over both passes: two entries after
        // the first, four after the second.
        const QJsonObject first = log[log.size() - 2].toObject();
        const QJsonObject resend = log[log.size() - 1].toObject();
        EXPECT_EQ(first.value(QStringLiteral("status")).toInt(), 401);
        EXPECT_EQ(headersOf(first).value(QStringLiteral("x-enc-kid")).toString(), beforeKid);
        EXPECT_NE(headersOf(resend).value(QStringLiteral("x-enc-kid")).toString(), beforeKid);
        // A 401 can also mean an outdated access token. These codes concern the encryption
        // session, so they must not set off a token refresh.
        EXPECT_EQ(countOf(QStringLiteral("/api/auth/refresh")), 0);
    }
}

TEST_F(EncryptionInterceptorTest, ASessionTheServerForgotIsRenewedFromItsPlaintextAnswer)
{
    signIn();
    const QString kid = runTask(sessions->sessionFor(admin.url()))->kid;
    // The server drops the session while the client still has it cached, so the next request goes
    // out under a key id that the server no longer knows.
    admin.expireEncryptionSession(kid);
    HttpRequestOptions options = request("PATCH", QStringLiteral("/api/me/profile"));
    options.body = HttpBody::fromJson(QJsonObject{{QStringLiteral("bio"), QStringLiteral("hi")}});
    // The first send does not use up this answer: the server rejects it with its own 401 before
    // the rule applies, and the 200 is left for the resend.
    admin.respond(scope, QStringLiteral("PATCH"), QStringLiteral("/api/me/profile"), 200,
                  QJsonObject{{QStringLiteral("id"), QStringLiteral("u1")}});
    EXPECT_EQ(fetch(options).json()->toObject().value(QStringLiteral("id")).toString(), QStringLiteral("u1"));
    const QJsonArray log = logOf(QStringLiteral("/api/me/profile"));
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].toObject().value(QStringLiteral("status")).toInt(), 401);
    // Sealed afresh from the plain body under the new session.
    EXPECT_EQ(log[1].toObject().value(QStringLiteral("body")).toObject().value(QStringLiteral("bio")).toString(),
              QStringLiteral("hi"));
    EXPECT_EQ(countOf(QStringLiteral("/api/auth/refresh")), 0);
}

TEST_F(EncryptionInterceptorTest, AReplayIsResentOnceWithTheSameSessionAndANewRequestId)
{
    const QJsonObject replay{{QStringLiteral("code"), QStringLiteral("ENC_REPLAY")},
                             {QStringLiteral("message"), QStringLiteral("seen")}};
    admin.respond(scope, QStringLiteral("GET"), QStringLiteral("/api/health"), 409, replay);
    EXPECT_EQ(fetch(request("GET", QStringLiteral("/api/health"))).statusCode, 200);
    QJsonArray log = logOf(QStringLiteral("/api/health"));
    ASSERT_EQ(log.size(), 2);
    // A replay says nothing against the keys, so the session stays in use and no second handshake
    // is made.
    EXPECT_EQ(headersOf(log[0]).value(QStringLiteral("x-enc-kid")),
              headersOf(log[1]).value(QStringLiteral("x-enc-kid")));
    // The id has to change, because a resend under the old one would again look like a request
    // already seen.
    EXPECT_NE(headersOf(log[0]).value(QStringLiteral("x-request-id")),
              headersOf(log[1]).value(QStringLiteral("x-request-id")));
    EXPECT_EQ(handshakes(), 1);

    // The last argument queues the answer twice. The send and its single resend both get 409, and
    // the second one goes to the caller, so the log grows from 2 entries to 4.
    admin.respond(scope, QStringLiteral("GET"), QStringLiteral("/api/health"), 409, replay, 2);
    const HttpError error = fetchError(request("GET", QStringLiteral("/api/health")));
    EXPECT_EQ(error.statusCode(), 409);
    EXPECT_EQ(ApiError::fromHttpError(error).code(), QStringLiteral("ENC_REPLAY"));
    EXPECT_EQ(toApiError(std::make_exception_ptr(error))->code(), QStringLiteral("ENC_REPLAY"));
    EXPECT_EQ(logOf(QStringLiteral("/api/health")).size(), 4);
}

TEST_F(EncryptionInterceptorTest, OtherEncryptionCodesReachTheCallerWithTheDecodedBody)
{
    admin.respond(scope, QStringLiteral("GET"), QStringLiteral("/api/health"), 400,
                  QJsonObject{{QStringLiteral("code"), QStringLiteral("ENC_BAD_ENVELOPE")}});
    const HttpError error = fetchError(request("GET", QStringLiteral("/api/health")));
    EXPECT_EQ(error.data().toObject().value(QStringLiteral("code")).toString(), QStringLiteral("ENC_BAD_ENVELOPE"));
    // One entry means no resend: a rejected envelope is not among the codes that the pipeline
    // retries.
    EXPECT_EQ(logOf(QStringLiteral("/api/health")).size(), 1);
}

TEST_F(EncryptionInterceptorTest, AFailedHandshakeFailsTheRequestBeforeItIsSent)
{
    // The fault changes the key id in the handshake answer without a matching signature, so the
    // client must refuse the session.
    admin.addRule(scope, {{QStringLiteral("path"), QStringLiteral("/api/crypto/handshake")},
                          {QStringLiteral("fault"), QStringLiteral("tamper:kid")}});
    const HttpError error = fetchError(request("GET", QStringLiteral("/api/health")));
    EXPECT_FALSE(error.hasResponse());
    EXPECT_EQ(error.message(), QStringLiteral("Handshake signature verification failed"));
    EXPECT_EQ(codeOfCause(error), QStringLiteral("ENC_BAD_SIGNATURE"));
    const auto apiError = toApiError(std::make_exception_ptr(error));
    ASSERT_TRUE(apiError);
    // Without a response the general error type reports a network error and no status; the precise
    // encryption code remains reachable through the cause.
    EXPECT_EQ(apiError->code(), QStringLiteral("NETWORK_ERROR"));
    EXPECT_EQ(apiError->statusCode(), std::nullopt);
    // The request must not leave at all, and above all must not fall back to plaintext when no
    // session could be made.
    EXPECT_EQ(logOf(QStringLiteral("/api/health")).size(), 0);
}

TEST_F(EncryptionInterceptorTest, BodiesThatAreNoJsonMustBypassEncryption)
{
    // Text is encoded as UTF-8 without JSON quotes, so é becomes the two bytes c3 a9.
    EXPECT_EQ(EncryptionInterceptor::encodeBody(HttpBody::fromText(QStringLiteral("héllo"))),
              QByteArray("h\xc3\xa9llo"));
    EXPECT_EQ(EncryptionInterceptor::encodeBody(HttpBody::fromJson(QJsonArray{1, QStringLiteral("a")})),
              QByteArray("[1,\"a\"]"));
    struct Case {
        HttpBody body;
        QString message;
    };
    // Raw bytes and streams are refused for their kind, whereas an undefined value is of the JSON
    // kind but has no JSON text. All three share one code, so the message tells them apart.
    const Case cases[] = {
        {HttpBody::fromBytes("raw"), QStringLiteral("Multipart and stream request bodies must bypass app encryption")},
        {HttpBody::fromStream(std::make_shared<QBuffer>()),
         QStringLiteral("Multipart and stream request bodies must bypass app encryption")},
        {HttpBody::fromJson(QJsonValue(QJsonValue::Undefined)),
         QStringLiteral("Request body cannot be encoded as JSON")},
    };
    for (const Case& c : cases) {
        try {
            EncryptionInterceptor::encodeBody(c.body);
            ADD_FAILURE() << "encoded";
        } catch (const EncryptionError& error) {
            EXPECT_EQ(error.code(), QStringLiteral("ENC_UNSUPPORTED_BODY"));
            EXPECT_EQ(error.message(), c.message);
        }
    }
    // The same refusal seen through the pipeline: skipEncryption is not set, so the body reaches
    // the encoder and the request fails before anything is sent.
    HttpRequestOptions upload = request("PUT", QStringLiteral("/api/files/blob"));
    upload.body = HttpBody::fromBytes("binary");
    const HttpError error = fetchError(upload);
    EXPECT_EQ(error.message(), QStringLiteral("Multipart and stream request bodies must bypass app encryption"));
    EXPECT_FALSE(error.hasResponse());
}

}  // namespace
