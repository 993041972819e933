#pragma once

#include "lib/models/user_summary.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace quillo {

// One mention inside the composer's text: [start, end) in characters; no
// user id for a mention of everyone.
struct MentionSpan {
    qint64 start = 0;
    qint64 end = 0;
    std::optional<QString> userId;
    bool all = false;

    bool operator==(const MentionSpan&) const = default;
};

// What a send takes from the spans: their user ids normalized, and whether
// any span addresses everyone.
QStringList mentionUserIdsOf(const QList<MentionSpan>& spans);
bool mentionsAllOf(const QList<MentionSpan>& spans);

// What opens the one-to-one call screen.
struct CallStartArgs {
    UserSummary peer;
    QString conversationId;                      // empty when the chat has none
    QString callType = QStringLiteral("AUDIO");  // or "VIDEO"
    std::optional<QString> answeredCallId;       // an incoming call being answered
    // The running call to show again; owned by the call subsystem.
    std::shared_ptr<QObject> runningSession;
};

// What opens the red-packet form from a chat.
struct SendRedPacketArgs {
    QString conversationId;  // empty when the chat has none
    bool isGroup = false;
    std::optional<qint64> memberCount;  // groups only
};

// What opens the gift amount page for the chat's peer.
struct GiftPointsArgs {
    QString recipientId;
    QString recipientName;
    QString recipientAvatarUrl;
    QString conversationId;  // empty when the chat has none
};

}  // namespace quillo

Q_DECLARE_METATYPE(quillo::CallStartArgs)
Q_DECLARE_METATYPE(quillo::SendRedPacketArgs)
Q_DECLARE_METATYPE(quillo::GiftPointsArgs)
