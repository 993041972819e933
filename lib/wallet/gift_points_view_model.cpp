/*
 * Backs the form that gifts points to one recipient, checking the typed amount against the wallet
 * store's balance before anything is sent. The constructor forwards the store's changes to this
 * model's listeners and starts a refresh. The amount, the issue and the permission to submit are
 * worked out anew on each call, so there is no stored verdict to keep in step.
 */
#include "lib/wallet/gift_points_view_model.h"

#include "lib/base/detached_task.h"
#include "lib/wallet/send_red_packet_rules.h"
#include "lib/wallet/wallet_store.h"

namespace quillo {

namespace {

const QString kTag = QStringLiteral("GiftPointsViewModel");

// The store is taken by value, so the coroutine holds it until the gift is answered, even when the
// view model is gone by then.
QCoro::Task<std::optional<GiftPointsResult>> giftThrough(std::shared_ptr<WalletStore> store, GiftPointsRequest request)
{
    auto gifting = store->giftPoints(std::move(request));
    const GiftPointsResult result = co_await std::move(gifting);
    const std::optional<GiftPointsResult> answer = result;
    co_return answer;
}

QCoro::Task<std::optional<GiftPointsResult>> nothingToSubmit()
{
    co_return std::nullopt;
}

}  // namespace

GiftPointsViewModel::GiftPointsViewModel(std::shared_ptr<WalletStore> store, GiftTarget target)
    : store_(std::move(store)), target_(std::move(target))
{
    connect(store_.get(), &ViewModelBase::changed, this, &ViewModelBase::notifyIfActive);
    startDetached(store_->refresh(), kTag, QStringLiteral("refresh"));
}

GiftPointsViewModel::~GiftPointsViewModel() = default;

void GiftPointsViewModel::setAmountText(const QString& text)
{
    amountText_ = text;
    notifyIfActive();
}

void GiftPointsViewModel::setNote(const QString& text)
{
    note_ = text.trimmed();
    notifyIfActive();
}

std::optional<qint64> GiftPointsViewModel::amount() const
{
    return parsePointsAmount(amountText_);
}

qint64 GiftPointsViewModel::balance() const
{
    // With no summary the balance is 0, so a valid amount reads as insufficient until the store
    // has one.
    return store_->summary() ? store_->summary()->balance : 0;
}

std::optional<TransferIssue> GiftPointsViewModel::issue() const
{
    const std::optional<qint64> value = amount();
    if (value && balance() < *value)
        return TransferIssue::insufficient;
    return std::nullopt;
}

bool GiftPointsViewModel::canSubmit() const
{
    return amount().has_value() && !issue();
}

QCoro::Task<std::optional<GiftPointsResult>> GiftPointsViewModel::submit()
{
    // Checked first because the amount is dereferenced below; canSubmit has proved that it parses.
    if (!canSubmit())
        return nothingToSubmit();
    return giftThrough(store_, giftPointsRequestFor(target_, *amount(), note_));
}

void GiftPointsViewModel::dispose()
{
    if (store_)
        disconnect(store_.get(), nullptr, this, nullptr);
    ViewModelBase::dispose();
}

}  // namespace quillo
