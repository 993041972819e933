// The one-to-one call page of two real clients with real media: webrtcbin
// pipelines from test sources inside the test network namespace, the
// signalling through the reference server on the sealed transport. Alice's
// page calls, Bob's page joins with the call id; both show the running call
// and an excellent connection while the media flows both ways.
#include "lib/app/toast_controller.h"
#include "lib/calls/active_call_session.h"
#include "lib/calls/media/gst_web_rtc_backend.h"
#include "lib/calls/views/call_screen.h"
#include "lib/calls/views/calls_routes.h"
#include "lib/calls/views/voice_call_layout.h"
#include "lib/transport/socket/socket_service.h"
#include "tests/calls/media/media_pair.h"
#include "tests/calls/voice_call_fixture.h"
#include "tests/support/run_task.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quillo::testing {
namespace {

using S = VoiceCallStatus;
using namespace std::chrono_literals;

// Only the id and the name are filled in; the other fields keep their defaults.
UserSummary summaryOf(const QString& id, const QString& name)
{
    UserSummary::Fields fields;
    fields.id = id;
    fields.displayName = name;
    return UserSummary(fields);
}

// Each side gets its own window, router and media service, so both ends of the call can run in one
// process.
class CallScreenMediaTest : public VoiceCallTest {
protected:
    void SetUp() override
    {
        // Checked before anything else is built: outside the test network the real media must not
        // start, and the message says what is missing.
        const QString problem = testNetworkNamespaceProblem();
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
        VoiceCallTest::SetUp();
        // A failed assertion in the base set-up returns from that function alone, so this one has
        // to stop by itself.
        if (HasFatalFailure())
            return;
        // The media service is replaced before a page is opened, because open() hands the side's
        // dependencies to the page at that moment.
        for (CallSide* side : {aliceSide.get(), bobSide.get()})
            side->media =
                std::make_shared<CallMediaService>(std::make_shared<GstWebRtcBackend>(testSources()), side->audio);
        ToastController::instance().resetForTesting();
        for (auto* holder : {&aliceWindow, &bobWindow}) {
            *holder = std::make_unique<QWidget>();
            (*holder)->resize(800, 600);
            auto* layout = new QVBoxLayout(holder->get());
            layout->setContentsMargins(0, 0, 0, 0);
            auto* router = new AppRouter(holder->get());
            // The router is given a rule that redirects nowhere, so /chats stays the page under
            // the call.
            router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
            layout->addWidget(router);
            router->go(QStringLiteral("/chats"));
            installCallsRoutes(*router);
            (*holder)->show();
        }
    }
    // The windows go first and take their routers and pages with them; then a session still in the
    // process-wide slot is disposed of. The base comes last, since the sessions use the clients
    // and services it set up.
    void TearDown() override
    {
        aliceWindow.reset();
        bobWindow.reset();
        settle();
        if (const auto left = activeCallSession())
            left->dispose();
        settle();
        ToastController::instance().resetForTesting();
        VoiceCallTest::TearDown();
    }
    // Starts or joins according to the arguments. The push task is kept in the fixture, as it
    // lasts as long as the page is open; its result is not read.
    CallScreen* open(QWidget* window, CallSide& side, CallStartArgs args)
    {
        auto* page = new CallScreen(std::move(args), side.deps());
        pushes.push_back(window->findChild<AppRouter*>()->pushPage(page));
        return page;
    }
    static QString badgeOf(CallScreen* page)
    {
        // The layout may hold several badges; the one visible on the page counts, and an empty
        // text means that there is none.
        for (auto* badge : page->voiceLayout()->findChildren<CallStatusBadge*>()) {
            if (badge->isVisibleTo(page))
                return badge->badge().text;
        }
        return {};
    }
    PeerConnectionController& media(CallSide& side) { return side.media->controller(); }

    std::unique_ptr<QWidget> aliceWindow;
    std::unique_ptr<QWidget> bobWindow;
    std::vector<QCoro::Task<QVariant>> pushes;
};

TEST_F(CallScreenMediaTest, BothPagesShowTheRunningCallWhileTheVoiceFlows)
{
    connect(*alice);
    connect(*bob);
    QString incomingId;
    QObject incoming;
    bob->socket->listen(&SocketService::callIncomingStream, &incoming, [&](const QJsonObject& payload) {
        incomingId = payload.value("call").toObject().value("id").toString();
    });
    // Without an answeredCallId the page starts a new call; Bob's arguments below carry one, so
    // his page joins.
    CallStartArgs toBob;
    toBob.peer = summaryOf(bobId, QStringLiteral("Bob"));
    toBob.conversationId = conversationId;
    toBob.callType = QStringLiteral("AUDIO");
    QPointer<CallScreen> alicePage = open(aliceWindow.get(), *aliceSide, toBob);
    // Both conditions are needed: Bob can join only once the invitation has brought him the call
    // id.
    ASSERT_TRUE(waitFor([&] { return !incomingId.isEmpty() && alicePage->call()->status() == S::ringing; }));
    EXPECT_EQ(alicePage->voiceLayout()->statusLabel()->text(), "Calling…");

    // One slot per process: Alice's session steps out of it, as it would in
    // a process of her own.
    setActiveCallSession(nullptr);
    CallStartArgs answer;
    answer.peer = summaryOf(aliceId, QStringLiteral("Alice"));
    answer.conversationId = conversationId;
    answer.answeredCallId = incomingId;
    QPointer<CallScreen> bobPage = open(bobWindow.get(), *bobSide, answer);
    // Real pipelines have to negotiate and connect here, which takes real time, hence the generous
    // limit; on failure the two statuses are printed.
    ASSERT_TRUE(waitUntil(
        [&] { return alicePage->call()->status() == S::ongoing && bobPage->call()->status() == S::ongoing; }, 30s))
        << toString(alicePage->call()->status()).toStdString() << " "
        << toString(bobPage->call()->status()).toStdString();
    // Moves the manual clock on so that the talk time is counted; any value below ten seconds
    // matches the "00:0" below.
    advance(2s);
    for (CallScreen* page : {alicePage.data(), bobPage.data()}) {
        EXPECT_TRUE(page->voiceLayout()->statusLabel()->text().startsWith("00:0"))
            << page->voiceLayout()->statusLabel()->text().toStdString();
        EXPECT_EQ(badgeOf(page), "Excellent connection");
    }
    // The counts are taken first and must then grow by more than 5 buffers on both sides, so sound
    // that arrived earlier proves nothing.
    const quint64 aliceHeard = media(*aliceSide).audioBuffers();
    const quint64 bobHeard = media(*bobSide).audioBuffers();
    EXPECT_TRUE(waitUntil(
        [&] {
            return media(*aliceSide).audioBuffers() > aliceHeard + 5 && media(*bobSide).audioBuffers() > bobHeard + 5;
        },
        5s))
        << "the voice flows both ways";

    // Copied before the click, because Alice's page may be gone once she hangs up.
    const QString callId = *alicePage->call()->callId();
    QTest::mouseClick(alicePage->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return bobPage->call()->status() == S::ended; }));
    EXPECT_EQ(leaves(callId).size(), 1);
    // Passes the delay after which Bob's page closes by itself, so it is gone before the windows
    // are torn down.
    advance(2700ms);
}

}  // namespace
}  // namespace quillo::testing
