#pragma once

#include "lib/models/user_summary.h"

#include <QList>
#include <QWidget>
#include <qcorotask.h>

#include <memory>

class QAbstractButton;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace quillo {

class DirectConversationCache;
class FindUserViewModel;
class SearchField;

// Finds users by phone number or account: the search field (looked up 400 ms
// after the last key, with a clear button while there is a query), then the
// hint, the spinner, the results with their count line and tip, the error
// or "No matching account found". A row offers "Message" to a friend, a
// disabled "Sent" after a request from this screen, else "Add". Pushed as a
// plain page by the add-friend page. Log tag "[FindUserScreen]".
class FindUserScreen : public QWidget {
    Q_OBJECT
public:
    // Null places take the locator's (a new view model).
    explicit FindUserScreen(std::shared_ptr<FindUserViewModel> viewModel = nullptr,
                            std::shared_ptr<DirectConversationCache> conversations = nullptr,
                            QWidget* parent = nullptr);
    ~FindUserScreen() override;

    FindUserViewModel& viewModel() const { return *viewModel_; }
    SearchField* searchField() const { return search_; }
    QAbstractButton* clearButton() const { return clear_; }
    // The body shown: "hint", "searching", "results", "error" or "empty".
    QString bodyState() const;
    // The text of the hint, error or empty view.
    QString bodyText() const;
    QLabel* countLine() const { return countLine_; }
    // The result rows' action buttons, in the answer's order.
    QList<QPushButton*> actionButtons() const;

    // The "Add" handler and the "Message" action of a row.
    QCoro::Task<void> addFriend(UserSummary user);
    void openChat(const UserSummary& user);

private:
    void rebuild();
    void rebuildRows();
    void retranslate();
    void restyle();

    std::shared_ptr<FindUserViewModel> viewModel_;
    std::shared_ptr<DirectConversationCache> conversations_;
    QAbstractButton* back_;
    SearchField* search_;
    QAbstractButton* clear_;
    QStackedWidget* body_;
    QWidget* messagePage_;
    QLabel* messageIcon_;
    QLabel* messageText_;
    QWidget* spinnerPage_;
    QScrollArea* resultsArea_;
    QLabel* countLine_;
    QWidget* card_;
    QVBoxLayout* cardLayout_;
    QLabel* tip_;
    QString state_;
    QList<UserSummary> shownRows_;
    QList<bool> shownSent_;
};

}  // namespace quillo
