#pragma once

#include "lib/transport/api/auth_records.h"

#include <QFrame>
#include <QString>

#include <functional>
#include <optional>

class QLabel;

namespace quillo {

class ActivitySpinner;
class UserAvatar;

// The name the header shows: the display name when it is not blank, else the
// nickname when that is not blank, else empty; the chosen text untrimmed.
QString profileHeaderName(const std::optional<MyProfile>& profile);

struct ProfileHeaderConfig {
    QString name;
    QString avatarUrl;
    QString handle;
    bool uploadingAvatar = false;
    // What the photo badge runs; none does nothing.
    std::function<void()> onChangePhoto;
};

// The camera badge at the avatar's lower right corner: a tap runs the photo
// change; while a photo uploads it shows a spinner and does nothing.
class ProfilePhotoBadge : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 20;
    explicit ProfilePhotoBadge(QWidget* parent = nullptr);
    void setUploading(bool uploading);
    bool uploading() const { return uploading_; }
    void setAction(std::function<void()> action) { action_ = std::move(action); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool uploading_ = false;
    ActivitySpinner* spinner_;
    std::function<void()> action_;
};

// The profile tab's header: the 52 px avatar with the photo badge, the name
// (two lines at most, cut with an ellipsis), "ID: @" and the handle, and the
// fixed "Online" badge.
class ProfileHeaderCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kAvatarSize = 52;

    explicit ProfileHeaderCard(QWidget* parent = nullptr);
    void setConfig(ProfileHeaderConfig config);
    const ProfileHeaderConfig& config() const { return config_; }

    UserAvatar* avatar() const { return avatar_; }
    ProfilePhotoBadge* photoBadge() const { return badge_; }
    QLabel* nameLabel() const { return name_; }
    QLabel* handleLabel() const { return handle_; }
    QLabel* onlineBadge() const { return online_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void retranslate();
    void restyle();
    void layOutName();

    ProfileHeaderConfig config_;
    UserAvatar* avatar_;
    ProfilePhotoBadge* badge_;
    QLabel* name_;
    QLabel* handle_;
    QLabel* online_;
};

}  // namespace quillo
