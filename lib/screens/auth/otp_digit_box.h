#pragma once

#include <QLineEdit>

namespace quillo {

// One box of the one-time-code screen: a one-line field on the number
// keyboard that lets only the digits 0 to 9 through and holds at most one
// (a box that holds a digit takes no second one; a pasted text gives its
// first digit, it is not spread over the boxes). The digit is centred and
// bold; the frame is accent (1.5) with the focus, grey (1.0) without, and
// tinted while it holds a digit.
class OtpDigitBox : public QLineEdit {
    Q_OBJECT

public:
    explicit OtpDigitBox(int position, QWidget* parent = nullptr);

    int position() const { return position_; }
    bool holdsDigit() const { return text().size() == 1; }

    static constexpr int kWidth = 48;
    static constexpr int kHeight = 56;

signals:
    // The user changed what the box holds (typing, deleting, pasting); not
    // sent for text set by the program, nor for an edit the box refused.
    void edited(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class OtpDigitFilter;
    int position_;
    // What the box held before the edit under way.
    QString held_;
};

}  // namespace quillo
