#pragma once

#include "lib/app/widgets/overlay_layer.h"
#include "lib/base/completer.h"

#include <QColor>
#include <QFrame>
#include <QMargins>
#include <QVariant>

#include <optional>

namespace quillo {

struct BottomSheetOptions {
    // Whether a click on the barrier or Escape closes the sheet (with no result).
    bool dismissible = true;
    // Over the whole main window even when shown from a nested page.
    bool useRootNavigator = false;
    // Above 0: the sheet takes this share of the window's height whatever its
    // content asks for (the content scrolls inside); else it fits its content,
    // up to nine sixteenths of the window.
    double heightFraction = 0.0;
    // The rounding of the sheet's top corners, in pixels.
    int cornerRadius = 16;
    // Between the sheet's edge and its content.
    QMargins margins = QMargins(0, 12, 0, 12);
    // The barrier's colour; none: the theme's.
    std::optional<QColor> barrierColor;
    // The content draws its own ground (the sheet itself stays clear).
    bool transparent = false;
    // The content sets its own height (up to the window's) instead of the
    // nine-sixteenths cap.
    bool scrollControlled = false;
    int maxWidth = 640;
};

// A modal sheet rising from the bottom of the window with the caller's
// content; it completes with the value it is closed with.
class BottomSheetOverlay : public OverlayLayer {
    Q_OBJECT
public:
    BottomSheetOverlay(QWidget* host, QWidget* content, const BottomSheetOptions& options);
    ~BottomSheetOverlay() override;

    QCoro::Task<QVariant> result() const { return completer_.future(); }
    QFrame* sheet() const { return sheet_; }
    double heightFraction() const { return heightFraction_; }
    // Resizes a sheet of a fixed share of the window (a dragged sheet).
    void setHeightFraction(double fraction);
    void close(const QVariant& result);

protected:
    void layoutContent() override;

private:
    QFrame* sheet_;
    Completer<QVariant> completer_;
    double heightFraction_ = 0.0;
    bool scrollControlled_ = false;
    int maxWidth_ = 640;
    bool closed_ = false;
};

// Shows the content in a sheet over the window of `anchor` (or the root
// navigator's window); the content is owned by the sheet from then on.
QCoro::Task<QVariant> showBottomSheet(QWidget* anchor, QWidget* content, BottomSheetOptions options = {});
// Closes the sheet that holds `inside` with the result; false when none does.
bool closeBottomSheet(QWidget* inside, const QVariant& result = {});

}  // namespace quillo
