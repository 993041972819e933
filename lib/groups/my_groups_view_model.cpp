/*
 * Lists the signed-in user's groups page by page, tells created from joined ones and filters them
 * by a search text. Each page comes from the conversation list, and buildMyGroupRows() then asks
 * for each group's detail, since the ownership is read from there. A first load supplies the
 * cursor that loadNextPage() continues from, and raises loadGeneration_ so that older answers are
 * dropped. A search filters the loaded rows at once and, after a delay, starts runFill(), which
 * calls loadNextPage() until the pages run out, a page fails or the search changes.
 */
#include "lib/groups/my_groups_view_model.h"

#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/transport/repositories/conversation_repository.h"
#include "lib/transport/repositories/group_repository.h"

#include <QSet>

#include <algorithm>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("[MyGroupsViewModel]");

// Catches its own failure, so one unreachable detail costs only that row's ownership flag and the
// rest of the page survives. The groups pointer and the group are taken by value because the task
// outlives the call that started it.
QCoro::Task<MyGroupRow> buildOneRow(std::shared_ptr<GroupRepository> groups, GroupConversation group, QString language)
{
    MyGroupRow row;
    row.group = group;
    // A count the list does not give becomes 0.
    row.memberCount = group->memberCount.value_or(0);
    try {
        const std::optional<QString> lang = language;
        auto call = groups->getDetail(group->id, lang);
        const GroupConversation detail = co_await std::move(call);
        row.createdByMe = groupCreatedByMe(detail);
    } catch (...) {
        debugLog(kTag + QStringLiteral(" Detail of ") + group->id + QStringLiteral(" failed: ") +
                 describeError(std::current_exception()));
    }
    co_return row;
}

QCoro::Task<ConversationListPage> listGroups(std::shared_ptr<ConversationRepository> conversations,
                                             std::optional<QString> cursor, QString language)
{
    const std::optional<QString> noFilter;
    const std::optional<QString> type = QStringLiteral("GROUP");
    const std::optional<QString> lang = language;
    auto call = conversations->listConversations(MyGroupsViewModel::kPageSize, cursor, noFilter, type, lang);
    co_return co_await std::move(call);
}

}  // namespace

bool groupCreatedByMe(const GroupConversation& detail)
{
    // Without the empty check, an empty user id would equal an empty owner id and the group would
    // count as the user's own.
    return detail->myUserId && !detail->myUserId->isEmpty() && *detail->myUserId == detail->ownerId;
}

QList<MyGroupRow> appendNewMyGroupRows(const QList<MyGroupRow>& rows, const QList<MyGroupRow>& page)
{
    QList<MyGroupRow> merged = rows;
    // Rows already listed win and are not refreshed. With A and B listed and a page of B, C, C the
    // result is A, B, C; the second C is caught because each appended id is added to the set too.
    QSet<QString> listed;
    for (const MyGroupRow& row : rows)
        listed.insert(row.group->id);
    for (const MyGroupRow& row : page) {
        if (listed.contains(row.group->id))
            continue;
        listed.insert(row.group->id);
        merged.append(row);
    }
    return merged;
}

bool myGroupMatches(const MyGroupRow& row, const QString& searchText)
{
    // An empty search text is contained in every name, so without a search all rows pass.
    return row.group->name.toLower().contains(searchText.toLower());
}

MyGroupSections myGroupSections(const QList<MyGroupRow>& rows, const QString& searchText)
{
    MyGroupSections sections;
    for (const MyGroupRow& row : rows) {
        if (!myGroupMatches(row, searchText))
            continue;
        if (row.createdByMe)
            sections.createdByMe.append(row);
        else
            sections.joinedByMe.append(row);
    }
    return sections;
}

bool myGroupsWantsNextPage(bool hasScrollPosition, const std::optional<QString>& cursor, double offset,
                           double maxExtent)
{
    if (!hasScrollPosition || !cursor)
        return false;
    // Clamped because overscroll can push the offset past the end. With an extent of 1000, an
    // offset of 850 leaves 150 and asks for a page, 820 leaves exactly 180 and does not, and 1030
    // counts as 0 left. A list too short to scroll has 0 left as well.
    const double left = std::max(0.0, maxExtent - offset);
    return left < MyGroupsViewModel::kNextPageDistance;
}

QCoro::Task<QList<MyGroupRow>> buildMyGroupRows(std::shared_ptr<GroupRepository> groups, QList<GroupConversation> page,
                                                QString language)
{
    QList<MyGroupRow> rows;
    rows.reserve(page.size());
    // A page of 20 groups is fetched as rows 0 to 7, 8 to 15 and 16 to 19, so at most 8 detail
    // requests of this call are open at a time.
    for (qsizetype start = 0; start < page.size(); start += MyGroupsViewModel::kDetailChunk) {
        const qsizetype end = std::min<qsizetype>(page.size(), start + MyGroupsViewModel::kDetailChunk);
        // Tasks start at once: the chunk's details are all asked for before
        // the first answer is awaited, and awaiting them in order keeps the
        // page's order whatever order they answer in.
        std::vector<QCoro::Task<MyGroupRow>> chunk;
        chunk.reserve(static_cast<size_t>(end - start));
        for (qsizetype i = start; i < end; ++i)
            chunk.push_back(buildOneRow(groups, page.at(i), language));
        for (QCoro::Task<MyGroupRow>& task : chunk) {
            MyGroupRow row = co_await std::move(task);
            rows.append(row);
        }
    }
    co_return rows;
}

std::shared_ptr<MyGroupsViewModel> MyGroupsViewModel::make(MyGroupsServices services)
{
    // The constructor is private, which rules out std::make_shared. The object has to be owned by
    // a shared_ptr, since the loads call shared_from_this().
    return std::shared_ptr<MyGroupsViewModel>(new MyGroupsViewModel(std::move(services)));
}

MyGroupsViewModel::MyGroupsViewModel(MyGroupsServices services)
    : conversations_(std::move(services.conversations)), groups_(std::move(services.groups)), clock_(services.clock)
{
    if (!conversations_)
        conversations_ = ServiceLocator::instance().get<ConversationRepository>();
    if (!groups_)
        groups_ = ServiceLocator::instance().get<GroupRepository>();
    if (!clock_)
        clock_ = &appClock();
}

MyGroupsViewModel::~MyGroupsViewModel() = default;

void MyGroupsViewModel::dispose()
{
    // The pending search goes first so that it cannot start a fill. The base is disposed before
    // the waits are completed, because a resumed fill loop tests isDisposed() to know that it must
    // stop.
    searchTimer_.reset();
    ViewModelBase::dispose();
    // A fill that waits ends now rather than with a clock that may never move.
    std::vector<Completer<void>> waits;
    // Swapped out first: completing a wait may resume waitForPage(), which erases from fillWaits_
    // and would upset a loop running over it.
    waits.swap(fillWaits_);
    for (Completer<void>& wait : waits)
        wait.complete();
}

QCoro::Task<void> MyGroupsViewModel::loadFirstPage()
{
    if (loading_ || isDisposed())
        co_return;
    // Keeps the view model alive across the awaits even if the page lets go of it.
    const std::shared_ptr<MyGroupsViewModel> self = shared_from_this();
    // From here on a next page still under way is outdated. It will return without touching its
    // flag, which is why loadingMore_ is cleared here.
    const int generation = ++loadGeneration_;
    loading_ = true;
    loadingMore_ = false;
    loadFailed_ = false;
    // With the old cursor gone, loadNextPage() does nothing until a first load has succeeded
    // again.
    nextCursor_.reset();
    notifyIfActive();
    // One copy serves the list and the details, so a language change during the load cannot mix
    // the two.
    const QString language = languageCode_;
    const std::shared_ptr<GroupRepository> groups = groups_;
    std::optional<ConversationListPage> page;
    QList<MyGroupRow> built;
    try {
        const std::optional<QString> noCursor;
        auto listing = listGroups(conversations_, noCursor, language);
        ConversationListPage answer = co_await std::move(listing);
        auto building = buildMyGroupRows(groups, answer.groupConversations, language);
        built = co_await std::move(building);
        // Set last, so page has a value only when both the list and the rows are complete; a
        // failure in either leaves the old rows in place.
        page = std::move(answer);
    } catch (...) {
        debugLog(kTag + QStringLiteral(" First page failed: ") + describeError(std::current_exception()));
    }
    // Closed, or a newer first load runs: its answer counts.
    if (isDisposed() || generation != loadGeneration_)
        co_return;
    if (page) {
        rows_ = std::move(built);
        nextCursor_ = page->nextCursor;
    } else {
        loadFailed_ = true;
    }
    // Set after a failure too: it says that a first load has ended, and loadFailed_ says how.
    loaded_ = true;
    loading_ = false;
    notifyIfActive();
}

QCoro::Task<void> MyGroupsViewModel::loadNextPage()
{
    // An empty cursor means the end of the list, just like a missing one.
    if (loading_ || loadingMore_ || !nextCursor_ || nextCursor_->isEmpty() || isDisposed())
        co_return;
    const std::shared_ptr<MyGroupsViewModel> self = shared_from_this();
    // Kept, not raised: a first load that starts meanwhile drops this page.
    const int generation = loadGeneration_;
    loadingMore_ = true;
    notifyIfActive();
    const QString language = languageCode_;
    const std::optional<QString> cursor = nextCursor_;
    const std::shared_ptr<GroupRepository> groups = groups_;
    std::optional<ConversationListPage> page;
    QList<MyGroupRow> built;
    try {
        auto listing = listGroups(conversations_, cursor, language);
        ConversationListPage answer = co_await std::move(listing);
        auto building = buildMyGroupRows(groups, answer.groupConversations, language);
        built = co_await std::move(building);
        page = std::move(answer);
    } catch (...) {
        debugLog(kTag + QStringLiteral(" Next page failed: ") + describeError(std::current_exception()));
    }
    // An outdated load leaves loadingMore_ alone, since the newer first load has already cleared
    // it and another next page may have set it again.
    if (isDisposed() || generation != loadGeneration_)
        co_return;
    if (page) {
        rows_ = appendNewMyGroupRows(rows_, built);
        nextCursor_ = page->nextCursor;
    }
    loadingMore_ = false;
    notifyIfActive();
}

void MyGroupsViewModel::setSearchText(const QString& text)
{
    if (isDisposed())
        return;
    searchText_ = text.trimmed();
    // Raised for an empty text as well, so that clearing the field stops a running fill.
    const int generation = ++searchGeneration_;
    searchTimer_.reset();
    notifyIfActive();
    if (searchText_.isEmpty())
        return;
    const std::weak_ptr<MyGroupsViewModel> weak = weak_from_this();
    // The view model owns the timer, so a strong pointer in the callback would keep it alive until
    // the timer fires. Typing "a" and then "ab" within 250 ms drops the first timer, and only "ab"
    // starts a fill.
    searchTimer_ = clock_->start(kSearchDelay, [weak, generation] {
        const std::shared_ptr<MyGroupsViewModel> self = weak.lock();
        if (!self || self->isDisposed())
            return;
        startDetached(self->runFill(generation), kTag, QStringLiteral("Search fill"));
    });
}

// Pauses a fill loop until kFillWait has passed or dispose() ends the wait early. The copies of
// the completer in fillWaits_ and in the timer's callback stand for the same wait.
QCoro::Task<void> MyGroupsViewModel::waitForPage()
{
    Completer<void> waited;
    fillWaits_.push_back(waited);
    // Held in a local so that the timer lasts as long as the wait it has to end.
    const std::unique_ptr<ClockTimer> timer = clock_->start(kFillWait, [waited]() mutable { waited.complete(); });
    co_await waited.future();
    std::erase_if(fillWaits_, [](const Completer<void>& wait) { return wait.isCompleted(); });
}

QCoro::Task<void> MyGroupsViewModel::runFill(int searchGeneration)
{
    const std::shared_ptr<MyGroupsViewModel> self = shared_from_this();
    // A count rather than a flag, because a fill for an older text may still be finishing when the
    // next one starts.
    ++fillsRunning_;
    while (!isDisposed() && searchGeneration == searchGeneration_ && !searchText_.isEmpty()) {
        // While another load runs, loadNextPage() would return at once with the cursor unchanged,
        // and the check at the end of the loop would take that for a failure. Waiting and testing
        // again avoids this.
        if (loading_ || loadingMore_) {
            co_await waitForPage();
            continue;
        }
        if (!nextCursor_ || nextCursor_->isEmpty())
            break;
        // Remembered to tell progress from failure: a page that arrived moves the cursor or clears
        // it, and a failed one leaves it equal to this value.
        const std::optional<QString> before = nextCursor_;
        co_await loadNextPage();
        if (isDisposed() || searchGeneration != searchGeneration_)
            break;
        // A failed page leaves the cursor where it was: asking again at once
        // would only fail again.
        if (nextCursor_ == before && !loadingMore_)
            break;
    }
    --fillsRunning_;
}

}  // namespace quillo
