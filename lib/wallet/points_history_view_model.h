#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/transport/api/wallet_records.h"
#include "lib/transport/http/api_error.h"
#include "lib/wallet/points_bill.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class SocketService;
class WalletRepository;

// The points history of one page visit: one month at a time, all categories
// or one, with the month's totals, paged by cursor. Every load raises the
// generation, so only the newest one (and no paging begun before it) changes
// what is shown. "wallet:updated" reloads it silently. The zone is the one
// the wallet store knew when the view model was made (empty: local time) and
// stays for its life.
class PointsHistoryViewModel : public ViewModelBase {
    Q_OBJECT

public:
    // The categories in the order all of them are asked for.
    static const QStringList& allCategories();

    PointsHistoryViewModel(std::shared_ptr<WalletRepository> repository, QString zone,
                           std::shared_ptr<SocketService> socket);
    ~PointsHistoryViewModel() override;

    const QString& zone() const { return zone_; }
    // The first day of the shown month.
    const QDate& month() const { return month_; }
    // None: all categories.
    const std::optional<QString>& category() const { return category_; }
    // Newest first.
    const QList<PointsBill>& bills() const { return bills_; }
    const std::optional<PointsTotals>& totals() const { return totals_; }
    // The next cursor while one category is chosen.
    const std::optional<QString>& cursor() const { return cursor_; }
    // The next cursors while all categories are shown.
    const QMap<QString, std::optional<QString>>& cursors() const { return cursors_; }
    bool loading() const { return loading_; }
    bool loadingMore() const { return loadingMore_; }
    bool hasError() const { return hasError_; }
    const std::optional<ApiError>& error() const { return error_; }
    quint64 generation() const { return generation_; }

    // The first day of the current month in the wallet zone, by the app
    // clock's wall time.
    QDate currentMonth() const;

    // The first page and the totals of the shown month and category. A loud
    // load shows its loading state and keeps a wallet error; a silent one
    // only clears hasError when it fails. Old entries stay until new ones
    // arrive. A failure that is not a wallet error propagates.
    QCoro::Task<void> load(bool silent = false);
    // The next page of every category that has one; a wallet error is
    // dropped so that the next call tries again.
    QCoro::Task<void> loadMore();
    bool hasMore() const;
    // Loads the month (its year and month count) unless it is shown already.
    QCoro::Task<void> selectMonth(QDate month);
    // Loads the category (the empty text: all) unless it is chosen already.
    QCoro::Task<void> selectCategory(QString category);

    // Stops following "wallet:updated", then the base dispose.
    void dispose() override;

private:
    static QCoro::Task<void> runLoad(QPointer<PointsHistoryViewModel> self, bool silent);
    static QCoro::Task<void> runLoadMore(QPointer<PointsHistoryViewModel> self);
    QStringList requestedCategories() const;
    QList<PointsBill> billsOf(const QList<WalletTransactionPage>& pages) const;

    std::shared_ptr<WalletRepository> repository_;
    QString zone_;
    QMetaObject::Connection walletSubscription_;
    QDate month_;
    std::optional<QString> category_;
    QList<PointsBill> bills_;
    std::optional<PointsTotals> totals_;
    std::optional<QString> cursor_;
    QMap<QString, std::optional<QString>> cursors_;
    bool loading_ = false;
    bool loadingMore_ = false;
    bool hasError_ = false;
    std::optional<ApiError> error_;
    quint64 generation_ = 0;
};

}  // namespace quillo
