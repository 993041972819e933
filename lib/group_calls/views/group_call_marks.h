#pragma once

#include "lib/group_calls/group_call.h"

#include <QColor>
#include <QString>
#include <QWidget>

namespace quillo {

// The placeholder hue of a tile: FNV-1a (32 bits) of the display name,
// modulo 360. A process-seeded hash would change the colour between runs.
int groupPlaceholderHue(const QString& displayName);

// Green for the two strong levels of link quality, amber for the middle
// two, red for the weakest; reconnecting counts fourth, disconnected fifth.
QColor connectionQualityColor(GroupConnectionQuality quality);

// The 8-pixel round dot of the call's connection quality in the header.
class ConnectionQualityDot : public QWidget {
public:
    explicit ConnectionQualityDot(GroupConnectionQuality quality, QWidget* parent = nullptr);

    void setQuality(GroupConnectionQuality quality);
    GroupConnectionQuality quality() const { return quality_; }
    QColor colour() const { return connectionQualityColor(quality_); }
    QSize sizeHint() const override { return {8, 8}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GroupConnectionQuality quality_;
};

// The pale amber pill under the tiles once the call holds the most people
// it takes: a people mark and "Call full · N/9".
class GroupCallFullBadge : public QWidget {
public:
    explicit GroupCallFullBadge(int count, QWidget* parent = nullptr);

    void setCount(int count);
    int count() const { return count_; }
    QString text() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont textFont() const;

    int count_;
};

}  // namespace quillo
