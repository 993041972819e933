#pragma once

#include "lib/messages/views/painted_part.h"
#include "lib/models/chat_message.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

// What a bubble part of another subsystem is built from.
struct BubblePartRequest {
    ChatMessage message;
    bool own = false;
    std::optional<QString> shownName;
    QString inviteCode;  // the group-invite card's
    QString link;        // the trimmed content
};
using BubblePartFactory = std::function<std::unique_ptr<PaintedPart>(const BubblePartRequest&, const PartContext&)>;

// The parts of a message that other subsystems own (the group-invite card),
// registered by those subsystems' install functions, so that the message
// views never include a feature's views. A kind without a factory makes no
// part, and the bubble shows the message as a plain text instead.
namespace bubble_parts {
inline constexpr const char* kGroupInviteCard = "group-invite-card";

void registerPart(const QString& kind, BubblePartFactory factory);
void unregisterPart(const QString& kind);
bool hasPart(const QString& kind);
std::unique_ptr<PaintedPart> create(const QString& kind, const BubblePartRequest& request, const PartContext& context);
}  // namespace bubble_parts

}  // namespace quillo
