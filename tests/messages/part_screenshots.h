#pragma once

// Renders of painted parts for the test artifacts: each part on a card of
// the theme's page colour, saved under test-screenshots/messages.
#include "lib/app/theme/app_theme.h"
#include "lib/messages/views/painted_part.h"
#include "tests/support/screen_support.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace quillo::testing {

inline QString partScreenshotFolder()
{
    const QString folder = screenshotFolder() + QStringLiteral("/messages");
    QDir().mkpath(folder);
    return folder;
}

// Each entry painted at its width, one under the other, on the page colour.
struct PartShot {
    PaintedPart* part;
    int width;
    QColor backdrop;  // the bubble's fill behind it; invalid: none
};

inline void savePartScreenshot(const QString& name, Brightness brightness, const std::vector<PartShot>& shots)
{
    const int margin = 16;
    int height = margin;
    int width = 0;
    for (const PartShot& shot : shots) {
        height += shot.part->measure(shot.width).height() + 2 * 8 + margin;
        width = std::max(width, shot.width + 2 * 12);
    }
    QImage image(std::max(width + 2 * margin, 320), height, QImage::Format_ARGB32_Premultiplied);
    image.fill(appThemeColors(brightness).pageBackground);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    int y = margin;
    for (const PartShot& shot : shots) {
        const QSize size = shot.part->measure(shot.width);
        if (shot.backdrop.isValid()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(shot.backdrop);
            painter.drawRoundedRect(QRect(margin, y, size.width() + 24, size.height() + 16), 16, 16);
        }
        shot.part->paint(painter, QPoint(margin + 12, y + 8), shot.width);
        y += size.height() + 16 + margin;
    }
    painter.end();
    EXPECT_TRUE(image.save(partScreenshotFolder() + u'/' + name + QStringLiteral(".png")));
}

}  // namespace quillo::testing
