#pragma once

#include "lib/app/widgets/components/animation_clock.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

namespace quillo {

class ActivitySpinner;
class ChatSymbolButton;
class VisibilityTween;

struct JumpLoadingBannerConfig {
    bool jumpLoading = false;
    std::function<void()> onCancelJump = nullptr;
};

// The centred "Loading message…" pill while the page around a jump target
// loads, with Cancel. Hidden it is transparent, sits 15 % of its height
// higher and lets every tap through; it fades over 200 ms.
class JumpLoadingBanner : public QWidget {
    Q_OBJECT

public:
    explicit JumpLoadingBanner(JumpLoadingBannerConfig config,
                               std::shared_ptr<AnimationClock> clock = appAnimationClock(), QWidget* parent = nullptr);
    ~JumpLoadingBanner() override;

    void setConfig(JumpLoadingBannerConfig config);
    // 0 hidden … 1 shown.
    double shownAmount() const;
    QWidget* pill() const { return pill_; }
    QLabel* label() const { return label_; }
    ChatSymbolButton* cancelButton() const { return cancel_; }

    static constexpr int kDurationMs = 200;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Pill;
    void applyTexts();
    void place();

    JumpLoadingBannerConfig config_;
    QWidget* pill_ = nullptr;
    QLabel* label_ = nullptr;
    ActivitySpinner* spinner_ = nullptr;
    ChatSymbolButton* cancel_ = nullptr;
    VisibilityTween* tween_ = nullptr;
};

}  // namespace quillo
