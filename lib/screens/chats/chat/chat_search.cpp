/*
 * Turns the field's text into searches, either at once or after a pause, and tears that state down
 * again when the search closes or a result opens. The page is reached through the host's
 * callbacks, which are tested for being set before they run. Timers and coroutines share the alive
 * flag, so work that resumes after disposal reads the flag before it touches the object.
 */
#include "lib/screens/chats/chat/chat_search.h"

#include "lib/app/app_localizations.h"
#include "lib/app/toast_controller.h"
#include "lib/base/detached_task.h"
#include "lib/chat/chat_session_view_model.h"

namespace quillo {

ChatSearch::ChatSearch(ChatSearchHost host, ChatSearchRules rules, QObject* parent)
    : QObject(parent), host_(std::move(host)), rules_(rules)
{
}

ChatSearch::~ChatSearch()
{
    *alive_ = false;
}

void ChatSearch::dispose()
{
    *alive_ = false;
    pending_ = false;
    dropTimer();
}

void ChatSearch::dropTimer()
{
    // A timer's callback runs fire() on the text it captured, so a drop made during that call
    // moves the current timer to retired_ rather than destroying it on the spot.
    if (firing_) {
        retired_ = std::move(timer_);
        return;
    }
    retired_.reset();
    timer_.reset();
}

void ChatSearch::rebuild()
{
    if (host_.rebuild)
        host_.rebuild();
}

void ChatSearch::open()
{
    if (!*alive_ || active_)
        return;
    active_ = true;
    rebuild();
}

void ChatSearch::onSearchChanged(const QString& text)
{
    if (!*alive_)
        return;
    query_ = text;
    // The waiting text goes first, even for a blank field, or it would be searched after the clear
    // below.
    pending_ = false;
    dropTimer();
    rebuild();
    if (text.trimmed().isEmpty()) {
        // Forgetting the last text lets the same one search again: "cat", blank, "cat" searches
        // twice.
        lastSearched_.clear();
        if (host_.viewModel)
            host_.viewModel->clearSearch();
        return;
    }
    if (!rules_.debounce) {
        fire(text);
        return;
    }
    // Typing searches once, after the pause that follows the last key.
    Clock* clock = host_.clock;
    if (!clock)
        clock = &appClock();
    pending_ = true;
    // The callback owns a share of the flag, so reading it stays valid once this object is
    // destroyed.
    const std::shared_ptr<bool> alive = alive_;
    timer_ = clock->start(*rules_.debounce, [this, alive, text] {
        if (*alive)
            fire(text);
    });
}

void ChatSearch::fire(const QString& text)
{
    pending_ = false;
    // Typing "cats" and going back to "cat" within one pause ends on the text already searched, so
    // nothing runs.
    if (text == lastSearched_)
        return;
    lastSearched_ = text;
    // The search notifies at once; the page may hand the field new text then.
    firing_ = true;
    if (host_.viewModel)
        startDetached(host_.viewModel->searchInChat(text), host_.logTag, QStringLiteral("searchInChat"));
    firing_ = false;
}

void ChatSearch::clearQuery()
{
    if (!*alive_)
        return;
    if (host_.clearField)
        host_.clearField();
    onSearchChanged(QString());
}

void ChatSearch::closeSearch()
{
    if (!*alive_)
        return;
    pending_ = false;
    dropTimer();
    if (rules_.resultsStayWhileLoading && host_.viewModel)
        host_.viewModel->clearSearch();
    active_ = false;
    query_.clear();
    lastSearched_.clear();
    if (host_.clearField)
        host_.clearField();
    rebuild();
    if (!rules_.resultsStayWhileLoading && host_.viewModel)
        host_.viewModel->clearSearch();
}

bool ChatSearch::handleBack()
{
    if (!*alive_ || !active_)
        return false;
    closeSearch();
    return true;
}

QCoro::Task<void> ChatSearch::openSearchResult(ChatMessage result)
{
    if (!*alive_ || !host_.viewModel)
        co_return;
    // What the steps after a wait need is copied into the coroutine, since this object may be
    // destroyed meanwhile; members are used again only after the flag is checked.
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<ChatSessionViewModel> viewModel = host_.viewModel;
    const std::function<QCoro::Task<bool>(QString)> scroll = host_.scrollToMessage;
    const std::function<QCoro::Task<bool>()> frame = host_.nextFrame;
    const bool stayWhileLoading = rules_.resultsStayWhileLoading;
    const QString messageId = result->id;
    if (!stayWhileLoading)
        closeSearch();
    auto loading = viewModel->ensureSearchResultLoaded(result);
    const bool loaded = co_await std::move(loading);
    if (!*alive)
        co_return;
    if (!loaded) {
        if (stayWhileLoading) {
            const AppLocalizations texts = appTextsOf(host_.page);
            showToast(texts.pick("原始消息已不可用", "The original message is no longer available"));
        }
        co_return;
    }
    if (stayWhileLoading) {
        closeSearch();
        if (frame) {
            auto waiting = frame();
            const bool framed = co_await std::move(waiting);
            if (!*alive || !framed)
                co_return;
        }
    }
    if (!scroll)
        co_return;
    auto scrolling = scroll(messageId);
    co_await std::move(scrolling);
}

}  // namespace quillo
