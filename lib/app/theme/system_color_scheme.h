#pragma once

#include "lib/app/theme/app_theme.h"

#include <QDBusVariant>
#include <QFuture>
#include <QObject>
#include <QPalette>
#include <QVariant>

#include <optional>

namespace quillo {

// The desktop's colour scheme: the XDG desktop portal's
// org.freedesktop.appearance color-scheme where a portal answers, else the
// lightness of the platform palette the app started with. Everything runs
// asynchronously: the bus connection is made on a worker thread and the
// portal is read with a non-blocking call, so start() never holds up the UI
// thread; until the portal answers, the palette decides.
class SystemColorScheme : public QObject {
    Q_OBJECT

public:
    // The portal's values of color-scheme.
    enum class PortalPreference { NoPreference = 0, PreferDark = 1, PreferLight = 2 };

    // `platformPalette` is the system's palette, taken before the app puts
    // its own theme palette in place.
    explicit SystemColorScheme(const QPalette& platformPalette, QObject* parent = nullptr);
    ~SystemColorScheme() override;

    // Starts reading the portal and following its changes; once only.
    void start();

    Brightness brightness() const;
    std::optional<PortalPreference> portalPreference() const { return portal_; }
    // True once the portal answered (or turned out not to be there).
    bool settled() const { return settled_; }

    // The preference a portal value gives; none for a value out of range.
    static std::optional<PortalPreference> preferenceFromValue(const QVariant& value);

signals:
    void brightnessChanged(quillo::Brightness brightness);
    void settledChanged();

private slots:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void readPortal(bool busReady);
    void setPreference(std::optional<PortalPreference> preference);
    void markSettled();

    Brightness paletteBrightness_;
    std::optional<PortalPreference> portal_;
    bool started_ = false;
    bool settled_ = false;
    QFuture<bool> connecting_;
};

}  // namespace quillo
