#pragma once

#include "lib/meetings/meeting_participant_row_model.h"
#include "lib/meetings/views/meeting_banner_parts.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace quillo {

class MeetingAvatarStack;
class MeetingBannerActionButton;
class MeetingCountBadge;
class MeetingIcon;

// Which meeting banner a group chat shows: my join waits for approval, an
// admin put the room away while people ask to join, or anyone may join.
enum class MeetingBannerVariant { pendingApproval, adminMinimized, joinable };
// "MeetingBannerVariant." and the member.
QString toString(MeetingBannerVariant variant);

struct MeetingInProgressBannerConfig {
    MeetingBannerVariant variant = MeetingBannerVariant::joinable;
    // The banner's tap.
    std::function<void()> onJoin = nullptr;
    QString starterName;
    int participantCount = 0;
    int joinRequestCount = 0;
    bool inMeeting = false;
    // A meeting join runs in the chat (from a card or from the banner).
    bool busy = false;
    // That join was started from the banner.
    bool progress = false;
    // The avatars: the first three are shown.
    QList<MeetingParticipantRowModel> participants;
};

// The bar at the top of a group chat while the group's voice meeting runs:
// the meeting's tile, "Voice meeting in progress" over who started it and
// how many take part (or, for an admin who put the room away, the join
// requests in red), the first three avatars, and the action by the variant.
// Stateless: the chat hands it new values on every change.
class MeetingInProgressBanner : public QWidget {
    Q_OBJECT
public:
    explicit MeetingInProgressBanner(MeetingInProgressBannerConfig config, QWidget* parent = nullptr);
    ~MeetingInProgressBanner() override;

    void setConfig(MeetingInProgressBannerConfig config);
    const MeetingInProgressBannerConfig& config() const { return config_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* detailLabel() const { return detail_; }
    MeetingBannerActionButton* actionButton() const { return action_; }
    MeetingAvatarStack* avatarStack() const { return stack_; }
    MeetingIcon* icon() const { return icon_; }
    // Shown only for an admin's minimised room with join requests.
    MeetingCountBadge* badge() const { return badge_; }
    // The subtitle is the red join request line.
    bool showsRequestLine() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class ActionSlot;
    void apply();

    MeetingInProgressBannerConfig config_;
    MeetingIcon* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* detail_ = nullptr;
    MeetingAvatarStack* stack_ = nullptr;
    ActionSlot* slot_ = nullptr;
    MeetingBannerActionButton* action_ = nullptr;
    MeetingCountBadge* badge_ = nullptr;
};

}  // namespace quillo
