#pragma once

#include "lib/messages/views/painted_part.h"
#include "lib/models/chat_message.h"
#include "lib/models/group_conversation.h"
#include "lib/models/user_summary.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

// What the group chat screen knows that a system event's item needs: the
// group, its detail state, the meeting session on this device and the
// meeting join in progress, and the screen's two meeting actions.
struct GroupEventScreen {
    GroupConversation group;
    bool detailLoaded = false;
    bool meetingSessionActive = false;
    bool joiningMeeting = false;
    // The message whose card started the running join.
    std::optional<QString> joiningMessageId;
    std::function<void(const ChatMessage&)> joinMeeting;
    // Returns to the meeting room when the session is active, joins otherwise.
    std::function<void(const ChatMessage&)> returnToMeeting;
};

// The values a voice meeting card is drawn from.
struct VoiceMeetingCardInputs {
    ChatMessage message;
    std::optional<Meeting> currentMeeting;  // the group's
    bool sessionActive = false;
    std::optional<UserSummary> starter;
    std::function<void()> onJoin;
    std::function<void()> onReturn;
    bool detailLoaded = false;
    bool joining = false;
    bool joinFromThisCard = false;
};

// The meetings views install the card; without one a meeting event shows
// its sentence as an event row.
using VoiceMeetingCardFactory = std::function<std::unique_ptr<PaintedPart>(VoiceMeetingCardInputs, PartContext)>;
void setVoiceMeetingCardFactory(VoiceMeetingCardFactory factory);

// The group chat's own item for a system message: the meeting card, the
// event row, or an empty item of no size when there is no text; null tells
// the screen to build the ordinary item (call records, check-ins, ordinary
// messages).
std::unique_ptr<PaintedPart> groupSystemEventItem(const GroupEventScreen& screen, const ChatMessage& message,
                                                  PartContext context);

// A part of no size: the item of an event without a text.
class EmptyPart : public PaintedPart {
public:
    using PaintedPart::PaintedPart;

protected:
    QSize layout(int) override { return {}; }
    void paintPart(QPainter&) override {}
};

}  // namespace quillo
