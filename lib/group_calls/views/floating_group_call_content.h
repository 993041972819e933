#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace quillo {

class ActiveGroupCallSession;

// What the floating window of a minimised group call shows: the first
// speaker who is a participant and not me (else the call's title), the
// speaker's, the first participant's or the group's avatar, the count of
// participants and my own media.
struct FloatingGroupCallContent {
    QString title;
    QString avatarUrl;  // empty: none
    int participantCount = 0;
    std::optional<QDateTime> connectedAt;
    bool audioUnavailable = false;
    bool muted = false;
    bool speakerOn = false;
};
FloatingGroupCallContent floatingGroupCallContent(const ActiveGroupCallSession& session);

}  // namespace quillo
