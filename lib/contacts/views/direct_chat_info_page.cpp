/*
 * Builds the info page of a one-to-one chat and runs the actions behind its rows. The view model
 * and the optional wallpaper controller hold the state; when either reports a change, rebuild()
 * throws the content away and lays it out again from their current values. Taps start coroutines
 * through run(), which ask, save or push another page and then report back by a toast, a callback
 * or close(). Those coroutines can outlast the page, so the ones that touch it after a wait keep
 * their own copy of alive_ and look at it first. Whoever pushed the page gets its outcome as the
 * answer of the pop.
 */
#include "lib/contacts/views/direct_chat_info_page.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/permissions/permission_service.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/app/widgets/components/verified_badge.h"
#include "lib/app/widgets/mute_duration_sheet.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/calls/views/microphone_permission_dialog.h"
#include "lib/contacts/direct_chat_info_view_model.h"
#include "lib/contacts/friend_remark_store.h"
#include "lib/contacts/remark_name_view_model.h"
#include "lib/contacts/views/info_icons.h"
#include "lib/contacts/views/info_views.h"
#include "lib/contacts/views/report_actions.h"
#include "lib/models/chat_session_records.h"
#include "lib/settings/wallpapers/conversation_wallpaper_controller.h"
#include "lib/settings/wallpapers/views/chat_background_list.h"
#include "lib/transport/repositories/contact_repositories.h"
#include "lib/transport/repositories/conversation_repository.h"
#include "lib/transport/socket/socket_service.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("DirectChatInfoPage");
constexpr int kBlockSpacing = 14;

template <typename T> std::shared_ptr<T> located()
{
    // An unregistered service gives null instead of a failed lookup, so users of the result must
    // allow for null. Without a PermissionService, for example, startVoiceCall() treats the
    // microphone as not granted and shows its dialog.
    ServiceLocator& locator = ServiceLocator::instance();
    if (!locator.isRegistered<T>())
        return nullptr;
    return locator.get<T>();
}

QColor deleteFriendColor(const QWidget* widget)
{
    return isDarkTheme(widget) ? QColor(0xFF, 0x6B, 0x6B) : QColor(0xFA, 0x51, 0x51);
}

QString fallbackError(const AppLocalizations& texts)
{
    return texts.pick("出错了，请重试。", "Something went wrong. Please try again.");
}

// Pages the page opens without waiting for their answer.
QCoro::Task<void> openRoute(AppRouter* router, QString location, QVariant extra)
{
    // The location and the extra value are parameters by value, so the coroutine keeps its own
    // copies while it waits, long after the tap that passed temporaries has returned.
    auto pushing = router->push(location, extra);
    co_await std::move(pushing);
}

}  // namespace

// The order matters: the view model and bodyLayout_ must exist before the first rebuild(), which
// reads one and fills the other. The change signals are connected before the loads start, so that
// no change made by a load is missed.
DirectChatInfoPage::DirectChatInfoPage(DirectChatInfoArgs args, QWidget* parent)
    : QWidget(parent), args_(std::move(args))
{
    setObjectName(QStringLiteral("directChatInfoPage"));
    DirectChatInfoServices services;
    services.conversations = located<ConversationRepository>();
    services.remarks = located<FriendRemarkStore>();
    services.friends = located<FriendsRepository>();
    services.socket = located<SocketService>();
    services.users = located<UsersRepository>();
    // May stay null; startVoiceCall() tests it before each use.
    permissions_ = located<PermissionService>();
    viewModel_ = DirectChatInfoViewModel::create(args_.conversation, services);

    const AppLocalizations texts = appTextsOf(this);
    const InfoPageFrame frame =
        buildInfoPageFrame(this, texts.pick("用户资料", "User profile"), QStringLiteral("directChatInfoScroll"));
    bodyLayout_ = frame.panel;
    back_ = frame.back;

    // Shows what the conversation passed in already tells, without waiting for load(); later
    // changes come in through the signal below.
    rebuild();
    connect(viewModel_.get(), &ViewModelBase::changed, this, [this] { rebuild(); });
    if (args_.wallpaper) {
        connect(args_.wallpaper.get(), &ConversationWallpaperController::changed, this, [this] {
            // Needed besides the call on opening: while an organization background is set, that
            // call returns early. Once a notification finds it gone, a library that is still idle
            // is loaded here.
            loadWallpaperLibrary(false);
            rebuild();
        });
    }
    run(viewModel_->load(), "load");
    loadWallpaperLibrary(true);
}

DirectChatInfoPage::~DirectChatInfoPage()
{
    *alive_ = false;
    // Waiting coroutines may still share the view model, so it can outlive the page; it is
    // disposed here by hand and not left to the last reference. The flag is cleared first, so a
    // coroutine that resumes from now on leaves the page alone.
    viewModel_->dispose();
}

QString DirectChatInfoPage::handleOf(const UserSummary& peer)
{
    // The name is picked in steps: the preferred name, then the remark in its place if there is
    // one, then the profile name if the result is empty. It is a display form and not an id: two
    // peers may well get the same handle.
    QString name = peer.preferredName();
    if (const std::optional<QString> remark = userRemarkOrNull(peer))
        name = *remark;
    if (name.isEmpty())
        name = userProfileName(peer);
    // Static, so the pattern is compiled once and not at each rebuild.
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    // All whitespace goes, also inside the name: the remark "Anna  Lee" becomes "annalee", which
    // the header shows as "@annalee".
    return name.toLower().remove(whitespace);
}

void DirectChatInfoPage::loadWallpaperLibrary(bool onOpen)
{
    const std::shared_ptr<ConversationWallpaperController>& wallpaper = args_.wallpaper;
    // The library is of use only where the user may choose a background, so a page without that
    // entry, without a controller or under an organization background never asks for it.
    if (!args_.allowChatBackground || !wallpaper || wallpaper->hasOrganizationBackground())
        return;
    // On later notifications only a library never asked for is loaded: a
    // failed load notifies too, and asking again there would never stop.
    const ChatWallpaperLibraryStatus status = wallpaper->libraryStatus();
    // These two states stop the call on opening as well, so a change reported during a running
    // load does not start a second one.
    if (status == ChatWallpaperLibraryStatus::ready || status == ChatWallpaperLibraryStatus::loading)
        return;
    if (!onOpen && status != ChatWallpaperLibraryStatus::idle)
        return;
    // Reached with an idle library from either caller, and with one left by a failed load only on
    // opening: opening the page again is what retries.
    run(wallpaper->loadLibrary(false), "loadLibrary");
}

void DirectChatInfoPage::run(QCoro::Task<void> task, const char* what)
{
    // A slot cannot wait for a coroutine, so the task is moved into a detached one here. The text
    // in what tells the page's tasks apart.
    startDetached(std::move(task), kTag, QString::fromLatin1(what));
}

// Builds the whole content anew instead of updating single widgets. The member pointers to rows
// and labels are set again in each pass, and those of optional rows go back to null first, so a
// widget pointer must not be kept across a call or a wait that may rebuild.
void DirectChatInfoPage::rebuild()
{
    if (content_) {
        // Hiding takes the old content out of the layout's space at once, while deletion waits for
        // the event loop. A rebuild can start from a handler of one of these very widgets, and
        // deleting it there would pull it away under its own signal.
        content_->hide();
        content_->deleteLater();
    }
    const AppLocalizations texts = appTextsOf(this);
    const DirectChatInfoViewModel& vm = *viewModel_;
    const UserSummary& peer = vm.peer();
    const bool deleted = peer->deleted;
    // The account being deleted hides the remark row even for a friend; the delete-friend row
    // further down follows a different rule.
    const bool showFriendRows = vm.isFriend() && !deleted;
    const QColor accent = themeColorsOf(this).primary;
    const QColor muted = themeColorsOf(this).secondaryText;

    auto* content = new QWidget();
    content_ = content;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kBlockSpacing);

    // Header.
    auto* header = new QWidget(content);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 8, 0, 0);
    headerColumn->setSpacing(6);
    UserAvatarConfig avatar;
    avatar.name = userProfileName(peer);
    // An empty address is not passed on, so the config keeps its own default for a peer without a
    // picture.
    if (!peer->avatarUrl.isEmpty())
        avatar.avatarUrl = peer->avatarUrl;
    avatar.size = 72;
    avatar.showPresence = true;
    avatar.online = peer->online;
    avatar.deleted = deleted;
    headerColumn->addWidget(new UserAvatar(avatar, header), 0, Qt::AlignHCenter);
    auto* nameRow = new QHBoxLayout();
    nameRow->addStretch(1);
    name_ = new QLabel(userDisplayName(peer), header);
    name_->setObjectName(QStringLiteral("directChatInfoName"));
    // Names are typed by users, and a QLabel guesses the format by default: a name such as
    // "<b>Al</b>" would be drawn as bold "Al" instead of as it was typed.
    name_->setTextFormat(Qt::PlainText);
    name_->setFont(appFont(20, QFont::Bold));
    nameRow->addWidget(name_);
    if (peer->isCustomerService)
        nameRow->addWidget(new VerifiedBadge(QString(), true, appFont(14), Qt::AlignLeft, header));
    nameRow->addStretch(1);
    headerColumn->addLayout(nameRow);
    auto* handleRow = new QHBoxLayout();
    handleRow->setSpacing(6);
    handleRow->addStretch(1);
    // A deleted account shows the notice in place of the handle, without the "@".
    const QString handleText =
        deleted ? texts.pick("该账号已注销", "This account has been deleted") : QStringLiteral("@") + handleOf(peer);
    handle_ = new QLabel(handleText, header);
    handle_->setObjectName(QStringLiteral("directChatInfoHandle"));
    handle_->setTextFormat(Qt::PlainText);
    handle_->setFont(appFont(13));
    handleRow->addWidget(handle_);
    // The label of the last pass is about to be deleted, so the pointer must not survive when the
    // peer has gone offline.
    online_ = nullptr;
    if (peer->online && !deleted) {
        online_ = new QLabel(QStringLiteral("\u25CF ") + texts.pick("在线", "Online"), header);
        online_->setObjectName(QStringLiteral("directChatInfoOnline"));
        online_->setFont(appFont(13));
        QPalette palette = online_->palette();
        palette.setColor(QPalette::WindowText, QColor(0x34, 0xC7, 0x59));
        online_->setPalette(palette);
        handleRow->addWidget(online_);
    }
    handleRow->addStretch(1);
    headerColumn->addLayout(handleRow);
    column->addWidget(header);

    // Quick actions.
    auto* actions = new QHBoxLayout();
    actions->setSpacing(12);
    search_ = new InfoRoundActionButton(infoIcon(InfoIconKind::search, accent), texts.pick("搜索", "Search"), content);
    search_->setObjectName(QStringLiteral("directChatInfoSearch"));
    voice_ = new InfoRoundActionButton(infoIcon(InfoIconKind::voiceCall, accent), texts.pick("语音通话", "Voice call"),
                                       content);
    voice_->setObjectName(QStringLiteral("directChatInfoVoice"));
    // Calls are switched off for a deleted account, while search stays usable. The call coroutines
    // test the flag again when they start.
    voice_->setActionEnabled(!deleted);
    video_ = new InfoRoundActionButton(infoIcon(InfoIconKind::videoCall, accent), texts.pick("视频通话", "Video call"),
                                       content);
    video_->setObjectName(QStringLiteral("directChatInfoVideo"));
    video_->setActionEnabled(!deleted);
    for (InfoRoundActionButton* button : {search_, voice_, video_})
        actions->addWidget(button, 1);
    // The page does not search by itself: it closes with this answer and leaves the search to
    // whoever pushed it.
    connect(search_, &InfoTapRow::tapped, this, [this] { close(QString::fromLatin1(kInfoAnswerSearch)); });
    connect(voice_, &InfoTapRow::tapped, this, [this] { run(startVoiceCall(), "startVoiceCall"); });
    connect(video_, &InfoTapRow::tapped, this, [this] { run(startVideoCall(), "startVideoCall"); });
    column->addLayout(actions);

    // Settings.
    ChatSettingsCardConfig settings;
    settings.notificationsOn = vm.notificationsOn();
    settings.pinned = vm.pinned();
    settings.onNotificationsChanged = [this](bool value) { run(changeNotifications(value), "changeNotifications"); };
    settings.onPinnedChanged = [this](bool value) { run(changePin(value), "changePin"); };
    remark_ = nullptr;
    if (showFriendRows) {
        const std::optional<QString> remark = userRemarkOrNull(peer);
        remark_ = new InfoRow(infoIcon(InfoIconKind::editRemark, muted), texts.pick("备注名", "Remark name"),
                              remark.value_or(texts.pick("未设置", "Not set")));
        remark_->setObjectName(QStringLiteral("directChatInfoRemark"));
        // The remark row, like the background entry below, has to be in the config before the card
        // is constructed from it. Both are created without a parent and handed over this way.
        settings.remarkRow = remark_;
        connect(remark_, &InfoTapRow::tapped, this, [this] { run(openRemarkPage(), "openRemarkPage"); });
    }
    chatBackground_ = nullptr;
    if (chatBackgroundEntryVisible(args_.allowChatBackground, args_.wallpaper)) {
        chatBackground_ = new ChatBackgroundList(args_.wallpaper, infoIcon(InfoIconKind::wallpaper, muted), [this] {
            run(openChatBackgroundPicker(this, args_.wallpaper), "openChatBackgroundPicker");
        });
        settings.chatBackgroundEntry = chatBackground_;
    }
    auto* settingsCard = new ChatSettingsCard(settings, content);
    notifications_ = settingsCard->notificationsRow();
    pin_ = settingsCard->pinRow();
    column->addWidget(settingsCard);

    // Shared content and common groups.
    auto* sharedCard = new InfoSectionCard(content);
    // An absent count leaves the row's value empty, while a count of zero is shown as "0", so
    // unknown and none look different. The common groups follow the same rule.
    const std::optional<qint64> sharedCount = vm.sharedCount();
    shared_ = new InfoRow(infoIcon(InfoIconKind::media, muted), texts.pick("媒体、文件和链接", "Media, files & links"),
                          sharedCount ? QString::number(*sharedCount) : QString());
    shared_->setObjectName(QStringLiteral("directChatInfoShared"));
    sharedCard->addRow(shared_);
    sharedCard->addRow(new InfoDivider());
    const std::optional<qint64> commonCount = vm.commonGroupsCount();
    commonGroups_ = new InfoRow(infoIcon(InfoIconKind::groups, muted), texts.pick("共同群聊", "Common groups"),
                                commonCount ? QString::number(*commonCount) : QString());
    commonGroups_->setObjectName(QStringLiteral("directChatInfoCommonGroups"));
    sharedCard->addRow(commonGroups_);
    connect(shared_, &InfoTapRow::tapped, this, [this] { run(openSharedContent(), "openSharedContent"); });
    connect(commonGroups_, &InfoTapRow::tapped, this, [this] {
        AppRouter* router = AppRouter::of(this);
        // Copied from the view model at the time of the tap, so the page pushed gets the current
        // peer and not the one this pass was built with. Without an id the tap does nothing.
        const UserSummary peer = viewModel_->peer();
        if (router && !peer->id.isEmpty())
            run(openRoute(router, QStringLiteral("/common-groups"), QVariant::fromValue(peer)), "openCommonGroups");
    });
    column->addWidget(sharedCard);

    // Destructive rows.
    auto* dangerCard = new InfoSectionCard(content);
    const QColor normal = palette().color(QPalette::WindowText);
    clearHistory_ = new InfoDangerRow(infoIcon(InfoIconKind::clearHistory, normal),
                                      texts.pick("删除聊天记录", "Delete chat history"), normal);
    clearHistory_->setObjectName(QStringLiteral("directChatInfoClear"));
    dangerCard->addRow(clearHistory_);
    dangerCard->addRow(new InfoDivider());
    report_ = new InfoDangerRow(infoIcon(InfoIconKind::report, normal), texts.pick("举报", "Report"), normal);
    report_->setObjectName(QStringLiteral("directChatInfoReport"));
    dangerCard->addRow(report_);
    // The two icons are drawn in the text colour of the theme.
    followTheme(this, [this] {
        // The rows are looked up through the members when the theme changes, so the icons set are
        // those of the latest pass, whichever pass registered this handler.
        const QColor text = themeColorsOf(this).appBarText;
        clearHistory_->setIcon(infoIcon(InfoIconKind::clearHistory, text));
        report_->setIcon(infoIcon(InfoIconKind::report, text));
    });
    // Cleared for the same reason as the other optional rows: the condition may hold in one pass
    // and fail in the next.
    deleteFriend_ = nullptr;
    // Unlike the remark row, this one does not depend on the account still existing: a friend
    // whose account was deleted can still be removed. A customer-service contact that is a friend
    // has the remark row but not this one.
    if (vm.isFriend() && !peer->isCustomerService) {
        dangerCard->addRow(new InfoDivider());
        const QColor red = deleteFriendColor(this);
        deleteFriend_ =
            new InfoDangerRow(infoIcon(InfoIconKind::removeFriend, red), texts.pick("删除好友", "Delete friend"), red);
        deleteFriend_->setObjectName(QStringLiteral("directChatInfoDelete"));
        dangerCard->addRow(deleteFriend_);
        connect(deleteFriend_, &InfoTapRow::tapped, this, [this] { run(deleteFriend(), "deleteFriend"); });
    }
    connect(clearHistory_, &InfoTapRow::tapped, this, [this] { run(deleteHistory(), "deleteHistory"); });
    connect(report_, &InfoTapRow::tapped, this, [this] { run(report(), "report"); });
    column->addWidget(dangerCard);
    column->addStretch(1);
    // The content was created without a parent; adding it to the layout gives it one and with it
    // an owner.
    bodyLayout_->addWidget(content);
    // At once, so that the rows are there for the next input event.
    content->show();
}

void DirectChatInfoPage::close(const QVariant& answer)
{
    AppRouter* router = AppRouter::of(this);
    // Only the top page may pop. If another page has come to lie over this one while a coroutine
    // waited, the pop would close that page with an answer not meant for it, so the answer is
    // dropped instead.
    if (router && router->canPop() && router->topPage() == this)
        router->pop(answer);
}

QCoro::Task<void> DirectChatInfoPage::openSharedContent()
{
    AppRouter* router = AppRouter::of(this);
    if (!router || args_.conversation->id.isEmpty())
        co_return;
    // The copy is made before the first wait. After it the page may be gone, and then even reading
    // alive_ through this would be invalid; the copied pointer stays valid in the coroutine.
    const std::shared_ptr<bool> alive = alive_;
    const QString location = QStringLiteral("/shared-content");
    const QVariant conversationId(args_.conversation->id);
    auto pushing = router->push(location, conversationId);
    const QVariant answer = co_await std::move(pushing);
    if (!*alive)
        co_return;
    const QString messageId = answer.toString();
    // A message chosen in the shared content is passed on by closing this page with its id. It
    // travels as a string like the kInfoAnswer constants, so the receiver has to tell them apart.
    // An empty answer, as from going back, keeps the page open.
    if (!messageId.isEmpty())
        close(messageId);
}

QCoro::Task<void> DirectChatInfoPage::openRemarkPage()
{
    AppRouter* router = AppRouter::of(this);
    const UserSummary peer = viewModel_->peer();
    if (!router || peer->id.isEmpty())
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    // Holding the view model by itself keeps it alive for the coroutine, whatever happens to the
    // page.
    const std::shared_ptr<DirectChatInfoViewModel> viewModel = viewModel_;
    RemarkNameArgs args;
    args.userId = peer->id;
    args.currentRemark = userRemarkOrNull(peer);
    const QString location = QStringLiteral("/remark-name");
    const QVariant extra = QVariant::fromValue(args);
    auto pushing = router->push(location, extra);
    const QVariant answer = co_await std::move(pushing);
    // The type is compared because value() on any other answer would yield a default-made result,
    // and applying that could change the remark. Leaving the remark page without an answer thus
    // changes nothing.
    if (!*alive || answer.metaType() != QMetaType::fromType<RemarkUpdateResult>())
        co_return;
    viewModel->applyRemark(answer.value<RemarkUpdateResult>().remark);
}

QCoro::Task<void> DirectChatInfoPage::pushCall(QString callType)
{
    AppRouter* router = AppRouter::of(this);
    if (!router)
        co_return;
    CallStartArgs args;
    // Read when the call is started and not when the row was built, so a peer updated in between
    // goes into the call.
    args.peer = viewModel_->peer();
    args.conversationId = viewModel_->conversation()->id;
    args.callType = callType;
    const QString route = QStringLiteral("/call");
    const QVariant extra = QVariant::fromValue(args);
    auto pushing = router->push(route, extra);
    co_await std::move(pushing);
}

QCoro::Task<void> DirectChatInfoPage::startVoiceCall()
{
    // The first guard spares the user a permission request for a call that cannot start.
    if (viewModel_->peer()->deleted || guardAlreadyOnCall(this))
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<PermissionService> permissions = permissions_;
    bool granted = false;
    if (permissions) {
        auto asking = permissions->ensureMicrophonePermission();
        granted = co_await std::move(asking);
    }
    if (!*alive)
        co_return;
    if (granted) {
        // Asked again because another call may have begun while the permission request was open.
        if (!guardAlreadyOnCall(this)) {
            const QString callType = QStringLiteral("AUDIO");
            // Started on its own and not awaited, so this coroutine ends here and does not last as
            // long as the call page.
            run(pushCall(callType), "voice call");
        }
        co_return;
    }
    auto asking = showMicrophonePermissionDialog(this);
    const bool openSettings = co_await std::move(asking);
    // The flag comes first in the test, since the page may have closed under the dialog. Without a
    // permission service there is nothing to open the settings with, and the answer has no effect.
    if (*alive && openSettings && permissions) {
        auto opening = permissions->openSystemAppSettings();
        co_await std::move(opening);
    }
}

QCoro::Task<void> DirectChatInfoPage::startVideoCall()
{
    if (viewModel_->peer()->deleted || guardAlreadyOnCall(this))
        co_return;
    const QString callType = QStringLiteral("VIDEO");
    // Goes straight to the call page, and waits for it, with no question in between.
    auto calling = pushCall(callType);
    co_await std::move(calling);
}

QCoro::Task<void> DirectChatInfoPage::changeNotifications(bool value)
{
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<DirectChatInfoViewModel> viewModel = viewModel_;
    // Stays empty when notifications are switched on: saveMute() then gets true and no duration. A
    // duration is asked for only when they are switched off, and there an empty one means that the
    // sheet was dismissed.
    std::optional<MuteDuration> duration;
    if (!value) {
        auto choosing = showMuteDurationSheet(this);
        duration = co_await std::move(choosing);
        if (!*alive)
            co_return;
        if (!duration) {
            // Dismissed: the switch goes back on and nothing is sent.
            rebuild();
            co_return;
        }
    }
    auto saving = viewModel->saveMute(value, duration);
    const bool saved = co_await std::move(saving);
    if (!*alive || saved)
        co_return;
    const AppLocalizations texts = appTextsOf(this);
    // errorMessageOf() may give no text for an error; then the failure passes without a toast.
    if (const std::optional<QString> text = errorMessageOf(viewModel->lastError(), fallbackError(texts)))
        showToastOnInfoPage(*text);
}

QCoro::Task<void> DirectChatInfoPage::changePin(bool value)
{
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<DirectChatInfoViewModel> viewModel = viewModel_;
    auto saving = viewModel->savePin(value);
    const bool saved = co_await std::move(saving);
    if (!*alive || saved)
        co_return;
    // The callback runs for each failed save, also when no text comes back for a toast below.
    if (args_.onPinFailed)
        args_.onPinFailed();
    const AppLocalizations texts = appTextsOf(this);
    // The fallback names the change that failed: value is the wanted state, so a failed switch to
    // false says "Unable to unpin this chat" and one to true says "Unable to pin this chat".
    QString fallback = texts.pick("无法取消置顶该聊天", "Unable to unpin this chat");
    if (value)
        fallback = texts.pick("无法置顶该聊天", "Unable to pin this chat");
    if (const std::optional<QString> text = errorMessageOf(viewModel->lastError(), fallback))
        showToastOnInfoPage(*text);
}

QCoro::Task<void> DirectChatInfoPage::deleteHistory()
{
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<DirectChatInfoViewModel> viewModel = viewModel_;
    const AppLocalizations texts = appTextsOf(this);
    auto asking =
        showConfirmOnInfoPage(texts.pick("删除", "Delete"),
                              texts.pick("这将删除此对话中的所有消息，且无法撤销。",
                                         "This will delete all messages in this conversation. This can't be undone."),
                              texts.pick("删除聊天记录", "Delete chat history"));
    const bool confirmed = co_await std::move(asking);
    if (!*alive || !confirmed)
        co_return;
    auto clearing = viewModel->clearHistory();
    const bool cleared = co_await std::move(clearing);
    if (!*alive)
        co_return;
    // On failure the page stays open, and neither the callback nor the closing answer tells the
    // outside that the history is gone.
    if (!cleared) {
        if (const std::optional<QString> text = errorMessageOf(viewModel->lastError(), fallbackError(texts)))
            showToastOnInfoPage(*text);
        co_return;
    }
    if (args_.onHistoryCleared)
        args_.onHistoryCleared();
    showToastOnInfoPage(texts.pick("聊天记录已删除", "Chat history deleted"));
    // Closing comes last, after the callback and the toast, because it takes this page off the
    // router.
    close(QString::fromLatin1(kInfoAnswerClearHistory));
}

QCoro::Task<void> DirectChatInfoPage::report()
{
    const std::shared_ptr<bool> alive = alive_;
    const AppLocalizations texts = appTextsOf(this);
    auto asking =
        showConfirmOnInfoPage(texts.pick("举报", "Report"),
                              texts.pick("确定要举报此对话以供审核吗？", "Report this conversation for review?"),
                              texts.pick("举报", "Report"));
    const bool confirmed = co_await std::move(asking);
    if (!*alive || !confirmed)
        co_return;
    // The confirmed report goes on as a report of the peer: the report sheet
    // for the reason, then the server; the toast only once it accepted.
    const UserSummary peer = viewModel_->peer();
    auto reporting = reportUserFromContacts(this, peer);
    // Nothing of the page is touched after this wait, so the flag needs no further look.
    co_await std::move(reporting);
}

QCoro::Task<void> DirectChatInfoPage::deleteFriend()
{
    // Stops a tap while a removal is running, before it can open another confirmation.
    if (deletingFriend_)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const AppLocalizations texts = appTextsOf(this);
    auto asking = showConfirmOnInfoPage(
        texts.pick("删除", "Delete"),
        texts.pick("对方将从您的好友列表中移除，此对话也会被删除，且无法撤销。",
                   "They'll be removed from your friends and this conversation will be deleted. This can't be "
                   "undone."),
        texts.pick("删除好友", "Delete friend"));
    const bool confirmed = co_await std::move(asking);
    // The flag is tested again because it is set only after the confirmation: two taps in a row
    // can both pass the first test, and the one confirmed second must end here. Without a callback
    // the confirmation has no effect.
    if (!*alive || !confirmed || !args_.onDeleteFriend || deletingFriend_)
        co_return;
    deletingFriend_ = true;
    bool removed = false;
    // Covers both an exception from the call itself and one from the awaited task. Either leaves
    // removed at false, so the page stays open.
    try {
        auto removing = args_.onDeleteFriend(viewModel_->conversation());
        removed = co_await std::move(removing);
    } catch (...) {
        debugLog(QStringLiteral("[DirectChatInfoPage] Delete friend failed: ") +
                 describeError(std::current_exception()));
    }
    // Must come before the flag is reset, since deletingFriend_ is a member of a page that may be
    // gone by now.
    if (!*alive)
        co_return;
    // Reset after a failure too, so that the user can try again.
    deletingFriend_ = false;
    if (removed)
        close(QString::fromLatin1(kInfoAnswerDeleteFriend));
}

}  // namespace quillo
