/*
 * Puts a conversation on screen when it is requested from outside the chat lists, such as by the
 * native side. open() drops repeats and parks the request when there is no access token; otherwise
 * openNow() waits for the home screen, loads the conversation list and pushes a chat route, using
 * the conversation's summary when the list lacks the id. openPending() replays a parked request.
 * The opening steps share an alive flag and recheck it after an await before touching members,
 * because the opener can be destroyed while they are suspended.
 */
#include "lib/app/notifications/notification_chat_opener.h"

#include "embedding/method_channel.h"
#include "lib/app/app_localizations.h"
#include "lib/app/notifications/chat_route_args.h"
#include "lib/app/notifications/conversation_wallpaper_memory.h"
#include "lib/app/ui_hooks.h"
#include "lib/base/clock.h"
#include "lib/base/completer.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/transport/repositories/conversation_repository.h"
#include "lib/transport/stores/secure_store.h"

#include <QUrl>
#include <QVariantMap>

namespace quillo {

ConversationWallpaperMemory::~ConversationWallpaperMemory() = default;

namespace {

const QString kChatDetail = QStringLiteral("/chat-detail");
const QString kGroupChat = QStringLiteral("/group-chat");

// Drops any query from the location, so "/chat-detail?x=1" compares equal to kChatDetail.
QString currentPath()
{
    return QUrl(currentRouterLocation()).path();
}

// The home screen is up when it is shown, or when a chat screen is shown
// over it: chats open only from the home screen, and without this a chat on
// screen would hold every request for the full wait and then fail it.
bool isHomeUp(const QString& path)
{
    return path == QLatin1String("/chats") || path == QLatin1String("/contacts") || path == QLatin1String("/profile") ||
           path == kChatDetail || path == kGroupChat;
}

QCoro::Task<void> sleepOn(Clock& clock, std::chrono::milliseconds delay)
{
    // The timer callback completes a copy of this completer while the coroutine awaits the
    // original, so it relies on copies sharing one state. The timer handle stays a local to last
    // through the wait.
    Completer<void> done;
    const auto timer = clock.start(delay, [done]() mutable { done.complete(); });
    co_await done.future();
}

// The chat screen's answer is not waited for.
QCoro::Task<void> pushAndForget(QString location, QVariant extra)
{
    co_await pushRoute(location, extra);
}

// No list stands behind a chat opened from a notification.
void nothingChanged() {}

void openDirectChat(const DirectConversation& row, const ConversationListPage& page)
{
    DirectChatRouteArgs args;
    args.conversation = row;
    args.directRows = page.directConversations;
    args.groupRows = page.groupConversations;
    args.onChanged = &nothingChanged;
    // Detached, so the opener can record the chat as opened without waiting for the pushed screen
    // to close. The args travel by value inside the variant and outlive this call.
    startDetached(pushAndForget(kChatDetail, QVariant::fromValue(args)), QStringLiteral("App"),
                  QStringLiteral("open direct chat"));
}

void openGroupChat(const GroupConversation& row, const ConversationListPage& page)
{
    GroupChatRouteArgs args;
    args.group = row;
    args.directRows = page.directConversations;
    args.groupRows = page.groupConversations;
    args.onChanged = &nothingChanged;
    startDetached(pushAndForget(kGroupChat, QVariant::fromValue(args)), QStringLiteral("App"),
                  QStringLiteral("open group chat"));
}

// The direct row a summary describes, seen by the signed-in user.
DirectConversation directFromSummary(const ConversationDetailDto& summary, const QString& ownUserId)
{
    // Points into summary.members, so it is valid just while the summary is. With members of no
    // id, "u1" and "u2" and "u1" signed in, the loop stops at "u2".
    const ConversationMemberDto* peer = nullptr;
    for (const ConversationMemberDto& member : summary.members) {
        // A member without a user id names nobody.
        if (member.userId && !member.userId->isEmpty() && *member.userId != ownUserId) {
            peer = &member;
            break;
        }
    }
    UserSummary::Fields person;
    // With no peer found, the conversation id stands in for the person's id and the name ends up
    // as the unknown label.
    person.id = peer ? *peer->userId : summary.id;
    const std::optional<UserBriefDto> user = peer ? peer->user : std::nullopt;
    // The display name wins, then the nickname, then the unknown label. Trimming comes before the
    // empty test, so a display name of spaces falls through to the nickname.
    QString name = user && user->displayName ? user->displayName->trimmed() : QString();
    if (name.isEmpty() && user && user->nickname)
        name = user->nickname->trimmed();
    // A deleted account sets just the flag and leaves name, avatar and bio at their defaults, even
    // if the summary still carries them.
    if (user && user->deletedAt) {
        person.deleted = true;
    } else {
        person.displayName = name.isEmpty() ? unknownContactLabel() : name;
        person.avatarUrl = user ? user->avatarUrl.value_or(QString()) : QString();
        person.bio = user ? user->bio : std::nullopt;
    }
    DirectConversation::Fields row;
    row.id = summary.id;
    row.peer = UserSummary(person);
    row.wallpaperId = summary.wallpaperId;
    row.wallpaperUrl = summary.wallpaperUrl;
    return DirectConversation(row);
}

}  // namespace

// Builds the key that marks a message's request as handled: "c1" and "m7" give "c1:m7". Without a
// message id there is no key, so such a request is never treated as a repeat by key and can open
// its chat again later.
std::optional<QString> chatOpenRequestKey(const QString& conversationId, const std::optional<QString>& messageId)
{
    if (!messageId || messageId->isEmpty())
        return std::nullopt;
    return conversationId + u':' + *messageId;
}

QString unknownContactLabel()
{
    return appTextsOf().pick(QStringLiteral("未知联系人"), QStringLiteral("Unknown"));
}

NotificationChatOpener::NotificationChatOpener(std::shared_ptr<ConversationRepository> conversations,
                                               GroupBuilder groups, std::shared_ptr<SecureStore> store,
                                               std::shared_ptr<ConversationWallpaperMemory> wallpapers, Clock* clock)
    : conversations_(std::move(conversations)), groups_(std::move(groups)), store_(std::move(store)),
      wallpapers_(std::move(wallpapers)), clock_(clock)
{
}

// Coroutines still suspended hold their own reference to this flag. Clearing it tells them, once
// resumed, to stop before they use a member.
NotificationChatOpener::~NotificationChatOpener()
{
    *alive_ = false;
}

Clock& NotificationChatOpener::clock() const
{
    // An injected clock is held as a plain pointer and must outlive the opener and any wait still
    // running on it.
    return clock_ ? *clock_ : appClock();
}

QCoro::Task<bool> NotificationChatOpener::open(QString conversationId, std::optional<QString> messageId)
{
    // Copied before the first await, because reading alive_ through a destroyed opener afterwards
    // would be invalid.
    const Alive alive = alive_;
    const std::optional<QString> key = chatOpenRequestKey(conversationId, messageId);
    // A request already carried out counts as success and pushes nothing. Keys are remembered once
    // a chat is open, so a failed attempt can be repeated.
    if (key && openedKeys_.contains(*key))
        co_return true;
    std::optional<QString> token;
    try {
        const QString tokenKey = QString::fromLatin1(session_key::kAccessToken);
        token = co_await store_->read(tokenKey);
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[App] chat open skipped: %1").arg(describeError(error)));
        co_return false;
    }
    if (!*alive)
        co_return false;
    if (!token || token->isEmpty()) {
        // One request is parked at a time: a later one made without a token replaces it. The
        // result is false because nothing has opened yet.
        pendingConversationId_ = conversationId;
        pendingMessageId_ = messageId;
        co_return false;
    }
    // Checked after the token read, with no await before the mark is set, so two overlapping calls
    // for one conversation cannot both pass. The second returns true at once, without learning how
    // the first one ends.
    if (openingConversationId_ == conversationId)
        co_return true;
    openingConversationId_ = conversationId;
    bool opened = false;
    try {
        opened = co_await openNow(alive, conversationId, key);
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[App] chat open failed: %1").arg(describeError(error)));
    }
    // The mark is released after failures too, otherwise later requests for this conversation
    // would be taken as still in progress.
    if (*alive)
        finishOpening(conversationId);
    co_return opened;
}

QCoro::Task<bool> NotificationChatOpener::openNow(Alive alive, QString conversationId, std::optional<QString> key)
{
    const bool home = co_await waitForHome(alive);
    if (!home || !*alive)
        co_return false;
    // Tested before the list is loaded, so a request for the chat on screen costs no network call
    // and does not stack a second copy. The key is still remembered for this message.
    if (isAlreadyOpen(conversationId)) {
        rememberKey(key);
        co_return true;
    }
    const std::optional<QString> none;
    const std::optional<QString> lang = QStringLiteral("en");
    auto listing = conversations_->listConversations(kListPageSize, none, none, none, lang);
    const ConversationListPage page = co_await std::move(listing);
    if (!*alive)
        co_return false;
    // Wallpapers are handed over before the route is pushed, so they are already remembered when
    // the chat screen starts.
    if (wallpapers_) {
        QList<ConversationWallpaperItem> entries;
        for (const DirectConversation& row : page.directConversations)
            entries.append({row->id, row->wallpaperId, row->wallpaperUrl});
        for (const GroupConversation& row : page.groupConversations)
            entries.append({row->id, row->wallpaperId, row->wallpaperUrl});
        wallpapers_->applyConversationBatch(entries);
    }
    const auto direct = std::find_if(page.directConversations.begin(), page.directConversations.end(),
                                     [&](const DirectConversation& row) { return row->id == conversationId; });
    const auto group = std::find_if(page.groupConversations.begin(), page.groupConversations.end(),
                                    [&](const GroupConversation& row) { return row->id == conversationId; });
    // The direct rows are consulted first, so an id present in both lists would open as a direct
    // chat. The summary is fetched only when neither list has it, for instance when the
    // conversation lies beyond the first page.
    if (direct != page.directConversations.end()) {
        openDirectChat(*direct, page);
    } else if (group != page.groupConversations.end()) {
        openGroupChat(*group, page);
    } else {
        co_await openFromSummary(alive, conversationId, page);
        if (!*alive)
            co_return false;
    }
    // Reached only after a chat was pushed. An exception from the list or the summary skips both
    // records and surfaces in open(), which logs it and returns false.
    lastOpenedConversationId_ = conversationId;
    rememberKey(key);
    co_return true;
}

QCoro::Task<bool> NotificationChatOpener::waitForHome(Alive alive)
{
    // Fetched once, before any suspension, because clock() reads a member. From here the loop
    // needs just this reference and the alive flag.
    Clock& timers = clock();
    const auto start = timers.now();
    while (*alive) {
        if (isHomeUp(currentPath()))
            co_return true;
        // The path is tested before the time, so a home screen that is already up succeeds at once
        // and the last poll still gets its check. The wait can overrun kHomeWait by about one
        // kHomePoll.
        if (timers.now() - start >= kHomeWait)
            co_return false;
        co_await sleepOn(timers, kHomePoll);
    }
    co_return false;
}

QCoro::Task<void> NotificationChatOpener::openFromSummary(Alive alive, QString conversationId,
                                                          ConversationListPage page)
{
    auto fetching = conversations_->fetchSummary(conversationId);
    const ConversationDetailDto summary = co_await std::move(fetching);
    if (!*alive)
        co_return;
    // A summary that names no wallpaper leaves whatever is remembered for the conversation
    // untouched.
    if (wallpapers_ && (summary.wallpaperId || summary.wallpaperUrl))
        wallpapers_->rememberConversationWallpaper({conversationId, summary.wallpaperId, summary.wallpaperUrl});
    const std::optional<QString> ownId = co_await readCurrentUserId(*store_);
    if (!*alive)
        co_return;
    const QString ownUserId = ownId.value_or(QString());
    // The type is compared without regard to case, so "group" matches as well. Any other type is
    // opened as a direct chat.
    if (summary.type.toUpper() == QLatin1String("GROUP")) {
        auto building = groups_(summary, ownUserId);
        const GroupConversation group = co_await std::move(building);
        if (*alive)
            openGroupChat(group, page);
        co_return;
    }
    openDirectChat(directFromSummary(summary, ownUserId), page);
}

bool NotificationChatOpener::isAlreadyOpen(const QString& conversationId) const
{
    // The route path does not say which conversation is shown, so it is combined with the id this
    // opener last opened.
    const QString path = currentPath();
    return (path == kChatDetail || path == kGroupChat) && lastOpenedConversationId_ == conversationId;
}

void NotificationChatOpener::rememberKey(const std::optional<QString>& key)
{
    if (!key)
        return;
    // Removing the key first keeps it unique and moves it to the newest end: A, B, C followed by B
    // becomes A, C, B. The oldest keys are then dropped once the list exceeds kRememberedKeys.
    openedKeys_.removeAll(*key);
    openedKeys_.append(*key);
    while (openedKeys_.size() > kRememberedKeys)
        openedKeys_.removeFirst();
}

void NotificationChatOpener::finishOpening(const QString& conversationId)
{
    // Another conversation being opened in parallel keeps its own mark.
    if (openingConversationId_ == conversationId)
        openingConversationId_.reset();
}

QCoro::Task<void> NotificationChatOpener::openPending()
{
    const std::optional<QString> conversationId = pendingConversationId_;
    const std::optional<QString> messageId = pendingMessageId_;
    // Cleared before open() runs, since open() parks the request again if there is still no token,
    // and a later reset would lose it.
    pendingConversationId_.reset();
    pendingMessageId_.reset();
    if (conversationId)
        co_await open(*conversationId, messageId);
}

void NotificationChatOpener::clearPending()
{
    // Forgets the handled keys and the last opened chat along with the parked request, so the same
    // message can open its chat again afterwards.
    pendingConversationId_.reset();
    pendingMessageId_.reset();
    openingConversationId_.reset();
    lastOpenedConversationId_.reset();
    openedKeys_.clear();
}

namespace {

// Takes the shared pointer by value, which keeps the opener alive until the pending chat has been
// dealt with.
QCoro::Task<void> runPending(std::shared_ptr<NotificationChatOpener> opener)
{
    co_await opener->openPending();
}

}  // namespace

QCoro::Task<void> openPendingChatIfRegistered()
{
    auto& locator = ServiceLocator::instance();
    // The replay runs detached, so the caller is not held up while it waits for the home screen.
    // Without a registered opener nothing happens.
    if (locator.isRegistered<NotificationChatOpener>())
        startDetached(runPending(locator.get<NotificationChatOpener>()), QStringLiteral("App"),
                      QStringLiteral("pending chat"));
    co_return;
}

QCoro::Task<void> consumeNativePendingChat()
{
    QVariant answer;
    try {
        const embedding::MethodChannel incoming(QStringLiteral("com.vesk.chat/incoming"));
        const QString method = QStringLiteral("consumePendingChat");
        const QVariant noArguments;
        answer = co_await incoming.invokeMethod(method, noArguments);
    } catch (...) {
        // No native side answers on this desktop.
        co_return;
    }
    auto& locator = ServiceLocator::instance();
    if (!locator.isRegistered<NotificationChatOpener>())
        co_return;
    const auto opener = locator.get<NotificationChatOpener>();
    // The native side may answer with a bare conversation id or with a map that can also name a
    // message. An answer of another type, or one with an empty id, opens nothing.
    if (answer.typeId() == QMetaType::QString) {
        const QString conversationId = answer.toString();
        const std::optional<QString> noMessage;
        if (!conversationId.isEmpty())
            co_await opener->open(conversationId, noMessage);
        co_return;
    }
    if (answer.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = answer.toMap();
        const QVariant id = map.value(QStringLiteral("conversationId"));
        const QVariant message = map.value(QStringLiteral("messageId"));
        const QString conversationId = id.isValid() && !id.isNull() ? id.toString() : QString();
        // Stays unset when the map has no message or a null one, so the request gets no key.
        std::optional<QString> messageId;
        if (message.isValid() && !message.isNull())
            messageId = message.toString();
        if (!conversationId.isEmpty())
            co_await opener->open(conversationId, messageId);
    }
}

}  // namespace quillo
