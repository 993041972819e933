#pragma once

#include "lib/models/user_summary.h"

#include <QAbstractButton>
#include <QString>

namespace quillo {

class ActivitySpinner;

// The first word of a contact's shown name: the text before its first
// space, the whole name when it has none.
QString firstNameWord(const UserSummary& user, bool chinese);

// The small round cross at a tile's top right that takes a person out.
class NewGroupRemoveBadge : public QAbstractButton {
public:
    static constexpr int kSize = 20;
    explicit NewGroupRemoveBadge(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The wide bottom button of the new group pages: the label, then a pill
// with a count (when above 0), then a forward arrow or a tick; while busy a
// small ring stands in the symbol's place.
class NewGroupBottomButton : public QAbstractButton {
public:
    static constexpr int kHeight = 52;
    enum class Symbol { Arrow, Tick };
    NewGroupBottomButton(Symbol symbol, QWidget* parent = nullptr);

    void setCount(int count);
    int count() const { return count_; }
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    ActivitySpinner* busyRing() const { return ring_; }
    QSize sizeHint() const override { return {320, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect symbolRect() const;

    Symbol symbol_;
    int count_ = 0;
    bool busy_ = false;
    ActivitySpinner* ring_ = nullptr;
};

}  // namespace quillo
