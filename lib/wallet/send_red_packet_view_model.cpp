/*
 * Turns the typed texts of the red-packet form into checked numbers, problems and finally a
 * request for the wallet store. Setters store their value and notify; amount, cost, range check
 * and issue are worked out again on each call from the current texts, count, mode and store
 * balance. canSubmit() rests on issue(), which rests on rangeIssue() and totalCost(). submit()
 * sends request() without asking canSubmit(), so the caller has to ask first.
 */
#include "lib/wallet/send_red_packet_view_model.h"

#include "lib/base/detached_task.h"
#include "lib/wallet/wallet_store.h"

#include <algorithm>

namespace quillo {

namespace {

const QString kTag = QStringLiteral("SendRedPacketViewModel");

}  // namespace

SendRedPacketViewModel::SendRedPacketViewModel(std::shared_ptr<WalletStore> store, SendRedPacketArgs args)
    : store_(std::move(store)), conversationId_(std::move(args.conversationId)), isGroup_(args.isGroup),
      memberCount_(args.memberCount)
{
    maxCount_ = isGroup_ ? maxRedPacketCount(memberCount_) : 1;
    connect(store_.get(), &ViewModelBase::changed, this, &ViewModelBase::notifyIfActive);
    startDetached(store_->refresh(), kTag, QStringLiteral("refresh"));
}

SendRedPacketViewModel::~SendRedPacketViewModel() = default;

void SendRedPacketViewModel::toggleMode()
{
    // The same text changes meaning: "100" with 3 packets costs 100 as a lucky draw and 300 as an
    // equal split.
    lucky_ = !lucky_;
    notifyIfActive();
}

void SendRedPacketViewModel::setCount(const QString& text)
{
    bool ok = false;
    const qint64 parsed = text.trimmed().toLongLong(&ok);
    // "abc", "-3" and a number too large for qint64 all become 0, and "5" in a direct chat becomes
    // 1.
    count_ = std::clamp<qint64>(ok ? parsed : 0, 0, maxCount_);
    notifyIfActive();
}

void SendRedPacketViewModel::setAmountText(const QString& text)
{
    amountText_ = text;
    notifyIfActive();
}

void SendRedPacketViewModel::setMinText(const QString& text)
{
    minText_ = text;
    notifyIfActive();
}

void SendRedPacketViewModel::setMaxText(const QString& text)
{
    maxText_ = text;
    notifyIfActive();
}

void SendRedPacketViewModel::setGreeting(const QString& text)
{
    greeting_ = text.trimmed();
    notifyIfActive();
}

qint64 SendRedPacketViewModel::balance() const
{
    // Until a summary is there, a lucky draw with a valid amount counts as insufficient.
    return store_->summary() ? store_->summary()->balance : 0;
}

std::optional<qint64> SendRedPacketViewModel::minEach() const
{
    if (!lucky_)
        return std::nullopt;
    return parsePointsAmount(minText_);
}

std::optional<qint64> SendRedPacketViewModel::maxEach() const
{
    if (!lucky_)
        return std::nullopt;
    return parsePointsAmount(maxText_);
}

qint64 SendRedPacketViewModel::totalCost() const
{
    const qint64 entered = amount().value_or(0);
    if (lucky_)
        return entered;
    return timesSaturated(entered, count_);
}

std::optional<RangeProblem> SendRedPacketViewModel::rangeIssue() const
{
    const std::optional<qint64> low = minEach();
    const std::optional<qint64> high = maxEach();
    if (low && high && *high < *low)
        return RangeProblem::minAboveMax;
    const std::optional<qint64> total = amount();
    if (total && count_ > 0) {
        // For a total of 100 in 3 packets, a max of 30 reaches only 90 and is too low, and a min
        // of 40 needs 120 and is too high.
        if (high && timesSaturated(count_, *high) < *total)
            return RangeProblem::maxTooLow;
        if (low && *total < timesSaturated(count_, *low))
            return RangeProblem::minTooHigh;
    }
    return std::nullopt;
}

qint64 SendRedPacketViewModel::suggestedBound() const
{
    const qint64 total = amount().value_or(0);
    // A count of 0 is divided as 1 to avoid dividing by zero.
    const qint64 packets = std::max<qint64>(count_, 1);
    // A max must round up and a min down: 100 over 3 packets suggests a max of 34 but a min of 33.
    if (rangeIssue() == RangeProblem::maxTooLow)
        return total / packets + (total % packets != 0 ? 1 : 0);
    return total / packets;
}

std::optional<RedPacketIssue> SendRedPacketViewModel::issue() const
{
    const std::optional<qint64> total = amount();
    if (!total)
        return std::nullopt;
    // Every packet needs at least one point, so 5 points cannot fill 6 packets; this outranks a
    // range problem, and that outranks the balance.
    if (lucky_ && *total < count_)
        return RedPacketIssue::ofKind(RedPacketIssue::tooSmall);
    if (const std::optional<RangeProblem> range = rangeIssue())
        return RedPacketIssue::ofRange(*range);
    if (balance() < totalCost())
        return RedPacketIssue::ofKind(RedPacketIssue::insufficient);
    return std::nullopt;
}

bool SendRedPacketViewModel::canSubmit() const
{
    // issue() is also none for an unreadable amount and lets a count of 0 through, so both are
    // tested here.
    return amount().has_value() && !issue() && count_ > 0 && count_ <= maxCount_;
}

CreateRedPacketRequest SendRedPacketViewModel::request() const
{
    CreateRedPacketRequest request;
    request.conversationId = conversationId_;
    request.type = lucky_ ? CreateRedPacketRequest::kLucky : CreateRedPacketRequest::kEqual;
    request.count = count_;
    if (lucky_)
        request.totalAmount = amount();
    else
        request.amountEach = amount();
    request.minAmount = minEach();
    request.maxAmount = maxEach();
    if (!greeting_.isEmpty())
        request.greeting = greeting_;
    return request;
}

QCoro::Task<RedPacket> SendRedPacketViewModel::submit()
{
    // Not a coroutine of its own: the page may go (and this view model
    // with it) while the store's send still runs.
    return store_->sendRedPacket(request());
}

void SendRedPacketViewModel::dispose()
{
    if (store_)
        disconnect(store_.get(), nullptr, this, nullptr);
    ViewModelBase::dispose();
}

}  // namespace quillo
