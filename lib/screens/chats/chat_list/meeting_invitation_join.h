#pragma once

#include "lib/meetings/voice_meeting.h"
#include "lib/screens/chats/chat_list/view_models/chat_list_view_model.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace quillo {

class ChatListScreen;
class GroupDetailViewModel;
class MeetingInvitationBanner;

// What the join takes from the app; `fromLocator` fills it.
struct MeetingInvitationJoinServices {
    // Reads a group the list does not hold.
    std::function<QCoro::Task<GroupConversation>(QString groupId)> readGroup;
    std::function<std::shared_ptr<GroupDetailViewModel>(const GroupConversation&)> newGroupDetail;
    static MeetingInvitationJoinServices fromLocator();
};

// The conversation list's meeting invitation: the one banner floating over
// the chats tab (the first pending invitation not ignored, only while the
// chats tab is selected), Ignore, and the join: one at a time, through a
// group detail of its own until the group chat takes it over after the
// meeting screen was minimised. Log tag "[ChatListScreen]".
class MeetingInvitationJoin : public QObject {
    Q_OBJECT
public:
    static constexpr int kTop = 10;
    static constexpr int kSideMargin = 12;

    MeetingInvitationJoin(ChatListScreen* screen, QWidget* tab, MeetingInvitationJoinServices services);
    ~MeetingInvitationJoin() override;

    // The invitation to show, or none.
    std::optional<MeetingInvitation> pendingInvitation() const;
    // Both take their own copy: the banner's callback that calls them is
    // replaced by the rebuild they cause.
    void ignoreInvitation(MeetingInvitation invitation);
    void joinInvitedMeeting(MeetingInvitation invitation);
    // New values for the banner (after every change of the list).
    void rebuild();

    MeetingInvitationBanner* banner() const { return banner_; }
    const QSet<QString>& joiningInvitationKeys() const { return joiningKeys_; }
    const std::shared_ptr<GroupDetailViewModel>& joiningGroupDetail() const { return joiningDetail_; }
    // Joins started (tests).
    int joinCount() const { return joins_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QCoro::Task<void> runJoin(QPointer<MeetingInvitationJoin> self, MeetingInvitation invitation);
    static QCoro::Task<void> joinMeetingFlow(QPointer<MeetingInvitationJoin> self, MeetingInvitation invitation);
    static QCoro::Task<void> openJoinedMeeting(QPointer<MeetingInvitationJoin> self, GroupConversation group,
                                               std::shared_ptr<GroupDetailViewModel> detail,
                                               std::shared_ptr<VoiceMeeting> meeting);
    bool screenShown() const;
    void place();
    void toast(const QString& text) const;

    QPointer<ChatListScreen> screen_;
    QPointer<QWidget> tab_;
    MeetingInvitationJoinServices services_;
    MeetingInvitationBanner* banner_ = nullptr;
    QSet<QString> joiningKeys_;
    std::shared_ptr<GroupDetailViewModel> joiningDetail_;
    int joins_ = 0;
};

}  // namespace quillo
