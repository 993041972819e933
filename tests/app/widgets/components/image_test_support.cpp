/*
 * Connects picture tests to a running reference server and lets them control and inspect what it
 * serves. Set-up puts a store, client, auth rules and cache into process-wide slots, and tear-down
 * empties those slots again. The other helpers build picture URLs or talk to the server's admin
 * routes through two small coroutines, reading the JSON answers. A probe in the URL marks requests
 * to look up later, while a scope groups the ones to hold and release.
 */
#include "tests/app/widgets/components/image_test_support.h"

#include "lib/base/service_locator.h"
#include "tests/support/run_task.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUuid>
#include <qcoronetworkreply.h>

namespace quillo::testing {
namespace {

// The URL is taken by value so that it lives in the coroutine frame across the wait, as the
// manager does. The reply's error is not examined: a failed request yields whatever body came,
// possibly none.
QCoro::Task<QByteArray> getBytes(QUrl url)
{
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(url));
    auto wrapped = qCoro(reply);
    co_await wrapped.waitForFinished();
    const QByteArray bytes = reply->readAll();
    reply->deleteLater();
    co_return bytes;
}

QCoro::Task<QByteArray> postJson(QUrl url, QByteArray body)
{
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = network.post(request, body);
    auto wrapped = qCoro(reply);
    co_await wrapped.waitForFinished();
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    co_return answer;
}

}  // namespace

void ImageServerTest::SetUp()
{
    // A fatal assertion leaves SetUp at once, so without a server nothing below is registered and
    // the test body does not run.
    ASSERT_TRUE(admin.url().isValid()) << "the reference server is not running";
    auto& locator = ServiceLocator::instance();
    locator.registerSingleton<SecureStore>(std::make_shared<SecureStore>(&messenger));
    HttpBaseOptions base;
    base.baseUrl = admin.urlText();
    client = std::make_shared<HttpClient>(base);
    locator.registerSingleton<HttpClient>(client);
    setMediaImageAuth(auth);
    ASSERT_TRUE(cacheFolder.isValid());
    cache = std::make_shared<NetworkImageCache>(cacheFolder.path());
    NetworkImageCache::setInstance(cache);
}

void ImageServerTest::TearDown()
{
    // Events still queued are handled first, while the client, store and cache are in place.
    drainEvents();
    auto& locator = ServiceLocator::instance();
    locator.unregister<SecureStore>();
    locator.unregister<HttpClient>();
    setMediaImageAuth(nullptr);
    NetworkImageCache::setInstance(nullptr);
}

QString ImageServerTest::signIn()
{
    const QString token = admin.createSession().value(QStringLiteral("accessToken")).toString();
    // Written straight into the backing map, without going through SecureStore.
    storage.values.insert(QStringLiteral("accessToken"), token);
    return token;
}

QString ImageServerTest::picturePath(const QString& picture, const QString& probe)
{
    return QStringLiteral("/api/test-media/%1.png?probe=%2").arg(picture, probe);
}

QString ImageServerTest::otherHostUrl(const QString& picture, const QString& probe) const
{
    QUrl url = admin.url();
    // Only the host changes; scheme and port stay, so the same server answers.
    url.setHost(QStringLiteral("localhost"));
    return url.toString(QUrl::FullyEncoded) + picturePath(picture, probe);
}

QString ImageServerTest::apiUrl(const QString& path) const
{
    return admin.urlText() + path;
}

QJsonArray ImageServerTest::probeRequests(const QString& probe) const
{
    const QUrl url(admin.urlText() + QStringLiteral("/__admin/test-media/requests?probe=") + probe);
    const QByteArray body = runTask(getBytes(url));
    // A body that is not JSON, or lacks the key, gives an empty array, which looks the same as no
    // requests.
    return QJsonDocument::fromJson(body).object().value(QStringLiteral("requests")).toArray();
}

QString ImageServerTest::newProbe()
{
    // Id128 gives 32 hex digits without braces or hyphens, so a probe can go into a query
    // unescaped.
    return QUuid::createUuid().toString(QUuid::Id128);
}

void ImageServerTest::holdPictures(const QString& scope) const
{
    const QUrl url(admin.urlText() + QStringLiteral("/__admin/test-media/hold"));
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("scope"), scope}}).toJson();
    runTask(postJson(url, body));
}

int ImageServerTest::releasePictures(const QString& scope, const std::optional<QString>& accessToken) const
{
    const QUrl url(admin.urlText() + QStringLiteral("/__admin/test-media/release"));
    QJsonObject request{{QStringLiteral("scope"), scope}};
    // No token leaves the key out, whereas an empty string is still sent as a token.
    if (accessToken)
        request.insert(QStringLiteral("accessToken"), *accessToken);
    const QByteArray answer = runTask(postJson(url, QJsonDocument(request).toJson()));
    // -1 means the answer held no count; 0 means that nothing was released.
    return QJsonDocument::fromJson(answer).object().value(QStringLiteral("released")).toInt(-1);
}

QJsonArray ImageServerTest::heldPictures(const QString& scope) const
{
    const QUrl url(admin.urlText() + QStringLiteral("/__admin/test-media/held?scope=") +
                   QString::fromLatin1(QUrl::toPercentEncoding(scope)));
    const QByteArray body = runTask(getBytes(url));
    return QJsonDocument::fromJson(body).object().value(QStringLiteral("held")).toArray();
}

HeaderMap ImageServerTest::credentials(const QString& accessToken, const QString& scope)
{
    HeaderMap headers;
    headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + accessToken);
    headers.insert(QStringLiteral("accessToken"), accessToken);
    headers.insert(QStringLiteral("x-test-scope"), scope);
    return headers;
}

}  // namespace quillo::testing
