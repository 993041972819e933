#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QGradientStops>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace quillo {

class AuthenticatedImage;
class UserAvatar;

// The symbols of the call screens, drawn into a square box.
enum class CallIcon {
    arrowDown,
    microphone,
    microphoneOff,
    speaker,
    // The speaker with one short wave: the sound stays low.
    speakerQuiet,
    callEnd,
    // The handset lifted: answer.
    call,
    camera,
    cameraOff,
    flipCamera,
    lock,
    warning,
    signalOneBar,
    signalThreeBars,
    signalFourBars,
    signalOff,
    sync,
    hourglass,
    person,
    // Two people side by side: the group.
    people,
    // A person with a plus: add someone.
    personAdd,
    // Two arrows out to the corners: open in full.
    openInFull,
};
void paintCallIcon(QPainter& painter, const QRectF& box, CallIcon icon, const QColor& color);

// The colours the call screens share: dark in both themes, a touch deeper in
// the dark one; read from the theme the widget is shown in.
QGradientStops callGradientStops(const QWidget* widget);
QColor callAccentColor(const QWidget* widget);
inline const QColor kCallGreen{0x34, 0xC7, 0x59};
inline const QColor kCallAmber{0xFF, 0xB0, 0x20};
inline const QColor kCallRed{0xFF, 0x3B, 0x30};

// The full-screen background behind a call: the gradient (the given one,
// else the dark default) and, with an image URL, the image covering it,
// blurred once per image and size off the UI thread, under a black veil at
// 45 %.
class CallBackdrop : public QWidget {
    Q_OBJECT
public:
    explicit CallBackdrop(QString imageUrl = {}, std::optional<QGradientStops> gradient = std::nullopt,
                          QWidget* parent = nullptr);
    void setImageUrl(const QString& imageUrl);
    const QString& imageUrl() const { return imageUrl_; }
    bool showsVeil() const { return !imageUrl_.isEmpty(); }
    // The blurred picture once it is ready for the current size.
    const QImage& blurred() const { return blurred_; }

    // A Gaussian blur of `sigma` pixels with mirrored edges.
    static QImage blurMirrored(const QImage& image, qreal sigma);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void startBlur();

    QString imageUrl_;
    std::optional<QGradientStops> gradient_;
    QPointer<AuthenticatedImage> source_;
    QImage blurred_;
    QString blurredKey_;
    int blurGeneration_ = 0;
};

// The rings of the pulsing avatar at the pulse value t in [0, 1].
struct PulseRings {
    qreal outerDiameter = 0;
    qreal outerOpacity = 0;
    qreal innerDiameter = 0;
    qreal innerOpacity = 0;
};
PulseRings pulseRingsAt(qreal t);

struct PulsingCallAvatarConfig {
    QString name;
    QString avatarUrl;
    bool deleted = false;
    bool light = false;
};

// The caller's avatar with two breathing rings, 240 × 240, redrawn on every
// pulse value its owner gives.
class PulsingCallAvatar : public QWidget {
    Q_OBJECT
public:
    explicit PulsingCallAvatar(PulsingCallAvatarConfig config, QWidget* parent = nullptr);
    void setPulse(qreal t);
    qreal pulse() const { return pulse_; }
    PulseRings rings() const { return pulseRingsAt(pulse_); }
    UserAvatar* avatar() const { return avatar_; }
    const PulsingCallAvatarConfig& config() const { return config_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PulsingCallAvatarConfig config_;
    qreal pulse_ = 0;
    UserAvatar* avatar_ = nullptr;
};

// The big round answer or decline button: only the 72 px circle takes taps;
// the caption below it does not.
class RoundCallButton : public QWidget {
    Q_OBJECT
public:
    RoundCallButton(CallIcon icon, QString caption, QColor fill, QColor captionColor, std::function<void()> action,
                    QWidget* parent = nullptr);
    QAbstractButton* circle() const { return circle_; }
    QLabel* caption() const { return caption_; }

private:
    QAbstractButton* circle_ = nullptr;
    QLabel* caption_ = nullptr;
};

// A control of the call screens: a circle of the given diameter, white when
// highlighted, else translucent white (or the override colour), its icon
// dark on the highlighted fill, else white; the caption 8 px below. The
// whole column takes taps; it announces its caption and highlighted state.
struct CallControlConfig {
    CallIcon icon = CallIcon::microphone;
    QString caption;
    bool highlighted = false;
    int diameter = 58;
    int iconSize = 24;
    std::optional<QColor> fill;
    std::optional<QColor> iconColor;
    // The end button's soft red shadow, lifted 4 px.
    bool lifted = false;
};

class VideoCallControlButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit VideoCallControlButton(CallControlConfig config, QWidget* parent = nullptr);
    void setConfig(CallControlConfig config);
    const CallControlConfig& config() const { return config_; }
    QSize sizeHint() const override;
    // The circle's fill and the icon's colour as painted.
    QColor fillColor() const;
    QColor iconColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CallControlConfig config_;
};

// Drawn like the video one; it also takes an icon colour override.
class VoiceCallControlButton : public VideoCallControlButton {
    Q_OBJECT
public:
    using VideoCallControlButton::VideoCallControlButton;
};

}  // namespace quillo
