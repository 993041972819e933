#pragma once

class QLineEdit;

namespace quillo {

// Empties a text field as a clear button does: no text, the cursor at 0 with
// nothing selected, and without calling the field's change handler (its
// signals are blocked meanwhile), so the caller resets its own state.
void clearTextField(QLineEdit* field);

}  // namespace quillo
