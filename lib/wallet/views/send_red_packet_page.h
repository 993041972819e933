#pragma once

#include "lib/app/app_localizations.h"
#include "lib/models/chat_session_records.h"
#include "lib/transport/api/wallet_records.h"
#include "lib/wallet/send_red_packet_rules.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

#include <memory>

class QLabel;
class QLineEdit;

namespace quillo {

class ActivitySpinner;
class AppBackButton;
class PointsAmountInput;
class RedPacketModeRow;
class RedPacketRangeRow;
class SendRedPacketViewModel;

// The filled red button of the red-packet form, 180 x 48; while a send runs
// it shows a small white spinner in place of its text.
class RedPacketSendButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kWidth = 180;
    static constexpr int kHeight = 48;

    explicit RedPacketSendButton(QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    ActivitySpinner* spinner() const { return spinner_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ActivitySpinner* spinner_;
    bool busy_ = false;
};

// The red-packet form at "/red-packets/send", for the chat its args name:
// the mode, the count (an input in a group, a fixed 1 in a direct chat), the
// group note, the amount, the first issue in red, the range of a lucky draw,
// the greeting, the cost, the send button and the footer. It takes its view
// model from the locator with the args and disposes it when it goes. Every
// input keeps its own text; none is filled from the view model, and the
// range row is only hidden in an equal split, so its inputs show what the
// view model reads when the lucky draw comes back.
class SendRedPacketPage : public QWidget {
    Q_OBJECT

public:
    explicit SendRedPacketPage(SendRedPacketArgs args, QWidget* parent = nullptr);
    ~SendRedPacketPage() override;

    SendRedPacketViewModel& viewModel() const { return *viewModel_; }
    AppBackButton* frame() const { return frame_; }
    RedPacketModeRow* modeRow() const { return modeRow_; }
    // Null in a direct chat.
    QLineEdit* countInput() const { return countInput_; }
    // The fixed "1" of a direct chat; null in a group.
    QLabel* fixedCount() const { return fixedCount_; }
    QLabel* groupNote() const { return groupNote_; }
    QLabel* amountLabel() const { return amountLabel_; }
    QLabel* luckyBadge() const { return badge_; }
    PointsAmountInput* amountInput() const { return amountInput_; }
    QLabel* issueLine() const { return issue_; }
    RedPacketRangeRow* rangeRow() const { return rangeRow_; }
    QLineEdit* greetingInput() const { return greetingInput_; }
    QLabel* costLabel() const { return cost_; }
    RedPacketSendButton* sendButton() const { return sendButton_; }
    QLabel* footer() const { return footer_; }
    bool isSending() const { return sending_; }

    // One send at a time, only while the entry can be sent; closes the page
    // when it succeeds, toasts the failure unless the transport showed it.
    void send();

    static constexpr int kGreetingLimit = 100;

protected:
    void changeEvent(QEvent* event) override;

private:
    static QCoro::Task<void> runSend(QPointer<SendRedPacketPage> page, QCoro::Task<RedPacket> sending);
    void retext();
    void refresh();
    void restyle();

    std::shared_ptr<SendRedPacketViewModel> viewModel_;
    AppBackButton* frame_ = nullptr;
    RedPacketModeRow* modeRow_ = nullptr;
    QLabel* countTitle_ = nullptr;
    QLineEdit* countInput_ = nullptr;
    QLabel* fixedCount_ = nullptr;
    QLabel* countUnit_ = nullptr;
    QLabel* groupNote_ = nullptr;
    QLabel* badge_ = nullptr;
    QLabel* amountLabel_ = nullptr;
    PointsAmountInput* amountInput_ = nullptr;
    QLabel* amountUnit_ = nullptr;
    QLabel* issue_ = nullptr;
    RedPacketRangeRow* rangeRow_ = nullptr;
    QLineEdit* greetingInput_ = nullptr;
    QLabel* cost_ = nullptr;
    QLabel* costUnit_ = nullptr;
    RedPacketSendButton* sendButton_ = nullptr;
    QLabel* footer_ = nullptr;
    bool sending_ = false;
};

// The issue line's text for the form's first issue, {bound} grouped by three.
QString redPacketIssueText(const AppLocalizations& texts, const RedPacketIssue& issue, qint64 count, qint64 bound);

}  // namespace quillo
