/*
 * Lists a meeting's participants in a scrolling column, with the raised hands and join requests
 * above them for managers. The column is thrown away and built again from the shared meeting
 * whenever that meeting or the texts change, so the rows hold copies of their data and no state of
 * their own. Decisions on a request run as detached coroutines that can outlive the panel.
 */
#include "lib/meetings/views/voice_meeting_requests_panel.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/meetings/views/meeting_participant_action_sheet.h"
#include "lib/meetings/views/meeting_room_widgets.h"

#include <QVBoxLayout>

namespace quillo {

// Members can act on nobody, and nobody on themselves. The owner may act on all others; a role
// between the two may act just on participants without a manager role. Upper-casing makes the case
// of the role text irrelevant.
bool mayActOnMeetingParticipant(GroupRole myRole, bool isMe, const QString& participantRole)
{
    if (myRole == GroupRole::Member || isMe)
        return false;
    return myRole == GroupRole::Owner || !isMeetingManagerRole(participantRole.toUpper());
}

VoiceMeetingRequestsPanel::VoiceMeetingRequestsPanel(std::shared_ptr<VoiceMeeting> meeting, MeetingErrorToast showError,
                                                     MeetingParticipantTap onParticipantTap, QWidget* parent)
    : QScrollArea(parent), meeting_(std::move(meeting)), showError_(std::move(showError)),
      onParticipantTap_(std::move(onParticipantTap))
{
    setObjectName(QStringLiteral("voiceMeetingRequestsPanel"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body_ = new QWidget;
    body_->setObjectName(QStringLiteral("voiceMeetingRequestsBody"));
    column_ = new QVBoxLayout(body_);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // This stretch stays the last item and pushes the rows to the top; add() relies on it.
    column_->addStretch(1);
    setWidget(body_);
    viewport()->setAutoFillBackground(false);
    body_->setAutoFillBackground(false);
    if (!onParticipantTap_) {
        onParticipantTap_ = [this](const MeetingRoomParticipant& participant) {
            openParticipantActions(this, meeting_, participant, showError_);
        };
    }
    connect(meeting_.get(), &VoiceMeeting::changed, this, [this] { rebuild(); });
    new TextsWatcher(this, [this] { rebuild(); });
    rebuild();
}

VoiceMeetingRequestsPanel::~VoiceMeetingRequestsPanel() = default;

void VoiceMeetingRequestsPanel::add(QWidget* item)
{
    // count() - 1 is the index of the stretch, so the item lands after the earlier ones: with the
    // stretch alone it goes in at 0.
    column_->insertWidget(column_->count() - 1, item);
    items_.append(item);
}

void VoiceMeetingRequestsPanel::addQueue(const MeetingQueuePage& page, bool raisedHand)
{
    if (page.items.isEmpty())
        return;
    const AppLocalizations texts = appTextsOf(this);
    // Counts the entries held in the page, which are the rows added below.
    const QString count = QString::number(page.items.size());
    add(new MeetingSectionHeader(raisedHand ? texts.pick("举手申请 · ", "Raise hand requests · ") + count
                                            : texts.pick("入会申请 · ", "Join requests · ") + count,
                                 true, body_));
    const QString note =
        raisedHand ? texts.pick("已举手", "Hand raised") : texts.pick("申请加入会议", "Requested to join");
    const std::optional<QString>& reviewing = meeting_->reviewingUserId();
    for (const MeetingParticipant& entry : page.items) {
        const bool underReview = reviewing.has_value() && *reviewing == entry.user.id.value_or(QString());
        add(new MeetingRequestRow(
            MeetingParticipantRowModel::fromQueueEntry(entry, raisedHand), note, underReview,
            [this, entry, raisedHand](bool approve) {
                startDetached(review(entry, approve, raisedHand), QStringLiteral("VoiceMeetingRequestsPanel"),
                              QStringLiteral("review"));
            },
            body_));
    }
    add(new MeetingQueueFooter(
        page,
        [this] {
            startDetached(meeting_->loadQueues(false), QStringLiteral("VoiceMeetingRequestsPanel"),
                          QStringLiteral("loadMore"));
        },
        body_));
}

void VoiceMeetingRequestsPanel::rebuild()
{
    for (QWidget* item : std::as_const(items_)) {
        // Deletion is deferred because a row's own callback may have led here and still be
        // running. Hiding it first takes it out of the layout's spacing until then.
        item->hide();
        item->deleteLater();
    }
    items_.clear();
    const bool manager = meeting_->isManager();
    if (manager) {
        addQueue(meeting_->raisedHands(), true);
        addQueue(meeting_->joinRequests(), false);
        add(new MeetingSectionHeader(appTextsOf(this).pick("参与者 · ", "Participants · ") +
                                         QString::number(meeting_->meeting().participantCount),
                                     false, body_));
    }
    const GroupRole myRole = meeting_->group().myRole();
    for (const MeetingRoomParticipant& participant : meeting_->participants()) {
        // Stays empty for participants the user may not act on, so their row gets no tap handler.
        std::function<void()> tap;
        if (mayActOnMeetingParticipant(myRole, participant.isLocal, participant.role)) {
            tap = [this, participant] {
                // Copies: the sheet's action may rebuild the panel.
                const MeetingParticipantTap onTap = onParticipantTap_;
                if (onTap)
                    onTap(participant);
            };
        }
        add(new MeetingParticipantRow(
            MeetingParticipantRowModel::fromRoomParticipant(participant, meeting_->meeting(), manager), std::move(tap),
            body_));
    }
}

// The parameters are taken by value so that they live in the coroutine's frame across the wait.
QCoro::Task<void> VoiceMeetingRequestsPanel::review(MeetingParticipant entry, bool approve, bool raisedHand)
{
    // The panel may be destroyed during the wait, so self is checked before a member is touched
    // again. The local shared_ptr keeps the meeting alive until the call has finished.
    QPointer<VoiceMeetingRequestsPanel> self(this);
    const std::shared_ptr<VoiceMeeting> meeting = meeting_;
    const bool done = co_await meeting->reviewRequest(std::move(entry), approve, raisedHand);
    if (!self)
        co_return;
    if (!done && showError_)
        showError_(*meeting);
}

}  // namespace quillo
