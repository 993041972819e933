#pragma once

#include "lib/media/attachment_picking.h"
#include "lib/models/chat_message.h"
#include "lib/models/group_conversation.h"
#include "lib/screens/chats/chat/chat_attachment_actions.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class GroupChatViewModel;
struct StagedAttachment;

// What the group's attachment actions need of the page besides the shared
// host.
struct GroupChatAttachmentHost : ChatAttachmentHost {
    // The group record as the page shows it now.
    std::function<GroupConversation()> group;
    // At the end of a staged send, sent or not.
    std::function<void()> scrollToNewest;
};

// A staged file the group composer may send: none staged, or one with a
// name and a MIME type of at most 26,214,400 bytes.
bool groupStagedFileAcceptable(const std::optional<StagedAttachment>& staged);
// The menu's hidden wallet entries: each needs the confirmed access and its
// group feature exactly true ("wallet.transfer", "wallet.redPacket").
QSet<AttachmentMenuItem> groupAttachmentHiddenEntries(const GroupConversation& group, bool accessConfirmed);

// The group chat's binding of the pickers: shown while the view model lives
// and `isShown` answers true; it may send while `maySend` does (the group
// record as the page shows it).
class GroupChatAttachmentTarget : public AttachmentChatTarget {
public:
    GroupChatAttachmentTarget(std::shared_ptr<GroupChatViewModel> viewModel, std::function<bool()> isShown,
                              std::function<bool()> maySend);
    bool isShown() const override;
    bool maySend() const override;
    void stage(QByteArray bytes, QString mimeType, QString fileName, std::optional<int> width,
               std::optional<int> height) override;
    QCoro::Task<bool> sendVideo(QString mimeType, QString fileName, bool deleteAfter,
                                std::function<std::shared_ptr<QIODevice>()> openStream, QString localPath,
                                qint64 size) override;

private:
    std::weak_ptr<GroupChatViewModel> viewModel_;
    std::function<bool()> isShown_;
    std::function<bool()> maySend_;
};

// The group chat's attachment side: the staged send with the mentions and
// the reply, the group's pickers' binding (sending while the record allows
// it), the group's red packet and transfer. Log tag
// "[GroupChatAttachmentActions]".
class GroupChatAttachmentActions : public ChatAttachmentActions {
    Q_OBJECT
public:
    GroupChatAttachmentActions(std::shared_ptr<GroupChatViewModel> viewModel, GroupChatAttachmentHost host,
                               QObject* parent = nullptr);
    ~GroupChatAttachmentActions() override;

    // The staged file with the trimmed text as its caption (none when blank),
    // the mentions and the reply. A file the group may not send does nothing;
    // an exception toasts "Failed to upload file". The list scrolls to the
    // newest message at the end, sent or not.
    QCoro::Task<void> sendStaged(QString text, bool mentionAll, QStringList mentionUserIds,
                                 std::optional<ChatMessage> replyTo, std::optional<QString> replySenderName);
    void removeFailedUpload(const ChatMessage& message);

protected:
    std::shared_ptr<AttachmentChatTarget> pickTarget(std::function<bool()> shown) const override;
    std::optional<EntryRoute> walletRoute(AttachmentMenuItem entry) const override;
    void reportStagedFailure(const std::exception_ptr& failure) override;

private:
    GroupConversation shownGroup() const;

    std::shared_ptr<GroupChatViewModel> viewModel_;
    GroupChatAttachmentHost host_;
};

}  // namespace quillo
