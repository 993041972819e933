#include "lib/screens/search/view_models/conversation_search_view_model.h"

#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/contacts/friend_remark_store.h"

namespace quillo {

ConversationSearchViewModel::ConversationSearchViewModel(std::shared_ptr<MessageSearchRepository> repository,
                                                         std::shared_ptr<FriendRemarkStore> remarks, Clock* clock)
    : repository_(std::move(repository)), remarks_(std::move(remarks)), clock_(clock ? clock : &appClock())
{
    if (remarks_)
        remarksConnection_ =
            connect(remarks_.get(), &FriendRemarkStore::changed, this, &ConversationSearchViewModel::onRemarksChanged);
}

ConversationSearchViewModel::~ConversationSearchViewModel() = default;

void ConversationSearchViewModel::setQuery(const QString& text, std::chrono::milliseconds delay)
{
    debounce_.reset();
    query_ = text;
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty()) {
        const std::weak_ptr<ConversationSearchViewModel> weak = weak_from_this();
        debounce_ = clock_->start(delay, [weak, trimmed] {
            if (const auto self = weak.lock())
                startDetached(self->search(trimmed), QStringLiteral("ConversationSearchViewModel"),
                              QStringLiteral("search"));
        });
        return;
    }
    results_.reset();
    errorKey_.reset();
    error_.reset();
    loading_ = false;
    notifyIfActive();
}

QCoro::Task<void> ConversationSearchViewModel::search(QString text)
{
    const std::shared_ptr<ConversationSearchViewModel> self = shared_from_this();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        clearSearch();
        co_return;
    }
    query_ = trimmed;
    loading_ = true;
    errorKey_.reset();
    error_.reset();
    notifyIfActive();
    std::optional<SearchResults> found;
    std::optional<ApiError> failure;
    bool failed = false;
    try {
        auto searching = repository_->searchEverything(trimmed);
        found = co_await std::move(searching);
    } catch (...) {
        failed = true;
        failure = toApiError(std::current_exception());
        debugLog(QStringLiteral("[ConversationSearchViewModel] search failed: ") +
                 describeError(std::current_exception()));
    }
    if (query_.trimmed() != trimmed)
        co_return;
    if (failed) {
        errorKey_ = QString::fromLatin1(kSearchError);
        error_ = failure;
    } else {
        results_ = std::move(found);
        error_.reset();
    }
    loading_ = false;
    notifyIfActive();
}

void ConversationSearchViewModel::clearSearch()
{
    debounce_.reset();
    query_.clear();
    results_.reset();
    errorKey_.reset();
    error_.reset();
    loading_ = false;
    notifyIfActive();
}

void ConversationSearchViewModel::onRemarksChanged()
{
    const QString trimmed = query_.trimmed();
    if (isDisposed() || !results_ || trimmed.isEmpty())
        return;
    startDetached(search(trimmed), QStringLiteral("ConversationSearchViewModel"), QStringLiteral("search"));
}

void ConversationSearchViewModel::dispose()
{
    debounce_.reset();
    disconnect(remarksConnection_);
    ViewModelBase::dispose();
}

}  // namespace quillo
