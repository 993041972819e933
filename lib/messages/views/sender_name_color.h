#pragma once

#include <QColor>
#include <QString>

namespace quillo {

// The colour of a sender's name (and of a quoted sender's label): the slot of
// senderColorIndex in a fixed five-colour table, lighter in the dark theme.
QColor senderNameColor(const QString& name, bool dark);

}  // namespace quillo
