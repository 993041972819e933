#pragma once

#include "lib/app/app_localizations.h"
#include "lib/models/chat_message.h"
#include "lib/transport/api/wallet_records.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QVBoxLayout;

namespace quillo {

class AppBackButton;
class TransferDetailViewModel;
class WalletPrimaryButton;

// The other side's name: the recipient's when outgoing, the sender's when
// incoming, "Someone" when that is empty.
QString transferOtherName(const PointsTransfer& transfer, bool outgoing, const AppLocalizations& texts);
// The header's headline for the viewpoint and status.
QString transferHeadline(const PointsTransfer& transfer, bool outgoing, const AppLocalizations& texts);
// The header's status message, the first that applies (expired, a failed
// action, a failed load); empty when none.
QString transferStatusMessage(const TransferDetailViewModel& viewModel, const AppLocalizations& texts);

// One label and value row of the gift's card.
struct TransferDetailRow {
    QString label;
    QString value;
    bool isStatus = false;  // drawn in the status colour, weight 600
    bool operator==(const TransferDetailRow&) const = default;
};
// The card's rows in order, each only when it applies; times in local time.
QList<TransferDetailRow> transferDetailRows(const PointsTransfer& transfer, bool outgoing,
                                            const AppLocalizations& texts);

// The footnote's link, if any.
enum class TransferFootnoteLink { none, viewPoints, returnPoints };
struct TransferFootnoteText {
    QString text;
    TransferFootnoteLink link = TransferFootnoteLink::none;
    bool operator==(const TransferFootnoteText&) const = default;
};
TransferFootnoteText transferFootnote(const PointsTransfer& transfer, bool outgoing, const AppLocalizations& texts);
// The link's own text ("View points", "Return points"); empty for none.
QString transferFootnoteLinkText(TransferFootnoteLink link, const AppLocalizations& texts);

// The claim page of a point gift at "/wallet/transfer/detail", seen from
// the viewpoint the transfer bubble gives (outgoing: the user sent it). It
// shows the message's data at once, reloads the gift once and follows its
// view model; only the incoming viewpoint of a pending gift has the bottom
// bar with "Claim points" and "Return points".
class ClaimPointsPage : public QWidget {
    Q_OBJECT

public:
    ClaimPointsPage(ChatMessage message, bool outgoing, QWidget* parent = nullptr);
    ~ClaimPointsPage() override;

    const std::shared_ptr<TransferDetailViewModel>& viewModel() const { return viewModel_; }
    bool outgoing() const { return outgoing_; }
    AppBackButton* frame() const { return frame_; }
    QLabel* headline() const { return headline_; }
    QLabel* amountLabel() const { return amount_; }
    // Null when there is no note or no status message.
    QLabel* noteLabel() const { return note_; }
    QLabel* statusMessageLabel() const { return statusMessage_; }
    QStringList rowLabels() const;
    // The value beside a row's label; empty when there is no such row.
    QString rowValue(const QString& label) const;
    // The footnote wherever it stands (the list or the bottom bar).
    QLabel* footnote() const { return footnote_; }
    bool footnoteInBottomBar() const;
    // Null unless the bottom bar is shown.
    QWidget* bottomBar() const { return bottomBar_; }
    WalletPrimaryButton* claimButton() const { return claim_; }
    // What the footnote's link does (as a tap on it).
    void activateFootnoteLink();

private:
    void rebuild();

    std::shared_ptr<TransferDetailViewModel> viewModel_;
    bool outgoing_ = false;
    AppBackButton* frame_ = nullptr;
    QWidget* body_ = nullptr;
    QVBoxLayout* bodyLayout_ = nullptr;
    QWidget* shown_ = nullptr;  // the list and bar of the last rebuild
    QLabel* headline_ = nullptr;
    QLabel* amount_ = nullptr;
    QLabel* note_ = nullptr;
    QLabel* statusMessage_ = nullptr;
    QWidget* table_ = nullptr;
    QLabel* footnote_ = nullptr;
    QWidget* bottomBar_ = nullptr;
    WalletPrimaryButton* claim_ = nullptr;
    TransferFootnoteLink link_ = TransferFootnoteLink::none;
};

}  // namespace quillo
