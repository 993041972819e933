/*
 * Shows the points history of one month, filtered by category, with pull to refresh and paging.
 * Control runs in a circle: the pills' menus, a pull or a scroll start a task on the view model,
 * whose changed signal calls rebuild, which writes the view model's state into the widgets.
 * rebuildRows recreates the bill rows only when the bills differ from shownBills_. Colours take a
 * separate path: a palette change queues restyle. The page disposes of its view model when it is
 * destroyed.
 */
#include "lib/wallet/views/points_history_page.h"

#include "lib/app/error_messages.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/loading_skeleton.h"
#include "lib/base/date_skeleton.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/contacts/views/pull_to_refresh_area.h"
#include "lib/wallet/points_amount.h"
#include "lib/wallet/points_history_view_model.h"
#include "lib/wallet/views/points_bill_row.h"
#include "lib/wallet/views/wallet_symbols.h"
#include "lib/wallet/wallet_repository.h"
#include "lib/wallet/wallet_store.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("[PointsHistoryPage]");
constexpr int kMargin = 16;
constexpr int kPillHeight = 36;

// Changes only the text role in a copy of the label's palette. The colour is fixed at the time of
// the call, so restyle has to set it again when the theme changes.
void setTextColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

}  // namespace

QString historyCategoryLabel(const AppLocalizations& texts, const std::optional<QString>& category)
{
    // No category is treated like an empty one. Both match none of the cases below and end at "All
    // types", as does a category not listed here.
    const QString value = category.value_or(QString());
    if (value == WalletRepository::kRedPacketCategory)
        return texts.pick("红包", "Red packet");
    if (value == WalletRepository::kTransferCategory)
        return texts.pick("积分转赠", "Points gift");
    if (value == WalletRepository::kAdminCategory)
        return texts.pick("积分调整", "Points adjustment");
    return texts.pick("全部类型", "All types");
}

QString historyMonthLabel(const AppLocalizations& texts, const QDate& month, const QString& skeleton)
{
    // Midnight in local time: the formatter reads local time, so the month
    // shown is the month given whatever the zone.
    return formatDateSkeleton(month.startOfDay(), skeleton, texts.formattingLocale().bcp47Name());
}

// Twelve months, newest first, each as its first day. Starting from day 1 keeps addMonths from
// having to clamp a day such as the 31st. For 15 March 2024 the list runs from 1 March 2024 back
// to 1 April 2023.
QList<QDate> historyMonthChoices(const QDate& current)
{
    QList<QDate> months;
    const QDate first(current.year(), current.month(), 1);
    for (int i = 0; i < 12; ++i)
        months.append(first.addMonths(-i));
    return months;
}

// --- HistoryFilterPill

HistoryFilterPill::HistoryFilterPill(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // The pill can be reached with the Tab key, but a click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setFont(appFont(14, QFont::Medium));
    setFixedHeight(kPillHeight);
}

QSize HistoryFilterPill::sizeHint() const
{
    // Left padding 16, text, gap 6, chevron 16, right padding 14: 52 px besides the text.
    // paintEvent uses the same numbers, so change them together.
    return {fontMetrics().horizontalAdvance(text()) + 16 + 6 + 16 + 14, kPillHeight};
}

void HistoryFilterPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    painter.setPen(QPen(colors.line, 1));
    painter.setBrush(isDown() ? colors.searchFill : colors.surface);
    // A 1 px pen is centred on its path; half a pixel of inset keeps the whole outline inside the
    // widget.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.setPen(colors.appBarText);
    painter.setFont(font());
    // The same 52 px are taken off here: a pill 132 px wide leaves 80 for the text, from 16 to 96,
    // and the chevron starts at 102.
    const QRect label(16, 0, width() - 16 - 14 - 16 - 6, height());
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, text());
    drawWalletSymbol(painter, QRectF(width() - 14 - 16, (height() - 16) / 2.0, 16, 16), WalletSymbol::chevronDown,
                     colors.secondaryText);
}

// --- PointsHistoryPage

PointsHistoryPage::PointsHistoryPage(std::shared_ptr<WalletStore> store,
                                     std::shared_ptr<PointsHistoryViewModel> viewModel, QWidget* parent)
    : QWidget(parent), store_(store ? std::move(store) : ServiceLocator::instance().get<WalletStore>()),
      viewModel_(viewModel ? std::move(viewModel) : ServiceLocator::instance().get<PointsHistoryViewModel>())
{
    setObjectName(QStringLiteral("pointsHistoryPage"));
    const AppLocalizations texts = appTextsOf(this);

    list_ = new PullToRefreshArea();
    list_->setObjectName(QStringLiteral("pointsHistoryList"));
    list_->setWidgetResizable(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("pointsHistoryContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 24);
    column->setSpacing(0);

    auto* filters = new QHBoxLayout();
    filters->setContentsMargins(kMargin, 4, kMargin, 8);
    filters->setSpacing(12);
    categoryPill_ = new HistoryFilterPill();
    categoryPill_->setObjectName(QStringLiteral("pointsHistoryCategoryPill"));
    monthPill_ = new HistoryFilterPill();
    monthPill_->setObjectName(QStringLiteral("pointsHistoryMonthPill"));
    filters->addWidget(categoryPill_);
    filters->addWidget(monthPill_);
    filters->addStretch(1);
    column->addLayout(filters);

    auto* monthRow = new QHBoxLayout();
    monthRow->setContentsMargins(kMargin, 10, kMargin, 10);
    monthLabel_ = new QLabel();
    monthLabel_->setObjectName(QStringLiteral("pointsHistoryMonth"));
    monthLabel_->setFont(appFont(16, QFont::Bold));
    totals_ = new QLabel();
    totals_->setObjectName(QStringLiteral("pointsHistoryTotals"));
    totals_->setFont(appFont(13));
    monthRow->addWidget(monthLabel_, 1);
    monthRow->addWidget(totals_);
    column->addLayout(monthRow);

    // Skeleton, message and rows share the column; rebuild decides which of them are seen.
    skeleton_ = new WalletRowsSkeleton(kSkeletonRows);
    skeleton_->setObjectName(QStringLiteral("pointsHistorySkeleton"));
    column->addWidget(skeleton_);
    message_ = new QLabel();
    message_->setObjectName(QStringLiteral("pointsHistoryMessage"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setFont(appFont(14));
    message_->setContentsMargins(kMargin, 48, kMargin, 48);
    column->addWidget(message_);
    rows_ = new QWidget();
    rows_->setObjectName(QStringLiteral("pointsHistoryRows"));
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    column->addWidget(rows_);
    column->addStretch(1);
    // The content already has its layout, as QScrollArea requires at this point.
    list_->setWidget(content);

    frame_ = new AppBackButton(texts.pick("积分明细", "Points history"), list_, QStringLiteral("/wallet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);

    connect(categoryPill_, &QAbstractButton::clicked, this, [this] { openCategoryMenu(); });
    connect(monthPill_, &QAbstractButton::clicked, this, [this] { openMonthMenu(); });
    connect(list_, &PullToRefreshArea::refreshRequested, this,
            [this] { startDetached(viewModel_->load(), kTag, QStringLiteral("Refresh")); });
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, &PointsHistoryPage::onScroll);
    connect(viewModel_.get(), &ViewModelBase::changed, this, &PointsHistoryPage::rebuild);
    // rebuild reads nothing from the store itself; a change there makes the page read the view
    // model again.
    connect(store_.get(), &ViewModelBase::changed, this, &PointsHistoryPage::rebuild);
    // The labels hold finished strings, so a change of language has to write them again.
    new TextsWatcher(this, [this] { rebuild(); });
    // Fills the widgets from the view model's present state, so they are not blank until its first
    // signal.
    rebuild();
    restyle();
    // Started last, when the connections exist, so that changes signalled during the load reach
    // rebuild.
    startDetached(viewModel_->load(), kTag, QStringLiteral("Open"));
}

PointsHistoryPage::~PointsHistoryPage()
{
    if (menu_)
        menu_->deleteLater();
    // Applies to a view model passed in as well as to one from the locator, so a caller must not
    // go on using it after the page is gone.
    viewModel_->dispose();
}

QMenu* PointsHistoryPage::newMenu()
{
    // At most one menu is kept: one that still exists is scheduled for deletion before the next
    // takes its place.
    if (menu_)
        menu_->deleteLater();
    auto* menu = new QMenu(this);
    // The menu is created afresh for each opening, so it is deleted when it closes rather than
    // piling up under the page.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    setThemedStyleSheet(menu, [=, this](const AppThemeColors& themed) {
        // The first call fills %1 to %3 together, then each later one fills the lowest marker
        // left: the height goes into both %4 and the last colour into %5. The order of the calls
        // matters.
        return QStringLiteral("QMenu { background: %1; border: 1px solid %2; border-radius: 12px;"
                              " padding: 6px 0; }"
                              "QMenu::item { color: %3; min-height: %4px; max-height: %4px;"
                              " padding: 0 28px 0 20px; }"
                              "QMenu::item:selected { background: %5; }")
            .arg(themed.surface.name(), themed.line.name(), themed.appBarText.name())
            .arg(kMenuItemHeight)
            .arg(themed.searchFill.name());
    });
    menu->setFont(appFont(14));
    menu_ = menu;
    return menu;
}

QMenu* PointsHistoryPage::openCategoryMenu()
{
    const AppLocalizations texts = appTextsOf(this);
    QMenu* menu = newMenu();
    menu->setObjectName(QStringLiteral("pointsHistoryCategoryMenu"));
    const QStringList values{QString(), WalletRepository::kRedPacketCategory, WalletRepository::kTransferCategory,
                             WalletRepository::kAdminCategory};
    for (const QString& value : values) {
        std::optional<QString> category;
        if (!value.isEmpty())
            category = value;
        QAction* action = menu->addAction(historyCategoryLabel(texts, category));
        // The raw value is kept beside the translated label, so an entry can be identified in
        // either language.
        action->setData(value);
        // The value is captured by copy because the action fires after this method and its loop
        // variable are gone.
        connect(action, &QAction::triggered, this,
                [this, value] { startDetached(viewModel_->selectCategory(value), kTag, QStringLiteral("Category")); });
    }
    // popup returns at once, 4 px below the pill, so the caller gets the menu while it is open;
    // the choice arrives later through triggered.
    menu->popup(categoryPill_->mapToGlobal(QPoint(0, categoryPill_->height() + 4)));
    return menu;
}

QMenu* PointsHistoryPage::openMonthMenu()
{
    const AppLocalizations texts = appTextsOf(this);
    QMenu* menu = newMenu();
    menu->setObjectName(QStringLiteral("pointsHistoryMonthMenu"));
    // The choices count back from currentMonth(), while the pill shows month(), the one selected.
    for (const QDate& month : historyMonthChoices(viewModel_->currentMonth())) {
        QAction* action = menu->addAction(historyMonthLabel(texts, month, QStringLiteral("yMMM")));
        action->setData(month);
        connect(action, &QAction::triggered, this,
                [this, month] { startDetached(viewModel_->selectMonth(month), kTag, QStringLiteral("Month")); });
    }
    menu->popup(monthPill_->mapToGlobal(QPoint(0, monthPill_->height() + 4)));
    return menu;
}

void PointsHistoryPage::rebuild()
{
    const PointsHistoryViewModel& vm = *viewModel_;
    const AppLocalizations texts = appTextsOf(this);
    // The pill's size hint depends on its text, so the layout is told to measure it again after
    // the new label is set.
    categoryPill_->setText(historyCategoryLabel(texts, vm.category()));
    categoryPill_->updateGeometry();
    monthPill_->setText(historyMonthLabel(texts, vm.month(), QStringLiteral("yMMM")));
    monthPill_->updateGeometry();
    // Same month as on the pill, but with the longer skeleton, which spells out its name.
    monthLabel_->setText(historyMonthLabel(texts, vm.month(), QStringLiteral("yMMMM")));
    // Without totals the label is cleared as well as hidden, so no figures from an earlier month
    // stay in it.
    if (const auto& totals = vm.totals()) {
        totals_->setText(texts.pick("支出 ", "Out ") + formatPointsAmount(totals->totalOut) +
                         texts.pick(" · 收入 ", " · In ") + formatPointsAmount(totals->totalIn));
        totals_->show();
    } else {
        totals_->clear();
        totals_->hide();
    }
    // With no bills, either the skeleton or the message shows, depending on whether a load is
    // running. With bills both are hidden, so a refresh or an error leaves the rows already listed
    // in view.
    const bool empty = vm.bills().isEmpty();
    skeleton_->setVisible(empty && vm.loading());
    message_->setVisible(empty && !vm.loading());
    if (empty && !vm.loading()) {
        const QString fallback = texts.pick("出错了，请下拉重试。", "Something went wrong. Pull down to retry.");
        // The fallback is used twice: passed to errorMessageOf, and again if that returns no
        // message. An empty list without an error gets the neutral text.
        message_->setText(vm.hasError() ? errorMessageOf(vm.error(), fallback).value_or(fallback)
                                        : texts.pick("暂无积分明细", "No points history yet"));
    }
    rebuildRows();
}

void PointsHistoryPage::rebuildRows()
{
    const QList<PointsBill>& bills = viewModel_->bills();
    // Each bill adds two layout items, its row and a divider, so three bills mean six. When bills
    // and count both match, the widgets are kept, which spares the work on signals that changed
    // something else. A change of language needs no rebuild here, as each row watches the texts
    // itself.
    if (bills == shownBills_ && rowsLayout_->count() == 2 * bills.size())
        return;
    shownBills_ = bills;
    while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
        // takeAt hands over the layout item but leaves its widget a child of rows_, so both must
        // be deleted.
        delete item->widget();
        delete item;
    }
    for (const PointsBill& bill : bills) {
        rowsLayout_->addWidget(new PointsBillRow(bill));
        auto* divider = new QFrame();
        divider->setObjectName(QStringLiteral("pointsBillDivider"));
        divider->setFixedHeight(1);
        setThemedStyleSheet(divider, [=, this](const AppThemeColors& themed) {
            // The line starts under the text, past the row's circle: 16 + 40 + 12 = 68 px. The 12
            // and the margin must follow the gap and padding in PointsBillRow.
            return QStringLiteral("QFrame { background: %1; border: none; margin-left: %2px; }")
                .arg(themed.line.name())
                .arg(kMargin + PointsBillRow::kCircle + 12);
        });
        rowsLayout_->addWidget(divider);
    }
}

void PointsHistoryPage::onScroll()
{
    const QScrollBar* bar = list_->verticalScrollBar();
    // Distance left to the bottom: a maximum of 2000 at value 1900 leaves 100. Clamped at 0 in
    // case the value lies past the maximum.
    const int remaining = std::max(0, bar->maximum() - bar->value());
    // The request repeats on each scroll step inside this distance, not just on the first.
    if (remaining < kPagingDistance)
        startDetached(viewModel_->loadMore(), kTag, QStringLiteral("Load more"));
}

void PointsHistoryPage::restyle()
{
    const AppThemeColors& colors = themeColorsOf(this);
    setTextColor(monthLabel_, colors.appBarText);
    setTextColor(totals_, colors.secondaryText);
    setTextColor(message_, colors.secondaryText);
    setThemedStyleSheet(list_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: %1; }")
            .arg(themed.pageBackground.name());
    });
    // Must give the same sheet as rebuildRows, or the dividers would shift after a theme change.
    for (auto* divider : rows_->findChildren<QFrame*>(QStringLiteral("pointsBillDivider"))) {
        setThemedStyleSheet(divider, [=, this](const AppThemeColors& themed) {
            return QStringLiteral("QFrame { background: %1; border: none; margin-left: %2px; }")
                .arg(themed.line.name())
                .arg(kMargin + PointsBillRow::kCircle + 12);
        });
    }
    update();
}

void PointsHistoryPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Queued so that the colours are set after the palette event has been dealt with, not in the
    // middle of it. The call is dropped if the page is destroyed before then.
    if (event->type() == QEvent::PaletteChange)
        QMetaObject::invokeMethod(this, &PointsHistoryPage::restyle, Qt::QueuedConnection);
}

void PointsHistoryPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Paints the page's own background, so areas its children leave uncovered match the list.
    painter.fillRect(rect(), themeColorsOf(this).pageBackground);
}

}  // namespace quillo
