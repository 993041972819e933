/*
 * Joins the parts of one group chat page and passes each change between them. The constructor
 * builds the widgets, runs the start-up steps in order and then draws; later changes of the view
 * model, the group detail or a controller lead to rebuild, for which the fill methods supply the
 * group's values. The controllers reach the page through host callbacks that read its state when
 * called, with group() as the source of the current record. Deferred work tests tornDown_, or
 * alive_ after a wait, before it touches the page. The teardown runs once, cutting connections
 * before it disposes what they led to.
 */
#include "lib/screens/chats/chat/group_chat_screen.h"

#include "lib/app/app_localizations.h"
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/calls/incoming_call_handler.h"
#include "lib/chat/group_chat_view_model.h"
#include "lib/group_calls/ongoing_call_participants.h"
#include "lib/groups/group_access_cache.h"
#include "lib/groups/group_chat_info_args.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/screens/chats/chat/chat_composer.h"
#include "lib/screens/chats/chat/composer_text_input.h"
#include "lib/screens/chats/chat/conversation_top_bar.h"
#include "lib/screens/chats/chat/floating_date_label.h"
#include "lib/screens/chats/chat/group_chat_attachment_actions.h"
#include "lib/screens/chats/chat/group_chat_calls.h"
#include "lib/screens/chats/chat/group_chat_composer_controller.h"
#include "lib/screens/chats/chat/group_chat_mentions.h"
#include "lib/screens/chats/chat/group_chat_message_actions.h"
#include "lib/screens/chats/chat/group_chat_message_list.h"
#include "lib/screens/chats/chat/group_locked_banner.h"
#include "lib/screens/chats/chat/mention_composer_state.h"
#include "lib/screens/chats/chat/mention_member_list.h"
#include "lib/screens/chats/chat/mention_picker_view.h"
#include "lib/screens/chats/chat/mention_text_controller.h"
#include "lib/screens/chats/chat/message_list_model.h"
#include "lib/screens/chats/chat/pinned_messages_bar.h"
#include "lib/screens/chats/chat/pinned_messages_sheet.h"
#include "lib/screens/chats/chat/voice_recording_controller.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/repositories/group_repository.h"
#include "lib/transport/socket/socket_service.h"

#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("GroupChatScreen");

// Gives null for a type that is not registered, so services filled through it are optional and
// their users test them, as subscribe does with the socket.
template <typename T> std::shared_ptr<T> lookUpOptional()
{
    auto& locator = ServiceLocator::instance();
    if (!locator.isRegistered<T>())
        return nullptr;
    return locator.get<T>();
}

// The id of a socket payload: `id`, else `conversationId`.
QString payloadId(const QJsonObject& payload)
{
    const QString id = payload.value(QStringLiteral("id")).toString();
    if (!id.isEmpty())
        return id;
    return payload.value(QStringLiteral("conversationId")).toString();
}

// The group's wallpaper as its record has it once the detail has loaded.
QCoro::Task<ConversationWallpaperChange> groupWallpaperOnceLoaded(std::shared_ptr<GroupDetailViewModel> detail)
{
    // The detail is taken by value as a shared pointer, so the coroutine keeps it alive while it
    // waits, even if the page is gone by then.
    auto loading = detail->ensureLoaded();
    co_await std::move(loading);
    const GroupConversation group = detail->group();
    co_return ConversationWallpaperChange{group->wallpaperId, group->wallpaperUrl};
}

}  // namespace

GroupChatScreenServices GroupChatScreenServices::fromLocator()
{
    GroupChatScreenServices services;
    services.fillFromLocator();
    // The two factories look the type up when they are called, with the group as the argument, so
    // no view model is made while the services are gathered.
    services.newViewModel = [](const GroupConversation& group) {
        return ServiceLocator::instance().get<GroupChatViewModel, GroupConversation>(group);
    };
    services.newGroupDetail = [](const GroupConversation& group) {
        return ServiceLocator::instance().get<GroupDetailViewModel, GroupConversation>(group);
    };
    services.groups = lookUpOptional<GroupRepository>();
    services.socket = lookUpOptional<SocketService>();
    services.accessCache = lookUpOptional<GroupAccessCache>();
    services.api = lookUpOptional<ApiClient>();
    // The factory stays empty when the type is not registered, and makeCalls then passes no
    // participants.
    if (ServiceLocator::instance().isRegistered<OngoingCallParticipants>())
        services.newCallParticipants = [] { return ServiceLocator::instance().get<OngoingCallParticipants>(); };
    services.incomingCalls = lookUpOptional<IncomingCallHandler>();
    return services;
}

QString GroupChatScreen::emptyText()
{
    return appTextsOf().pick("还没有消息，跟大家打个招呼吧！", "No messages yet. Say hi to the group!");
}

QString GroupChatScreen::noResultsText()
{
    return appTextsOf().pick("未找到结果", "No results found");
}

QString GroupChatScreen::adminsOnlyText()
{
    return appTextsOf().pick("仅管理员可发送消息", "Only admins can send messages");
}

// With 12 members and 3 online the English line is "12 members · 3 online" and the Chinese one "12
// 位成员 · 3 人在线".
QString GroupChatScreen::membersLine(int members, int online)
{
    const AppLocalizations texts = appTextsOf();
    return QString::number(members) + texts.pick(" 位成员 · ", " members · ") + QString::number(online) +
           texts.pick(" 人在线", " online");
}

// The base class is initialised before the members, so ChatPage reads services before the move
// into services_ empties it.
GroupChatScreen::GroupChatScreen(GroupChatRouteArgs args, GroupChatScreenServices services, QWidget* parent)
    : ChatPage(services, QStringLiteral("groupChat"), kTag, new MentionTextController(), parent),
      args_(std::move(args)), services_(std::move(services))
{
    services_.withDefaults();
    // The cast relies on the constructor having given ChatPage a MentionTextController as the
    // composer's text; another controller there would make it invalid.
    text_ = static_cast<MentionTextController*>(composerText_);
    messageList_ = std::make_unique<GroupChatMessageList>();
    buildPage();
    startUp();
    // The first draw must follow startUp, because finishListInputs dereferences the view model
    // that openServices makes.
    rebuild();
    new TextsWatcher(this, [this] { rebuild(); });
}

GroupChatScreen::~GroupChatScreen()
{
    // The editor loses the focus while the children are destroyed, after
    // this page has stopped being one: its watcher goes first.
    delete focusWatcher_;
    // Does nothing when the page was torn down earlier, since tearDown returns on a second call.
    tearDown();
}

// With a detail the record follows its changes; without one it stays the record the page was
// opened with. It is returned by value, so a caller that reads several fields should take it once
// and read them from the same state.
GroupConversation GroupChatScreen::group() const
{
    if (groupDetail_)
        return groupDetail_->group();
    return args_.group;
}

bool GroupChatScreen::isLocked() const
{
    // Only the presence of a lock time counts; the time itself is not compared with the clock.
    return group()->lockedAt.has_value();
}

GroupChatAttachmentActions* GroupChatScreen::attachmentActions() const
{
    // Valid because makeControllers stores this very type in the base's pointer. Before that the
    // pointer is null and the cast keeps it null, so callers test the result; the same goes for
    // messageActions.
    return static_cast<GroupChatAttachmentActions*>(attachmentActions_);
}

GroupChatMessageActions* GroupChatScreen::messageActions() const
{
    return static_cast<GroupChatMessageActions*>(messageActions_);
}

// ---------------------------------------------------------------- building

void GroupChatScreen::buildPage()
{
    makeColumn();
    makeTopBar();
    makePinnedBar(this);
    column_->addWidget(pinnedBar_);

    // The backdrop that holds the body comes with the wallpaper (start-up).
    body_ = new QWidget();
    body_->setObjectName(QStringLiteral("groupChatBody"));
    // Lets the backdrop show through behind the messages.
    body_->setAttribute(Qt::WA_TranslucentBackground);
    auto* bodyColumn = new QVBoxLayout(body_);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    messageArea_ = body_;
    // The stretch of 1 gives the list the height that the composer section leaves. The row factory
    // draws direct chat rows until fill has set the group values.
    bodyColumn->addWidget(makeListStack(body_, groupMessageBubbleRow), 1);
    // The list exists only after makeListStack, so its spacing cannot be set earlier.
    list_->setSpacing(groupMessageListSpacing());

    // The composer section: the composer, or the locked banner in its place.
    composerSection_ = new QWidget(body_);
    composerSection_->setObjectName(QStringLiteral("groupChatComposerSection"));
    // One of the two shows; the hidden one takes no height.
    composerStack_ = new QVBoxLayout(composerSection_);
    composerStack_->setContentsMargins(0, 0, 0, 0);
    composerStack_->setSpacing(0);
    composerStack_->addWidget(makeComposer(composerSection_));
    lockedBanner_ = new GroupLockedBanner(themeColorsOf(this).line, composerSection_);
    lockedBanner_->setObjectName(QStringLiteral("groupChatLockedBanner"));
    composerStack_->addWidget(lockedBanner_);
    lockedBanner_->hide();
    bodyColumn->addWidget(composerSection_);

    makeJumpButton();
}

// ---------------------------------------------------------------- start-up and tear-down

void GroupChatScreen::startUp()
{
    // The order carries dependencies. The detail and the view model come first because the
    // mentions, controllers and calls are built on them; makeMentions also needs the composer from
    // buildPage. The listeners are connected before the opening is queued, so the first loaded
    // messages reach them.
    openServices();
    step(QStringLiteral("services"));
    makeMentions();
    step(QStringLiteral("mentions"));
    makeBackdrop();
    bindWallpaper();
    step(QStringLiteral("wallpaper"));
    followFeatures();
    step(QStringLiteral("features"));
    makeControllers();
    makeCalls();
    step(QStringLiteral("listeners"));
    followLifecycle();
    step(QStringLiteral("lifecycle"));
    subscribe();
    step(QStringLiteral("subscriptions"));
    openAfterFirstTurn();
    step(QStringLiteral("open"));
}

void GroupChatScreen::openServices()
{
    // The group detail holds the record; the chat's view model opens on it.
    groupDetail_ = args_.groupDetail;
    // A detail passed in by the opener is used as it is, and one is made only when none came.
    // Where neither exists groupDetail_ stays null, which is why its uses are guarded.
    if (!groupDetail_ && services_.newGroupDetail)
        groupDetail_ = services_.newGroupDetail(args_.group);
    // Called without a test, so this factory must be set, unlike newGroupDetail.
    viewModel_ = services_.newViewModel(args_.group);
    session_ = viewModel_;
    // Starting from the opened record keeps a chat that opens on a locked group from treating that
    // lock as a new one.
    wasLocked_ = args_.group->lockedAt.has_value();
}

void GroupChatScreen::makeMentions()
{
    // The mention state on the composer's text, and the picker's members.
    mentionState_ = new MentionComposerState(text_, this);
    GroupChatMentionsHost mentionHost;
    mentionHost.page = this;
    mentionHost.group = [this] { return group(); };
    mentionHost.searching = [this] { return searching(); };
    mentionHost.composerFocused = [this] { return composerFocused_; };
    mentionHost.signedInUserId = [this] { return signedInUserId(); };
    // Without a detail the count falls back to the record's member users, the same rule as in
    // fillTopBar.
    mentionHost.memberCount = [this]() -> qint64 {
        if (groupDetail_)
            return groupMemberCount(*groupDetail_);
        return group()->memberUsers.size();
    };
    mentionHost.bottomInset = [this] { return bottomInset(); };
    mentionHost.focusComposer = [this] { focusComposer(); };
    mentions_ = new GroupChatMentions(mentionState_, services_.groups, group()->id, std::move(mentionHost),
                                      pageServices_.clock, this);

    // The mentions follow their state's changes themselves: the spans go to
    // the text and the picker moves with the query.
    mentions_->setPickerSlot(composer_->mentionSlot());
    // The composer's edit mode, its section's values and the recording
    // with the group's press conditions.
    GroupChatComposerHost composerHost;
    composerHost.page = this;
    composerHost.group = [this] { return group(); };
    // Without a detail access counts as not confirmed.
    composerHost.accessConfirmed = [this] { return groupDetail_ && groupDetail_->accessConfirmed(); };
    composerHost.knownMembers = [this] { return knownMembers(); };
    composerHost.replyTarget = [this] { return replyTo_; };
    composerHost.replySenderId = [this] { return replySenderId_; };
    // The target and its sender id are replaced together, so that a cleared reply leaves no sender
    // behind for the next one.
    composerHost.setReply = [this](std::optional<ChatMessage> target, std::optional<QString> senderId) {
        replyTo_ = std::move(target);
        replySenderId_ = std::move(senderId);
    };
    composerHost.senderDisplayName = [this](const QString& userId) { return senderDisplayName(userId); };
    composerHost.sending = [this] { return sending_; };
    // A report that arrives during the teardown must not redraw a page whose parts are being
    // disposed.
    composerHost.changed = [this] {
        if (!tornDown_)
            rebuild();
    };
    composerController_ =
        new GroupChatComposerController(viewModel_, mentionState_, std::move(composerHost), pageServices_.recorder,
                                        pageServices_.permissions, pageServices_.clock, this);
    // The recording belongs to the composer controller, so tearDown disposes it through the
    // controller and directly only when there is none.
    recording_ = composerController_->recording();
}

void GroupChatScreen::makeControllers()
{
    // The group detail, the view model, the search, the scrolling and the
    // composer's focus.
    if (groupDetail_)
        connections_ << connect(groupDetail_.get(), &ViewModelBase::changed, this,
                                &GroupChatScreen::onGroupDetailChanged);
    // Kept in connections_ like the others, so that disconnectAll ends them together.
    connections_ << connect(viewModel_.get(), &ViewModelBase::changed, this, &GroupChatScreen::onViewModelChanged);
    ChatSearchHost searchHost;
    searchHost.rebuild = [this] {
        // Whether the search is open is one of the things the mentions ask their host, so the
        // query is worked out again after each rebuild that the search causes.
        if (!tornDown_) {
            rebuild();
            if (mentions_)
                mentions_->syncMentionQuery();
        }
    };
    searchHost.nextFrame = [this]() -> QCoro::Task<bool> {
        // The scroller is made after the search, so it is looked up on each call and not captured.
        if (scroller_)
            return scroller_->nextFrame();
        // Gives a task that ends with false when there is no scroller. The lambda captures
        // nothing, which matters because the lambda object is destroyed at the end of this
        // statement while its coroutine may still run.
        return []() -> QCoro::Task<bool> { co_return false; }();
    };
    searchHost.clock = pageServices_.clock;
    searchHost.page = this;
    makeSearch(ChatSearchRules::group(), std::move(searchHost));
    ChatScrollerConfig scroll;
    scroll.rules = ChatScrollRules::group();
    scroll.shownMessages = [this] { return visibleMessages(); };
    scroll.composerHasFocus = [this] { return composerFocused_; };
    scroll.signedInUserId = [this]() -> std::optional<QString> {
        // An empty id means that the user is not known and is turned into no value, so it is not
        // compared with sender ids.
        const QString me = signedInUserId();
        if (me.isEmpty())
            return std::nullopt;
        return me;
    };
    scroll.onNewestChanged = [this](const ChatMessage& newest) { onNewestChanged(newest); };
    makeScroller(std::move(scroll));
    watchComposerFocus();

    // The explicit this is needed because the local variable has the method's name and hides it in
    // its own initialiser.
    auto attachmentHost = this->attachmentHost<GroupChatAttachmentHost>();
    attachmentHost.group = [this] { return group(); };
    // The text and both halves of the reply go together; onSendPressed leaves this clearing to the
    // callback when an attachment is staged.
    attachmentHost.onStagedSent = [this] {
        text_->setValue(ComposerValue::withCaret(QString(), 0));
        replyTo_.reset();
        replySenderId_.reset();
    };
    attachmentHost.scrollToNewest = [this] {
        if (scroller_)
            scroller_->scrollToLatest();
    };
    attachmentActions_ = new GroupChatAttachmentActions(viewModel_, std::move(attachmentHost), this);

    GroupChatMessageActionsHost actionsHost;
    actionsHost.viewModel = viewModel_;
    actionsHost.chatRepository = pageServices_.chatRepository;
    actionsHost.directRows = args_.directRows;
    actionsHost.groupRows = args_.groupRows;
    actionsHost.group = [this] { return group(); };
    // With no value the edit rule allows nothing, so an unknown user is not offered edits.
    actionsHost.signedInUserId = [this]() -> std::optional<QString> {
        const QString me = signedInUserId();
        if (me.isEmpty())
            return std::nullopt;
        return me;
    };
    actionsHost.senderDisplayName = [this](const ChatMessage& message) { return senderDisplayName(message->senderId); };
    actionsHost.reply = [this](const ChatMessage& message) { reply(message); };
    actionsHost.beginEdit = [this](const ChatMessage& message) { beginEdit(message); };
    actionsHost.list = list_;
    // The edit rule's five minutes run on the page's own clock service, turned from a duration
    // since the Unix epoch into a UTC time, so both follow the same clock.
    actionsHost.now = [this] {
        const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(pageServices_.clock->wallNow()).count();
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    };
    messageActions_ = new GroupChatMessageActions(this, std::move(actionsHost));
}

void GroupChatScreen::makeCalls()
{
    // The calls and meetings: the running call's participants, the call
    // events and the detail's meeting streams, the banners under the header.
    GroupChatCallsHost callsHost;
    callsHost.page = this;
    callsHost.group = [this] { return group(); };
    // The call on the record at opening is only the starting point; onGroupDetailChanged and the
    // info page's callback pass on later ones.
    callsHost.initialCall = args_.group->activeCall;
    callsHost.isCurrentRoute = [this] {
        const AppRouter* router = AppRouter::of(this);
        const QWidget* top = router ? router->topPage() : nullptr;
        // Counts as current when there is no router or no top page, and when the top page is this
        // page or contains it.
        return !top || top == this || top->isAncestorOf(this);
    };
    callsHost.rebuild = [this] { rebuild(); };
    GroupChatCallsServices callServices;
    callServices.socket = services_.socket;
    callServices.api = services_.api;
    if (services_.newCallParticipants)
        callServices.participants = services_.newCallParticipants();
    callServices.incomingCalls = services_.incomingCalls;
    callServices.clock = pageServices_.clock;
    calls_ = new GroupChatCalls(std::move(callsHost), groupDetail_, viewModel_, std::move(callServices), this);
    // The top bar is at index 0 and the pinned bar was added after it, so these positions give the
    // order top bar, meeting banner, call banner, pinned bar. The call banner must be inserted
    // second for its index to hold.
    column_->insertWidget(1, calls_->takeMeetingBanner(this));
    column_->insertWidget(2, calls_->takeCallBanner(this));
}

void GroupChatScreen::subscribe()
{
    // The conversation's own socket events.
    if (!services_.socket)
        return;
    // Without a socket the page returns above and hears of updates and removals only through its
    // other sources.
    connections_ << services_.socket->listen(&SocketService::conversationUpdatedStream, this,
                                             [this](const QJsonObject& payload) { onConversationUpdated(payload); });
    connections_ << services_.socket->listen(&SocketService::conversationRemovedStream, this,
                                             [this](const QJsonObject& payload) { onConversationRemoved(payload); });
}

void GroupChatScreen::openAfterFirstTurn()
{
    // The view model opens right after start-up; a chat opened on a
    // message opens it as a search result is opened after the first frame.
    QTimer::singleShot(0, this, [this] {
        // The timer is bound to this page and does not fire once it is destroyed, but the page can
        // be torn down earlier than that, so each queued step tests the flag again.
        if (tornDown_)
            return;
        viewModel_->open();
        // The detail loads beside the messages and is not waited for; its result arrives through
        // onGroupDetailChanged.
        if (groupDetail_)
            startTask(groupDetail_->ensureLoaded(), QStringLiteral("ensureDetail"));
        // The group's first-frame work: the automatic check-in.
        QTimer::singleShot(0, this, [this] {
            if (!tornDown_ && calls_)
                startTask(calls_->checkInAfterOpen(), QStringLiteral("checkIn"));
        });
        if (args_.initialMessage && search_) {
            // Copied into the lambda, so the queued step does not depend on args_. It is queued
            // after open has been called, and so does not run before it.
            const ChatMessage message = *args_.initialMessage;
            QTimer::singleShot(0, this, [this, message] {
                if (!tornDown_ && search_)
                    startTask(search_->openSearchResult(message), QStringLiteral("openInitialMessage"));
            });
        }
    });
}

void GroupChatScreen::tearDown()
{
    // Both an early teardown and the destructor may call this; the second call must not dispose
    // the parts again.
    if (tornDown_)
        return;
    beginTearDown();
    // Queued prefetches are this chat's; the lifecycle, the socket and the
    // other followed sources are no longer followed.
    cancelPrefetches();
    // Comes before the disposals, so that a change reported while a part shuts down no longer
    // leads to a rebuild.
    disconnectAll();
    step(QStringLiteral("lifecycle"));
    // A recording in progress is thrown away; playback ends; the pending
    // search is cancelled.
    if (composerController_)
        composerController_->dispose();
    else if (recording_)
        recording_->dispose();
    stopPlayback();
    // Disposed while the view model still exists; callbacks that come later find tornDown_ set.
    if (search_)
        search_->dispose();
    step(QStringLiteral("voiceRecording"));
    // The group detail, with the meeting callback cleared first; the call
    // participants go with the calls.
    if (calls_)
        calls_->dispose();
    if (groupDetail_) {
        // Cuts each remaining connection from the detail to this page, whether or not connections_
        // held it, before the detail is disposed.
        disconnect(groupDetail_.get(), nullptr, this, nullptr);
        groupDetail_->dispose();
    }
    step(QStringLiteral("groupDetail"));
    disposeWallpaper();
    step(QStringLiteral("wallpaper"));
    // The view model tells the group the user stopped typing.
    disposeViewModel();
    step(QStringLiteral("viewModel"));
    // The mention state and the picker's members.
    if (mentionState_)
        disconnect(mentionState_, nullptr, this, nullptr);
    if (mentions_)
        mentions_->dispose();
    step(QStringLiteral("mentions"));
    // The controllers: the text, the uploads, the scroll and the composer.
    disconnect(text_, nullptr, this, nullptr);
    disposeControllers();
    step(QStringLiteral("controllers"));
    // The socket subscriptions went with the connections above.
    step(QStringLiteral("subscriptions"));
}

void GroupChatScreen::bindWallpaper()
{
    const GroupConversation record = group();
    // The loader holds the detail itself and not the page, and ignores its argument because the
    // detail already stands for this group. Without a detail it stays empty, and the wallpaper is
    // the record's.
    WallpaperLoader loader;
    if (groupDetail_)
        loader = [detail = groupDetail_](QString) { return groupWallpaperOnceLoaded(detail); };
    bindWallpaperTo(record->id, record->wallpaperId, record->wallpaperUrl, std::move(loader));
}

// ---------------------------------------------------------------- listeners

void GroupChatScreen::onViewModelChanged()
{
    if (tornDown_ || !viewModel_)
        return;
    // Lives to the end of the method, so that forgetting the keys, the rebuild and the scroller
    // share one filtering of the messages.
    const GroupChatMessageList::ChangePass pass(*messageList_);
    // The detail learns how many messages are pinned.
    if (viewModel_->pinnedLoaded()) {
        const int pinned = static_cast<int>(viewModel_->pinnedMessages().size());
        if (pinned != seenPinnedCount_) {
            // Noted before the detail is told: if that call leads back here, the count is already
            // the seen one and the exchange ends.
            seenPinnedCount_ = pinned;
            if (groupDetail_)
                groupDetail_->setPinnedMessageCount(pinned);
        }
    }
    // Keys of rows no longer shown are forgotten; the page rebuilds.
    forgetHiddenKeys(visibleMessages());
    rebuild();
    // The tracker, the upload-failure toast and the following of the newest
    // message.
    if (scroller_)
        scroller_->onViewModelChanged();
}

void GroupChatScreen::onNewestChanged(const ChatMessage& newest)
{
    if (tornDown_ || !newest->metadata() || !groupDetail_)
        return;
    const QJsonObject& metadata = *newest->metadata();
    // Both values must match, as in kind "group" with action "members_added". New members are not
    // in the loaded record yet, so the detail is fetched again; other group events cause no
    // refresh here.
    if (metadata.value(QStringLiteral("kind")).toString() == QLatin1String("group") &&
        metadata.value(QStringLiteral("action")).toString() == QLatin1String("members_added"))
        startTask(groupDetail_->refresh(), QStringLiteral("refreshDetail"));
}

void GroupChatScreen::onGroupDetailChanged()
{
    if (tornDown_ || !groupDetail_)
        return;
    // A refresh that ended hands its call on, unless a call event is newer.
    if (calls_)
        calls_->trackDetailRefresh();
    // One copy serves all the steps below, so the lock test and the chat's record see the same
    // state.
    const GroupConversation detail = groupDetail_->group();
    // True only on the step from unlocked to locked. Further changes while the lock holds find
    // wasLocked_ true and leave the composer alone; after an unlock, the next lock counts again.
    const bool justLocked = !wasLocked_ && detail->lockedAt;
    wasLocked_ = detail->lockedAt.has_value();
    // The chat's own record follows the detail.
    if (viewModel_)
        viewModel_->applyGroupRecord(detail);
    // A new lock stops what the composer was doing.
    if (justLocked)
        applyNewLock();
    rebuild();
}

void GroupChatScreen::applyNewLock()
{
    if (viewModel_)
        viewModel_->onComposerTextChanged(QString());
    if (recording_)
        startTask(recording_->cancelVoiceRecording(), QStringLiteral("cancelRecording"));
    if (composer_ && composer_->textInput())
        composer_->textInput()->editor()->clearFocus();
    // Set by hand and not left to the focus signal, because the mentions read it through their
    // host in the call that follows.
    composerFocused_ = false;
    if (mentions_)
        mentions_->syncMentionQuery();
    // Edit and reply end without restoring anything; the panels close.
    leaveEditMode(false);
    // Cleared after the edit has been left, so that neither the edited text nor a draft remains in
    // the box.
    text_->setValue(ComposerValue::withCaret(QString(), 0));
    replyTo_.reset();
    replySenderId_.reset();
    emojiOpen_ = false;
    attachmentsOpen_ = false;
    if (viewModel_)
        viewModel_->clearStagedAttachment();
}

void GroupChatScreen::onConversationUpdated(const QJsonObject& payload)
{
    if (tornDown_ || !groupDetail_)
        return;
    // The payload may be the conversation itself or wrap it. For a conversationId "g1" around a
    // conversation object with id "g1", outerId and innerId are both "g1"; either one matching is
    // enough, and the inner object is the one read for the lock.
    const QString outerId = payloadId(payload);
    QJsonObject conversation = payload;
    QString innerId;
    if (payload.value(QStringLiteral("conversation")).isObject()) {
        conversation = payload.value(QStringLiteral("conversation")).toObject();
        innerId = payloadId(conversation);
    }
    const QString groupId = group()->id;
    // An empty group id is refused first, since it would equal the empty id of a payload that
    // names no conversation.
    if (groupId.isEmpty() || (outerId != groupId && innerId != groupId))
        return;
    // The lock is taken from the payload at once, so the composer does not stay open until the
    // refresh has ended.
    groupDetail_->applyLockedAt(conversation);
    startTask(groupDetail_->refresh(), QStringLiteral("refreshDetail"));
}

void GroupChatScreen::onConversationRemoved(const QJsonObject& payload)
{
    const QString groupId = group()->id;
    // Removals of other conversations arrive on the same stream and are dropped here. The page
    // itself stays open; only the remembered access goes.
    if (tornDown_ || groupId.isEmpty() || payloadId(payload) != groupId)
        return;
    if (services_.accessCache)
        startTask(services_.accessCache->remove(groupId), QStringLiteral("forgetAccess"));
}

void GroupChatScreen::onComposerFocusChanged(bool focused)
{
    if (tornDown_)
        return;
    // Stored before the mentions are told, because they ask their host for this value.
    composerFocused_ = focused;
    if (mentions_)
        mentions_->onComposerFocusChanged(focused);
    followOnComposerFocus(focused);
}

void GroupChatScreen::syncMentionQuery()
{
    if (mentions_)
        mentions_->syncMentionQuery();
}

void GroupChatScreen::onResumed()
{
    // The day check first: a new day may be due for the check-in.
    if (calls_)
        startTask(calls_->onResumed(), QStringLiteral("dayCheck"));
}

// ---------------------------------------------------------------- rebuild

void GroupChatScreen::fillTopBar(ConversationTopBarConfig& bar)
{
    // Held once, so that the name, the avatar and the counts come from the same record.
    const GroupConversation record = group();
    GroupTopBarInfo header;
    header.name = record->name;
    header.avatarUrl = record->avatarUrl;
    const int members = groupDetail_ ? groupMemberCount(*groupDetail_) : static_cast<int>(record->memberUsers.size());
    header.countsLine = membersLine(members, groupOnlineCount(record));
    bar.group = header;
    bar.onMenu = [this] { startTask(onMenuAction(), QStringLiteral("menu")); };
    if (calls_)
        calls_->fillTopBar(bar);
}

void GroupChatScreen::rebuildBanners(bool)
{
    if (calls_)
        calls_->rebuildBanners();
}

QList<ChatMessage> GroupChatScreen::listMessages(bool) const
{
    return visibleMessages();
}

void GroupChatScreen::fillListInputs(MessageListInputs& inputs)
{
    inputs.emptyText = emptyText();
    inputs.onRefresh = [this] {
        // The list may keep this callback longer than the view model lasts, so the test is made
        // when it is called.
        if (viewModel_)
            startTask(refreshEmpty(), QStringLiteral("refresh"));
    };
    // A pin event's View scrolls to the pinned message.
    if (scroller_)
        inputs.onJumpToMessage = [this](const QString& messageId) { scrollToMessageLater(messageId); };
    inputs.typingName = typingName();
    inputs.typingAvatarUrl = typingAvatarUrl();
    const QString me = signedInUserId();
    // Left unset for an unknown user. finishListInputs passes this value on to the list state, so
    // it relies on this method having run first.
    if (!me.isEmpty())
        inputs.currentUserId = me;
}

void GroupChatScreen::finishListInputs(MessageListInputs& inputs, bool searching, FloatingDateLabelConfig& date)
{
    // Members loaded by the mention picker add names for mentions; until it has loaded some, the
    // names come from the group record alone.
    QList<UserSummary> directory;
    if (mentions_ && mentions_->memberList())
        directory = mentions_->memberList()->loadedMembers();
    const bool detailLoaded = groupDetail_ && groupDetail_->isLoaded();
    // Without the calls only the loaded flag is known, and the meeting fields keep their defaults.
    GroupEventScreen events;
    if (calls_)
        events = calls_->meetingEventScreen(detailLoaded);
    else
        events.detailLoaded = detailLoaded;
    // Dereferences the view model without a test, so a rebuild must not reach this point before
    // openServices or after the disposal.
    messageList_->fill(inputs, *viewModel_, searching, group(), directory, inputs.currentUserId, std::move(events));
    date.readsListModel = true;
}

void GroupChatScreen::fillComposer(ChatComposerConfig& composer)
{
    const bool locked = isLocked();
    lockedBanner_->setDividerColor(themeColorsOf(this).line);
    // Both are set from the same value on each rebuild, so exactly one of the two is shown and an
    // unlock brings the composer back.
    composer_->setVisible(!locked);
    lockedBanner_->setVisible(locked);

    const QString me = signedInUserId();
    if (!me.isEmpty())
        composer.myUserId = me;
    composer.onSend = [this] { startTask(onSendPressed(), QStringLiteral("send")); };
    composer.onCancelEdit = [this] { cancelEdit(); };
    composer.onSubmitEdit = [this] { startTask(saveEdit(), QStringLiteral("edit")); };
    if (composerController_)
        composerController_->fillConfig(composer);
}

void GroupChatScreen::afterComposer()
{
    if (mentions_)
        mentions_->rebuildPicker();
}

QCoro::Task<void> GroupChatScreen::refreshEmpty()
{
    const std::shared_ptr<GroupChatViewModel> viewModel = viewModel_;
    if (!viewModel)
        co_return;
    // A latest page already on its way is the refresh.
    if (viewModel->loading())
        co_return;
    auto latest = viewModel->loadLatestPage();
    co_await std::move(latest);
    auto pinned = pinnedMessagesFuture();
    co_await std::move(pinned);
}

QCoro::Task<void> GroupChatScreen::pinnedMessagesFuture()
{
    // The local pointer keeps the view model alive through the wait, even if the page gives up its
    // own meanwhile.
    const std::shared_ptr<GroupChatViewModel> viewModel = viewModel_;
    if (!viewModel)
        co_return;
    // The view model's load is single flight: a caller joins one that runs.
    auto loading = viewModel->loadPinnedMessages();
    co_await std::move(loading);
}

// ---------------------------------------------------------------- send

QCoro::Task<void> GroupChatScreen::onSendPressed()
{
    // The lock is tested here as well as in the layout, so a press that was already on its way
    // sends nothing.
    if (!viewModel_ || isLocked())
        co_return;
    // An open edit is what the send button submits.
    if (editingMessage()) {
        // Comes before the sending test and the checks on new messages, so an edit is submitted
        // even while another message is being sent.
        auto saving = saveEdit();
        co_await std::move(saving);
        co_return;
    }
    if (sending_)
        co_return;
    const QString text = text_->text().trimmed();
    const bool staged = viewModel_->stagedAttachment().has_value();
    // Text of spaces alone counts as empty, but a staged attachment may go without text.
    if (text.isEmpty() && !staged)
        co_return;
    // Tested after the empty case, so that pressing send on an empty composer shows no toast.
    if (!groupCanSendMessages(group())) {
        showToast(adminsOnlyText());
        co_return;
    }
    // The mentions and the reply are copied before the send starts, because clearing the composer
    // afterwards would take them away.
    const bool mentionAll = mentionState_->mentionsAll();
    const QStringList mentionIds = mentionState_->mentionedUserIds();
    const std::optional<ChatMessage> replyTo = replyTo_;
    std::optional<QString> replySenderName;
    if (replyTo) {
        // The sender id kept with the reply wins over the message's own. An empty display name is
        // passed on as no name at all.
        const QString senderId = replySenderId_.value_or((*replyTo)->senderId);
        const QString name = senderDisplayName(senderId);
        if (!name.isEmpty())
            replySenderName = name;
    }
    if (staged) {
        // The attachment actions keep the sending flag and clear the composer.
        if (GroupChatAttachmentActions* attachments = attachmentActions()) {
            auto sendingStaged = attachments->sendStaged(text, mentionAll, mentionIds, replyTo, replySenderName);
            co_await std::move(sendingStaged);
        }
        co_return;
    }
    const std::shared_ptr<GroupChatViewModel> viewModel = viewModel_;
    // The lambda holds copies, including the view model's pointer, so the send does not read
    // composer state that changes in the meantime.
    auto sendingText = sendText([viewModel, mentionAll, mentionIds, replyTo, replySenderName, text] {
        return viewModel->sendMessage(mentionAll, mentionIds, replyTo, replySenderName, text);
    });
    co_await std::move(sendingText);
}

// ---------------------------------------------------------------- reply and edit

void GroupChatScreen::reply(const ChatMessage& message)
{
    // The options may have been opened before the lock arrived, so it is tested again when Reply
    // is chosen.
    if (isLocked())
        return;
    // A reply leaves an open edit first, bringing its draft back.
    if (editingMessage())
        leaveEditMode(true);
    setReply(message, message->senderId);
}

const std::optional<ChatMessage>& GroupChatScreen::editingMessage() const
{
    if (composerController_)
        return composerController_->editingMessage();
    // The method returns a reference, so the empty answer has to be a member; a temporary would be
    // gone on return.
    return noEdit_;
}

bool GroupChatScreen::editBusy() const
{
    return composerController_ && composerController_->editBusy();
}

void GroupChatScreen::beginEdit(const ChatMessage& message)
{
    // The edit rule is asked again here, because a message can pass its five minutes while the
    // options are open.
    if (composerController_ && !isLocked() && canEdit(message)) {
        emojiOpen_ = false;
        attachmentsOpen_ = false;
        composerController_->beginEdit(message);
        // The focus is moved on the next turn, once the controller's switch to the edit is
        // complete and this call has returned.
        QTimer::singleShot(0, this, [this] {
            if (!tornDown_)
                focusComposer();
        });
    }
}

QCoro::Task<void> GroupChatScreen::saveEdit()
{
    // This method is no coroutine itself: it hands on the controller's task, or one that ends at
    // once. That lambda captures nothing, so its coroutine does not depend on the lambda object.
    if (!composerController_)
        return []() -> QCoro::Task<void> { co_return; }();
    return composerController_->saveEdit();
}

void GroupChatScreen::cancelEdit()
{
    if (composerController_)
        composerController_->cancelEdit();
}

void GroupChatScreen::leaveEditMode(bool restore)
{
    // With restore true the draft from before the edit comes back, as when a reply is started; a
    // new lock passes false.
    if (composerController_)
        composerController_->leaveEditMode(restore);
}

bool GroupChatScreen::canEdit(const ChatMessage& message) const
{
    // False until makeControllers has made the actions.
    return messageActions() && messageActions()->canEdit(message);
}

void GroupChatScreen::copyMessageText(const ChatMessage& message)
{
    if (messageActions())
        messageActions()->copyMessageText(message);
}

// ---------------------------------------------------------------- panels

bool GroupChatScreen::mayOpenEmoji() const
{
    return !isLocked() && groupCanSendMessages(group());
}

bool GroupChatScreen::mayOpenAttachments() const
{
    // An attachment cannot be added during an edit, because onSendPressed submits the edit and
    // returns before it looks at a staged attachment. The emoji panel has no such limit.
    return !editingMessage() && !isLocked();
}

// ---------------------------------------------------------------- the menu and back

QCoro::Task<void> GroupChatScreen::onMenuAction()
{
    if (tornDown_ || !groupDetail_ || !groupDetail_->accessConfirmed())
        co_return;
    // The page may be destroyed during a wait, so the flag is shared and read through this local
    // copy; reading a member first would touch a dead object.
    const std::shared_ptr<bool> alive = alive_;
    // The info page shows the pinned count: the pinned messages come first.
    if (viewModel_ && !viewModel_->pinnedLoaded()) {
        auto pinned = pinnedMessagesFuture();
        co_await std::move(pinned);
        if (!*alive)
            co_return;
    }
    AppRouter* router = AppRouter::of(this);
    if (!router)
        co_return;
    GroupChatInfoArgs info;
    info.detail = groupDetail_;
    info.wallpaper = wallpaper_;
    // The info page's callbacks may run after this page has gone, and the guarded pointer is null
    // then.
    const QPointer<GroupChatScreen> self(this);
    // The record is the detail's already; its running call comes along.
    info.onGroupChanged = [self](GroupConversation group) {
        if (!self || self->tornDown_)
            return;
        if (self->calls_)
            self->calls_->adoptRecordCall(group->activeCall);
        // The lock is noted here too, so a later change of the detail does not count it as a new
        // one.
        self->wasLocked_ = group->lockedAt.has_value();
        self->rebuild();
    };
    info.onTogglePin = args_.onTogglePin;
    info.onHistoryCleared = [self] {
        if (self)
            self->clearLocalMessages();
    };
    // The opener's list still shows the group the user just left.
    if (const std::function<QCoro::Task<void>()> refresh = args_.onRefresh)
        info.onLeft = [refresh] { startDetached(refresh(), kTag, QStringLiteral("refreshOpener")); };
    // The id and the shared pointers are captured by value, so the sheet can open without the
    // page; only its parent window is then null.
    const QString conversationId = group()->id;
    const std::shared_ptr<GroupDetailViewModel> detail = groupDetail_;
    const std::shared_ptr<ChatRepository> chats = pageServices_.chatRepository;
    info.openPinnedSheet = [self, conversationId, detail, chats]() -> QCoro::Task<std::optional<QString>> {
        return showPinnedMessagesSheet(self ? self->window() : nullptr, conversationId, detail, chats);
    };
    const QString location = QStringLiteral("/group-chat-info");
    const QVariant extra = QVariant::fromValue(info);
    auto pushing = router->push(location, extra);
    const QVariant answer = co_await std::move(pushing);
    // Both tests come before the page is used again, since the info page may have been open for
    // any length of time.
    if (!*alive || !self)
        co_return;
    self->onInfoAnswer(answer.toString());
}

void GroupChatScreen::onInfoAnswer(const QString& answer)
{
    if (tornDown_ || answer.isEmpty())
        return;
    // The two fixed answers are compared first. Any other text that is not empty is taken as the
    // id of a message to scroll to, and an empty one means that nothing was chosen.
    if (answer == QLatin1String(kGroupInfoAnswerLeave)) {
        leave();
        return;
    }
    if (answer == QLatin1String(kGroupInfoAnswerSearch)) {
        if (search_)
            search_->open();
        return;
    }
    scrollToMessageLater(answer);
}

void GroupChatScreen::clearLocalMessages()
{
    if (tornDown_ || !viewModel_)
        return;
    // Cleared before the view model, so that a change it reports while clearing is filtered afresh
    // and not compared with the old window.
    messageList_->clear();
    viewModel_->clearLocalMessages();
}

bool GroupChatScreen::handleBack()
{
    // The return value says whether the page may close. An open search that takes the step back
    // gives false, and the page stays.
    if (search_ && search_->handleBack())
        return false;
    return true;
}

void GroupChatScreen::handleBackGesture()
{
    if (handleBack())
        leave();
}

void GroupChatScreen::leave()
{
    // The signal goes first, so that a listener can close the page in its own way. The router pops
    // only if this page is still on top, which keeps another page from being popped in its place.
    emit closeRequested();
    if (AppRouter* router = AppRouter::of(this); router && router->canPop() && router->topPage() == this)
        router->pop();
}

}  // namespace quillo
