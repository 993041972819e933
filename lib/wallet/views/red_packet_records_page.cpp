/*
 * Shows one red packet's details and the list of its claims under a curved band, in a list that
 * can be pulled to refresh. The constructor builds the fixed frame, connects the view model's
 * change signal to rebuild() and then starts the first load. Each change makes rebuild() drop the
 * packet's widgets and create them again from the view model's current packet, or show the spinner
 * or an error while there is none. Colours are applied apart from that, by restyle(), which ends
 * each rebuild and also follows palette changes. Both ways out of the page can be replaced by
 * callbacks in the options.
 */
#include "lib/wallet/views/red_packet_records_page.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/component_symbols.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/contacts/views/pull_to_refresh_area.h"
#include "lib/wallet/points_amount.h"
#include "lib/wallet/red_packet_view_model.h"
#include "lib/wallet/views/red_packet_claim_row.h"
#include "lib/wallet/views/red_packet_detail_card.h"
#include "lib/wallet/views/red_packet_texts.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("[RedPacketRecordsPage]");
const QColor kBand(0xE5, 0x3E, 0x30);
// The column of the list stays readable in a wide window.
constexpr int kMaxColumnWidth = 640;

// Changes one role of the label's own palette and leaves its other roles as they were.
void setTextColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// Takes the string by value so that the coroutine's frame owns it; a reference to the caller's
// temporary could dangle while the push is awaited.
QCoro::Task<void> pushLocation(QString location)
{
    co_await pushRoute(location);
}

class BackArrow : public QAbstractButton {
public:
    explicit BackArrow(QWidget* parent) : QAbstractButton(parent)
    {
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(QStringLiteral("back"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor color(Qt::white);
        if (isDown())
            color.setAlphaF(0.6);
        // The 9 px inset leaves a 22 x 22 px arrow in the 40 x 40 px button, so the area to click
        // is larger than the drawing.
        drawChevronLeftSymbol(painter, QRectF(rect()).adjusted(9, 9, -9, -9), color);
    }
};

// The summary and the list below it share one centred column.
QWidget* centred(QWidget* inner, QWidget* parent)
{
    // The inner widget's stretch of 100 against 1 on each side gives it nearly all the width until
    // its maximum stops it. In a holder 800 px wide it gets 640, and the two sides share the other
    // 160. Callers place the returned holder in their layout, and removing the part later means
    // removing that holder.
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    inner->setParent(holder);
    inner->setMaximumWidth(kMaxColumnWidth);
    inner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(inner, 100);
    row->addStretch(1);
    return holder;
}

}  // namespace

// --- RedPacketRecordsHeader

RedPacketRecordsHeader::RedPacketRecordsHeader(int topInset, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("redPacketRecordsHeader"));
    setFixedHeight(topInset + kBandHeight);
    back_ = new BackArrow(this);
    back_->setObjectName(QStringLiteral("redPacketRecordsBack"));
    // Measured from the bottom, so the button ends 10 px above the header's lower edge whatever
    // the top inset is.
    back_->move(8, topInset + kBandHeight - back_->height() - 10);
    connect(back_, &QAbstractButton::clicked, this, &RedPacketRecordsHeader::backPressed);
}

void RedPacketRecordsHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    const qreal h = height();
    // Half the width is the limit for rx, so that the two corner arcs meet at most and never cross
    // in a narrow header. Only the lower half of each ellipse is drawn, so ry may go up to the
    // full height.
    const qreal rx = std::min(kCurveX, w / 2);
    const qreal ry = std::min(kCurveY, h);
    QPainterPath band;
    band.moveTo(0, 0);
    band.lineTo(w, 0);
    band.lineTo(w, h - ry);
    // Qt counts angles counter-clockwise from three o'clock, so 0 with a sweep of -90 runs from
    // the right edge down to the bottom at x = w - rx. The second arc goes from 270 to 180, up to
    // the left edge. The corners left out show the page's own fill.
    band.arcTo(QRectF(w - 2 * rx, h - 2 * ry, 2 * rx, 2 * ry), 0, -90);
    band.lineTo(rx, h);
    band.arcTo(QRectF(0, h - 2 * ry, 2 * rx, 2 * ry), 270, -90);
    band.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBand);
    painter.drawPath(band);
}

// --- RedPacketRecordsPage

RedPacketRecordsPage::RedPacketRecordsPage(QString redPacketId, RedPacketRecordsOptions options, QWidget* parent)
    : QWidget(parent), redPacketId_(std::move(redPacketId)), options_(std::move(options)),
      viewModel_(ServiceLocator::instance().get<RedPacketViewModel>(redPacketId_))
{
    setObjectName(QStringLiteral("redPacketRecordsPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    header_ = new RedPacketRecordsHeader(options_.topInset, this);
    layout->addWidget(header_);

    list_ = new PullToRefreshArea(this);
    list_->setObjectName(QStringLiteral("redPacketRecordsList"));
    list_->setWidgetResizable(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Has no parent yet; setWidget() below hands it to the scroll area.
    content_ = new QWidget();
    content_->setObjectName(QStringLiteral("redPacketRecordsContent"));
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(0, 0, 0, 24);
    column_->setSpacing(0);
    spinner_ = new ActivitySpinner(28, 3, content_);
    spinner_->setObjectName(QStringLiteral("redPacketRecordsSpinner"));
    column_->addWidget(spinner_, 0, Qt::AlignHCenter);
    message_ = newPlainLabel(QStringLiteral("redPacketRecordsMessage"), content_);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setFont(appFont(14));
    message_->setContentsMargins(24, 0, 24, 0);
    column_->addWidget(message_);
    // This stretch must stay the last item: it holds short content at the top, and rebuild() finds
    // its insert position from it.
    column_->addStretch(1);
    list_->setWidget(content_);
    layout->addWidget(list_, 1);

    connect(header_, &RedPacketRecordsHeader::backPressed, this, &RedPacketRecordsPage::back);
    connect(list_, &PullToRefreshArea::refreshRequested, this,
            [this] { startDetached(viewModel_->load(), kTag, QStringLiteral("Refresh")); });
    connect(viewModel_.get(), &ViewModelBase::changed, this, &RedPacketRecordsPage::rebuild);
    // The texts are picked while the parts are created, so the watcher runs the whole rebuild.
    new TextsWatcher(this, [this] { rebuild(); });
    // Shows what the view model already holds, or the spinner. The load starts only after the
    // change signal is connected, so even a change reported at once is not missed.
    rebuild();
    startDetached(viewModel_->load(), kTag, QStringLiteral("Open"));
}

RedPacketRecordsPage::~RedPacketRecordsPage()
{
    // The child widgets are deleted after this, by QWidget's destructor, so they must not use the
    // view model when they go.
    viewModel_->dispose();
}

void RedPacketRecordsPage::back()
{
    // A given callback replaces the routing altogether. Without one, the page pops its route, or
    // goes to the profile when there is nothing to pop to.
    if (options_.onBack) {
        options_.onBack();
        return;
    }
    if (routerCanPop())
        routerPopIfPossible();
    else
        goToLocation(QStringLiteral("/profile"));
}

void RedPacketRecordsPage::viewWallet()
{
    if (options_.onViewWallet) {
        options_.onViewWallet();
        return;
    }
    // A click handler cannot await, so the push runs as a detached task.
    startDetached(pushLocation(QStringLiteral("/wallet")), kTag, QStringLiteral("View wallet"));
}

void RedPacketRecordsPage::rebuild()
{
    const AppLocalizations texts = appTextsOf(this);
    const std::optional<RedPacket>& packet = viewModel_->redPacket();
    for (QWidget* old : {static_cast<QWidget*>(card_), band_, static_cast<QWidget*>(summary_), rows_,
                         static_cast<QWidget*>(refunded_)}) {
        // band_ sits directly in content_ and is removed itself; the other parts sit in a holder
        // from centred(), which would otherwise stay behind in the column.
        if (old) {
            // The holder of a centred part goes with it.
            QWidget* holder = old->parentWidget() != content_ ? old->parentWidget() : old;
            // Hiding takes the old part out of the layout's space at once, while deleteLater()
            // keeps it alive in case this call came from one of its own signals.
            holder->hide();
            holder->deleteLater();
        }
    }
    // restyle() tests these pointers, and the path without a packet creates no new parts, so they
    // must not keep pointing at widgets due for deletion.
    card_ = nullptr;
    band_ = nullptr;
    summary_ = nullptr;
    rows_ = nullptr;
    refunded_ = nullptr;

    // The spinner and the error text stand a little below the band.
    column_->setContentsMargins(0, packet ? 0 : 48, 0, 24);
    // A packet in hand hides both the spinner and the message, even if the view model also has an
    // error.
    spinner_->setVisible(!packet && !viewModel_->hasError());
    message_->setVisible(!packet && viewModel_->hasError());
    if (!packet) {
        const QString fallback = texts.pick("出错了，请下拉重试。", "Something went wrong. Pull down to retry.");
        message_->setText(errorMessageOf(viewModel_->error(), fallback).value_or(fallback));
        restyle();
        return;
    }

    // Old parts awaiting deletion still count, but they too lie before the stretch, so the new
    // ones follow them. The first time, spinner, message and stretch give 3 - 1 = 2; after four
    // parts were added, it is 7 - 1 = 6.
    int at = column_->count() - 1;  // before the stretch
    const auto senderAvatar = packet->sender ? viewModel_->avatarUrlOf(packet->sender->id) : std::nullopt;
    card_ = new RedPacketDetailCard(*packet, senderAvatar, [this] { viewWallet(); });
    column_->insertWidget(at++, centred(card_, content_));

    band_ = new QWidget(content_);
    band_->setObjectName(QStringLiteral("redPacketRecordsBand"));
    band_->setFixedHeight(10);
    // Needed for the Window colour set in restyle() to be painted at all.
    band_->setAutoFillBackground(true);
    column_->insertWidget(at++, band_);

    summary_ = newPlainLabel(QStringLiteral("redPacketRecordsSummary"));
    summary_->setFont(appFont(13));
    summary_->setContentsMargins(16, 12, 16, 8);
    const QString count = QString::number(packet->count);
    const QString total = formatPointsAmount(packet->totalAmount);
    const QString claimed = QString::number(packet->claimedCount);
    // All three values go into one arg() call, which fills the markers in a single pass. With 10
    // packets, a total formatted as "500" and 3 claims, the English line reads "10 red packets,
    // 500 points · 3 claimed".
    summary_->setText(texts.isChinese()
                          ? QStringLiteral("%1 个红包，共 %2 积分 · 已领取 %3 个").arg(count, total, claimed)
                          : QStringLiteral("%1 red packets, %2 points · %3 claimed").arg(count, total, claimed));
    column_->insertWidget(at++, centred(summary_, content_));

    rows_ = new QWidget();
    rows_->setObjectName(QStringLiteral("redPacketClaimRows"));
    auto* rowsLayout = new QVBoxLayout(rows_);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    const QString myId = packet->myClaim && packet->myClaim->user ? packet->myClaim->user->id : QString();
    for (qsizetype i = 0; i < packet->claims.size(); ++i) {
        const RedPacketClaim& claim = packet->claims.at(i);
        const QString claimerId = claim.user ? claim.user->id : QString();
        // Without the test for an empty id, a claim that has no user would count as mine whenever
        // myId is empty as well.
        const bool mine = !myId.isEmpty() && claimerId == myId;
        const auto avatar = claim.user ? viewModel_->avatarUrlOf(claimerId) : std::nullopt;
        // The fourth argument is true while another row follows: with three claims it is true,
        // true, false.
        rowsLayout->addWidget(new RedPacketClaimRow(claim, mine, avatar, i + 1 < packet->claims.size(), rows_));
    }
    column_->insertWidget(at++, centred(rows_, content_));

    if (packet->status == QStringLiteral("REFUNDED")) {
        refunded_ = newPlainLabel(QStringLiteral("redPacketRecordsRefunded"));
        refunded_->setFont(appFont(12));
        refunded_->setWordWrap(true);
        refunded_->setAlignment(Qt::AlignCenter);
        refunded_->setContentsMargins(24, 16, 24, 8);
        refunded_->setText(texts.pick("已过期，未领取的积分已退还给发送者。",
                                      "Expired. Unclaimed points were returned to the sender."));
        column_->insertWidget(at++, centred(refunded_, content_));
    }
    restyle();
}

void RedPacketRecordsPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Queued, so that the children's palettes are set after Qt has finished handing out this
    // change. restyle() sets no palette on the page itself and so does not trigger this event
    // again.
    if (event->type() == QEvent::PaletteChange)
        QMetaObject::invokeMethod(this, &RedPacketRecordsPage::restyle, Qt::QueuedConnection);
}

void RedPacketRecordsPage::restyle()
{
    const AppThemeColors& colors = themeColorsOf(this);
    setTextColor(message_, colors.secondaryText);
    if (summary_)
        setTextColor(summary_, colors.secondaryText);
    if (refunded_)
        setTextColor(refunded_, colors.secondaryText);
    if (band_) {
        QPalette palette = band_->palette();
        palette.setColor(QPalette::Window, colors.pageBackground);
        band_->setPalette(palette);
    }
    // A role set on a child outlives a change of its parent's palette, so band_ keeps its own
    // colour although content_ is set after it.
    QPalette palette = content_->palette();
    palette.setColor(QPalette::Window, colors.surface);
    content_->setPalette(palette);
    content_->setAutoFillBackground(true);
    update();
}

void RedPacketRecordsPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Reads the theme at each paint and fills the area behind the header's cut corners.
    painter.fillRect(rect(), themeColorsOf(this).surface);
}

}  // namespace quillo
