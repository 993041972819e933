#pragma once

#include "lib/models/conversation_dto.h"
#include "lib/models/message_dto.h"
#include "lib/models/pages.h"
#include "lib/models/user_summary.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillo {

// The request and answer records of the conversation, message and search
// endpoints. Readers follow the shared lenient rule (absent and null read as
// none, a wrong kind throws JsonFormatError).

// How long a conversation stays muted.
enum class MuteDuration { OneHour, EightHours, OneDay, OneWeek, Forever };
// "ONE_HOUR", "EIGHT_HOURS", "ONE_DAY", "ONE_WEEK", "FOREVER".
QString muteDurationWireValue(MuteDuration duration);

struct MuteRequest {
    MuteDuration duration = MuteDuration::OneHour;
    QJsonObject toJson() const;
};

struct MuteResult {
    std::optional<QDateTime> mutedUntil;
    static MuteResult fromJson(const QJsonObject& json);
};

struct PinResult {
    std::optional<QDateTime> pinnedAt;
    static PinResult fromJson(const QJsonObject& json);
};

enum class DeleteConversationOutcome { Left, Dissolved, Cleared };

// `outcome` in upper case: "LEFT" left, "DISSOLVED" dissolved, anything else
// (absent too) cleared.
struct DeleteConversationResult {
    DeleteConversationOutcome outcome = DeleteConversationOutcome::Cleared;
    static DeleteConversationResult fromJson(const QJsonObject& json);
};

// The wallpaper chosen for a conversation; none clears it (sent as null).
struct ChatWallpaperSelection {
    std::optional<QString> wallpaperId;
    QJsonObject toJson() const;
};

// A conversation's wallpaper as the server states it. The URL is kept only
// when it is a network address (acceptServerMediaUrl).
struct ConversationWallpaperChange {
    std::optional<QString> wallpaperId;
    std::optional<QString> wallpaperUrl;
    static ConversationWallpaperChange fromJson(const QJsonObject& json);
    bool operator==(const ConversationWallpaperChange&) const = default;
};

// The body of a send. `content`, `attachmentId`, `durationMs` and `replyToId`
// only when set; the mentions (normalised) and `mentionAll` only when the
// normalised list is not empty or mention-all is on.
struct SendMessageRequest {
    QString clientId;
    QString type = QStringLiteral("TEXT");
    std::optional<QString> content;
    std::optional<QString> attachmentId;
    std::optional<qint64> durationMs;
    std::optional<QString> replyToId;
    QStringList mentionUserIds;
    bool mentionAll = false;

    QJsonObject toJson() const;
};

// The answer of send, forward and edit.
struct ServerMessage {
    QString id;  // empty when absent
    std::optional<QString> senderId;
    std::optional<QString> clientId;
    std::optional<qint64> seq;
    QString type = QStringLiteral("TEXT");
    std::optional<QString> content;
    std::optional<qint64> durationMs;
    std::optional<QString> attachmentId;
    QJsonValue attachment = QJsonValue(QJsonValue::Undefined);  // as the server sent it
    std::optional<QJsonObject> metadata;
    QStringList mentionedUserIds;
    bool mentionsAll = false;
    std::optional<QDateTime> editedAt;
    std::optional<QDateTime> createdAt;

    static ServerMessage fromJson(const QJsonObject& json);
};

// The body of a forward: the new message's clientId and the source message.
struct ClientMessageRef {
    QString clientId;
    QString messageId;
    QJsonObject toJson() const;
};

// The body of an edit: `content`; the mentions (normalised) and `mentionAll`
// only when `includeMentions`.
struct MessageEditRequest {
    QString content;
    QStringList mentionUserIds;
    bool mentionAll = false;
    bool includeMentions = false;
    QJsonObject toJson() const;
};

// The pinned-messages list and the answer of pinning: `items` as objects.
struct MessagePage {
    QList<QJsonObject> items;
    static MessagePage fromJson(const QJsonObject& json);
};

struct MessageReactions {
    QList<ReactionCountDto> reactions;
    static MessageReactions fromJson(const QJsonObject& json);
};

// Who reacted with what.
struct ReactionDetail {
    QString emoji;
    UserBriefDto user;  // empty when absent
    std::optional<QDateTime> reactedAt;
    static ReactionDetail fromJson(const QJsonObject& json);
};

struct ReactionRequest {
    QString emoji;
    QJsonObject toJson() const;
};

// One user of the combined search; `relationship` is read and not kept.
struct SearchUserHit {
    QString id;  // empty when absent
    std::optional<QString> nickname;
    std::optional<QString> displayName;
    std::optional<QString> avatarUrl;
    std::optional<QString> bio;
    std::optional<QString> remark;
    std::optional<QDateTime> deletedAt;
    static SearchUserHit fromJson(const QJsonObject& json);
};

// The combined search of chats, users and messages, read leniently: `chats`
// and `users` that are not lists read empty (so do elements that are not
// objects), `messages` that is not an object reads none.
struct SearchResponse {
    QList<ConversationSummaryDto> chats;
    QList<SearchUserHit> users;
    std::optional<MessageSearchPageDto> messages;
    QString query;  // empty when absent
    static SearchResponse fromJson(const QJsonObject& json);
};

// The kinds of shared content of a conversation, in tab order.
enum class SharedKind { media, files, links, stickersGifs };
// "SharedKind.media" and so on.
QString toString(SharedKind kind);
// The query's `kind`: "MEDIA", "FILES", "LINKS", "STICKERS_GIFS".
QString sharedKindWireText(SharedKind kind);

// How many items of each kind a conversation holds; all 0 until known.
struct SharedCounts {
    qint64 media = 0;
    qint64 files = 0;
    qint64 links = 0;
    qint64 stickersGifs = 0;
    qint64 of(SharedKind kind) const;
    // Strict: each key a number (cut toward zero), missing or null 0; any
    // other kind fails the whole answer.
    static SharedCounts fromJson(const QJsonObject& json);
    friend bool operator==(const SharedCounts&, const SharedCounts&) = default;
};

// One raw page of shared content: `items` that is not a list reads empty,
// an element that is not an object fails, `nextCursor` is text or null.
struct SharedContentPageDto {
    std::optional<QString> nextCursor;
    QList<QJsonObject> items;
    static SharedContentPageDto fromJson(const QJsonObject& json);
};

}  // namespace quillo
