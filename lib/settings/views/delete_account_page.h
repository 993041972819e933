#pragma once

#include <QCheckBox>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <optional>

class QLabel;
class QPushButton;

namespace quillo {

class ActivitySpinner;
class AppBackButton;
class PasswordField;

// One line of the deletion notice: a small rounded square in the warning
// colour, then the text.
class DeletionNoticeItem : public QWidget {
    Q_OBJECT
public:
    explicit DeletionNoticeItem(QWidget* parent = nullptr);

    void setText(const QString& text);
    QLabel* label() const { return label_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* label_ = nullptr;
};

// The acknowledgement: a 22 x 22 rounded box (the accent with a tick when
// checked, an outline when not) and its text; a click on either flips it. It
// is a check box to assistive technology, named by its text.
class AcknowledgementBox : public QCheckBox {
    Q_OBJECT
public:
    static constexpr int kBox = 22;

    explicit AcknowledgementBox(QWidget* parent = nullptr);

    QRect boxRect() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    QRect textRect(int width) const;
};

// "Delete account": what deletion means, the login password, the
// acknowledgement and the pinned red button, which asks once more, deletes
// the account and signs the app out.
class DeleteAccountPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kButtonHeight = 52;
    static constexpr double kDisabledOpacity = 0.4;

    explicit DeleteAccountPage(QWidget* parent = nullptr);
    ~DeleteAccountPage() override;

    bool obscured() const { return obscured_; }
    bool deleting() const { return deleting_; }
    bool canSubmit() const;
    AppBackButton* frame() const { return frame_; }
    QWidget* noticeCard() const { return notice_; }
    QList<DeletionNoticeItem*> noticeItems() const { return items_; }
    PasswordField* passwordField() const { return password_; }
    QAbstractButton* visibilityButton() const;
    AcknowledgementBox* acknowledgement() const { return acknowledgement_; }
    QPushButton* deleteButton() const { return delete_; }
    ActivitySpinner* spinner() const { return spinner_; }

    // The bottom button: the confirmation, the deletion and the sign-out.
    void submit();

    // The text a failed deletion shows: the 400 and 429 texts over what the
    // server said, else its message, its code's text or the fallback.
    static std::optional<QString> failureText(std::exception_ptr failure, bool chinese);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QCoro::Task<void> runDelete(QPointer<DeleteAccountPage> page, QString languageCode, QString password);
    void setDeleting(bool deleting);
    void refresh();
    void retranslate();
    void restyle();

    bool obscured_ = true;
    bool deleting_ = false;
    AppBackButton* frame_ = nullptr;
    QWidget* notice_ = nullptr;
    QLabel* noticeTitle_ = nullptr;
    QWidget* noticeIcon_ = nullptr;
    QList<DeletionNoticeItem*> items_;
    QLabel* section_ = nullptr;
    QLabel* fieldLabel_ = nullptr;
    PasswordField* password_ = nullptr;
    AcknowledgementBox* acknowledgement_ = nullptr;
    QPushButton* delete_ = nullptr;
    ActivitySpinner* spinner_ = nullptr;
    QWidget* scrollColumn_ = nullptr;
};

}  // namespace quillo
