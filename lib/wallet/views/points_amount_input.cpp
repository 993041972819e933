/*
 * Reformats the amount on each user edit: the formatter gets the last text from shown_ and the
 * edited text with its caret, and its result is displayed, remembered and emitted.
 */
#include "lib/wallet/views/points_amount_input.h"

#include "lib/app/thousands_separator_formatter.h"
#include "lib/app/widgets/components/component_theme.h"

namespace quillo {

PointsAmountInput::PointsAmountInput(const QString& objectName, QWidget* parent) : QLineEdit(parent)
{
    setObjectName(objectName);
    setPlaceholderText(QStringLiteral("0"));
    setFont(appFont(16));
    connect(this, &QLineEdit::textEdited, this, &PointsAmountInput::reformat);
}

void PointsAmountInput::reformat(const QString& edited)
{
    const TextEditingValue before{shown_, static_cast<int>(shown_.size())};
    const TextEditingValue after{edited, cursorPosition()};
    const TextEditingValue formatted = ThousandsSeparatorFormatter().formatEditUpdate(before, after);
    // setText does not emit textEdited, so this cannot re-enter reformat.
    if (formatted.text != edited)
        setText(formatted.text);
    // Set after setText, which moves the caret itself.
    setCursorPosition(formatted.cursor);
    shown_ = formatted.text;
    emit amountEdited(formatted.text);
}

}  // namespace quillo
