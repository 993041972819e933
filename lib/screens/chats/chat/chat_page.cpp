/*
 * Builds a chat screen's widgets and collaborators, keeps them showing one shared state, and takes
 * them down again. The make methods depend on one another: the column comes first, the session
 * before the search and the scroller, and the list and the jump button before the scroller. User
 * actions and store signals change the page's fields or the session and then lead to rebuild(),
 * which derives fresh configs for the widgets; the callbacks in those configs lead back here.
 * Asynchronous work runs detached, so tornDown_, alive_ and QPointers tell late callers that the
 * page or the scroller is gone. beginTearDown() goes before the dispose steps, so that signals
 * they raise rebuild nothing.
 */
#include "lib/screens/chats/chat/chat_page.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/view_model/older_messages_pager.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/chat/chat_session_view_model.h"
#include "lib/chat/scroll_edge_tracker.h"
#include "lib/media/attachment_cache.h"
#include "lib/media/voice_playback_controller.h"
#include "lib/screens/chats/chat/chat_attachment_actions.h"
#include "lib/screens/chats/chat/chat_composer.h"
#include "lib/screens/chats/chat/composer_text_input.h"
#include "lib/screens/chats/chat/conversation_top_bar.h"
#include "lib/screens/chats/chat/floating_date_label.h"
#include "lib/screens/chats/chat/jump_loading_banner.h"
#include "lib/screens/chats/chat/jump_to_latest_button.h"
#include "lib/screens/chats/chat/mention_text_controller.h"
#include "lib/screens/chats/chat/message_actions.h"
#include "lib/screens/chats/chat/message_list_model.h"
#include "lib/screens/chats/chat/pinned_messages_bar.h"
#include "lib/screens/chats/chat/voice_recording_controller.h"
#include "lib/settings/wallpapers/views/chat_wallpaper_layer.h"
#include "lib/transport/repositories/chat_repository.h"
#include "lib/transport/stores/account_feature_store.h"

#include <QEvent>
#include <QLineEdit>
#include <QSet>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace quillo {
namespace {

// Gives null for a type that is not registered, which is why the page checks these services before
// each use.
template <typename T> std::shared_ptr<T> lookUpOptional()
{
    auto& locator = ServiceLocator::instance();
    if (!locator.isRegistered<T>())
        return nullptr;
    return locator.get<T>();
}

// Tells the page when its composer's editor gains or loses the focus.
class FocusWatcher : public QObject {
public:
    // onFocus is called without a check, so it must not be empty.
    FocusWatcher(std::function<void(bool)> onFocus, QObject* parent) : QObject(parent), onFocus_(std::move(onFocus)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            onFocus_(true);
        else if (event->type() == QEvent::FocusOut)
            onFocus_(false);
        // The base filter returns false, so the editor still receives its focus event; this object
        // just listens.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(bool)> onFocus_;
};

}  // namespace

// Overwrites what was set before: a service that is not registered becomes null here. The
// exception is newWallpaper, which keeps its earlier value in that case.
void ChatPageServices::fillFromLocator()
{
    if (ServiceLocator::instance().isRegistered<ConversationWallpaperController>())
        newWallpaper = [] { return ServiceLocator::instance().get<ConversationWallpaperController>(); };
    chatRepository = lookUpOptional<ChatRepository>();
    features = lookUpOptional<AccountFeatureStore>();
    voicePlayback = lookUpOptional<VoicePlaybackController>();
    attachmentCache = lookUpOptional<AttachmentCache>();
}

// Fills in just the sources still unset, so a caller can supply its own clock, lifecycle or
// frames. makeListStack() dereferences the clock and followLifecycle() connects to the lifecycle
// without a null check, so they rely on this having run.
ChatPageServices& ChatPageServices::withDefaults()
{
    if (!clock)
        clock = &appClock();
    if (!lifecycle)
        lifecycle = &appLifecycle();
    if (!frames)
        frames = appAnimationClock();
    return *this;
}

QString ChatPage::notSentText()
{
    return appTextsOf().pick("消息发送失败，点击发送重试。", "Message not sent. Tap send to try again.");
}

QString ChatPage::genericErrorText()
{
    return appTextsOf().pick("出错了，请重试。", "Something went wrong. Please try again.");
}

// Takes the services by value, completes them and moves them into the page. The text controller
// must not be null. No widgets are built here; that is left to the make methods, which need
// prefix_ for their object names.
ChatPage::ChatPage(ChatPageServices services, QString objectPrefix, QString logTag, ComposerTextController* text,
                   QWidget* parent)
    : QWidget(parent), pageServices_(std::move(services.withDefaults())), logTag_(std::move(logTag)),
      prefix_(std::move(objectPrefix)), composerText_(text)
{
    setObjectName(prefix_ + QStringLiteral("Screen"));
    // As a child of the page the controller is deleted with it; the composer merely borrows the
    // pointer.
    composerText_->setParent(this);
}

// Runs none of the tear-down steps further down; they are separate calls.
ChatPage::~ChatPage() = default;

void ChatPage::step(const QString& name)
{
    if (pageServices_.onStep)
        pageServices_.onStep(name);
}

// Starts the task without waiting for it; `what` names it beside the page's log tag. Nothing here
// ties the task to the page's lifetime, so a task that uses the page after a suspension has to
// check for itself, as sendText() does with alive_.
void ChatPage::startTask(QCoro::Task<void> task, const QString& what)
{
    startDetached(std::move(task), logTag_, what);
}

// ---------------------------------------------------------------- building

QVBoxLayout* ChatPage::makeColumn()
{
    // Has to run before makeTopBar() and makeBackdrop(), which both put their widget into this
    // column.
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    return column_;
}

void ChatPage::makeTopBar()
{
    // Starts with an empty config; rebuild() supplies the real one.
    topBar_ = new ConversationTopBar({}, this);
    topBar_->setObjectName(prefix_ + QStringLiteral("TopBar"));
    column_->addWidget(topBar_);
}

void ChatPage::makePinnedBar(QWidget* parent)
{
    pinnedBar_ = new PinnedMessagesBar({}, parent);
    pinnedBar_->setObjectName(prefix_ + QStringLiteral("PinnedBar"));
    // Hidden until rebuild() finds pinned messages and no search is open.
    pinnedBar_->hide();
}

// Builds the model, the list and what floats over it. The list is handed to the date label, and
// the date label is the one widget placed in the stacked layout.
QWidget* ChatPage::makeListStack(QWidget* parent, MessageRowFactory rows)
{
    listStack_ = new QWidget(parent);
    listStack_->setObjectName(prefix_ + QStringLiteral("ListStack"));
    auto* listLayout = new QStackedLayout(listStack_);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setStackingMode(QStackedLayout::StackAll);
    listModel_ = new MessageListModel(this);
    list_ = new MessageListView(listModel_, std::move(rows), pageServices_.frames);
    list_->setObjectName(prefix_ + QStringLiteral("List"));
    dateLabel_ = new FloatingDateLabel(list_, {}, *pageServices_.clock, pageServices_.frames, listStack_);
    dateLabel_->setObjectName(prefix_ + QStringLiteral("DateLabel"));
    listLayout->addWidget(dateLabel_);
    // A child of the stack but not in its layout, so placeFloating() has to give it its geometry.
    jumpBanner_ = new JumpLoadingBanner({}, pageServices_.frames, listStack_);
    jumpBanner_->setObjectName(prefix_ + QStringLiteral("JumpBanner"));
    return listStack_;
}

ChatComposer* ChatPage::makeComposer(QWidget* parent)
{
    ChatComposerConfig composerConfig;
    // The one field set at this point; the rest of the composer's config arrives with the first
    // rebuild().
    composerConfig.textController = composerText_;
    composer_ = new ChatComposer(std::move(composerConfig), parent);
    composer_->setObjectName(prefix_ + QStringLiteral("Composer"));
    return composer_;
}

// The button is a child of the page outside the column, so it can float over the list. It looks
// the scroller up when tapped, which lets it be made before makeScroller(), and makeScroller() in
// turn needs it to exist.
void ChatPage::makeJumpButton()
{
    jumpButton_ = new JumpToLatestButton(
        [this] {
            if (scroller_)
                startTask(scroller_->goToLatest(), QStringLiteral("goToLatest"));
        },
        pageServices_.frames, this);
    jumpButton_->setObjectName(prefix_ + QStringLiteral("JumpButton"));
    jumpButton_->raise();
}

void ChatPage::placeFloating()
{
    // Resize and show events may arrive before the parts are built.
    if (!jumpButton_ || !listStack_)
        return;
    // The button's parent is the page, so the stack's area is translated to page coordinates
    // first. QRect::right() is left + width - 1: for a 400 x 600 stack at (0, 56) and a 40 x 40
    // button, right() is 399 and bottom() 655, which puts the button at x = 399 - 40 - 20 = 339
    // and y = 655 - 40 - 8 = 607.
    const QRect area(listStack_->mapTo(this, QPoint(0, 0)), listStack_->size());
    const QSize box = jumpButton_->sizeHint();
    jumpButton_->setGeometry(area.right() - box.width() - 20, area.bottom() - box.height() - 8, box.width(),
                             box.height());
    if (jumpBanner_) {
        const int height = jumpBanner_->sizeHint().height();
        // The banner's parent is the stack itself, so these are stack coordinates: full width, 8
        // px below the top.
        jumpBanner_->setGeometry(0, 8, listStack_->width(), height);
        jumpBanner_->raise();
    }
    jumpButton_->raise();
}

void ChatPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeFloating();
}

void ChatPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    placeFloating();
}

// ---------------------------------------------------------------- start-up

void ChatPage::followFeatures()
{
    if (!pageServices_.features)
        return;
    // Connected before the load starts, so a change signalled during loading is not missed.
    connections_ << connect(pageServices_.features.get(), &AccountFeatureStore::changed, this, [this] {
        if (!tornDown_)
            rebuild();
    });
    startTask(pageServices_.features->ensureLoaded(), QStringLiteral("features"));
}

// Wraps body_ in the wallpaper layer. The layer is made even without a wallpaper controller,
// because rebuild() sets its base colour unconditionally. The column, body_ and the jump button
// must exist by now.
void ChatPage::makeBackdrop()
{
    if (pageServices_.newWallpaper)
        wallpaper_ = pageServices_.newWallpaper();
    std::optional<QString> source;
    std::shared_ptr<ChatWallpaperCache> cache;
    if (wallpaper_) {
        connections_ << connect(wallpaper_.get(), &ConversationWallpaperController::changed, this, [this] {
            if (!tornDown_)
                rebuild();
        });
        source = wallpaper_->effectiveWallpaperUrl();
        cache = wallpaper_->cache();
    }
    backdrop_ = new ChatWallpaperLayer(source, cache, palette().color(QPalette::Window), body_, this);
    backdrop_->setObjectName(prefix_ + QStringLiteral("Backdrop"));
    // Index 2 is the third place, so two items must already be in the column. The stretch of 1
    // lets the layer take the spare height.
    column_->insertWidget(2, backdrop_, 1);
    // A newly created sibling lies on top, so the button is lifted above the backdrop again.
    jumpButton_->raise();
}

void ChatPage::bindWallpaperTo(const QString& conversationId, const std::optional<QString>& wallpaperId,
                               const std::optional<QString>& wallpaperUrl, WallpaperLoader loader)
{
    // Binding happens once per conversation: another call with the same id does nothing, even when
    // it brings a different wallpaper.
    if (conversationId.isEmpty() || conversationId == boundWallpaperConversation_)
        return;
    // Remembered even when there is no controller yet. makeBackdrop() therefore has to come first,
    // or a later call with the same id would return above without binding.
    boundWallpaperConversation_ = conversationId;
    if (!wallpaper_)
        return;
    // Stays empty when neither value is known, so that "nothing known" is not passed on as an
    // entry with blank fields.
    std::optional<ChatWallpaperEntry> seed;
    if (wallpaperId || wallpaperUrl) {
        ChatWallpaperEntry entry;
        entry.wallpaperId = wallpaperId;
        entry.wallpaperUrl = wallpaperUrl;
        seed = entry;
    }
    wallpaper_->bindConversation(conversationId, seed, std::move(loader));
}

// Completes the host and creates the search. The view model, the field clearing, the scrolling and
// the log tag are overwritten here, while a rebuild function given by the caller is kept. session_
// is copied, so it must be set beforehand.
void ChatPage::makeSearch(ChatSearchRules rules, ChatSearchHost host)
{
    host.viewModel = session_;
    if (!host.rebuild) {
        host.rebuild = [this] {
            if (!tornDown_)
                rebuild();
        };
    }
    host.clearField = [this] {
        if (QLineEdit* field = topBar_->searchEdit()) {
            // clear() emits textChanged; with signals blocked, this clearing is not reported as if
            // the user had typed.
            const QSignalBlocker quiet(field);
            field->clear();
        }
    };
    host.scrollToMessage = [this](QString messageId) -> QCoro::Task<bool> {
        if (scroller_)
            return scroller_->scrollToMessage(std::move(messageId));
        // Without a scroller the answer is a task that yields false. The lambda captures nothing,
        // so the coroutine does not depend on the closure object, which is gone after this
        // statement.
        return []() -> QCoro::Task<bool> { co_return false; }();
    };
    host.logTag = logTag_;
    search_ = new ChatSearch(std::move(host), rules, this);
}

// Fills in the page's own parts over whatever the caller's config held in those fields. Needs the
// list, the session and the jump button.
void ChatPage::makeScroller(ChatScrollerConfig config)
{
    config.list = list_;
    config.viewModel = session_;
    config.metrics = pageServices_.metrics;
    config.frames = pageServices_.frames;
    config.clock = pageServices_.clock;
    config.isSearching = [this] { return searching(); };
    config.rebuild = [this] {
        if (!tornDown_)
            rebuild();
    };
    scroller_ = new ChatScroller(std::move(config), this);
    jumpButton_->follow(scroller_->tracker());
    // The pager's state feeds the list's inputs and the jump banner, so its changes rebuild the
    // page. disposeControllers() cuts this connection.
    connections_ << connect(scroller_->pager(), &ViewModelBase::changed, this, [this] {
        if (!tornDown_)
            rebuild();
    });
}

void ChatPage::watchComposerFocus()
{
    focusWatcher_ = new FocusWatcher([this](bool focused) { onComposerFocusChanged(focused); }, this);
    // The filter sits on the inner editor because that is the widget that receives the focus
    // events, not the input around it.
    composer_->textInput()->editor()->installEventFilter(focusWatcher_);
}

void ChatPage::followLifecycle()
{
    connections_ << connect(pageServices_.lifecycle, &AppLifecycleSource::stateChanged, this,
                            &ChatPage::onLifecycleChanged);
}

void ChatPage::fillAttachmentHost(ChatAttachmentHost& host)
{
    host.page = this;
    // Shares sending_ with sendText(), so an attachment upload and a text message show through the
    // same flag.
    host.setSending = [this](bool sending) {
        sending_ = sending;
        rebuild();
    };
    host.closeMenu = [this] {
        if (attachmentsOpen_) {
            attachmentsOpen_ = false;
            rebuild();
        }
    };
}

// ---------------------------------------------------------------- tear-down

void ChatPage::beginTearDown()
{
    // Two flags for two kinds of late caller: tornDown_ is read by callbacks while the page object
    // still exists, whereas *alive_ lives in shared memory that a suspended sendText() can read
    // after the page itself is gone.
    tornDown_ = true;
    *alive_ = false;
}

void ChatPage::cancelPrefetches()
{
    if (pageServices_.attachmentCache)
        pageServices_.attachmentCache->cancelPrefetches();
}

void ChatPage::stopPlayback()
{
    // Detached, so tear-down does not wait for the player to stop.
    if (pageServices_.voicePlayback)
        startDetached(pageServices_.voicePlayback->stop(), logTag_, QStringLiteral("stop"));
}

void ChatPage::disposeWallpaper()
{
    if (!wallpaper_)
        return;
    // Disconnected first, so that a change signalled by dispose() does not come back here. The
    // pointer stays set afterwards, so a non-null wallpaper_ does not mean a usable one.
    disconnect(wallpaper_.get(), nullptr, this, nullptr);
    wallpaper_->dispose();
}

void ChatPage::disposeViewModel()
{
    if (!session_)
        return;
    // Same order as for the wallpaper. session_ also stays set, and it is tornDown_ that keeps
    // rebuild() from reading a disposed session.
    disconnect(session_.get(), nullptr, this, nullptr);
    session_->dispose();
}

void ChatPage::disposeControllers()
{
    if (attachmentActions_)
        attachmentActions_->dispose();
    if (scroller_) {
        disconnect(scroller_->pager(), nullptr, this, nullptr);
        scroller_->dispose();
    }
    if (composer_) {
        // A default config has no text controller and no callbacks, so the composer lets go of the
        // controller and no longer calls into the page.
        ChatComposerConfig detached;
        composer_->setConfig(std::move(detached));
    }
}

void ChatPage::disconnectAll()
{
    // Some of these may already have been cut by the dispose steps; disconnecting such a handle
    // again merely returns false.
    for (const QMetaObject::Connection& connection : std::as_const(connections_))
        QObject::disconnect(connection);
    connections_.clear();
}

// ---------------------------------------------------------------- the page's behaviour

QString ChatPage::messageKeyFor(const QString& messageId)
{
    // Remembers a key per message. The key equals the id for now: the first request for "m1"
    // stores and returns "m1", later ones find it.
    auto found = messageKeys_.constFind(messageId);
    if (found != messageKeys_.constEnd())
        return *found;
    // The list lays an entry out under its message id.
    messageKeys_.insert(messageId, messageId);
    return messageId;
}

// Drops the keys of messages that are no longer shown. With keys for a, b and c and b, c and d
// shown, b and c remain; d gets its key when messageKeyFor() is asked for it.
void ChatPage::forgetHiddenKeys(const QList<ChatMessage>& shown)
{
    QSet<QString> ids;
    for (const ChatMessage& message : shown)
        ids.insert(message->id);
    // The iterator advances in the body because erase() already returns the next position; a step
    // in the loop header would skip an entry.
    for (auto it = messageKeys_.begin(); it != messageKeys_.end();) {
        if (ids.contains(it.key()))
            ++it;
        else
            it = messageKeys_.erase(it);
    }
}

void ChatPage::focusComposer()
{
    if (composer_ && composer_->textInput())
        composer_->textInput()->editor()->setFocus(Qt::OtherFocusReason);
}

// The message and its sender belong together: cancelReply() and a successful sendText() clear
// both. The focus follows the rebuild, when the composer already has the reply in its config.
void ChatPage::setReply(const ChatMessage& message, std::optional<QString> senderId)
{
    replyTo_ = message;
    replySenderId_ = std::move(senderId);
    rebuild();
    focusComposer();
}

void ChatPage::cancelReply()
{
    replyTo_.reset();
    replySenderId_.reset();
    rebuild();
}

void ChatPage::toggleEmoji()
{
    if (!mayOpenEmoji())
        return;
    // Focus is dropped just when the panel is about to open, not when it closes.
    if (!emojiOpen_)
        composer_->textInput()->editor()->clearFocus();
    emojiOpen_ = !emojiOpen_;
    // The two panels exclude each other. With attachments open, a tap on emoji sets emojiOpen_ to
    // true and attachmentsOpen_ to false, and a single rebuild shows both changes.
    attachmentsOpen_ = false;
    rebuild();
}

void ChatPage::toggleAttachments()
{
    if (!mayOpenAttachments())
        return;
    if (!attachmentsOpen_)
        composer_->textInput()->editor()->clearFocus();
    attachmentsOpen_ = !attachmentsOpen_;
    emojiOpen_ = false;
    rebuild();
}

void ChatPage::closePanels()
{
    // Runs on each tap in the field, so it avoids a rebuild when there is nothing to close.
    if (!emojiOpen_ && !attachmentsOpen_)
        return;
    emojiOpen_ = false;
    attachmentsOpen_ = false;
    rebuild();
}

void ChatPage::openMessageOptions(const ChatMessage& message, const QString& rowKey)
{
    if (!tornDown_ && messageActions_)
        messageActions_->openMessageOptions(message, rowKey);
}

// Brings the newest message into view when the field gains the focus, but leaves the list alone in
// history mode or when its offset is beyond kFollowDistance, so a reader further up keeps their
// place. An offset equal to the limit still follows.
void ChatPage::followOnComposerFocus(bool focused)
{
    if (!focused || tornDown_ || !scroller_ || scroller_->tracker()->historyMode())
        return;
    if (list_->isVisible() && scroller_->offset() <= ChatScroller::kFollowDistance)
        scroller_->scrollToLatest();
}

void ChatPage::onLifecycleChanged(AppLifecycleState state)
{
    if (tornDown_)
        return;
    if (state == AppLifecycleState::Resumed) {
        onResumed();
        if (wallpaper_)
            startTask(wallpaper_->reload(), QStringLiteral("reloadWallpaper"));
        return;
    }
    // Any state other than Resumed ends up here: a recording is cancelled and playback stopped.
    // Two such states in a row request both twice.
    if (recording_)
        startTask(recording_->cancelVoiceRecording(), QStringLiteral("cancelRecording"));
    if (pageServices_.voicePlayback)
        startTask(pageServices_.voicePlayback->stop(), QStringLiteral("stopPlayback"));
}

void ChatPage::scrollToMessageLater(const QString& messageId)
{
    if (!scroller_)
        return;
    // The pointer and the id are parameters, not captures, because parameters are copied into the
    // coroutine's frame while the closure object ends with this statement. The QPointer turns null
    // if the scroller is deleted before the body runs.
    startTask(
        [](QPointer<ChatScroller> s, QString id) -> QCoro::Task<void> {
            if (s)
                co_await s->scrollToMessage(id);
        }(scroller_, messageId),
        QStringLiteral("scrollToMessage"));
}

void ChatPage::openPinnedLater(const QString& messageId, const QString& what)
{
    if (!scroller_)
        return;
    startTask(
        [](QPointer<ChatScroller> s, QString id) -> QCoro::Task<void> {
            if (s)
                co_await s->openPinnedMessage(id);
        }(scroller_, messageId),
        what);
}

// ---------------------------------------------------------------- send

QCoro::Task<void> ChatPage::sendText(std::function<QCoro::Task<bool>()> send)
{
    // Copied into the coroutine's frame, so the flag and the session stay valid across the wait
    // even if the page does not.
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<ChatSessionViewModel> viewModel = session_;
    sending_ = true;
    rebuild();
    bool sent = false;
    try {
        // send() is called inside the try as well, so an exception thrown before it returns a task
        // also counts as a failed send.
        auto sendingText = send();
        sent = co_await std::move(sendingText);
    } catch (...) {
        // A send that threw is one that did not go out.
        debugLog(QStringLiteral("[%1] send failed: %2").arg(logTag_, describeError(std::current_exception())));
        sent = false;
    }
    // The page was torn down during the wait, so the result is neither shown nor applied.
    if (!*alive)
        co_return;
    sending_ = false;
    if (sent) {
        // The text and the reply are cleared on success alone. After a failure both stay in place,
        // so that tapping send again repeats the same message.
        composerText_->setValue(ComposerValue::withCaret(QString(), 0));
        replyTo_.reset();
        replySenderId_.reset();
        if (scroller_)
            scroller_->scrollToLatest();
    } else {
        ErrorMessageOptions options;
        options.genericFallback = genericErrorText();
        const std::optional<QString> message = errorMessageOf(viewModel->lastError(), notSentText(), options);
        // errorMessageOf() may give nothing, and then the failure shows no toast.
        if (message)
            showToast(*message);
    }
    rebuild();
}

// ---------------------------------------------------------------- rebuild

void ChatPage::rebuild()
{
    // Also a no-op until session_ is set. From then on the top bar, backdrop, pinned bar, list,
    // jump controls and composer must exist, since they are used below without checks.
    if (tornDown_ || !session_)
        return;
    // Search mode shows the results alone: no banner, pinned bar or jump controls.
    const bool isSearching = searching();

    ConversationTopBarConfig bar;
    bar.isSearching = isSearching;
    bar.searchBusy = session_->searching();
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
    // Called after the shared fields are set, so what it writes takes precedence.
    fillTopBar(bar);
    topBar_->setConfig(std::move(bar));
    rebuildBanners(isSearching);

    if (wallpaper_)
        backdrop_->setImageSource(wallpaper_->effectiveWallpaperUrl());
    backdrop_->setBaseColor(palette().color(QPalette::Window));

    PinnedMessagesBarConfig pinned;
    pinned.messages = session_->pinnedMessages();
    pinned.onTap = [this](const ChatMessage& message) { openPinnedLater(message->id, QStringLiteral("openPinned")); };
    // When unpinning is not allowed the callback stays empty.
    if (mayUnpin()) {
        pinned.onUnpin = [this](const ChatMessage& message) {
            if (messageActions_)
                startTask(messageActions_->togglePin(message), QStringLiteral("unpin"));
        };
    }
    // Read before the config is moved away in the next statement.
    const bool hasPinned = !pinned.messages.isEmpty();
    pinnedBar_->setConfig(std::move(pinned));
    pinnedBar_->setVisible(hasPinned && !isSearching);

    MessageListInputs inputs;
    inputs.messages = listMessages(isSearching);
    inputs.listLoading = session_->loading();
    inputs.loadingOlder = session_->loadingOlder();
    inputs.loadingNewer = session_->loadingNewer();
    if (scroller_) {
        inputs.pager = scroller_->pager();
        inputs.onLoadOlder = [this] {
            if (scroller_)
                startTask(scroller_->loadOlderPage(), QStringLiteral("loadOlder"));
        };
        inputs.highlightedId = scroller_->highlightedMessageId();
        inputs.highlightAmber = scroller_->bannerJump();
        inputs.scrollAnimating = scroller_->programmaticScroll();
        // Holds the scroller weakly: if it is gone when a quote is tapped, the caller gets a task
        // that finishes at once.
        inputs.onOpenQuoted = [s = QPointer<ChatScroller>(scroller_)](ChatMessage message) -> QCoro::Task<void> {
            if (s)
                return s->openQuotedMessage(std::move(message));
            return []() -> QCoro::Task<void> { co_return; }();
        };
    }
    inputs.onOptions = [this](const ChatMessage& message, const QString& key) { openMessageOptions(message, key); };
    inputs.onShowReactions = [this](const ChatMessage& message, std::optional<QString> emoji) {
        if (messageActions_)
            startTask(messageActions_->showReactions(message, std::move(emoji)), QStringLiteral("showReactions"));
    };
    if (attachmentActions_) {
        // The upload callbacks share this weak pointer, so a tap after the actions object has been
        // deleted does nothing.
        const QPointer<ChatAttachmentActions> uploads = attachmentActions_;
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
    // Called before the search block, so in search mode the fields set there win over what this
    // call wrote.
    fillListInputs(inputs);
    if (isSearching) {
        // The results in place of the window, with the search's own states
        // and no footer; a tapped result is opened.
        inputs.isSearching = true;
        inputs.listLoading = session_->searching();
        inputs.searchFailed = session_->searchFailed();
        inputs.searchError = session_->searchError();
        inputs.loadingOlder = false;
        // The flag for newer messages doubles as the sign that more search results are loading.
        inputs.loadingNewer = session_->loadingMoreSearchResults();
        inputs.pager = nullptr;
        inputs.onLoadOlder = nullptr;
        inputs.searchText = session_->searchQuery();
        inputs.onOpenHit = [this](const ChatMessage& result) {
            if (search_)
                startTask(search_->openSearchResult(result), QStringLiteral("openSearchResult"));
        };
    }
    FloatingDateLabelConfig date;
    // Has the last word on the inputs, search mode included. If it sets readsListModel, the label
    // is not given a message list of its own below.
    finishListInputs(inputs, isSearching, date);
    if (!date.readsListModel)
        date.messages = inputs.messages;
    // Worked out before inputs is moved into the model. With 30 messages present but listLoading
    // still true, for instance, the label stays disabled.
    date.enabled = !isSearching && !inputs.listLoading && !inputs.searchFailed && !inputs.messages.isEmpty();
    listModel_->setInputs(std::move(inputs));
    dateLabel_->setConfig(std::move(date));

    JumpLoadingBannerConfig jump;
    // A jump still loading while search is open shows no banner.
    jump.jumpLoading = scroller_ && scroller_->pager()->jumpLoading() && !isSearching;
    jump.onCancelJump = [this] {
        if (scroller_)
            scroller_->cancelJump();
    };
    jumpBanner_->setConfig(std::move(jump));

    // Starts from defaults on each rebuild, so a field that is not set again falls back, for
    // example an editing message to none.
    ChatComposerConfig composer;
    composer.textController = composerText_;
    composer.emojiOpen = emojiOpen_;
    composer.onToggleEmoji = [this] { toggleEmoji(); };
    // Changes the shared text controller directly, at its current selection, instead of passing
    // the text through the config.
    composer.onEmojiPicked = [this](const QString& emoji) { insertTextAtSelection(*composerText_, emoji); };
    composer.attachmentsOpen = attachmentsOpen_;
    composer.onToggleAttachments = [this] { toggleAttachments(); };
    composer.onAttachmentEntry = [this](AttachmentMenuItem entry) {
        if (attachmentActions_)
            startTask(attachmentActions_->onAttachmentEntry(entry), QStringLiteral("attachmentEntry"));
    };
    composer.onInputTap = [this] { closePanels(); };
    composer.onTextChanged = [this](const QString& text) {
        if (session_)
            session_->onComposerTextChanged(text);
    };
    composer.replyTo = replyTo_;
    composer.onCancelReply = [this] { cancelReply(); };
    composer.onRemoveStaged = [this] {
        if (session_)
            session_->clearStagedAttachment();
    };
    if (recording_)
        composer.hold = recording_->holdActions();
    // onSend, the edited message and the staged file are not set above, so they come from this
    // call or stay at their defaults.
    fillComposer(composer);
    composer_->setConfig(std::move(composer));
    afterComposer();
    placeFloating();
    jumpButton_->setVisible(jumpButtonShown(isSearching));
}

}  // namespace quillo
