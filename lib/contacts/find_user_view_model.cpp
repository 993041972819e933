/*
 * Looks users up while a search text is being typed and sends friend requests to those found. Each
 * change of the text restarts a timer; when it fires, lookUp() asks the repository and publishes
 * the answer only if the text still matches. Requests run apart from lookups but share errorKey_
 * with them, so a later failure of either replaces the key. Both coroutines hold a QPointer to
 * notice that the view model was destroyed while they waited.
 */
#include "lib/contacts/find_user_view_model.h"

#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/transport/repositories/contact_repositories.h"
#include "lib/transport/repositories/message_search_repository.h"

#include <QPointer>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("FindUserViewModel");

}  // namespace

FindUserViewModel::FindUserViewModel(std::shared_ptr<MessageSearchRepository> search,
                                     std::shared_ptr<FriendsRepository> friends, Clock* clock)
    : search_(std::move(search)), friends_(std::move(friends)), clock_(clock ? clock : &appClock())
{
}

FindUserViewModel::~FindUserViewModel() = default;

void FindUserViewModel::search(const QString& text)
{
    query_ = text;
    const QString q = text.trimmed();
    // Dropping the timer cancels the lookup still due for the former text, so quick typing of "a",
    // "an", "ann" asks the server once, for "ann".
    timer_.reset();
    if (q.isEmpty()) {
        results_.clear();
        searching_ = false;
        errorKey_.reset();
        searchError_.reset();
        notifyIfActive();
        return;
    }
    searching_ = true;
    notifyIfActive();
    timer_ = clock_->start(kSearchDelay, [this, q] {
        timer_.reset();
        startDetached(lookUp(q), kTag, QStringLiteral("Search"));
    });
}

QCoro::Task<void> FindUserViewModel::lookUp(QString query)
{
    QPointer<FindUserViewModel> self(this);
    std::exception_ptr failure;
    QList<UserSummary> found;
    try {
        auto call = search_->findUsers(query);
        found = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    // The current text is compared trimmed, since query was: an answer for "ann" is kept while the
    // field reads "ann " and dropped once it reads "anna" or is empty.
    if (!self || isDisposed() || query_.trimmed() != query)
        co_return;
    searching_ = false;
    if (failure) {
        debugLog(QStringLiteral("[FindUserViewModel] Search failed: ") + describeError(failure));
        results_.clear();
        errorKey_ = QString::fromLatin1(kFindUserError);
        searchError_ = toApiError(failure);
    } else {
        results_ = found;
        errorKey_.reset();
        searchError_.reset();
    }
    notifyIfActive();
}

void FindUserViewModel::reset()
{
    timer_.reset();
    query_.clear();
    results_.clear();
    searching_ = false;
    errorKey_.reset();
    searchError_.reset();
    sendError_.reset();
    notifyIfActive();
}

QCoro::Task<bool> FindUserViewModel::sendFriendRequest(UserSummary user)
{
    const QString userId = user->id;
    if (sending_ || sentIds_.contains(userId))
        co_return false;
    sending_ = true;
    errorKey_.reset();
    sendError_.reset();
    notifyIfActive();
    QPointer<FindUserViewModel> self(this);
    std::exception_ptr failure;
    try {
        auto call = friends_->sendFriendRequest(userId);
        co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (failure) {
        debugLog(QStringLiteral("[FindUserViewModel] Friend request failed: ") + describeError(failure));
        if (!isDisposed()) {
            errorKey_ = QString::fromLatin1(kFriendRequestSendError);
            sendError_ = toApiError(failure);
        }
    } else if (!isDisposed()) {
        // Only a request that went through marks the user, so a failed one can be tried again.
        sentIds_.insert(userId);
    }
    sending_ = false;
    notifyIfActive();
    co_return !failure;
}

void FindUserViewModel::dispose()
{
    timer_.reset();
    ViewModelBase::dispose();
}

}  // namespace quillo
