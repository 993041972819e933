#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/models/chat_session_records.h"
#include "lib/transport/http/api_error.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class FriendsRepository;
class WalletRepository;

// The friend picker of a point gift: the user's recent gift recipients and
// every friend, in pages of 50, filtered by one query on the display name.
// Lists are replaced, never changed in place. No socket events: a list
// changes only by a load.
class GiftRecipientPickerViewModel : public ViewModelBase {
    Q_OBJECT

public:
    GiftRecipientPickerViewModel(std::shared_ptr<WalletRepository> wallet, std::shared_ptr<FriendsRepository> friends);
    ~GiftRecipientPickerViewModel() override;

    const QList<GiftTarget>& recentRecipients() const { return recentRecipients_; }
    const QList<GiftTarget>& friends() const { return friends_; }
    // Trimmed and lower-cased.
    const QString& query() const { return query_; }
    bool loading() const { return loading_; }
    bool hasError() const { return hasError_; }
    bool loadingMore() const { return loadingMore_; }
    const std::optional<QString>& friendsCursor() const { return friendsCursor_; }
    const std::optional<ApiError>& error() const { return error_; }

    // The recents (a failure gives none) and the first page of friends; a
    // failed friends page sets the error and keeps every list as it was.
    // Returns at once while one runs.
    QCoro::Task<void> load();
    // The next page of friends; a failure is dropped and keeps the cursor.
    QCoro::Task<void> loadMore();
    // Every remaining page, one after the other, until one fails.
    QCoro::Task<void> loadRemainingFriends();
    // A non-empty query fetches every remaining page, so a search covers
    // all friends.
    void setQuery(const QString& text);

    QList<GiftTarget> visibleRecent() const;
    QList<GiftTarget> visibleFriends() const;
    // Nothing to show and nothing loading or failed.
    bool isEmpty() const;

private:
    static QCoro::Task<void> runLoad(QPointer<GiftRecipientPickerViewModel> self);
    static QCoro::Task<void> runLoadMore(QPointer<GiftRecipientPickerViewModel> self);
    static QCoro::Task<void> runLoadRemaining(QPointer<GiftRecipientPickerViewModel> self);

    std::shared_ptr<WalletRepository> wallet_;
    std::shared_ptr<FriendsRepository> friendsRepository_;
    QList<GiftTarget> recentRecipients_;
    QList<GiftTarget> friends_;
    QString query_;
    bool loading_ = false;
    bool hasError_ = false;
    bool loadingMore_ = false;
    std::optional<QString> friendsCursor_;
    std::optional<ApiError> error_;
};

// The targets whose display name, lower-cased, contains `query` (trimmed
// and lower-cased here); an empty query keeps them all.
QList<GiftTarget> filterGiftTargets(const QList<GiftTarget>& targets, const QString& query);

}  // namespace quillo
