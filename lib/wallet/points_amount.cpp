#include "lib/wallet/points_amount.h"

namespace quillo {

QString formatPointsAmount(qint64 amount)
{
    const bool negative = amount < 0;
    // The magnitude as unsigned, so that the smallest 64-bit amount has one too.
    const quint64 magnitude = negative ? quint64(0) - quint64(amount) : quint64(amount);
    const QString digits = QString::number(magnitude);
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped.append(QLatin1Char(','));
        grouped.append(digits[i]);
    }
    return negative ? QLatin1Char('-') + grouped : grouped;
}

}  // namespace quillo
