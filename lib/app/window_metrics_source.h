#pragma once

#include <QObject>

namespace quillo {

// The window's insets that an on-screen keyboard takes from the page. The
// desktop has no such keyboard, so the bottom inset stays 0 unless a
// platform layer (or a test) sets it.
class WindowMetricsSource : public QObject {
    Q_OBJECT

public:
    explicit WindowMetricsSource(QObject* parent = nullptr);

    double bottomInset() const { return bottomInset_; }
    // Notifies on a change.
    void setBottomInset(double inset);

signals:
    void metricsChanged();

private:
    double bottomInset_ = 0;
};

}  // namespace quillo
