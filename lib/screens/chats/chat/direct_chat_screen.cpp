#include "lib/screens/chats/chat/direct_chat_screen.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/view_model/older_messages_pager.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/chat/chat_detail_view_model.h"
#include "lib/chat/scroll_edge_tracker.h"
#include "lib/contacts/friend_remark_store.h"
#include "lib/media/attachment_cache.h"
#include "lib/media/attachment_menu_items.h"
#include "lib/media/voice_playback_controller.h"
#include "lib/models/user_summary.h"
#include "lib/screens/chats/chat/chat_composer.h"
#include "lib/screens/chats/chat/chat_scroller.h"
#include "lib/screens/chats/chat/chat_search.h"
#include "lib/screens/chats/chat/composer_text_input.h"
#include "lib/screens/chats/chat/conversation_top_bar.h"
#include "lib/screens/chats/chat/direct_chat_attachment_actions.h"
#include "lib/screens/chats/chat/direct_chat_message_actions.h"
#include "lib/screens/chats/chat/direct_chat_peer_actions.h"
#include "lib/screens/chats/chat/direct_message_options.h"
#include "lib/screens/chats/chat/floating_date_label.h"
#include "lib/screens/chats/chat/jump_loading_banner.h"
#include "lib/screens/chats/chat/jump_to_latest_button.h"
#include "lib/screens/chats/chat/mention_text_controller.h"
#include "lib/screens/chats/chat/message_bubble_row.h"
#include "lib/screens/chats/chat/message_list_model.h"
#include "lib/screens/chats/chat/message_list_view.h"
#include "lib/screens/chats/chat/message_options_sheet.h"
#include "lib/screens/chats/chat/pinned_messages_bar.h"
#include "lib/screens/chats/chat/stranger_banner.h"
#include "lib/screens/chats/chat/voice_recording_controller.h"
#include "lib/settings/wallpapers/conversation_wallpaper_controller.h"
#include "lib/settings/wallpapers/views/chat_wallpaper_layer.h"
#include "lib/transport/repositories/chat_repository.h"
#include "lib/transport/stores/account_feature_store.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("[DirectChatScreen]");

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

// The error state's 36 px cloud with a stroke through it, in the text colour.
class CloudOffIcon : public QWidget {
public:
    explicit CloudOffIcon(QWidget* parent) : QWidget(parent) { setFixedSize(36, 36); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor colour = palette().color(QPalette::WindowText);
        colour.setAlphaF(0.55);
        QPen pen(colour, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        QPainterPath cloud;
        cloud.moveTo(9, 27);
        cloud.arcTo(QRectF(3, 16, 11, 11), 270, -180);
        cloud.arcTo(QRectF(8, 8, 16, 16), 160, -150);
        cloud.arcTo(QRectF(21, 14, 12, 13), 100, -190);
        cloud.closeSubpath();
        painter.drawPath(cloud);
        painter.drawLine(QPointF(6, 5), QPointF(31, 32));
    }
};

}  // namespace

DirectChatScreenServices DirectChatScreenServices::fromLocator()
{
    DirectChatScreenServices services;
    services.newViewModel = [] { return ServiceLocator::instance().get<ChatDetailViewModel>(); };
    if (ServiceLocator::instance().isRegistered<ConversationWallpaperController>())
        services.newWallpaper = [] { return ServiceLocator::instance().get<ConversationWallpaperController>(); };
    services.chatRepository = lookUpOptional<ChatRepository>();
    services.features = lookUpOptional<AccountFeatureStore>();
    services.voicePlayback = lookUpOptional<VoicePlaybackController>();
    services.remarks = lookUpOptional<FriendRemarkStore>();
    services.attachmentCache = lookUpOptional<AttachmentCache>();
    return services;
}

QString DirectChatScreen::notSentText()
{
    return appTextsOf().pick("消息发送失败，点击发送重试。", "Message not sent. Tap send to try again.");
}

QString DirectChatScreen::genericErrorText()
{
    return appTextsOf().pick("出错了，请重试。", "Something went wrong. Please try again.");
}

QString DirectChatScreen::copiedText()
{
    return appTextsOf().pick("已复制到剪贴板", "Copied to clipboard");
}

QString DirectChatScreen::editFailedText()
{
    return appTextsOf().pick("编辑消息失败", "Couldn't edit this message");
}

DirectChatScreen::DirectChatScreen(DirectChatRouteArgs args, DirectChatScreenServices services, QWidget* parent)
    : QWidget(parent), args_(std::move(args)), services_(std::move(services))
{
    setObjectName(QStringLiteral("directChatScreen"));
    if (!services_.clock)
        services_.clock = &appClock();
    if (!services_.lifecycle)
        services_.lifecycle = &appLifecycle();
    if (!services_.frames)
        services_.frames = appAnimationClock();
    text_ = new ComposerTextController(this);
    buildPage();
    startUp();
    rebuild();
    // The page's own texts (the error state) follow the language.
    new TextsWatcher(this, [this] { rebuild(); });
}

DirectChatScreen::~DirectChatScreen()
{
    // The editor loses the focus while the children are destroyed, after
    // this page has stopped being one: its watcher goes first.
    delete focusWatcher_;
    tearDown();
}

void DirectChatScreen::step(const QString& name)
{
    if (services_.onStep)
        services_.onStep(name);
}

void DirectChatScreen::startTask(QCoro::Task<void> task, const QString& what)
{
    startDetached(std::move(task), QStringLiteral("DirectChatScreen"), what);
}

DirectConversation DirectChatScreen::conversation() const
{
    if (viewModel_ && viewModel_->target())
        return *viewModel_->target();
    return args_.conversation;
}

// ---------------------------------------------------------------- building

void DirectChatScreen::buildPage()
{
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);

    topBar_ = new ConversationTopBar({}, this);
    topBar_->setObjectName(QStringLiteral("directChatTopBar"));
    column_->addWidget(topBar_);

    stranger_ = new StrangerBanner({}, this);
    stranger_->setObjectName(QStringLiteral("directChatStrangerBanner"));
    stranger_->hide();
    column_->addWidget(stranger_);

    body_ = new QWidget();
    body_->setObjectName(QStringLiteral("directChatBody"));
    body_->setAttribute(Qt::WA_TranslucentBackground);
    bodyStack_ = new QStackedLayout(body_);
    bodyStack_->setContentsMargins(0, 0, 0, 0);
    // The backdrop that holds the body comes with the wallpaper (start-up).

    // The error state replaces the whole message area, the composer included.
    errorState_ = new QWidget(body_);
    errorState_->setObjectName(QStringLiteral("directChatErrorState"));
    auto* errorColumn = new QVBoxLayout(errorState_);
    errorColumn->setAlignment(Qt::AlignCenter);
    auto* cloud = new CloudOffIcon(errorState_);
    cloud->setObjectName(QStringLiteral("directChatErrorIcon"));
    errorColumn->addWidget(cloud, 0, Qt::AlignHCenter);
    errorColumn->addSpacing(10);
    errorText_ = new QLabel(errorState_);
    errorText_->setObjectName(QStringLiteral("directChatErrorText"));
    errorText_->setAlignment(Qt::AlignCenter);
    errorText_->setWordWrap(true);
    errorColumn->addWidget(errorText_, 0, Qt::AlignHCenter);
    errorColumn->addSpacing(8);
    auto* retry = new QPushButton(errorState_);
    retry->setObjectName(QStringLiteral("directChatRetry"));
    retry->setFlat(true);
    retry->setCursor(Qt::PointingHandCursor);
    connect(retry, &QPushButton::clicked, this, [this] { startTask(retryOpen(), QStringLiteral("retry")); });
    retry_ = retry;
    errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
    bodyStack_->addWidget(errorState_);

    messageArea_ = new QWidget(body_);
    messageArea_->setObjectName(QStringLiteral("directChatMessageArea"));
    auto* area = new QVBoxLayout(messageArea_);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    pinnedBar_ = new PinnedMessagesBar({}, messageArea_);
    pinnedBar_->setObjectName(QStringLiteral("directChatPinnedBar"));
    pinnedBar_->hide();
    area->addWidget(pinnedBar_);

    listStack_ = new QWidget(messageArea_);
    listStack_->setObjectName(QStringLiteral("directChatListStack"));
    auto* listLayout = new QStackedLayout(listStack_);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setStackingMode(QStackedLayout::StackAll);
    listModel_ = new MessageListModel(this);
    list_ = new MessageListView(listModel_, messageBubbleRow, services_.frames);
    list_->setObjectName(QStringLiteral("directChatList"));
    dateLabel_ = new FloatingDateLabel(list_, {}, *services_.clock, services_.frames, listStack_);
    dateLabel_->setObjectName(QStringLiteral("directChatDateLabel"));
    listLayout->addWidget(dateLabel_);
    jumpBanner_ = new JumpLoadingBanner({}, services_.frames, listStack_);
    jumpBanner_->setObjectName(QStringLiteral("directChatJumpBanner"));
    area->addWidget(listStack_, 1);

    ChatComposerConfig composerConfig;
    composerConfig.textController = text_;
    composer_ = new ChatComposer(std::move(composerConfig), messageArea_);
    composer_->setObjectName(QStringLiteral("directChatComposer"));
    area->addWidget(composer_);
    bodyStack_->addWidget(messageArea_);
    bodyStack_->setCurrentWidget(messageArea_);

    jumpButton_ = new JumpToLatestButton(
        [this] {
            if (scroller_)
                startTask(scroller_->goToLatest(), QStringLiteral("goToLatest"));
        },
        services_.frames, this);
    jumpButton_->setObjectName(QStringLiteral("directChatJumpButton"));
    jumpButton_->raise();
}

void DirectChatScreen::placeJumpButton()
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

void DirectChatScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeJumpButton();
}

void DirectChatScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    placeJumpButton();
}

// ---------------------------------------------------------------- start-up and tear-down

void DirectChatScreen::startUp()
{
    // 1. The borrowed services came with the screen's services; the voice
    // recording control borrows the recorder and the permission service.
    VoiceRecordingHost voice;
    voice.page = this;
    voice.logTag = QStringLiteral("ChatDetail");
    voice.mayPress = [this] {
        return viewModel_ && viewModel_->hasConversation() && !editing_ && !editBusy_ &&
               text_->text().trimmed().isEmpty();
    };
    voice.sendVoice = [this](qint64 durationMs, QString fileName,
                             std::function<std::shared_ptr<QIODevice>()> openStream, QString localPath,
                             qint64 size) -> QCoro::Task<bool> {
        return viewModel_->sendVoiceMessage(durationMs, std::move(fileName), std::move(openStream),
                                            std::move(localPath), size);
    };
    recording_ = new VoiceRecordingController(std::move(voice), services_.recorder, services_.permissions,
                                              services_.clock, this);
    step(QStringLiteral("services"));

    // 2. The feature flags: a change rebuilds (the attachment menu's entries).
    if (services_.features) {
        featuresConnection_ = connect(services_.features.get(), &AccountFeatureStore::changed, this, [this] {
            if (!tornDown_)
                rebuild();
        });
        startTask(services_.features->ensureLoaded(), QStringLiteral("features"));
    }
    step(QStringLiteral("features"));

    // 3. The wallpaper: a change rebuilds.
    if (services_.newWallpaper)
        wallpaper_ = services_.newWallpaper();
    if (wallpaper_) {
        wallpaperConnection_ = connect(wallpaper_.get(), &ConversationWallpaperController::changed, this, [this] {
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
    backdrop_->setObjectName(QStringLiteral("directChatBackdrop"));
    column_->insertWidget(2, backdrop_, 1);
    jumpButton_->raise();
    step(QStringLiteral("wallpaper"));

    // 4. The view model, opened on the target.
    viewModel_ = services_.newViewModel();
    QString conversationId = args_.conversationId.value_or(QString());
    if (conversationId.isEmpty() && args_.prefetchedConversation)
        conversationId = args_.prefetchedConversation->id;
    if (conversationId.isEmpty())
        conversationId = args_.conversation->id;
    viewModel_->open(args_.conversation, conversationId, args_.prefetchedConversation);
    connect(viewModel_.get(), &ViewModelBase::changed, this, &DirectChatScreen::onViewModelChanged);
    // A new remark of the peer renames it in the chat.
    if (services_.remarks) {
        const std::weak_ptr<ChatDetailViewModel> chat = viewModel_;
        remarksConnection_ = connect(services_.remarks.get(), &FriendRemarkStore::changed, this, [chat] {
            if (const auto vm = chat.lock())
                vm->onRemarksChanged();
        });
    }
    // The staged send, the attachment menu's entries and the list's upload actions.
    DirectChatAttachmentHost attachmentHost;
    attachmentHost.page = this;
    attachmentHost.setSending = [this](bool sending) {
        sending_ = sending;
        rebuild();
    };
    attachmentHost.onStagedSent = [this] {
        text_->setValue(ComposerValue::withCaret(QString(), 0));
        replyTo_.reset();
        if (scroller_)
            scroller_->scrollToLatest();
    };
    attachmentHost.closeMenu = [this] {
        if (attachmentsOpen_) {
            attachmentsOpen_ = false;
            rebuild();
        }
    };
    attachmentHost.conversation = [this] { return conversation(); };
    attachments_ = new DirectChatAttachmentActions(viewModel_, std::move(attachmentHost), this);
    step(QStringLiteral("viewModel"));

    // 5. The wallpaper follows the conversation.
    bindWallpaper();
    step(QStringLiteral("bindWallpaper"));

    // 6. The in-chat search, the list's scrolling and the composer's focus.
    ChatSearchHost searchHost;
    searchHost.viewModel = viewModel_;
    searchHost.rebuild = [this] {
        if (!tornDown_)
            rebuild();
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
    searchHost.logTag = QStringLiteral("DirectChatScreen");
    search_ = new ChatSearch(std::move(searchHost), ChatSearchRules::direct(), this);
    ChatScrollerConfig scroll;
    scroll.list = list_;
    scroll.viewModel = viewModel_;
    scroll.metrics = services_.metrics;
    scroll.frames = services_.frames;
    scroll.clock = services_.clock;
    scroll.isSearching = [this] { return search_ && search_->active(); };
    scroll.rebuild = [this] {
        if (!tornDown_)
            rebuild();
    };
    scroller_ = new ChatScroller(std::move(scroll), this);
    jumpButton_->follow(scroller_->tracker());
    pagerConnection_ = connect(scroller_->pager(), &ViewModelBase::changed, this, [this] {
        if (!tornDown_)
            rebuild();
    });
    focusWatcher_ = new FocusWatcher([this](bool focused) { onComposerFocus(focused); }, this);
    composer_->textInput()->editor()->installEventFilter(focusWatcher_);

    DirectChatMessageActionsSetup setup;
    setup.viewModel = viewModel_;
    setup.chatRepository = services_.chatRepository;
    setup.directRows = args_.directRows;
    setup.groupRows = args_.groupRows;
    setup.list = list_;
    setup.copyMessageText = [this](const ChatMessage& m) { copyMessageText(m); };
    setup.reply = [this](const ChatMessage& m) { reply(m); };
    setup.beginEdit = [this](const ChatMessage& m) { beginEdit(m); };
    actions_ = new DirectChatMessageActions(this, std::move(setup));

    DirectChatPeerHost host;
    host.page = this;
    host.screenTarget = args_.conversation;
    host.onTogglePin = args_.onTogglePin;
    host.onDeleteFriend = args_.onDeleteFriend;
    host.openSearch = [this] {
        if (search_)
            search_->open();
    };
    host.scrollToMessage = [this](const QString& messageId) {
        if (scroller_)
            startTask(
                [](QPointer<ChatScroller> s, QString id) -> QCoro::Task<void> {
                    if (s)
                        co_await s->scrollToMessage(id);
                }(scroller_, messageId),
                QStringLiteral("scrollToMessage"));
    };
    host.onCallOpeningChanged = [this] {
        if (!tornDown_)
            rebuild();
    };
    peer_ = new DirectChatPeerActions(viewModel_, wallpaper_, std::move(host), services_.permissions, this);
    step(QStringLiteral("listeners"));

    // 7. The app's lifecycle.
    lifecycleConnection_ =
        connect(services_.lifecycle, &AppLifecycleSource::stateChanged, this, &DirectChatScreen::onLifecycleChanged);
    step(QStringLiteral("lifecycle"));

    // 8. A chat opened on a message opens it as a search result is opened,
    // once the page has had its first turn.
    if (args_.initialMessage) {
        QTimer::singleShot(0, this, [this, message = *args_.initialMessage] {
            if (!tornDown_ && search_)
                startTask(search_->openSearchResult(message), QStringLiteral("openInitialMessage"));
        });
    }
}

void DirectChatScreen::tearDown()
{
    if (tornDown_)
        return;
    tornDown_ = true;
    *alive_ = false;
    // 1. Queued prefetches are this chat's.
    if (services_.attachmentCache)
        services_.attachmentCache->cancelPrefetches();
    step(QStringLiteral("cancelPrefetches"));
    // 2.
    disconnect(lifecycleConnection_);
    step(QStringLiteral("lifecycle"));
    // 3. A recording in progress is thrown away; nothing is sent.
    if (recording_)
        recording_->dispose();
    step(QStringLiteral("voiceRecording"));
    // 4. Playback of this chat's voice messages ends with it.
    if (services_.voicePlayback)
        startDetached(services_.voicePlayback->stop(), QStringLiteral("DirectChatScreen"), QStringLiteral("stop"));
    step(QStringLiteral("voicePlayback"));
    // 5.
    if (viewModel_)
        disconnect(viewModel_.get(), nullptr, this, nullptr);
    disconnect(remarksConnection_);
    disconnect(wallpaperConnection_);
    if (wallpaper_)
        wallpaper_->dispose();
    disconnect(featuresConnection_);
    step(QStringLiteral("listeners"));
    // 6. The view model tells the peer the user stopped typing.
    if (viewModel_)
        viewModel_->dispose();
    step(QStringLiteral("viewModel"));
    // 7. The controllers: the text, the focus, the scroll and the tracker.
    disconnect(pagerConnection_);
    if (search_)
        search_->dispose();
    if (attachments_)
        attachments_->dispose();
    if (scroller_)
        scroller_->dispose();
    if (composer_) {
        ChatComposerConfig detached;
        composer_->setConfig(std::move(detached));
    }
    step(QStringLiteral("controllers"));
}

void DirectChatScreen::bindWallpaper()
{
    const QString id = viewModel_->effectiveConversationId();
    if (id.isEmpty() || id == boundWallpaperConversation_)
        return;
    boundWallpaperConversation_ = id;
    if (!wallpaper_)
        return;
    std::optional<ChatWallpaperEntry> seed;
    const DirectConversation target = conversation();
    if (target->wallpaperId || target->wallpaperUrl) {
        ChatWallpaperEntry entry;
        entry.wallpaperId = target->wallpaperId;
        entry.wallpaperUrl = target->wallpaperUrl;
        seed = entry;
    }
    wallpaper_->bindConversation(id, seed);
}

// ---------------------------------------------------------------- listeners

QStringList DirectChatScreen::shownMessageIds() const
{
    QStringList ids;
    if (!viewModel_)
        return ids;
    for (const ChatMessage& message : viewModel_->messages())
        ids << message->id;
    return ids;
}

QString DirectChatScreen::messageKeyFor(const QString& messageId)
{
    auto found = messageKeys_.constFind(messageId);
    if (found != messageKeys_.constEnd())
        return *found;
    // The list lays an entry out under its message id.
    messageKeys_.insert(messageId, messageId);
    return messageId;
}

void DirectChatScreen::onViewModelChanged()
{
    if (tornDown_)
        return;
    bindWallpaper();
    const QStringList ids = shownMessageIds();
    const QSet<QString> shown(ids.cbegin(), ids.cend());
    for (auto it = messageKeys_.begin(); it != messageKeys_.end();) {
        if (shown.contains(it.key()))
            ++it;
        else
            it = messageKeys_.erase(it);
    }
    rebuild();
    if (scroller_)
        scroller_->onViewModelChanged();
}

void DirectChatScreen::onComposerFocus(bool focused)
{
    if (!focused || tornDown_ || !scroller_)
        return;
    if (scroller_->tracker()->historyMode())
        return;
    if (list_->isVisible() && scroller_->offset() <= ChatScroller::kFollowDistance)
        scroller_->scrollToLatest();
}

void DirectChatScreen::onLifecycleChanged(AppLifecycleState state)
{
    if (tornDown_)
        return;
    if (state == AppLifecycleState::Resumed) {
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

// ---------------------------------------------------------------- the page's values

bool DirectChatScreen::isMine(const ChatMessage& message) const
{
    const std::optional<QString>& me = viewModel_->myUserId();
    if (me && !me->isEmpty())
        return message->senderId == *me;
    return message->isMine;
}

void DirectChatScreen::rebuild()
{
    if (tornDown_ || !viewModel_)
        return;
    const AppLocalizations texts = appTextsOf(this);
    const DirectConversation target = conversation();
    const UserSummary peer = target->peer;
    const bool blocked = viewModel_->isBlocked();
    const bool loadFailed = viewModel_->conversationResolveFailed();
    // Search mode shows the results alone: no banner, pinned bar or jump controls.
    const bool searching = search_ && search_->active();

    ConversationTopBarConfig bar;
    bar.peer = peer;
    bar.isSearching = searching;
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
    bar.waitingForNetwork = viewModel_->hasUploadsWaitingForNetwork();
    bar.isBlocked = blocked;
    bar.onVoiceCall = [this] {
        if (peer_)
            startTask(peer_->startVoiceCall(), QStringLiteral("voiceCall"));
    };
    bar.onVideoCall = [this] {
        if (peer_)
            startTask(peer_->startVideoCall(), QStringLiteral("videoCall"));
    };
    bar.onMenu = [this] {
        if (peer_)
            startTask(peer_->onMenuAction(), QStringLiteral("menu"));
    };
    topBar_->setConfig(std::move(bar));

    StrangerBannerConfig banner;
    banner.addFriendBusy = viewModel_->sendingFriendRequest();
    banner.onAddFriend = [this] {
        if (peer_)
            startTask(peer_->addFriend(), QStringLiteral("addFriend"));
    };
    stranger_->setConfig(std::move(banner));
    stranger_->setVisible(viewModel_->isStranger() && !searching);

    errorText_->setText(
        errorMessageOf(viewModel_->conversationResolveError(), genericErrorText()).value_or(genericErrorText()));
    static_cast<QPushButton*>(retry_)->setText(texts.pick("重试", "Retry"));
    bodyStack_->setCurrentWidget(loadFailed ? errorState_ : messageArea_);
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
    pinned.onUnpin = [this](const ChatMessage& message) {
        if (actions_)
            startTask(actions_->togglePin(message), QStringLiteral("unpin"));
    };
    const bool hasPinned = !pinned.messages.isEmpty();
    pinnedBar_->setConfig(std::move(pinned));
    pinnedBar_->setVisible(hasPinned && !searching);

    MessageListInputs inputs;
    inputs.messages = viewModel_->messages();
    inputs.listLoading = viewModel_->loading() || viewModel_->resolvingConversation();
    inputs.loadingOlder = viewModel_->loadingOlder();
    inputs.loadingNewer = viewModel_->loadingNewer();
    inputs.onRefresh = [this] {
        if (viewModel_)
            startTask(viewModel_->reload(), QStringLiteral("refresh"));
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
        inputs.onJumpToMessage = [this](const QString& messageId) {
            if (scroller_)
                startTask(
                    [](QPointer<ChatScroller> s, QString id) -> QCoro::Task<void> {
                        if (s)
                            co_await s->openPinnedMessage(id);
                    }(scroller_, messageId),
                    QStringLiteral("jumpToMessage"));
        };
    }
    // The typing line stays hidden while an upload waits for the network.
    if (viewModel_->isTypingShown()) {
        inputs.typingName = userDisplayName(peer);
        if (!peer->avatarUrl.isEmpty())
            inputs.typingAvatarUrl = peer->avatarUrl;
    }
    inputs.currentUserId = viewModel_->myUserId();
    if (!peer->avatarUrl.isEmpty())
        inputs.peerAvatarUrl = peer->avatarUrl;
    inputs.onOptions = [this](const ChatMessage& message, const QString& key) { openMessageOptions(message, key); };
    inputs.onShowReactions = [this](const ChatMessage& message, std::optional<QString> emoji) {
        if (actions_)
            startTask(actions_->showReactions(message, std::move(emoji)), QStringLiteral("showReactions"));
    };
    if (attachments_) {
        const QPointer<DirectChatAttachmentActions> uploads = attachments_;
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
    if (searching) {
        // The results in place of the window, with the search's own states
        // and no footer; a tapped result is opened.
        inputs.messages = viewModel_->searchResults();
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
    const bool listEnabled = !searching && !inputs.listLoading && !inputs.searchFailed && !inputs.messages.isEmpty();
    FloatingDateLabelConfig date;
    date.messages = inputs.messages;
    date.enabled = listEnabled;
    listModel_->setInputs(std::move(inputs));
    dateLabel_->setConfig(std::move(date));

    JumpLoadingBannerConfig jump;
    jump.jumpLoading = scroller_ && scroller_->pager()->jumpLoading() && !searching;
    jump.onCancelJump = [this] {
        if (scroller_)
            scroller_->cancelJump();
    };
    jumpBanner_->setConfig(std::move(jump));

    ChatComposerConfig composer;
    composer.conversation = target;
    composer.myUserId = viewModel_->myUserId();
    composer.isBlocked = blocked;
    composer.unblockBusy = viewModel_->unblockingPeer();
    composer.onUnblock = [this] {
        if (peer_)
            startTask(
                [](QPointer<DirectChatPeerActions> actions) -> QCoro::Task<void> {
                    if (actions)
                        co_await actions->unblockPeer();
                }(peer_),
                QStringLiteral("unblock"));
    };
    composer.textController = text_;
    composer.emojiOpen = emojiOpen_;
    composer.onToggleEmoji = [this] { toggleEmoji(); };
    composer.onEmojiPicked = [this](const QString& emoji) { insertTextAtSelection(*text_, emoji); };
    composer.attachmentsOpen = attachmentsOpen_;
    composer.onToggleAttachments = [this] { toggleAttachments(); };
    if (services_.features)
        composer.hiddenAttachmentEntries = attachmentMenuHiddenItems(services_.features->features());
    else
        composer.hiddenAttachmentEntries = attachmentMenuHiddenItems(std::optional<QMap<QString, bool>>());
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
    composer.editing = editing_;
    composer.editBusy = editBusy_;
    composer.onCancelEdit = [this] { cancelEdit(); };
    composer.onSubmitEdit = [this] { submitEdit(); };
    if (const std::optional<StagedAttachment>& staged = viewModel_->stagedAttachment()) {
        composer.stagedBytes = staged->bytes;
        composer.stagedName = staged->fileName;
        composer.stagedMimeType = staged->mimeType;
        composer.stagedSize = staged->size;
    }
    composer.onRemoveStaged = [this] {
        if (viewModel_)
            viewModel_->clearStagedAttachment();
    };
    if (recording_)
        composer.hold = recording_->holdActions();
    composer_->setConfig(std::move(composer));
    placeJumpButton();
    jumpButton_->setVisible(!loadFailed && !searching);
}

// ---------------------------------------------------------------- send

QCoro::Task<void> DirectChatScreen::onSendPressed()
{
    if (!viewModel_ || !viewModel_->hasConversation() || sending_)
        co_return;
    const QString text = text_->text().trimmed();
    const bool staged = viewModel_->stagedAttachment().has_value();
    if (text.isEmpty() && !staged)
        co_return;
    // A staged file goes out with the text as its caption.
    if (staged) {
        if (attachments_) {
            auto sendingStaged = attachments_->sendStaged(text);
            co_await std::move(sendingStaged);
        }
        co_return;
    }
    std::optional<QString> replySenderName;
    const std::optional<ChatMessage> replyTo = replyTo_;
    if (replyTo) {
        if (isMine(*replyTo))
            replySenderName = appTextsOf(this).pick("你", "You");
        else
            replySenderName = userDisplayName(conversation()->peer);
    }
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<ChatDetailViewModel> viewModel = viewModel_;
    sending_ = true;
    rebuild();
    auto sendingTask = viewModel->sendMessage(replyTo, replySenderName, text);
    const bool sent = co_await std::move(sendingTask);
    if (!*alive)
        co_return;
    if (sent) {
        text_->setValue(ComposerValue::withCaret(QString(), 0));
        replyTo_.reset();
        if (scroller_)
            scroller_->scrollToLatest();
    } else {
        ErrorMessageOptions options;
        options.genericFallback = genericErrorText();
        const std::optional<QString> message = errorMessageOf(viewModel->lastError(), notSentText(), options);
        if (message)
            showToast(*message);
    }
    sending_ = false;
    rebuild();
}

// ---------------------------------------------------------------- reply and edit

void DirectChatScreen::focusComposer()
{
    if (composer_ && composer_->textInput())
        composer_->textInput()->editor()->setFocus(Qt::OtherFocusReason);
}

void DirectChatScreen::setReply(std::optional<ChatMessage> message)
{
    replyTo_ = std::move(message);
    rebuild();
}

void DirectChatScreen::reply(const ChatMessage& message)
{
    setReply(message);
    focusComposer();
}

void DirectChatScreen::cancelReply()
{
    setReply(std::nullopt);
}

void DirectChatScreen::beginEdit(const ChatMessage& message)
{
    if (editBusy_ || !viewModel_ || !viewModel_->canEdit(message))
        return;
    savedText_ = text_->text();
    savedReply_ = replyTo_;
    viewModel_->clearStagedAttachment();
    const QString content = message->content;
    text_->setValue(ComposerValue::withCaret(content, static_cast<int>(content.size())));
    editing_ = message;
    replyTo_.reset();
    emojiOpen_ = false;
    attachmentsOpen_ = false;
    rebuild();
    QTimer::singleShot(0, this, [this] {
        if (!tornDown_)
            focusComposer();
    });
}

void DirectChatScreen::endEdit()
{
    const QString restored = savedText_.value_or(QString());
    text_->setValue(ComposerValue::withCaret(restored, static_cast<int>(restored.size())));
    const std::optional<ChatMessage> reply = savedReply_;
    savedText_.reset();
    savedReply_.reset();
    editing_.reset();
    editBusy_ = false;
    replyTo_ = reply;
    rebuild();
}

void DirectChatScreen::cancelEdit()
{
    if (!editBusy_ && editing_)
        endEdit();
}

void DirectChatScreen::submitEdit()
{
    if (editBusy_ || !editing_ || text_->text().isEmpty())
        return;
    startTask(onEditSubmitted(), QStringLiteral("edit"));
}

QCoro::Task<void> DirectChatScreen::onEditSubmitted()
{
    if (!editing_ || editBusy_)
        co_return;
    const QString text = text_->text().trimmed();
    if (text.isEmpty())
        co_return;
    const ChatMessage message = *editing_;
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<ChatDetailViewModel> viewModel = viewModel_;
    editBusy_ = true;
    rebuild();
    auto editingTask = viewModel->editMessage(message, text);
    const bool edited = co_await std::move(editingTask);
    if (!*alive)
        co_return;
    if (edited) {
        endEdit();
        co_return;
    }
    editBusy_ = false;
    rebuild();
    // The fallback also when the transport already showed the error itself.
    ErrorMessageOptions options;
    options.genericFallback = editFailedText();
    std::optional<QString> shown = errorMessageOf(viewModel->lastError(), editFailedText(), options);
    if (!shown)
        shown = editFailedText();
    showToast(*shown);
}

// ---------------------------------------------------------------- panels

void DirectChatScreen::toggleEmoji()
{
    if (editing_)
        return;
    if (!emojiOpen_)
        composer_->textInput()->editor()->clearFocus();
    emojiOpen_ = !emojiOpen_;
    attachmentsOpen_ = false;
    rebuild();
}

void DirectChatScreen::toggleAttachments()
{
    if (editing_ || !viewModel_->hasConversation())
        return;
    if (!services_.features || !services_.features->features())
        return;
    if (!attachmentsOpen_)
        composer_->textInput()->editor()->clearFocus();
    attachmentsOpen_ = !attachmentsOpen_;
    emojiOpen_ = false;
    rebuild();
}

void DirectChatScreen::closePanels()
{
    if (!emojiOpen_ && !attachmentsOpen_)
        return;
    emojiOpen_ = false;
    attachmentsOpen_ = false;
    rebuild();
}

// ---------------------------------------------------------------- options and copy

void DirectChatScreen::openMessageOptions(const ChatMessage& message, const QString& rowKey)
{
    if (!tornDown_ && actions_)
        actions_->openMessageOptions(message, rowKey);
}

void DirectChatScreen::copyMessageText(const ChatMessage& message)
{
    QString text = message->content;
    const QString type = message->type;
    if (text.isEmpty() && (type == QLatin1String("IMAGE") || type == QLatin1String("FILE") ||
                           type == QLatin1String("STICKER") || type == QLatin1String("GIF")))
        text = message->fileName.value_or(QString());
    if (text.isEmpty())
        return;
    const QString quoted = message->replyContent.value_or(QString());
    if (!quoted.isEmpty()) {
        const AppLocalizations texts = appTextsOf(this);
        text = texts.pick("回复 ", "Replying to ") + userDisplayName(conversation()->peer) + QLatin1Char('\n') +
               quoted + QStringLiteral("\n\n") + text;
    }
    QApplication::clipboard()->setText(text);
    showToast(copiedText());
}

// ---------------------------------------------------------------- retry

QCoro::Task<void> DirectChatScreen::retryOpen()
{
    if (!viewModel_)
        co_return;
    const std::shared_ptr<ChatDetailViewModel> viewModel = viewModel_;
    co_await viewModel->ensureConversationLoaded();
}

}  // namespace quillo
