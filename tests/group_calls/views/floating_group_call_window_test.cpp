// The floating window of a minimised group call offscreen, over the real
// session slot and real calls: it comes and goes with the session, shows
// the call's title, the status line and my media, its controls reach the
// call and the session, a tap brings the page back and a drag snaps to a
// side; renders in both themes and languages.

#include "lib/group_calls/views/floating_group_call_window.h"

#include "lib/calls/call_slot_hooks.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/group_calls/active_group_call_session.h"
#include "tests/group_calls/views/group_call_view_fixture.h"

#include <QLabel>
#include <QMouseEvent>

namespace quillo::testing {
namespace {

QCoro::Task<void> pageClosed()
{
    co_return;
}

void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void mouse(QWidget* widget, QEvent::Type type, QPoint local)
{
    const QPointF global = widget->mapToGlobal(QPointF(local));
    QMouseEvent event(type, QPointF(local), global, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

class FloatingGroupCallWindowTest : public GroupCallViewTest {
protected:
    void SetUp() override
    {
        GroupCallViewTest::SetUp();
        registerGroupCallSlot();
        installGroupCallOverlayHost();
        inCallNotifier().setValue(false);
        setGroupCallPageOpener([this](GroupCallStartArgs args) {
            pages << args;
            return pageClosed();
        });
        host.resize(800, 600);
        host.show();
    }
    void TearDown() override
    {
        if (const auto session = activeGroupCallSession())
            session->dispose();
        settle();
        setGroupCallPageOpener({});
        setGroupCallOverlayHost(nullptr);
        callSlotHooks() = CallSlotHooks();
        inCallNotifier().setValue(false);
        GroupCallViewTest::TearDown();
    }

    std::shared_ptr<ActiveGroupCallSession> start(QList<UserSummary> people, const QString& groupAvatar = {})
    {
        GroupConversation::Fields group;
        group.id = QStringLiteral("g-1");
        group.name = QStringLiteral("Team");
        group.avatarUrl = groupAvatar;
        return ActiveGroupCallSession::create(QStringLiteral("AUDIO"), QStringLiteral("g-1"), GroupConversation(group),
                                              makeCall(std::move(people)));
    }

    FloatingGroupCallWindow* window() const { return host.findChild<FloatingGroupCallWindow*>(); }

    QWidget host;
    QList<GroupCallStartArgs> pages;
};

TEST_F(FloatingGroupCallWindowTest, ComesWithTheMinimisedSessionAndGoesWithIt)
{
    auto session = start(others(2));
    EXPECT_EQ(window(), nullptr);
    session->minimize(&host);
    FloatingGroupCallWindow* shown = window();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->size(), QSize(FloatingCallWindow::kSize, FloatingCallWindow::kSize));
    EXPECT_EQ(shown->position(),
              QPoint(800 - FloatingCallWindow::kSize - FloatingCallWindow::kMargin, FloatingCallWindow::kMargin))
        << "first at the top right";

    // Nobody speaks: the call's title; the status line before the call is
    // connected, then the count of participants with the time.
    EXPECT_EQ(shown->title(), "Team");
    EXPECT_EQ(shown->statusLabel()->text(), "Connecting…");
    session->call()->setStatus(GroupCallStatus::ringing);
    EXPECT_EQ(shown->statusLabel()->text(), "Ringing…");
    setLanguage("zh");
    EXPECT_EQ(shown->statusLabel()->text(), "正在呼叫…");
    EXPECT_EQ(shown->toolTip(), "打开通话");
    setLanguage("en");

    // Mute reaches the call; the button shows it.
    EXPECT_EQ(shown->muteButton()->accessibleName(), "Mute");
    shown->muteButton()->click();
    ASSERT_TRUE(waitUntil([&] { return session->call()->muted(); }));
    EXPECT_EQ(shown->muteButton()->accessibleName(), "Unmute");

    // The call ends while minimised: the window and the slot clear themselves.
    session->call()->setStatus(GroupCallStatus::ended);
    settle();
    EXPECT_TRUE(session->disposed());
    EXPECT_EQ(activeGroupCallSession(), nullptr);
    EXPECT_EQ(window(), nullptr);
}

TEST_F(FloatingGroupCallWindowTest, ATapRestoresTheCallAndADragSnapsToASide)
{
    auto session = start(others(3));
    session->minimize(&host);
    FloatingGroupCallWindow* shown = window();
    ASSERT_NE(shown, nullptr);

    // A drag to the left half snaps to the left side at its height.
    mouse(shown, QEvent::MouseButtonPress, QPoint(20, 20));
    mouse(shown, QEvent::MouseMove, QPoint(20 - 500, 20 + 100));
    mouse(shown, QEvent::MouseButtonRelease, QPoint(20 - 500, 20 + 100));
    EXPECT_EQ(shown->position(), QPoint(FloatingCallWindow::kMargin, FloatingCallWindow::kMargin + 100));
    EXPECT_TRUE(pages.isEmpty()) << "a drag is no tap";

    // A tap: the page again with the session and no call id; the window goes.
    mouse(shown, QEvent::MouseButtonPress, QPoint(20, 20));
    mouse(shown, QEvent::MouseButtonRelease, QPoint(21, 20));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages.first().session, session);
    EXPECT_FALSE(pages.first().callId);
    EXPECT_EQ(pages.first().participants.size(), 3);
    EXPECT_FALSE(session->minimized());
    settle();
    EXPECT_EQ(window(), nullptr);
    EXPECT_FALSE(session->disposed()) << "restored, not ended";
}

TEST_F(FloatingGroupCallWindowTest, EndLeavesAndDisposesTheSession)
{
    auto session = start({person("u-bob", "Bob", QStringLiteral("https://a/bob.png"))});
    session->minimize(&host);
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(window()->avatarUrl(), "https://a/bob.png") << "the first participant's avatar";
    EXPECT_TRUE(inCallNotifier().value());
    window()->endButton()->click();
    ASSERT_TRUE(waitUntil([&] { return session->disposed(); }));
    EXPECT_EQ(session->call()->status(), GroupCallStatus::ended) << "left, not skipped";
    EXPECT_EQ(activeGroupCallSession(), nullptr);
    EXPECT_FALSE(inCallNotifier().value());
    settle();
    EXPECT_EQ(window(), nullptr);
}

TEST_F(FloatingGroupCallWindowTest, RendersInBothThemesAndLanguages)
{
    for (const Brightness theme : {Brightness::Light, Brightness::Dark}) {
        applyAppTheme(theme);
        for (const char* language : {"en", "zh"}) {
            setLanguage(language);
            auto session = start(others(3));
            session->call()->setStatus(GroupCallStatus::ringing);
            session->minimize(&host);
            FloatingGroupCallWindow* shown = window();
            ASSERT_NE(shown, nullptr);
            shown->setGraphicsEffect(nullptr);
            EXPECT_TRUE(
                shown->grab().toImage().save(shotName(QStringLiteral("floating_group_call_window"), theme, language)));
            session->dispose();
            settle();
        }
    }
}

}  // namespace
}  // namespace quillo::testing
