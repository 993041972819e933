/*
 * Rebuilds the whole text on each edit, so separators already typed or pasted are dropped and
 * placed anew.
 */
#include "lib/app/thousands_separator_formatter.h"

namespace quillo {

QString ThousandsSeparatorFormatter::format(const QString& text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    // Stopping before the last digit turns "000" into "0"; with no digits the limit is -1 and the
    // result stays empty.
    qsizetype firstNonZero = 0;
    while (firstNonZero < digits.size() - 1 && digits.at(firstNonZero) == u'0')
        ++firstNonZero;
    digits = digits.mid(firstNonZero);
    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come: "1234567" gets commas with 6 and 3 left, giving
        // "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped.append(u',');
        grouped.append(digits.at(i));
    }
    return grouped;
}

TextEditingValue ThousandsSeparatorFormatter::formatEditUpdate(const TextEditingValue& /*oldValue*/,
                                                               const TextEditingValue& newValue) const
{
    const QString text = format(newValue.text);
    return TextEditingValue{text, static_cast<int>(text.size())};
}

}  // namespace quillo
