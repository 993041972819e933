#pragma once

#include "lib/messages/views/group_system_event_item.h"
#include "lib/messages/views/painted_part.h"
#include "lib/messages/views/system_message_row.h"

#include <QMetaObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class AppRouter;

// What the card of a voice meeting message shows, worked out afresh on every
// build from the message, the group's current meeting and the chat's join.
// The card is live only while the group's current meeting is the one the
// message names by "meetingId"; otherwise it is ended as soon as the group
// has loaded, and never acts either way.
struct VoiceMeetingCardState {
    // What the button runs when it is enabled.
    enum class Action { Join, Return };
    QString starterName;
    QString line;        // ⟨starter⟩ " started a voice meeting"
    QString statusLine;  // "In progress · 3 participants"
    QString buttonLabel;
    Action action = Action::Join;
    bool live = false;
    bool ended = false;
    qint64 count = 0;
    bool waiting = false;
    bool removed = false;
    bool joined = false;
    bool disabled = true;
    // The running join was started from this card: the spinner in place of
    // the label.
    bool loading = false;

    bool enabled() const { return !disabled && !loading; }
};
VoiceMeetingCardState voiceMeetingCardState(const VoiceMeetingCardInputs& inputs, const AppLocalizations& texts);

// The card's 220 px body: the meeting's tile, "Voice meeting" over the
// status line, and the 30 px button (a spinner while this card's join runs).
class VoiceMeetingCardBody : public PaintedPart {
public:
    static constexpr int kWidth = 220;
    static constexpr int kButtonHeight = 30;
    static constexpr int kIcon = 42;

    VoiceMeetingCardBody(VoiceMeetingCardState state, std::function<void()> onTap, PartContext context);
    const QRect& buttonRect() const { return button_; }
    // The label's colour as drawn: blue when enabled, grey when disabled.
    QColor labelColor() const;

protected:
    QSize layout(int width) override;
    void paintPart(QPainter& painter) override;

private:
    VoiceMeetingCardState state_;
    std::function<void()> onTap_;
    PartAnimation spin_;
    QRect icon_;
    QRect title_;
    QRect status_;
    QRect button_;
};

// The message list's item for a meeting message: the notice line with the
// starter's name in semi-bold, then the starter's 28 px avatar beside a
// column of the name and the body.
class VoiceMeetingCard : public PaintedPart {
public:
    static constexpr int kAvatar = 28;

    VoiceMeetingCard(VoiceMeetingCardInputs inputs, PartContext context);
    ~VoiceMeetingCard() override;

    const VoiceMeetingCardState& state() const { return state_; }
    const HighlightedNoticeLine& noticeLine() const { return line_; }
    const VoiceMeetingCardBody& body() const { return body_; }
    QRect avatarRect() const { return avatar_; }
    QString accessibleName() const override;

protected:
    QSize layout(int width) override;
    void paintPart(QPainter& painter) override;

private:
    VoiceMeetingCardInputs inputs_;
    VoiceMeetingCardState state_;
    HighlightedNoticeLine line_;
    VoiceMeetingCardBody body_;
    QRect avatar_;
    QRect name_;
    QPoint bodyAt_;
    // While the starter's picture is on its way: the card paints again
    // when it arrives (a card is no row of a view the painter could update).
    QMetaObject::Connection awaitingPicture_;
};

// Installs the card behind groupSystemEventItem.
void installMeetingsRoutes(AppRouter& router);

}  // namespace quillo
