#pragma once

#include <QColor>
#include <QObject>

namespace quillo {

// One place that tells pages when the app language or the theme changed, so
// each visible page can put up its texts and colours again. Connections made
// with the page as context end with the page.
class AppAppearance : public QObject {
    Q_OBJECT
public:
    static AppAppearance& instance();

    // Dark when the theme mode is dark, or system with a dark platform palette.
    static bool isDark();

signals:
    void textsChanged();
    void themeChanged();

private:
    AppAppearance();
};

// The colours of the light or dark theme that the shell's pages use.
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
    double barrierOpacity;
};
const ShellColors& shellColors(bool dark);
const ShellColors& currentShellColors();

// "#rrggbb" or "rgba(r, g, b, a)" for style sheets.
QString cssColor(const QColor& color);

}  // namespace quillo
