#pragma once

#include "lib/base/app_state.h"
#include "lib/settings/views/settings_scroll_page.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>

class QLabel;
class QSlider;

namespace quillo {

class SettingsSectionHeader;
class SettingsSwitch;

// One display mode as a card: a small picture of the mode over its name,
// outlined in the brand blue while selected.
class ThemeModeCard : public QAbstractButton {
    Q_OBJECT
public:
    ThemeModeCard(ThemeMode mode, QWidget* parent = nullptr);

    ThemeMode mode() const { return mode_; }
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    QSize sizeHint() const override { return QSize(160, 150); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemeMode mode_;
    bool selected_ = false;
};

// One accent colour as a circle; the chosen one shows a ring and a check mark.
class AccentCircle : public QAbstractButton {
    Q_OBJECT
public:
    AccentCircle(QColor color, QWidget* parent = nullptr);

    QColor color() const { return color_; }
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    QSize sizeHint() const override { return QSize(48, 48); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
    bool selected_ = false;
};

// "Appearance": the display mode (the only choice that outlives the page:
// it sets themeModeNotifier, whose listeners store and push it), then an
// accent colour, a font size with its preview and the motion switch, which
// live only while the page is open.
class AppearancePage : public SettingsScrollPage {
    Q_OBJECT
public:
    static constexpr int kMinimumStep = 1;
    static constexpr int kMaximumStep = 5;

    explicit AppearancePage(QWidget* parent = nullptr);
    ~AppearancePage() override;

    static const QList<QColor>& accentColors();
    // 12 + 2 x step logical pixels.
    static int previewPixelSize(double step);

    const QList<ThemeModeCard*>& modeCards() const { return modeCards_; }
    const QList<AccentCircle*>& accentCircles() const { return accentCircles_; }
    const QList<SettingsSectionHeader*>& headers() const { return headers_; }
    QSlider* fontSizeSlider() const { return slider_; }
    SettingsSwitch* motionSwitch() const { return motionSwitch_; }
    QLabel* incomingBubble() const { return incoming_; }
    QLabel* outgoingBubble() const { return outgoing_; }
    QLabel* motionLabel() const { return motionLabel_; }

    int accentIndex() const { return accentIndex_; }
    double fontSizeStep() const { return fontSizeStep_; }
    bool motionEffects() const { return motionEffects_; }

protected:
    QString titleText(const AppLocalizations& texts) const override;
    void retranslate() override;
    void restyle() override;

private:
    void showMode(ThemeMode mode);
    void chooseAccent(int index);
    void setFontSizeStep(int step);
    void restylePreview();

    QList<ThemeModeCard*> modeCards_;
    QList<AccentCircle*> accentCircles_;
    QList<SettingsSectionHeader*> headers_;
    QWidget* preview_ = nullptr;
    QLabel* incoming_ = nullptr;
    QLabel* outgoing_ = nullptr;
    QLabel* smallA_ = nullptr;
    QLabel* largeA_ = nullptr;
    QSlider* slider_ = nullptr;
    QWidget* motionCard_ = nullptr;
    QLabel* motionLabel_ = nullptr;
    SettingsSwitch* motionSwitch_ = nullptr;
    int accentIndex_ = 0;
    double fontSizeStep_ = 3.0;
    bool motionEffects_ = true;
    int themeListener_ = 0;
};

}  // namespace quillo
