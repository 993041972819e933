/*
 * Holds the search mode, the typed text and the last text searched, and drives the view model and
 * the page through the host's callbacks. Typed text starts a detached search, while opening a
 * result first leaves search mode, then loads the message and scrolls to it. A shared flag,
 * cleared on disposal or destruction, turns later calls into no-ops and stops a waiting coroutine
 * once it resumes.
 */
#include "lib/screens/chats/chat/direct_chat_search.h"

#include "lib/base/detached_task.h"
#include "lib/chat/chat_detail_view_model.h"

namespace quillo {

DirectChatSearch::DirectChatSearch(DirectChatSearchHost host, QObject* parent) : QObject(parent), host_(std::move(host))
{
}

DirectChatSearch::~DirectChatSearch()
{
    *alive_ = false;
}

void DirectChatSearch::dispose()
{
    *alive_ = false;
}

void DirectChatSearch::open()
{
    if (!*alive_ || active_)
        return;
    active_ = true;
    if (host_.rebuild)
        host_.rebuild();
}

void DirectChatSearch::onSearchChanged(const QString& text)
{
    if (!*alive_)
        return;
    query_ = text;
    if (host_.rebuild)
        host_.rebuild();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        lastSearched_.clear();
        if (host_.viewModel)
            host_.viewModel->clearSearch();
        return;
    }
    // The untrimmed text is compared, so a repeated "cat" is skipped while "cat " after "cat"
    // searches again.
    if (text == lastSearched_)
        return;
    // Every new text searches at once; the view model keeps only the newest answer.
    lastSearched_ = text;
    if (host_.viewModel)
        startDetached(host_.viewModel->searchInChat(text), QStringLiteral("DirectChatScreen"),
                      QStringLiteral("searchInChat"));
}

void DirectChatSearch::clearQuery()
{
    if (!*alive_)
        return;
    if (host_.clearField)
        host_.clearField();
    onSearchChanged(QString());
}

void DirectChatSearch::closeSearch()
{
    if (!*alive_)
        return;
    active_ = false;
    query_.clear();
    if (host_.clearField)
        host_.clearField();
    if (host_.rebuild)
        host_.rebuild();
    // Forgotten so that the same words typed in a later search are not skipped as a repeat.
    lastSearched_.clear();
    if (host_.viewModel)
        host_.viewModel->clearSearch();
}

QCoro::Task<void> DirectChatSearch::openSearchResult(ChatMessage result)
{
    if (!*alive_ || !host_.viewModel)
        co_return;
    // What is needed after the wait is copied first, since this object may be destroyed meanwhile;
    // the shared flag stays readable even then.
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<ChatDetailViewModel> viewModel = host_.viewModel;
    const std::function<QCoro::Task<bool>(QString)> scroll = host_.scrollToMessage;
    const QString messageId = result->id;
    closeSearch();
    auto loading = viewModel->ensureSearchResultLoaded(result);
    const bool loaded = co_await std::move(loading);
    if (!*alive || !loaded || !scroll)
        co_return;
    auto scrolling = scroll(messageId);
    co_await std::move(scrolling);
}

}  // namespace quillo
