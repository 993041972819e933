#pragma once

#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

#include <memory>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace quillo {

class ActivitySpinner;
class MyQrCardViewModel;
class QrCardView;
class UserAvatar;

// The signed-in user's friend QR card over its view model, in one of three
// views: the spinner while the profile loads, the error view with "Retry",
// else the card (avatar, name, "@" handle, the code, the caption and "Save
// image", which writes the card as a PNG through the gallery channel).
class MyQrCard : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kGalleryChannel = "com.vesk.chat/gallery";

    explicit MyQrCard(std::shared_ptr<MyQrCardViewModel> viewModel, QWidget* parent = nullptr);
    ~MyQrCard() override;

    // "Save image": at most one save at a time, none without a card.
    QCoro::Task<void> save();
    bool saveRunning() const { return saveRunning_; }
    bool savingShown() const { return savingShown_; }
    // The card as the save renders it.
    QWidget* captureLayer() const { return card_; }

private:
    void rebuild();
    void buildCard();
    void retranslate();
    void refreshSaveButton();

    std::shared_ptr<MyQrCardViewModel> viewModel_;
    QStackedLayout* views_ = nullptr;
    QWidget* loadingView_ = nullptr;
    QWidget* errorView_ = nullptr;
    QLabel* loadingText_ = nullptr;
    QLabel* errorText_ = nullptr;
    QPushButton* retry_ = nullptr;
    QPointer<QWidget> card_;
    UserAvatar* avatar_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* handle_ = nullptr;
    QWidget* codeBox_ = nullptr;
    QrCardView* code_ = nullptr;
    QLabel* caption_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    ActivitySpinner* saveSpinner_ = nullptr;
    QLabel* saveIcon_ = nullptr;
    QLabel* saveText_ = nullptr;
    bool saveRunning_ = false;
    bool savingShown_ = false;
};

}  // namespace quillo
