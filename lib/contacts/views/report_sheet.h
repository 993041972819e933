#pragma once

#include "lib/contacts/reports.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quillo {

class ReportReasonMenu;

// The reason field of the report sheet: 52 high, corners of 14, the chosen
// reason's label or the hint, a chevron, and while its menu is open a
// 1.5 px border in the accent blue. Exposed as a button named "Reason" whose
// description is the shown text.
class ReportReasonField : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 52;
    explicit ReportReasonField(QWidget* parent = nullptr);
    void setShown(const QString& text, bool placeholder, bool open);
    bool isOpen() const { return open_; }
    bool showsPlaceholder() const { return placeholder_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool placeholder_ = true;
    bool open_ = false;
};

// The report sheet's content: the header with the drag handle, the title
// and the close button; the reason field with its anchored menu; the details
// field with its counter; and "Submit", enabled only with a reason. Back or
// Escape closes an open menu before the sheet. It reports; the overlay that
// shows it closes (showReportSheet).
class ReportSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxHeight = 372;
    static constexpr int kCornerRadius = 20;

    explicit ReportSheet(QString title, QWidget* parent = nullptr);
    ~ReportSheet() override;

    std::optional<ReportReason> selectedReason() const { return reason_; }
    bool menuOpen() const { return menu_ != nullptr; }
    void openMenu();
    void closeMenu();
    void selectReason(ReportReason reason);
    // The back action: closes an open menu (true), else asks to close.
    bool handleBack();

    ReportReasonField* reasonField() const { return field_; }
    QPlainTextEdit* detailsField() const { return details_; }
    QLabel* counter() const { return counter_; }
    QPushButton* submitButton() const { return submit_; }
    QAbstractButton* closeButton() const { return close_; }
    // The open menu, else null.
    QWidget* menu() const;

signals:
    void submitted(const ReportSheetResult& result);
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onDetailsChanged();
    void retranslate();
    void restyle();
    void refresh();
    void placeMenu();

    QString title_;
    QLabel* titleLabel_;
    QAbstractButton* close_;
    QLabel* reasonLabel_;
    ReportReasonField* field_;
    QLabel* detailsLabel_;
    QPlainTextEdit* details_;
    QLabel* counter_;
    QPushButton* submit_;
    std::optional<ReportReason> reason_;
    QPointer<QWidget> menu_;  // a ReportReasonMenu
    QString lastDetails_;
    bool trimming_ = false;
};

// Shows the report sheet over the window of `context`: a bottom sheet at
// most 372 high with corners of 20 over a black barrier (45 %, 60 % in the
// dark theme). Completes with the sheet's result on Submit, or none when it
// was closed (close button, a tap on the barrier, back or Escape).
QCoro::Task<std::optional<ReportSheetResult>> showReportSheet(QWidget* context, QString title);

}  // namespace quillo
