/*
 * Draws a tappable accent-coloured card whose face depends on the wallet store. Store changes,
 * text changes and the constructor all lead to rebuild(), which derives state_ afresh and sets
 * visibility, texts, stack page and cursor from it. The mouse handler reads the same state_, so
 * what a tap does matches the face last built.
 */
#include "lib/settings/views/points_card.h"

#include "lib/app/app_localizations.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/loading_skeleton.h"
#include "lib/base/detached_task.h"
#include "lib/settings/views/profile_tab_symbols.h"
#include "lib/wallet/points_amount.h"
#include "lib/wallet/wallet_store.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("PointsCard");
constexpr int kHeight = 76;

// The arrow at the card's right end.
class ArrowView : public QWidget {
public:
    explicit ArrowView(QWidget* parent) : QWidget(parent) { setFixedSize(18, 18); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        drawProfileTabSymbol(painter, ProfileTabSymbol::Chevron, QRectF(rect()), QColor(Qt::white));
    }
};

// Turns a task with a result into one without, the form handed to startDetached() here. The task
// is taken by value so that this coroutine's frame owns it while it is suspended.
QCoro::Task<void> ignoreResult(QCoro::Task<QVariant> pushed)
{
    co_await std::move(pushed);
}

}  // namespace

// A null store is accepted: nothing is connected and the card stays hidden.
PointsCard::PointsCard(std::shared_ptr<WalletStore> store, QWidget* parent)
    : QFrame(parent), store_(std::move(store)), stack_(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("pointsCard"));
    setFixedHeight(kHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);

    content_ = new QWidget(stack_);
    auto* row = new QHBoxLayout(content_);
    row->setContentsMargins(18, 12, 16, 12);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    title_ = new QLabel(content_);
    title_->setObjectName(QStringLiteral("pointsCardTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(appFont(14, QFont::DemiBold));
    balance_ = new QLabel(content_);
    balance_->setObjectName(QStringLiteral("pointsCardBalance"));
    balance_->setTextFormat(Qt::PlainText);
    balance_->setFont(appFont(22, QFont::Bold));
    // The text sits on the accent fill from paintEvent(), so it is white whatever the theme.
    for (QLabel* label : {title_, balance_}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor(Qt::white));
        label->setPalette(palette);
    }
    texts->addStretch(1);
    texts->addWidget(title_);
    texts->addWidget(balance_);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    row->addWidget(new ArrowView(content_), 0, Qt::AlignVCenter);
    stack_->addWidget(content_);

    skeleton_ = new AccentCardSkeleton(stack_);
    skeleton_->setObjectName(QStringLiteral("pointsCardSkeleton"));
    stack_->addWidget(skeleton_);

    // Passing this as the context ends the connection when the card is destroyed, even if the
    // shared store lives on.
    if (store_)
        connect(store_.get(), &ViewModelBase::changed, this, [this] { rebuild(); });
    new TextsWatcher(this, [this] { rebuild(); });
    rebuild();
}

// The order of the tests decides. A disabled wallet hides the card even if a summary is held, and
// a held summary wins over loading and errors, so a refresh with a balance on screen does not fall
// back to the skeleton. With no summary, loading without an error gives Loading; loading with an
// error still set gives Plain.
PointsCard::State PointsCard::stateOf(const WalletStore& store)
{
    if (!store.walletEnabled())
        return State::Hidden;
    if (store.summary())
        return State::Balance;
    if (!store.loading() || store.hasError())
        return State::Plain;
    return State::Loading;
}

void PointsCard::rebuild()
{
    state_ = store_ ? stateOf(*store_) : State::Hidden;
    setVisible(state_ != State::Hidden);
    title_->setText(appTextsOf(this).pick("积分", "Points"));
    balance_->setVisible(state_ == State::Balance);
    // Balance comes from stateOf() alone, so both the store and its summary are present here.
    if (state_ == State::Balance)
        balance_->setText(formatPointsAmount(store_->summary()->balance));
    // Balance and Plain share content_ and differ just in whether the balance label is visible.
    stack_->setCurrentWidget(state_ == State::Loading ? static_cast<QWidget*>(skeleton_) : content_);
    setCursor(state_ == State::Loading ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

void PointsCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(brandAccentColor());
    painter.drawRoundedRect(QRectF(rect()), 16, 16);
}

void PointsCard::mouseReleaseEvent(QMouseEvent* event)
{
    // The release must fall inside the card, so dragging off it before letting go cancels the tap.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    if (state_ != State::Balance && state_ != State::Plain)
        return;
    startDetached(ignoreResult(pushRoute(QStringLiteral("/wallet"))), kTag, QStringLiteral("open wallet"));
}

}  // namespace quillo
