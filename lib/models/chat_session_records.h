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

// The group in which a point gift is made.
struct GiftGroupContext {
    QString conversationId;
    QString groupName;
    qint64 memberCount = 0;
    bool operator==(const GiftGroupContext&) const = default;
};

// The recipient of one point gift: the extra of the gift amount page. At
// most one of `group` and `conversationId` is set; with neither, the gift
// was started from the wallet.
struct GiftTarget {
    QString userId;
    QString displayName;
    std::optional<QString> avatarUrl;
    std::optional<GiftGroupContext> group;
    std::optional<QString> conversationId;  // a direct chat's; empty while it has none
    bool operator==(const GiftTarget&) const = default;
};
// A friend: `userDisplayName` of the user, the avatar URL as held.
GiftTarget giftTargetOfFriend(const UserSummary& user);
// The peer of a direct chat, with that chat's conversation id.
GiftTarget giftTargetOfPeer(const UserSummary& peer, const QString& conversationId);

}  // namespace quillo

Q_DECLARE_METATYPE(quillo::CallStartArgs)
Q_DECLARE_METATYPE(quillo::SendRedPacketArgs)
Q_DECLARE_METATYPE(quillo::GiftTarget)
