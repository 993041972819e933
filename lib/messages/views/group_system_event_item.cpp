/*
 * Turns a group's system message into the part that shows it. The message is first resolved to an
 * event, whose kind picks an empty part, a text row or a meeting card. The card comes from a
 * factory held in one slot for the whole process, which must be set before the item is built;
 * until then the event's sentence takes the card's place.
 */
#include "lib/messages/views/group_system_event_item.h"

#include "lib/messages/group_system_event.h"
#include "lib/messages/system_event_text.h"
#include "lib/messages/views/system_message_row.h"

namespace quillo {

namespace {

VoiceMeetingCardFactory& meetingCardFactory()
{
    // Created on first use, so installing a factory works even during static initialisation. It
    // starts empty, which the item builder checks before calling it.
    static VoiceMeetingCardFactory factory;
    return factory;
}

}  // namespace

void setVoiceMeetingCardFactory(VoiceMeetingCardFactory factory)
{
    meetingCardFactory() = std::move(factory);
}

std::unique_ptr<PaintedPart> groupSystemEventItem(const GroupEventScreen& screen, const ChatMessage& message,
                                                  PartContext context)
{
    const std::optional<GroupSystemEvent> event = groupSystemEventOf(message, screen.group, context.texts);
    if (!event)
        return nullptr;
    switch (event->kind) {
    case GroupSystemEvent::Kind::Empty: return std::make_unique<EmptyPart>(context);
    case GroupSystemEvent::Kind::EventRow:
        return std::make_unique<GroupSystemEventRow>(event->text, event->names, event->isTransfer, context);
    case GroupSystemEvent::Kind::MeetingCard: break;
    }
    if (!meetingCardFactory()) {
        const QString text = systemEventText(message, context.texts, &screen.group).value_or(QString());
        return std::make_unique<GroupSystemEventRow>(text, QStringList(), false, context);
    }
    VoiceMeetingCardInputs inputs;
    inputs.message = message;
    inputs.currentMeeting = screen.group->activeMeeting;
    inputs.sessionActive = screen.meetingSessionActive;
    inputs.starter = event->starter;
    // The handlers keep their own copies of the action and the message, so the card does not
    // depend on the screen value passed in. An unset action turns the tap into a no-op.
    const std::function<void(const ChatMessage&)> join = screen.joinMeeting;
    const std::function<void(const ChatMessage&)> back = screen.returnToMeeting;
    inputs.onJoin = [join, message] {
        if (join)
            join(message);
    };
    inputs.onReturn = [back, message] {
        if (back)
            back(message);
    };
    inputs.detailLoaded = screen.detailLoaded;
    inputs.joining = screen.joiningMeeting;
    inputs.joinFromThisCard = screen.joiningMessageId == message->id;
    return meetingCardFactory()(std::move(inputs), std::move(context));
}

}  // namespace quillo
