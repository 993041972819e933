#pragma once

#include "lib/models/chat_message.h"

#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>

namespace quillo {

class ChatDetailViewModel;

// What the direct chat page gives its in-chat search.
struct DirectChatSearchHost {
    std::shared_ptr<ChatDetailViewModel> viewModel;
    // The page hands its children new values.
    std::function<void()> rebuild;
    // Empties the top bar's search field.
    std::function<void()> clearField;
    // Brings a message of the window into view without the loading banner;
    // true when it got there.
    std::function<QCoro::Task<bool>(QString messageId)> scrollToMessage;
};

// The direct chat page's in-chat search: search mode (entered from the info
// page's "search" answer), the typed query handed to the view model at once
// on every change that leaves new non-blank text, and opening a result, which
// ends the search, brings the message into the window and scrolls to it. A
// chat opened on a message opens it the same way. Log tag
// "[DirectChatScreen]".
class DirectChatSearch : public QObject {
    Q_OBJECT

public:
    explicit DirectChatSearch(DirectChatSearchHost host, QObject* parent = nullptr);
    ~DirectChatSearch() override;

    // Search mode is on: the list shows the results.
    bool active() const { return active_; }
    // The text in the search field, and the last text handed to the search.
    const QString& query() const { return query_; }
    const QString& lastSearched() const { return lastSearched_; }

    void open();
    // Every change of the search field.
    void onSearchChanged(const QString& text);
    // The field's clear button: the field empties, then the change as above.
    void clearQuery();
    // Leaves search mode and forgets the search; harmless outside it.
    void closeSearch();
    // Ends the search, then brings the result's message into the window and
    // scrolls to it; nothing shows when it cannot be loaded.
    QCoro::Task<void> openSearchResult(ChatMessage result);

    // The page is going away: nothing runs on afterwards.
    void dispose();

private:
    DirectChatSearchHost host_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool active_ = false;
    QString query_;
    QString lastSearched_;
};

}  // namespace quillo
