#pragma once

#include <QWidget>

namespace quillo {

// A red pill with a count: the digits up to 5, "5+" above.
class TabBadge : public QWidget {
    Q_OBJECT

public:
    explicit TabBadge(int count = 0, QWidget* parent = nullptr);

    int count() const { return count_; }
    void setCount(int count);
    QString text() const { return textFor(count_); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static QString textFor(int count);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int count_ = 0;
};

}  // namespace quillo
