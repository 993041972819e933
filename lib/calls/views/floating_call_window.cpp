#include "lib/calls/views/floating_call_window.h"

#include "lib/app/app_localizations.h"

#include <algorithm>

namespace quillo {

QPoint FloatingCallBounds::clamp(QPoint position) const
{
    return {std::clamp(position.x(), left, std::max(left, right)),
            std::clamp(position.y(), top, std::max(top, bottom))};
}

QString FloatingCallWindow::formatElapsed(std::chrono::seconds elapsed)
{
    const qint64 total = std::max<qint64>(0, elapsed.count());
    const qint64 hours = total / 3600;
    const qint64 minutes = (total % 3600) / 60;
    const qint64 seconds = total % 60;
    const QString minutesAndSeconds =
        QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0'));
    if (hours == 0)
        return minutesAndSeconds;
    return QString::number(hours) + QLatin1Char(':') + minutesAndSeconds;
}

QString FloatingCallWindow::statusLine(const Status& status, std::chrono::seconds elapsed,
                                       const AppLocalizations& texts)
{
    if (status.audioUnavailable)
        return texts.pick("无法连接语音", "Couldn't connect audio");
    if (!status.connectedSince)
        return status.ringingSince ? texts.pick("正在呼叫…", "Ringing…") : texts.pick("连接中…", "Connecting…");
    const QString time = formatElapsed(elapsed);
    if (status.participantCount < 3)
        return time;
    return QString::number(status.participantCount) + texts.pick(" 人参与", " participants") + QStringLiteral(" · ") +
           time;
}

std::chrono::seconds FloatingCallWindow::elapsedAt(const std::optional<QDateTime>& connectedSince, const QDateTime& now)
{
    if (!connectedSince)
        return std::chrono::seconds(0);
    return std::chrono::seconds(std::max<qint64>(0, connectedSince->secsTo(now)));
}

FloatingCallBounds FloatingCallWindow::bounds(QSize screen, QMargins padding, int bottomInset)
{
    FloatingCallBounds result;
    result.left = kMargin;
    result.top = padding.top() + kMargin;
    result.right = std::max(kMargin, screen.width() - kSize - kMargin);
    result.bottom = std::max(result.top, screen.height() - padding.bottom() - bottomInset - kSize);
    return result;
}

QPoint FloatingCallWindow::snapped(QPoint position, QSize screen, const FloatingCallBounds& bounds)
{
    const bool rightSide = position.x() + kSize / 2 > screen.width() / 2.0;
    return bounds.clamp({rightSide ? bounds.right : bounds.left, position.y()});
}

}  // namespace quillo
