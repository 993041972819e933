/*
 * Builds the page that confirms a point gift. The constructor does nearly all the work: it takes
 * the store's last gift, decides once whether the transfer is still pending, and lays out badge,
 * headline, amount, table and two buttons in a scrolling column. The pending state picks the
 * badge, the headline and some of the table's rows. Without a gift the constructor returns early
 * and the child pointers stay null, which is why rowLabels and rowValue test table_ first. Those
 * two find the rows again through the object names given while building them.
 */
#include "lib/wallet/views/gift_sent_page.h"

#include "lib/app/app_localizations.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/service_locator.h"
#include "lib/wallet/points_amount.h"
#include "lib/wallet/views/wallet_primary_button.h"
#include "lib/wallet/wallet_store.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace quillo {

namespace {

// Serves as the page's side margin and as the table's inner padding, so a change here moves both.
constexpr int kMargin = 16;
constexpr int kColumnWidth = 560;
constexpr int kBadgeSize = 72;
const QColor kAmber(0xF5, 0x9E, 0x0B);
const QColor kGreen(0x22, 0xC5, 0x5E);

// The round badge: a clock while the gift waits, else a check mark.
class GiftSentBadge : public QWidget {
public:
    GiftSentBadge(bool pending, QWidget* parent) : QWidget(parent), pending_(pending)
    {
        // The state also goes into the object name, so a lookup by name can tell which badge is
        // shown.
        setObjectName(pending ? QStringLiteral("giftSentPendingBadge") : QStringLiteral("giftSentDoneBadge"));
        setFixedSize(kBadgeSize, kBadgeSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The disc is fill only; the painter's default pen would draw an outline around it.
        painter.setPen(Qt::NoPen);
        painter.setBrush(pending_ ? kAmber : kGreen);
        painter.drawEllipse(QRectF(rect()));
        QPen pen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const QPointF c(width() / 2.0, height() / 2.0);
        if (pending_) {
            // With the 72 px badge the centre is (36, 36): a ring of radius 18, one hand straight
            // up to (36, 25) and one to (44, 41).
            painter.drawEllipse(c, 18, 18);
            painter.drawLine(c, c + QPointF(0, -11));
            painter.drawLine(c, c + QPointF(8, 5));
        } else {
            // From the same centre the stroke runs (22, 37), (32, 47), (51, 26): a short leg down,
            // then a long one up to the right.
            QPainterPath check;
            check.moveTo(c + QPointF(-14, 1));
            check.lineTo(c + QPointF(-4, 11));
            check.lineTo(c + QPointF(15, -10));
            painter.drawPath(check);
        }
    }

private:
    bool pending_;
};

QLabel* newLabel(const QString& objectName, const QString& text, int pixelSize, QWidget* parent,
                 int weight = QFont::Normal)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    // Names and notes are free text. QLabel's default format would render text that looks like
    // HTML as rich text instead of showing it as written.
    label->setTextFormat(Qt::PlainText);
    label->setFont(appFont(pixelSize, weight));
    return label;
}

void setTextColor(QLabel* label, const QColor& color)
{
    // The sheet comes from a function of the theme colours, not from a fixed string, so it can be
    // worked out again for another theme. The colour is captured by value because the function may
    // run after this call has returned.
    setThemedStyleSheet(label, [=](const AppThemeColors& themed) {
        return QStringLiteral("QLabel { color: %1; }").arg(themeTextColor(color, themed).name());
    });
}

}  // namespace

GiftSentPage::GiftSentPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("giftSentPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const std::shared_ptr<WalletStore> store = ServiceLocator::instance().get<WalletStore>();
    const std::optional<GiftPointsResult> gift = store->lastGift();
    // The jump is queued because the constructor is still running at this point. The page is the
    // timer's context, so the jump is dropped if the page is destroyed first.
    if (!gift) {
        // Nothing to show (a restart, a sign-out): the wallet after this frame.
        QTimer::singleShot(0, this, [] { goToLocation(QStringLiteral("/wallet")); });
        return;
    }
    const AppLocalizations texts = appTextsOf(this);
    const AppThemeColors& colors = themeColorsOf(this);
    const bool pending = gift->receipt.status == TransferStatus::pending;

    auto* scroll = new QScrollArea();
    scroll->setObjectName(QStringLiteral("giftSentScroll"));
    // The content follows the viewport's width, so long texts wrap; with the horizontal bar off,
    // anything wider could not be reached by a bar.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget();
    auto* outer = new QHBoxLayout(content);
    outer->setContentsMargins(kMargin, 28, kMargin, 24);
    auto* form = new QWidget(content);
    form->setMaximumWidth(kColumnWidth);
    form->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    outer->addStretch(1);
    // The large stretch gives the form almost all the width until its maximum stops it, then the
    // side stretches share the rest. In a 1000 px viewport the margins leave 968, the form takes
    // 560 and each side gets 204.
    outer->addWidget(form, 100);
    outer->addStretch(1);

    column->addWidget(new GiftSentBadge(pending, form), 0, Qt::AlignHCenter);
    const QString name = gift->request.recipientName;
    // The name is the single argument filled in, so a "%1" inside a name stays as it is.
    headline_ = newLabel(QStringLiteral("giftSentHeadline"),
                         pending ? texts.pick("等待 %1 领取积分", "Waiting for %1 to claim points").arg(name)
                                 : texts.pick("已转赠积分给 %1", "Points gifted to %1").arg(name),
                         18, form, QFont::DemiBold);
    headline_->setAlignment(Qt::AlignCenter);
    headline_->setWordWrap(true);
    setTextColor(headline_, colors.appBarText);
    column->addWidget(headline_);
    amount_ = newLabel(QStringLiteral("giftSentAmount"),
                       formatPointsAmount(gift->request.amount) + QLatin1Char(' ') + texts.pick("积分", "points"), 40,
                       form, QFont::Bold);
    amount_->setAlignment(Qt::AlignCenter);
    setTextColor(amount_, colors.appBarText);
    column->addWidget(amount_);

    // The table, each row only when it applies.
    QList<QPair<QString, QString>> rows;
    // A pending gift with a note and an expiry gets six rows: status, note, source, time, expiry,
    // reference. A claimed one without a note gets three: source, time, reference.
    if (pending)
        rows.append({texts.pick("状态", "Status"), texts.pick("待领取", "Waiting to be claimed")});
    // The test is for a note being present, not for its content.
    if (gift->request.note)
        rows.append({texts.pick("备注", "Note"), *gift->request.note});
    rows.append({texts.pick("积分来源", "Points source"), texts.pick("积分余额", "Points balance")});
    // Timestamps are turned into local time before formatting, here and for the expiry.
    rows.append({texts.pick("时间", "Time"),
                 gift->receipt.createdAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    // The expiry matters only while the gift can still be claimed, so it needs both the pending
    // state and a date from the receipt.
    if (pending && gift->receipt.expiresAt) {
        rows.append({texts.pick("到期时间", "Expires"),
                     gift->receipt.expiresAt->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))});
    }
    rows.append({texts.pick("转赠单号", "Gift reference"), gift->receipt.reference});
    table_ = new QWidget(form);
    table_->setObjectName(QStringLiteral("giftSentTable"));
    table_->setAttribute(Qt::WA_StyledBackground);
    // The selector names the table's id so that the rounded background applies to the table alone
    // and is not repeated on the rows and labels inside it.
    setThemedStyleSheet(table_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("#giftSentTable { background: %1; border-radius: 12px; }").arg(themed.surface.name());
    });
    auto* tableColumn = new QVBoxLayout(table_);
    tableColumn->setContentsMargins(kMargin, 4, kMargin, 4);
    tableColumn->setSpacing(0);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Dividers go between rows, not before the first: six rows get five.
        if (i > 0) {
            auto* divider = new QFrame(table_);
            divider->setFixedHeight(1);
            setThemedStyleSheet(divider, [=, this](const AppThemeColors& themed) {
                return QStringLiteral("QFrame { background: %1; border: none; }").arg(themed.line.name());
            });
            tableColumn->addWidget(divider);
        }
        auto* row = new QWidget(table_);
        // rowLabels and rowValue look for this name and the two label names below; renaming one
        // here without changing it there makes them come back empty.
        row->setObjectName(QStringLiteral("giftSentRow"));
        row->setMinimumHeight(48);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 8, 0, 8);
        line->setSpacing(16);
        QLabel* label = newLabel(QStringLiteral("giftSentRowLabel"), rows.at(i).first, 14, row);
        setTextColor(label, colors.secondaryText);
        QLabel* value = newLabel(QStringLiteral("giftSentRowValue"), rows.at(i).second, 14, row);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setWordWrap(true);
        // Lets the user select and copy a value, such as the gift reference.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        setTextColor(value, colors.appBarText);
        line->addWidget(label);
        // The value takes all the width the label leaves, which gives it room to wrap and keeps it
        // at the right edge.
        line->addWidget(value, 1);
        tableColumn->addWidget(row);
    }
    column->addWidget(table_);

    column->addSpacing(12);
    backToChat_ = new WalletPrimaryButton(QStringLiteral("giftSentBackToChat"), form);
    backToChat_->setText(texts.pick("返回聊天", "Back to chat"));
    column->addWidget(backToChat_);
    done_ = new WalletOutlinedButton(QStringLiteral("giftSentDone"), form);
    done_->setText(texts.pick("完成", "Done"));
    column->addWidget(done_);
    column->addStretch(1);
    // The content gets its layout before it is handed over, as QScrollArea requires, and from here
    // on the scroll area owns it.
    scroll->setWidget(content);
    setThemedStyleSheet(scroll, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: %1; }")
            .arg(themed.pageBackground.name());
    });

    frame_ = new AppBackButton(texts.pick("已转赠", "Points gifted"), scroll, QStringLiteral("/wallet"));
    layout->addWidget(frame_);

    // Going back returns to whatever page lies beneath. When nothing does, for example when this
    // page is the first on the stack, the chat list is opened instead.
    connect(backToChat_, &QAbstractButton::clicked, this, [] {
        if (routerCanPop())
            routerPopIfPossible();
        else
            goToChats();
    });
    // Unlike the button above, this goes to the wallet whatever lies beneath the page.
    connect(done_, &QAbstractButton::clicked, this, [] { goToLocation(QStringLiteral("/wallet")); });
}

// Reads the labels back from the built widgets, so the list reflects the rows really shown. Empty
// when the page was built without a gift.
QStringList GiftSentPage::rowLabels() const
{
    QStringList labels;
    if (!table_)
        return labels;
    for (const QLabel* label : table_->findChildren<QLabel*>(QStringLiteral("giftSentRowLabel")))
        labels.append(label->text());
    return labels;
}

// The label must be in the language the page was built in: "Note" finds nothing on a Chinese page,
// where the row is called "备注". The first match wins. An empty result can also mean that the row
// exists with an empty value.
QString GiftSentPage::rowValue(const QString& label) const
{
    if (!table_)
        return QString();
    for (const QWidget* row : table_->findChildren<QWidget*>(QStringLiteral("giftSentRow"))) {
        const auto* name = row->findChild<QLabel*>(QStringLiteral("giftSentRowLabel"));
        const auto* value = row->findChild<QLabel*>(QStringLiteral("giftSentRowValue"));
        if (name && value && name->text() == label)
            return value->text();
    }
    return QString();
}

}  // namespace quillo
