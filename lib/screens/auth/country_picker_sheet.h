#pragma once

#include "lib/session/country_options.h"

#include <QListView>
#include <QMetaType>
#include <QStandardItemModel>
#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;

Q_DECLARE_METATYPE(quillo::CountryOption)

namespace quillo {

class ActivitySpinner;
class SearchField;

// Starts the country list again and hands over the new load.
using CountryRetry = std::function<CountryLoad()>;

// The country picker: a title, a search field and the countries (flag,
// name, dial code). While a load runs it shows a ring; an empty list offers
// "Retry" where the caller gave a retry, else "No results found". Clicking a
// row closes the sheet with that country.
class CountryPickerSheet : public QWidget {
    Q_OBJECT

public:
    CountryPickerSheet(QList<CountryOption> countries, std::optional<CountryLoad> pendingLoad, CountryRetry retry,
                       QWidget* parent = nullptr);

    enum class Body { Loading, List, Retry, NoResults };
    Body body() const { return body_; }
    // The rows shown, in order.
    const QList<CountryOption>& shownCountries() const { return shown_; }
    SearchField* searchField() const { return search_; }
    QListView* listView() const { return list_; }
    QPushButton* retryButton() const { return retry_; }
    // Picks the row as a click would.
    void choose(int row);

    static constexpr int kRowHeight = 52;
    static constexpr int kFlagPixelSize = 24;
    static constexpr double kHeightFraction = 0.75;

private:
    void rebuild();
    void retranslate();
    void follow(const CountryLoad& load);
    static QCoro::Task<void> waitForLoad(QPointer<CountryPickerSheet> sheet, CountryLoad load);
    std::optional<CountryLoad> currentLoad() const;

    QList<CountryOption> given_;
    std::optional<CountryLoad> givenLoad_;
    std::optional<CountryLoad> ownLoad_;
    std::optional<CountryLoad> followed_;
    CountryRetry retryAction_;
    QString query_;
    Body body_ = Body::List;
    QList<CountryOption> shown_;

    QLabel* title_;
    SearchField* search_;
    QStackedWidget* stack_;
    ActivitySpinner* spinner_;
    QListView* list_;
    QStandardItemModel* model_;
    QPushButton* retry_;
    QLabel* noResults_;
};

// Shows the picker as a modal sheet (three quarters of the window's height,
// over the theme's veil); the chosen country, or none when it was closed
// otherwise.
QCoro::Task<std::optional<CountryOption>> showCountryPicker(QWidget* context, QList<CountryOption> countries,
                                                            std::optional<CountryLoad> pendingLoad = std::nullopt,
                                                            CountryRetry retry = {});

// The font of the flags: the colour emoji fonts, at the given pixel size.
QFont countryFlagFont(int pixelSize);

}  // namespace quillo
