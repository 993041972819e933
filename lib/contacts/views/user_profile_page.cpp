/*
 * Lays out a user's profile in a scrolling column and turns its buttons into calls on the
 * callbacks held in args_. Message and call leave the page first and then run their callback,
 * while block and delete share one coroutine that confirms, runs the action, shows a toast and
 * closes on success. During such an action busy_ is set, and applyState switches the buttons to
 * match. Coroutines keep a copy of alive_, which the destructor sets to false, and check it after
 * a wait before they touch the page again.
 */
#include "lib/contacts/views/user_profile_page.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/verified_badge.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/contacts/common_groups.h"
#include "lib/contacts/views/common_groups_screen.h"
#include "lib/contacts/views/user_profile_parts.h"
#include "lib/transport/repositories/contact_repositories.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("[UserProfilePage]");

// Drops the pushed page's result so that the push can be run as a detached task without a value.
// The task is taken by value and so lives in this coroutine's frame until it finishes.
QCoro::Task<void> ignoreResult(QCoro::Task<QVariant> pushed)
{
    co_await std::move(pushed);
}

}  // namespace

// The order matters at the end: retranslate, restyle and applyState use the widgets built above
// them, so a new widget they touch must be created before those calls.
UserProfilePage::UserProfilePage(UserProfileArgs args, QWidget* parent) : QWidget(parent), args_(std::move(args))
{
    setObjectName(QStringLiteral("userProfilePage"));
    const UserSummary& user = args_.user;
    topBar_ = new UserProfileTopBar([this] { close(); }, this);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("userProfileScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area and its content stay transparent so that the background filled in paintEvent
    // shows through.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(0);

    header_ = new UserProfileHeader(user, content);
    column->addWidget(header_, 0, Qt::AlignHCenter);
    column->addSpacing(14);
    name_ = new VerifiedBadge(userDisplayName(user), user->isCustomerService, appFont(22, QFont::Bold),
                              Qt::AlignHCenter, content);
    name_->setObjectName(QStringLiteral("userProfileName"));
    column->addWidget(name_);
    column->addSpacing(6);
    status_ = new QLabel(content);
    status_->setObjectName(QStringLiteral("userProfileStatus"));
    status_->setTextFormat(Qt::PlainText);
    status_->setAlignment(Qt::AlignHCenter);
    status_->setFont(appFont(14));
    column->addWidget(status_);
    column->addSpacing(22);

    auto* actions = new QHBoxLayout();
    actions->setSpacing(12);
    message_ = new ProfileActionButton(ProfileSymbol::Message, content);
    message_->setObjectName(QStringLiteral("userProfileMessage"));
    voiceCall_ = new ProfileActionButton(ProfileSymbol::Phone, content);
    voiceCall_->setObjectName(QStringLiteral("userProfileVoiceCall"));
    videoCall_ = new ProfileActionButton(ProfileSymbol::Video, content);
    videoCall_->setObjectName(QStringLiteral("userProfileVideoCall"));
    // Equal stretch gives the three buttons the same width. In a column 560 wide, margins of 32
    // and two gaps of 12 leave 504, so each gets 168.
    for (ProfileActionButton* button : {message_, voiceCall_, videoCall_}) {
        button->setFixedHeight(86);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        actions->addWidget(button, 1);
    }
    column->addLayout(actions);
    column->addSpacing(16);

    commonGroups_ = new ProfileCommonGroupsRow(content);
    connect(commonGroups_, &QAbstractButton::clicked, this, &UserProfilePage::openCommonGroups);
    column->addWidget(commonGroups_);
    column->addSpacing(16);

    danger_ = new ProfileDangerCard(content);
    blockRow_ = new ProfileDangerRow(std::nullopt, true);
    blockRow_->setObjectName(QStringLiteral("userProfileBlock"));
    danger_->addRow(blockRow_);
    reportRow_ = new ProfileDangerRow(std::nullopt, true);
    reportRow_->setObjectName(QStringLiteral("userProfileReport"));
    danger_->addRow(reportRow_);
    // Customer service gets no delete row, so deleteRow_ has to be checked before each use
    // elsewhere.
    if (!user->isCustomerService) {
        deleteRow_ = new ProfileDangerRow(kProfileDangerRed, false);
        deleteRow_->setObjectName(QStringLiteral("userProfileDeleteFriend"));
        danger_->addRow(deleteRow_);
        connect(deleteRow_, &QAbstractButton::clicked, this,
                [this] { startDetached(deleteFriend(), kTag, QStringLiteral("Delete friend")); });
    }
    connect(blockRow_, &QAbstractButton::clicked, this,
            [this] { startDetached(block(), kTag, QStringLiteral("Block")); });
    // Reporting shows no confirm dialog here and does not set busy_; it is only held back while
    // another action runs.
    connect(reportRow_, &QAbstractButton::clicked, this, [this] {
        if (busy_ || !args_.onReport)
            return;
        // The local copy keeps the function alive for the whole call, even if the callback leads
        // to this page being destroyed.
        const std::function<void()> report = args_.onReport;
        report();
    });
    column->addWidget(danger_);
    column->addStretch(1);
    // The scroll area takes ownership of content, which was made without a parent. This comes
    // after the layout is set, as QScrollArea needs.
    scroll->setWidget(content);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(topBar_);
    // A readable column on a wide window.
    auto* centre = new QHBoxLayout();
    centre->addStretch(1);
    // The stretches 1, 4 and 1 work within these limits. At 1200 wide the column's share would be
    // 800, but it stops at 560 and leaves 320 on each side; at 480 its share of 320 is raised to
    // 360.
    scroll->setMinimumWidth(360);
    scroll->setMaximumWidth(560);
    centre->addWidget(scroll, 4);
    centre->addStretch(1);
    layout->addLayout(centre, 1);

    new TextsWatcher(this, [this] { retranslate(); });
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, &UserProfilePage::restyle);
    retranslate();
    restyle();
    applyState();
}

UserProfilePage::~UserProfilePage()
{
    *alive_ = false;
}

// Runs once from the constructor and again through the TextsWatcher. A deleted account is shown as
// such whatever its online flag says.
void UserProfilePage::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    const UserSummary& user = args_.user;
    if (user->deleted)
        status_->setText(texts.pick("该账号已注销", "This account has been deleted"));
    else
        status_->setText(user->online ? texts.pick("在线", "Online") : texts.pick("离线", "Offline"));
    message_->setText(texts.pick("发消息", "Message"));
    voiceCall_->setText(texts.pick("语音通话", "Voice call"));
    videoCall_->setText(texts.pick("视频通话", "Video call"));
    blockRow_->setText(texts.pick("屏蔽", "Block"));
    reportRow_->setText(texts.pick("举报", "Report"));
    if (deleteRow_)
        deleteRow_->setText(texts.pick("删除好友", "Delete friend"));
    // A deleted account's name is the language's label: the line is made anew.
    VerifiedBadge* old = name_;
    auto* name = new VerifiedBadge(userDisplayName(user), user->isCustomerService, appFont(22, QFont::Bold),
                                   Qt::AlignHCenter, old->parentWidget());
    name->setObjectName(QStringLiteral("userProfileName"));
    // The layout hands back the replaced item, which is ours to delete.
    delete old->parentWidget()->layout()->replaceWidget(old, name);
    // Hidden at once because deleteLater leaves the old line in place until control is back in the
    // event loop.
    old->hide();
    old->deleteLater();
    // name_ must point to the new line before restyle runs, as the new widget has no theme colour
    // yet.
    name_ = name;
    restyle();
}

void UserProfilePage::restyle()
{
    const AppThemeColors& colors = themeColorsOf(this);
    name_->setColor(colors.appBarText);
    setThemedStyleSheet(status_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("color: %1;").arg(themed.secondaryText.name());
    });
    update();
}

// Brings the buttons in line with busy_ and the deleted flag; call it after each change of busy_.
// A deleted account can still be messaged but not called.
void UserProfilePage::applyState()
{
    const bool deleted = args_.user->deleted;
    if (busy_) {
        message_->setAction(nullptr);
    } else {
        message_->setAction([this] {
            // Copied before close, since popping the page may destroy it and args_ with it. After
            // close the lambda uses only this local.
            const std::function<void()> onMessage = args_.onMessage;
            close();
            if (onMessage)
                onMessage();
        });
    }
    if (busy_ || deleted) {
        voiceCall_->setAction(nullptr);
        videoCall_->setAction(nullptr);
    } else {
        voiceCall_->setAction([this] { call(QStringLiteral("AUDIO")); });
        videoCall_->setAction([this] { call(QStringLiteral("VIDEO")); });
    }
    blockRow_->setEnabled(!busy_);
    reportRow_->setEnabled(!busy_);
    if (deleteRow_)
        deleteRow_->setEnabled(!busy_);
}

// Checks the state again even though applyState removes the call actions. As with messaging, the
// callback is copied first and runs after the page has closed.
void UserProfilePage::call(const QString& callType)
{
    if (busy_ || args_.user->deleted)
        return;
    const std::function<void(const QString&)> onCall = args_.onCall;
    close();
    if (onCall)
        onCall(callType);
}

// Pops only when this page, or a widget that contains it, is on top. If another page lies above,
// nothing is popped, so a late finish of an action cannot remove the wrong page.
void UserProfilePage::close()
{
    AppRouter* router = AppRouter::of(this);
    if (!router || !router->canPop())
        return;
    QWidget* top = router->topPage();
    if (top == this || (top && top->isAncestorOf(this)))
        router->pop();
}

void UserProfilePage::openCommonGroups()
{
    AppRouter* router = AppRouter::of(this);
    if (!router)
        return;
    CommonGroupsServices services;
    services.users = args_.users;
    auto* page = new CommonGroupsScreen(args_.user->id, services);
    startDetached(ignoreResult(router->pushPage(page)), kTag, QStringLiteral("Common groups"));
}

QCoro::Task<void> UserProfilePage::loadProfileCommonGroupsCount()
{
    // Copied before the first wait: once the page is gone, alive_ itself can no longer be read,
    // but this shared flag can.
    const std::shared_ptr<bool> alive = alive_;
    // The local pointer keeps the repository alive during the wait. Without one in args_, the
    // service locator's is used.
    std::shared_ptr<UsersRepository> users = args_.users;
    if (!users)
        users = ServiceLocator::instance().get<UsersRepository>();
    const QString userId = args_.user->id;
    auto counting = quillo::commonGroupsCount(users, userId);
    const std::optional<qint64> count = co_await std::move(counting);
    // With no count the row stays as it was, and no error is shown.
    if (!*alive || !count)
        co_return;
    commonGroupsCount_ = count;
    commonGroups_->setCount(count);
}

// Parameters are taken by value because they must outlive the waits. An empty action counts as a
// failure without an exception and so ends in the lastError branch.
QCoro::Task<void> UserProfilePage::runProfileDestructiveAction(std::function<QCoro::Task<bool>(UserSummary)> action,
                                                               QString confirmLabel, QString message,
                                                               QString successText, QString title)
{
    if (busy_)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    ConfirmDialogRequest request(title, message, confirmLabel);
    request.destructive = true;
    const bool confirmed = co_await showConfirmDialog(request);
    // busy_ is checked a second time because it is not set while the dialog is open, so another
    // action may have started meanwhile.
    if (!confirmed || !*alive || busy_)
        co_return;
    busy_ = true;
    applyState();
    // Copies for use across the wait, during which the page and its args_ may be destroyed.
    const UserSummary user = args_.user;
    const std::function<std::optional<ApiError>()> lastError = args_.lastError;
    bool done = false;
    std::exception_ptr thrown;
    try {
        if (action) {
            auto running = action(user);
            done = co_await std::move(running);
        }
    } catch (...) {
        // The exception is kept for later so that success, failure and throw all pass the same
        // alive check and busy_ reset. Logging here touches no member.
        thrown = std::current_exception();
        debugLog(kTag + QStringLiteral(" Action failed: ") + describeError(thrown));
    }
    if (!*alive)
        co_return;
    // Reset before the result is handled, so that after a failure the buttons work again and the
    // user can retry.
    busy_ = false;
    applyState();
    ToastOptions options;
    options.context = this;
    if (done) {
        // The toast comes first, as it uses this page as its context and close may take the page
        // away.
        showToast(successText, options);
        close();
        co_return;
    }
    const AppLocalizations texts = appTextsOf(this);
    const QString fallback =
        texts.pick("处理好友请求失败，请重试。", "Could not update friend request. Please try again.");
    std::optional<QString> text;
    if (thrown) {
        text = errorMessageOfException(thrown, fallback);
    } else {
        std::optional<ApiError> error;
        if (lastError)
            error = lastError();
        text = errorMessageOf(error, fallback);
    }
    // No text, or an empty one, means the failure is passed over without a toast.
    if (text && !text->isEmpty())
        showToast(*text, options);
}

QCoro::Task<void> UserProfilePage::block()
{
    const AppLocalizations texts = appTextsOf(this);
    auto running =
        runProfileDestructiveAction(args_.onBlock, texts.pick("屏蔽", "Block"),
                                    texts.pick("您将不再收到对方的消息，且无法撤销。",
                                               "You won't receive messages from them anymore. This can't be undone."),
                                    texts.pick("已屏蔽联系人", "Contact blocked"), texts.pick("屏蔽", "Block"));
    co_await std::move(running);
}

QCoro::Task<void> UserProfilePage::deleteFriend()
{
    // Repeats the constructor's condition, so the rule holds even if this is reached without the
    // row.
    if (args_.user->isCustomerService)
        co_return;
    const AppLocalizations texts = appTextsOf(this);
    auto running = runProfileDestructiveAction(
        args_.onDeleteFriend, texts.pick("删除", "Delete"),
        texts.pick("对方将从您的好友列表中移除，此对话也会被删除，且无法撤销。",
                   "They'll be removed from your friends and this conversation will be deleted. This can't be "
                   "undone."),
        texts.pick("已删除好友", "Friend removed"), texts.pick("删除好友", "Delete friend"));
    co_await std::move(running);
}

void UserProfilePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (countRequested_)
        return;
    // Set before the load starts, so a later show does not ask again, even if the first count
    // failed.
    countRequested_ = true;
    startDetached(loadProfileCommonGroupsCount(), kTag, QStringLiteral("Common groups count"));
}

void UserProfilePage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Queued so that restyling happens after the palette change has been delivered. The call is
    // dropped if the page is destroyed first.
    if (event->type() == QEvent::PaletteChange)
        QMetaObject::invokeMethod(this, &UserProfilePage::restyle, Qt::QueuedConnection);
}

void UserProfilePage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Reads the theme at each paint, so the update() in restyle is enough to refresh the
    // background.
    painter.fillRect(rect(), themeColorsOf(this).pageBackground);
}

}  // namespace quillo
