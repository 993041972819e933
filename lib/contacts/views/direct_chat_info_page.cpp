#include "lib/contacts/views/direct_chat_info_page.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillo {
namespace {

constexpr int kPanelWidth = 560;

QPushButton* actionButton(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setMinimumHeight(40);
    button->setFont(appFont(15));
    return button;
}

}  // namespace

DirectChatInfoPage::DirectChatInfoPage(DirectChatInfoArgs args, QWidget* parent)
    : QWidget(parent), args_(std::move(args))
{
    setObjectName(QStringLiteral("directChatInfoPage"));
    const AppLocalizations texts = appTextsOf(this);
    auto* body = new QWidget();
    auto* centred = new QHBoxLayout(body);
    centred->setContentsMargins(24, 16, 24, 24);
    auto* panel = new QWidget(body);
    panel->setMaximumWidth(kPanelWidth);
    centred->addWidget(panel);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    title_ = new QLabel(userDisplayName(args_.conversation->peer), body);
    title_->setObjectName(QStringLiteral("directChatInfoName"));
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    title_->setFont(appFont(20, QFont::Bold));
    column->addWidget(title_);
    column->addSpacing(8);

    search_ =
        actionButton(texts.pick("查找聊天记录", "Search chat history"), QStringLiteral("directChatInfoSearch"), body);
    connect(search_, &QPushButton::clicked, this, [this] { close(QString::fromLatin1(kInfoAnswerSearch)); });
    column->addWidget(search_);

    auto* jumpRow = new QHBoxLayout();
    jumpRow->setSpacing(8);
    messageId_ = new QLineEdit(body);
    messageId_->setObjectName(QStringLiteral("directChatInfoMessageId"));
    messageId_->setPlaceholderText(texts.pick("消息 ID", "Message ID"));
    messageId_->setMinimumHeight(40);
    jumpRow->addWidget(messageId_, 1);
    goToMessage_ = actionButton(texts.pick("定位到消息", "Go to message"), QStringLiteral("directChatInfoGoTo"), body);
    goToMessage_->setEnabled(false);
    connect(messageId_, &QLineEdit::textChanged, this,
            [this](const QString& text) { goToMessage_->setEnabled(!text.trimmed().isEmpty()); });
    connect(goToMessage_, &QPushButton::clicked, this, [this] {
        const QString id = messageId_->text().trimmed();
        if (!id.isEmpty())
            close(id);
    });
    connect(messageId_, &QLineEdit::returnPressed, goToMessage_, &QPushButton::click);
    jumpRow->addWidget(goToMessage_);
    column->addLayout(jumpRow);

    clearHistory_ =
        actionButton(texts.pick("清空聊天记录", "Clear chat history"), QStringLiteral("directChatInfoClear"), body);
    connect(clearHistory_, &QPushButton::clicked, this, [this] {
        if (args_.onHistoryCleared)
            args_.onHistoryCleared();
        close(QString::fromLatin1(kInfoAnswerClearHistory));
    });
    column->addWidget(clearHistory_);

    deleteFriend_ = actionButton(texts.pick("删除好友", "Delete friend"), QStringLiteral("directChatInfoDelete"), body);
    deleteFriend_->setEnabled(static_cast<bool>(args_.onRemoveFriend));
    connect(deleteFriend_, &QPushButton::clicked, this, [this] {
        startDetached(removeFriend(), QStringLiteral("DirectChatInfoPage"), QStringLiteral("removeFriend"));
    });
    column->addWidget(deleteFriend_);
    column->addStretch(1);

    auto* page = new AppBackButton(texts.pick("聊天信息", "Chat info"), body, QStringLiteral("/chats"), this);
    body->setParent(page);
    back_ = page->backButton();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
}

DirectChatInfoPage::~DirectChatInfoPage()
{
    *alive_ = false;
}

void DirectChatInfoPage::close(const QVariant& answer)
{
    AppRouter* router = AppRouter::of(this);
    if (router && router->canPop() && router->topPage() == this)
        router->pop(answer);
}

QCoro::Task<void> DirectChatInfoPage::removeFriend()
{
    if (removing_ || !args_.onRemoveFriend)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    removing_ = true;
    deleteFriend_->setEnabled(false);
    bool removed = false;
    try {
        auto removing = args_.onRemoveFriend(args_.conversation);
        removed = co_await std::move(removing);
    } catch (...) {
        debugLog(QStringLiteral("[DirectChatInfoPage] Remove friend failed: ") +
                 describeError(std::current_exception()));
    }
    if (!*alive)
        co_return;
    removing_ = false;
    deleteFriend_->setEnabled(true);
    if (removed)
        close(QString::fromLatin1(kInfoAnswerDeleteFriend));
}

}  // namespace quillo
