#pragma once

#include <QLineEdit>
#include <QString>

namespace quillo {

// A points amount field: every edit goes through the thousands separator
// formatter (digits only, no leading zeros, "," between groups of three,
// the caret at the end), so it can hold nothing but digits and separators.
// amountEdited carries the formatted text after each edit by the user.
class PointsAmountInput : public QLineEdit {
    Q_OBJECT

public:
    explicit PointsAmountInput(const QString& objectName, QWidget* parent = nullptr);

signals:
    void amountEdited(const QString& text);

private:
    void reformat(const QString& edited);

    QString shown_;
};

}  // namespace quillo
