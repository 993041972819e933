#pragma once

#include "lib/models/direct_conversation.h"
#include "lib/models/group_conversation.h"

#include <QList>
#include <QMetaType>
#include <QVariant>

#include <functional>

namespace quillo {

// Called by a chat screen with what changed in its conversation; the
// caller's answer (none when it has nothing to give back).
using ChatRouteCallback = std::function<QVariant(const QVariant& change)>;

// The extra of "/chat-detail": the direct row and the conversation lists it
// was opened from.
struct DirectChatRouteArgs {
    DirectConversation conversation;
    QList<DirectConversation> directRows;
    QList<GroupConversation> groupRows;
    ChatRouteCallback callback;
};

// The extra of "/group-chat".
struct GroupChatRouteArgs {
    GroupConversation group;
    QList<DirectConversation> directRows;
    QList<GroupConversation> groupRows;
    ChatRouteCallback callback;
};

}  // namespace quillo

Q_DECLARE_METATYPE(quillo::DirectChatRouteArgs)
Q_DECLARE_METATYPE(quillo::GroupChatRouteArgs)
