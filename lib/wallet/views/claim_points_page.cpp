/*
 * Shows one point gift in full: a coloured header, a card of detail rows, a footnote and, for a
 * gift the viewer can still claim, a bar with the claim button. The free functions choose the
 * headline, rows, messages and footnote from the gift and its direction, and rebuild() lays them
 * out. The constructor draws the gift from the chat message, then asks the view model to reload.
 * Clicks go to the view model as accept() or decline(), and its changed signal runs rebuild()
 * again, which replaces the whole content instead of updating single labels.
 */
#include "lib/wallet/views/claim_points_page.h"

#include "lib/app/error_messages.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/wallet/points_amount.h"
#include "lib/wallet/transfer_detail_view_model.h"
#include "lib/wallet/views/wallet_primary_button.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quillo {

namespace {

const QString kTag = QStringLiteral("[ClaimPointsPage]");
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm");
constexpr int kMargin = 16;
constexpr int kColumnWidth = 560;
constexpr int kIconSize = 56;
const QColor kAmber(0xF5, 0x9E, 0x0B);
const QColor kGreen(0x22, 0xC5, 0x5E);
const QColor kGrey(0x9C, 0xA3, 0xAF);

// Both statuses mean that the points went back: declined by the recipient, refunded after 24 hours
// without a claim.
bool isReturned(TransferStatus status)
{
    return status == TransferStatus::declined || status == TransferStatus::refunded;
}

// One colour per state ties together the header background, the icon's strokes and the value of
// the status row. Anything neither pending nor accepted is grey.
QColor statusColor(TransferStatus status)
{
    if (status == TransferStatus::pending)
        return kAmber;
    if (status == TransferStatus::accepted)
        return kGreen;
    return kGrey;
}

QString localTime(const QDateTime& time)
{
    // An invalid time formats as an empty string.
    return time.toLocalTime().toString(kTimeFormat);
}

// The white circle of the header: a clock while pending, a check mark once
// claimed, a return arrow once returned.
class TransferStatusIcon : public QWidget {
public:
    // The status is fixed for the life of the icon; a new status gets a new icon through
    // rebuild().
    TransferStatusIcon(TransferStatus status, QWidget* parent) : QWidget(parent), status_(status)
    {
        setObjectName(QStringLiteral("transferStatusIcon"));
        setFixedSize(kIconSize, kIconSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        // The disc is filled without an outline first, then the sign is stroked over it in the
        // status colour, so it looks cut out of the header.
        painter.drawEllipse(QRectF(rect()));
        QPen pen(statusColor(status_), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The signs are drawn as offsets from the centre, (28, 28) in a 56 pixel widget, with y
        // growing downwards.
        const QPointF c(width() / 2.0, height() / 2.0);
        if (status_ == TransferStatus::pending) {
            painter.drawEllipse(c, 14, 14);
            painter.drawLine(c, c + QPointF(0, -8));
            painter.drawLine(c, c + QPointF(6, 4));
        } else if (status_ == TransferStatus::accepted) {
            QPainterPath check;
            // In widget pixels the check runs from (17, 29) down to (25, 37) and up to (40, 20).
            check.moveTo(c + QPointF(-11, 1));
            check.lineTo(c + QPointF(-3, 9));
            check.lineTo(c + QPointF(12, -8));
            painter.drawPath(check);
        } else {
            QPainterPath arrow;
            arrow.moveTo(c + QPointF(-12, -4));
            arrow.lineTo(c + QPointF(6, -4));
            // The shaft leaves the tip to the right, and this curve turns it back to the left 16
            // pixels lower.
            arrow.cubicTo(c + QPointF(16, -4), c + QPointF(16, 12), c + QPointF(6, 12));
            arrow.lineTo(c + QPointF(-4, 12));
            painter.drawPath(arrow);
            QPainterPath head;
            // The head is a path of its own whose middle point (-12, -4) meets the start of the
            // shaft.
            head.moveTo(c + QPointF(-5, -11));
            head.lineTo(c + QPointF(-12, -4));
            head.lineTo(c + QPointF(-5, 3));
            painter.drawPath(head);
        }
    }

private:
    TransferStatus status_;
};

QLabel* newLabel(const QString& objectName, const QString& text, int pixelSize, const QColor& color, QWidget* parent,
                 int weight = QFont::Normal)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    // QLabel would otherwise guess the format and could render a name or note that looks like HTML
    // as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(appFont(pixelSize, weight));
    label->setWordWrap(true);
    // The colour is captured by value, so the style function can run after the caller's argument
    // is gone.
    setThemedStyleSheet(label, [=](const AppThemeColors& themed) {
        return QStringLiteral("QLabel { color: %1; background: transparent; }")
            .arg(themeTextColor(color, themed).name());
    });
    return label;
}

}  // namespace

QString transferOtherName(const PointsTransfer& transfer, bool outgoing, const AppLocalizations& texts)
{
    // The other side is the recipient of a gift the viewer sent and the sender of one they
    // received.
    const QString& name = outgoing ? transfer.recipient.displayName : transfer.sender.displayName;
    if (name.isEmpty())
        return texts.pick("某人", "Someone");
    return name;
}

QString transferHeadline(const PointsTransfer& transfer, bool outgoing, const AppLocalizations& texts)
{
    const QString name = transferOtherName(transfer, outgoing, texts);
    // The viewer's side decides the wording within each status. A returned gift the viewer sent
    // breaks out of the switch in both cases, declined and refunded, to share the last sentence.
    switch (transfer.status) {
    case TransferStatus::pending:
        if (outgoing)
            return texts.pick("等待 %1 领取积分", "Waiting for %1 to claim points").arg(name);
        return texts.pick("%1 向你转赠积分", "%1 gifted you points").arg(name);
    case TransferStatus::accepted:
        if (outgoing)
            return texts.pick("%1 已领取积分", "%1 claimed your points").arg(name);
        return texts.pick("你已领取积分", "You claimed points");
    case TransferStatus::declined:
        if (outgoing)
            break;
        return texts.pick("你已退回该积分转赠", "You returned this points gift");
    case TransferStatus::refunded:
        if (outgoing)
            break;
        return texts.pick("该积分转赠已过期", "This points gift expired");
    }
    return texts.pick("积分已退回你的余额", "Points returned to your balance");
}

QString transferStatusMessage(const TransferDetailViewModel& viewModel, const AppLocalizations& texts)
{
    // The order is a ranking: an expired claim hides a failed action, and a failed action hides a
    // failed load, so one message is shown at a time.
    if (viewModel.expired())
        return texts.pick("该积分转赠已过期，积分已退回对方。", "This points gift expired and returned to the sender.");
    if (viewModel.actionFailed()) {
        const QString fallback = texts.pick("操作失败，请重试。", "Couldn't complete this. Try again.");
        return errorMessageOf(viewModel.actionError(), fallback).value_or(fallback);
    }
    if (viewModel.loadFailed()) {
        const QString fallback = texts.pick("无法加载该积分转赠", "Couldn't load this points gift");
        return errorMessageOf(viewModel.loadError(), fallback).value_or(fallback);
    }
    return QString();
}

QList<TransferDetailRow> transferDetailRows(const PointsTransfer& transfer, bool outgoing,
                                            const AppLocalizations& texts)
{
    const TransferStatus status = transfer.status;
    // A gift waiting for the viewer gets the short table, Status and Time. One they sent that was
    // claimed gets Status, Recipient, Points source, Time, Claimed at and Gift reference, the last
    // two when the gift carries them.
    const bool incomingPending = !outgoing && status == TransferStatus::pending;
    QList<TransferDetailRow> rows;
    QString statusText;
    if (status == TransferStatus::pending) {
        statusText = outgoing ? texts.pick("待对方领取积分", "Awaiting claim")
                              : texts.pick("等待你领取积分", "Waiting for you to claim");
    } else if (status == TransferStatus::accepted) {
        statusText = texts.pick("已领取", "Claimed");
    } else {
        statusText = texts.pick("已退回", "Returned");
    }
    // The third value marks the row that rebuild() draws semi-bold and in the status colour.
    rows.append({texts.pick("状态", "Status"), statusText, true});
    if (!incomingPending) {
        rows.append({outgoing ? texts.pick("接收人", "Recipient") : texts.pick("赠送人", "Gifted by"),
                     transferOtherName(transfer, outgoing, texts)});
    }
    if (outgoing && (status == TransferStatus::pending || status == TransferStatus::accepted))
        rows.append({texts.pick("积分来源", "Points source"), texts.pick("积分余额", "Points balance")});
    rows.append({texts.pick("时间", "Time"), localTime(transfer.createdAt)});
    // The status is tested along with the time, so a claim time is not shown for a gift in another
    // state.
    if (status == TransferStatus::accepted && transfer.acceptedAt)
        rows.append({texts.pick("领取时间", "Claimed at"), localTime(*transfer.acceptedAt)});
    if (isReturned(status) && transfer.refundedAt)
        rows.append({texts.pick("退回时间", "Returned at"), localTime(*transfer.refundedAt)});
    if (status == TransferStatus::declined) {
        // Declined and refunded both read "Returned" above; this row tells them apart.
        rows.append({texts.pick("原因", "Reason"), outgoing ? texts.pick("对方已退回积分", "Returned by the recipient")
                                                            : texts.pick("你已退回积分", "Returned by you")});
    } else if (status == TransferStatus::refunded) {
        rows.append({texts.pick("原因", "Reason"), texts.pick("24 小时内未领取", "Not claimed within 24 hours")});
    }
    if (!transfer.reference.isEmpty() && !incomingPending)
        rows.append({texts.pick("转赠单号", "Gift reference"), transfer.reference});
    return rows;
}

// Text and link are chosen together so that they fit the same state. Returning is offered to the
// recipient of a pending gift alone, which matches the pending check in respond(); the sender of
// one gets no link.
TransferFootnoteText transferFootnote(const PointsTransfer& transfer, bool outgoing, const AppLocalizations& texts)
{
    const QString name = transferOtherName(transfer, outgoing, texts);
    const TransferStatus status = transfer.status;
    if (outgoing) {
        if (status == TransferStatus::pending) {
            return {texts.pick("24 小时内未领取，积分将退回你的余额。",
                               "If they aren't claimed within 24 hours, the points will return to your balance."),
                    TransferFootnoteLink::none};
        }
        if (status == TransferStatus::accepted) {
            return {texts.pick("积分已存入 %1 的余额。", "The points have been added to %1's balance.").arg(name),
                    TransferFootnoteLink::viewPoints};
        }
        return {texts.pick("积分已退回你的余额。", "The points are back in your balance."),
                TransferFootnoteLink::viewPoints};
    }
    if (status == TransferStatus::pending) {
        return {texts.pick("24 小时内未领取，积分将退回给对方。",
                           "If not claimed within 24 hours, the points will return to the sender."),
                TransferFootnoteLink::returnPoints};
    }
    if (status == TransferStatus::accepted)
        return {texts.pick("积分已存入你的余额。", "Added to your points balance."), TransferFootnoteLink::viewPoints};
    // The points are not in this viewer's balance, so no link to it is offered.
    return {texts.pick("积分已退还给 %1。", "The points were returned to %1.").arg(name), TransferFootnoteLink::none};
}

QString transferFootnoteLinkText(TransferFootnoteLink link, const AppLocalizations& texts)
{
    switch (link) {
    case TransferFootnoteLink::viewPoints: return texts.pick("查看积分", "View points");
    case TransferFootnoteLink::returnPoints: return texts.pick("立即退回积分", "Return points");
    case TransferFootnoteLink::none: break;
    }
    return QString();
}

ClaimPointsPage::ClaimPointsPage(ChatMessage message, bool outgoing, QWidget* parent)
    : QWidget(parent), outgoing_(outgoing)
{
    setObjectName(QStringLiteral("claimPointsPage"));
    const PointsTransfer initial = transferFromMessage(message);
    viewModel_ = ServiceLocator::instance().get<TransferDetailViewModel>(initial);
    const AppLocalizations texts = appTextsOf(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    body_ = new QWidget();
    body_->setObjectName(QStringLiteral("claimPointsBody"));
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    bodyLayout_->setSpacing(0);
    frame_ = new AppBackButton(texts.pick("积分转赠", "Gift points"), body_, QStringLiteral("/chats"));
    layout->addWidget(frame_);
    // Drawn once by hand, as nothing has changed yet; the connection then comes before the reload
    // so that its result is not missed.
    rebuild();
    connect(viewModel_.get(), &ViewModelBase::changed, this, [this] { rebuild(); });
    startDetached(viewModel_->reload(), kTag, QStringLiteral("load"));
}

ClaimPointsPage::~ClaimPointsPage()
{
    // A reload still running finds the view model disposed or gone afterwards and leaves it as it
    // is.
    viewModel_->dispose();
}

void ClaimPointsPage::rebuild()
{
    const AppLocalizations texts = appTextsOf(this);
    const AppThemeColors& colors = themeColorsOf(this);
    const PointsTransfer& transfer = viewModel_->transfer();
    // The claim button belongs to the same state that transferFootnote() gives the return link, so
    // both actions appear and vanish together.
    const bool withBar = !outgoing_ && transfer.status == TransferStatus::pending;
    if (shown_) {
        // Later: a rebuild may come from a click on one of its own buttons.
        shown_->hide();
        // Hiding and removal work at once while deletion waits for the event loop, so the old
        // content never stands beside the new.
        bodyLayout_->removeWidget(shown_);
        shown_->deleteLater();
    }
    shown_ = new QWidget(body_);
    shown_->setObjectName(QStringLiteral("claimPointsShown"));
    auto* shownLayout = new QVBoxLayout(shown_);
    shownLayout->setContentsMargins(0, 0, 0, 0);
    shownLayout->setSpacing(0);
    bodyLayout_->addWidget(shown_);
    // These four are created only in some states and would otherwise point into the content being
    // deleted. headline_, amount_, table_ and footnote_ are set again on every run.
    note_ = nullptr;
    statusMessage_ = nullptr;
    bottomBar_ = nullptr;
    claim_ = nullptr;

    auto* scroll = new QScrollArea(shown_);
    scroll->setObjectName(QStringLiteral("transferDetailView"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget();
    auto* outer = new QHBoxLayout(content);
    outer->setContentsMargins(kMargin, kMargin, kMargin, 24);
    auto* form = new QWidget(content);
    form->setMaximumWidth(kColumnWidth);
    form->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    outer->addStretch(1);
    // With stretches of 1, 100 and 1 the form takes nearly the whole width until it reaches 560
    // pixels; beyond that the sides share the rest and keep it centred.
    outer->addWidget(form, 100);
    outer->addStretch(1);

    // The header card in the status colour.
    auto* header = new QWidget(form);
    header->setObjectName(QStringLiteral("transferStatusHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    // The lambda copies the gift, so a later restyle keeps the colour of the state this header was
    // drawn for. The id selector keeps background and radius off the labels inside.
    setThemedStyleSheet(header, [=, this](const AppThemeColors&) {
        return QStringLiteral("#transferStatusHeader { background: %1; border-radius: 16px; }")
            .arg(statusColor(transfer.status).name());
    });
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(20, 24, 20, 24);
    headerColumn->setSpacing(8);
    headerColumn->addWidget(new TransferStatusIcon(transfer.status, header), 0, Qt::AlignHCenter);
    headline_ = newLabel(QStringLiteral("transferHeadline"), transferHeadline(transfer, outgoing_, texts), 15,
                         Qt::white, header);
    headline_->setAlignment(Qt::AlignCenter);
    headerColumn->addWidget(headline_);
    amount_ = newLabel(QStringLiteral("transferAmount"),
                       formatPointsAmount(transfer.amount) + QLatin1Char(' ') + texts.pick("积分", "points"), 44,
                       Qt::white, header, QFont::Bold);
    amount_->setAlignment(Qt::AlignCenter);
    headerColumn->addWidget(amount_);
    // A note of spaces alone counts as none, and note_ stays null.
    const QString note = transfer.note.value_or(QString()).trimmed();
    if (!note.isEmpty()) {
        note_ = newLabel(QStringLiteral("transferNote"), note, 13, Qt::white, header);
        note_->setAlignment(Qt::AlignCenter);
        headerColumn->addWidget(note_);
    }
    const QString message = transferStatusMessage(*viewModel_, texts);
    if (!message.isEmpty()) {
        statusMessage_ =
            newLabel(QStringLiteral("transferStatusMessage"), message, 13, Qt::white, header, QFont::DemiBold);
        statusMessage_->setAlignment(Qt::AlignCenter);
        headerColumn->addWidget(statusMessage_);
    }
    column->addWidget(header);

    // The rows card.
    table_ = new QWidget(form);
    table_->setObjectName(QStringLiteral("transferDetailRows"));
    table_->setAttribute(Qt::WA_StyledBackground);
    setThemedStyleSheet(table_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("#transferDetailRows { background: %1; border-radius: 12px; }")
            .arg(themed.surface.name());
    });
    auto* tableColumn = new QVBoxLayout(table_);
    tableColumn->setContentsMargins(kMargin, 4, kMargin, 4);
    tableColumn->setSpacing(0);
    const QList<TransferDetailRow> rows = transferDetailRows(transfer, outgoing_, texts);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // A divider goes before each row but the first, so 5 rows get 4.
        if (i > 0) {
            auto* divider = new QFrame(table_);
            divider->setFixedHeight(1);
            setThemedStyleSheet(divider, [=, this](const AppThemeColors& themed) {
                return QStringLiteral("QFrame { background: %1; border: none; }").arg(themed.line.name());
            });
            tableColumn->addWidget(divider);
        }
        const TransferDetailRow& entry = rows.at(i);
        auto* row = new QWidget(table_);
        row->setObjectName(QStringLiteral("transferDetailRow"));
        row->setMinimumHeight(44);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 8, 0, 8);
        line->setSpacing(16);
        QLabel* label = newLabel(QStringLiteral("transferRowLabel"), entry.label, 14, colors.secondaryText, row);
        // The label keeps to one line and the value takes the spare width, so it is the value that
        // wraps.
        label->setWordWrap(false);
        QLabel* value = newLabel(QStringLiteral("transferRowValue"), entry.value, 14,
                                 entry.isStatus ? statusColor(transfer.status) : colors.appBarText, row,
                                 entry.isStatus ? QFont::DemiBold : QFont::Normal);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Lets the viewer copy a value such as the gift reference.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(label);
        line->addWidget(value, 1);
        tableColumn->addWidget(row);
    }
    column->addWidget(table_);

    // The footnote: one wrapping line, its link in the primary colour. Names
    // are escaped: they are other users' texts.
    const TransferFootnoteText foot = transferFootnote(transfer, outgoing_, texts);
    // Kept for activateFootnoteLink(): the anchor's href is a fixed word and the handler ignores
    // it, so the action comes from here.
    link_ = foot.link;
    // Escaping has to come before the anchor is added, or the link would show as text.
    QString html = foot.text.toHtmlEscaped();
    if (foot.link != TransferFootnoteLink::none) {
        html += QStringLiteral(" <a href=\"link\" style=\"color: %1; text-decoration: none;\">%2</a>")
                    .arg(colors.primary.name(), transferFootnoteLinkText(foot.link, texts).toHtmlEscaped());
    }
    footnote_ = new QLabel(html);
    footnote_->setObjectName(QStringLiteral("transferFootnote"));
    footnote_->setTextFormat(Qt::RichText);
    footnote_->setWordWrap(true);
    footnote_->setAlignment(Qt::AlignCenter);
    footnote_->setFont(appFont(13));
    setThemedStyleSheet(footnote_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QLabel { color: %1; background: transparent; }").arg(themed.secondaryText.name());
    });
    connect(footnote_, &QLabel::linkActivated, this, [this](const QString&) { activateFootnoteLink(); });
    // With a bar the footnote stays without a parent until it is placed under the claim button
    // below.
    if (!withBar)
        column->addWidget(footnote_);
    column->addStretch(1);
    scroll->setWidget(content);
    // The second selector reaches through the viewport to the content widget, so the page colour
    // fills the area around the cards too.
    setThemedStyleSheet(scroll, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: %1; }")
            .arg(themed.pageBackground.name());
    });
    // The scroll area takes the spare height, and the bar, a sibling below it, stays in place
    // while the details scroll.
    shownLayout->addWidget(scroll, 1);

    if (withBar) {
        bottomBar_ = new QWidget(shown_);
        bottomBar_->setObjectName(QStringLiteral("claimPointsBottomBar"));
        bottomBar_->setAttribute(Qt::WA_StyledBackground);
        setThemedStyleSheet(bottomBar_, [=, this](const AppThemeColors& themed) {
            return QStringLiteral("#claimPointsBottomBar { background: %1; border-top: 1px solid %2; }")
                .arg(themed.surface.name(), themed.line.name());
        });
        auto* barOuter = new QHBoxLayout(bottomBar_);
        barOuter->setContentsMargins(kMargin, 12, kMargin, 16);
        auto* barColumnHolder = new QWidget(bottomBar_);
        barColumnHolder->setMaximumWidth(kColumnWidth);
        auto* barColumn = new QVBoxLayout(barColumnHolder);
        barColumn->setContentsMargins(0, 0, 0, 0);
        barColumn->setSpacing(10);
        claim_ = new WalletPrimaryButton(QStringLiteral("claimPointsButton"), barColumnHolder);
        claim_->setText(texts.pick("领取积分", "Claim points"));
        // runRespond() notifies when it sets busy_ and again when it clears it, so the button is
        // redrawn disabled and then, if the gift is still pending, enabled.
        claim_->setEnabled(!viewModel_->busy());
        connect(claim_, &QAbstractButton::clicked, this, [this] {
            // accept() sets busy and notifies before it returns, so rebuild() has already replaced
            // this button when the handler ends.
            if (!viewModel_->busy())
                startDetached(viewModel_->accept(), kTag, QStringLiteral("claim"));
        });
        barColumn->addWidget(claim_);
        footnote_->setParent(barColumnHolder);
        barColumn->addWidget(footnote_);
        barOuter->addStretch(1);
        barOuter->addWidget(barColumnHolder, 100);
        barOuter->addStretch(1);
        shownLayout->addWidget(bottomBar_);
    }
}

QStringList ClaimPointsPage::rowLabels() const
{
    QStringList labels;
    // table_ is the newest card, so rows of an older one still awaiting deletion are not counted.
    for (const QLabel* label : table_->findChildren<QLabel*>(QStringLiteral("transferRowLabel")))
        labels.append(label->text());
    return labels;
}

QString ClaimPointsPage::rowValue(const QString& label) const
{
    // The label must match exactly and in the language the page was drawn in. A row that is not
    // shown, such as "Claimed at" for a pending gift, gives an empty string.
    for (const QWidget* row : table_->findChildren<QWidget*>(QStringLiteral("transferDetailRow"))) {
        const auto* name = row->findChild<QLabel*>(QStringLiteral("transferRowLabel"));
        const auto* value = row->findChild<QLabel*>(QStringLiteral("transferRowValue"));
        if (name && value && name->text() == label)
            return value->text();
    }
    return QString();
}

bool ClaimPointsPage::footnoteInBottomBar() const
{
    // False without a bar, where the footnote sits at the end of the scrolling column.
    return bottomBar_ && bottomBar_->isAncestorOf(footnote_);
}

void ClaimPointsPage::activateFootnoteLink()
{
    switch (link_) {
    case TransferFootnoteLink::viewPoints: goToLocation(QStringLiteral("/wallet")); break;
    case TransferFootnoteLink::returnPoints:
        // Inert while a claim or return is in flight.
        if (!viewModel_->busy())
            startDetached(viewModel_->decline(), kTag, QStringLiteral("return"));
        break;
    case TransferFootnoteLink::none: break;
    }
}

}  // namespace quillo
