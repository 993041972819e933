#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/base/completer.h"
#include "lib/models/group_conversation.h"

#include <QList>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace quillo {

class Clock;
class ClockTimer;
class ConversationRepository;
class GroupRepository;

// One group of the signed-in user's groups as the "My groups" page lists it.
struct MyGroupRow {
    // The conversation list's row, not the detail.
    GroupConversation group;
    // As the conversation list gives it.
    qint64 memberCount = 0;
    bool createdByMe = false;
};

// Whether a group's detail says the signed-in user owns it: its own user id
// known, not empty and the owner's.
bool groupCreatedByMe(const GroupConversation& detail);

// `rows` followed by the rows of `page` whose group is not listed yet (nor
// earlier in the page).
QList<MyGroupRow> appendNewMyGroupRows(const QList<MyGroupRow>& rows, const QList<MyGroupRow>& page);

// Whether the group's name contains the search text, both lower-cased.
bool myGroupMatches(const MyGroupRow& row, const QString& searchText);

// The rows the search leaves, split by ownership, each in row order.
struct MyGroupSections {
    QList<MyGroupRow> createdByMe;
    QList<MyGroupRow> joinedByMe;
    bool isEmpty() const { return createdByMe.isEmpty() && joinedByMe.isEmpty(); }
};
MyGroupSections myGroupSections(const QList<MyGroupRow>& rows, const QString& searchText);

// The scroll rule: a list with a scroll position and a cursor asks for the
// next page once less than 180 px are left to the end of its extent.
bool myGroupsWantsNextPage(bool hasScrollPosition, const std::optional<QString>& cursor, double offset,
                           double maxExtent);

// The rows of one page of groups: chunks of 8 in page order, the details of
// a chunk fetched side by side in `language`, the next chunk once the whole
// chunk is done. A failed detail makes its group count as joined.
QCoro::Task<QList<MyGroupRow>> buildMyGroupRows(std::shared_ptr<GroupRepository> groups, QList<GroupConversation> page,
                                                QString language);

struct MyGroupsServices {
    // The located repositories when none.
    std::shared_ptr<ConversationRepository> conversations;
    std::shared_ptr<GroupRepository> groups;
    // The search delay and the fill's waits; the process clock when none.
    Clock* clock = nullptr;
};

// The state of the "My groups" page: its rows, paging, language, search and
// load flags. The page makes one with make(), sets the language after its
// first frame and disposes it when it closes; an answer that lands after the
// dispose or after a newer first load is dropped. Log tag
// "[MyGroupsViewModel]".
class MyGroupsViewModel : public ViewModelBase, public std::enable_shared_from_this<MyGroupsViewModel> {
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;
    static constexpr int kDetailChunk = 8;
    static constexpr int kNextPageDistance = 180;
    static constexpr std::chrono::milliseconds kSearchDelay{250};
    static constexpr std::chrono::milliseconds kFillWait{80};

    static std::shared_ptr<MyGroupsViewModel> make(MyGroupsServices services = {});
    ~MyGroupsViewModel() override;

    // The first page again, replacing the rows (also pull to refresh, Retry
    // and the reloads after a chat or a created group); nothing while a first
    // page loads. A failure keeps the rows.
    QCoro::Task<void> loadFirstPage();
    // The page after the cursor, appended without groups already listed;
    // nothing while any page loads or without a cursor. Failures are
    // swallowed and keep the cursor.
    QCoro::Task<void> loadNextPage();
    // A change of the search field: the trimmed text at once, then, unless
    // empty, every remaining page 250 ms after the last change.
    void setSearchText(const QString& text);
    // The language of the list and detail requests ("en" until set).
    void setLanguageCode(QString code) { languageCode_ = std::move(code); }

    const QList<MyGroupRow>& rows() const { return rows_; }
    const std::optional<QString>& nextCursor() const { return nextCursor_; }
    const QString& languageCode() const { return languageCode_; }
    const QString& searchText() const { return searchText_; }
    int loadGeneration() const { return loadGeneration_; }
    int searchGeneration() const { return searchGeneration_; }
    bool loaded() const { return loaded_; }
    bool loading() const { return loading_; }
    bool loadingMore() const { return loadingMore_; }
    bool loadFailed() const { return loadFailed_; }
    // Whether a search fill loop runs (tests).
    bool fillRunning() const { return fillsRunning_ > 0; }
    MyGroupSections sections() const { return myGroupSections(rows_, searchText_); }

    // Cancels the search delay and ends the fill loops.
    void dispose() override;

private:
    explicit MyGroupsViewModel(MyGroupsServices services);
    QCoro::Task<void> runFill(int searchGeneration);
    QCoro::Task<void> waitForPage();

    // The state in its order: the repositories, the search delay, the rows,
    // the cursor, the language, the search text, the generations, the flags.
    std::shared_ptr<ConversationRepository> conversations_;
    std::shared_ptr<GroupRepository> groups_;
    Clock* clock_;
    std::unique_ptr<ClockTimer> searchTimer_;
    QList<MyGroupRow> rows_;
    std::optional<QString> nextCursor_;
    QString languageCode_ = QStringLiteral("en");
    QString searchText_;
    int loadGeneration_ = 0;
    int searchGeneration_ = 0;
    bool loaded_ = false;
    bool loading_ = false;
    bool loadingMore_ = false;
    bool loadFailed_ = false;
    int fillsRunning_ = 0;
    // The fill loops' 80 ms waits, ended at once by the dispose.
    std::vector<Completer<void>> fillWaits_;
};

}  // namespace quillo
