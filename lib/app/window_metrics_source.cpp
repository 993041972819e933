/*
 * Stores the bottom inset before emitting metricsChanged, so slots read the new value; an equal
 * value emits nothing.
 */
#include "lib/app/window_metrics_source.h"

namespace quillo {

WindowMetricsSource::WindowMetricsSource(QObject* parent) : QObject(parent) {}

void WindowMetricsSource::setBottomInset(double inset)
{
    if (inset == bottomInset_)
        return;
    bottomInset_ = inset;
    emit metricsChanged();
}

}  // namespace quillo
