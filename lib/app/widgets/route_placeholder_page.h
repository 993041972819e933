#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace quillo {

// Stands in for a page that another part of the app builds: it names the
// route and the location, and offers a way back when there is one.
class RoutePlaceholderPage : public QWidget {
    Q_OBJECT
public:
    RoutePlaceholderPage(const QString& routeName, const QString& location, QWidget* parent = nullptr);

    QString routeName() const { return routeName_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void retranslate();

    QString routeName_;
    QLabel* title_;
    QLabel* detail_;
    QPushButton* back_;
};

}  // namespace quillo
