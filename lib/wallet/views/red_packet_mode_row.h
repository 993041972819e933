#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace quillo {

// The top of the red-packet form: what the chosen mode does and the link
// that switches to the other one.
class RedPacketModeRow : public QWidget {
    Q_OBJECT

public:
    explicit RedPacketModeRow(QWidget* parent = nullptr);

    // The texts of a lucky draw or of an equal split, in the app's language.
    void setLucky(bool lucky);
    QLabel* description() const { return description_; }
    QPushButton* link() const { return link_; }

signals:
    void linkPressed();

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QLabel* description_;
    QPushButton* link_;
};

}  // namespace quillo
