#pragma once

#include "lib/base/clock.h"
#include "lib/models/chat_message.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class ChatSessionViewModel;

// Where a kind of chat searches by its own rules.
struct ChatSearchRules {
    // The pause after the last key before the text is searched; none: every
    // new text searches at once.
    std::optional<std::chrono::milliseconds> debounce;
    // A result opens with the results still on screen while its neighbours
    // load, toasts when the message is gone, then closes the search and
    // waits a frame before it scrolls; else the search closes first and an
    // unavailable result shows nothing. Closing clears the view model's
    // search before the page rebuilds (one change), else after.
    bool resultsStayWhileLoading = false;

    static ChatSearchRules direct() { return {}; }
    static ChatSearchRules group() { return {std::chrono::milliseconds(300), true}; }
};

// What the in-chat search takes from its page.
struct ChatSearchHost {
    std::shared_ptr<ChatSessionViewModel> viewModel;
    // The page rebuilds (the top bar's field, the list's results).
    std::function<void()> rebuild;
    // Empties the top bar's field without telling the search.
    std::function<void()> clearField;
    // Brings a message of the window into view without the loading banner;
    // true when it was brought into view.
    std::function<QCoro::Task<bool>(QString messageId)> scrollToMessage;
    // The end of the next frame; false when the page is gone meanwhile.
    std::function<QCoro::Task<bool>()> nextFrame;
    // The debounce runs on it; the app's when null.
    Clock* clock = nullptr;
    // The toast's context.
    QPointer<QWidget> page;
    // The tag a failed search is logged under.
    QString logTag = QStringLiteral("ChatSearch");
};

// A chat page's in-chat search: search mode, the field's text searched by
// the kind's rules (the view model keeps only the newest answer), clearing,
// closing, back and opening a result.
class ChatSearch : public QObject {
    Q_OBJECT

public:
    ChatSearch(ChatSearchHost host, ChatSearchRules rules, QObject* parent = nullptr);
    ~ChatSearch() override;

    bool active() const { return active_; }
    // The field's text, and the last text searched.
    const QString& query() const { return query_; }
    const QString& lastSearched() const { return lastSearched_; }
    // A typed text waits for its pause.
    bool pending() const { return pending_; }

    // Enters search mode (the top bar shows the field).
    void open();
    // The field's text: a blank one clears the search at once.
    void onSearchChanged(const QString& text);
    // The field's clear button.
    void clearQuery();
    // Leaves search mode and forgets the search; harmless outside it.
    void closeSearch();
    // The back gesture: closes an open search (true), else false.
    bool handleBack();
    // A tapped result: its neighbours are loaded into the window and the
    // list scrolls to it.
    QCoro::Task<void> openSearchResult(ChatMessage result);

    // Ends the search: what still runs finds the page gone.
    void dispose();

private:
    void fire(const QString& text);
    void dropTimer();
    void rebuild();

    ChatSearchHost host_;
    ChatSearchRules rules_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool active_ = false;
    QString query_;
    QString lastSearched_;
    std::unique_ptr<ClockTimer> timer_;
    std::unique_ptr<ClockTimer> retired_;
    bool firing_ = false;
    bool pending_ = false;
};

}  // namespace quillo
