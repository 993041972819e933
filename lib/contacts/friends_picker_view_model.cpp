#include "lib/contacts/friends_picker_view_model.h"

#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/transport/repositories/contact_repositories.h"
#include "lib/transport/repositories/group_repository.h"

namespace quillo {
namespace {

const QString kTag = QStringLiteral("FriendsPickerViewModel");

QCoro::Task<void> loadMemberIds(std::shared_ptr<AddMembersState> state, AddMembersHost host)
{
    std::shared_ptr<GroupRepository> groups = host.groups;
    if (!groups)
        groups = ServiceLocator::instance().get<GroupRepository>();
    const QString groupId = state->groupId;
    std::optional<QSet<QString>> ids;
    std::exception_ptr failure;
    try {
        auto loading = groups->listAllMembers(groupId);
        QSet<QString> answer = co_await std::move(loading);
        ids = std::move(answer);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!host.isShown || !host.isShown())
        co_return;
    state->membersLoading = false;
    if (ids) {
        state->existingMemberIds = std::move(*ids);
        state->membersError = false;
        state->membersApiError.reset();
    } else {
        state->membersError = true;
        state->membersApiError = toApiError(failure);
    }
    if (host.rebuild)
        host.rebuild();
}

}  // namespace

FriendsPickerViewModel::FriendsPickerViewModel(std::shared_ptr<FriendsRepository> friends)
    : friends_repository_(std::move(friends))
{
}

FriendsPickerViewModel::~FriendsPickerViewModel()
{
    *alive_ = false;
}

QCoro::Task<void> FriendsPickerViewModel::loadFirstPage()
{
    if (loading_)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<FriendsRepository> repository = friends_repository_;
    loading_ = true;
    loadError_ = false;
    apiError_.reset();
    notifyIfActive();
    std::optional<FriendsPageResult> page;
    std::exception_ptr failure;
    try {
        const std::optional<QString> noCursor;
        auto loading = repository->listFriends(noCursor);
        FriendsPageResult answer = co_await std::move(loading);
        page = std::move(answer);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (page) {
        friends_ = std::move(page->friends);
        nextCursor_ = std::move(page->nextCursor);
    } else {
        loadError_ = true;
        apiError_ = toApiError(failure);
    }
    loading_ = false;
    notifyIfActive();
}

QCoro::Task<void> FriendsPickerViewModel::loadNextPage()
{
    if (!nextCursor_ || loading_ || loadingMore_)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<FriendsRepository> repository = friends_repository_;
    const std::optional<QString> cursor = nextCursor_;
    loadingMore_ = true;
    notifyIfActive();
    std::optional<FriendsPageResult> page;
    std::exception_ptr failure;
    try {
        auto loading = repository->listFriends(cursor);
        FriendsPageResult answer = co_await std::move(loading);
        page = std::move(answer);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (page) {
        QList<UserSummary> grown = friends_;
        grown.append(page->friends);
        friends_ = std::move(grown);
        nextCursor_ = std::move(page->nextCursor);
    } else {
        apiError_ = toApiError(failure);
    }
    loadingMore_ = false;
    notifyIfActive();
}

void FriendsPickerViewModel::setQuery(const QString& text)
{
    query_ = text;
    notifyIfActive();
}

void FriendsPickerViewModel::toggleSelected(const QString& userId)
{
    QSet<QString> next = selection_;
    if (!next.remove(userId))
        next.insert(userId);
    selection_ = std::move(next);
    notifyIfActive();
}

void FriendsPickerViewModel::setSelection(QSet<QString> userIds)
{
    selection_ = std::move(userIds);
    notifyIfActive();
}

QCoro::Task<void> loadRemainingFriendPages(std::shared_ptr<FriendsPickerViewModel> picker)
{
    while (!picker->isDisposed() && !picker->loading() && !picker->query().trimmed().isEmpty() &&
           picker->nextCursor()) {
        const std::optional<QString> before = picker->nextCursor();
        co_await picker->loadNextPage();
        if (picker->nextCursor() == before)
            co_return;
    }
}

void onFriendsPickerSearchChanged(const std::shared_ptr<FriendsPickerViewModel>& picker, const QString& text)
{
    picker->setQuery(text);
    if (!text.trimmed().isEmpty())
        startDetached(loadRemainingFriendPages(picker), kTag, QStringLiteral("Load remaining pages"));
}

void startAddMembersLoads(std::shared_ptr<AddMembersState> state, AddMembersHost host)
{
    startDetached(state->picker->loadFirstPage(), kTag, QStringLiteral("First page"));
    state->membersLoading = true;
    startDetached(loadMemberIds(std::move(state), std::move(host)), kTag, QStringLiteral("Member ids"));
}

}  // namespace quillo
