#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/models/chat_message.h"
#include "lib/transport/api/wallet_records.h"
#include "lib/transport/http/api_error.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class SocketService;
class WalletRepository;

// The gift a transfer message carries, shown before the server answers: the
// metadata (an empty object when none), the note else the message's text,
// the sender's name or "Deleted account". A non-number `amount` fails
// (JsonFormatError).
PointsTransfer transferFromMessage(const ChatMessage& message);

// A claim or a return, given the gift id.
using TransferAction = QCoro::Task<TransferClaimResult> (WalletRepository::*)(QString);

// One point gift as its claim page shows it, kept live by
// "transfer:updated". The constructor subscribes only when the gift has an
// id and does not load. `busy` keeps a second action from starting; reload
// is not guarded (the last answer decides the gift shown).
class TransferDetailViewModel : public ViewModelBase {
    Q_OBJECT

public:
    TransferDetailViewModel(std::shared_ptr<WalletRepository> repository, std::shared_ptr<SocketService> socket,
                            PointsTransfer transfer);
    ~TransferDetailViewModel() override;

    const PointsTransfer& transfer() const { return transfer_; }
    bool busy() const { return busy_; }
    bool loadFailed() const { return loadFailed_; }
    bool actionFailed() const { return actionFailed_; }
    bool expired() const { return expired_; }
    bool subscribed() const { return static_cast<bool>(subscription_); }
    const std::optional<ApiError>& loadError() const { return loadError_; }
    const std::optional<ApiError>& actionError() const { return actionError_; }

    // Fetches the gift again; nothing for a gift without id. A wallet error
    // sets loadFailed/loadError and keeps the gift shown.
    QCoro::Task<void> reload();
    // Nothing while busy or once the gift is not pending. A wallet error sets
    // actionFailed/actionError and keeps the gift. Any other failure (a
    // malformed answer) clears busy, notifies and is passed on, so the
    // actions work again.
    QCoro::Task<void> respond(TransferAction action);
    QCoro::Task<void> accept();
    QCoro::Task<void> decline();

    // Stops following "transfer:updated", then the base dispose.
    void dispose() override;

private:
    static QCoro::Task<void> runReload(QPointer<TransferDetailViewModel> self);
    static QCoro::Task<void> runRespond(QPointer<TransferDetailViewModel> self, TransferAction action);
    void onTransferUpdated(const QJsonObject& payload);

    std::shared_ptr<WalletRepository> repository_;
    QMetaObject::Connection subscription_;
    PointsTransfer transfer_;
    bool busy_ = false;
    bool loadFailed_ = false;
    bool actionFailed_ = false;
    bool expired_ = false;
    std::optional<ApiError> loadError_;
    std::optional<ApiError> actionError_;
};

}  // namespace quillo
