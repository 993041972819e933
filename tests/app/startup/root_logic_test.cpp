// Pure rules of the root view: which failures mean that the stored session
// is no longer valid, the system bar style per page colour, connectivity
// reports, and the desktop window's lifecycle.
#include "embedding/binary_messenger.h"
#include "embedding/method_channel.h"
#include "lib/app/app_lifecycle.h"
#include "lib/app/connectivity_monitor.h"
#include "lib/app/system_overlay_style.h"
#include "lib/session/auth_failure.h"
#include "lib/transport/encryption/encryption_error.h"
#include "lib/transport/http/http_error.h"
#include "lib/transport/http/http_types.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

namespace quillo {
namespace {

// Builds the error for a response that did arrive, with the status, the raw bytes and the parsed
// body. An empty body is passed as a null JSON value although its raw bytes are "{}"; extras stand
// for the marks left on the request.
HttpError answered(int status, const QJsonObject& body = {}, QVariantMap extras = {})
{
    const QByteArray raw = QJsonDocument(body).toJson(QJsonDocument::Compact);
    HttpError error(HttpFailureKind::BadResponse, QStringLiteral("status %1").arg(status));
    error.withResponse(status, raw, body.isEmpty() ? QJsonValue() : QJsonValue(body), {});
    error.withRequestExtras(std::move(extras));
    return error;
}

// A 401 counts as the end of the session unless something shows that it may have another reason:
// an ENC_ code, an encryption error as its cause, or a token refresh without a clear result. Other
// statuses, failures without a response and foreign exceptions do not count.
TEST(AuthFailureTest, OnlyAPlain401OfTheHttpClientCounts)
{
    const QVariantMap inconclusive{{QString::fromLatin1(http_extra::kAuthRefreshInconclusive), true}};
    const QVariantMap retried{{QString::fromLatin1(http_extra::kAuthRetried), true}};
    struct Case {
        const char* name;
        // A function instead of a finished error, so each row builds its own when its turn comes.
        // Some capture the two maps above by reference, which is fine while the table stays in
        // this test.
        std::function<std::exception_ptr()> error;
        bool expected;
    };
    const Case cases[] = {
        {"401", [] { return std::make_exception_ptr(answered(401)); }, true},
        {"401 with a server message",
         [] {
             // A server code without the ENC_ prefix leaves the 401 an ordinary one.
             return std::make_exception_ptr(answered(401, {{"code", "UNAUTHORIZED"}, {"message", "expired"}}));
         },
         true},
        {"401 after the resend", [&] { return std::make_exception_ptr(answered(401, {}, retried)); }, true},
        {"401 with an ENC_ code",
         [] {
             return std::make_exception_ptr(answered(401, {{"code", "ENC_KEY_EXPIRED"}}));
         },
         false},
        {"401 wrapping an encryption error",
         [] {
             HttpError error = answered(401);
             // The response body is empty here, so the encryption error can only be found by
             // looking at the cause.
             error.withCause(
                 std::make_exception_ptr(EncryptionError(QStringLiteral("ENC_BAD_ENVELOPE"), QStringLiteral("bad"))));
             return std::make_exception_ptr(error);
         },
         false},
        {"401 whose refresh was inconclusive", [&] { return std::make_exception_ptr(answered(401, {}, inconclusive)); },
         false},
        {"403", [] { return std::make_exception_ptr(answered(403)); }, false},
        {"500", [] { return std::make_exception_ptr(answered(500)); }, false},
        {"time-out", [] { return std::make_exception_ptr(HttpError(HttpFailureKind::ReceiveTimeout)); }, false},
        {"no connection", [] { return std::make_exception_ptr(HttpError(HttpFailureKind::ConnectionError)); }, false},
        {"encryption error",
         [] {
             return std::make_exception_ptr(
                 EncryptionError(QStringLiteral("ENC_HANDSHAKE_FAILED"), QStringLiteral("x")));
         },
         false},
        {"other error", [] { return std::make_exception_ptr(std::runtime_error("401")); }, false},
        {"nothing", [] { return std::exception_ptr(); }, false},
    };
    // The last two rows cover the edges: an exception whose text merely reads "401" is not judged
    // by its text, and a null pointer gives false instead of being rethrown.
    for (const Case& c : cases)
        EXPECT_EQ(isAuthFailure(c.error()), c.expected) << c.name;
}

TEST(SystemOverlayStyleTest, IconsContrastWithThePageBackground)
{
    struct Case {
        QColor background;
        bool darkIcons;
    };
    // The last two greys close in on the switch: 0xBC (188) still gets dark icons and 0xB0 (176)
    // gets light ones, so for greys the limit lies between them. The strong blue counts as dark.
    for (const Case& c : {Case{QColor(0xF1F5FD), true}, Case{QColor(0x0F1117), false}, Case{QColor(0xFFFFFF), true},
                          Case{QColor(0x177EFE), false}, Case{QColor(0xBCBCBC), true}, Case{QColor(0xB0B0B0), false}}) {
        const SystemOverlayStyle style = systemOverlayStyleFor(c.background);
        EXPECT_EQ(style.darkIcons, c.darkIcons) << c.background.name().toStdString();
        EXPECT_TRUE(style.statusBarTransparent);
        EXPECT_FALSE(style.enforceContrast);
    }
}

// An empty report and one that holds only None both mean offline, but None beside a real kind does
// not cancel it.
TEST(ConnectivityTest, AReportIsANetworkWhenItNamesARealConnection)
{
    using enum ConnectionKind;
    EXPECT_FALSE(hasNetwork({}));
    EXPECT_FALSE(hasNetwork({None}));
    EXPECT_TRUE(hasNetwork({Wifi}));
    EXPECT_TRUE(hasNetwork({Ethernet, Vpn}));
    EXPECT_TRUE(hasNetwork({None, Mobile}));
}

TEST(ConnectivityTest, ThePluginsReportsArriveAsKindsOnlyAfterStart)
{
    embedding::BinaryMessenger messenger;
    std::optional<embedding::EventSink> sink;
    // The test plays the platform's side of the channel: listening stores the sink, through which
    // reports are sent below, and cancelling clears it.
    embedding::EventChannel(QStringLiteral("quillo/connectivity_status"), &messenger)
        .setStreamHandler([&sink](const QVariant&, embedding::EventSink events) { sink = events; },
                          [&sink](const QVariant&) { sink.reset(); });
    PluginConnectivity monitor(&messenger);
    QList<QList<ConnectionKind>> reports;
    QObject::connect(&monitor, &ConnectivityMonitor::connectivityChanged,
                     [&](const QList<ConnectionKind>& kinds) { reports << kinds; });
    // Running pending events gives a listener attached too early the chance to show itself.
    testing::drainEvents();
    EXPECT_FALSE(sink) << "nothing listens before start";

    // Start is called twice on purpose. If that doubled the delivery, the first report would
    // arrive two times and reports[1] would be None again instead of Wifi and Vpn.
    monitor.start();
    monitor.start();
    ASSERT_TRUE(testing::waitUntil([&] { return sink.has_value(); }));
    sink->success(QStringList{QStringLiteral("none")});
    sink->success(QStringList{QStringLiteral("wifi"), QStringLiteral("vpn")});
    // An unknown name becomes Other instead of being dropped, so a new kind of connection still
    // counts as a report.
    sink->success(QStringList{QStringLiteral("ethernet"), QStringLiteral("satellite")});
    ASSERT_TRUE(testing::waitUntil([&] { return reports.size() == 3; }));
    using enum ConnectionKind;
    EXPECT_EQ(reports[0], (QList<ConnectionKind>{None}));
    EXPECT_EQ(reports[1], (QList<ConnectionKind>{Wifi, Vpn}));
    EXPECT_EQ(reports[2], (QList<ConnectionKind>{Ethernet, Other}));
}

TEST(ConnectivityTest, WithoutThePluginNothingIsReportedAndTheAbsenceIsLogged)
{
    // The capture begins before the monitor starts, so that the message cannot be missed.
    testing::LogCapture logs;
    embedding::BinaryMessenger messenger;
    PluginConnectivity monitor(&messenger);
    // No handler is registered on this messenger, so listening fails; the failure is logged, not
    // thrown, and the test waits because it may come on a later turn of the event loop.
    monitor.start();
    EXPECT_TRUE(testing::waitUntil(
        [&] { return !logs.startingWith(QStringLiteral("[App] connectivity changes unavailable: ")).isEmpty(); }));
}

// Collects every state in order, because the steps between matter as much as the last one:
// listeners see Hidden and Inactive on the way in both directions.
TEST(WindowLifecycleTest, HidingPassesThroughToPausedAndShowingResumes)
{
    QWindow window;
    window.resize(320, 200);
    WindowLifecycleSource source;
    QList<AppLifecycleState> seen;
    QObject::connect(&source, &AppLifecycleSource::stateChanged, [&](AppLifecycleState state) { seen << state; });
    // Attaching a window that is not visible gives Paused; whatever was emitted for that is
    // cleared so that the next list holds only the steps of showing.
    source.setWindow(&window);
    EXPECT_EQ(source.state(), AppLifecycleState::Paused) << "a window not shown yet";
    seen.clear();

    window.show();
    ASSERT_TRUE(testing::waitUntil([&] { return source.state() == AppLifecycleState::Resumed; }));
    EXPECT_EQ(seen, (QList<AppLifecycleState>{AppLifecycleState::Hidden, AppLifecycleState::Inactive,
                                              AppLifecycleState::Resumed}));
    seen.clear();
    // Only visibility drives the states, so asking for focus must add nothing to the list.
    window.requestActivate();
    testing::drainEvents();
    EXPECT_TRUE(seen.isEmpty()) << "focus does not change the lifecycle";

    window.hide();
    ASSERT_TRUE(testing::waitUntil([&] { return source.state() == AppLifecycleState::Paused; }));
    EXPECT_EQ(seen, (QList<AppLifecycleState>{AppLifecycleState::Inactive, AppLifecycleState::Hidden,
                                              AppLifecycleState::Paused}));
}

}  // namespace
}  // namespace quillo

#include "lib/app/image_cache/network_image_cache.h"
#include "lib/app/startup/session_reset.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Pictures fetched with one account's token must not be served to the next.
TEST(SessionResetTest, ResettingTheSessionEmptiesThePictureCache)
{
    QTemporaryDir folder;
    // The instance is shared by the process, so the reset reaches this cache without being given
    // it.
    quillo::NetworkImageCache::setInstance(std::make_shared<quillo::NetworkImageCache>(folder.path()));
    // The file is written straight into the folder, not through the cache, so the reset has to
    // clear what is on disk and not only entries the cache has stored itself.
    QFile cached(QDir(folder.path()).filePath(QStringLiteral("cached-picture")));
    ASSERT_TRUE(cached.open(QIODevice::WriteOnly));
    cached.write("png bytes");
    // Closing flushes the bytes and lets go of the file, which matters where an open file cannot
    // be deleted.
    cached.close();

    quillo::testing::runTask(quillo::resetSubsystemSessions());
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
    // The shared instance is dropped before the temporary folder disappears, so no later test gets
    // a cache that points to a removed folder.
    quillo::NetworkImageCache::setInstance(nullptr);
}

}  // namespace
