#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>

class QAbstractButton;
class QSvgRenderer;

namespace quillo {

// Where each drawn part of the recording overlay stands, in the overlay's
// own coordinates, for its present size and armed flag.
struct VoiceRecordingOverlayParts {
    QRectF time;
    QRectF bubble;
    QRectF tail;
    QRectF hint;
    QRectF cancelButton;
    QRectF cancelIcon;
    QRectF cancelLabel;
    QRectF bottomPanel;
    QRectF outerRing;
    QRectF innerRing;
    QRectF micButton;
    QRectF micIcon;
    QRectF bottomLabel;
    std::array<QRectF, 20> bars;
};

// The layer a chat screen lays over itself while a voice message records:
// the dimmed screen, the elapsed time, the recording bubble with its fixed
// bars (they do not follow the sound), the hint, the cancel button on the
// left and the microphone at the bottom. Armed (the finger over the cancel
// button) the bubble turns red and the texts say that releasing cancels.
// It holds no state beyond what it is given: the screen sets a new elapsed
// time or armed flag and it repaints.
class VoiceRecordingOverlay : public QWidget {
    Q_OBJECT
public:
    static inline const QColor kRecordingBlue{23, 126, 254};
    static inline const QColor kCancelRed{250, 81, 81};
    static constexpr std::array<double, 20> kBarHeights{8,  14, 22, 12, 28, 18, 10, 24, 16, 30,
                                                        12, 20, 26, 10, 18, 28, 14, 22, 9,  16};

    VoiceRecordingOverlay(std::chrono::milliseconds elapsed, bool cancelArmed, std::function<void()> onCancel,
                          QWidget* parent = nullptr);
    ~VoiceRecordingOverlay() override;

    void setElapsed(std::chrono::milliseconds elapsed);
    void setCancelArmed(bool armed);
    std::chrono::milliseconds elapsed() const { return elapsed_; }
    bool cancelArmed() const { return armed_; }

    // Whether a global pointer position lies within the circle inscribed in
    // the cancel button as it is laid out now (60 px, armed 72 px, around
    // one centre, so the zone grows once entered). False while the overlay
    // has no size.
    bool isInCancelZone(const QPointF& globalPosition) const;

    VoiceRecordingOverlayParts parts() const;
    // The texts as shown now.
    QString timeText() const;
    QString hintText() const;
    QString cancelText() const;
    QString bottomText() const;
    QColor bubbleColor() const;
    // The bottom label's and the armed microphone's colour.
    QColor secondaryColor() const;
    QColor dimColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void relayout();
    bool inDarkTheme() const;
    QSvgRenderer* picture(const QString& name);
    void drawPicture(QPainter& painter, const QString& name, const QRectF& rect, const QColor& tint = QColor(),
                     bool flipped = false);

    std::chrono::milliseconds elapsed_;
    bool armed_;
    std::function<void()> onCancel_;
    QAbstractButton* cancelButton_ = nullptr;
    std::vector<std::pair<QString, QSvgRenderer*>> pictures_;
};

}  // namespace quillo
