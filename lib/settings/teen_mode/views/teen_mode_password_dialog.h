#pragma once

#include "lib/app/app_localizations.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace quillo {

class ActivitySpinner;
class TeenModeService;

// The four-digit password panel: turn teen mode on with a new password
// (entered twice), turn it off, or unlock it for the rest of today inside the
// lock screen. It has no text field, only its keypad; on the desktop the
// keyboard's digit keys and Backspace press the same keys. The fourth digit
// submits.
class TeenModePasswordDialog : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Set, TurnOff, Unlock };

    // What a failed request shows; none where the HTTP pipeline has already
    // shown the server's refusal.
    struct ErrorText {
        QString title;
        QString message;
    };

    explicit TeenModePasswordDialog(Mode mode, QWidget* parent = nullptr);

    Mode mode() const { return mode_; }
    const QString& entered() const { return entered_; }
    bool confirming() const { return confirming_; }
    bool busy() const { return busy_; }
    const std::optional<QString>& alertTitle() const { return alertTitle_; }
    const std::optional<QString>& alertMessage() const { return alertMessage_; }

    // Ignored while busy or with four digits; the fourth submits.
    void enterDigit(const QString& digit);
    void deleteDigit();
    // Runs the step of the mode for a full entry; what it starts ends on its own.
    void submit(const QString& pin);
    // Unlock mode: the in-place alert; else the information dialog, until closed.
    QCoro::Task<void> showError(QString title, QString message);

    static std::optional<ErrorText> errorTextFor(Mode mode, std::exception_ptr failure, const AppLocalizations& texts);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static QCoro::Task<void> runSubmit(QPointer<TeenModePasswordDialog> self, QString pin);
    void refresh();
    void restyle();
    void clearAlert();
    void placeAlert();
    void closePage();

    Mode mode_;
    std::shared_ptr<TeenModeService> service_;
    QString entered_;
    std::optional<QString> firstEntry_;
    bool confirming_ = false;
    bool busy_ = false;
    std::optional<QString> alertTitle_;
    std::optional<QString> alertMessage_;

    QWidget* content_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* description_ = nullptr;
    QList<QWidget*> boxes_;
    ActivitySpinner* progress_ = nullptr;
    QList<QPushButton*> keys_;
    QWidget* alert_ = nullptr;
    QWidget* alertCard_ = nullptr;
    QLabel* alertTitleLabel_ = nullptr;
    QLabel* alertMessageLabel_ = nullptr;
    QPushButton* alertOk_ = nullptr;
};

}  // namespace quillo
