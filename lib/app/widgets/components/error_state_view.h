#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

#include <functional>

namespace quillo {

class ActivitySpinner;

// The pull-to-refresh wrapper of a refreshable list. Dragging the direct
// child down past its top edge (or scrolling up past it with a wheel) runs
// onRefresh; a spinner stands 40 px below the top until the returned task
// ends, whether it succeeds or fails. The child must be scrollable even when
// short: an EmptyStateView or a list.
class ErrorStateView : public QWidget {
    Q_OBJECT

public:
    using OnRefresh = std::function<QCoro::Task<void>()>;

    ErrorStateView(OnRefresh onRefresh, QAbstractScrollArea* child, QWidget* parent = nullptr);

    QAbstractScrollArea* child() const { return child_; }
    bool isRefreshing() const { return refreshing_; }
    // The indicator (a round disc with the spinner); visible while pulling or refreshing.
    QWidget* indicator() const { return indicator_; }

    // How far the list must be pulled to refresh.
    static constexpr int kArmDistance = 80;
    static constexpr int kIndicatorTop = 40;
    static constexpr int kIndicatorSize = 40;
    static constexpr qreal kStrokeWidth = 2.5;

    // Starts a refresh as a completed pull would; nothing while one runs.
    void refresh();

signals:
    void refreshStarted();
    void refreshFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool atTop() const;
    void showPull(int distance);
    void hidePull();
    void finished();
    static QCoro::Task<void> runRefresh(QPointer<ErrorStateView> self, OnRefresh onRefresh);

    OnRefresh onRefresh_;
    QAbstractScrollArea* child_;
    QWidget* indicator_ = nullptr;
    ActivitySpinner* spinner_ = nullptr;
    bool refreshing_ = false;
    bool dragging_ = false;
    int dragStartY_ = 0;
    int pulled_ = 0;
    int wheelPulled_ = 0;
};

}  // namespace quillo
