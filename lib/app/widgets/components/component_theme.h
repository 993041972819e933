#pragma once

#include "lib/app/theme/app_theme.h"

#include <QFont>
#include <QObject>
#include <QWidget>

#include <functional>

namespace quillo {

// Whether the theme a widget is shown in is dark (its palette's brightness).
bool isDarkTheme(const QWidget* widget);
const AppThemeColors& themeColorsOf(const QWidget* widget);

// Puts a theme in place for every widget of the application: its palette and
// the app's style sheet. Widgets repaint with the new colours at once.
void applyAppTheme(Brightness brightness);

// A font of the app's family at a pixel size and weight.
QFont appFont(int pixelSize, int weight = QFont::Normal);

// Runs `onChange` whenever the app language changes, for as long as the
// watcher (a child of the widget that shows the texts) lives.
class TextsWatcher : public QObject {
    Q_OBJECT

public:
    TextsWatcher(QObject* parent, std::function<void()> onChange);
    ~TextsWatcher() override;

private:
    int listener_ = 0;
    std::function<void()> onChange_;
};

}  // namespace quillo
