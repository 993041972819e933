/*
 * Empties a line edit silently; a null field is ignored.
 */
#include "lib/app/widgets/clear_text_field.h"

#include <QLineEdit>
#include <QSignalBlocker>

namespace quillo {

void clearTextField(QLineEdit* field)
{
    if (!field)
        return;
    // Must precede clear(), which would otherwise emit textChanged.
    const QSignalBlocker blocker(field);
    field->clear();
    field->setCursorPosition(0);
    field->deselect();
}

}  // namespace quillo
