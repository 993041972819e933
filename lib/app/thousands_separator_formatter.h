#pragma once

#include <QString>

namespace quillo {

// An input field's text with its caret (a collapsed selection at an offset).
struct TextEditingValue {
    QString text;
    int cursor = 0;
    bool operator==(const TextEditingValue&) const = default;
};

// Groups the digits of a points amount while it is typed: only digits stay,
// leading zeros go (a lone zero stays), "," between groups of three, the
// caret at the end.
class ThousandsSeparatorFormatter {
public:
    TextEditingValue formatEditUpdate(const TextEditingValue& oldValue, const TextEditingValue& newValue) const;
    static QString format(const QString& text);
};

}  // namespace quillo
