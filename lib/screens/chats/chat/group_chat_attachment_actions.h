#pragma once

#include "lib/media/attachment_menu_items.h"
#include "lib/media/attachment_picking.h"
#include "lib/models/chat_message.h"
#include "lib/models/group_conversation.h"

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

// What the group's attachment actions need of the page that hosts them.
struct GroupChatAttachmentHost {
    // The page: the pick operations stop once it is gone or hidden, and the
    // camera is pushed on the router that holds it.
    QPointer<QWidget> page;
    // The group record as the page shows it now.
    std::function<GroupConversation()> group;
    // The page's sending flag around the staged send.
    std::function<void(bool sending)> setSending;
    // After a staged file went out: the composer's text, the reply target
    // and its remembered sender are cleared.
    std::function<void()> onStagedSent;
    // At the end of a staged send, sent or not.
    std::function<void()> scrollToNewest;
    // Closes the attachment menu.
    std::function<void()> closeMenu;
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

// The group chat's attachment side: the composer's send of the staged file,
// the five entries of the attachment menu, and the list's actions on a
// pending or failed attachment message. Log tag "[GroupChatAttachmentActions]".
class GroupChatAttachmentActions : public QObject {
    Q_OBJECT
public:
    GroupChatAttachmentActions(std::shared_ptr<GroupChatViewModel> viewModel, GroupChatAttachmentHost host,
                               QObject* parent = nullptr);
    ~GroupChatAttachmentActions() override;

    // The staged file with the trimmed text as its caption (none when blank),
    // the mentions and the reply. A file the group may not send does nothing;
    // an exception toasts "Failed to upload file".
    QCoro::Task<void> sendStaged(QString text, bool mentionAll, QStringList mentionUserIds,
                                 std::optional<ChatMessage> replyTo, std::optional<QString> replySenderName);
    // Closes the menu, then opens the entry's source or route. The task
    // completes when the pick (or the pushed page) is done.
    QCoro::Task<void> onAttachmentEntry(AttachmentMenuItem entry);

    // The list's actions.
    void retryUpload(const ChatMessage& message);
    QCoro::Task<void> discardUpload(ChatMessage message);
    QCoro::Task<void> deleteFailedMessage(ChatMessage message);
    void removeFailedUpload(const ChatMessage& message);

    // Ends every action: what still runs finds the page gone.
    void dispose();

    static QString uploadFailedText();

private:
    std::shared_ptr<GroupChatViewModel> viewModel_;
    GroupChatAttachmentHost host_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillo
