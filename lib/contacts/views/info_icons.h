#pragma once

#include <QColor>
#include <QIcon>

namespace quillo {

// The line symbols of the info pages' rows and tiles.
enum class InfoIconKind {
    search,
    voiceCall,
    videoCall,
    editRemark,
    notifications,
    pin,
    media,
    groups,
    clearHistory,
    report,
    removeFriend,
    wallpaper,
};

// The symbol drawn in `color` on a transparent square, sharp at the rows'
// 20 px and on screens of twice the density.
QIcon infoIcon(InfoIconKind kind, const QColor& color);

}  // namespace quillo
