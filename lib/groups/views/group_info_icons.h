#pragma once

#include <QColor>
#include <QIcon>

namespace quillo {

// The group info page's own line symbols (the shared info icons have no
// such entries).
enum class GroupInfoIcon { addPeople, checkIn, management, leave, dissolve, edit, members, pinned };

// Drawn in `color` on a transparent square, sharp at 20 px and at twice the density.
QIcon groupInfoIcon(GroupInfoIcon kind, const QColor& color);

}  // namespace quillo
