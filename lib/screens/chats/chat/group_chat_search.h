#pragma once

#include "lib/base/clock.h"
#include "lib/models/chat_message.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <memory>

namespace quillo {

class GroupChatViewModel;

// What the group chat page gives its in-chat search.
struct GroupChatSearchHost {
    std::shared_ptr<GroupChatViewModel> viewModel;
    // The page hands its children new values.
    std::function<void()> rebuild;
    // Empties the top bar's search field.
    std::function<void()> clearField;
    // Brings a message of the window into view without the loading banner;
    // true when it got there.
    std::function<QCoro::Task<bool>(QString messageId)> scrollToMessage;
    // The end of the next frame; false when the page went away meanwhile.
    // Without it the scroll follows at once.
    std::function<QCoro::Task<bool>()> nextFrame;
    // The search's pause runs on this clock (the app's when null).
    Clock* clock = nullptr;
    // The page: the language of the toast.
    QPointer<QWidget> page;
};

// The group chat page's in-chat search: search mode (entered from the info
// page's "search" answer), the typed query handed to the view model 300 ms
// after the last change that leaves non-blank text, a cleared field clearing
// the search at once, the back step that closes the search before it leaves
// the page, and opening a result, which first brings the message into the
// window while the search stays open, then closes the search and scrolls to
// it. A chat opened on a message opens it the same way. Log tag
// "[GroupChatScreen]".
class GroupChatSearch : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDebounce{300};

    explicit GroupChatSearch(GroupChatSearchHost host, QObject* parent = nullptr);
    ~GroupChatSearch() override;

    // Search mode is on: the list shows the results.
    bool active() const { return active_; }
    // The text in the search field, and the last text handed to the search.
    const QString& query() const { return query_; }
    const QString& lastSearched() const { return lastSearched_; }
    // A search waits for its pause to end.
    bool pending() const { return pending_; }

    void open();
    // Every change of the search field.
    void onSearchChanged(const QString& text);
    // The field's clear button: the field empties, then the change as above.
    void clearQuery();
    // Leaves search mode and forgets the search; harmless outside it.
    void closeSearch();
    // The back gesture: true when it closed the search (the page stays).
    bool handleBack();
    // Brings the result's message into the window, then ends the search and
    // scrolls to it; when it cannot be loaded the search stays open and a
    // toast says so.
    QCoro::Task<void> openSearchResult(ChatMessage result);

    // The page is going away: the pending search is cancelled and nothing
    // runs on afterwards.
    void dispose();

private:
    void fire(const QString& text);
    void dropTimer();
    void rebuild();

    GroupChatSearchHost host_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool active_ = false;
    QString query_;
    QString lastSearched_;
    std::unique_ptr<ClockTimer> timer_;
    // A timer is never freed inside its own callback: one dropped while it
    // fires waits here for the next change.
    std::unique_ptr<ClockTimer> retired_;
    bool firing_ = false;
    bool pending_ = false;
};

}  // namespace quillo
