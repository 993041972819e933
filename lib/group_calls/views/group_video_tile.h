#pragma once

#include "lib/group_calls/sfu_room_service.h"
#include "lib/models/user_summary.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;

namespace quillo {

class AuthenticatedImage;
class UserAvatar;
class VideoRenderer;

// The picture of a tile without video or avatar: a diagonal gradient in the
// hue of the person's display name, their 48-pixel avatar in the centre.
class GroupTilePlaceholder : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAvatarSize = 48;
    explicit GroupTilePlaceholder(UserSummary user, qreal cornerRadius = 0, QWidget* parent = nullptr);

    // The gradient's top-left and bottom-right colours for this person.
    static QColor firstColour(const UserSummary& user);
    static QColor secondColour(const UserSummary& user);
    UserAvatar* avatar() const { return avatar_; }
    const UserSummary& user() const { return user_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    UserSummary user_;
    qreal radius_;
    UserAvatar* avatar_ = nullptr;
};

// What one tile shows.
struct GroupVideoTileArgs {
    UserSummary user;
    bool isMe = false;
    bool speaking = false;
    bool muted = false;
    ParticipantNetworkQuality quality = ParticipantNetworkQuality::unknown;
    QPointer<VideoRenderer> video;
    // None: no flip button.
    std::function<void()> onFlip;
};

// One person of the call: their video, avatar or placeholder under a shade,
// the speaker's blue ring, the mute or signal mark, the flip button of my
// own camera and the name pill.
class GroupVideoTile : public QWidget {
    Q_OBJECT
public:
    enum class Content { video, deletedAvatar, avatarImage, placeholder };
    enum class Mark { none, muted, signalLost, signalPoor };
    static constexpr int kRadius = 14;
    static constexpr int kRing = 3;
    static constexpr int kMarkSize = 20;
    static constexpr int kFlipSize = 30;
    static constexpr int kNameMaxWidth = 142;

    explicit GroupVideoTile(GroupVideoTileArgs args, QWidget* parent = nullptr);
    ~GroupVideoTile() override;
    void setArgs(GroupVideoTileArgs args);
    const GroupVideoTileArgs& args() const { return args_; }

    Content content() const;
    Mark mark() const;
    bool hasRing() const { return args_.speaking; }
    // Where the content lies: the whole tile, inset by the ring while speaking.
    QRect contentRect() const;
    QRect markRect() const;
    QRect nameRect() const;
    QString nameText() const;
    // The name as it fits the pill.
    QString shownName() const;
    // Null without a flip action.
    QAbstractButton* flipButton() const { return flip_; }
    GroupTilePlaceholder* placeholder() const { return placeholder_; }
    AuthenticatedImage* image() const { return image_; }
    UserAvatar* deletedAvatar() const { return deleted_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Overlay;
    void rebuild();
    void place();
    int namePillWidth() const;
    qreal contentRadius() const { return hasRing() ? kRadius - kRing : kRadius; }

    GroupVideoTileArgs args_;
    GroupTilePlaceholder* placeholder_ = nullptr;
    AuthenticatedImage* image_ = nullptr;
    QString imageUrl_;
    UserAvatar* deleted_ = nullptr;
    Overlay* overlay_ = nullptr;
    QAbstractButton* flip_ = nullptr;
    QMetaObject::Connection frames_;
    QMetaObject::Connection gone_;
};

// The ninth cell of a full grid: the first two hidden people's avatars and
// the count of the hidden ones.
class MoreParticipantsTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAvatarSize = 36;
    static constexpr int kAvatarStep = 24;
    MoreParticipantsTile(QList<UserSummary> hidden, QString text, QWidget* parent = nullptr);
    const QString& text() const { return text_; }
    QList<UserAvatar*> avatars() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<QWidget*> ringed_;
    QLabel* label_ = nullptr;
    QString text_;
};

}  // namespace quillo
