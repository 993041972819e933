#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace quillo {

// The router's error page for unknown locations and dead links.
class PageNotFoundView : public QWidget {
    Q_OBJECT
public:
    explicit PageNotFoundView(QWidget* parent = nullptr);

private:
    void retranslate();
    void restyle();

    QLabel* title_;
    QLabel* message_;
    QPushButton* home_;
};

}  // namespace quillo
