#pragma once

#include "lib/app/app_localizations.h"
#include "lib/models/chat_session_records.h"
#include "lib/wallet/gift_records.h"

#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;

namespace quillo {

class AppBackButton;
class GiftPointsViewModel;
class PointsAmountInput;
class WalletPrimaryButton;

// The gift amount page at "/wallet/transfer/amount" for the GiftTarget of
// the route: the recipient (and the group when in one), the card with the
// amount, "Not enough points" while it is above the balance, the note of at
// most 100 characters, the send button and the closing note. It takes its
// view model from the locator for the target and disposes it when it goes.
class GiftPointsPage : public QWidget {
    Q_OBJECT

public:
    static constexpr int kNoteLimit = 100;

    explicit GiftPointsPage(GiftTarget target, QWidget* parent = nullptr);
    ~GiftPointsPage() override;

    GiftPointsViewModel& viewModel() const { return *viewModel_; }
    AppBackButton* frame() const { return frame_; }
    QLabel* recipientLabel() const { return recipient_; }
    // Null unless the target has a group.
    QLabel* groupLine() const { return groupLine_; }
    PointsAmountInput* amountInput() const { return amountInput_; }
    QLabel* issueLine() const { return issue_; }
    QLineEdit* noteInput() const { return noteInput_; }
    WalletPrimaryButton* sendButton() const { return sendButton_; }
    QLabel* closingNote() const { return closingNote_; }
    bool isSending() const { return sending_; }

    // One send at a time, only while the form can be sent. A success closes
    // the pages the request names and opens the sent page; a failure toasts.
    void send();

private:
    static QCoro::Task<void> runSend(QPointer<GiftPointsPage> page,
                                     QCoro::Task<std::optional<GiftPointsResult>> sending);
    void refresh();

    std::shared_ptr<GiftPointsViewModel> viewModel_;
    AppBackButton* frame_ = nullptr;
    QLabel* recipient_ = nullptr;
    QLabel* groupLine_ = nullptr;
    PointsAmountInput* amountInput_ = nullptr;
    QLabel* issue_ = nullptr;
    QLineEdit* noteInput_ = nullptr;
    WalletPrimaryButton* sendButton_ = nullptr;
    QLabel* closingNote_ = nullptr;
    bool sending_ = false;
};

// The toast of a failed gift: the override for 403 and for 400 or 404, else
// the error's own text, else the fallback; none when the transport has
// already shown the error's message.
std::optional<QString> giftFailureText(const AppLocalizations& texts, std::exception_ptr failure);

// The navigation of a successful gift: go to the sent page when nothing is to
// close, else pop that many pages (each only when the router can pop) and
// push the sent page.
void showGiftSent(int pagesToClose);

}  // namespace quillo
