#pragma once

#include "lib/meetings/views/meeting_banner_parts.h"

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace quillo {

class ActivitySpinner;

struct MeetingInvitationBannerConfig {
    QString inviterName;
    QString meetingId;
    // The group's title; empty when it is not known.
    QString groupTitle;
    // A join of this invitation runs: both buttons have no action and Join
    // shows the spinner.
    bool joining = false;
    std::function<void()> onIgnore = nullptr;
    std::function<void()> onJoin = nullptr;
};

// The floating card of a voice meeting invitation, 76 px high: the inviter's
// initial in a 44 px circle, "Invited you to the voice meeting" over the
// inviter's name ("Someone" when empty) and " · " with the group's title when
// there is one, then Ignore and Join. Stateless.
class MeetingInvitationBanner : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 366;
    static constexpr int kHeight = 76;
    static constexpr int kCircle = 44;

    explicit MeetingInvitationBanner(MeetingInvitationBannerConfig config, QWidget* parent = nullptr);
    ~MeetingInvitationBanner() override;

    void setConfig(MeetingInvitationBannerConfig config);
    const MeetingInvitationBannerConfig& config() const { return config_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* nameLabel() const { return name_; }
    MeetingBannerButton* ignoreButton() const { return ignore_; }
    MeetingBannerButton* joinButton() const { return join_; }
    ActivitySpinner* spinner() const;
    // The letter in the circle: the shown name's first, upper-cased, "?"
    // for an empty name.
    QString initial() const;
    QSize sizeHint() const override;

    // The second line: the name (or "Someone") and the group's title.
    static QString nameLine(const QString& inviterName, const QString& groupTitle, bool chinese);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply();

    MeetingInvitationBannerConfig config_;
    QLabel* title_ = nullptr;
    QLabel* name_ = nullptr;
    MeetingBannerButton* ignore_ = nullptr;
    MeetingBannerButton* join_ = nullptr;
};

}  // namespace quillo
