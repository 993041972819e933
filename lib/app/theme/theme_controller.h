#pragma once

#include "lib/app/theme/app_theme.h"
#include "lib/app/theme/system_color_scheme.h"
#include "lib/base/app_state.h"

#include <QObject>
#include <QPointer>

namespace quillo {

// The brightness the app is shown in: the theme mode's choice, or with
// mode system the desktop's colour scheme.
class ThemeController : public QObject {
    Q_OBJECT

public:
    ThemeController(Observable<ThemeMode>& mode, SystemColorScheme* system, QObject* parent = nullptr);
    ~ThemeController() override;

    Brightness brightness() const { return brightness_; }

    static Brightness resolve(ThemeMode mode, Brightness system);

signals:
    void brightnessChanged(quillo::Brightness brightness);

private:
    void update();

    Observable<ThemeMode>& mode_;
    QPointer<SystemColorScheme> system_;
    int listener_ = 0;
    Brightness brightness_ = Brightness::Light;
};

}  // namespace quillo
