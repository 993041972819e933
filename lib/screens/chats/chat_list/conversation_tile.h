#pragma once

#include "lib/app/app_localizations.h"
#include "lib/models/call_records.h"
#include "lib/models/chat_message.h"
#include "lib/models/direct_conversation.h"
#include "lib/models/group_conversation.h"
#include "lib/models/message_kinds.h"
#include "lib/screens/chats/chat_list/view_models/chat_list_view_model.h"

#include <QDateTime>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

namespace quillo {

struct ConversationRow;

// The time of a row: "Hm" (24-hour) when it falls on the current calendar
// day, else "MMMd" (abbreviated month and day), in the locale named "zh" or "en".
QString conversationTimeLabel(const QDateTime& time, const QString& localeName, const QDateTime& now);

// Whether a direct row offers to answer its call: a call that rings, or an
// ONGOING one with at most one participant, which the peer (or nobody
// named) started.
bool hasRingingCall(const DirectConversation& row);

// The call line's count: "Group voice call" / "Group video call" without a
// count above 0, else "1 participant", "3 participants" / "3 位参与者".
QString callParticipantsLabel(const ActiveCallSummary& call, const AppLocalizations& texts);
// "Group voice call" / "群组语音通话" or the video form.
QString groupCallLabel(bool video, const AppLocalizations& texts);
// The count alone, worded as the call line words it.
QString participantCountLabel(qint64 count, const AppLocalizations& texts);

// "Someone @me" / "有人@我", set in front of a mentioned group's preview.
QString mentionPrefixText(const AppLocalizations& texts);

// The preview of a message the list shows by its kind: the kind label, or
// the kind's icon with its summary (over previewLineOf).
MessagePreviewLine conversationKindPreview(const ChatMessage& message, const AppLocalizations& texts);

// What the second line of a row shows.
struct ConversationPreviewInput {
    std::optional<ChatMessage> message;
    bool isTyping = false;
    bool hasUnread = false;
    bool showSenderName = false;
    QString senderName;
    bool mentionedMe = false;
};
struct ConversationPreviewLine {
    bool mention = false;  // "Someone @me" in front, in the accent colour
    bool typing = false;   // the whole line in the accent colour
    QString prefix;        // "You: ", "Ann: " or nothing
    std::optional<PreviewIcon> icon;
    QString text;
    // The line as one text (the mark, the prefix and the text).
    QString plainText(const AppLocalizations& texts) const;
};
ConversationPreviewLine conversationPreviewLineOf(const ConversationPreviewInput& input, const AppLocalizations& texts);

// The sender of a group row's last message: the deleted label for a deleted
// account, else the message's name, else the member's display name.
QString groupSenderName(const GroupConversation& group, const ChatMessage& message, const AppLocalizations& texts);

// Everything a painted row shows, worked out from its record.
struct ConversationTileContent {
    bool group = false;
    QString name;
    QString avatarName;  // the initials' source (no remark)
    QString avatarUrl;   // the peer's or the group's picture, empty when none
    bool deleted = false;
    bool online = false;
    bool verified = false;
    bool locked = false;
    bool pinned = false;
    bool muted = false;
    bool blocked = false;
    bool hasUnread = false;
    qint64 unreadCount = 0;
    bool inCall = false;
    bool videoCall = false;
    bool acceptCall = false;  // the Accept button shows
    QString time;
    QString callLine;  // the call line while inCall
    ConversationPreviewLine preview;
    QString invitationLine;  // the meeting line of an invited group
};
ConversationTileContent conversationTileContentOf(const ConversationRow& row, bool isTyping,
                                                  const std::optional<MeetingInvitation>& invitation,
                                                  const AppLocalizations& texts, const QDateTime& now);

// The painted delegate of the conversation list's rows, both kinds: avatar,
// name and marks, time, the preview or call line with the unread badge, and
// the meeting invitation line. A row only reads its record.
class ConversationTile : public QStyledItemDelegate {
    Q_OBJECT
public:
    struct Hooks {
        std::function<std::optional<MeetingInvitation>(const QString& conversationId)> invitationFor;
        // The current local time (the time labels).
        std::function<QDateTime()> now;
    };
    explicit ConversationTile(Hooks hooks, QObject* parent = nullptr);

    static constexpr int kRowHeight = 72;
    static constexpr int kInvitationLineHeight = 20;
    static constexpr int kAvatarSize = 48;
    static constexpr int kAcceptSize = 36;
    static constexpr int kHorizontalPadding = 16;
    static constexpr int kRowGap = 4;
    // The request row's height until its card is placed in it.
    static constexpr int kRequestItemHeight = 124;
    static constexpr int kLoadingMoreHeight = 44;

    ConversationTileContent contentAt(const QModelIndex& index) const;
    // Where the Accept button of a row lies in the view, or an empty rect.
    QRect acceptButtonRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    static QRect acceptButtonRectIn(const QRect& rowRect);
    // Whether the item is a row pinned by its time or its flag.
    static bool isPinnedRow(const QModelIndex& index);

    // An item's height, from what decides it alone: its kind, for the
    // request the card at the list's width, for a row whether it carries the
    // invitation line. The list keeps it per row.
    int measureHeight(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    Hooks hooks_;
};

// The colours rows are drawn in, per theme.
struct ConversationTileColors {
    QColor call;
    QColor pinnedBackground;
    QColor badge;
    QColor mutedBadge;
    QColor divider;
};
ConversationTileColors conversationTileColors(bool dark);

}  // namespace quillo
