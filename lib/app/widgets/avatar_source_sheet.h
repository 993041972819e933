#pragma once

#include <QString>
#include <qcorotask.h>

#include <optional>

class QWidget;

namespace quillo {

// The choice of the "Change photo" sheet, in the order the sheet lists it.
enum class AvatarPickOption { camera, gallery, remove };

// "camera", "gallery" or "remove".
QString avatarPickOptionName(AvatarPickOption option);
// "AvatarPickOption." and the name.
QString toString(AvatarPickOption option);

// The "Change photo" sheet over the window of `context`: a camera row, a
// library row and, with `showRemove`, a row that removes the current photo,
// then "Cancel". Completes with the chosen row's option, none on "Cancel" or
// when the sheet is dismissed. The new group page and the profile screen
// share it.
QCoro::Task<std::optional<AvatarPickOption>> showAvatarSourceSheet(QWidget* context, bool showRemove = false);

}  // namespace quillo
