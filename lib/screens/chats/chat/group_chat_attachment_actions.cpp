/*
 * Binds the shared attachment menu and pickers to one group chat. The actions object hands the
 * pickers a target, through which a picked file is staged on the view model or a video is sent
 * straight away. A staged file then leaves through sendStaged, which adds the caption, mentions
 * and reply. Permission and wallet routes are read from the group record the page shows, with the
 * view model's record as the fallback. Code that continues after an await relies on copies held by
 * the coroutine and on the shared alive flag.
 */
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

}  // namespace

bool groupStagedFileAcceptable(const std::optional<StagedAttachment>& staged)
{
    if (!staged)
        return true;
    // The limit is inclusive: 26,214,400 bytes pass and 26,214,401 do not. A missing name or MIME
    // type refuses the file whatever its size.
    return !staged->fileName.isEmpty() && !staged->mimeType.isEmpty() && staged->bytes.size() <= kGroupStagedLimit;
}

QSet<AttachmentMenuItem> groupAttachmentHiddenEntries(const GroupConversation& group, bool accessConfirmed)
{
    const QMap<QString, bool> features = group->features;
    // The lookup keeps its own copy of the map, so it does not depend on the group record staying
    // alive.
    const GroupFeatureLookup lookup = [features](const QString& name) {
        const auto found = features.constFind(name);
        // A feature the record does not mention answers with an invalid QVariant, which stays
        // distinct from one stored as false.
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
    // The view model is tested first, so the page's callback is not asked once the view model has
    // gone. Without a callback the chat counts as shown.
    return !viewModel_.expired() && (!isShown_ || isShown_());
}

bool GroupChatAttachmentTarget::maySend() const
{
    const std::shared_ptr<GroupChatViewModel> viewModel = viewModel_.lock();
    if (!viewModel)
        return false;
    // The page's answer takes precedence; the view model's own rule decides when no callback was
    // given.
    if (maySend_)
        return maySend_();
    return viewModel->canSendMessages();
}

void GroupChatAttachmentTarget::stage(QByteArray bytes, QString mimeType, QString fileName, std::optional<int> width,
                                      std::optional<int> height)
{
    // A file picked after the view model has gone is dropped silently.
    if (const std::shared_ptr<GroupChatViewModel> viewModel = viewModel_.lock())
        viewModel->stageAttachment(std::move(bytes), std::move(mimeType), std::move(fileName), width, height);
}

QCoro::Task<bool> GroupChatAttachmentTarget::sendVideo(QString mimeType, QString fileName, bool deleteAfter,
                                                       std::function<std::shared_ptr<QIODevice>()> openStream,
                                                       QString localPath, qint64 size)
{
    // The locked pointer lives in the coroutine frame, so the view model cannot be destroyed while
    // the upload is awaited.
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
    : ChatAttachmentActions(viewModel, host, QStringLiteral("GroupChatAttachmentActions"), parent),
      viewModel_(std::move(viewModel)), host_(std::move(host))
{
}

GroupChatAttachmentActions::~GroupChatAttachmentActions() = default;

GroupConversation GroupChatAttachmentActions::shownGroup() const
{
    if (host_.group)
        return host_.group();
    return viewModel_->group();
}

QCoro::Task<void> GroupChatAttachmentActions::sendStaged(QString text, bool mentionAll, QStringList mentionUserIds,
                                                         std::optional<ChatMessage> replyTo,
                                                         std::optional<QString> replySenderName)
{
    // Copies of the flag and the view model stay valid across the await, even if this object is
    // destroyed meanwhile; reading the members then would go through a dead object.
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<GroupChatViewModel> viewModel = viewModel_;
    if (!*alive || !viewModel || !viewModel->stagedAttachment())
        co_return;
    // A file the group may not send stays staged under its too-large mark.
    if (!groupStagedFileAcceptable(viewModel->stagedAttachment()))
        co_return;
    // The lambda captures everything by value because it may run after this call has suspended.
    // The caption comes from sendStagedWith.
    auto sending = sendStagedWith(std::move(text), [viewModel, mentionAll, mentionUserIds, replyTo,
                                                    replySenderName](std::optional<QString> caption) {
        return viewModel->sendAttachment(std::move(caption), mentionAll, mentionUserIds, replyTo, replySenderName);
    });
    co_await std::move(sending);
    // The flag must be tested before host_, which is a member and may no longer exist.
    if (*alive && host_.scrollToNewest)
        host_.scrollToNewest();
}

void GroupChatAttachmentActions::reportStagedFailure(const std::exception_ptr&)
{
    showToast(uploadFailedText());
}

std::shared_ptr<AttachmentChatTarget> GroupChatAttachmentActions::pickTarget(std::function<bool()> shown) const
{
    // The target gets copies of the callback and the pointer, not `this`, so it can answer after
    // the actions object is gone.
    const std::function<GroupConversation()> groupOf = host_.group;
    const std::shared_ptr<GroupChatViewModel> viewModel = viewModel_;
    // The group record is fetched at each question, so a permission lost while a picker is open
    // counts at the next check.
    const std::function<bool()> maySend = [groupOf, viewModel] {
        if (groupOf)
            return groupCanSendMessages(groupOf());
        return viewModel->canSendMessages();
    };
    return std::make_shared<GroupChatAttachmentTarget>(viewModel, std::move(shown), maySend);
}

std::optional<ChatAttachmentActions::EntryRoute> GroupChatAttachmentActions::walletRoute(AttachmentMenuItem entry) const
{
    const GroupConversation group = shownGroup();
    // A red packet needs just the id and the member count, while the transfer page below receives
    // the whole record.
    if (entry == AttachmentMenuItem::redEnvelope) {
        SendRedPacketArgs args;
        args.conversationId = group->id;
        args.isGroup = true;
        args.memberCount = group->memberUsers.size();
        return EntryRoute{QStringLiteral("/red-packets/send"), QVariant::fromValue(args)};
    }
    if (entry == AttachmentMenuItem::transferMoney)
        return EntryRoute{QStringLiteral("/wallet/transfer/group"), QVariant::fromValue(group)};
    // Entries other than these two have no wallet route.
    return std::nullopt;
}

void GroupChatAttachmentActions::removeFailedUpload(const ChatMessage& message)
{
    if (*alive_ && viewModel_)
        viewModel_->removeFailedUpload(message);
}

}  // namespace quillo
