#pragma once

#include "lib/contacts/remark_name_view_model.h"

#include <QWidget>

#include <memory>

class QAbstractButton;
class QAction;
class QLabel;
class QLineEdit;

namespace quillo {

class ActivitySpinner;

// The remark name page, "Set remark name": one field of at most 50
// characters as users count them (an emoji is never split), which takes the
// focus when the page opens, a clear icon while it holds text, and Save in
// the top bar (a ring while saving). It answers the RemarkUpdateResult once
// saved and nothing when left by the back arrow; it does not follow friend
// events. Log tag "[RemarkNamePage]".
class RemarkNamePage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxCharacters = 50;

    explicit RemarkNamePage(RemarkNameArgs args, QWidget* parent = nullptr);
    ~RemarkNamePage() override;

    const std::shared_ptr<RemarkNameViewModel>& viewModel() const { return viewModel_; }
    QAbstractButton* backButton() const { return back_; }
    QAbstractButton* saveButton() const { return save_; }
    ActivitySpinner* saveSpinner() const { return spinner_; }
    QLineEdit* field() const { return field_; }
    QAction* clearAction() const { return clear_; }
    QLabel* noteLabel() const { return note_; }

    // The Save button's action: the result closes the page; a failure toasts
    // and keeps the page with its text.
    QCoro::Task<void> save();
    // The clear icon's action: an empty field, which a save sends as no
    // remark.
    void clearInput();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onTextChanged(const QString& text);
    void refresh();

    std::shared_ptr<RemarkNameViewModel> viewModel_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool focused_ = false;
    QAbstractButton* back_ = nullptr;
    QAbstractButton* save_ = nullptr;
    ActivitySpinner* spinner_ = nullptr;
    QLineEdit* field_ = nullptr;
    QAction* clear_ = nullptr;
    QLabel* note_ = nullptr;
};

}  // namespace quillo
