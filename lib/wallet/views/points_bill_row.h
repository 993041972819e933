#pragma once

#include "lib/wallet/points_bill.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

namespace quillo {

// One history entry as the wallet's lists show it, not tappable: the icon on
// a circle of its accent at 12 %, the title and under it the subtitle (each
// at most two lines, cut with an ellipsis), and at the end the bold amount,
// green for points that came in.
class PointsBillRow : public QWidget {
    Q_OBJECT

public:
    explicit PointsBillRow(PointsBill bill, QWidget* parent = nullptr);

    const PointsBill& bill() const { return bill_; }
    QString titleText() const;
    QString subtitleText() const { return bill_.subtitleText(); }
    QString amountText() const { return bill_.amountText(); }
    // The colour the amount is painted in.
    QColor amountColor() const;
    // The circle's fill: the accent at 12 %.
    QColor circleColor() const;
    QRect circleRect() const;
    // The lines painted at the current width, the cut one ending in "…".
    QStringList titleLines() const;
    QStringList subtitleLines() const;

    static constexpr int kCircle = 40;
    static constexpr int kMaxLines = 2;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int textWidth(int width) const;
    int amountWidth() const;

    PointsBill bill_;
};

}  // namespace quillo
