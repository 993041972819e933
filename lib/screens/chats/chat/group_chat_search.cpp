/*
 * Turns edits of the search field into debounced searches on the view model, and opens a chosen
 * result in the chat. An edit updates the query and the page at once, while the search itself
 * waits on a timer that the next edit replaces. Timers and coroutines hold a shared alive flag,
 * which dispose and the destructor clear, so work that resumes late stops before it touches the
 * object.
 */
#include "lib/screens/chats/chat/group_chat_search.h"

#include "lib/app/app_localizations.h"
#include "lib/app/toast_controller.h"
#include "lib/base/detached_task.h"
#include "lib/chat/group_chat_view_model.h"

namespace quillo {

namespace {

const QString kTag = QStringLiteral("GroupChatScreen");

}  // namespace

GroupChatSearch::GroupChatSearch(GroupChatSearchHost host, QObject* parent) : QObject(parent), host_(std::move(host)) {}

GroupChatSearch::~GroupChatSearch()
{
    *alive_ = false;
}

void GroupChatSearch::dispose()
{
    *alive_ = false;
    pending_ = false;
    dropTimer();
}

void GroupChatSearch::dropTimer()
{
    // While the search is being started from the timer's callback, that timer is moved aside
    // instead of freed, because its callback is still on the stack. Outside a callback both timers
    // can go at once.
    if (firing_) {
        retired_ = std::move(timer_);
        return;
    }
    retired_.reset();
    timer_.reset();
}

void GroupChatSearch::rebuild()
{
    if (host_.rebuild)
        host_.rebuild();
}

void GroupChatSearch::open()
{
    if (!*alive_ || active_)
        return;
    active_ = true;
    rebuild();
}

void GroupChatSearch::onSearchChanged(const QString& text)
{
    if (!*alive_)
        return;
    query_ = text;
    pending_ = false;
    dropTimer();
    rebuild();
    // Blank text starts no timer. Forgetting the last search here lets the same word run again:
    // "tea", cleared, then "tea" searches twice.
    if (text.trimmed().isEmpty()) {
        lastSearched_.clear();
        if (host_.viewModel)
            host_.viewModel->clearSearch();
        return;
    }
    // Typing searches once, after the pause that follows the last key.
    Clock* clock = host_.clock;
    if (!clock)
        clock = &appClock();
    pending_ = true;
    const std::shared_ptr<bool> alive = alive_;
    timer_ = clock->start(kDebounce, [this, alive, text] {
        if (*alive)
            fire(text);
    });
}

void GroupChatSearch::fire(const QString& text)
{
    pending_ = false;
    // Typing "tea", then "teas", then back to "tea" within the pause ends on the text already
    // searched, so no second search starts.
    if (text == lastSearched_)
        return;
    lastSearched_ = text;
    // The search notifies at once; the page may hand the field new text then.
    firing_ = true;
    if (host_.viewModel)
        startDetached(host_.viewModel->searchInChat(text), kTag, QStringLiteral("searchInChat"));
    firing_ = false;
}

void GroupChatSearch::clearQuery()
{
    if (!*alive_)
        return;
    if (host_.clearField)
        host_.clearField();
    onSearchChanged(QString());
}

void GroupChatSearch::closeSearch()
{
    if (!*alive_)
        return;
    // The pending timer goes first, so it can't start a search after the results are cleared.
    pending_ = false;
    dropTimer();
    if (host_.viewModel)
        host_.viewModel->clearSearch();
    // One change: the mode, both texts and the field.
    active_ = false;
    query_.clear();
    lastSearched_.clear();
    if (host_.clearField)
        host_.clearField();
    rebuild();
}

bool GroupChatSearch::handleBack()
{
    if (!*alive_ || !active_)
        return false;
    closeSearch();
    return true;
}

QCoro::Task<void> GroupChatSearch::openSearchResult(ChatMessage result)
{
    if (!*alive_ || !host_.viewModel)
        co_return;
    // The object may be destroyed during any co_await below, so everything needed afterwards is
    // copied into locals, and the flag is checked before members are used again.
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<GroupChatViewModel> viewModel = host_.viewModel;
    const std::function<QCoro::Task<bool>(QString)> scroll = host_.scrollToMessage;
    const std::function<QCoro::Task<bool>()> frame = host_.nextFrame;
    const QString messageId = result->id;
    // The results stay on screen while the message's neighbours load.
    auto loading = viewModel->ensureSearchResultLoaded(result);
    const bool loaded = co_await std::move(loading);
    if (!*alive)
        co_return;
    if (!loaded) {
        const AppLocalizations texts = appTextsOf(host_.page);
        showToast(texts.pick("原始消息已不可用", "The original message is no longer available"));
        co_return;
    }
    // Closing comes before the scroll, so the page has left the results when the message is looked
    // for; the awaited frame gives it time to do so.
    closeSearch();
    if (frame) {
        auto waiting = frame();
        const bool framed = co_await std::move(waiting);
        if (!*alive || !framed)
            co_return;
    }
    if (!scroll)
        co_return;
    auto scrolling = scroll(messageId);
    co_await std::move(scrolling);
}

}  // namespace quillo
