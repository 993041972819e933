#pragma once

#include "lib/app/widgets/overlay_layer.h"

namespace quillo {

class ActivitySpinner;

// A progress card over the whole window while a request the user waits for
// runs: the page below takes no input, and neither a tap outside nor Escape
// closes it; only its owner does, with `dismiss`.
class BlockingProgressOverlay : public OverlayLayer {
    Q_OBJECT

public:
    explicit BlockingProgressOverlay(QWidget* host);

    // Shows one over the window of `context` (the root navigator's when there is one); null without a window.
    static BlockingProgressOverlay* showOver(const QObject* context);
    void dismiss();

    QWidget* card() const { return card_; }

protected:
    void layoutContent() override;

private:
    QWidget* card_ = nullptr;
    ActivitySpinner* spinner_ = nullptr;
};

}  // namespace quillo
