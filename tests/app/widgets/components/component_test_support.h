/*
 * Gives component tests a shared ground: a folder for their renders, a language switch and a
 * fixture with a hand-driven clock. Clock, theme and language are app-wide, so the fixture sets
 * them before each test and puts the light theme, English and no test clock back after it.
 */
#pragma once

#include "lib/app/widgets/components/animation_clock.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/app_state.h"

#include <QDir>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace quillo::testing {

// Where the renders of the component tests go:
// $QUILLO_TEST_STATE/../test-artifacts/components.
inline QString componentArtifactsFolder()
{
    const QString state = qEnvironmentVariable("QUILLO_TEST_STATE", QDir::tempPath());
    // With the state folder /tmp/state this is /tmp/state/../test-artifacts/components, a folder
    // beside it; cleanPath below takes the dots out.
    const QString folder = QDir(state).absoluteFilePath(QStringLiteral("../test-artifacts/components"));
    QDir().mkpath(folder);
    return QDir::cleanPath(folder);
}

inline QString saveRender(QWidget& widget, const QString& name)
{
    const QString path = componentArtifactsFolder() + QLatin1Char('/') + name + QStringLiteral(".png");
    widget.grab().save(path);
    return path;
}

inline void useLanguage(const QString& code)
{
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(code));
}

// Components with a hand-driven clock, in the light theme and English.
class ComponentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock = std::make_shared<ManualAnimationClock>();
        setAppAnimationClock(clock);
        applyAppTheme(Brightness::Light);
        useLanguage(QStringLiteral("en"));
    }
    void TearDown() override
    {
        applyAppTheme(Brightness::Light);
        useLanguage(QStringLiteral("en"));
        setAppAnimationClock(nullptr);
    }

    std::shared_ptr<ManualAnimationClock> clock;
};

}  // namespace quillo::testing
