#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/models/chat_session_records.h"
#include "lib/wallet/gift_records.h"

#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class WalletStore;

// The gift amount form for one recipient: the amount as typed (separators
// included) and the note, trimmed. It follows every change of the wallet
// store, so "not enough points" comes and goes with the balance. The
// locator's factory takes the GiftTarget.
class GiftPointsViewModel : public ViewModelBase {
    Q_OBJECT

public:
    // Starts a refresh of the store, not awaited.
    GiftPointsViewModel(std::shared_ptr<WalletStore> store, GiftTarget target);
    ~GiftPointsViewModel() override;

    const GiftTarget& target() const { return target_; }
    const QString& amountText() const { return amountText_; }
    const QString& note() const { return note_; }

    void setAmountText(const QString& text);
    void setNote(const QString& text);

    // The typed amount without its "," separators: all digits and above 0.
    std::optional<qint64> amount() const;
    // The store's balance, 0 while it holds no summary.
    qint64 balance() const;
    // Insufficient while the amount is above the balance.
    std::optional<TransferIssue> issue() const;
    bool canSubmit() const;
    // None when the form cannot be submitted; else the store's gift. The
    // store's failures reach the caller.
    QCoro::Task<std::optional<GiftPointsResult>> submit();

    // Stops following the store and drops the listeners.
    void dispose() override;

private:
    std::shared_ptr<WalletStore> store_;
    GiftTarget target_;
    QString amountText_;
    QString note_;
};

}  // namespace quillo
