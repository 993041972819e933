#pragma once

#include "lib/models/call_records.h"
#include "lib/models/chat_message.h"
#include "lib/models/user_summary.h"

#include <QDateTime>
#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QSharedData>
#include <QString>

#include <optional>

namespace quillo {

// A one-to-one chat; also what opens a direct chat screen. Copies share
// their data.
class DirectConversation {
public:
    struct Fields {
        QString id;  // empty for a chat not yet created on the server
        UserSummary peer;
        std::optional<QString> relationship;
        QList<ChatMessage> lastMessages;  // the last message, or empty
        qint64 unreadCount = 0;
        bool pinned = false;
        std::optional<QDateTime> pinnedAt;
        bool muted = false;
        std::optional<QDateTime> lastActivityAt;
        bool blocked = false;
        std::optional<ActiveCallSummary> activeCall;
        std::optional<QString> wallpaperId;
        std::optional<QString> wallpaperUrl;

        bool operator==(const Fields&) const = default;
    };

    // Overrides of a copy; none keeps the current value. lastActivityAt,
    // blocked, activeCall and the wallpaper are always carried over.
    struct Changes {
        std::optional<QString> id{};
        std::optional<UserSummary> peer{};
        std::optional<QString> relationship{};
        std::optional<QList<ChatMessage>> lastMessages{};
        std::optional<qint64> unreadCount{};
        std::optional<bool> pinned{};
        std::optional<QDateTime> pinnedAt{};
        std::optional<bool> muted{};
        bool clearPinnedAt = false;  // wins over `pinnedAt`
    };

    DirectConversation();
    explicit DirectConversation(Fields fields);

    const Fields& fields() const { return d_->fields; }
    const Fields* operator->() const { return &d_->fields; }

    DirectConversation copyWith(const Changes& changes) const;

    bool sharesDataWith(const DirectConversation& other) const { return d_ == other.d_; }
    bool operator==(const DirectConversation& other) const { return d_ == other.d_ || d_->fields == other.d_->fields; }

private:
    struct Data : QSharedData {
        Fields fields;
    };
    QExplicitlySharedDataPointer<const Data> d_;
};

// A chat with `peer` that the server does not know yet: empty id, no
// messages, nothing unread, every flag false.
DirectConversation newDirectConversationWith(const UserSummary& peer);

}  // namespace quillo
