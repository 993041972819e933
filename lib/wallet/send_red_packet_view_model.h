#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/models/chat_session_records.h"
#include "lib/transport/api/wallet_records.h"
#include "lib/wallet/send_red_packet_rules.h"

#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class WalletStore;

// The red-packet form of one chat: a lucky draw (a total the server splits
// at random, optionally within a range per packet) or an equal split (an
// amount per packet), the number of packets, the greeting. The amount, min
// and max texts are kept as typed, separators included; the greeting
// trimmed. Every change of the wallet store notifies again, so the balance
// check follows the store. The locator's factory takes the chat's
// SendRedPacketArgs.
class SendRedPacketViewModel : public ViewModelBase {
    Q_OBJECT

public:
    // Starts a refresh of the store, not awaited.
    SendRedPacketViewModel(std::shared_ptr<WalletStore> store, SendRedPacketArgs args);
    ~SendRedPacketViewModel() override;

    const QString& conversationId() const { return conversationId_; }
    bool isGroup() const { return isGroup_; }
    const std::optional<qint64>& memberCount() const { return memberCount_; }
    // 1 in a direct chat, maxRedPacketCount of the members in a group.
    qint64 maxCount() const { return maxCount_; }
    bool lucky() const { return lucky_; }
    qint64 count() const { return count_; }
    const QString& amountText() const { return amountText_; }
    const QString& minText() const { return minText_; }
    const QString& maxText() const { return maxText_; }
    const QString& greeting() const { return greeting_; }

    // The texts stay; the amount then means the total or the amount each.
    void toggleMode();
    // Not an integer counts as 0; held within 0 … maxCount.
    void setCount(const QString& text);
    void setAmountText(const QString& text);
    void setMinText(const QString& text);
    void setMaxText(const QString& text);
    void setGreeting(const QString& text);

    // The store's balance, 0 while it holds no summary.
    qint64 balance() const;
    // The parsed min or max of a lucky draw; none in an equal split.
    std::optional<qint64> minEach() const;
    std::optional<qint64> maxEach() const;
    // The total of a lucky draw, or count × the amount each; 0 without an amount.
    qint64 totalCost() const;
    std::optional<RangeProblem> rangeIssue() const;
    // The bound the range texts quote: the smallest max that still reaches
    // the total, or the largest min that still fits.
    qint64 suggestedBound() const;
    // None while the amount does not parse.
    std::optional<RedPacketIssue> issue() const;
    bool canSubmit() const;

    // What submit() sends for the entry as it stands.
    CreateRedPacketRequest request() const;
    // Sends through the wallet store; its failures reach the caller. The
    // store outlives the form, so the send may outlive this view model.
    QCoro::Task<RedPacket> submit();

    // Stops following the store and drops the listeners.
    void dispose() override;

private:
    std::optional<qint64> amount() const { return parsePointsAmount(amountText_); }

    std::shared_ptr<WalletStore> store_;
    QString conversationId_;
    bool isGroup_ = false;
    std::optional<qint64> memberCount_;
    qint64 maxCount_ = 1;
    bool lucky_ = true;
    qint64 count_ = 1;
    QString amountText_;
    QString minText_;
    QString maxText_;
    QString greeting_;
};

}  // namespace quillo
