/*
 * Implements a direct chat as shared read-only data: a change copies the fields, edits the copy
 * and wraps it in a new object, so other holders keep the old values.
 */
#include "lib/models/direct_conversation.h"

namespace quillo {

DirectConversation::DirectConversation()
{
    // Default-built chats all point to this one instance and allocate nothing further.
    static const QExplicitlySharedDataPointer<const Data> empty(new Data);
    d_ = empty;
}

DirectConversation::DirectConversation(Fields fields)
{
    auto* data = new Data;
    data->fields = std::move(fields);
    d_ = QExplicitlySharedDataPointer<const Data>(data);
}

DirectConversation DirectConversation::copyWith(const Changes& c) const
{
    Fields f = d_->fields;
    if (c.id)
        f.id = *c.id;
    if (c.peer)
        f.peer = *c.peer;
    // A relationship can be replaced but not emptied through Changes.
    if (c.relationship)
        f.relationship = c.relationship;
    if (c.lastMessages)
        f.lastMessages = *c.lastMessages;
    if (c.unreadCount)
        f.unreadCount = *c.unreadCount;
    if (c.pinned)
        f.pinned = *c.pinned;
    if (c.pinnedAt)
        f.pinnedAt = c.pinnedAt;
    if (c.clearPinnedAt)
        f.pinnedAt.reset();
    if (c.muted)
        f.muted = *c.muted;
    return DirectConversation(std::move(f));
}

DirectConversation newDirectConversationWith(const UserSummary& peer)
{
    DirectConversation::Fields f;
    f.peer = peer;
    return DirectConversation(std::move(f));
}

}  // namespace quillo
