#pragma once

#include "lib/app/app_localizations.h"

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

namespace quillo {

// The texts of the daily teen-mode popup, shared by its dialog and its
// in-place overlay.
struct TeenModeIntroTexts {
    QString title;
    QString message;
    QString confirm;
    QString cancel;
    static TeenModeIntroTexts of(const AppLocalizations& texts);
};

// The daily popup drawn in place over the lock screen: a dimmed layer with
// the popup's card. A click on the dimmed layer or "Got it" asks to close;
// "Open teen mode" asks for the lock screen's password entry.
class TeenModeIntroOverlay : public QWidget {
    Q_OBJECT
public:
    explicit TeenModeIntroOverlay(QWidget* parent = nullptr);

    QFrame* card() const { return card_; }
    QPushButton* gotItButton() const { return gotIt_; }
    QPushButton* openButton() const { return open_; }

signals:
    void closeRequested();
    void openRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void restyle();
    void placeCard();

    QFrame* card_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* gotIt_ = nullptr;
    QPushButton* open_ = nullptr;
};

}  // namespace quillo
