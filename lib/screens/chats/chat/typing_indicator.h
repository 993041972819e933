#pragma once

#include "lib/app/widgets/components/animation_clock.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;

namespace quillo {

class UserAvatar;

struct TypingIndicatorConfig {
    QString typingName = {};
    std::optional<QString> typingAvatarUrl = std::nullopt;
    bool typingDeleted = false;
};

// How far dot i (0, 1, 2) of the typing wave is lifted, in px, at the
// animation value t of its 900 ms cycle: up to 4 px, each dot 0.18 of a
// cycle after the one before.
double typingDotLift(double t, int dot);

// "<name> is typing ..." / "<name> 正在输入...".
QString typingText(const QString& name, bool chinese);

// The peer's typing row at the newest end of the list: the avatar, the
// bubble with the three-dot wave and the line of text. The wave runs while
// the row is shown.
class TypingIndicator : public QWidget {
    Q_OBJECT

public:
    explicit TypingIndicator(TypingIndicatorConfig config, std::shared_ptr<AnimationClock> clock = appAnimationClock(),
                             QWidget* parent = nullptr);
    ~TypingIndicator() override;

    void setConfig(TypingIndicatorConfig config);
    const TypingIndicatorConfig& config() const { return config_; }
    QString text() const;
    double waveValue() const;
    bool isWaving() const;
    // The typing bubble and its wave in this widget's coordinates.
    QRect bubbleRect() const;
    QRectF dotRect(int dot) const;

    static constexpr int kWaveMs = 900;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyTexts();

    TypingIndicatorConfig config_;
    std::shared_ptr<AnimationClock> clock_;
    std::unique_ptr<AnimationController> wave_;
    UserAvatar* avatar_ = nullptr;
    QLabel* label_ = nullptr;
};

}  // namespace quillo
