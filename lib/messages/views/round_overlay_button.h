#pragma once

#include "lib/messages/views/media_painting.h"
#include "lib/messages/views/painted_part.h"

#include <functional>

namespace quillo {

// A round translucent black button (54 % opacity) with a white icon laid over
// a picture: 18 px with 6 px around it, or 26 px with 10 px when large. It is
// a button named by its label for assistive technology; without an action a
// tap does nothing.
class RoundOverlayButton : public PaintedPart {
public:
    RoundOverlayButton(PartContext context, BubbleSymbol icon, QString label, bool large,
                       std::function<void()> onTap = {});

    int diameter() const;
    const QString& label() const { return label_; }
    bool hasAction() const { return static_cast<bool>(onTap_); }
    QString key() const;

    QString accessibleName() const override { return label_; }
    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }

protected:
    QSize layout(int width) override;
    void paintPart(QPainter& painter) override;

private:
    BubbleSymbol icon_;
    QString label_;
    bool large_;
    std::function<void()> onTap_;
};

}  // namespace quillo
