#pragma once

#include <QLineEdit>
#include <QWidget>

namespace quillo {

// Six equal boxes, each showing one character of the code, over an invisible
// one-line field that holds the text (the number keyboard, at most six
// characters, no filtering). While the field has the focus the box at
// min(length, 5) is outlined in the accent colour; without the focus none is.
class OtpCodeField : public QWidget {
    Q_OBJECT

public:
    explicit OtpCodeField(QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return edit_; }
    QString text() const { return edit_->text(); }
    // The outlined box, or -1 when none is.
    int outlinedBox() const;
    QRect boxRect(int index) const;

    static constexpr int kLength = 6;
    static constexpr int kBoxHeight = 56;
    static constexpr int kGap = 10;
    static constexpr const char* kAutofillHint = "oneTimeCode";

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edit_;
};

}  // namespace quillo
