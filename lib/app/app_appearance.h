#pragma once

#include <QColor>
#include <QObject>

#include <functional>

namespace quillo {

// One place that tells pages when the app language or the theme changed, so
// each visible page can put up its texts and colours again. Connections made
// with the page as context end with the page.
class AppAppearance : public QObject {
    Q_OBJECT
public:
    static AppAppearance& instance();

    // Dark when the theme mode is dark, or system with a dark desktop.
    static bool isDark();
    // What "system" means: the root view hands over its desktop colour
    // scheme so pages and components agree. Without one, the platform
    // palette read at start decides.
    static void setSystemPrefersDark(std::function<bool()> source);
    // Tells the pages to put up their colours again.
    void notifyThemeChanged() { emit themeChanged(); }

signals:
    void textsChanged();
    void themeChanged();

private:
    AppAppearance();
};

// The colours of the light or dark theme that the shell's pages use: the
// theme's own (app_theme.h) and the few the toasts and dialogs add.
struct ShellColors {
    QColor pageBackground;
    QColor surface;
    QColor line;
    QColor title;
    QColor content;
    QColor destructive;
    QColor toastBackground;
    QColor toastText;
    bool toastBorder;
    QColor barrier;
};
const ShellColors& shellColors(bool dark);
const ShellColors& currentShellColors();

// "#rrggbb" or "rgba(r, g, b, a)" for style sheets.
QString cssColor(const QColor& color);

}  // namespace quillo
