#pragma once

#include <QAbstractButton>

namespace quillo {

// The main button of the wallet pages: full width, 48 high, 12 px corners,
// the primary colour with a bold label; shown faded while disabled (it has
// no action then).
class WalletPrimaryButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kHeight = 48;
    static constexpr int kRadius = 12;

    explicit WalletPrimaryButton(const QString& objectName, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The outlined twin, 48 high, for the second action of a page.
class WalletOutlinedButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit WalletOutlinedButton(const QString& objectName, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quillo
