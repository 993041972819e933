#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace quillo {

class ActivitySpinner;

// The full-width accent button of the sign-in screens. Without an action it
// is disabled and dimmed, except while busy: then a progress ring takes the
// label's place on the full accent background.
class AuthPrimaryButton : public QAbstractButton {
    Q_OBJECT

public:
    AuthPrimaryButton(const QString& label, std::function<void()> action, bool busy = false, QWidget* parent = nullptr);

    // None disables the button.
    void setAction(std::function<void()> action);
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    void setLabel(const QString& label);
    ActivitySpinner* spinner() const { return spinner_; }

    QSize sizeHint() const override;

    static constexpr int kHeight = 52;
    static constexpr int kRadius = 14;
    static constexpr double kDimmedOpacity = 0.45;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<void()> action_;
    ActivitySpinner* spinner_;
    bool busy_ = false;
};

// A centred row: the question in the secondary colour and the action as a
// bold accent text button.
class AuthFooterPrompt : public QWidget {
    Q_OBJECT

public:
    AuthFooterPrompt(const QString& question, const QString& actionLabel, std::function<void()> action,
                     QWidget* parent = nullptr);

    void setTexts(const QString& question, const QString& actionLabel);
    QPushButton* actionButton() const { return action_; }

private:
    void applyColors();

    QLabel* question_;
    QPushButton* action_;
};

}  // namespace quillo
