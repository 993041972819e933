#include "lib/app/call_hooks.h"
#include "lib/app/toast_controller.h"
#include "lib/base/app_state.h"
#include "lib/calls/in_call_notifier.h"
#include "tests/support/screen_support.h"

#include <gtest/gtest.h>

namespace quillo {
namespace {

class ActiveCallHooks : public CallHooks {
public:
    bool isAnyCallActive() const override { return true; }
};

class InCallGuardTest : public ::testing::Test {
protected:
    InCallGuardTest()
    {
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(&toasts);
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
    }
    ~InCallGuardTest() override
    {
        inCallNotifier().setValue(false);
        setCallHooks(nullptr);
        ToastController::instance().setPresenter(nullptr);
        ToastController::instance().resetForTesting();
    }

    testing::RecordingToasts toasts;
};

TEST_F(InCallGuardTest, NoCallLetsTheCallStartSilently)
{
    EXPECT_FALSE(guardAlreadyOnCall());
    EXPECT_TRUE(toasts.shown.isEmpty());
}

// The flag the call sessions set and the shell's call hooks both count.
TEST_F(InCallGuardTest, ARunningCallShowsTheNoticeInTheAppLanguage)
{
    int heard = 0;
    const int listener = inCallNotifier().addListener([&](const bool&) { ++heard; });
    inCallNotifier().setValue(true);
    inCallNotifier().setValue(true);
    EXPECT_EQ(heard, 1);
    inCallNotifier().removeListener(listener);

    EXPECT_TRUE(guardAlreadyOnCall());
    ASSERT_EQ(toasts.shown.size(), 1);
    EXPECT_EQ(toasts.shown.last(), QStringLiteral("You're already on a call\nEnd it before starting a new one"));

    inCallNotifier().setValue(false);
    ActiveCallHooks hooks;
    setCallHooks(&hooks);
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("zh")));
    EXPECT_TRUE(guardAlreadyOnCall());
    ASSERT_EQ(toasts.shown.size(), 2);
    EXPECT_EQ(toasts.shown.last(), QStringLiteral("你正在通话中\n结束当前通话后才能拨打新电话"));
}

}  // namespace
}  // namespace quillo
