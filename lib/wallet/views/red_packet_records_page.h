#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace quillo {

class ActivitySpinner;
class PullToRefreshArea;
class RedPacketDetailCard;
class RedPacketViewModel;

// The red band over the records page: as tall as the top inset plus 80 px,
// its bottom edge curved (elliptical corners of 390 x 26), the back arrow at
// its lower left.
class RedPacketRecordsHeader : public QWidget {
    Q_OBJECT

public:
    explicit RedPacketRecordsHeader(int topInset, QWidget* parent = nullptr);
    QAbstractButton* backButton() const { return back_; }

    static constexpr int kBandHeight = 80;
    static constexpr qreal kCurveX = 390;
    static constexpr qreal kCurveY = 26;

signals:
    void backPressed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QAbstractButton* back_;
};

struct RedPacketRecordsOptions {
    // Without it "Saved to my points" pushes "/wallet".
    std::function<void()> onViewWallet;
    // Without it the back arrow pops, or goes to "/profile" when nothing can pop.
    std::function<void()> onBack;
    int topInset = 0;
};

// The records page of one red packet at "/red-packets/:id": the packet's
// detail card, the summary line and every claim, the expiry note of a
// refunded packet. It takes its own view model for the id from the locator,
// loads at once, follows it and disposes it when it goes. Pulling the list
// (or the error) down loads again.
class RedPacketRecordsPage : public QWidget {
    Q_OBJECT

public:
    explicit RedPacketRecordsPage(QString redPacketId, RedPacketRecordsOptions options = {}, QWidget* parent = nullptr);
    ~RedPacketRecordsPage() override;

    RedPacketViewModel& viewModel() const { return *viewModel_; }
    RedPacketRecordsHeader* header() const { return header_; }
    PullToRefreshArea* list() const { return list_; }
    ActivitySpinner* spinner() const { return spinner_; }
    QLabel* messageLabel() const { return message_; }
    // Null until a packet is shown.
    RedPacketDetailCard* detailCard() const { return card_; }
    QLabel* summaryLabel() const { return summary_; }
    QLabel* refundedNote() const { return refunded_; }
    QWidget* claimRows() const { return rows_; }

    void back();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void restyle();
    void viewWallet();

    QString redPacketId_;
    RedPacketRecordsOptions options_;
    std::shared_ptr<RedPacketViewModel> viewModel_;
    RedPacketRecordsHeader* header_;
    PullToRefreshArea* list_;
    QWidget* content_;
    QVBoxLayout* column_;
    ActivitySpinner* spinner_;
    QLabel* message_;
    RedPacketDetailCard* card_ = nullptr;
    QWidget* band_ = nullptr;
    QLabel* summary_ = nullptr;
    QWidget* rows_ = nullptr;
    QLabel* refunded_ = nullptr;
};

}  // namespace quillo
