#pragma once

#include "lib/messages/views/painted_part.h"
#include "lib/messages/views/round_overlay_button.h"

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

// The upload ring with its cancel control, 60 × 60: a white ring on a faint
// track at the progress (spinning while it is none or 0), drawn at 45 % while
// dimmed (the change fades over 200 ms), and a small black round button with
// a cross in its centre that runs the cancel action.
class UploadProgressRing : public PaintedPart {
public:
    static constexpr int kSize = 60;
    static constexpr qint64 kDimMs = 200;

    UploadProgressRing(PartContext context, std::optional<double> progress, std::function<void()> onCancel,
                       QString cancelLabel, bool dimmed);

    void setState(std::optional<double> progress, bool dimmed);
    std::optional<double> progress() const { return progress_; }
    bool isDimmed() const { return dimmed_; }
    bool isSpinning() const { return !progress_ || *progress_ <= 0; }
    // The ring's opacity now (1 or 0.45 once a fade has run).
    double ringOpacity() const;
    const QString& cancelLabel() const { return cancelLabel_; }

    QString accessibleName() const override { return cancelLabel_; }

protected:
    QSize layout(int width) override;
    void paintPart(QPainter& painter) override;

private:
    std::optional<double> progress_;
    std::function<void()> onCancel_;
    QString cancelLabel_;
    bool dimmed_;
    double fadeFrom_;
    PartAnimation fade_;
    PartAnimation spin_;
};

}  // namespace quillo
