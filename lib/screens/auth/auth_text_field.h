#pragma once

#include "lib/session/country_options.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace quillo {

// What kind of text a field asks the input method for.
enum class AuthKeyboard { Text, Phone, Number };

// The filled one-line field of the sign-in screens: a prefix before the
// text, an optional suffix button after it, bullets when obscured, and an
// accent outline only while it has the focus. The line edit is its text
// controller.
class AuthTextField : public QWidget {
    Q_OBJECT

public:
    AuthTextField(const QString& hint, QWidget* prefix, QAbstractButton* suffix = nullptr, bool obscured = false,
                  AuthKeyboard keyboard = AuthKeyboard::Text, QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return edit_; }
    QString text() const { return edit_->text(); }
    void setHint(const QString& hint) { edit_->setPlaceholderText(hint); }
    void setObscured(bool obscured);
    bool isObscured() const { return edit_->echoMode() == QLineEdit::Password; }
    AuthKeyboard keyboard() const { return keyboard_; }
    // The outline shows while the text has the focus, in the error colour
    // while an error is marked.
    bool isOutlined() const { return edit_->hasFocus() || error_; }
    void setErrorMarked(bool marked);
    bool isErrorMarked() const { return error_; }

    static constexpr int kHeight = 52;
    static constexpr int kRadius = 14;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void applyColors();

    QLineEdit* edit_;
    AuthKeyboard keyboard_;
    bool error_ = false;
};

// The phone number field: "Enter phone number" / "请输入手机号", the phone
// keyboard, with the caller's country prefix.
class PhoneNumberField : public AuthTextField {
    Q_OBJECT

public:
    explicit PhoneNumberField(QWidget* countryPrefix, QWidget* parent = nullptr);
};

// A password field: a lock before the text and an eye button after it (open
// while obscured, crossed out while visible) that calls the toggle.
class PasswordField : public AuthTextField {
    Q_OBJECT

public:
    PasswordField(const QString& hint, bool obscured, std::function<void()> toggle, QWidget* parent = nullptr);

    QAbstractButton* eyeButton() const { return eye_; }

private:
    QAbstractButton* eye_;
};

// The country's dial code in bold, a down arrow and a thin divider; a click
// calls the action (the country picker).
class CountryCodeButton : public QAbstractButton {
    Q_OBJECT

public:
    CountryCodeButton(CountryOption country, std::function<void()> action, QWidget* parent = nullptr);

    const CountryOption& country() const { return country_; }
    void setCountry(const CountryOption& country);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CountryOption country_;
};

}  // namespace quillo
