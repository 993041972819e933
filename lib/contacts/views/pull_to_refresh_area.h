#pragma once

#include <QScrollArea>

#include <optional>

namespace quillo {

// A scroll area that asks for a refresh when it is pulled down past its top:
// by dragging its content down 64 logical pixels, or by scrolling the wheel
// up a full notch while already at the top. One refresh per pull.
class PullToRefreshArea : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kPullDistance = 64;

    explicit PullToRefreshArea(QWidget* parent = nullptr);

signals:
    void refreshRequested();

protected:
    bool viewportEvent(QEvent* event) override;

private:
    bool atTop() const;

    std::optional<int> pressY_;
    bool pulled_ = false;
    int wheelUp_ = 0;
};

}  // namespace quillo
