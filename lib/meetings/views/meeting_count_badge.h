#pragma once

#include <QWidget>

namespace quillo {

// A count on a button's corner: a red pill at least 19 px wide, ringed 2 px
// in the page colour, the count in full in white bold 10 px.
class MeetingCountBadge : public QWidget {
    Q_OBJECT
public:
    explicit MeetingCountBadge(int count, QWidget* parent = nullptr);
    void setCount(int count);
    int count() const { return count_; }
    QString text() const { return QString::number(count_); }
    QSize sizeHint() const override;

    static constexpr int kMinimumWidth = 19;
    static constexpr int kRing = 2;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int count_;
};

}  // namespace quillo
