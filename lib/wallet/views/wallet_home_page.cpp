/*
 * Shows the wallet's front page: a brand-coloured balance header with two shortcuts, an error line
 * and a card with the latest bills, in an area that can be pulled to refresh. The page takes its
 * data from the wallet store; rebuild copies the store's state into the widgets when the store or
 * the language changes. The store is refreshed on opening and on a pull. The header and the card
 * remember what they were last given, so they can redraw after a mask toggle or a language change
 * without asking the store. Routes are pushed by detached coroutines that hold no pointer to a
 * widget.
 */
#include "lib/wallet/views/wallet_home_page.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/components/component_symbols.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/loading_skeleton.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/contacts/views/pull_to_refresh_area.h"
#include "lib/wallet/points_amount.h"
#include "lib/wallet/views/points_bill_row.h"
#include "lib/wallet/wallet_store.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("[WalletHomePage]");
constexpr int kCardRadius = 16;
constexpr int kMargin = 16;

// Copies the label's palette and replaces one role, WindowText, which QLabel draws its text with;
// the other colours stay as they were.
void setTextColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// The pushed page's result is not needed.
QCoro::Task<void> pushLocation(QString location)
{
    // location is a by-value parameter, so the coroutine's frame owns the string after the click
    // handler that started it has returned.
    co_await pushRoute(location);
}

// White at an opacity from 0 to 1, letting the brand colour behind it show through.
QColor onBrand(double opacity)
{
    QColor white(Qt::white);
    white.setAlphaF(opacity);
    return white;
}

// A round button that paints one symbol.
class SymbolButton : public QAbstractButton {
public:
    SymbolButton(std::function<void(QPainter&, const QRectF&)> draw, int side, QWidget* parent = nullptr)
        : QAbstractButton(parent), draw_(std::move(draw))
    {
        setFixedSize(side, side);
        setCursor(Qt::PointingHandCursor);
        // Reachable with Tab, but a mouse click does not take the focus.
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The symbol is inset by 22 % on each side, while the whole square stays clickable: a 44
        // px button draws in about 24.6 px, a 28 px one in about 15.7 px.
        const qreal inset = width() * 0.22;
        draw_(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset));
    }

private:
    // Called again at each paint, so a function that reads changing state needs just an update()
    // to show it. What it captures must live as long as the button.
    std::function<void(QPainter&, const QRectF&)> draw_;
};

// "All" with a chevron, in the brand blue.
class AllButton : public QAbstractButton {
public:
    explicit AllButton(QWidget* parent = nullptr) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setFont(appFont(13));
    }
    // 16 px of the extra 20 are the chevron's and 4 are spare, so the hint grows and shrinks with
    // the translated text.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 20, 32}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // One colour for the text and the chevron, looked up at paint time, so a repaint is enough
        // after a theme change.
        const QColor color = themeColorsOf(this).secondaryText;
        painter.setPen(color);
        painter.setFont(font());
        // Ends where the chevron's 16 px begin, and the right alignment keeps the two together
        // when the button is wider than its hint.
        const QRect label(0, 0, width() - 16, height());
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, text());
        drawWalletSymbol(painter, QRectF(width() - 16, (height() - 16) / 2.0, 16, 16), WalletSymbol::chevronRight,
                         color);
    }
};

}  // namespace

// --- WalletActionTile

WalletActionTile::WalletActionTile(WalletSymbol symbol, QString label, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol)
{
    // The label is kept as the button's own text, which paintEvent reads back.
    setText(std::move(label));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Grows sideways with the row but keeps its height, because paintEvent places the circle and
    // the label at fixed heights.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(80);
}

void WalletActionTile::setLabel(QString label)
{
    setText(std::move(label));
    update();
}

QSize WalletActionTile::sizeHint() const
{
    return {96, 80};
}

void WalletActionTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 44 px circle is centred across the tile and spans y 4 to 48; the label's box runs from
    // 54 to 76, inside the fixed 80. Changing one of these numbers means checking the others.
    const QRectF circle(width() / 2.0 - 22, 4, 44, 44);
    painter.setPen(Qt::NoPen);
    // The circle turns more opaque while the tile is pressed, which is its press feedback.
    painter.setBrush(onBrand(isDown() ? 0.28 : 0.18));
    painter.drawEllipse(circle);
    // 11 px off each side leaves a 22 px symbol inside the 44 px circle.
    drawWalletSymbol(painter, circle.adjusted(11, 11, -11, -11), symbol_, Qt::white);
    painter.setPen(Qt::white);
    painter.setFont(appFont(13, QFont::Medium));
    painter.drawText(QRect(0, 54, width(), 22), Qt::AlignHCenter | Qt::AlignVCenter, text());
}

// --- WalletHeaderCard

WalletHeaderCard::WalletHeaderCard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("walletHeaderCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 6, kMargin + 4, 20);
    layout->setSpacing(0);

    auto* bar = new QHBoxLayout();
    bar->setSpacing(4);
    // Created without a parent, like the other widgets here; they become children of the card when
    // their row is added to its layout.
    back_ = new SymbolButton(
        [](QPainter& painter, const QRectF& box) { drawChevronLeftSymbol(painter, box, Qt::white); }, 44);
    back_->setObjectName(QStringLiteral("walletHomeBack"));
    // The button paints a symbol and has no text, so assistive tools need this name.
    back_->setAccessibleName(QStringLiteral("back"));
    title_ = new QLabel();
    title_->setObjectName(QStringLiteral("walletHomeTitle"));
    title_->setFont(appFont(17, QFont::Bold));
    bar->addWidget(back_);
    bar->addWidget(title_, 1);
    layout->addLayout(bar);

    auto* body = new QVBoxLayout();
    // Evens out the card's sides: on the left the card's 4 and this 16 make 20, and on the right
    // the card's own margin is already 16 + 4 = 20. The back button stays outside this inset,
    // closer to the edge.
    body->setContentsMargins(kMargin, 12, 0, 0);
    body->setSpacing(6);
    auto* captionRow = new QHBoxLayout();
    captionRow->setSpacing(6);
    caption_ = new QLabel();
    caption_->setObjectName(QStringLiteral("walletCurrentPointsCaption"));
    caption_->setFont(appFont(14));
    // The function reads masked_ at paint time, so toggling the mask needs no new button, just the
    // update() in showValues.
    eye_ = new SymbolButton(
        [this](QPainter& painter, const QRectF& box) {
            drawWalletSymbol(painter, box, masked_ ? WalletSymbol::eyeStruck : WalletSymbol::eye, onBrand(0.85));
        },
        28);
    eye_->setObjectName(QStringLiteral("walletMaskButton"));
    eye_->setAccessibleName(QStringLiteral("mask"));
    captionRow->addWidget(caption_);
    captionRow->addWidget(eye_);
    captionRow->addStretch(1);
    body->addLayout(captionRow);
    balance_ = new QLabel();
    balance_->setObjectName(QStringLiteral("walletBalance"));
    balance_->setFont(appFont(40, QFont::Bold));
    body->addWidget(balance_);
    yesterday_ = new QLabel();
    yesterday_->setObjectName(QStringLiteral("walletYesterday"));
    yesterday_->setFont(appFont(13));
    body->addWidget(yesterday_);
    body->addSpacing(14);

    auto* tiles = new QHBoxLayout();
    tiles->setSpacing(12);
    gift_ = new WalletActionTile(WalletSymbol::opposedArrows, QString());
    gift_->setObjectName(QStringLiteral("walletGiftTile"));
    history_ = new WalletActionTile(WalletSymbol::receipt, QString());
    history_->setObjectName(QStringLiteral("walletHistoryTile"));
    // Equal widths: both stretch alike.
    tiles->addWidget(gift_, 1);
    tiles->addWidget(history_, 1);
    body->addLayout(tiles);
    layout->addLayout(body);

    // Set once and not tied to the theme's text colours, because the card paints the brand colour
    // behind these labels.
    for (QLabel* label : {title_, balance_})
        setTextColor(label, Qt::white);
    for (QLabel* label : {caption_, yesterday_})
        setTextColor(label, onBrand(0.85));

    connect(back_, &QAbstractButton::clicked, this, [] {
        // With nothing to pop, for instance when the wallet was opened directly, the button goes
        // to the profile page instead of doing nothing.
        if (routerCanPop())
            routerPopIfPossible();
        else
            goToLocation(QStringLiteral("/profile"));
    });
    connect(eye_, &QAbstractButton::clicked, this, [this] {
        // Flips the display alone; the stored numbers stay, so unmasking needs no new data.
        masked_ = !masked_;
        showValues();
    });
    // Captures nothing, so the detached push does not depend on this card staying alive.
    connect(gift_, &QAbstractButton::clicked, this, [] {
        startDetached(pushLocation(QStringLiteral("/wallet/transfer")), kTag, QStringLiteral("Gift points"));
    });
    connect(history_, &QAbstractButton::clicked, this, [] {
        startDetached(pushLocation(QStringLiteral("/wallet/bills")), kTag, QStringLiteral("Points history"));
    });
    new TextsWatcher(this, [this] { retranslate(); });
    retranslate();
}

// Keeps the plain numbers and leaves the formatting to showValues, which also runs after a mask
// toggle or a language change.
void WalletHeaderCard::setValues(qint64 balance, qint64 yesterday, bool transferEnabled)
{
    balanceValue_ = balance;
    yesterdayValue_ = yesterday;
    // When the gift tile is hidden, the layout gives its share of the row to the history tile.
    gift_->setVisible(transferEnabled);
    showValues();
}

void WalletHeaderCard::showValues()
{
    const AppLocalizations texts = appTextsOf(this);
    const QString mask = QString::fromUtf8(kMask);
    balance_->setText(masked_ ? mask : formatPointsAmount(balanceValue_));
    // The mask replaces the plus sign as well as the digits. Unmasked, an income of 20 reads "+20"
    // and none reads "+0".
    const QString amount = masked_ ? mask : QStringLiteral("+") + formatPointsAmount(yesterdayValue_);
    yesterday_->setText(texts.pick("昨日获得 ", "Earned yesterday ") + amount);
    eye_->update();
}

void WalletHeaderCard::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    title_->setText(texts.pick("积分", "Points"));
    caption_->setText(texts.pick("当前积分", "Current points"));
    gift_->setLabel(texts.pick("积分转赠", "Gift points"));
    history_->setLabel(texts.pick("积分明细", "Points history"));
    // The line about yesterday joins a translated phrase to a number, so it has to be put together
    // again in the new language.
    showValues();
}

void WalletHeaderCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), brandAccentColor());
}

// --- RecentActivityCard

RecentActivityCard::RecentActivityCard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("walletRecentCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(0);
    auto* head = new QHBoxLayout();
    head->setContentsMargins(kMargin, 4, 8, 4);
    title_ = new QLabel();
    title_->setObjectName(QStringLiteral("walletRecentTitle"));
    title_->setFont(appFont(16, QFont::Bold));
    all_ = new AllButton();
    all_->setObjectName(QStringLiteral("walletRecentAll"));
    head->addWidget(title_, 1);
    head->addWidget(all_);
    layout->addLayout(head);
    // The rows have a container of their own, so setBills can empty its layout without touching
    // the heading.
    rows_ = new QWidget();
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    layout->addWidget(rows_);
    connect(all_, &QAbstractButton::clicked, this,
            [] { startDetached(pushLocation(QStringLiteral("/wallet/bills")), kTag, QStringLiteral("All")); });
    new TextsWatcher(this, [this] { retranslate(); });
    retranslate();
    restyle();
}

void RecentActivityCard::setBills(const QList<PointsBill>& bills)
{
    // mid stops at the end of a shorter list, so having fewer bills than kShownRows needs no
    // special case.
    const QList<PointsBill> shown = bills.mid(0, kShownRows);
    // The flag matters for a first call with no bills: that list equals the initial shown_, and
    // without hasShown_ the empty text would not be built. Later calls with the same bills leave
    // the rows in place.
    if (hasShown_ && shown == shown_)
        return;
    hasShown_ = true;
    shown_ = shown;
    while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
        // takeAt hands back the layout item without deleting its widget, so both are deleted.
        // Deleting at once also means the lookups by name below cannot find a label or divider
        // from the previous rows.
        delete item->widget();
        delete item;
    }
    if (shown.isEmpty()) {
        auto* empty = new QLabel();
        empty->setObjectName(QStringLiteral("walletRecentEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setFont(appFont(14));
        empty->setMinimumHeight(72);
        rowsLayout_->addWidget(empty);
    }
    for (int i = 0; i < shown.size(); ++i) {
        // Dividers go between rows and not around them: three bills get two lines, a single bill
        // none.
        if (i > 0) {
            auto* divider = new QFrame();
            divider->setObjectName(QStringLiteral("pointsBillDivider"));
            divider->setFixedHeight(1);
            rowsLayout_->addWidget(divider);
        }
        rowsLayout_->addWidget(new PointsBillRow(shown[i]));
    }
    // The widgets just created have no text or theme colours yet, so both passes run again after
    // each rebuild of the rows.
    retranslate();
    restyle();
}

void RecentActivityCard::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    title_->setText(texts.pick("最近明细", "Recent activity"));
    all_->setText(texts.pick("全部", "All"));
    all_->updateGeometry();
    // Looked up by name instead of kept in a member, because setBills deletes and recreates it;
    // with bills on show there is none to find.
    if (auto* empty = rows_->findChild<QLabel*>(QStringLiteral("walletRecentEmpty")))
        empty->setText(texts.pick("暂无积分明细", "No points history yet"));
}

void RecentActivityCard::restyle()
{
    const AppThemeColors& colors = themeColorsOf(this);
    setTextColor(title_, colors.appBarText);
    if (auto* empty = rows_->findChild<QLabel*>(QStringLiteral("walletRecentEmpty")))
        setTextColor(empty, colors.secondaryText);
    for (auto* divider : rows_->findChildren<QFrame*>(QStringLiteral("pointsBillDivider"))) {
        setThemedStyleSheet(divider, [=, this](const AppThemeColors& themed) {
            return QStringLiteral("QFrame { background: %1; border: none; margin-left: %2px; }")
                .arg(themed.line.name())
                .arg(kMargin + PointsBillRow::kCircle + 12);
        });
    }
    // Repaints the card itself, whose surface colour is read in paintEvent and not stored here.
    update();
}

void RecentActivityCard::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        QMetaObject::invokeMethod(this, &RecentActivityCard::restyle, Qt::QueuedConnection);
}

// Draws the rounded surface behind the child widgets.
void RecentActivityCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeColorsOf(this).surface);
    painter.drawRoundedRect(QRectF(rect()), kCardRadius, kCardRadius);
}

// --- WalletHomePage

WalletHomePage::WalletHomePage(std::shared_ptr<WalletStore> store, QWidget* parent)
    : QWidget(parent), store_(store ? std::move(store) : ServiceLocator::instance().get<WalletStore>())
{
    // By now store_ is set: a null argument makes the page use the locator's store, while a given
    // one takes its place.
    setObjectName(QStringLiteral("walletHomePage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    list_ = new PullToRefreshArea();
    list_->setObjectName(QStringLiteral("walletHomeList"));
    list_->setWidgetResizable(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(list_);

    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("walletHomeContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(0);
    // The skeleton and the header both stay in the column for good; rebuild shows one and hides
    // the other.
    skeleton_ = new WalletHomeSkeleton();
    skeleton_->setObjectName(QStringLiteral("walletHomeSkeleton"));
    column->addWidget(skeleton_);
    header_ = new WalletHeaderCard();
    column->addWidget(header_);
    error_ = new QLabel();
    error_->setObjectName(QStringLiteral("walletHomeError"));
    error_->setFont(appFont(13));
    error_->setWordWrap(true);
    error_->setContentsMargins(kMargin, 12, kMargin, 0);
    column->addWidget(error_);
    // Wraps the card to give it side and top margins. rebuild hides this box and not just the
    // card, so no gap is left behind.
    auto* recentBox = new QWidget();
    auto* recentLayout = new QVBoxLayout(recentBox);
    recentLayout->setContentsMargins(kMargin, kMargin, kMargin, 0);
    recent_ = new RecentActivityCard();
    recentLayout->addWidget(recent_);
    column->addWidget(recentBox);
    column->addStretch(1);
    list_->setWidget(content);

    connect(list_, &PullToRefreshArea::refreshRequested, this,
            [this] { startDetached(store_->refresh(), kTag, QStringLiteral("Refresh")); });
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, &WalletHomePage::onScroll);
    connect(store_.get(), &ViewModelBase::changed, this, &WalletHomePage::rebuild);
    new TextsWatcher(this, [this] { rebuild(); });
    // Shows whatever the store already holds before the refresh starts, so data from an earlier
    // visit appears without waiting.
    rebuild();
    restyle();
    // Started last, when the changed signal is connected and the widgets exist, so what the
    // refresh reports reaches rebuild.
    startDetached(store_->refresh(), kTag, QStringLiteral("Open"));
}

// Gives up this page's share of the store without disposing it, so other holders can go on using
// it.
WalletHomePage::~WalletHomePage() = default;

// Derives the whole view from the store's current state, so it can run in any order and as often
// as needed; the card skips the work when its bills are unchanged.
void WalletHomePage::rebuild()
{
    const WalletStore& store = *store_;
    // The skeleton stands for a first load with nothing to show yet. A refresh with a summary
    // present keeps the old numbers on screen, and after an error the header and the error line
    // stay visible during a new attempt.
    const bool skeleton = store.loading() && !store.summary() && !store.hasError();
    skeleton_->setVisible(skeleton);
    header_->setVisible(!skeleton);
    // Without a summary, as after a failed first load, the balance reads 0 and the error line
    // below tells why.
    header_->setValues(store.summary() ? store.summary()->balance : 0, store.yesterdayIncome(),
                       store.transferEnabled());
    const AppLocalizations texts = appTextsOf(this);
    const QString fallback = texts.pick("出错了，请下拉重试。", "Something went wrong. Pull down to retry.");
    const bool showError = !skeleton && store.hasError();
    // errorMessageOf may give no text; the fallback then takes its place, so a visible error line
    // is not left without a message.
    error_->setText(showError ? errorMessageOf(store.error(), fallback).value_or(fallback) : QString());
    error_->setVisible(showError);
    const bool recent = !skeleton && store.walletEnabled();
    recent_->parentWidget()->setVisible(recent);
    // A hidden card keeps its old rows, and they are compared with the store's bills when it is
    // shown again.
    if (recent)
        recent_->setBills(store.bills());
}

void WalletHomePage::onScroll(int offset)
{
    // The threshold itself already counts as scrolled.
    const bool scrolled = offset >= kScrolledOffset;
    if (scrolled == scrolled_)
        return;
    scrolled_ = scrolled;
}

void WalletHomePage::restyle()
{
    const AppThemeColors& colors = themeColorsOf(this);
    setTextColor(error_, colors.error);
    setThemedStyleSheet(list_, [=, this](const AppThemeColors& themed) {
        // The two child steps lead to the viewport and the content widget; the header and the card
        // lie deeper and paint their own backgrounds.
        return QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: %1; }")
            .arg(themed.pageBackground.name());
    });
    update();
}

void WalletHomePage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Runs after the palette event has been delivered, not inside it, since restyle sets a palette
    // and a style sheet of its own.
    if (event->type() == QEvent::PaletteChange)
        QMetaObject::invokeMethod(this, &WalletHomePage::restyle, Qt::QueuedConnection);
}

void WalletHomePage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Fills the page with the same colour as the list's background, so no other shade shows around
    // or behind the list.
    painter.fillRect(rect(), themeColorsOf(this).pageBackground);
}

}  // namespace quillo
