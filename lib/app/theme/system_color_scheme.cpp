#include "lib/app/theme/system_color_scheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace quillo {
namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString kColorSchemeKey = QStringLiteral("color-scheme");
constexpr int kPortalTimeoutMs = 3000;

// The portal's Read answers a variant inside a variant; later versions and
// the change signal give one level. Take whatever nesting arrives.
QVariant unwrap(QVariant value)
{
    for (int depth = 0; depth < 4 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

}  // namespace

SystemColorScheme::SystemColorScheme(const QPalette& platformPalette, QObject* parent)
    : QObject(parent), paletteBrightness_(brightnessOf(platformPalette))
{
}

SystemColorScheme::~SystemColorScheme()
{
    // The worker holds this object as the signal's receiver until it ends.
    if (connecting_.isStarted())
        connecting_.waitForFinished();
}

Brightness SystemColorScheme::brightness() const
{
    if (portal_ == PortalPreference::PreferDark)
        return Brightness::Dark;
    if (portal_ == PortalPreference::PreferLight)
        return Brightness::Light;
    return paletteBrightness_;
}

std::optional<SystemColorScheme::PortalPreference> SystemColorScheme::preferenceFromValue(const QVariant& value)
{
    const QVariant plain = unwrap(value);
    bool ok = false;
    const uint number = plain.toUInt(&ok);
    if (!ok || number > 2)
        return std::nullopt;
    return static_cast<PortalPreference>(number);
}

void SystemColorScheme::start()
{
    if (started_)
        return;
    started_ = true;
    // Without a session bus address Qt would try to launch a bus; the
    // palette is all there is then.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        markSettled();
        return;
    }
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher] {
        watcher->deleteLater();
        readPortal(watcher->result());
    });
    // Connecting to the bus and adding the signal match wait on the bus
    // daemon, so they happen off the UI thread; the change signal is still
    // delivered to this object on its own thread.
    QObject* receiver = this;
    connecting_ = QtConcurrent::run([receiver] {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return false;
        bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), receiver,
                    SLOT(onSettingChanged(QString, QString, QDBusVariant)));
        return true;
    });
    watcher->setFuture(connecting_);
}

void SystemColorScheme::readPortal(bool busReady)
{
    if (!busReady) {
        markSettled();
        return;
    }
    QDBusMessage message =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("Read"));
    message << kAppearanceGroup << kColorSchemeKey;
    const QDBusPendingCall call = QDBusConnection::sessionBus().asyncCall(message, kPortalTimeoutMs);
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusMessage reply = finished->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            const auto preference = preferenceFromValue(reply.arguments().constFirst());
            // A change signal may have arrived first; it is newer.
            if (!portal_)
                setPreference(preference);
        }
        markSettled();
    });
}

void SystemColorScheme::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    if (group != kAppearanceGroup || key != kColorSchemeKey)
        return;
    const auto preference = preferenceFromValue(value.variant());
    if (preference)
        setPreference(preference);
}

void SystemColorScheme::setPreference(std::optional<PortalPreference> preference)
{
    const Brightness before = brightness();
    portal_ = preference;
    const Brightness after = brightness();
    if (after != before)
        emit brightnessChanged(after);
}

void SystemColorScheme::markSettled()
{
    if (settled_)
        return;
    settled_ = true;
    emit settledChanged();
}

}  // namespace quillo
