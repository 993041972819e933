#pragma once

// The app as a user meets it: a RootApp over the wired services, on the
// manual clocks, in light mode and English unless a test says otherwise, with
// the helpers screen tests share (the visible toast and dialog texts, renders
// at 1280 x 720 kept under test-screenshots/<suite>).
#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/startup/root_app.h"
#include "lib/app/theme/system_color_scheme.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/toast_overlay.h"
#include "lib/base/app_preferences.h"
#include "lib/screens/splash/splash_screen.h"
#include "lib/transport/http/http_client.h"
#include "tests/app/startup/wired_app_fixture.h"
#include "tests/transport/support/server_admin.h"

#include <QApplication>
#include <QDir>
#include <QLabel>

#include <memory>

namespace quillo::testing {

class RunningAppTest : public WiredAppTest {
protected:
    // Renders go to test-screenshots/<suite> beside the test state folder.
    explicit RunningAppTest(QString suite) : suite_(std::move(suite)) {}

    void SetUp() override
    {
        WiredAppTest::SetUp();
        useManualClock();
        setAppAnimationClock(animations);
        themeModeNotifier().setValue(ThemeMode::Light);
        useLanguage("en");
        runTask(loadAppPreferences());
        privacyConsentNotifier().setValue(true);
    }
    void TearDown() override
    {
        root.reset();
        WiredAppTest::TearDown();
        setAppAnimationClock(nullptr);
        themeModeNotifier().setValue(ThemeMode::Light);
        useLanguage("en");
        applyAppTheme(Brightness::Light);
    }

    // The wired app against the reference server, in the test's scope.
    void wireToServer()
    {
        wire(testWiringOptions(admin.urlText()));
        ServiceLocator::instance().get<HttpClient>()->setDefaultHeader(QStringLiteral("x-test-scope"), scope);
    }

    void useLanguage(const char* code) { appLocaleNotifier().setValue(AppLocale::fromLanguageCode(code)); }

    // The running app, past the splash. An active window is one whose
    // widgets take the keyboard focus.
    void showRoot(bool activate = false)
    {
        RootAppEnvironment environment;
        environment.lifecycle = &lifecycle;
        environment.connectivity = &connectivity;
        environment.colorScheme = &scheme;
        root = std::make_unique<RootApp>(environment);
        root->resize(1280, 720);
        root->show();
        if (activate)
            QApplication::setActiveWindow(root->window());
        ASSERT_TRUE(waitUntil([&] { return root->router()->topRouteName() == QLatin1String("splash"); }));
        clock->advance(SplashScreen::kMinimumShown);
        ASSERT_TRUE(waitUntil([&] { return root->router()->topRouteName() != QLatin1String("splash"); },
                              std::chrono::seconds(10)));
    }

    ToastPill* visibleToast() const
    {
        for (ToastPill* pill : root->window()->findChildren<ToastPill*>()) {
            if (pill->isVisible())
                return pill;
        }
        return nullptr;
    }

    // The visible toast's text, or empty without one.
    QString toastText() const
    {
        const ToastPill* pill = visibleToast();
        return pill ? pill->text() : QString();
    }

    // The visible label of that object name (the dialogs name theirs).
    QLabel* dialogLabel(const char* name) const
    {
        for (auto* label : root->window()->findChildren<QLabel*>(QString::fromLatin1(name))) {
            if (label->isVisible())
                return label;
        }
        return nullptr;
    }

    void save(const QString& name)
    {
        drainEvents();
        const QImage shot = root->grab().toImage();
        EXPECT_EQ(shot.size(), QSize(1280, 720) * shot.devicePixelRatio());
        EXPECT_TRUE(shot.save(screenshotFolder() + u'/' + name + QStringLiteral(".png")));
    }

    QString screenshotFolder() const
    {
        const QString state = qEnvironmentVariable("QUILLO_TEST_STATE", QDir::tempPath());
        const QString folder =
            QDir::cleanPath(QDir(state).absoluteFilePath(QStringLiteral("../test-screenshots/") + suite_));
        QDir().mkpath(folder);
        return folder;
    }

    ServerAdmin admin;
    QString scope = ServerAdmin::newScope();
    std::shared_ptr<ManualAnimationClock> animations = std::make_shared<ManualAnimationClock>();
    ScriptedLifecycleSource lifecycle;
    ScriptedConnectivity connectivity;
    SystemColorScheme scheme{QPalette(QColor(0xF0F0F0))};
    std::unique_ptr<RootApp> root;

private:
    QString suite_;
};

}  // namespace quillo::testing
