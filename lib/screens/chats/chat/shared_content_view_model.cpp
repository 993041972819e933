/*
 * Drives the paged lists, the counts and the single save of a conversation's shared content. A
 * list fetch checks its guards, marks its kind busy and notifies, then awaits the repository and
 * writes the outcome in one go with a second notification. Numbers taken before the await tell a
 * resumed coroutine whether its kind has been reloaded meanwhile. Exceptions from the awaited
 * calls are caught and logged, so callers learn of failures through the state, not through a
 * throw.
 */
#include "lib/screens/chats/chat/shared_content_view_model.h"

#include "lib/base/logger.h"
#include "lib/media/attachment_download_service.h"
#include "lib/transport/repositories/chat_repository.h"
#include "lib/transport/repositories/conversation_repository.h"

#include <QSet>

namespace quillo {

SharedTabState SharedTabState::copyWith(const Changes& changes) const
{
    SharedTabState next = *this;
    if (changes.items)
        next.items = *changes.items;
    if (changes.loading)
        next.loading = *changes.loading;
    if (changes.loadingMore)
        next.loadingMore = *changes.loadingMore;
    // An unset cursor means "keep", so this branch alone can't remove one. The separate flag below
    // does that and runs later, so it wins when both are set.
    if (changes.nextCursor)
        next.nextCursor = changes.nextCursor;
    if (changes.clearNextCursor)
        next.nextCursor.reset();
    if (changes.loaded)
        next.loaded = *changes.loaded;
    return next;
}

SharedContentViewModel::SharedContentViewModel(QString conversationId, std::shared_ptr<ChatRepository> chats,
                                               std::shared_ptr<ConversationRepository> conversations,
                                               std::shared_ptr<AttachmentDownloadService> downloads)
    : conversationId_(std::move(conversationId)), chats_(std::move(chats)), conversations_(std::move(conversations)),
      downloads_(std::move(downloads))
{
}

SharedContentViewModel::~SharedContentViewModel() = default;

const SharedTabState& SharedContentViewModel::tabStateOf(SharedKind kind) const
{
    // The enum value is used directly as an index into the four-slot arrays, without a bounds
    // check, so each kind must map to 0 to 3.
    return tabs_[static_cast<int>(kind)];
}

QCoro::Task<void> SharedContentViewModel::load(SharedKind kind, bool refresh)
{
    // Holds the view model alive until the coroutine ends, even if its owner lets go during the
    // await. This requires the object to be owned by a shared_ptr.
    const std::shared_ptr<SharedContentViewModel> self = shared_from_this();
    const SharedTabState start = stateOf(kind);
    // The loading test also covers refreshes: a refresh asked for while a first page or another
    // refresh is running does nothing.
    if ((start.loaded && !refresh) || start.loading)
        co_return;
    const int index = static_cast<int>(kind);
    // Raised before the await, so a next page already in flight finds a different generation when
    // it resumes and drops its items.
    const quint64 generation = ++generations_[index];
    stateOf(kind) = start.copyWith({.loading = true});
    notifyIfActive();
    // Stays empty when the fetch throws; the code after the catch uses that to tell failure from
    // an empty page.
    std::optional<SharedContentPage> page;
    try {
        auto fetching = chats_->fetchSharedPage(conversationId_, kind);
        page = co_await std::move(fetching);
    } catch (...) {
        debugLog(QStringLiteral("[SharedContentViewModel] load ") + toString(kind) + QStringLiteral(" failed: ") +
                 describeError(std::current_exception()));
    }
    if (generation != generations_[index])
        co_return;
    if (page) {
        // Built from defaults, which replaces the old items and cursor and clears both busy flags,
        // even if an older next page is still in flight.
        SharedTabState fresh;
        fresh.items = page->items;
        fresh.nextCursor = page->nextCursor;
        fresh.loaded = true;
        stateOf(kind) = fresh;
    } else {
        // A next page may have ended meanwhile: its flag is the current one.
        const bool loadingMore = stateOf(kind).loadingMore;
        // Failure keeps the items and cursor from before the fetch. The kind still counts as
        // loaded, so another attempt needs refresh set to true.
        stateOf(kind) = start.copyWith({.loading = false, .loadingMore = loadingMore, .loaded = true});
    }
    notifyIfActive();
}

QCoro::Task<void> SharedContentViewModel::loadMore(SharedKind kind)
{
    const std::shared_ptr<SharedContentViewModel> self = shared_from_this();
    const SharedTabState start = stateOf(kind);
    if (start.loadingMore || !start.hasMore())
        co_return;
    const int index = static_cast<int>(kind);
    const quint64 generation = generations_[index];
    // Identifies this next page among those of its kind, as the generation alone can't tell who
    // owns the loadingMore flag.
    const quint64 run = ++moreRuns_[index];
    stateOf(kind) = start.copyWith({.loadingMore = true});
    notifyIfActive();
    std::optional<SharedContentPage> page;
    try {
        const std::optional<QString> before = start.nextCursor;
        auto fetching = chats_->fetchSharedPage(conversationId_, kind, before);
        page = co_await std::move(fetching);
    } catch (...) {
        debugLog(QStringLiteral("[SharedContentViewModel] loadMore ") + toString(kind) + QStringLiteral(" failed: ") +
                 describeError(std::current_exception()));
    }
    if (generation != generations_[index]) {
        // A refresh started after this page: the refresh's list wins.
        if (run == moreRuns_[index] && stateOf(kind).loadingMore) {
            stateOf(kind) = stateOf(kind).copyWith({.loadingMore = false});
            notifyIfActive();
        }
        co_return;
    }
    if (page) {
        // Items already listed are skipped by id, since pages can overlap: a, b followed by a page
        // of b, c gives a, b, c.
        QSet<QString> shown;
        for (const ChatMessage& item : start.items)
            shown.insert(item->id);
        QList<ChatMessage> items = start.items;
        for (const ChatMessage& item : page->items) {
            if (!shown.contains(item->id))
                items.append(item);
        }
        SharedTabState next = start.copyWith({.items = items, .loadingMore = false});
        // Assigned directly because copyWith would read an absent cursor as "keep", and the last
        // page would then be fetched again and again.
        next.nextCursor = page->nextCursor;
        stateOf(kind) = next;
    } else {
        // The cursor is unchanged, so the next call asks for the same page again.
        stateOf(kind) = start.copyWith({.loadingMore = false});
    }
    notifyIfActive();
}

QCoro::Task<void> SharedContentViewModel::loadCounts()
{
    const std::shared_ptr<SharedContentViewModel> self = shared_from_this();
    try {
        auto fetching = conversations_->fetchSharedCounts(conversationId_);
        // Assigned only once the fetch succeeds; a throw leaves the earlier counts in place and
        // sends no notification.
        counts_ = co_await std::move(fetching);
    } catch (...) {
        debugLog(QStringLiteral("[SharedContentViewModel] loadCounts failed: ") +
                 describeError(std::current_exception()));
        co_return;
    }
    notifyIfActive();
}

QCoro::Task<std::optional<QString>> SharedContentViewModel::saveToDevice(ChatMessage message)
{
    const std::shared_ptr<SharedContentViewModel> self = shared_from_this();
    const std::optional<QString> attachmentId = message->attachmentId();
    if (!attachmentId || attachmentId->isEmpty() || savingMessageId_)
        co_return std::nullopt;
    // Cleared only past the guard, so a refused call leaves the previous error readable.
    lastError_.reset();
    savingMessageId_ = message->id;
    notifyIfActive();
    std::optional<QString> path;
    try {
        // Thrown inside the try so that a missing service takes the same route as a failed save:
        // lastError_ is set and the saving slot is freed.
        if (!downloads_)
            throw std::runtime_error("no download service");
        auto saving = downloads_->saveToDownloads(message);
        path = co_await std::move(saving);
        // A save can also end without a path and without throwing; the reason is then taken from
        // the service's state for this message.
        if (!path)
            lastError_ = downloads_->stateOf(message).apiError;
    } catch (...) {
        lastError_ = toApiError(std::current_exception());
        debugLog(QStringLiteral("[SharedContentViewModel] saveToDevice failed: ") +
                 describeError(std::current_exception()));
        // Must be freed on this exit too, otherwise the guard at the top would turn down every
        // later save.
        savingMessageId_.reset();
        notifyIfActive();
        co_return std::nullopt;
    }
    savingMessageId_.reset();
    notifyIfActive();
    co_return path;
}

void SharedContentViewModel::dispose()
{
    ViewModelBase::dispose();
}

}  // namespace quillo
