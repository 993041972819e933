/*
 * Guesses a row's height by adding fixed or scaled blocks for text, media and a reply quote.
 */
#include "lib/chat/message_height_estimate.h"

#include <algorithm>
#include <cmath>

namespace quillo {

double estimateMediaWidth(double screenWidth)
{
    // A 390 px screen gives 310; 450 px would give 370 and is held at 320.
    return std::clamp(screenWidth - 32 - 48, 120.0, 320.0);
}

double estimatedMessageHeight(const ChatMessage& message, double mediaWidth)
{
    // 70 characters make 3 lines, so 82 px with the fixed 28; empty text still counts as one line.
    const double lines = std::clamp(std::ceil(message->content.size() / 32.0), 1.0, 6.0);
    double height = lines * 18 + 28;
    const QString& type = message->type;
    if (type == QLatin1String("IMAGE") || type == QLatin1String("FILE")) {
        const qint64 width = message->width().value_or(0);
        const qint64 mediaHeight = message->height().value_or(0);
        // Both sizes must be known, which also rules out dividing by zero. An 800 by 400 picture
        // at media width 310 adds 155.
        if (width > 0 && mediaHeight > 0)
            height +=
                std::clamp(static_cast<double>(mediaHeight) / static_cast<double>(width) * mediaWidth, 90.0, 260.0);
        else
            height += 140;
    } else if (type == QLatin1String("STICKER") || type == QLatin1String("GIF")) {
        height += 120;
    }
    if (message->replyToId())
        height += 28;
    return height;
}

}  // namespace quillo
