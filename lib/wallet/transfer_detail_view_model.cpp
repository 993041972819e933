/*
 * Keeps one point gift current for its page: it starts from what the chat message carried, then
 * takes the repository's answers to loads, claims and returns. A socket event for this gift
 * triggers a reload; its payload is used for nothing but the id. The public methods check their
 * guards and hand over to static coroutines that hold the view model by QPointer, since it may be
 * destroyed while a request runs. Results are written to the fields first and notifyIfActive()
 * comes after, so listeners read a settled state.
 */
#include "lib/wallet/transfer_detail_view_model.h"

#include "lib/app/app_localizations.h"
#include "lib/base/detached_task.h"
#include "lib/models/json_reader.h"
#include "lib/transport/socket/socket_service.h"
#include "lib/wallet/wallet_exception.h"
#include "lib/wallet/wallet_repository.h"

#include <exception>

namespace quillo {

namespace {

const QString kTag = QStringLiteral("[TransferDetailViewModel]");

// A finished task for the guards of reload() and respond(), which are plain functions and still
// owe their caller something to await.
QCoro::Task<void> nothingToDo()
{
    co_return;
}

}  // namespace

PointsTransfer transferFromMessage(const ChatMessage& message)
{
    const QJsonObject metadata = message->metadata().value_or(QJsonObject());
    const JsonReader r(metadata, QStringLiteral("TransferMessage"));
    PointsTransfer transfer;
    transfer.id = r.textForm(QStringLiteral("transferId")).value_or(QString());
    transfer.reference = r.textForm(QStringLiteral("reference")).value_or(QString());
    transfer.status = transferStatusFromText(r.textForm(QStringLiteral("status")));
    transfer.amount = r.integer(QStringLiteral("amount")).value_or(0);
    r.textForm(QStringLiteral("currency"));
    std::optional<QString> note = r.textForm(QStringLiteral("note"));
    // The message text stands in only when the metadata gives no note.
    transfer.note = note ? note : std::optional<QString>(message->content);
    if (message->senderDeleted)
        transfer.sender.displayName = currentAppTexts().pick("已注销用户", "Deleted account");
    else
        transfer.sender.displayName = message->senderName.value_or(QString());
    if (const auto recipient = r.nestedObject(QStringLiteral("recipient")))
        transfer.recipient.displayName =
            jsonTextForm(recipient->value(QStringLiteral("displayName"))).value_or(QString());
    transfer.createdAt = message->createdAt;
    return transfer;
}

TransferDetailViewModel::TransferDetailViewModel(std::shared_ptr<WalletRepository> repository,
                                                 std::shared_ptr<SocketService> socket, PointsTransfer transfer)
    : repository_(std::move(repository)), transfer_(std::move(transfer))
{
    if (socket && !transfer_.id.isEmpty()) {
        subscription_ = socket->listen(&SocketService::transferUpdatedStream, this,
                                       [this](const QJsonObject& payload) { onTransferUpdated(payload); });
    }
}

TransferDetailViewModel::~TransferDetailViewModel()
{
    QObject::disconnect(subscription_);
}

void TransferDetailViewModel::onTransferUpdated(const QJsonObject& payload)
{
    // An event without a transferId gives none here, which differs from the id and is ignored.
    if (isDisposed() || jsonTextForm(payload.value(QStringLiteral("transferId"))) != transfer_.id)
        return;
    startDetached(reload(), kTag, QStringLiteral("Reload after transfer:updated"));
}

QCoro::Task<void> TransferDetailViewModel::reload()
{
    if (transfer_.id.isEmpty())
        return nothingToDo();
    return runReload(QPointer<TransferDetailViewModel>(this));
}

QCoro::Task<void> TransferDetailViewModel::runReload(QPointer<TransferDetailViewModel> self)
{
    // A QCoro task runs at once up to its first suspension, so self is still set here. The
    // repository and id are copied out because self may be gone after the wait.
    const std::shared_ptr<WalletRepository> repository = self->repository_;
    const QString id = self->transfer_.id;
    std::optional<PointsTransfer> answer;
    std::optional<ApiError> failure;
    try {
        auto fetch = repository->fetchTransfer(id);
        answer = co_await std::move(fetch);
    } catch (const WalletException& error) {
        failure = error.error();
    }
    // After the wait the page may have closed, so self is tested before it is touched.
    if (!self || self->isDisposed())
        co_return;
    if (answer) {
        self->transfer_ = std::move(*answer);
        self->loadFailed_ = false;
        self->loadError_.reset();
    } else {
        self->loadFailed_ = true;
        self->loadError_ = std::move(failure);
    }
    self->notifyIfActive();
}

QCoro::Task<void> TransferDetailViewModel::respond(TransferAction action)
{
    if (busy_ || transfer_.status != TransferStatus::pending || isDisposed())
        return nothingToDo();
    return runRespond(QPointer<TransferDetailViewModel>(this), action);
}

QCoro::Task<void> TransferDetailViewModel::accept()
{
    return respond(&WalletRepository::acceptTransfer);
}

QCoro::Task<void> TransferDetailViewModel::decline()
{
    return respond(&WalletRepository::declineTransfer);
}

QCoro::Task<void> TransferDetailViewModel::runRespond(QPointer<TransferDetailViewModel> self, TransferAction action)
{
    // Set before the wait, so a second respond() is turned away by its guard as soon as the first
    // has started.
    self->busy_ = true;
    self->actionFailed_ = false;
    self->actionError_.reset();
    self->expired_ = false;
    self->notifyIfActive();
    const std::shared_ptr<WalletRepository> repository = self->repository_;
    const QString id = self->transfer_.id;
    std::optional<TransferClaimResult> answer;
    std::optional<ApiError> failure;
    std::exception_ptr unhandled;
    try {
        auto call = ((*repository).*action)(id);
        answer = co_await std::move(call);
    } catch (const WalletException& error) {
        failure = error.error();
    } catch (...) {
        // Held back rather than thrown from here, because busy_ has to be cleared first.
        unhandled = std::current_exception();
    }
    if (!self)
        co_return;
    if (answer) {
        self->transfer_ = std::move(answer->transfer);
        // An expired claim still brings a gift record, which replaces the shown one.
        self->expired_ = answer->outcome == TransferOutcome::expired;
    } else if (failure) {
        self->actionFailed_ = true;
        self->actionError_ = std::move(failure);
    }
    // Cleared on every path, a malformed answer included, so that the
    // actions work again.
    self->busy_ = false;
    self->notifyIfActive();
    if (unhandled)
        std::rethrow_exception(unhandled);
}

void TransferDetailViewModel::dispose()
{
    QObject::disconnect(subscription_);
    // The emptied handle makes subscribed() false and leaves the destructor's disconnect nothing
    // to do.
    subscription_ = {};
    ViewModelBase::dispose();
}

}  // namespace quillo
