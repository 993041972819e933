#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace quillo {

class ActivitySpinner;

struct MeetingInvitationBannerConfig {
    QString inviterName;
    QString meetingId;
    // The group's title; empty when it is not known.
    QString groupTitle;
    // A join of this invitation runs: both buttons are disabled and Join
    // shows a small progress ring.
    bool joining = false;
    std::function<void()> onIgnore = nullptr;
    std::function<void()> onJoin = nullptr;
};

// The floating card of a voice meeting invitation: the inviter's initial in
// a circle, "Invited you to the voice meeting", the inviter's name ("Someone"
// when empty) and " · " with the group's title when there is one, then
// Ignore and Join. Stateless.
class MeetingInvitationBanner : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 366;

    explicit MeetingInvitationBanner(MeetingInvitationBannerConfig config, QWidget* parent = nullptr);
    ~MeetingInvitationBanner() override;

    void setConfig(MeetingInvitationBannerConfig config);
    const MeetingInvitationBannerConfig& config() const { return config_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* nameLabel() const { return name_; }
    QPushButton* ignoreButton() const { return ignore_; }
    QPushButton* joinButton() const { return join_; }
    ActivitySpinner* spinner() const { return spinner_; }

    // The second line: the name (or "Someone") and the group's title.
    static QString nameLine(const QString& inviterName, const QString& groupTitle, bool chinese);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply();
    QString initial() const;

    MeetingInvitationBannerConfig config_;
    QLabel* title_ = nullptr;
    QLabel* name_ = nullptr;
    QPushButton* ignore_ = nullptr;
    QPushButton* join_ = nullptr;
    ActivitySpinner* spinner_ = nullptr;
};

}  // namespace quillo
