/*
 * Checks the colours of the theme and how the app settles on light or dark. The first tests read
 * the colour tables, palettes and style sheet directly. A SystemColorScheme then starts from a
 * desktop palette and lets a portal on the session bus overrule it, while ThemeController combines
 * that result with the chosen mode. Portal answers arrive through the event loop, so those tests
 * call start() and then wait with waitUntil before looking at the result. A fake portal in the
 * same process supplies the answers.
 */
#include "lib/app/theme/app_theme.h"
#include "lib/app/theme/system_color_scheme.h"
#include "lib/app/theme/theme_controller.h"
#include "lib/base/app_state.h"
#include "tests/support/run_task.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace quillo {
namespace {

using testing::waitUntil;

TEST(ThemeTest, ThemeTables)
{
    // The pointer to member lets one loop check a different colour in each row, against both the
    // light and the dark table.
    struct Case {
        QColor AppThemeColors::*slot;
        const char* light;
        const char* dark;
    };
    const Case cases[] = {
        {&AppThemeColors::pageBackground, "#F1F5FD", "#0F1117"},
        {&AppThemeColors::surface, "#FFFFFF", "#1C202B"},
        {&AppThemeColors::line, "#E2E9F5", "#2A3040"},
        {&AppThemeColors::appBarText, "#14213D", "#F5F7FA"},
        {&AppThemeColors::dialogContent, "#5B6882", "#9AA3B2"},
        {&AppThemeColors::switchTrackOff, "#D7E0EF", "#3A4256"},
        {&AppThemeColors::primary, "#177EFE", "#177EFE"},
        {&AppThemeColors::error, "#FA5151", "#FA5151"},
        {&AppThemeColors::secondaryAccent, "#00C2A8", "#00C2A8"},
        {&AppThemeColors::tabInactive, "#5B6882", "#9AA3B2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(appThemeColors(Brightness::Light).*c.slot, QColor(QString::fromLatin1(c.light))) << c.light;
        EXPECT_EQ(appThemeColors(Brightness::Dark).*c.slot, QColor(QString::fromLatin1(c.dark))) << c.dark;
    }
    // The barrier is translucent, so its alpha is compared with a tolerance: QColor stores alpha
    // as an integer and does not return exactly 0.45.
    EXPECT_NEAR(appThemeColors(Brightness::Light).barrier.alphaF(), 0.45, 0.01);
    EXPECT_NEAR(appThemeColors(Brightness::Dark).barrier.alphaF(), 0.60, 0.01);
}

TEST(ThemeTest, PalettesCarryTheirBrightnessAndOneSheetServesBoth)
{
    for (const Brightness b : {Brightness::Light, Brightness::Dark}) {
        const QPalette palette = appPalette(b);
        // brightnessOf() is given nothing but the palette, so the palette's own colours must be
        // enough to tell light from dark.
        EXPECT_EQ(brightnessOf(palette), b);
        EXPECT_EQ(palette.color(QPalette::Window), appThemeColors(b).pageBackground);
        EXPECT_EQ(palette.color(QPalette::Base), appThemeColors(b).surface);
        EXPECT_EQ(palette.color(QPalette::Highlight), QColor(QStringLiteral("#177EFE")));
        // Disabled filled buttons show the brand colour at 40 %.
        EXPECT_NEAR(palette.color(QPalette::Disabled, QPalette::Highlight).alphaF(), 0.4, 0.01);
    }
    const QString sheet = appStyleSheet();
    // A style sheet without '#' has no hex colours, and no id selectors either, since Qt writes
    // those with the same sign. A new rule therefore has to select by type, class or property.
    EXPECT_FALSE(sheet.contains(QLatin1Char('#')));  // colours come from the palette only
    EXPECT_TRUE(sheet.contains(QStringLiteral("border-radius: 24px")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("padding: 14px 16px")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("min-height: 44px")));
}

TEST(ThemeTest, ModeDecidesAndSystemFollowsTheDesktop)
{
    struct Case {
        ThemeMode mode;
        Brightness system;
        Brightness shown;
    };
    // In the first two rows the system disagrees with the mode, which shows that an explicit
    // choice ignores the desktop. The last two differ just in the system value, which decides.
    const Case cases[] = {
        {ThemeMode::Light, Brightness::Dark, Brightness::Light},
        {ThemeMode::Dark, Brightness::Light, Brightness::Dark},
        {ThemeMode::System, Brightness::Dark, Brightness::Dark},
        {ThemeMode::System, Brightness::Light, Brightness::Light},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThemeController::resolve(c.mode, c.system), c.shown);

    // The mode and the system scheme are declared before the controller and so are destroyed after
    // it, which keeps the pointer handed to it valid for its whole life.
    Observable<ThemeMode> mode(ThemeMode::Light);
    SystemColorScheme system(appPalette(Brightness::Dark));  // a dark desktop palette, no portal started
    ThemeController controller(mode, &system);
    // The spy is attached after construction, so it counts later changes and not the initial light
    // state.
    QSignalSpy changes(&controller, &ThemeController::brightnessChanged);
    EXPECT_EQ(controller.brightness(), Brightness::Light);
    mode.setValue(ThemeMode::System);
    EXPECT_EQ(controller.brightness(), Brightness::Dark);
    mode.setValue(ThemeMode::Dark);
    EXPECT_EQ(changes.size(), 1);  // system and dark agree: no second change
    mode.setValue(ThemeMode::Light);
    EXPECT_EQ(changes.size(), 2);
}

TEST(ThemeTest, PortalValues)
{
    using P = SystemColorScheme::PortalPreference;
    // The portal sends an unsigned number: 1 for dark, 2 for light and 0 for no preference.
    EXPECT_EQ(SystemColorScheme::preferenceFromValue(QVariant(1u)), P::PreferDark);
    EXPECT_EQ(SystemColorScheme::preferenceFromValue(QVariant(2u)), P::PreferLight);
    EXPECT_EQ(SystemColorScheme::preferenceFromValue(QVariant(0u)), P::NoPreference);
    // Read answers a variant inside a variant.
    const QVariant nested = QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(1u)))));
    EXPECT_EQ(SystemColorScheme::preferenceFromValue(nested), P::PreferDark);
    // A number outside the known ones, or a value of another type, gives nullopt. That is kept
    // apart from NoPreference, which is a real answer.
    EXPECT_EQ(SystemColorScheme::preferenceFromValue(QVariant(7u)), std::nullopt);
    EXPECT_EQ(SystemColorScheme::preferenceFromValue(QVariant(QStringLiteral("dark"))), std::nullopt);
}

// A desktop portal on the private session bus of this test, answering the
// appearance setting and announcing its changes.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Just stores the value. Nothing is on the bus until publish() is called.
    explicit FakePortal(uint colorScheme) : colorScheme_(colorScheme) {}

    // Uses a named connection of its own, so that calls from the code under test travel over the
    // bus. The object is registered before the service name, so whoever sees the name finds an
    // object that answers. The chain stops at the first failure and returns false.
    bool publish()
    {
        bus_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal")));
        return bus_->isConnected() &&
               bus_->registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this,
                                    QDBusConnection::ExportAllSlots) &&
               bus_->registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    // Needs an earlier publish(), which creates bus_. Giving up the service name matters to later
    // tests that expect no portal on the same bus.
    void withdraw()
    {
        bus_->unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        bus_->unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    }

    // Stores the value before announcing it, so that a later Read agrees with the signal. The
    // signal carries group, key and the value in a single variant, whereas Read wraps it twice. It
    // is sent through bus_, so publish() must have succeeded.
    void change(uint colorScheme)
    {
        colorScheme_ = colorScheme;
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(QVariant(colorScheme)));
        bus_->send(signal);
    }

    int reads = 0;

public slots:
    // Qt exports the slot under its C++ name, so the capital letter is part of the D-Bus
    // interface. The extra QDBusVariant gives the nested form that preferenceFromValue() has to
    // unwrap. Other settings answer 0.
    QDBusVariant Read(const QString& group, const QString& key)
    {
        ++reads;
        if (group != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme"))
            return QDBusVariant(QVariant(0u));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(colorScheme_))));
    }

private:
    uint colorScheme_;
    std::unique_ptr<QDBusConnection> bus_;
};

TEST(SystemColorSchemeTest, FollowsThePortalWithoutBlocking)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "needs a session bus";
    // The portal prefers dark while the palette below is light, so a change to dark can come from
    // nowhere but the portal.
    FakePortal portal(1);
    ASSERT_TRUE(portal.publish());
    SystemColorScheme scheme(appPalette(Brightness::Light));
    QSignalSpy changes(&scheme, &SystemColorScheme::brightnessChanged);
    QElapsedTimer clock;
    clock.start();
    scheme.start();
    // The fake portal lives in this thread and needs its event loop to answer. A start() that
    // waited for the reply would hold up the very thread that has to give it.
    EXPECT_LT(clock.elapsed(), 50);
    EXPECT_FALSE(scheme.settled());  // the answer comes later, on the event loop
    EXPECT_EQ(scheme.brightness(), Brightness::Light);

    ASSERT_TRUE(waitUntil([&] { return scheme.settled(); }));
    // One read is enough for the first value. Later changes arrive by signal.
    EXPECT_EQ(portal.reads, 1);
    EXPECT_EQ(scheme.brightness(), Brightness::Dark);
    ASSERT_EQ(changes.size(), 1);

    portal.change(2);
    ASSERT_TRUE(waitUntil([&] { return changes.size() == 2; }));
    EXPECT_EQ(scheme.brightness(), Brightness::Light);

    // No preference: the palette decides again.
    portal.change(0);
    // The brightness is light both by the last preference and by the palette, so it cannot show
    // that the message has arrived. The wait therefore watches portalPreference().
    testing::drainEvents(20);
    ASSERT_TRUE(
        waitUntil([&] { return scheme.portalPreference() == SystemColorScheme::PortalPreference::NoPreference; }));
    EXPECT_EQ(scheme.brightness(), Brightness::Light);
    // Leaves the bus without a portal, as the next test requires.
    portal.withdraw();
}

TEST(SystemColorSchemeTest, WithoutAPortalThePaletteDecides)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "needs a session bus";
    SystemColorScheme scheme(appPalette(Brightness::Dark));
    scheme.start();
    ASSERT_TRUE(waitUntil([&] { return scheme.settled(); }));
    // The scheme settles even though nobody answered. The preference stays nullopt, not
    // NoPreference, and the palette's dark value stands.
    EXPECT_EQ(scheme.portalPreference(), std::nullopt);
    EXPECT_EQ(scheme.brightness(), Brightness::Dark);
}

TEST(SystemColorSchemeTest, WithoutASessionBusThePaletteDecidesAtOnce)
{
    // The environment belongs to the whole process, so the address is kept and put back once
    // start() has returned.
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    SystemColorScheme scheme(appPalette(Brightness::Dark));
    scheme.start();
    qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
    // The event loop has not run since start(). With no bus there is no reply to wait for, so the
    // scheme must be settled already, unlike in the portal test above.
    EXPECT_TRUE(scheme.settled());
    EXPECT_EQ(scheme.brightness(), Brightness::Dark);
}

}  // namespace
}  // namespace quillo

#include "theme_test.moc"
