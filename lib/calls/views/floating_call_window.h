#pragma once

#include <QDateTime>
#include <QMargins>
#include <QPoint>
#include <QSize>
#include <QString>

#include <chrono>
#include <optional>

namespace quillo {

class AppLocalizations;

// The limits within which the floating call card's top-left corner may lie.
struct FloatingCallBounds {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    QPoint clamp(QPoint position) const;
    bool operator==(const FloatingCallBounds&) const = default;
};

// The rules of the floating call card that a minimised call shows above
// every page: its status line, its elapsed time, where it may lie and where
// it snaps when let go.
class FloatingCallWindow {
public:
    static constexpr int kSize = 176;
    static constexpr int kMargin = 12;
    static constexpr int kBottomInset = 84;

    // What the status line is made of.
    struct Status {
        std::optional<QDateTime> connectedSince;
        std::optional<QDateTime> ringingSince;
        bool audioUnavailable = false;
        int participantCount = 2;
    };

    // Below an hour "mm:ss", from an hour "h:mm:ss".
    static QString formatElapsed(std::chrono::seconds elapsed);
    static QString statusLine(const Status& status, std::chrono::seconds elapsed, const AppLocalizations& texts);
    // Zero before the call is connected, else the time since, never negative.
    static std::chrono::seconds elapsedAt(const std::optional<QDateTime>& connectedSince, const QDateTime& now);
    static FloatingCallBounds bounds(QSize screen, QMargins padding, int bottomInset = kBottomInset);
    // Where the card goes at the end of a drag: the nearer side by its
    // centre, at the same height.
    static QPoint snapped(QPoint position, QSize screen, const FloatingCallBounds& bounds);
    // The first place of the card: the top-right corner.
    static QPoint firstPosition(const FloatingCallBounds& bounds) { return {bounds.right, bounds.top}; }
};

}  // namespace quillo
