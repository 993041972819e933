#pragma once

#include "lib/app/notifications/chat_route_args.h"
#include "lib/models/conversation_dto.h"
#include "lib/transport/repositories/message_search_repository.h"

#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace quillo {

class ActivitySpinner;
class ChatRepository;
class ConversationSearchViewModel;
class DirectConversationCache;
class GroupRepository;
class SearchField;

// What the search screen takes from the service locator.
struct ConversationSearchServices {
    std::function<std::shared_ptr<ConversationSearchViewModel>()> newViewModel;
    std::shared_ptr<ChatRepository> chats;  // the signed-in user's id, for "You: "
    std::shared_ptr<GroupRepository> groups;
    std::shared_ptr<DirectConversationCache> directCache;
    static ConversationSearchServices fromLocator();
};

// "/search-chats": the search field, then the hint, a spinner, the error
// with Retry, the sections Friends, Chats and Messages, or "No results
// found". A friend or chat opens the direct chat, a message hit its
// conversation at that message. Log tag "[ConversationSearchScreen]".
class ConversationSearchScreen : public QWidget {
    Q_OBJECT
public:
    enum class Body { Hint, Loading, Error, Results, NoResults };

    ConversationSearchScreen(SearchRouteArgs args, ConversationSearchServices services, QWidget* parent = nullptr);
    ~ConversationSearchScreen() override;

    ConversationSearchViewModel& viewModel() const { return *viewModel_; }
    SearchField* searchField() const { return field_; }
    Body body() const { return body_; }
    QLabel* bodyText() const { return bodyText_; }
    QPushButton* retryButton() const { return retry_; }
    QToolButton* clearButton() const { return clear_; }
    ActivitySpinner* fieldSpinner() const { return fieldSpinner_; }
    // The rows shown in order, with the section headers' texts.
    QList<QWidget*> rows() const { return rows_; }
    QStringList sectionTitles() const { return sectionTitles_; }

    QCoro::Task<void> openDirectChatFromSearch(DirectConversation row,
                                               std::optional<ConversationDto> detail = std::nullopt,
                                               std::optional<ChatMessage> message = std::nullopt);
    QCoro::Task<void> openUserFromSearch(UserSummary user);
    QCoro::Task<void> openMessageFromSearch(MessageSearchHit hit);

private:
    void rebuild();
    void rebuildResults(const SearchResults& results, const QString& query);
    QCoro::Task<void> loadMyUserId();
    QCoro::Task<void> push(QString location, QVariant extra);

    SearchRouteArgs args_;
    ConversationSearchServices services_;
    std::shared_ptr<ConversationSearchViewModel> viewModel_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QString myUserId_;
    Body body_ = Body::Hint;
    SearchField* field_ = nullptr;
    QToolButton* clear_ = nullptr;
    ActivitySpinner* fieldSpinner_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    QWidget* centre_ = nullptr;
    QLabel* bodyText_ = nullptr;
    ActivitySpinner* bodySpinner_ = nullptr;
    QPushButton* retry_ = nullptr;
    QScrollArea* resultsArea_ = nullptr;
    QWidget* resultsBox_ = nullptr;
    QList<QWidget*> rows_;
    QStringList sectionTitles_;
};

}  // namespace quillo
