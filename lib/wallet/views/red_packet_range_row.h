#pragma once

#include <QWidget>

class QLabel;

namespace quillo {

class PointsAmountInput;

// The lucky draw's range per packet: "Points range", the min and the max
// input (92 px each, grouped digits), the unit and the note below. Hiding it
// keeps what the inputs hold.
class RedPacketRangeRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int kInputWidth = 92;

    explicit RedPacketRangeRow(QWidget* parent = nullptr);

    PointsAmountInput* minInput() const { return min_; }
    PointsAmountInput* maxInput() const { return max_; }
    QLabel* note() const { return note_; }
    // The texts in the app's language.
    void retext();
    void restyle();

signals:
    void minEdited(const QString& text);
    void maxEdited(const QString& text);

private:
    QLabel* title_;
    PointsAmountInput* min_;
    QLabel* dash_;
    PointsAmountInput* max_;
    QLabel* unit_;
    QLabel* note_;
};

}  // namespace quillo
