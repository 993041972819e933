#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace quillo {

// Which meeting banner a group chat shows.
enum class MeetingBannerVariant { pendingApproval, adminMinimized, joinable };
// "MeetingBannerVariant." and the member.
QString toString(MeetingBannerVariant variant);

struct MeetingParticipantEntry {
    QString name;
    QString avatarUrl;
    bool listening = false;
    bool operator==(const MeetingParticipantEntry&) const = default;
};

struct MeetingInProgressBannerConfig {
    MeetingBannerVariant variant = MeetingBannerVariant::joinable;
    std::function<void()> onJoin = nullptr;
    QString starterName;
    int participantCount = 0;
    int joinRequestCount = 0;
    bool inMeeting = false;
    bool busy = false;
    bool progress = false;
    QList<MeetingParticipantEntry> participants;
};

// The strip under a group chat's header while the group's voice meeting
// runs: who started it, how many take part (the first three names), and its
// button by the variant: waiting for approval (no action), back to the
// meeting with the join requests for an admin who minimised it, or Join /
// Return. While busy the button takes no tap. Stateless.
class MeetingInProgressBanner : public QWidget {
    Q_OBJECT
public:
    explicit MeetingInProgressBanner(MeetingInProgressBannerConfig config, QWidget* parent = nullptr);
    ~MeetingInProgressBanner() override;

    void setConfig(MeetingInProgressBannerConfig config);
    const MeetingInProgressBannerConfig& config() const { return config_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* detailLabel() const { return detail_; }
    QPushButton* actionButton() const { return action_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply();

    MeetingInProgressBannerConfig config_;
    QLabel* title_ = nullptr;
    QLabel* detail_ = nullptr;
    QPushButton* action_ = nullptr;
};

}  // namespace quillo
