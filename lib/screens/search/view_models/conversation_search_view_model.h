#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/base/clock.h"
#include "lib/transport/http/api_error.h"
#include "lib/transport/repositories/message_search_repository.h"

#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace quillo {

class FriendRemarkStore;

// The global search of friends, chats and messages: one request per pause
// in typing, results matched to the query by its trimmed text (an answer for
// an older query is dropped, and so is its error), earlier results kept
// while a new search runs or after one failed. A change of the remark names
// runs the current search again so that the names shown follow them.
// Log tag "[ConversationSearchViewModel]".
class ConversationSearchViewModel : public ViewModelBase,
                                    public std::enable_shared_from_this<ConversationSearchViewModel> {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDebounce{400};
    static constexpr char kSearchError[] = "searchError";

    // The clock runs the pause; the process clock when null.
    ConversationSearchViewModel(std::shared_ptr<MessageSearchRepository> repository,
                                std::shared_ptr<FriendRemarkStore> remarks, Clock* clock = nullptr);
    ~ConversationSearchViewModel() override;

    const QString& query() const { return query_; }
    const std::optional<SearchResults>& results() const { return results_; }
    bool isLoading() const { return loading_; }
    const std::optional<QString>& errorKey() const { return errorKey_; }
    const std::optional<ApiError>& error() const { return error_; }

    // Each change of the field's text: a search of the trimmed text after
    // the pause; a blank text clears at once.
    void setQuery(const QString& text, std::chrono::milliseconds delay = kDebounce);
    // Never throws.
    QCoro::Task<void> search(QString text);
    void clearSearch();
    void dispose() override;

private:
    void onRemarksChanged();

    std::shared_ptr<MessageSearchRepository> repository_;
    std::shared_ptr<FriendRemarkStore> remarks_;
    Clock* clock_;
    std::unique_ptr<ClockTimer> debounce_;
    QString query_;
    std::optional<SearchResults> results_;
    bool loading_ = false;
    std::optional<QString> errorKey_;
    std::optional<ApiError> error_;
    QMetaObject::Connection remarksConnection_;
};

}  // namespace quillo
