/*
 * Shows a searchable country list in a bottom sheet and hands the chosen country back to the
 * awaiting caller. The countries come from a given list or from a load that may still be running,
 * and rebuild turns that source, the search text and the language into one of four pages: spinner,
 * list, retry or no results. Typing, a finished load, a retry and a language change lead back to
 * rebuild. A chosen row closes the sheet with its country as the result, which showCountryPicker
 * unpacks.
 */
#include "lib/screens/auth/country_picker_sheet.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/bottom_sheet.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/base/detached_task.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace quillo {
namespace {

// Custom roles start above Qt::UserRole, so they don't collide with the roles Qt itself uses.
enum Role { NameRole = Qt::UserRole + 1, DialCodeRole, FlagRole };

// One row: the flag, the name and, at the end, the dial code in semi-bold.
class CountryRowDelegate : public QStyledItemDelegate {
public:
    // Colours come from the sheet: the list's own palette is see-through.
    CountryRowDelegate(const QWidget* sheet, QObject* parent) : QStyledItemDelegate(parent), sheet_(sheet) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return QSize(option.rect.width(), CountryPickerSheet::kRowHeight);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The view shares this painter between rows, so font, pen and render hint are put back at
        // the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const AppThemeColors& colors = themeColorsOf(sheet_);
        const QRect row = option.rect;
        if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus)) {
            painter->fillRect(row, colors.searchFill);
        }
        const int padding = 20;
        const QRect flagBox(row.left() + padding, row.top(), 34, row.height());
        painter->setFont(countryFlagFont(CountryPickerSheet::kFlagPixelSize));
        painter->setPen(colors.searchText);
        painter->drawText(flagBox, Qt::AlignVCenter | Qt::AlignLeft, index.data(FlagRole).toString());

        const QFont dialFont = appFont(15, QFont::DemiBold);
        const QString dial = index.data(DialCodeRole).toString();
        const int dialWidth = QFontMetrics(dialFont).horizontalAdvance(dial);
        // The dial code is measured first and set against the right edge, so the name can take
        // whatever width is left.
        const QRect dialBox(row.right() - padding - dialWidth, row.top(), dialWidth, row.height());
        painter->setFont(dialFont);
        painter->setPen(colors.secondaryText);
        painter->drawText(dialBox, Qt::AlignVCenter | Qt::AlignRight, dial);

        const QFont nameFont = appFont(15);
        // The 24 is a gap of 12 on each side of the name. For a row from 0 to 359 and a dial code
        // 40 wide, the flag box ends at 53 and the dial box starts at 299, so the name starts at
        // 65 and is 222 wide. In a very narrow row the width stops at 0 instead of going negative.
        const QRect nameBox(flagBox.right() + 12, row.top(), std::max(0, dialBox.left() - flagBox.right() - 24),
                            row.height());
        painter->setFont(nameFont);
        painter->setPen(colors.appBarText);
        // Shortened with an ellipsis, so a long name doesn't run into the dial code.
        const QString name =
            QFontMetrics(nameFont).elidedText(index.data(NameRole).toString(), Qt::ElideRight, nameBox.width());
        painter->drawText(nameBox, Qt::AlignVCenter | Qt::AlignLeft, name);
        painter->restore();
    }

private:
    const QWidget* sheet_;
};

}  // namespace

// Takes the size from the app font but replaces its families with colour emoji fonts, tried in
// order, one of which is commonly present on each desktop platform.
QFont countryFlagFont(int pixelSize)
{
    QFont font = appFont(pixelSize);
    font.setFamilies(
        {QStringLiteral("Noto Color Emoji"), QStringLiteral("Apple Color Emoji"), QStringLiteral("Segoe UI Emoji")});
    return font;
}

// Builds the pages and the search field, then lets retranslate fill in the texts and the first
// content. Widgets created without a parent here get one when they are added to a layout or the
// stack.
CountryPickerSheet::CountryPickerSheet(QList<CountryOption> countries, std::optional<CountryLoad> pendingLoad,
                                       CountryRetry retry, QWidget* parent)
    : QWidget(parent), given_(std::move(countries)), givenLoad_(std::move(pendingLoad)), retryAction_(std::move(retry)),
      title_(new QLabel(this)), search_(nullptr), stack_(new QStackedWidget(this)),
      spinner_(new ActivitySpinner(28, 3, nullptr)), list_(new QListView()), model_(new QStandardItemModel(this)),
      retry_(new QPushButton()), noResults_(new QLabel())
{
    setObjectName(QStringLiteral("countryPickerSheet"));
    title_->setObjectName(QStringLiteral("countryPickerTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    title_->setFont(appFont(17, QFont::Bold));
    SearchFieldOptions options;
    // The text is stored rather than passed along, because rebuild also runs for other reasons and
    // must keep the current search.
    options.onChanged = [this](const QString& text) {
        query_ = text;
        rebuild();
    };
    search_ = new SearchField(options, this);
    search_->setObjectName(QStringLiteral("countryPickerSearch"));

    auto* loading = new QWidget();
    auto* loadingLayout = new QVBoxLayout(loading);
    spinner_->setObjectName(QStringLiteral("countryPickerSpinner"));
    loadingLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    list_->setObjectName(QStringLiteral("countryPickerList"));
    list_->setModel(model_);
    // A view doesn't own its delegate, so the list is made its parent. The sheet pointer the
    // delegate holds stays valid because the list lives inside the sheet.
    list_->setItemDelegate(new CountryRowDelegate(this, list_));
    list_->setFrameShape(QFrame::NoFrame);
    // Without tracking, the view gets no mouse moves while no button is down, and the hover fill
    // of the rows depends on them.
    list_->setMouseTracking(true);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setUniformItemSizes(true);
    list_->viewport()->setAutoFillBackground(false);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) { choose(index.row()); });
    connect(list_, &QListView::activated, this, [this](const QModelIndex& index) { choose(index.row()); });
    auto* retryPage = new QWidget();
    auto* retryLayout = new QVBoxLayout(retryPage);
    retry_->setObjectName(QStringLiteral("countryPickerRetry"));
    retry_->setCursor(Qt::PointingHandCursor);
    retry_->setMinimumWidth(120);
    connect(retry_, &QPushButton::clicked, this, [this] {
        if (!retryAction_)
            return;
        // The new load takes precedence over the given one in currentLoad, so the rebuild right
        // after shows the spinner if it is still running.
        ownLoad_ = retryAction_();
        rebuild();
    });
    retryLayout->addWidget(retry_, 0, Qt::AlignCenter);
    noResults_->setObjectName(QStringLiteral("countryPickerNoResults"));
    noResults_->setTextFormat(Qt::PlainText);
    noResults_->setAlignment(Qt::AlignCenter);
    noResults_->setFont(appFont(15));
    // The order of the pages is fixed: rebuild selects them by index, 0 for loading, 1 for the
    // list, 2 for retry and 3 for no results.
    stack_->addWidget(loading);
    stack_->addWidget(list_);
    stack_->addWidget(retryPage);
    stack_->addWidget(noResults_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 4, 16, 0);
    layout->setSpacing(12);
    layout->addWidget(title_);
    layout->addWidget(search_);
    layout->addWidget(stack_, 1);
    connect(&AppAppearance::instance(), &AppAppearance::textsChanged, this, &CountryPickerSheet::retranslate);
    // Must come last: it ends in rebuild, which needs the search field, the model and the four
    // pages in place.
    retranslate();
}

void CountryPickerSheet::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    title_->setText(texts.pick("选择国家/地区", "Select country"));
    search_->setHint(texts.pick("搜索国家或区号", "Search country or code"));
    retry_->setText(texts.pick("重试", "Retry"));
    noResults_->setText(texts.pick("未找到结果", "No results found"));
    setThemedStyleSheet(title_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("color: %1;").arg(themed.appBarText.name());
    });
    setThemedStyleSheet(noResults_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("color: %1;").arg(themed.secondaryText.name());
    });
    // Country names and the filter depend on the language, so the rows are made again along with
    // the labels.
    rebuild();
}

std::optional<CountryLoad> CountryPickerSheet::currentLoad() const
{
    return ownLoad_ ? ownLoad_ : givenLoad_;
}

// Starts one wait per load. Rebuild calls this each time it finds the load running, for instance
// on each typed character, and without the check each call would add another waiter.
void CountryPickerSheet::follow(const CountryLoad& load)
{
    if (followed_ == load)
        return;
    followed_ = load;
    startDetached(waitForLoad(QPointer<CountryPickerSheet>(this), load), QStringLiteral("CountryPickerSheet"),
                  QStringLiteral("country list wait"));
}

// The sheet can be closed during the wait, so it is held through a QPointer and tested after the
// coroutine resumes. The load is taken by value, so the coroutine keeps its own copy while
// suspended.
QCoro::Task<void> CountryPickerSheet::waitForLoad(QPointer<CountryPickerSheet> sheet, CountryLoad load)
{
    co_await load.wait();
    if (!sheet)
        co_return;
    // Only the load the sheet follows now moves it on.
    if (sheet->currentLoad() == load)
        sheet->rebuild();
}

// Picks the page in a fixed order: a running load, then an empty source that can be retried, then
// the filtered rows. It also keeps shown_ and the model in step, since choose uses a model row as
// an index into shown_.
void CountryPickerSheet::rebuild()
{
    const std::optional<CountryLoad> load = currentLoad();
    if (load && load->isRunning()) {
        body_ = Body::Loading;
        stack_->setCurrentIndex(0);
        follow(*load);
        return;
    }
    // Once there is a load, its result replaces the given list, even when that result is empty.
    const QList<CountryOption> countries = load ? *load->result() : given_;
    // Tests the unfiltered list, so a search without matches leads to the no-results page, not to
    // retry. An empty source without a retry action also ends on the no-results page.
    if (countries.isEmpty() && retryAction_) {
        body_ = Body::Retry;
        shown_.clear();
        model_->clear();
        stack_->setCurrentIndex(2);
        return;
    }
    const QString language = appTextsOf(this).isChinese() ? QStringLiteral("zh") : QStringLiteral("en");
    shown_ = filterCountries(countries, query_, language);
    model_->clear();
    for (const CountryOption& country : shown_) {
        auto* item = new QStandardItem();
        const QString name = countryDisplayName(country, language);
        item->setData(name, NameRole);
        item->setData(country.dialCode, DialCodeRole);
        item->setData(country.flag, FlagRole);
        // The delegate paints the row from custom roles, so name and dial code are joined here for
        // screen readers.
        item->setData(name + QLatin1Char(' ') + country.dialCode, Qt::AccessibleTextRole);
        model_->appendRow(item);
    }
    body_ = shown_.isEmpty() ? Body::NoResults : Body::List;
    stack_->setCurrentIndex(shown_.isEmpty() ? 3 : 1);
}

// The bounds check also covers an invalid index, whose row is -1.
void CountryPickerSheet::choose(int row)
{
    if (row < 0 || row >= shown_.size())
        return;
    closeBottomSheet(this, QVariant::fromValue(shown_.at(row)));
}

// Suspends until the sheet closes, then returns the chosen country, or nullopt when the sheet gave
// no country.
QCoro::Task<std::optional<CountryOption>> showCountryPicker(QWidget* context, QList<CountryOption> countries,
                                                            std::optional<CountryLoad> pendingLoad, CountryRetry retry)
{
    auto* sheet = new CountryPickerSheet(std::move(countries), std::move(pendingLoad), std::move(retry));
    BottomSheetOptions options;
    options.heightFraction = CountryPickerSheet::kHeightFraction;
    const QVariant chosen = co_await showBottomSheet(context, sheet, options);
    // Compares the exact type, so an empty QVariant or another kind of result becomes nullopt
    // rather than a default-constructed country.
    if (chosen.metaType() != QMetaType::fromType<CountryOption>())
        co_return std::nullopt;
    co_return chosen.value<CountryOption>();
}

}  // namespace quillo
