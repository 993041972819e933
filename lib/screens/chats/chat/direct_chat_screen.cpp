/*
 * Puts the direct chat page together and keeps it in step with its view model. Construction builds
 * the widgets, then start-up opens the view model and creates the attachment, message and peer
 * actions around it, and a first rebuild fills everything in. After that each change of the view
 * model leads to another rebuild, in which the fill methods copy its state into the top bar, list
 * and composer configurations. User actions go the other way, through callbacks that start tasks
 * on the view model or the action objects. Tear-down cuts the signals before it disposes what they
 * came from.
 */
#include "lib/screens/chats/chat/direct_chat_screen.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/service_locator.h"
#include "lib/chat/chat_detail_view_model.h"
#include "lib/contacts/friend_remark_store.h"
#include "lib/media/attachment_menu_items.h"
#include "lib/models/user_summary.h"
#include "lib/screens/chats/chat/chat_composer.h"
#include "lib/screens/chats/chat/conversation_top_bar.h"
#include "lib/screens/chats/chat/direct_chat_attachment_actions.h"
#include "lib/screens/chats/chat/direct_chat_message_actions.h"
#include "lib/screens/chats/chat/direct_chat_peer_actions.h"
#include "lib/screens/chats/chat/floating_date_label.h"
#include "lib/screens/chats/chat/mention_text_controller.h"
#include "lib/screens/chats/chat/message_bubble_row.h"
#include "lib/screens/chats/chat/message_list_model.h"
#include "lib/screens/chats/chat/pinned_messages_bar.h"
#include "lib/screens/chats/chat/stranger_banner.h"
#include "lib/screens/chats/chat/voice_recording_controller.h"
#include "lib/transport/stores/account_feature_store.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace quillo {
namespace {

// The error state's 36 px cloud with a stroke through it, in the text colour.
class CloudOffIcon : public QWidget {
public:
    explicit CloudOffIcon(QWidget* parent) : QWidget(parent) { setFixedSize(36, 36); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Qt measures arc angles counter-clockwise, so the negative sweeps run clockwise: the left
        // lobe goes from its bottom (270) over the left side to its top (90), the middle one from
        // 160 to 10, the right one from 100 to -90, its bottom. arcTo joins the pieces with
        // straight lines. The left and right arcs both touch y = 27 (16 + 11 and 14 + 13), so
        // closing the path draws a flat base.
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
    services.fillFromLocator();
    // A factory, not an instance: the locator is asked when the page opens its view model, not
    // while the services are collected.
    services.newViewModel = [] { return ServiceLocator::instance().get<ChatDetailViewModel>(); };
    // The remark store is optional. Without it openViewModel makes no connection, and the peer is
    // not renamed while the chat is open.
    if (ServiceLocator::instance().isRegistered<FriendRemarkStore>())
        services.remarks = ServiceLocator::instance().get<FriendRemarkStore>();
    return services;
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
    : ChatPage(services, QStringLiteral("directChat"), QStringLiteral("DirectChatScreen"), new ComposerTextController(),
               parent),
      args_(std::move(args)), services_(std::move(services))
{
    services_.withDefaults();
    // The order is fixed: start-up fills widgets that buildPage creates, and rebuild reads the
    // view model, which the fill methods use without a null check and which start-up opens.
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

DirectConversation DirectChatScreen::conversation() const
{
    // The view model's target is preferred because it can be newer than the route's; the route's
    // conversation serves until there is one, also before the view model exists.
    if (viewModel_ && viewModel_->target())
        return *viewModel_->target();
    return args_.conversation;
}

DirectChatMessageActions* DirectChatScreen::messageActions() const
{
    // The cast is unchecked. It holds because makeControllers puts a DirectChatMessageActions into
    // this base pointer; before that the result is null.
    return static_cast<DirectChatMessageActions*>(messageActions_);
}

DirectChatAttachmentActions* DirectChatScreen::attachmentActions() const
{
    return static_cast<DirectChatAttachmentActions*>(attachmentActions_);
}

// ---------------------------------------------------------------- building

void DirectChatScreen::buildPage()
{
    // The column gets the top bar, the hidden stranger banner and later the body. The body is a
    // stack of two pages, the error state and the message area, of which rebuildBanners shows one.
    // Texts of the error state are not set here but on each rebuild, so that they follow the
    // language.
    makeColumn();
    makeTopBar();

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
    // Must come before the next line, which adds the `pinnedBar_` that this call creates.
    makePinnedBar(messageArea_);
    area->addWidget(pinnedBar_);
    // The stretch of 1 gives the list all the height that the pinned bar and the composer leave.
    area->addWidget(makeListStack(messageArea_, messageBubbleRow), 1);
    area->addWidget(makeComposer(messageArea_));
    bodyStack_->addWidget(messageArea_);
    bodyStack_->setCurrentWidget(messageArea_);

    makeJumpButton();
}

// ---------------------------------------------------------------- start-up and tear-down

void DirectChatScreen::startUp()
{
    // The voice recording control borrows the recorder and the permission
    // service that came with the page's services.
    VoiceRecordingHost voice;
    voice.page = this;
    voice.logTag = QStringLiteral("ChatDetail");
    // Recording needs a conversation to send to and a composer that is not in use: no edit open or
    // under way, and no text. Spaces alone count as no text.
    voice.mayPress = [this] {
        return viewModel_ && viewModel_->hasConversation() && !editing_ && !editBusy_ &&
               composerText_->text().trimmed().isEmpty();
    };
    voice.sendVoice = [this](qint64 durationMs, QString fileName,
                             std::function<std::shared_ptr<QIODevice>()> openStream, QString localPath,
                             qint64 size) -> QCoro::Task<bool> {
        return viewModel_->sendVoiceMessage(durationMs, std::move(fileName), std::move(openStream),
                                            std::move(localPath), size);
    };
    recording_ = new VoiceRecordingController(std::move(voice), pageServices_.recorder, pageServices_.permissions,
                                              pageServices_.clock, this);
    step(QStringLiteral("services"));
    followFeatures();
    step(QStringLiteral("features"));
    makeBackdrop();
    step(QStringLiteral("wallpaper"));
    // The wallpaper binding and the controllers below read `viewModel_`, so it must be open before
    // them.
    openViewModel();
    step(QStringLiteral("viewModel"));
    bindWallpaper();
    step(QStringLiteral("bindWallpaper"));
    makeControllers();
    step(QStringLiteral("listeners"));
    followLifecycle();
    step(QStringLiteral("lifecycle"));

    // A chat opened on a message opens it as a search result is opened,
    // once the page has had its first turn.
    if (args_.initialMessage) {
        // The message is captured by value, and the timer is bound to the page, so it does not
        // fire once the page is destroyed. The flag covers a page that is torn down but not yet
        // deleted.
        QTimer::singleShot(0, this, [this, message = *args_.initialMessage] {
            if (!tornDown_ && search_)
                startTask(search_->openSearchResult(message), QStringLiteral("openInitialMessage"));
        });
    }
}

void DirectChatScreen::openViewModel()
{
    viewModel_ = services_.newViewModel();
    session_ = viewModel_;
    // The id comes from the first source that has one: the route, then the prefetched
    // conversation, then the conversation itself. With an empty route id and a prefetched "c7" the
    // chat opens as "c7", whatever the third says.
    QString conversationId = args_.conversationId.value_or(QString());
    if (conversationId.isEmpty() && args_.prefetchedConversation)
        conversationId = args_.prefetchedConversation->id;
    if (conversationId.isEmpty())
        conversationId = args_.conversation->id;
    viewModel_->open(args_.conversation, conversationId, args_.prefetchedConversation);
    // Connected after open(), so a change signalled while opening does not reach the page before
    // its controllers exist; the rebuild at the end of the constructor shows that state.
    connect(viewModel_.get(), &ViewModelBase::changed, this, &DirectChatScreen::onViewModelChanged);
    // A new remark of the peer renames it in the chat.
    if (services_.remarks) {
        // The store can outlive this chat, so its slot holds the view model weakly and does not
        // keep it alive.
        const std::weak_ptr<ChatDetailViewModel> chat = viewModel_;
        remarksConnection_ = connect(services_.remarks.get(), &FriendRemarkStore::changed, this, [chat] {
            if (const auto vm = chat.lock())
                vm->onRemarksChanged();
        });
    }
    // The staged send, the attachment menu's entries and the list's upload actions.
    auto attachmentHost = this->attachmentHost<DirectChatAttachmentHost>();
    // Clears what went out with the file, the text and the reply, and shows the newest message.
    // The scroller is tested because makeControllers creates it later than this callback.
    attachmentHost.onStagedSent = [this] {
        composerText_->setValue(ComposerValue::withCaret(QString(), 0));
        replyTo_.reset();
        if (scroller_)
            scroller_->scrollToLatest();
    };
    // Asked at the time of use, so a target the view model has received since is seen.
    attachmentHost.conversation = [this] { return conversation(); };
    attachmentActions_ = new DirectChatAttachmentActions(viewModel_, std::move(attachmentHost), this);
}

void DirectChatScreen::makeControllers()
{
    // The in-chat search, the list's scrolling and the composer's focus.
    makeSearch(ChatSearchRules::direct(), ChatSearchHost());
    makeScroller(ChatScrollerConfig());
    watchComposerFocus();

    DirectChatMessageActionsSetup setup;
    setup.viewModel = viewModel_;
    setup.chatRepository = pageServices_.chatRepository;
    setup.directRows = args_.directRows;
    setup.groupRows = args_.groupRows;
    setup.list = list_;
    setup.copyMessageText = [this](const ChatMessage& m) { copyMessageText(m); };
    setup.reply = [this](const ChatMessage& m) { reply(m); };
    setup.beginEdit = [this](const ChatMessage& m) { beginEdit(m); };
    messageActions_ = new DirectChatMessageActions(this, std::move(setup));

    // `closePage` is left empty on purpose of the fallback in DirectChatPeerActions, which pops
    // this page from its router.
    DirectChatPeerHost host;
    host.page = this;
    host.screenTarget = args_.conversation;
    host.onTogglePin = args_.onTogglePin;
    host.onDeleteFriend = args_.onDeleteFriend;
    host.openSearch = [this] {
        if (search_)
            search_->open();
    };
    host.scrollToMessage = [this](const QString& messageId) { scrollToMessageLater(messageId); };
    // The call flag can change while the page is going away; a rebuild then would work on parts
    // already disposed.
    host.onCallOpeningChanged = [this] {
        if (!tornDown_)
            rebuild();
    };
    peer_ = new DirectChatPeerActions(viewModel_, wallpaper_, std::move(host), pageServices_.permissions, this);
}

void DirectChatScreen::tearDown()
{
    // Makes a repeated call harmless, such as the destructor's after an earlier tear-down.
    if (tornDown_)
        return;
    beginTearDown();
    // Queued prefetches are this chat's.
    cancelPrefetches();
    step(QStringLiteral("cancelPrefetches"));
    disconnectAll();
    step(QStringLiteral("lifecycle"));
    // A recording in progress is thrown away; nothing is sent.
    if (recording_)
        recording_->dispose();
    step(QStringLiteral("voiceRecording"));
    // Playback of this chat's voice messages ends with it.
    stopPlayback();
    step(QStringLiteral("voicePlayback"));
    // Must precede the disposal of the view model below: a change signalled during it would
    // otherwise call back into a page that is half taken down.
    if (viewModel_)
        disconnect(viewModel_.get(), nullptr, this, nullptr);
    // This slot captures the view model and not the page, so it is cut by its own handle. Without
    // a remark store the handle is empty and the call does nothing.
    disconnect(remarksConnection_);
    disposeWallpaper();
    step(QStringLiteral("listeners"));
    // The view model tells the peer the user stopped typing.
    disposeViewModel();
    step(QStringLiteral("viewModel"));
    // The controllers: the search, the uploads, the scroll and the composer.
    if (search_)
        search_->dispose();
    disposeControllers();
    step(QStringLiteral("controllers"));
}

void DirectChatScreen::bindWallpaper()
{
    // Runs at start-up and again on every view model change, since the conversation id and the
    // target's wallpaper may become known only after the page has opened.
    const DirectConversation target = conversation();
    bindWallpaperTo(viewModel_->effectiveConversationId(), target->wallpaperId, target->wallpaperUrl);
}

// ---------------------------------------------------------------- listeners

void DirectChatScreen::onViewModelChanged()
{
    if (tornDown_)
        return;
    // The scroller comes last, so that it reacts once the rebuild has taken up the changed
    // messages.
    bindWallpaper();
    forgetHiddenKeys(viewModel_ ? viewModel_->messages() : QList<ChatMessage>());
    rebuild();
    if (scroller_)
        scroller_->onViewModelChanged();
}

void DirectChatScreen::onComposerFocusChanged(bool focused)
{
    followOnComposerFocus(focused);
}

// ---------------------------------------------------------------- the page's values

bool DirectChatScreen::isMine(const ChatMessage& message) const
{
    // A known user id decides by comparison with the sender; the message's own flag is the
    // fallback while the id is missing or empty. DirectChatMessageActions::senderNameOf follows
    // the same rule, and the two must agree for "You" to mean the same in both places.
    const std::optional<QString>& me = viewModel_->myUserId();
    if (me && !me->isEmpty())
        return message->senderId == *me;
    return message->isMine;
}

void DirectChatScreen::fillTopBar(ConversationTopBarConfig& bar)
{
    bar.peer = conversation()->peer;
    bar.waitingForNetwork = viewModel_->hasUploadsWaitingForNetwork();
    bar.isBlocked = viewModel_->isBlocked();
    // The callbacks look at `peer_` when pressed, not when the bar is filled.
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
}

void DirectChatScreen::rebuildBanners(bool searching)
{
    StrangerBannerConfig banner;
    banner.addFriendBusy = viewModel_->sendingFriendRequest();
    banner.onAddFriend = [this] {
        if (peer_)
            startTask(peer_->addFriend(), QStringLiteral("addFriend"));
    };
    stranger_->setConfig(std::move(banner));
    // A search hides the banner even for a stranger; the rebuild after it brings the banner back.
    stranger_->setVisible(viewModel_->isStranger() && !searching);

    // The generic text is given twice: as the fallback inside errorMessageOf, and for the case
    // that it returns no message at all, so the label is never left without a text.
    errorText_->setText(
        errorMessageOf(viewModel_->conversationResolveError(), genericErrorText()).value_or(genericErrorText()));
    // `retry_` is kept under a more general type; buildPage made it a QPushButton, which is what
    // this cast relies on.
    static_cast<QPushButton*>(retry_)->setText(appTextsOf(this).pick("重试", "Retry"));
    // This is the single switch between the two body pages. A later rebuild that finds the failure
    // gone brings the message area back, composer included.
    bodyStack_->setCurrentWidget(viewModel_->conversationResolveFailed() ? errorState_ : messageArea_);
}

QList<ChatMessage> DirectChatScreen::listMessages(bool searching) const
{
    // A search replaces the chat's messages in the same list and does not filter them here.
    return searching ? viewModel_->searchResults() : viewModel_->messages();
}

void DirectChatScreen::fillListInputs(MessageListInputs& inputs)
{
    const UserSummary peer = conversation()->peer;
    // Finding the conversation counts as loading too, so the list does not look empty while the id
    // is still being resolved.
    inputs.listLoading = viewModel_->loading() || viewModel_->resolvingConversation();
    inputs.onRefresh = [this] {
        if (viewModel_)
            startTask(viewModel_->reload(), QStringLiteral("refresh"));
    };
    // A pin event's View opens the pinned message with the loading banner.
    if (scroller_)
        inputs.onJumpToMessage = [this](const QString& messageId) {
            openPinnedLater(messageId, QStringLiteral("jumpToMessage"));
        };
    // The typing line stays hidden while an upload waits for the network.
    if (viewModel_->isTypingShown()) {
        inputs.typingName = userDisplayName(peer);
        if (!peer->avatarUrl.isEmpty())
            inputs.typingAvatarUrl = peer->avatarUrl;
    }
    inputs.currentUserId = viewModel_->myUserId();
    // An empty URL leaves the field unset, so the list can tell a missing picture from an address.
    if (!peer->avatarUrl.isEmpty())
        inputs.peerAvatarUrl = peer->avatarUrl;
}

void DirectChatScreen::fillComposer(ChatComposerConfig& composer)
{
    composer.conversation = conversation();
    composer.myUserId = viewModel_->myUserId();
    composer.isBlocked = viewModel_->isBlocked();
    composer.unblockBusy = viewModel_->unblockingPeer();
    // The inner lambda turns the task with a bool answer into one without. It takes the actions as
    // a parameter and captures nothing, because a coroutine copies its parameters into its frame,
    // while captures stay in the lambda object, which is gone by the time the task resumes.
    composer.onUnblock = [this] {
        if (peer_)
            startTask(
                [](QPointer<DirectChatPeerActions> actions) -> QCoro::Task<void> {
                    if (actions)
                        co_await actions->unblockPeer();
                }(peer_),
                QStringLiteral("unblock"));
    };
    // Without a feature service the helper is given an empty optional, which differs from a map
    // that has no entries.
    if (pageServices_.features)
        composer.hiddenAttachmentEntries = attachmentMenuHiddenItems(pageServices_.features->features());
    else
        composer.hiddenAttachmentEntries = attachmentMenuHiddenItems(std::optional<QMap<QString, bool>>());
    composer.onSend = [this] { startTask(onSendPressed(), QStringLiteral("send")); };
    composer.editing = editing_;
    composer.editBusy = editBusy_;
    composer.onCancelEdit = [this] { cancelEdit(); };
    composer.onSubmitEdit = [this] { submitEdit(); };
    // The staged fields are filled only while a file is staged; otherwise they keep the defaults
    // of the configuration.
    if (const std::optional<StagedAttachment>& staged = viewModel_->stagedAttachment()) {
        composer.stagedBytes = staged->bytes;
        composer.stagedName = staged->fileName;
        composer.stagedMimeType = staged->mimeType;
        composer.stagedSize = staged->size;
    }
}

bool DirectChatScreen::jumpButtonShown(bool searching) const
{
    // There is no latest message to jump to in the error state, and a search shows results in
    // place of the chat.
    return !viewModel_->conversationResolveFailed() && !searching;
}

// ---------------------------------------------------------------- send

QCoro::Task<void> DirectChatScreen::onSendPressed()
{
    // A press during a running send is dropped, not queued.
    if (!viewModel_ || !viewModel_->hasConversation() || sending_)
        co_return;
    // Trimmed once for all uses below: "  hi " goes out as "hi", and spaces alone count as nothing
    // to send unless a file is staged.
    const QString text = composerText_->text().trimmed();
    const bool staged = viewModel_->stagedAttachment().has_value();
    if (text.isEmpty() && !staged)
        co_return;
    // A staged file goes out with the text as its caption.
    if (staged) {
        if (DirectChatAttachmentActions* attachments = attachmentActions()) {
            auto sendingStaged = attachments->sendStaged(text);
            co_await std::move(sendingStaged);
        }
        co_return;
    }
    std::optional<QString> replySenderName;
    // A copy, because `replyTo_` may be reset or replaced while the send is under way.
    const std::optional<ChatMessage> replyTo = replyTo_;
    if (replyTo) {
        if (isMine(*replyTo))
            replySenderName = appTextsOf(this).pick("你", "You");
        else
            replySenderName = userDisplayName(conversation()->peer);
    }
    const std::shared_ptr<ChatDetailViewModel> viewModel = viewModel_;
    // The closure owns all it needs and does not capture the page, so the message keeps its text
    // and reply whatever happens to the composer.
    auto sendingText = sendText(
        [viewModel, replyTo, replySenderName, text] { return viewModel->sendMessage(replyTo, replySenderName, text); });
    co_await std::move(sendingText);
}

// ---------------------------------------------------------------- reply and edit

void DirectChatScreen::reply(const ChatMessage& message)
{
    setReply(message, std::nullopt);
}

void DirectChatScreen::beginEdit(const ChatMessage& message)
{
    if (editBusy_ || !viewModel_ || !viewModel_->canEdit(message))
        return;
    // The draft and its reply are put aside before the composer is overwritten below; endEdit
    // brings them back.
    savedText_ = composerText_->text();
    savedReply_ = replyTo_;
    // Unlike the draft, a staged file is not put aside, so it does not return when the edit ends.
    viewModel_->clearStagedAttachment();
    const QString content = message->content;
    // The caret goes behind the last character: for "hello" that is position 5.
    composerText_->setValue(ComposerValue::withCaret(content, static_cast<int>(content.size())));
    editing_ = message;
    replyTo_.reset();
    emojiOpen_ = false;
    attachmentsOpen_ = false;
    rebuild();
    // The focus waits for the next turn of the event loop, after the rebuild above; the page may
    // be torn down by then.
    QTimer::singleShot(0, this, [this] {
        if (!tornDown_)
            focusComposer();
    });
}

void DirectChatScreen::endEdit()
{
    const QString restored = savedText_.value_or(QString());
    composerText_->setValue(ComposerValue::withCaret(restored, static_cast<int>(restored.size())));
    // The reply is taken out before the saved state is cleared, and the edit state is cleared
    // before the rebuild, because fillComposer reads it.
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
    // An edit already on its way to the server cannot be cancelled; its answer ends the edit or
    // reopens it.
    if (!editBusy_ && editing_)
        endEdit();
}

void DirectChatScreen::submitEdit()
{
    // The text is tested untrimmed here and trimmed in onEditSubmitted: three spaces start the
    // task, which then returns without sending, and the edit stays open.
    if (editBusy_ || !editing_ || composerText_->text().isEmpty())
        return;
    startTask(onEditSubmitted(), QStringLiteral("edit"));
}

QCoro::Task<void> DirectChatScreen::onEditSubmitted()
{
    if (!editing_ || editBusy_)
        co_return;
    const QString text = composerText_->text().trimmed();
    if (text.isEmpty())
        co_return;
    // A copy, since endEdit resets `editing_`. The flag and the view model are held locally for
    // the same reason as in a send: the page may be gone when the answer comes.
    const ChatMessage message = *editing_;
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<ChatDetailViewModel> viewModel = viewModel_;
    // Raised before the await so that a second submit, a cancel or a new edit is refused until the
    // answer arrives.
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
    // `editing_` is still set and the composer keeps its text, so the user can submit the same
    // edit again.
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

bool DirectChatScreen::mayOpenEmoji() const
{
    return !editing_;
}

bool DirectChatScreen::mayOpenAttachments() const
{
    // The last test asks whether a feature map is there at all, not what it contains; until then
    // the panel could not tell which entries to hide.
    return !editing_ && viewModel_->hasConversation() && pageServices_.features && pageServices_.features->features();
}

// ---------------------------------------------------------------- copy and retry

void DirectChatScreen::copyMessageText(const ChatMessage& message)
{
    // An attachment without text is copied by its file name: an IMAGE with empty content and the
    // file "cat.png" puts "cat.png" on the clipboard. Other types without text give nothing.
    QString text = message->content;
    const QString type = message->type;
    if (text.isEmpty() && (type == QLatin1String("IMAGE") || type == QLatin1String("FILE") ||
                           type == QLatin1String("STICKER") || type == QLatin1String("GIF")))
        text = message->fileName().value_or(QString());
    // Leaves the clipboard as it was, and shows no toast that would claim a copy.
    if (text.isEmpty())
        return;
    const QString quoted = message->replyContent().value_or(QString());
    if (!quoted.isEmpty()) {
        const AppLocalizations texts = appTextsOf(this);
        text = texts.pick("回复 ", "Replying to ") + userDisplayName(conversation()->peer) + QLatin1Char('\n') +
               quoted + QStringLiteral("\n\n") + text;
    }
    QApplication::clipboard()->setText(text);
    showToast(copiedText());
}

QCoro::Task<void> DirectChatScreen::retryOpen()
{
    if (!viewModel_)
        co_return;
    // The local share keeps the view model alive if the page closes during the load. The outcome
    // is not read here: the error state goes away when a rebuild finds conversationResolveFailed()
    // false.
    const std::shared_ptr<ChatDetailViewModel> viewModel = viewModel_;
    co_await viewModel->ensureConversationLoaded();
}

}  // namespace quillo
