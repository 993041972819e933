/*
 * Runs the chat search page: typed text goes to a view model, and the page redraws from that model
 * when it reports a change. rebuild picks which body is shown and passes found data to
 * rebuildResults, which makes a fresh set of rows each time. Tapping a row starts a coroutine that
 * turns the row's data into route arguments and pushes the chat page. The known direct and group
 * rows given to this screen help to resolve a message hit and are handed on to the opened chat.
 * Coroutines can outlast the widget, so those that use its members after a wait check a shared
 * flag first.
 */
#include "lib/screens/search/conversation_search_screen.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/screens/chats/chat_list/conversation_tile.h"
#include "lib/screens/search/highlighted_text.h"
#include "lib/screens/search/view_models/conversation_search_view_model.h"
#include "lib/transport/repositories/chat_repository.h"
#include "lib/transport/repositories/direct_conversation_cache.h"
#include "lib/transport/repositories/group_repository.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("ConversationSearchScreen");

// Gives null for a service that is not registered instead of asking the locator for it. The code
// below relies on this: it tests each of these pointers before use and does without the missing
// service.
template <typename T> std::shared_ptr<T> lookUpIfRegistered()
{
    if (ServiceLocator::instance().isRegistered<T>())
        return ServiceLocator::instance().get<T>();
    return nullptr;
}

// A result row: its tap runs the row's opener.
class ResultRow : public QWidget {
public:
    ResultRow(const QString& objectName, std::function<void()> onTap) : onTap_(std::move(onTap))
    {
        setObjectName(objectName);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }

protected:
    // Acts on release, and only inside the row, so a press dragged off the row and let go
    // elsewhere opens nothing.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            onTap_();
    }

private:
    std::function<void()> onTap_;
};

// The field's end: the spinner or the clear button, at a fixed size the
// field lays out by.
class FieldSuffix : public QWidget {
public:
    // Wide enough for both children at once: 16 for the spinner, 4 spacing, 24 for the button and
    // 8 right margin make 52. rebuild shows at most one of them, and the fixed hint keeps the
    // field's layout still as they swap.
    QSize sizeHint() const override { return {52, 24}; }
};

QColor secondaryOf(const QWidget* widget)
{
    return themeColorsOf(widget).secondaryText;
}

QColor primaryTextOf(const QWidget* widget)
{
    return widget->palette().color(QPalette::WindowText);
}

HighlightedText* line(const QString& text, const QString& query, int size, QColor color, int lines, QWidget* parent,
                      const QString& objectName)
{
    auto* label = new HighlightedText(text, query, appFont(size), std::move(color), lines, parent);
    label->setObjectName(objectName);
    return label;
}

QHBoxLayout* rowLayout(QWidget* row)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(12);
    return layout;
}

}  // namespace

ConversationSearchServices ConversationSearchServices::fromLocator()
{
    ConversationSearchServices services;
    // Looked up only when the screen's constructor calls it, while the repositories below are read
    // at once.
    services.newViewModel = [] { return ServiceLocator::instance().get<ConversationSearchViewModel>(); };
    services.chats = lookUpIfRegistered<ChatRepository>();
    services.groups = lookUpIfRegistered<GroupRepository>();
    services.directCache = lookUpIfRegistered<DirectConversationCache>();
    return services;
}

// Builds the whole widget tree before connecting the view model and calling rebuild, which uses
// these widgets without null tests. newViewModel must hold a callable that returns a non-null
// model; the other services may be null.
ConversationSearchScreen::ConversationSearchScreen(SearchRouteArgs args, ConversationSearchServices services,
                                                   QWidget* parent)
    : QWidget(parent), args_(std::move(args)), services_(std::move(services))
{
    setObjectName(QStringLiteral("conversationSearchScreen"));
    viewModel_ = services_.newViewModel();
    const AppLocalizations texts = appTextsOf(this);

    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* suffix = new FieldSuffix();
    auto* suffixRow = new QHBoxLayout(suffix);
    suffixRow->setContentsMargins(0, 0, 8, 0);
    fieldSpinner_ = new ActivitySpinner(16, 2, suffix);
    fieldSpinner_->setObjectName(QStringLiteral("searchFieldSpinner"));
    clear_ = new QToolButton(suffix);
    clear_->setObjectName(QStringLiteral("searchClear"));
    clear_->setText(QStringLiteral("✕"));
    clear_->setAutoRaise(true);
    clear_->setFont(appFont(14));
    clear_->setFixedSize(24, 24);
    clear_->setCursor(Qt::PointingHandCursor);
    suffixRow->setSpacing(4);
    suffixRow->addStretch(1);
    suffixRow->addWidget(fieldSpinner_);
    suffixRow->addWidget(clear_);
    SearchFieldOptions options;
    options.hint = texts.pick("搜索聊天", "Search chats");
    options.autofocus = true;
    options.suffix = suffix;
    options.onChanged = [this](const QString& text) { viewModel_->setQuery(text); };
    field_ = new SearchField(options, body);
    auto* fieldRow = new QHBoxLayout();
    fieldRow->setContentsMargins(16, 8, 16, 8);
    fieldRow->addWidget(field_);
    column->addLayout(fieldRow);
    connect(clear_, &QToolButton::clicked, this, [this] {
        // Keeps the line edit silent until the lambda ends, so emptying the field does not also
        // report a text change and clearSearch alone tells the model. The model's own signals are
        // not blocked and still reach rebuild.
        QSignalBlocker quiet(field_->lineEdit());
        field_->setText(QString());
        viewModel_->clearSearch();
    });

    auto* stackBox = new QWidget(body);
    stack_ = new QStackedLayout(stackBox);
    // One page serves the hint, the loading spinner, the error and the empty result; rebuild shows
    // or hides its parts. The stretches at both ends keep them in the middle.
    centre_ = new QWidget(stackBox);
    auto* centred = new QVBoxLayout(centre_);
    centred->addStretch(1);
    bodySpinner_ = new ActivitySpinner(28, 3, centre_);
    bodySpinner_->setObjectName(QStringLiteral("searchBodySpinner"));
    centred->addWidget(bodySpinner_, 0, Qt::AlignHCenter);
    bodyText_ = new QLabel(centre_);
    bodyText_->setObjectName(QStringLiteral("searchBodyText"));
    bodyText_->setAlignment(Qt::AlignCenter);
    bodyText_->setWordWrap(true);
    bodyText_->setFont(appFont(15));
    centred->addWidget(bodyText_);
    centred->addSpacing(12);
    retry_ = new QPushButton(texts.pick("重试", "Retry"), centre_);
    retry_->setObjectName(QStringLiteral("searchRetry"));
    retry_->setMinimumHeight(40);
    retry_->setCursor(Qt::PointingHandCursor);
    setThemedStyleSheet(retry_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                              "border-radius: 8px; padding: 0 24px; }")
            .arg(themed.primary.name());
    });
    connect(retry_, &QPushButton::clicked, this, [this] {
        // Retry shows only in the Error body, which rebuild enters only for a query that is not
        // empty once trimmed; the same trimming is applied here.
        const QString query = viewModel_->query().trimmed();
        startDetached(viewModel_->search(query), kTag, QStringLiteral("retry"));
    });
    centred->addWidget(retry_, 0, Qt::AlignHCenter);
    centred->addStretch(1);
    stack_->addWidget(centre_);
    resultsArea_ = new QScrollArea(stackBox);
    resultsArea_->setObjectName(QStringLiteral("searchResults"));
    // The box follows the viewport's width, so long row texts wrap or are cut instead of widening
    // the list. This goes with the horizontal scroll bar being switched off below.
    resultsArea_->setWidgetResizable(true);
    resultsArea_->setFrameShape(QFrame::NoFrame);
    resultsArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stack_->addWidget(resultsArea_);
    column->addWidget(stackBox, 1);

    auto* page = new AppBackButton(texts.pick("搜索", "Search"), body, QStringLiteral("/chats"), this);
    body->setParent(page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);

    connect(viewModel_.get(), &ViewModelBase::changed, this, &ConversationSearchScreen::rebuild);
    // The first draw needs every widget above. loadMyUserId comes after it because a QCoro task
    // starts running at once and may call rebuild itself before it returns here.
    rebuild();
    startDetached(loadMyUserId(), kTag, QStringLiteral("currentUserId"));
}

// Clears the flag first, so a coroutine that resumes later leaves the members alone. The
// disconnect comes before dispose, so a change reported while the model shuts down cannot run
// rebuild on a screen being destroyed.
ConversationSearchScreen::~ConversationSearchScreen()
{
    *alive_ = false;
    disconnect(viewModel_.get(), nullptr, this, nullptr);
    viewModel_->dispose();
}

// Reads the signed-in user's id, then redraws so that chat rows already on screen can gain their
// "You: " prefix. Until then myUserId_ is empty and the rows go by the message's own isMine flag.
QCoro::Task<void> ConversationSearchScreen::loadMyUserId()
{
    if (!services_.chats)
        co_return;
    // The coroutine's own share of the flag keeps it readable after the screen and its members are
    // gone.
    const std::shared_ptr<bool> alive = alive_;
    auto reading = services_.chats->currentUserId();
    const QString id = co_await std::move(reading);
    if (!*alive)
        co_return;
    myUserId_ = id;
    rebuild();
}

// Picks the body by tests whose order matters. An empty query wins over everything, and Loading
// and Error apply only while the model holds no results, so results it still holds stay visible
// during a new search or after a failed one. For example, with three hits held and a search
// running, the body stays Results and only the field's spinner shows the work.
void ConversationSearchScreen::rebuild()
{
    const AppLocalizations texts = appTextsOf(this);
    const ConversationSearchViewModel& vm = *viewModel_;
    const QString query = vm.query().trimmed();
    const bool hasResults = vm.results().has_value();
    // The raw field text decides here, while the body goes by the trimmed query. Two typed spaces
    // therefore show the clear button when nothing is loading, above a body that still shows the
    // hint.
    fieldSpinner_->setVisible(!field_->text().isEmpty() && vm.isLoading());
    clear_->setVisible(!field_->text().isEmpty() && !vm.isLoading());

    QPalette palette = bodyText_->palette();
    // Set again on each call, because the Hint branch leaves the label in the secondary colour.
    palette.setColor(QPalette::WindowText, primaryTextOf(this));
    bodySpinner_->setVisible(false);
    retry_->setVisible(false);
    bodyText_->setVisible(true);
    if (query.isEmpty()) {
        body_ = Body::Hint;
        bodyText_->setText(texts.pick("按姓名或消息内容搜索", "Search by name or message"));
        palette.setColor(QPalette::WindowText, secondaryOf(this));
    } else if (vm.isLoading() && !hasResults) {
        body_ = Body::Loading;
        bodyText_->setVisible(false);
        bodySpinner_->setVisible(true);
    } else if (vm.errorKey() && !hasResults) {
        body_ = Body::Error;
        const std::optional<QString> fallback =
            texts.pick("搜索失败，请稍后重试", "Failed to search. Please try again.");
        bodyText_->setText(errorMessageOf(vm.error(), fallback).value_or(*fallback));
        retry_->setVisible(true);
    } else if (hasResults && !vm.results()->isEmpty()) {
        body_ = Body::Results;
        rebuildResults(*vm.results(), query);
        stack_->setCurrentWidget(resultsArea_);
        return;
    } else {
        body_ = Body::NoResults;
        bodyText_->setText(texts.pick("未找到结果", "No results found"));
    }
    bodyText_->setPalette(palette);
    stack_->setCurrentWidget(centre_);
}

// Makes a complete new box and swaps it in at the end; no row is reused. Empty sections get no
// header, and rows_ holds the rows of all sections in display order without the headers. Two
// friends, no chats and three messages give two titles and five rows.
void ConversationSearchScreen::rebuildResults(const SearchResults& results, const QString& query)
{
    const AppLocalizations texts = appTextsOf(this);
    // The old pointers go now, since they point into the box that setWidget deletes below.
    rows_.clear();
    sectionTitles_.clear();
    auto* box = new QWidget();
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);
    // Rows capture this guarded pointer instead of the screen itself, so a tap handled after the
    // screen is gone does nothing.
    const QPointer<ConversationSearchScreen> self(this);
    auto header = [&](const QString& title) {
        auto* label = new QLabel(title, box);
        label->setObjectName(QStringLiteral("searchSectionHeader"));
        label->setFont(appFont(15, QFont::Bold));
        label->setContentsMargins(16, 14, 16, 6);
        column->addWidget(label);
        sectionTitles_ << title;
    };
    const QColor primary = primaryTextOf(this);
    const QColor secondary = secondaryOf(this);

    if (!results.users.isEmpty()) {
        header(texts.pick("好友", "Friends"));
        for (const UserSummary& user : results.users) {
            // Created without a parent; adding it to the column below makes box its owner.
            auto* row = new ResultRow(QStringLiteral("userSearchRow"), [self, user] {
                if (self)
                    startDetached(self->openUserFromSearch(user), kTag, QStringLiteral("openUser"));
            });
            QHBoxLayout* layout = rowLayout(row);
            UserAvatarConfig avatar;
            avatar.name = userDisplayName(user);
            avatar.avatarUrl = user->avatarUrl;
            avatar.size = 48;
            avatar.showPresence = true;
            avatar.online = user->online;
            avatar.deleted = user->deleted;
            layout->addWidget(new UserAvatar(avatar, row), 0, Qt::AlignTop);
            auto* texts2 = new QVBoxLayout();
            texts2->setSpacing(2);
            // A deleted account's name stays blank, as its bio does.
            const QString name = user->deleted ? QString() : userDisplayName(user);
            texts2->addWidget(line(name, query, 16, primary, 1, row, QStringLiteral("searchRowTitle")));
            const QString bio = user->bio.value_or(QString());
            if (!bio.isEmpty())
                texts2->addWidget(line(bio, query, 13, secondary, 2, row, QStringLiteral("searchRowSubtitle")));
            layout->addLayout(texts2, 1);
            column->addWidget(row);
            rows_.append(row);
        }
    }
    if (!results.directConversations.isEmpty()) {
        header(texts.pick("聊天", "Chats"));
        // Read once for the whole section, so that all time labels are worked out against the same
        // moment.
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(appClock().wallNow()).count());
        for (const DirectConversation& chat : results.directConversations) {
            auto* row = new ResultRow(QStringLiteral("chatSearchRow"), [self, chat] {
                if (self)
                    startDetached(self->openDirectChatFromSearch(chat), kTag, QStringLiteral("openChat"));
            });
            QHBoxLayout* layout = rowLayout(row);
            UserAvatarConfig avatar;
            avatar.name = userDisplayName(chat->peer);
            avatar.avatarUrl = chat->peer->avatarUrl;
            avatar.size = 48;
            avatar.showPresence = true;
            avatar.online = chat->peer->online;
            avatar.deleted = chat->peer->deleted;
            layout->addWidget(new UserAvatar(avatar, row), 0, Qt::AlignTop);
            auto* texts2 = new QVBoxLayout();
            texts2->setSpacing(2);
            texts2->addWidget(
                line(userDisplayName(chat->peer), query, 16, primary, 2, row, QStringLiteral("searchRowTitle")));
            if (!chat->lastMessages.isEmpty()) {
                const ChatMessage& last = chat->lastMessages.first();
                // The id comparison catches own messages that do not carry the isMine flag. The
                // empty test matters while the id is not loaded: an empty senderId would otherwise
                // equal the empty myUserId_ and be marked "You: ".
                const bool mine = last->isMine || (!myUserId_.isEmpty() && last->senderId == myUserId_);
                const QString content = (mine ? texts.pick("你：", "You: ") : QString()) + last->content;
                texts2->addWidget(line(content, query, 13, secondary, 2, row, QStringLiteral("searchRowSubtitle")));
            }
            layout->addLayout(texts2, 1);
            if (!chat->lastMessages.isEmpty() && chat->lastMessages.first()->createdAt.isValid()) {
                auto* time = new QLabel(
                    conversationTimeLabel(chat->lastMessages.first()->createdAt,
                                          texts.isChinese() ? QStringLiteral("zh") : QStringLiteral("en"), now),
                    row);
                time->setObjectName(QStringLiteral("searchRowTime"));
                time->setFont(appFont(12));
                QPalette grey = time->palette();
                grey.setColor(QPalette::WindowText, secondary);
                time->setPalette(grey);
                layout->addWidget(time, 0, Qt::AlignTop);
            }
            column->addWidget(row);
            rows_.append(row);
        }
    }
    if (!results.messages.isEmpty()) {
        header(texts.pick("消息", "Messages"));
        for (const MessageSearchHit& hit : results.messages) {
            auto* row = new ResultRow(QStringLiteral("messageSearchRow"), [self, hit] {
                if (self)
                    startDetached(self->openMessageFromSearch(hit), kTag, QStringLiteral("openMessage"));
            });
            QHBoxLayout* layout = rowLayout(row);
            const QString sender = hit.senderDeleted ? deletedAccountLabel() : hit.senderName;
            UserAvatarConfig avatar;
            avatar.name = sender;
            avatar.avatarUrl = hit.senderAvatarUrl;
            avatar.size = 48;
            avatar.deleted = hit.senderDeleted;
            layout->addWidget(new UserAvatar(avatar, row), 0, Qt::AlignTop);
            auto* texts2 = new QVBoxLayout();
            texts2->setSpacing(2);
            texts2->addWidget(line(hit.title, query, 16, primary, 1, row, QStringLiteral("searchRowTitle")));
            texts2->addWidget(line(sender + QStringLiteral(": ") + hit.content, query, 13, secondary, 2, row,
                                   QStringLiteral("searchRowSubtitle")));
            layout->addLayout(texts2, 1);
            column->addWidget(row);
            rows_.append(row);
        }
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    column->addStretch(1);
    resultsArea_->setWidget(box);  // the previous box is deleted
    resultsBox_ = box;
}

// Returns quietly when no router is found. Nothing of the screen is used after the await, so no
// alive check is needed; code added there would need one.
QCoro::Task<void> ConversationSearchScreen::push(QString location, QVariant extra)
{
    AppRouter* router = AppRouter::of(this);
    if (!router)
        co_return;
    auto pushing = router->push(location, extra);
    co_await std::move(pushing);
}

// Takes its arguments by value, so they stay valid in the coroutine while it waits. A given detail
// decides the conversation id, otherwise the row's id is used. The QVariant holds exactly a
// DirectChatRouteArgs, so the reader of the route must ask for that type.
QCoro::Task<void> ConversationSearchScreen::openDirectChatFromSearch(DirectConversation row,
                                                                     std::optional<ConversationDto> detail,
                                                                     std::optional<ChatMessage> message)
{
    DirectChatRouteArgs args;
    args.conversation = row;
    args.prefetchedConversation = detail;
    args.conversationId = detail ? detail->id : row->id;
    args.directRows = args_.directConversations;
    args.groupRows = args_.groupConversations;
    args.onChanged = args_.onChanged;
    args.initialMessage = message;
    const QString location = QStringLiteral("/chat-detail");
    const QVariant extra = QVariant::fromValue(args);
    co_await push(location, extra);
}

// Starts from a new conversation with this user, and replaces it with the cache's row for the same
// peer when there is a cache.
QCoro::Task<void> ConversationSearchScreen::openUserFromSearch(UserSummary user)
{
    DirectConversation row = newDirectConversationWith(user);
    if (services_.directCache)
        row = services_.directCache->forPeer(user);
    co_await openDirectChatFromSearch(row);
}

// Finds the hit's conversation in steps: the known direct rows, the known group rows, then a read
// of the group's details if the hit's type says group. What remains opens as a direct chat built
// from the hit. A hit of type "group" in neither list is upper-cased to "GROUP" and read; a hit
// with no type counts as not a group.
QCoro::Task<void> ConversationSearchScreen::openMessageFromSearch(MessageSearchHit hit)
{
    ChatMessage::Fields f;
    f.id = hit.messageId;
    f.senderId = hit.senderId;
    f.content = hit.content;
    f.isMine = false;
    f.createdAt = hit.createdAt.value_or(QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(appClock().wallNow()).count()));
    const ChatMessage message(std::move(f));
    // The row refers into args_, but the callee copies it before anything waits. Returning right
    // after the await matters, as the screen and its args_ may be gone by then.
    for (const DirectConversation& row : args_.directConversations) {
        if (row->id == hit.conversationId) {
            co_await openDirectChatFromSearch(row, std::nullopt, message);
            co_return;
        }
    }
    std::optional<GroupConversation> group;
    for (const GroupConversation& row : args_.groupConversations) {
        if (row->id == hit.conversationId)
            group = row;
    }
    // A group the list does not show: read it, so that it opens as a group.
    const bool isGroup = hit.conversationType.value_or(QString()).toUpper() == QLatin1String("GROUP");
    if (!group && isGroup && services_.groups) {
        const std::shared_ptr<bool> alive = alive_;
        try {
            auto reading = services_.groups->getDetail(hit.conversationId);
            group = co_await std::move(reading);
        } catch (...) {
            debugLog(QStringLiteral("[ConversationSearchScreen] open group failed: ") +
                     describeError(std::current_exception()));
        }
        // Ends here if the screen closed during the read, or if the read failed. Past this point
        // args_ is used again, so the check cannot move down; without the group test, a failed
        // read would open the group as a direct chat.
        if (!*alive || !group)
            co_return;
    }
    if (group) {
        GroupChatRouteArgs args;
        args.group = *group;
        args.directRows = args_.directConversations;
        args.groupRows = args_.groupConversations;
        args.onChanged = args_.onChanged;
        args.initialMessage = message;
        const QString location = QStringLiteral("/group-chat");
        const QVariant extra = QVariant::fromValue(args);
        co_await push(location, extra);
        co_return;
    }
    // Only the title and picture of the conversation are known here, so they stand in for the
    // peer's name and avatar, and the peer's id is not set. The conversation id comes from the hit
    // and tells the chat page what to open.
    UserSummary::Fields peer;
    peer.displayName = hit.title;
    peer.avatarUrl = hit.conversationAvatarUrl.value_or(QString());
    DirectConversation::Fields conversation;
    conversation.id = hit.conversationId;
    conversation.peer = UserSummary(std::move(peer));
    co_await openDirectChatFromSearch(DirectConversation(std::move(conversation)), std::nullopt, message);
}

}  // namespace quillo
