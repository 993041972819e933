// The in-chat search of both chat view models: the pages of the server's
// search for this conversation, and bringing a chosen result into the window.

#include "lib/chat/chat_session_view_model.h"
#include "lib/chat/group_chat_view_model.h"
#include "lib/models/message_list_rules.h"
#include "lib/models/pages.h"
#include "lib/transport/repositories/chat_repository.h"
#include "lib/transport/repositories/message_search_repository.h"

#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace quillo {
namespace {

// One page of messages, or why it could not be fetched; never throws, so
// that requests started together can each be awaited.
struct SettledPage {
    // A null `error` means success, which tells an empty page from a failed request.
    QList<ChatMessage> messages;
    std::exception_ptr error;
};

// The arguments are taken by value because the coroutine can outlive the caller's variables.
QCoro::Task<SettledPage> fetchSettled(std::shared_ptr<ChatRepository> repository, QString conversationId, qint64 limit,
                                      std::optional<QString> before, std::optional<QString> after,
                                      std::optional<QString> around)
{
    SettledPage settled;
    try {
        auto fetch = repository->fetchMessages(conversationId, limit, before, after, around);
        settled.messages = co_await std::move(fetch);
    } catch (...) {
        settled.error = std::current_exception();
    }
    co_return settled;
}

QCoro::Task<MessageSearchResult> searchPage(std::shared_ptr<MessageSearchRepository> repository, QString conversationId,
                                            QString query, std::optional<QString> before)
{
    // Search is an optional service. Throwing inside the coroutine brings its absence to the
    // callers' catch blocks, where it is handled like any failed search.
    if (!repository)
        throw std::runtime_error("no message search");
    auto request = repository->searchMessages(conversationId, query, before);
    co_return co_await std::move(request);
}

}  // namespace

ChatMessage ChatSessionViewModel::searchResultOf(const MessageSearchHit& hit) const
{
    return chatMessageFromSearchHit(hit, myUserId_.value_or(QString()));
}

ChatMessage GroupChatViewModel::searchResultOf(const MessageSearchHit& hit) const
{
    ChatMessage::Changes mentions;
    mentions.mentionedUserIds = hit.mentionedUserIds;
    mentions.mentionsAll = hit.mentionsAll;
    // The qualified call is needed: without it the method would call itself.
    return ChatSessionViewModel::searchResultOf(hit).copyWith(mentions);
}

bool ChatSessionViewModel::hasMoreSearchResults() const
{
    // An empty cursor counts as the end, just like a missing one.
    return searchNextCursor_ && !searchNextCursor_->isEmpty();
}

void ChatSessionViewModel::clearSearch()
{
    // The new generation makes the answers of requests still on their way stale, so they cannot
    // fill the cleared results again.
    ++searchGeneration_;
    searchResults_.clear();
    searchQuery_.clear();
    searchNextCursor_.reset();
    searching_ = false;
    loadingMoreSearchResults_ = false;
    searchFailed_ = false;
    searchError_.reset();
    notifyIfActive();
}

// Runs a new search. Earlier results stay in place while the request runs; the answer replaces
// them, and a failure empties them. A blank query or a chat without a conversation clears the
// search instead.
QCoro::Task<void> ChatSessionViewModel::searchInChat(QString query)
{
    const Alive alive = alive_;
    const QString trimmed = query.trimmed();
    const QString conversationId = activeConversationId();
    if (trimmed.isEmpty() || conversationId.isEmpty()) {
        clearSearch();
        co_return;
    }
    const int generation = ++searchGeneration_;
    searching_ = true;
    searchFailed_ = false;
    searchError_.reset();
    searchQuery_ = trimmed;
    notifyIfActive();
    try {
        auto request = searchPage(services_.messageSearch, conversationId, trimmed, std::nullopt);
        const MessageSearchResult page = co_await std::move(request);
        // A stale answer leaves `searching_` alone: the newer search or the clear that made it
        // stale has set it already.
        if (!*alive || generation != searchGeneration_ || searchQuery_ != trimmed)
            co_return;
        QList<ChatMessage> results;
        results.reserve(page.hits.size());
        for (const MessageSearchHit& hit : page.hits)
            results.append(searchResultOf(hit));
        searchResults_ = results;
        searchFailed_ = false;
        searchError_.reset();
        searchNextCursor_ = page.nextCursor;
        searching_ = false;
        notifyIfActive();
    } catch (...) {
        if (!*alive)
            co_return;
        const std::exception_ptr error = std::current_exception();
        logFailure(QStringLiteral("searchInChat"), error);
        // A failure of a replaced search is logged but not shown, since the error fields belong to
        // the current search.
        if (generation != searchGeneration_ || searchQuery_ != trimmed)
            co_return;
        searchError_ = toApiError(error);
        searchResults_.clear();
        searchNextCursor_.reset();
        searching_ = false;
        searchFailed_ = true;
        notifyIfActive();
    }
}

QCoro::Task<void> ChatSessionViewModel::loadMoreSearchResults()
{
    const Alive alive = alive_;
    // Only one page is loaded at a time, and none while a first page is on its way, because the
    // cursor is then still that of the previous search.
    if (searchQuery_.isEmpty() || searching_ || loadingMoreSearchResults_ || !hasMoreSearchResults())
        co_return;
    const QString query = searchQuery_;
    const int generation = searchGeneration_;
    // Numbers this page load for the check at the end. Say run 1 waits, clearSearch frees the flag
    // and run 2 starts for a new search: when run 1 ends, 1 is not 2, so it leaves the flag set
    // for run 2.
    const int run = ++searchPageRun_;
    const std::optional<QString> cursor = searchNextCursor_;
    loadingMoreSearchResults_ = true;
    notifyIfActive();
    try {
        auto request = searchPage(services_.messageSearch, activeConversationId(), query, cursor);
        const MessageSearchResult page = co_await std::move(request);
        if (!*alive)
            co_return;
        // A page of a search that was replaced or cleared meanwhile is not this one's.
        if (generation == searchGeneration_ && searchQuery_ == query) {
            // The ids already listed, so that a message found on two pages is not shown twice.
            QSet<QString> listed;
            for (const ChatMessage& result : searchResults_)
                listed.insert(result->id);
            QList<ChatMessage> extended = searchResults_;
            for (const MessageSearchHit& hit : page.hits) {
                if (!listed.contains(hit.messageId))
                    extended.append(searchResultOf(hit));
            }
            searchResults_ = extended;
            searchNextCursor_ = page.nextCursor;
        }
    } catch (...) {
        if (!*alive)
            co_return;
        // The cursor has not moved, so the next call asks for the same page again.
        logFailure(QStringLiteral("loadMoreSearchResults"), std::current_exception());
    }
    // A later page that started after a clear owns the flag now.
    if (run == searchPageRun_)
        loadingMoreSearchResults_ = false;
    notifyIfActive();
}

// Makes sure a chosen result is in the window, fetching it with its neighbours when it is absent.
// The window is extended, not replaced as in jumpToMessage.
QCoro::Task<bool> ChatSessionViewModel::ensureSearchResultLoaded(ChatMessage result)
{
    const QString messageId = result->id;
    if (hasMessage(messageId))
        co_return true;
    const Alive alive = alive_;
    const QString conversationId = activeConversationId();
    if (conversationId.isEmpty() || messageId.isEmpty())
        co_return hasMessage(messageId);
    const std::optional<QString> id = messageId;
    // `id` and `none` fill the before, after and around places of the requests: the older page
    // lies before the message, the newer one after it, and the third asks around it with a limit
    // of 1.
    const std::optional<QString> none;
    // The neighbours on both sides and the message's own record (a result
    // is only a text stub of it), all three at once.
    auto olderRequest = fetchSettled(services_.chatRepository, conversationId, pageSize(), id, none, none);
    auto newerRequest = fetchSettled(services_.chatRepository, conversationId, pageSize(), none, id, none);
    auto ownRequest = fetchSettled(services_.chatRepository, conversationId, 1, none, none, id);
    // All three are awaited before the first check, so no early return leaves while one is still
    // running.
    const SettledPage older = co_await std::move(olderRequest);
    const SettledPage newer = co_await std::move(newerRequest);
    const SettledPage own = co_await std::move(ownRequest);
    if (!*alive || isDisposed())
        co_return false;

    // Only a record with the wanted id is taken; the page around it could hold another message.
    std::optional<ChatMessage> record;
    for (const ChatMessage& message : own.messages) {
        if (message->id == messageId)
            record = message;
    }
    if (own.error)
        logFailure(QStringLiteral("ensureSearchResultLoaded"), own.error);
    // Without the full record the search's own stub is used, so the message can still be shown.
    const ChatMessage itself = record.value_or(result);

    QList<ChatMessage> batch;
    // When either side failed, neither is used and the batch holds only the message itself.
    if (older.error || newer.error) {
        logFailure(QStringLiteral("ensureSearchResultLoaded"), older.error ? older.error : newer.error);
    } else {
        batch = older.messages;
        batch.append(newer.messages);
    }
    batch.append(itself);
    messages_.mergePage(batch);
    notifyIfActive();
    // The answer comes from the window, not from the requests, so it can be true even when all
    // three failed and only the stub was merged.
    co_return hasMessage(messageId);
}

}  // namespace quillo
