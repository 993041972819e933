#include "lib/screens/chats/chat/group_chat_screen.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/view_model/older_messages_pager.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/calls/incoming_call_handler.h"
#include "lib/chat/group_chat_view_model.h"
#include "lib/chat/scroll_edge_tracker.h"
#include "lib/group_calls/ongoing_call_participants.h"
#include "lib/groups/group_access_cache.h"
#include "lib/groups/group_chat_info_args.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/media/attachment_cache.h"
#include "lib/media/attachment_menu_items.h"
#include "lib/media/voice_playback_controller.h"
#include "lib/screens/chats/chat/chat_composer.h"
#include "lib/screens/chats/chat/chat_scroller.h"
#include "lib/screens/chats/chat/chat_search.h"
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
#include "lib/screens/chats/chat/jump_loading_banner.h"
#include "lib/screens/chats/chat/jump_to_latest_button.h"
#include "lib/screens/chats/chat/mention_composer_state.h"
#include "lib/screens/chats/chat/mention_member_list.h"
#include "lib/screens/chats/chat/mention_picker_view.h"
#include "lib/screens/chats/chat/mention_text_controller.h"
#include "lib/screens/chats/chat/message_bubble_row.h"
#include "lib/screens/chats/chat/message_list_model.h"
#include "lib/screens/chats/chat/message_list_view.h"
#include "lib/screens/chats/chat/pinned_messages_bar.h"
#include "lib/screens/chats/chat/pinned_messages_sheet.h"
#include "lib/screens/chats/chat/voice_recording_controller.h"
#include "lib/settings/wallpapers/conversation_wallpaper_controller.h"
#include "lib/settings/wallpapers/views/chat_wallpaper_layer.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/repositories/chat_repository.h"
#include "lib/transport/repositories/group_repository.h"
#include "lib/transport/socket/socket_service.h"
#include "lib/transport/stores/account_feature_store.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("GroupChatScreen");

template <typename T> std::shared_ptr<T> lookUpOptional()
{
    auto& locator = ServiceLocator::instance();
    if (!locator.isRegistered<T>())
        return nullptr;
    return locator.get<T>();
}

// Tells the screen when its composer's editor gains or loses the focus.
class FocusWatcher : public QObject {
public:
    FocusWatcher(std::function<void(bool)> onFocus, QObject* parent) : QObject(parent), onFocus_(std::move(onFocus)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            onFocus_(true);
        else if (event->type() == QEvent::FocusOut)
            onFocus_(false);
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(bool)> onFocus_;
};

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
    auto loading = detail->ensureLoaded();
    co_await std::move(loading);
    const GroupConversation group = detail->group();
    co_return ConversationWallpaperChange{group->wallpaperId, group->wallpaperUrl};
}

}  // namespace

GroupChatScreenServices GroupChatScreenServices::fromLocator()
{
    GroupChatScreenServices services;
    services.newViewModel = [](const GroupConversation& group) {
        return ServiceLocator::instance().get<GroupChatViewModel, GroupConversation>(group);
    };
    services.newGroupDetail = [](const GroupConversation& group) {
        return ServiceLocator::instance().get<GroupDetailViewModel, GroupConversation>(group);
    };
    if (ServiceLocator::instance().isRegistered<ConversationWallpaperController>())
        services.newWallpaper = [] { return ServiceLocator::instance().get<ConversationWallpaperController>(); };
    services.chatRepository = lookUpOptional<ChatRepository>();
    services.groups = lookUpOptional<GroupRepository>();
    services.socket = lookUpOptional<SocketService>();
    services.accessCache = lookUpOptional<GroupAccessCache>();
    services.features = lookUpOptional<AccountFeatureStore>();
    services.voicePlayback = lookUpOptional<VoicePlaybackController>();
    services.attachmentCache = lookUpOptional<AttachmentCache>();
    services.api = lookUpOptional<ApiClient>();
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

QString GroupChatScreen::notSentText()
{
    return appTextsOf().pick("消息发送失败，点击发送重试。", "Message not sent. Tap send to try again.");
}

QString GroupChatScreen::genericErrorText()
{
    return appTextsOf().pick("出错了，请重试。", "Something went wrong. Please try again.");
}

QString GroupChatScreen::membersLine(int members, int online)
{
    const AppLocalizations texts = appTextsOf();
    return QString::number(members) + texts.pick(" 位成员 · ", " members · ") + QString::number(online) +
           texts.pick(" 人在线", " online");
}

GroupChatScreen::GroupChatScreen(GroupChatRouteArgs args, GroupChatScreenServices services, QWidget* parent)
    : QWidget(parent), args_(std::move(args)), services_(std::move(services))
{
    setObjectName(QStringLiteral("groupChatScreen"));
    if (!services_.clock)
        services_.clock = &appClock();
    if (!services_.lifecycle)
        services_.lifecycle = &appLifecycle();
    if (!services_.frames)
        services_.frames = appAnimationClock();
    text_ = new MentionTextController(this);
    messageList_ = std::make_unique<GroupChatMessageList>();
    buildPage();
    startUp();
    rebuild();
    new TextsWatcher(this, [this] { rebuild(); });
}

GroupChatScreen::~GroupChatScreen()
{
    // The editor loses the focus while the children are destroyed, after
    // this page has stopped being one: its watcher goes first.
    delete focusWatcher_;
    tearDown();
}

void GroupChatScreen::step(const QString& name)
{
    if (services_.onStep)
        services_.onStep(name);
}

void GroupChatScreen::startTask(QCoro::Task<void> task, const QString& what)
{
    startDetached(std::move(task), kTag, what);
}

bool GroupChatScreen::isLocked() const
{
    return group_->lockedAt.has_value();
}

// ---------------------------------------------------------------- building

void GroupChatScreen::buildPage()
{
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);

    topBar_ = new ConversationTopBar({}, this);
    topBar_->setObjectName(QStringLiteral("groupChatTopBar"));
    column_->addWidget(topBar_);

    pinnedBar_ = new PinnedMessagesBar({}, this);
    pinnedBar_->setObjectName(QStringLiteral("groupChatPinnedBar"));
    pinnedBar_->hide();
    column_->addWidget(pinnedBar_);

    // The backdrop that holds the body comes with the wallpaper (start-up).
    body_ = new QWidget();
    body_->setObjectName(QStringLiteral("groupChatBody"));
    body_->setAttribute(Qt::WA_TranslucentBackground);
    auto* bodyColumn = new QVBoxLayout(body_);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    messageArea_ = body_;

    listStack_ = new QWidget(body_);
    listStack_->setObjectName(QStringLiteral("groupChatListStack"));
    auto* listLayout = new QStackedLayout(listStack_);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setStackingMode(QStackedLayout::StackAll);
    listModel_ = new MessageListModel(this);
    list_ = new MessageListView(listModel_, groupMessageBubbleRow, services_.frames);
    list_->setObjectName(QStringLiteral("groupChatList"));
    list_->setSpacing(groupMessageListSpacing());
    dateLabel_ = new FloatingDateLabel(list_, {}, *services_.clock, services_.frames, listStack_);
    dateLabel_->setObjectName(QStringLiteral("groupChatDateLabel"));
    listLayout->addWidget(dateLabel_);
    jumpBanner_ = new JumpLoadingBanner({}, services_.frames, listStack_);
    jumpBanner_->setObjectName(QStringLiteral("groupChatJumpBanner"));
    bodyColumn->addWidget(listStack_, 1);

    // The composer section: the composer, or the locked banner in its place.
    composerSection_ = new QWidget(body_);
    composerSection_->setObjectName(QStringLiteral("groupChatComposerSection"));
    // One of the two shows; the hidden one takes no height.
    composerStack_ = new QVBoxLayout(composerSection_);
    composerStack_->setContentsMargins(0, 0, 0, 0);
    composerStack_->setSpacing(0);
    ChatComposerConfig composerConfig;
    composerConfig.textController = text_;
    composer_ = new ChatComposer(std::move(composerConfig), composerSection_);
    composer_->setObjectName(QStringLiteral("groupChatComposer"));
    composerStack_->addWidget(composer_);
    lockedBanner_ = new GroupLockedBanner(themeColorsOf(this).line, composerSection_);
    lockedBanner_->setObjectName(QStringLiteral("groupChatLockedBanner"));
    composerStack_->addWidget(lockedBanner_);
    lockedBanner_->hide();
    bodyColumn->addWidget(composerSection_);

    jumpButton_ = new JumpToLatestButton(
        [this] {
            if (scroller_)
                startTask(scroller_->goToLatest(), QStringLiteral("goToLatest"));
        },
        services_.frames, this);
    jumpButton_->setObjectName(QStringLiteral("groupChatJumpButton"));
    jumpButton_->raise();
}

void GroupChatScreen::placeFloating()
{
    if (!jumpButton_ || !listStack_)
        return;
    const QRect area(listStack_->mapTo(this, QPoint(0, 0)), listStack_->size());
    const QSize box = jumpButton_->sizeHint();
    jumpButton_->setGeometry(area.right() - box.width() - 20, area.bottom() - box.height() - 8, box.width(),
                             box.height());
    if (jumpBanner_) {
        const int height = jumpBanner_->sizeHint().height();
        jumpBanner_->setGeometry(0, 8, listStack_->width(), height);
        jumpBanner_->raise();
    }
    jumpButton_->raise();
}

void GroupChatScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeFloating();
}

void GroupChatScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    placeFloating();
}

void GroupChatScreen::keyPressEvent(QKeyEvent* event)
{
    // Escape is the desktop's back gesture.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (handleBack())
            leave();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------- start-up and tear-down

void GroupChatScreen::startUp()
{
    // 1. The group record, its detail and the chat's view model.
    group_ = args_.group;
    groupDetail_ = args_.groupDetail;
    if (!groupDetail_ && services_.newGroupDetail)
        groupDetail_ = services_.newGroupDetail(group_);
    viewModel_ = services_.newViewModel(group_);
    step(QStringLiteral("services"));

    // 2. The mention state on the composer's text, and the picker's members.
    mentionState_ = new MentionComposerState(text_, this);
    GroupChatMentionsHost mentionHost;
    mentionHost.page = this;
    mentionHost.group = [this] { return group_; };
    mentionHost.searching = [this] { return searching(); };
    mentionHost.composerFocused = [this] { return composerFocused_; };
    mentionHost.signedInUserId = [this] { return signedInUserId(); };
    mentionHost.memberCount = [this]() -> qint64 {
        if (groupDetail_)
            return groupMemberCount(*groupDetail_);
        return group_->memberUsers.size();
    };
    mentionHost.bottomInset = [this] { return bottomInset(); };
    mentionHost.focusComposer = [this] { focusComposer(); };
    mentions_ = new GroupChatMentions(mentionState_, services_.groups, group_->id, std::move(mentionHost),
                                      services_.clock, this);

    // The mentions follow their state's changes themselves: the spans go to
    // the text and the picker moves with the query.
    mentions_->setPickerSlot(composer_->mentionSlot());
    // The composer's edit mode, its section's values and the recording
    // with the group's press conditions.
    GroupChatComposerHost composerHost;
    composerHost.page = this;
    composerHost.group = [this] { return group_; };
    composerHost.accessConfirmed = [this] { return groupDetail_ && groupDetail_->accessConfirmed(); };
    composerHost.knownMembers = [this] { return knownMembers(); };
    composerHost.replyTarget = [this] { return replyTo_; };
    composerHost.replySenderId = [this] { return replySenderId_; };
    composerHost.setReply = [this](std::optional<ChatMessage> target, std::optional<QString> senderId) {
        replyTo_ = std::move(target);
        replySenderId_ = std::move(senderId);
    };
    composerHost.senderDisplayName = [this](const QString& userId) { return senderDisplayName(userId); };
    composerHost.sending = [this] { return sending_; };
    composerHost.changed = [this] {
        if (!tornDown_)
            rebuild();
    };
    composerController_ =
        new GroupChatComposerController(viewModel_, mentionState_, std::move(composerHost), services_.recorder,
                                        services_.permissions, services_.clock, this);
    recording_ = composerController_->recording();
    step(QStringLiteral("mentions"));

    // 4. The wallpaper, bound to the group's conversation: a change rebuilds.
    if (services_.newWallpaper)
        wallpaper_ = services_.newWallpaper();
    if (wallpaper_) {
        connections_ << connect(wallpaper_.get(), &ConversationWallpaperController::changed, this, [this] {
            if (!tornDown_)
                rebuild();
        });
    }
    std::optional<QString> source;
    std::shared_ptr<ChatWallpaperCache> cache;
    if (wallpaper_) {
        source = wallpaper_->effectiveWallpaperUrl();
        cache = wallpaper_->cache();
    }
    backdrop_ = new ChatWallpaperLayer(source, cache, palette().color(QPalette::Window), body_, this);
    backdrop_->setObjectName(QStringLiteral("groupChatBackdrop"));
    column_->insertWidget(2, backdrop_, 1);
    jumpButton_->raise();
    bindWallpaper();
    step(QStringLiteral("wallpaper"));

    // 5. The feature flags of the attachment menu: a change rebuilds.
    if (services_.features) {
        connections_ << connect(services_.features.get(), &AccountFeatureStore::changed, this, [this] {
            if (!tornDown_)
                rebuild();
        });
        startTask(services_.features->ensureLoaded(), QStringLiteral("features"));
    }
    step(QStringLiteral("features"));

    // 6. The group detail, the view model, the scrolling, the search and the
    // composer's focus.
    if (groupDetail_)
        connections_ << connect(groupDetail_.get(), &ViewModelBase::changed, this,
                                &GroupChatScreen::onGroupDetailChanged);
    connections_ << connect(viewModel_.get(), &ViewModelBase::changed, this, &GroupChatScreen::onViewModelChanged);
    ChatSearchHost searchHost;
    searchHost.viewModel = viewModel_;
    searchHost.rebuild = [this] {
        if (!tornDown_) {
            rebuild();
            if (mentions_)
                mentions_->syncMentionQuery();
        }
    };
    searchHost.clearField = [this] {
        if (QLineEdit* field = topBar_->searchEdit()) {
            const QSignalBlocker quiet(field);
            field->clear();
        }
    };
    searchHost.scrollToMessage = [this](QString messageId) -> QCoro::Task<bool> {
        if (scroller_)
            return scroller_->scrollToMessage(std::move(messageId));
        return []() -> QCoro::Task<bool> { co_return false; }();
    };
    searchHost.nextFrame = [this]() -> QCoro::Task<bool> {
        if (scroller_)
            return scroller_->nextFrame();
        return []() -> QCoro::Task<bool> { co_return false; }();
    };
    searchHost.clock = services_.clock;
    searchHost.page = this;
    searchHost.logTag = kTag;
    search_ = new ChatSearch(std::move(searchHost), ChatSearchRules::group(), this);
    ChatScrollerConfig scroll;
    scroll.list = list_;
    scroll.viewModel = viewModel_;
    scroll.rules = ChatScrollRules::group();
    scroll.shownMessages = [this] { return visibleMessages(); };
    scroll.composerHasFocus = [this] { return composerFocused_; };
    scroll.signedInUserId = [this]() -> std::optional<QString> {
        const QString me = signedInUserId();
        if (me.isEmpty())
            return std::nullopt;
        return me;
    };
    scroll.onNewestChanged = [this](const ChatMessage& newest) { onNewestChanged(newest); };
    scroll.metrics = services_.metrics;
    scroll.frames = services_.frames;
    scroll.clock = services_.clock;
    scroll.isSearching = [this] { return searching(); };
    scroll.rebuild = [this] {
        if (!tornDown_)
            rebuild();
    };
    scroller_ = new ChatScroller(std::move(scroll), this);
    jumpButton_->follow(scroller_->tracker());
    connections_ << connect(scroller_->pager(), &ViewModelBase::changed, this, [this] {
        if (!tornDown_)
            rebuild();
    });
    focusWatcher_ = new FocusWatcher([this](bool focused) { onComposerFocusChanged(focused); }, this);
    composer_->textInput()->editor()->installEventFilter(focusWatcher_);
    GroupChatAttachmentHost attachmentHost;
    attachmentHost.page = this;
    attachmentHost.group = [this] { return group_; };
    attachmentHost.setSending = [this](bool sending) {
        sending_ = sending;
        rebuild();
    };
    attachmentHost.onStagedSent = [this] {
        text_->setValue(ComposerValue::withCaret(QString(), 0));
        replyTo_.reset();
        replySenderId_.reset();
    };
    attachmentHost.scrollToNewest = [this] {
        if (scroller_)
            scroller_->scrollToLatest();
    };
    attachmentHost.closeMenu = [this] {
        if (attachmentsOpen_) {
            attachmentsOpen_ = false;
            rebuild();
        }
    };
    attachments_ = new GroupChatAttachmentActions(viewModel_, std::move(attachmentHost), this);
    GroupChatMessageActionsHost actionsHost;
    actionsHost.viewModel = viewModel_;
    actionsHost.chatRepository = services_.chatRepository;
    actionsHost.directRows = args_.directRows;
    actionsHost.groupRows = args_.groupRows;
    actionsHost.group = [this] { return group_; };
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
    actionsHost.now = [this] {
        const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(services_.clock->wallNow()).count();
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    };
    actions_ = new GroupChatMessageActions(this, std::move(actionsHost));
    // The calls and meetings: the running call's participants, the call
    // events and the detail's meeting streams, the banners under the header.
    GroupChatCallsHost callsHost;
    callsHost.page = this;
    callsHost.group = [this] { return group_; };
    callsHost.setGroup = [this](GroupConversation group) {
        group_ = std::move(group);
        rebuild();
    };
    callsHost.isCurrentRoute = [this] {
        const AppRouter* router = AppRouter::of(this);
        const QWidget* top = router ? router->topPage() : nullptr;
        return !top || top == this || top->isAncestorOf(this);
    };
    callsHost.rebuild = [this] { rebuild(); };
    GroupChatCallsServices callServices;
    callServices.socket = services_.socket;
    callServices.api = services_.api;
    if (services_.newCallParticipants)
        callServices.participants = services_.newCallParticipants();
    callServices.incomingCalls = services_.incomingCalls;
    callServices.clock = services_.clock;
    calls_ = new GroupChatCalls(std::move(callsHost), groupDetail_, viewModel_, std::move(callServices), this);
    column_->insertWidget(1, calls_->takeMeetingBanner(this));
    column_->insertWidget(2, calls_->takeCallBanner(this));
    step(QStringLiteral("listeners"));

    // 7. The app's lifecycle.
    connections_ << connect(services_.lifecycle, &AppLifecycleSource::stateChanged, this,
                            &GroupChatScreen::onLifecycleChanged);
    step(QStringLiteral("lifecycle"));

    // 8. The conversation's own socket events.
    if (services_.socket) {
        connections_ << services_.socket->listen(
            &SocketService::conversationUpdatedStream, this,
            [this](const QJsonObject& payload) { onConversationUpdated(payload); });
        connections_ << services_.socket->listen(
            &SocketService::conversationRemovedStream, this,
            [this](const QJsonObject& payload) { onConversationRemoved(payload); });
    }
    step(QStringLiteral("subscriptions"));

    // 9. The view model opens right after start-up; a chat opened on a
    // message opens it as a search result is opened after the first frame.
    QTimer::singleShot(0, this, [this] {
        if (tornDown_)
            return;
        viewModel_->open();
        if (groupDetail_)
            startTask(groupDetail_->ensureLoaded(), QStringLiteral("ensureDetail"));
        // The group's first-frame work: the automatic check-in.
        QTimer::singleShot(0, this, [this] {
            if (!tornDown_ && calls_)
                startTask(calls_->checkInAfterOpen(), QStringLiteral("checkIn"));
        });
        if (args_.initialMessage && search_) {
            const ChatMessage message = *args_.initialMessage;
            QTimer::singleShot(0, this, [this, message] {
                if (!tornDown_ && search_)
                    startTask(search_->openSearchResult(message), QStringLiteral("openInitialMessage"));
            });
        }
    });
    step(QStringLiteral("open"));
}

void GroupChatScreen::tearDown()
{
    if (tornDown_)
        return;
    tornDown_ = true;
    *alive_ = false;
    // 1. Queued prefetches are this chat's; the lifecycle is no longer followed.
    if (services_.attachmentCache)
        services_.attachmentCache->cancelPrefetches();
    for (const QMetaObject::Connection& connection : std::as_const(connections_))
        QObject::disconnect(connection);
    connections_.clear();
    step(QStringLiteral("lifecycle"));
    // 2. A recording in progress is thrown away; playback ends; the pending
    // search is cancelled.
    if (composerController_)
        composerController_->dispose();
    else if (recording_)
        recording_->dispose();
    if (services_.voicePlayback)
        startDetached(services_.voicePlayback->stop(), kTag, QStringLiteral("stop"));
    if (search_)
        search_->dispose();
    step(QStringLiteral("voiceRecording"));
    // 3. The group detail, with the meeting callback cleared first; the call
    // participants go with the calls.
    if (calls_)
        calls_->dispose();
    if (groupDetail_) {
        disconnect(groupDetail_.get(), nullptr, this, nullptr);
        groupDetail_->dispose();
    }
    step(QStringLiteral("groupDetail"));
    // 4. The wallpaper.
    if (wallpaper_) {
        disconnect(wallpaper_.get(), nullptr, this, nullptr);
        wallpaper_->dispose();
    }
    step(QStringLiteral("wallpaper"));
    // 5. The view model tells the group the user stopped typing.
    if (viewModel_) {
        disconnect(viewModel_.get(), nullptr, this, nullptr);
        viewModel_->dispose();
    }
    step(QStringLiteral("viewModel"));
    // 7 and 8. The mention state and the picker's members.
    if (mentionState_)
        disconnect(mentionState_, nullptr, this, nullptr);
    if (mentions_)
        mentions_->dispose();
    step(QStringLiteral("mentions"));
    // 9. The controllers: the text, the focus, the scroll and the tracker.
    disconnect(text_, nullptr, this, nullptr);
    if (attachments_)
        attachments_->dispose();
    if (scroller_) {
        disconnect(scroller_->pager(), nullptr, this, nullptr);
        scroller_->dispose();
    }
    if (composer_) {
        ChatComposerConfig detached;
        composer_->setConfig(std::move(detached));
    }
    step(QStringLiteral("controllers"));
    // 10. The socket subscriptions went with the connections above.
    step(QStringLiteral("subscriptions"));
}

void GroupChatScreen::bindWallpaper()
{
    const QString id = group_->id;
    if (id.isEmpty() || id == boundWallpaperConversation_)
        return;
    boundWallpaperConversation_ = id;
    if (!wallpaper_)
        return;
    std::optional<ChatWallpaperEntry> seed;
    if (group_->wallpaperId || group_->wallpaperUrl) {
        ChatWallpaperEntry entry;
        entry.wallpaperId = group_->wallpaperId;
        entry.wallpaperUrl = group_->wallpaperUrl;
        seed = entry;
    }
    WallpaperLoader loader;
    if (groupDetail_)
        loader = [detail = groupDetail_](QString) { return groupWallpaperOnceLoaded(detail); };
    wallpaper_->bindConversation(id, seed, std::move(loader));
}

// ---------------------------------------------------------------- listeners

void GroupChatScreen::onViewModelChanged()
{
    if (tornDown_ || !viewModel_)
        return;
    const GroupChatMessageList::ChangePass pass(*messageList_);
    // 1. The detail learns how many messages are pinned.
    if (viewModel_->pinnedLoaded()) {
        const int pinned = static_cast<int>(viewModel_->pinnedMessages().size());
        if (pinned != seenPinnedCount_) {
            seenPinnedCount_ = pinned;
            if (groupDetail_)
                groupDetail_->setPinnedMessageCount(pinned);
        }
    }
    // 4. Keys of rows no longer shown are forgotten; the page rebuilds.
    forgetHiddenKeys();
    rebuild();
    // 2, 3 and 5. The tracker, the upload-failure toast and the following of
    // the newest message.
    if (scroller_)
        scroller_->onViewModelChanged();
}

void GroupChatScreen::onNewestChanged(const ChatMessage& newest)
{
    if (tornDown_ || !newest->metadata || !groupDetail_)
        return;
    const QJsonObject& metadata = *newest->metadata;
    if (metadata.value(QStringLiteral("kind")).toString() == QLatin1String("group") &&
        metadata.value(QStringLiteral("action")).toString() == QLatin1String("members_added"))
        startTask(groupDetail_->refresh(), QStringLiteral("refreshDetail"));
}

void GroupChatScreen::onGroupDetailChanged()
{
    if (tornDown_ || !groupDetail_)
        return;
    // 2. A refresh that ended hands its call on, unless a call event is newer.
    if (calls_)
        calls_->trackDetailRefresh();
    const GroupConversation detail = groupDetail_->group();
    const bool justLocked = !group_->lockedAt && detail->lockedAt;
    // 3. The chat's own record follows the detail.
    if (viewModel_)
        viewModel_->applyGroupRecord(detail);
    // 5. The page's copy takes the detail's fields; it keeps its own recent
    // messages.
    GroupConversation::Changes changes = groupDetailChanges(detail);
    if (detail->activeMeeting)
        changes.activeMeeting = detail->activeMeeting;
    else
        changes.clearActiveMeeting = true;
    group_ = group_.copyWith(changes);
    // 4. A new lock stops what the composer was doing.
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
    composerFocused_ = false;
    if (mentions_)
        mentions_->syncMentionQuery();
    // Edit and reply end without restoring anything; the panels close.
    leaveEditMode(false);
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
    const QString outerId = payloadId(payload);
    QJsonObject conversation = payload;
    QString innerId;
    if (payload.value(QStringLiteral("conversation")).isObject()) {
        conversation = payload.value(QStringLiteral("conversation")).toObject();
        innerId = payloadId(conversation);
    }
    const QString groupId = group_->id;
    if (groupId.isEmpty() || (outerId != groupId && innerId != groupId))
        return;
    groupDetail_->applyLockedAt(conversation);
    startTask(groupDetail_->refresh(), QStringLiteral("refreshDetail"));
}

void GroupChatScreen::onConversationRemoved(const QJsonObject& payload)
{
    if (tornDown_ || group_->id.isEmpty() || payloadId(payload) != group_->id)
        return;
    if (services_.accessCache)
        startTask(services_.accessCache->remove(group_->id), QStringLiteral("forgetAccess"));
}

void GroupChatScreen::onComposerFocusChanged(bool focused)
{
    if (tornDown_)
        return;
    composerFocused_ = focused;
    if (mentions_)
        mentions_->onComposerFocusChanged(focused);
    if (!focused || !scroller_ || scroller_->tracker()->historyMode())
        return;
    if (list_->isVisible() && scroller_->offset() <= ChatScroller::kFollowDistance)
        scroller_->scrollToLatest();
}

void GroupChatScreen::syncMentionQuery()
{
    if (mentions_)
        mentions_->syncMentionQuery();
}

void GroupChatScreen::onLifecycleChanged(AppLifecycleState state)
{
    if (tornDown_)
        return;
    if (state == AppLifecycleState::Resumed) {
        // The day check first: a new day may be due for the check-in.
        if (calls_)
            startTask(calls_->onResumed(), QStringLiteral("dayCheck"));
        if (wallpaper_)
            startTask(wallpaper_->reload(), QStringLiteral("reloadWallpaper"));
        return;
    }
    // Leaving the foreground (minimised, hidden, quitting) throws a recording
    // away and stops playback; a window that only lost the focus stays resumed.
    if (recording_)
        startTask(recording_->cancelVoiceRecording(), QStringLiteral("cancelRecording"));
    if (services_.voicePlayback)
        startTask(services_.voicePlayback->stop(), QStringLiteral("stopPlayback"));
}

// ---------------------------------------------------------------- rebuild

void GroupChatScreen::rebuild()
{
    if (tornDown_ || !viewModel_)
        return;
    const bool isSearching = searching();
    const bool locked = isLocked();

    ConversationTopBarConfig bar;
    GroupTopBarInfo header;
    header.name = group_->name;
    header.avatarUrl = group_->avatarUrl;
    const int members = groupDetail_ ? groupMemberCount(*groupDetail_) : static_cast<int>(group_->memberUsers.size());
    header.countsLine = membersLine(members, groupOnlineCount(group_));
    bar.group = header;
    bar.isSearching = isSearching;
    bar.searchBusy = viewModel_->searching();
    bar.onCloseSearch = [this] {
        if (search_)
            search_->closeSearch();
    };
    bar.onSearchChanged = [this](const QString& text) {
        if (search_)
            search_->onSearchChanged(text);
    };
    bar.onClearSearch = [this] {
        if (search_)
            search_->clearQuery();
    };
    bar.onMenu = [this] { startTask(onMenuAction(), QStringLiteral("menu")); };
    if (calls_)
        calls_->fillTopBar(bar);
    topBar_->setConfig(std::move(bar));
    if (calls_)
        calls_->rebuildBanners();

    if (wallpaper_)
        backdrop_->setImageSource(wallpaper_->effectiveWallpaperUrl());
    backdrop_->setBaseColor(palette().color(QPalette::Window));

    PinnedMessagesBarConfig pinned;
    pinned.messages = viewModel_->pinnedMessages();
    pinned.onTap = [this](const ChatMessage& message) {
        if (scroller_)
            startTask(
                [](QPointer<ChatScroller> s, QString id) -> QCoro::Task<void> {
                    if (s)
                        co_await s->openPinnedMessage(id);
                }(scroller_, message->id),
                QStringLiteral("openPinned"));
    };
    if (!locked) {
        pinned.onUnpin = [this](const ChatMessage& message) {
            startTask(
                [](std::shared_ptr<GroupChatViewModel> viewModel, ChatMessage target) -> QCoro::Task<void> {
                    co_await viewModel->togglePin(target);
                }(viewModel_, message),
                QStringLiteral("unpin"));
        };
    }
    const bool hasPinned = !pinned.messages.isEmpty();
    pinnedBar_->setConfig(std::move(pinned));
    pinnedBar_->setVisible(hasPinned && !isSearching);

    MessageListInputs inputs;
    inputs.messages = visibleMessages();
    inputs.listLoading = viewModel_->loading();
    inputs.loadingOlder = viewModel_->loadingOlder();
    inputs.loadingNewer = viewModel_->loadingNewer();
    inputs.emptyText = emptyText();
    inputs.onRefresh = [this] {
        if (viewModel_)
            startTask(refreshEmpty(), QStringLiteral("refresh"));
    };
    if (scroller_) {
        inputs.pager = scroller_->pager();
        inputs.onLoadOlder = [this] {
            if (scroller_)
                startTask(scroller_->loadOlderPage(), QStringLiteral("loadOlder"));
        };
        inputs.highlightedId = scroller_->highlightedMessageId();
        inputs.highlightAmber = scroller_->bannerJump();
        inputs.scrollAnimating = scroller_->programmaticScroll();
        inputs.onOpenQuoted = [s = QPointer<ChatScroller>(scroller_)](ChatMessage message) -> QCoro::Task<void> {
            if (s)
                return s->openQuotedMessage(std::move(message));
            return []() -> QCoro::Task<void> { co_return; }();
        };
        // A pin event's View scrolls to the pinned message.
        inputs.onJumpToMessage = [this](const QString& messageId) {
            if (scroller_)
                startTask(
                    [](QPointer<ChatScroller> s, QString id) -> QCoro::Task<void> {
                        if (s)
                            co_await s->scrollToMessage(id);
                    }(scroller_, messageId),
                    QStringLiteral("jumpToMessage"));
        };
    }
    inputs.typingName = typingName();
    inputs.typingAvatarUrl = typingAvatarUrl();
    const QString me = signedInUserId();
    if (!me.isEmpty())
        inputs.currentUserId = me;
    inputs.onOptions = [this](const ChatMessage& message, const QString& key) { openMessageOptions(message, key); };
    inputs.onShowReactions = [this](const ChatMessage& message, std::optional<QString> emoji) {
        if (actions_)
            startTask(actions_->showReactions(message, std::move(emoji)), QStringLiteral("showReactions"));
    };
    if (attachments_) {
        const QPointer<GroupChatAttachmentActions> uploads = attachments_;
        inputs.onRetryUpload = [uploads](const ChatMessage& message) {
            if (uploads)
                uploads->retryUpload(message);
        };
        inputs.onCancelUpload = [this, uploads](const ChatMessage& message) {
            if (uploads)
                startTask(uploads->discardUpload(message), QStringLiteral("discardUpload"));
        };
        inputs.onDeleteFailed = [this, uploads](const ChatMessage& message) {
            if (uploads)
                startTask(uploads->deleteFailedMessage(message), QStringLiteral("deleteFailedMessage"));
        };
    }
    if (isSearching) {
        // The results in place of the window, with the search's own states
        // and no footer; a tapped result is opened.
        inputs.isSearching = true;
        inputs.listLoading = viewModel_->searching();
        inputs.searchFailed = viewModel_->searchFailed();
        inputs.searchError = viewModel_->searchError();
        inputs.loadingOlder = false;
        inputs.loadingNewer = viewModel_->loadingMoreSearchResults();
        inputs.pager = nullptr;
        inputs.onLoadOlder = nullptr;
        inputs.searchText = viewModel_->searchQuery();
        inputs.onOpenHit = [this](const ChatMessage& result) {
            if (search_)
                startTask(search_->openSearchResult(result), QStringLiteral("openSearchResult"));
        };
    }
    std::optional<QString> signedIn;
    if (!me.isEmpty())
        signedIn = me;
    QList<UserSummary> directory;
    if (mentions_ && mentions_->memberList())
        directory = mentions_->memberList()->loadedMembers();
    const bool detailLoaded = groupDetail_ && groupDetail_->isLoaded();
    GroupEventScreen events;
    if (calls_)
        events = calls_->meetingEventScreen(detailLoaded);
    else
        events.detailLoaded = detailLoaded;
    messageList_->fill(inputs, *viewModel_, isSearching, group_, directory, signedIn, std::move(events));
    const bool listEnabled = !isSearching && !inputs.listLoading && !inputs.searchFailed && !inputs.messages.isEmpty();
    FloatingDateLabelConfig date;
    date.readsListModel = true;
    date.enabled = listEnabled;
    listModel_->setInputs(std::move(inputs));
    dateLabel_->setConfig(std::move(date));

    JumpLoadingBannerConfig jump;
    jump.jumpLoading = scroller_ && scroller_->pager()->jumpLoading() && !isSearching;
    jump.onCancelJump = [this] {
        if (scroller_)
            scroller_->cancelJump();
    };
    jumpBanner_->setConfig(std::move(jump));

    rebuildComposer();
    placeFloating();
    jumpButton_->setVisible(!isSearching);
}

void GroupChatScreen::rebuildComposer()
{
    const bool locked = isLocked();
    lockedBanner_->setDividerColor(themeColorsOf(this).line);
    composer_->setVisible(!locked);
    lockedBanner_->setVisible(locked);

    ChatComposerConfig composer;
    const QString me = signedInUserId();
    if (!me.isEmpty())
        composer.myUserId = me;
    composer.textController = text_;
    composer.emojiOpen = emojiOpen_;
    composer.onToggleEmoji = [this] { toggleEmoji(); };
    composer.onEmojiPicked = [this](const QString& emoji) { insertTextAtSelection(*text_, emoji); };
    composer.attachmentsOpen = attachmentsOpen_;
    composer.onToggleAttachments = [this] { toggleAttachments(); };
    composer.onAttachmentEntry = [this](AttachmentMenuItem entry) {
        if (attachments_)
            startTask(attachments_->onAttachmentEntry(entry), QStringLiteral("attachmentEntry"));
    };
    composer.onInputTap = [this] { closePanels(); };
    composer.onTextChanged = [this](const QString& text) {
        if (viewModel_)
            viewModel_->onComposerTextChanged(text);
    };
    composer.onSend = [this] { startTask(onSendPressed(), QStringLiteral("send")); };
    composer.replyTo = replyTo_;
    composer.onCancelReply = [this] { cancelReply(); };
    composer.onCancelEdit = [this] { cancelEdit(); };
    composer.onSubmitEdit = [this] { startTask(saveEdit(), QStringLiteral("edit")); };
    composer.onRemoveStaged = [this] {
        if (viewModel_)
            viewModel_->clearStagedAttachment();
    };
    if (recording_)
        composer.hold = recording_->holdActions();
    if (composerController_)
        composerController_->fillConfig(composer);
    composer_->setConfig(std::move(composer));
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
    if (!viewModel_ || isLocked())
        co_return;
    // An open edit is what the send button submits.
    if (editingMessage()) {
        auto saving = saveEdit();
        co_await std::move(saving);
        co_return;
    }
    if (sending_)
        co_return;
    const QString text = text_->text().trimmed();
    const bool staged = viewModel_->stagedAttachment().has_value();
    if (text.isEmpty() && !staged)
        co_return;
    if (!groupCanSendMessages(group_)) {
        showToast(adminsOnlyText());
        co_return;
    }
    const bool mentionAll = mentionState_->mentionsAll();
    const QStringList mentionIds = mentionState_->mentionedUserIds();
    const std::optional<ChatMessage> replyTo = replyTo_;
    std::optional<QString> replySenderName;
    if (replyTo) {
        const QString senderId = replySenderId_.value_or((*replyTo)->senderId);
        const QString name = senderDisplayName(senderId);
        if (!name.isEmpty())
            replySenderName = name;
    }
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<GroupChatViewModel> viewModel = viewModel_;
    if (staged) {
        // The attachment actions keep the sending flag and clear the composer.
        if (attachments_) {
            auto sendingStaged = attachments_->sendStaged(text, mentionAll, mentionIds, replyTo, replySenderName);
            co_await std::move(sendingStaged);
        }
        co_return;
    }
    sending_ = true;
    rebuild();
    bool sent = false;
    try {
        auto sendingText = viewModel->sendMessage(mentionAll, mentionIds, replyTo, replySenderName, text);
        sent = co_await std::move(sendingText);
    } catch (const std::exception& error) {
        // A send that threw is one that did not go out.
        debugLog(QStringLiteral("[GroupChatScreen] send failed: ") + describeError(error));
        sent = false;
    } catch (...) {
        debugLog(QStringLiteral("[GroupChatScreen] send failed: unknown error"));
        sent = false;
    }
    if (!*alive)
        co_return;
    sending_ = false;
    if (sent) {
        text_->setValue(ComposerValue::withCaret(QString(), 0));
        replyTo_.reset();
        replySenderId_.reset();
        if (scroller_)
            scroller_->scrollToLatest();
    } else {
        ErrorMessageOptions options;
        options.genericFallback = genericErrorText();
        const std::optional<QString> message = errorMessageOf(viewModel->lastError(), notSentText(), options);
        if (message)
            showToast(*message);
    }
    rebuild();
}

// ---------------------------------------------------------------- reply and edit

void GroupChatScreen::focusComposer()
{
    if (composer_ && composer_->textInput())
        composer_->textInput()->editor()->setFocus(Qt::OtherFocusReason);
}

void GroupChatScreen::reply(const ChatMessage& message)
{
    if (isLocked())
        return;
    // A reply leaves an open edit first, bringing its draft back.
    if (editingMessage())
        leaveEditMode(true);
    replyTo_ = message;
    replySenderId_ = message->senderId;
    rebuild();
    focusComposer();
}

void GroupChatScreen::cancelReply()
{
    replyTo_.reset();
    replySenderId_.reset();
    rebuild();
}

const std::optional<ChatMessage>& GroupChatScreen::editingMessage() const
{
    if (composerController_)
        return composerController_->editingMessage();
    return noEdit_;
}

bool GroupChatScreen::editBusy() const
{
    return composerController_ && composerController_->editBusy();
}

void GroupChatScreen::beginEdit(const ChatMessage& message)
{
    if (composerController_ && !isLocked() && canEdit(message)) {
        emojiOpen_ = false;
        attachmentsOpen_ = false;
        composerController_->beginEdit(message);
        QTimer::singleShot(0, this, [this] {
            if (!tornDown_)
                focusComposer();
        });
    }
}

QCoro::Task<void> GroupChatScreen::saveEdit()
{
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
    if (composerController_)
        composerController_->leaveEditMode(restore);
}

bool GroupChatScreen::canEdit(const ChatMessage& message) const
{
    return actions_ && actions_->canEdit(message);
}

void GroupChatScreen::copyMessageText(const ChatMessage& message)
{
    if (actions_)
        actions_->copyMessageText(message);
}

// ---------------------------------------------------------------- panels

void GroupChatScreen::toggleEmoji()
{
    if (isLocked() || !groupCanSendMessages(group_))
        return;
    if (!emojiOpen_)
        composer_->textInput()->editor()->clearFocus();
    emojiOpen_ = !emojiOpen_;
    attachmentsOpen_ = false;
    rebuild();
}

void GroupChatScreen::toggleAttachments()
{
    if (editingMessage() || isLocked())
        return;
    if (!attachmentsOpen_)
        composer_->textInput()->editor()->clearFocus();
    attachmentsOpen_ = !attachmentsOpen_;
    emojiOpen_ = false;
    rebuild();
}

void GroupChatScreen::closePanels()
{
    if (!emojiOpen_ && !attachmentsOpen_)
        return;
    emojiOpen_ = false;
    attachmentsOpen_ = false;
    rebuild();
}

void GroupChatScreen::openMessageOptions(const ChatMessage& message, const QString& rowKey)
{
    if (!tornDown_ && actions_)
        actions_->openMessageOptions(message, rowKey);
}

// ---------------------------------------------------------------- the menu and back

QCoro::Task<void> GroupChatScreen::onMenuAction()
{
    if (tornDown_ || !groupDetail_ || !groupDetail_->accessConfirmed())
        co_return;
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
    const QPointer<GroupChatScreen> self(this);
    info.onGroupChanged = [self](GroupConversation group) {
        if (self && !self->tornDown_)
            self->takeGroupRecord(std::move(group));
    };
    info.onTogglePin = args_.onTogglePin;
    info.onHistoryCleared = [self] {
        if (self)
            self->clearLocalMessages();
    };
    // The opener's list still shows the group the user just left.
    if (const std::function<QCoro::Task<void>()> refresh = args_.onRefresh)
        info.onLeft = [refresh] { startDetached(refresh(), kTag, QStringLiteral("refreshOpener")); };
    const QString conversationId = group_->id;
    const std::shared_ptr<GroupDetailViewModel> detail = groupDetail_;
    const std::shared_ptr<ChatRepository> chats = services_.chatRepository;
    info.openPinnedSheet = [self, conversationId, detail, chats]() -> QCoro::Task<std::optional<QString>> {
        return showPinnedMessagesSheet(self ? self->window() : nullptr, conversationId, detail, chats);
    };
    const QString location = QStringLiteral("/group-chat-info");
    const QVariant extra = QVariant::fromValue(info);
    auto pushing = router->push(location, extra);
    const QVariant answer = co_await std::move(pushing);
    if (!*alive || !self)
        co_return;
    self->onInfoAnswer(answer.toString());
}

void GroupChatScreen::onInfoAnswer(const QString& answer)
{
    if (tornDown_ || answer.isEmpty())
        return;
    if (answer == QLatin1String(kGroupInfoAnswerLeave)) {
        leave();
        return;
    }
    if (answer == QLatin1String(kGroupInfoAnswerSearch)) {
        if (search_)
            search_->open();
        return;
    }
    if (scroller_)
        startTask(
            [](QPointer<ChatScroller> s, QString id) -> QCoro::Task<void> {
                if (s)
                    co_await s->scrollToMessage(id);
            }(scroller_, answer),
            QStringLiteral("scrollToMessage"));
}

void GroupChatScreen::takeGroupRecord(GroupConversation group)
{
    // The new record replaces the page's; the page keeps its own recent messages.
    GroupConversation::Changes keep;
    keep.lastMessages = group_->lastMessages;
    group_ = group.copyWith(keep);
    rebuild();
}

void GroupChatScreen::clearLocalMessages()
{
    if (tornDown_ || !viewModel_)
        return;
    messageList_->clear();
    viewModel_->clearLocalMessages();
}

bool GroupChatScreen::handleBack()
{
    if (search_ && search_->handleBack())
        return false;
    return true;
}

void GroupChatScreen::leave()
{
    emit closeRequested();
    if (AppRouter* router = AppRouter::of(this); router && router->canPop() && router->topPage() == this)
        router->pop();
}

}  // namespace quillo
