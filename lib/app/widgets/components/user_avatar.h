#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace quillo {

class AuthenticatedImage;

struct UserAvatarConfig {
    QString name = {};
    std::optional<QString> avatarUrl = std::nullopt;
    qreal size = 40;
    bool showPresence = false;
    bool online = false;
    bool deleted = false;
    std::optional<int> colorIndex = std::nullopt;  // 0..4 forces the gradient
};

// A person's round picture: the picture when there is one, else the
// initials on the name's gradient; a crossed-out person for a deleted
// account; optionally a green dot when online. Exactly size × size.
class UserAvatar : public QWidget {
    Q_OBJECT

public:
    enum class Look { Deleted, Picture, Initials };

    explicit UserAvatar(UserAvatarConfig config, QWidget* parent = nullptr);

    void setConfig(UserAvatarConfig config);
    const UserAvatarConfig& config() const { return config_; }

    Look look() const;
    bool showsPresenceDot() const;
    QString initials() const;
    int gradientIndex() const;
    // The picture component while a picture is shown, else null.
    AuthenticatedImage* image() const { return image_; }

    // The dot: 0.28 × size at the bottom right, in the presence green.
    static QRectF presenceDotRect(qreal size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Dot;
    void rebuild();

    UserAvatarConfig config_;
    QPointer<AuthenticatedImage> image_;
    Dot* dot_ = nullptr;
};

}  // namespace quillo
