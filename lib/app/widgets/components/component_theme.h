#pragma once

#include "lib/app/theme/app_theme.h"

#include <QFont>
#include <QObject>
#include <QWidget>

#include <functional>

namespace quillo {

// Whether the theme a widget is shown in is dark: the theme palette that the
// widget or its nearest ancestor was given, else the app's. Palettes that
// are no theme's are passed over: a style sheet with a background puts its
// colour into the palette of the widget and its children, and a transparent
// window colour shows what is behind.
bool isDarkTheme(const QWidget* widget);
const AppThemeColors& themeColorsOf(const QWidget* widget);

// Puts a theme in place for every widget of the application: its palette and
// the app's style sheet. Widgets repaint with the new colours at once, and
// on a change of theme every restyle of followTheme runs.
void applyAppTheme(Brightness brightness);

// Runs `restyle` after every change of the app's theme, for as long as
// `owner` lives (also while it is hidden, as a page under the top one). It is
// the one hook for what keeps theme colours outside the palette: a style
// sheet, a palette of its own, a colour member. The app palette is the new
// theme's when it runs, so themeColorsOf answers the new colours.
void followTheme(QObject* owner, std::function<void()> restyle);
// The text colour of `theme` that takes the place of `authored`, one of
// either theme's text colours (title, muted and hint lines); any other colour
// as it is. For text colours handed to a style sheet maker ready-made.
QColor themeTextColor(const QColor& authored, const AppThemeColors& theme);
// Sets the style sheet `make` builds from the colours of the theme the widget
// is shown in, now and again after every change of theme.
void setThemedStyleSheet(QWidget* widget, std::function<QString(const AppThemeColors&)> make);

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
