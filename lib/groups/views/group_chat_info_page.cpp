/*
 * Builds the group info page and runs its actions, which mostly end by popping the page with an
 * answer for whoever opened it. Labels are filled by updateFromDetail(), once at construction and
 * again whenever the shared detail signals a change. The pinned sheet, the leave request and the
 * shared content page are coroutines started detached from button clicks, so the page can be
 * destroyed while one is suspended. Each of those copies alive_ before waiting and checks it
 * before touching the page again. Every answer goes through close(), which pops just when this
 * page is on top.
 */
#include "lib/groups/views/group_chat_info_page.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/transport/repositories/chat_repository.h"
#include "lib/transport/repositories/conversation_repository.h"
#include "lib/transport/repositories/repository_errors.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillo {
namespace {

constexpr int kPanelWidth = 560;
const QString kTag = QStringLiteral("GroupChatInfoPage");

QPushButton* actionButton(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setMinimumHeight(40);
    button->setFont(appFont(15));
    return button;
}

// A dependency passed in the arguments wins over the registered one. The result is null when
// neither exists, so callers have to check it.
template <typename T> std::shared_ptr<T> givenOrRegistered(const std::shared_ptr<T>& given)
{
    if (given)
        return given;
    auto& locator = ServiceLocator::instance();
    return locator.isRegistered<T>() ? locator.get<T>() : nullptr;
}

}  // namespace

GroupChatInfoPage::GroupChatInfoPage(GroupChatInfoArgs args, QWidget* parent) : QWidget(parent), args_(std::move(args))
{
    setObjectName(QStringLiteral("groupChatInfoPage"));
    const AppLocalizations texts = appTextsOf(this);
    auto* body = new QWidget();
    auto* centred = new QHBoxLayout(body);
    centred->setContentsMargins(24, 16, 24, 24);
    auto* panel = new QWidget(body);
    panel->setMaximumWidth(kPanelWidth);
    // The panel fills the body up to 560 px and is centred beyond that. In a body 1000 px wide,
    // the margins leave 952 px, so 196 px stay free on each side of the panel.
    centred->addWidget(panel);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    title_ = new QLabel(body);
    title_->setObjectName(QStringLiteral("groupChatInfoName"));
    // A group name is free text; without this QLabel could take markup in it for rich text and not
    // show it as typed.
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    title_->setFont(appFont(20, QFont::Bold));
    column->addWidget(title_);
    subtitle_ = new QLabel(body);
    subtitle_->setObjectName(QStringLiteral("groupChatInfoMembers"));
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setAlignment(Qt::AlignCenter);
    subtitle_->setFont(appFont(14));
    column->addWidget(subtitle_);
    column->addSpacing(8);

    // Made without a text because updateFromDetail() writes the label together with the count.
    // With no sheet to open, the button stays disabled.
    pinned_ = actionButton(QString(), QStringLiteral("groupChatInfoPinned"), body);
    pinned_->setEnabled(static_cast<bool>(args_.openPinnedSheet));
    connect(pinned_, &QPushButton::clicked, this,
            [this] { startDetached(openPinnedMessages(), kTag, QStringLiteral("openPinnedMessages")); });
    column->addWidget(pinned_);

    search_ =
        actionButton(texts.pick("查找聊天记录", "Search chat history"), QStringLiteral("groupChatInfoSearch"), body);
    connect(search_, &QPushButton::clicked, this, [this] { close(QString::fromLatin1(kGroupInfoAnswerSearch)); });
    column->addWidget(search_);

    shared_ = actionButton(texts.pick("媒体、文件和链接", "Media, files & links"),
                           QStringLiteral("groupChatInfoShared"), body);
    connect(shared_, &QPushButton::clicked, this,
            [this] { startDetached(openSharedContent(), kTag, QStringLiteral("openSharedContent")); });
    column->addWidget(shared_);

    auto* jumpRow = new QHBoxLayout();
    jumpRow->setSpacing(8);
    messageId_ = new QLineEdit(body);
    messageId_->setObjectName(QStringLiteral("groupChatInfoMessageId"));
    messageId_->setPlaceholderText(texts.pick("消息 ID", "Message ID"));
    messageId_->setMinimumHeight(40);
    jumpRow->addWidget(messageId_, 1);
    goToMessage_ = actionButton(texts.pick("定位到消息", "Go to message"), QStringLiteral("groupChatInfoGoTo"), body);
    goToMessage_->setEnabled(false);
    // The button follows the trimmed text, so blanks alone leave it disabled. Typing " 42 "
    // enables it and closes the page with "42".
    connect(messageId_, &QLineEdit::textChanged, this,
            [this](const QString& text) { goToMessage_->setEnabled(!text.trimmed().isEmpty()); });
    connect(goToMessage_, &QPushButton::clicked, this, [this] {
        const QString id = messageId_->text().trimmed();
        if (!id.isEmpty())
            close(id);
    });
    // Return goes through click(), which does nothing on a disabled button, so an empty field
    // cannot close the page this way.
    connect(messageId_, &QLineEdit::returnPressed, goToMessage_, &QPushButton::click);
    jumpRow->addWidget(goToMessage_);
    column->addLayout(jumpRow);

    clearHistory_ =
        actionButton(texts.pick("清空聊天记录", "Clear chat history"), QStringLiteral("groupChatInfoClear"), body);
    // This action neither closes the page nor waits for anything; without a callback the tap has
    // no effect.
    connect(clearHistory_, &QPushButton::clicked, this, [this] {
        if (args_.onHistoryCleared)
            args_.onHistoryCleared();
    });
    column->addWidget(clearHistory_);

    leave_ = actionButton(texts.pick("退出群聊", "Leave group"), QStringLiteral("groupChatInfoLeave"), body);
    connect(leave_, &QPushButton::clicked, this,
            [this] { startDetached(leaveGroup(), kTag, QStringLiteral("leaveGroup")); });
    column->addWidget(leave_);
    column->addStretch(1);

    auto* page = new AppBackButton(texts.pick("群聊信息", "Group info"), body, QStringLiteral("/chats"), this);
    body->setParent(page);
    back_ = page->backButton();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);

    // With the page as the connection's context, Qt drops the connection when the page is
    // destroyed, even if the detail lives on.
    if (args_.detail)
        connect(args_.detail.get(), &ViewModelBase::changed, this, &GroupChatInfoPage::updateFromDetail);
    updateFromDetail();
}

// The flag is shared with suspended coroutines, whose own copies of the pointer outlive the page
// and tell them to stop when they resume.
GroupChatInfoPage::~GroupChatInfoPage()
{
    *alive_ = false;
}

void GroupChatInfoPage::updateFromDetail()
{
    const AppLocalizations texts = appTextsOf(this);
    const GroupConversation group = args_.detail ? args_.detail->group() : GroupConversation();
    title_->setText(group->name);
    const std::optional<int> count = args_.detail ? args_.detail->memberCount() : std::nullopt;
    // A known count wins over the list of loaded members: a count of 12 with 3 loaded users shows
    // 12. A known 0 is kept too, since value_or() falls back just when there is no value.
    const int members = count.value_or(static_cast<int>(group->memberUsers.size()));
    subtitle_->setText(texts.pick("%1 位成员", "%1 members").arg(members));
    QString pinnedText = texts.pick("置顶消息", "Pinned messages");
    const std::optional<int> pinned = args_.detail ? args_.detail->pinnedMessageCount() : std::nullopt;
    // An unknown count adds nothing to the label, whereas a known zero shows as " (0)".
    if (pinned)
        pinnedText += QStringLiteral(" (%1)").arg(*pinned);
    pinned_->setText(pinnedText);
}

void GroupChatInfoPage::close(const QVariant& answer)
{
    AppRouter* router = AppRouter::of(this);
    // An answer may arrive late, when another page lies on top or this one is already closed.
    // Popping then would close the wrong page, so the answer is dropped.
    if (router && router->canPop() && router->topPage() == this)
        router->pop(answer);
}

QCoro::Task<void> GroupChatInfoPage::openPinnedMessages()
{
    // The flag stops a second tap from opening another sheet while the first is still shown.
    if (sheetOpen_ || !args_.openPinnedSheet)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    sheetOpen_ = true;
    std::optional<QString> chosen;
    try {
        auto showing = args_.openPinnedSheet();
        chosen = co_await std::move(showing);
    } catch (...) {
        // A failed sheet counts as one dismissed without a choice: chosen stays empty, and the
        // count is still reloaded below.
        debugLog(QStringLiteral("[GroupChatInfoPage] pinned sheet failed: ") + describeError(std::current_exception()));
    }
    if (!*alive)
        co_return;
    // Cleared after the check on alive, as it is a member of the page.
    sheetOpen_ = false;
    auto reloading = reloadPinnedCount();
    co_await std::move(reloading);
    // The page may also have gone during the reload, so alive is tested again. The reload comes
    // first, which means a chosen message closes the page after the count request has ended.
    if (!*alive || !chosen || chosen->isEmpty())
        co_return;
    close(*chosen);
}

QCoro::Task<void> GroupChatInfoPage::reloadPinnedCount()
{
    // These local pointers keep the detail and the repository alive across the wait. Nothing below
    // it uses the page's members, so no check on alive is needed here.
    const std::shared_ptr<GroupDetailViewModel> detail = args_.detail;
    const std::shared_ptr<ChatRepository> chats = givenOrRegistered(args_.chats);
    if (!detail || !chats)
        co_return;
    const QString groupId = detail->groupId();
    try {
        auto listing = chats->listPinned(groupId);
        const QList<ChatMessage> pinned = co_await std::move(listing);
        detail->setPinnedMessageCount(static_cast<int>(pinned.size()));
    } catch (...) {
        debugLog(QStringLiteral("[GroupChatInfoPage] pinned count of ") + groupId + QStringLiteral(" not reloaded: ") +
                 describeError(std::current_exception()));
    }
}

QCoro::Task<void> GroupChatInfoPage::leaveGroup()
{
    const std::shared_ptr<ConversationRepository> conversations = givenOrRegistered(args_.conversations);
    // A second tap is ignored while a request runs, and so is a tap with no repository or no
    // detail.
    if (leaving_ || !conversations || !args_.detail)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const QString groupId = args_.detail->groupId();
    leaving_ = true;
    leave_->setEnabled(false);
    // The error is stored rather than handled in the catch block, so that success and failure
    // share the check on alive and the reset of the button.
    std::exception_ptr failure;
    try {
        auto leaving = conversations->deleteConversation(groupId);
        co_await std::move(leaving);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    leaving_ = false;
    leave_->setEnabled(true);
    if (!failure) {
        // The opener's list still shows the group it just left.
        if (args_.onRefresh)
            startDetached(args_.onRefresh(), kTag, QStringLiteral("refreshOpener"));
        close(QString::fromLatin1(kGroupInfoAnswerLeave));
        co_return;
    }
    debugLog(QStringLiteral("[GroupChatInfoPage] leave of ") + groupId + QStringLiteral(" failed: ") +
             describeError(failure));
    const AppLocalizations texts = appTextsOf(this);
    std::optional<QString> message;
    // Rethrown to sort it by type: an owner is told to transfer the group first, and other errors
    // get the general mapping with a fallback text.
    try {
        std::rethrow_exception(failure);
    } catch (const OwnerMustTransferError&) {
        message = texts.pick("你是群主。退出前请先将群主转让给其他成员。",
                             "You are the group owner. Transfer ownership to another member before leaving.");
    } catch (...) {
        message =
            errorMessageOfException(failure, texts.pick("出错了，请重试。", "Something went wrong. Please try again."));
    }
    if (message)
        showToast(*message);
}

QCoro::Task<void> GroupChatInfoPage::openSharedContent()
{
    AppRouter* router = AppRouter::of(this);
    const QString groupId = args_.detail ? args_.detail->group()->id : QString();
    if (!router || groupId.isEmpty())
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    // Named locals live in the coroutine frame, so they remain valid until the pushed page has
    // answered.
    const QString location = QStringLiteral("/shared-content");
    const QVariant conversationId(groupId);
    auto pushing = router->push(location, conversationId);
    const QVariant answer = co_await std::move(pushing);
    if (!*alive)
        co_return;
    // Going back without a choice gives a QVariant with no text, so the id is empty and this page
    // stays open.
    const QString messageId = answer.toString();
    if (!messageId.isEmpty())
        close(messageId);
}

}  // namespace quillo
