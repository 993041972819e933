/*
 * Runs what the user starts from a direct chat's top bar, stranger banner and blocked composer:
 * the info page, calls, friend requests and unblocking. Each operation is a coroutine that checks
 * its preconditions, awaits a page, a dialog or the view model, and then confirms that this object
 * and the page still exist before it touches them. The `alive_` flag is shared with the running
 * coroutines for that check, and `callOpening_` keeps a second call from starting while one is
 * being opened.
 */
#include "lib/screens/chats/chat/direct_chat_peer_actions.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/permissions/permission_service.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/calls/views/microphone_permission_dialog.h"
#include "lib/chat/chat_detail_view_model.h"
#include "lib/contacts/direct_chat_info_args.h"
#include "lib/models/chat_session_records.h"

namespace quillo {
namespace {

const QString kTag = QStringLiteral("[DirectChatPeerActions]");

// The remove-friend action of an opener that gave none.
QCoro::Task<bool> noFriendRemoval(DirectConversation)
{
    co_return false;
}

void toastOn(const QWidget* page, const QString& text)
{
    ToastOptions options;
    options.context = page;
    showToast(text, options);
}

}  // namespace

DirectChatPeerActions::DirectChatPeerActions(std::shared_ptr<ChatDetailViewModel> viewModel,
                                             std::shared_ptr<ConversationWallpaperController> wallpaper,
                                             DirectChatPeerHost host, std::shared_ptr<PermissionService> permissions,
                                             QObject* parent)
    : QObject(parent), viewModel_(std::move(viewModel)), wallpaper_(std::move(wallpaper)), host_(std::move(host)),
      permissions_(std::move(permissions))
{
    // A service passed in wins over the locator's. If neither exists the pointer stays null, which
    // startVoiceCall treats as microphone not granted.
    auto& locator = ServiceLocator::instance();
    if (!permissions_ && locator.isRegistered<PermissionService>())
        permissions_ = locator.get<PermissionService>();
}

DirectChatPeerActions::~DirectChatPeerActions()
{
    *alive_ = false;
}

bool DirectChatPeerActions::mounted() const
{
    // The guarded pointer turns null when the page widget is destroyed, so this needs no signal
    // from the page.
    return !host_.page.isNull();
}

DirectConversation DirectChatPeerActions::currentTarget() const
{
    if (viewModel_ && viewModel_->target())
        return *viewModel_->target();
    return host_.screenTarget;
}

QCoro::Task<void> DirectChatPeerActions::onMenuAction()
{
    if (!viewModel_ || !viewModel_->hasConversation())
        co_return;
    // The coroutine keeps its own share of the flag, since after the await `this` may be gone and
    // `alive_` could not be read.
    const std::shared_ptr<bool> alive = alive_;
    DirectChatInfoArgs args;
    args.conversation = currentTarget();
    args.wallpaper = wallpaper_;
    args.allowChatBackground = !viewModel_->isBlocked();
    args.onPinFailed = host_.onTogglePin;
    const std::weak_ptr<bool> stillHere = alive_;
    // Locking alone does not prove that this object lives: a suspended coroutine may still hold
    // the flag after the destructor has set it to false, so the value is tested too.
    args.onHistoryCleared = [this, stillHere] {
        if (const auto alive = stillHere.lock(); alive && *alive)
            onHistoryCleared();
    };
    args.onDeleteFriend = host_.onDeleteFriend;
    if (!args.onDeleteFriend)
        args.onDeleteFriend = &noFriendRemoval;
    const QString route = QString::fromLatin1(kInfoRoute);
    const QVariant extra = QVariant::fromValue(args);
    auto pushing = pushRoute(route, extra);
    const QVariant answer = co_await std::move(pushing);
    // The flag must be tested first, because mounted() reads a member of this object.
    if (!*alive || !mounted())
        co_return;
    handleInfoAnswer(answer);
}

void DirectChatPeerActions::handleInfoAnswer(const QVariant& answer)
{
    // Anything but a string is ignored, including the invalid value of a page closed without an
    // answer.
    if (answer.metaType().id() != QMetaType::QString)
        return;
    const QString text = answer.toString();
    if (text.isEmpty())
        return;
    if (text == QLatin1String(kInfoAnswerDeleteFriend)) {
        closePage(QVariant());
    } else if (text == QLatin1String(kInfoAnswerClearHistory)) {
        closePage(QVariant(text));
    } else if (text == QLatin1String(kInfoAnswerSearch)) {
        if (host_.openSearch)
            host_.openSearch();
    } else if (host_.scrollToMessage) {
        // The fixed words were compared first, so what remains is taken as an id: "m42" scrolls to
        // message "m42".
        host_.scrollToMessage(text);
    }
}

void DirectChatPeerActions::onHistoryCleared()
{
    if (viewModel_)
        viewModel_->clearLocalMessages();
}

void DirectChatPeerActions::closePage(const QVariant& result)
{
    if (host_.closePage) {
        host_.closePage(result);
        return;
    }
    if (!mounted())
        return;
    AppRouter* router = AppRouter::of(host_.page.data());
    if (!router || !router->canPop())
        return;
    // The router pops whatever is on top, so it is asked only if that is this page or a widget
    // that contains it; otherwise another page would close in its place.
    QWidget* top = router->topPage();
    if (top && (top == host_.page.data() || top->isAncestorOf(host_.page.data())))
        router->pop(result);
}

bool DirectChatPeerActions::canStartCall() const
{
    // While a call is being opened the answer is no, which makes a second press of either call
    // button do nothing.
    if (callOpening_ || !viewModel_ || !viewModel_->hasConversation())
        return false;
    return !currentTarget()->peer->deleted;
}

void DirectChatPeerActions::setCallOpening(bool opening)
{
    // Without a change the host is not told, so the top bar is not rebuilt for nothing.
    if (callOpening_ == opening)
        return;
    callOpening_ = opening;
    if (host_.onCallOpeningChanged)
        host_.onCallOpeningChanged();
}

QCoro::Task<void> DirectChatPeerActions::pushCall(QString callType)
{
    CallStartArgs args;
    args.peer = currentTarget()->peer;
    args.conversationId = viewModel_->effectiveConversationId();
    args.callType = callType;
    const QString route = QString::fromLatin1(kCallRoute);
    const QVariant extra = QVariant::fromValue(args);
    // A failure to open the page ends here in the log. The callers therefore get control back and
    // can lower `callOpening_`; an exception passing through would leave the call buttons blocked.
    try {
        auto pushing = pushRoute(route, extra);
        co_await std::move(pushing);
    } catch (...) {
        debugLog(kTag + QStringLiteral(" Call page failed: ") + describeError(std::current_exception()));
    }
}

QCoro::Task<void> DirectChatPeerActions::startVideoCall()
{
    if (!canStartCall())
        co_return;
    if (guardAlreadyOnCall(host_.page.data()))
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    setCallOpening(true);
    const QString callType = QStringLiteral("VIDEO");
    auto calling = pushCall(callType);
    co_await std::move(calling);
    if (*alive)
        setCallOpening(false);
}

QCoro::Task<void> DirectChatPeerActions::startVoiceCall()
{
    if (!canStartCall())
        co_return;
    if (guardAlreadyOnCall(host_.page.data()))
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<PermissionService> permissions = permissions_;
    // Raised before the permission question, not just before the push, so that a second press
    // while the system is asking is refused by canStartCall.
    setCallOpening(true);
    bool granted = false;
    if (permissions) {
        auto asking = permissions->ensureMicrophonePermission();
        granted = co_await std::move(asking);
    }
    // Nothing of this object may be touched from here on once it is gone, not even to lower the
    // flag.
    if (!*alive)
        co_return;
    if (granted) {
        // The guard again: a call may have started while the system asked.
        if (mounted() && !guardAlreadyOnCall(host_.page.data())) {
            const QString callType = QStringLiteral("AUDIO");
            auto calling = pushCall(callType);
            co_await std::move(calling);
        }
    } else if (mounted()) {
        // Reached when the microphone was refused or there is no permission service; in the second
        // case the dialog still shows, but there are no settings to open.
        const QPointer<QWidget> page = host_.page;
        auto asking = showMicrophonePermissionDialog(page.data());
        const bool openSettings = co_await std::move(asking);
        if (openSettings && permissions) {
            auto opening = permissions->openSystemAppSettings();
            co_await std::move(opening);
        }
    }
    // Lowered on every path that gets here, also when the page has gone or another call has
    // started in the meantime.
    if (*alive)
        setCallOpening(false);
}

QCoro::Task<void> DirectChatPeerActions::addFriend()
{
    if (!viewModel_ || viewModel_->sendingFriendRequest())
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    // The local share keeps the view model valid through the await and for reading lastError()
    // afterwards.
    const std::shared_ptr<ChatDetailViewModel> viewModel = viewModel_;
    auto sending = viewModel->sendFriendRequest();
    const bool sent = co_await std::move(sending);
    if (!*alive || !mounted())
        co_return;
    const AppLocalizations texts = appTextsOf(host_.page.data());
    if (sent) {
        toastOn(host_.page.data(), texts.pick("好友请求已发送", "Friend request sent"));
        co_return;
    }
    const QString fallback =
        texts.pick("好友请求发送失败，请重试。", "Could not send friend request. Please try again.");
    // None: the transport has shown this error in a dialog already.
    if (const std::optional<QString> text = errorMessageOf(viewModel->lastError(), fallback))
        toastOn(host_.page.data(), *text);
}

QCoro::Task<bool> DirectChatPeerActions::unblockPeer()
{
    if (!viewModel_ || viewModel_->unblockingPeer())
        co_return false;
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<ChatDetailViewModel> viewModel = viewModel_;
    auto unblocking = viewModel->unblockPeer();
    const bool unblocked = co_await std::move(unblocking);
    // The caller gets the true outcome even if the page has closed meanwhile. Only a failure on a
    // page that is still there goes on to the toast; a success needs none here.
    if (!*alive || !mounted() || unblocked)
        co_return unblocked;
    const AppLocalizations texts = appTextsOf(host_.page.data());
    const QString fallback = texts.pick("出错了，请重试。", "Something went wrong. Please try again.");
    if (const std::optional<QString> text = errorMessageOf(viewModel->lastError(), fallback))
        toastOn(host_.page.data(), *text);
    co_return false;
}

}  // namespace quillo
