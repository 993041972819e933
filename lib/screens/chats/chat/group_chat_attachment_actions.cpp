#include "lib/screens/chats/chat/group_chat_attachment_actions.h"

#include "lib/app/app_localizations.h"
#include "lib/app/notifications/chat_route_args.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/base/logger.h"
#include "lib/chat/group_chat_view_model.h"
#include "lib/chat/staged_attachment.h"
#include "lib/media/views/camera_capture_screen.h"
#include "lib/models/chat_session_records.h"

#include <QVariant>

namespace quillo {

namespace {

// The largest staged file the group sends.
constexpr qint64 kGroupStagedLimit = 26'214'400;

QCoro::Task<std::optional<PickedFile>> pickWithCamera(QPointer<AppRouter> router)
{
    if (!router)
        co_return std::nullopt;
    auto picking = pickFromCamera(*router);
    co_return co_await std::move(picking);
}

QCoro::Task<std::optional<PickedFile>> pickFromLibrary()
{
    auto picking = pickMediaFile();
    co_return co_await std::move(picking);
}

}  // namespace

bool groupStagedFileAcceptable(const std::optional<StagedAttachment>& staged)
{
    if (!staged)
        return true;
    return !staged->fileName.isEmpty() && !staged->mimeType.isEmpty() && staged->bytes.size() <= kGroupStagedLimit;
}

QSet<AttachmentMenuItem> groupAttachmentHiddenEntries(const GroupConversation& group, bool accessConfirmed)
{
    const QMap<QString, bool> features = group->features;
    const GroupFeatureLookup lookup = [features](const QString& name) {
        const auto found = features.constFind(name);
        if (found == features.constEnd())
            return QVariant();
        return QVariant(found.value());
    };
    return attachmentMenuHiddenItems(QVariant(accessConfirmed), lookup);
}

// ---------------------------------------------------------------- target

GroupChatAttachmentTarget::GroupChatAttachmentTarget(std::shared_ptr<GroupChatViewModel> viewModel,
                                                     std::function<bool()> isShown, std::function<bool()> maySend)
    : viewModel_(viewModel), isShown_(std::move(isShown)), maySend_(std::move(maySend))
{
}

bool GroupChatAttachmentTarget::isShown() const
{
    return !viewModel_.expired() && (!isShown_ || isShown_());
}

bool GroupChatAttachmentTarget::maySend() const
{
    const std::shared_ptr<GroupChatViewModel> viewModel = viewModel_.lock();
    if (!viewModel)
        return false;
    if (maySend_)
        return maySend_();
    return viewModel->canSendMessages();
}

void GroupChatAttachmentTarget::stage(QByteArray bytes, QString mimeType, QString fileName, std::optional<int> width,
                                      std::optional<int> height)
{
    if (const std::shared_ptr<GroupChatViewModel> viewModel = viewModel_.lock())
        viewModel->stageAttachment(std::move(bytes), std::move(mimeType), std::move(fileName), width, height);
}

QCoro::Task<bool> GroupChatAttachmentTarget::sendVideo(QString mimeType, QString fileName, bool deleteAfter,
                                                       std::function<std::shared_ptr<QIODevice>()> openStream,
                                                       QString localPath, qint64 size)
{
    const std::shared_ptr<GroupChatViewModel> viewModel = viewModel_.lock();
    if (!viewModel)
        co_return false;
    auto sending = viewModel->sendVideo(std::move(mimeType), std::move(fileName), deleteAfter, std::move(openStream),
                                        std::move(localPath), size);
    co_return co_await std::move(sending);
}

// ---------------------------------------------------------------- actions

GroupChatAttachmentActions::GroupChatAttachmentActions(std::shared_ptr<GroupChatViewModel> viewModel,
                                                       GroupChatAttachmentHost host, QObject* parent)
    : QObject(parent), viewModel_(std::move(viewModel)), host_(std::move(host))
{
}

GroupChatAttachmentActions::~GroupChatAttachmentActions()
{
    *alive_ = false;
}

void GroupChatAttachmentActions::dispose()
{
    *alive_ = false;
    alive_ = std::make_shared<bool>(false);
}

QString GroupChatAttachmentActions::uploadFailedText()
{
    return currentAppTexts().pick("文件上传失败", "Failed to upload file");
}

QCoro::Task<void> GroupChatAttachmentActions::sendStaged(QString text, bool mentionAll, QStringList mentionUserIds,
                                                         std::optional<ChatMessage> replyTo,
                                                         std::optional<QString> replySenderName)
{
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<GroupChatViewModel> viewModel = viewModel_;
    if (!*alive || !viewModel || !viewModel->stagedAttachment())
        co_return;
    // A file the group may not send stays staged under its too-large mark.
    if (!groupStagedFileAcceptable(viewModel->stagedAttachment()))
        co_return;
    if (host_.setSending)
        host_.setSending(true);
    std::optional<QString> caption;
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty())
        caption = trimmed;
    bool sent = false;
    bool failed = false;
    try {
        auto sending = viewModel->sendAttachment(caption, mentionAll, std::move(mentionUserIds), std::move(replyTo),
                                                 std::move(replySenderName));
        sent = co_await std::move(sending);
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[GroupChatAttachmentActions] send failed: %1").arg(describeError(error)));
        failed = true;
    } catch (...) {
        failed = true;
    }
    if (!*alive)
        co_return;
    if (sent && host_.onStagedSent)
        host_.onStagedSent();
    if (failed)
        showToast(uploadFailedText());
    if (host_.setSending)
        host_.setSending(false);
    if (host_.scrollToNewest)
        host_.scrollToNewest();
}

QCoro::Task<void> GroupChatAttachmentActions::onAttachmentEntry(AttachmentMenuItem entry)
{
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<GroupChatViewModel> viewModel = viewModel_;
    if (!*alive || !viewModel)
        co_return;
    if (host_.closeMenu)
        host_.closeMenu();
    const QPointer<QWidget> page = host_.page;
    const std::function<bool()> shown = [alive, page] { return *alive && page && page->isVisible(); };
    const std::function<GroupConversation()> groupOf = host_.group;
    const std::function<bool()> maySend = [groupOf, viewModel] {
        if (groupOf)
            return groupCanSendMessages(groupOf());
        return viewModel->canSendMessages();
    };
    const std::shared_ptr<AttachmentChatTarget> target =
        std::make_shared<GroupChatAttachmentTarget>(viewModel, shown, maySend);
    GroupConversation group = viewModel->group();
    if (groupOf)
        group = groupOf();

    if (entry == AttachmentMenuItem::photoLibrary) {
        PickOperation pick = [] { return pickFromLibrary(); };
        auto picking = pickAndSendMedia(target, std::move(pick));
        co_await std::move(picking);
    } else if (entry == AttachmentMenuItem::camera) {
        // The camera page goes on the navigator that holds the chat.
        QPointer<AppRouter> router;
        if (page)
            router = AppRouter::of(page);
        if (!router)
            co_return;
        PickOperation pick = [router] { return pickWithCamera(router); };
        auto picking = pickAndSendMedia(target, std::move(pick));
        co_await std::move(picking);
    } else if (entry == AttachmentMenuItem::file) {
        auto picking = pickAndSendDocument(target);
        co_await std::move(picking);
    } else if (entry == AttachmentMenuItem::redEnvelope) {
        SendRedPacketArgs args;
        args.conversationId = group->id;
        args.isGroup = true;
        args.memberCount = group->memberUsers.size();
        const QString location = QStringLiteral("/red-packets/send");
        const QVariant extra = QVariant::fromValue(args);
        auto pushing = pushRoute(location, extra);
        co_await std::move(pushing);
    } else if (entry == AttachmentMenuItem::transferMoney) {
        const QString location = QStringLiteral("/wallet/transfer/group");
        const QVariant extra = QVariant::fromValue(group);
        auto pushing = pushRoute(location, extra);
        co_await std::move(pushing);
    }
}

void GroupChatAttachmentActions::retryUpload(const ChatMessage& message)
{
    if (*alive_ && viewModel_)
        viewModel_->retryUpload(message);
}

QCoro::Task<void> GroupChatAttachmentActions::discardUpload(ChatMessage message)
{
    const std::shared_ptr<GroupChatViewModel> viewModel = viewModel_;
    if (!*alive_ || !viewModel)
        co_return;
    auto discarding = viewModel->discardUpload(std::move(message));
    co_await std::move(discarding);
}

QCoro::Task<void> GroupChatAttachmentActions::deleteFailedMessage(ChatMessage message)
{
    const std::shared_ptr<GroupChatViewModel> viewModel = viewModel_;
    if (!*alive_ || !viewModel)
        co_return;
    auto deleting = viewModel->cancelUploadAndDelete(std::move(message));
    co_await std::move(deleting);
}

void GroupChatAttachmentActions::removeFailedUpload(const ChatMessage& message)
{
    if (*alive_ && viewModel_)
        viewModel_->removeFailedUpload(message);
}

}  // namespace quillo
