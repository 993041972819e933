/*
 * Calls the connectivity plugin through its method and event channels. SetUp registers the plugin
 * on the messenger of the fixture, and the channels made in the tests reach it through that
 * messenger and the plugin's channel names. The answer depends on the machine, so the tests check
 * its form and not a fixed kind.
 */
#include "embedding/method_channel.h"
#include "embedding/plugin_registrar.h"
#include "plugins/connectivity/connectivity_plugin.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using quillo::testing::runTask;

namespace {

const QStringList kKinds = {QStringLiteral("wifi"), QStringLiteral("ethernet"), QStringLiteral("mobile"),
                            QStringLiteral("vpn"),  QStringLiteral("other"),    QStringLiteral("none")};

class ConnectivityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registrar ends with SetUp, so what the tests need afterwards must be reachable
        // through the messenger, which lives as long as the fixture.
        embedding::PluginRegistrar registrar(QStringLiteral("ConnectivityPlugin"), &messenger, nullptr);
        quillo::connectivity::registerWithRegistrar(&registrar);
    }
    embedding::BinaryMessenger messenger;
};

TEST_F(ConnectivityTest, CheckAnswersKnownKindsAndNoneOnlyAlone)
{
    const QStringList kinds =
        runTask(embedding::MethodChannel(QString::fromLatin1(quillo::connectivity::kMethodChannel), &messenger)
                    .invokeMethod(QStringLiteral("check")))
            .toStringList();
    ASSERT_FALSE(kinds.isEmpty());
    for (const QString& kind : kinds)
        EXPECT_TRUE(kKinds.contains(kind)) << kind.toStdString();
    // "none" must stand alone: a list with "none" and "wifi" together fails.
    if (kinds.contains(QStringLiteral("none"))) {
        EXPECT_EQ(kinds.size(), 1);
    }
    EXPECT_EQ(kinds, quillo::connectivity::currentConnectivity());
}

TEST_F(ConnectivityTest, ListenAndCancelOnTheEventChannel)
{
    embedding::EventChannel events(QString::fromLatin1(quillo::connectivity::kEventChannel), &messenger);
    QObject context;
    // The callback ignores events, since none can be counted on here; listening and cancelling
    // just have to finish without an error.
    runTask(events.listen(&context, [](const QVariant&) {}));
    runTask(events.cancel());
    EXPECT_THROW(runTask(embedding::MethodChannel(QString::fromLatin1(quillo::connectivity::kMethodChannel), &messenger)
                             .invokeMethod(QStringLiteral("unknown"))),
                 embedding::MissingPluginException);
}

}  // namespace
