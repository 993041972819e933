/*
 * Draws one participant of a group call, and the cell that stands for people beyond the grid. New
 * arguments go through setArgs into rebuild, which creates or deletes child widgets until they
 * match content(), and then through place, which sets geometry and stacking. Video frames are
 * painted by the tile itself on each frame signal, while pictures are child widgets. The shade,
 * ring, mark and name lie in a separate overlay that reads everything from the tile while
 * painting, so it holds no state to keep in step.
 */
#include "lib/group_calls/views/group_video_tile.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/calls/media/video_renderer.h"
#include "lib/calls/views/call_visuals.h"
#include "lib/calls/views/video_call_layout.h"
#include "lib/group_calls/views/group_call_marks.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace quillo {
namespace {

constexpr int kMarkInset = 6;
constexpr int kMarkIcon = 12;
constexpr int kFlipInset = 8;
constexpr int kFlipIcon = 19;
constexpr int kNameInset = 6;
constexpr int kNameHeight = 18;
constexpr int kNamePadding = 7;
const QColor kTileFill{0x1C, 0x22, 0x33};
const QColor kLightRed{0xFF, 0x8A, 0x80};
const QColor kDarkRing{0x10, 0x14, 0x20};

QColor black(qreal alpha)
{
    // Adding 0.5 rounds the alpha to the nearest integer, since the cast cuts the fraction off:
    // 0.07 gives 17.85 and so 18, where the cast alone would give 17.
    return QColor(0, 0, 0, int(alpha * 255 + 0.5));
}

UserAvatarConfig avatarOf(const UserSummary& user, qreal size)
{
    UserAvatarConfig config;
    config.name = userProfileName(user);
    config.avatarUrl = user->avatarUrl.isEmpty() ? std::nullopt : std::optional<QString>(user->avatarUrl);
    config.size = size;
    config.deleted = user->deleted;
    return config;
}

// Measuring in shownName and nameRect and drawing in the overlay share this font; with two
// different fonts the text would no longer fit the pill measured for it.
QFont nameFont()
{
    return appFont(12, QFont::Medium);
}

// A 30 px round button on 40 % black with the flip-camera symbol.
class FlipButton : public QAbstractButton {
public:
    explicit FlipButton(QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("groupTileFlip"));
        setFixedSize(GroupVideoTile::kFlipSize, GroupVideoTile::kFlipSize);
        setCursor(Qt::PointingHandCursor);
        const auto retext = [this] {
            const QString tip = appTextsOf(this).pick("翻转", "Flip");
            setToolTip(tip);
            setAccessibleName(tip);
        };
        retext();
        new TextsWatcher(this, retext);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(black(0.4));
        painter.drawEllipse(QRectF(rect()));
        const qreal inset = (width() - kFlipIcon) / 2.0;
        paintCallIcon(painter, QRectF(inset, inset, kFlipIcon, kFlipIcon), CallIcon::flipCamera, Qt::white);
    }
};

}  // namespace

// ---- GroupTilePlaceholder

GroupTilePlaceholder::GroupTilePlaceholder(UserSummary user, qreal cornerRadius, QWidget* parent)
    : QWidget(parent), user_(std::move(user)), radius_(cornerRadius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    avatar_ = new UserAvatar(avatarOf(user_, kAvatarSize), this);
    // Its own gradient stands behind the initials; a picture would only
    // load again what the tile's image failed or is still loading.
    UserAvatarConfig config = avatar_->config();
    config.avatarUrl = std::nullopt;
    avatar_->setConfig(config);
}

QColor GroupTilePlaceholder::firstColour(const UserSummary& user)
{
    // The hue is divided by 360 because fromHslF takes fractions, so 90 degrees becomes 0.25.
    // Saturation and lightness are fixed, so people differ in hue alone.
    return QColor::fromHslF(groupPlaceholderHue(userDisplayName(user)) / 360.0, 0.26, 0.38);
}

QColor GroupTilePlaceholder::secondColour(const UserSummary& user)
{
    const QColor first = firstColour(user);
    return QColor::fromHslF(first.hslHueF(), first.hslSaturationF(), 0.18);
}

void GroupTilePlaceholder::resizeEvent(QResizeEvent*)
{
    avatar_->move((width() - kAvatarSize) / 2, (height() - kAvatarSize) / 2);
}

void GroupTilePlaceholder::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, firstColour(user_));
    gradient.setColorAt(1, secondColour(user_));
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius_, radius_);
    painter.fillPath(path, gradient);
}

// ---- GroupVideoTile

// The shade, the speaker's ring, the status mark and the name pill, over
// whatever content the tile shows.
class GroupVideoTile::Overlay : public QWidget {
public:
    explicit Overlay(GroupVideoTile* tile) : QWidget(tile), tile_(tile)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The overlay has the tile's own geometry, set in place(), so rects in tile coordinates
        // can be used here without mapping.
        const QRectF content(tile_->contentRect());
        QPainterPath clip;
        clip.addRoundedRect(content, tile_->contentRadius(), tile_->contentRadius());
        QLinearGradient shade(content.topLeft(), content.bottomLeft());
        shade.setColorAt(0, black(0));
        shade.setColorAt(0.52, black(0.07));
        shade.setColorAt(1, black(0.6));
        painter.fillPath(clip, shade);

        if (tile_->hasRing()) {
            painter.setPen(QPen(callAccentColor(this), kRing));
            painter.setBrush(Qt::NoBrush);
            // A pen is centred on its outline, so the outline moves inwards by half the ring: 1.5
            // pixels of 3. The radius shrinks alike, from 14 to 12.5, and the ring's inner edge
            // meets the content radius of 11.
            const qreal half = kRing / 2.0;
            painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), kRadius - half, kRadius - half);
        }

        const Mark mark = tile_->mark();
        if (mark != Mark::none) {
            const QRectF box(tile_->markRect());
            painter.setPen(Qt::NoPen);
            painter.setBrush(black(0.6));
            painter.drawRoundedRect(box, kMarkSize / 2.0, kMarkSize / 2.0);
            const qreal inset = (kMarkSize - kMarkIcon) / 2.0;
            const QRectF icon = box.adjusted(inset, inset, -inset, -inset);
            if (mark == Mark::muted)
                paintCallIcon(painter, icon, CallIcon::microphoneOff, kLightRed);
            else
                paintCallIcon(painter, icon, mark == Mark::signalLost ? CallIcon::signalOff : CallIcon::signalOneBar,
                              Qt::white);
        }

        const QRectF pill(tile_->nameRect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(black(0.72));
        painter.drawRoundedRect(pill, kNameHeight / 2.0, kNameHeight / 2.0);
        painter.setPen(Qt::white);
        painter.setFont(nameFont());
        // Only the left padding is taken off here; the right one is already part of the width from
        // nameRect, and shownName has elided the text to fit.
        painter.drawText(pill.adjusted(kNamePadding, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, tile_->shownName());
    }

private:
    GroupVideoTile* tile_;
};

GroupVideoTile::GroupVideoTile(GroupVideoTileArgs args, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("groupVideoTile"));
    // The overlay must exist before setArgs, because rebuild and place use it without a null test.
    overlay_ = new Overlay(this);
    new TextsWatcher(this, [this] { update(); });
    setArgs(std::move(args));
}

GroupVideoTile::~GroupVideoTile() = default;

void GroupVideoTile::setArgs(GroupVideoTileArgs args)
{
    args_ = std::move(args);
    // The handles belong to the previous renderer; left connected, it would go on repainting a
    // tile that no longer shows it. On the first call they are empty and disconnecting does
    // nothing.
    QObject::disconnect(frames_);
    QObject::disconnect(gone_);
    // The destroyed signal is delivered queued, so the rebuild runs from the event loop and not
    // inside the renderer's destructor. By then the weak pointer is null and content() falls
    // through to a picture.
    if (args_.video) {
        frames_ = connect(args_.video.data(), &VideoRenderer::frameChanged, this, [this] { update(); });
        // A room that goes takes its renderers along: the tile shows the
        // person's picture until the call says more.
        gone_ = connect(
            args_.video.data(), &QObject::destroyed, this, [this] { rebuild(); }, Qt::QueuedConnection);
    }
    rebuild();
}

// The first match wins: live video, then a deleted account, then an avatar address. A deleted
// account that still has an address therefore shows the deleted avatar, and one with video still
// shows the video.
GroupVideoTile::Content GroupVideoTile::content() const
{
    if (args_.video)
        return Content::video;
    if (args_.user->deleted)
        return Content::deletedAvatar;
    if (!args_.user->avatarUrl.isEmpty())
        return Content::avatarImage;
    return Content::placeholder;
}

// One mark at most: being muted hides a bad connection, and qualities other than lost and poor
// give no mark.
GroupVideoTile::Mark GroupVideoTile::mark() const
{
    if (args_.muted)
        return Mark::muted;
    if (args_.quality == ParticipantNetworkQuality::lost)
        return Mark::signalLost;
    if (args_.quality == ParticipantNetworkQuality::poor)
        return Mark::signalPoor;
    return Mark::none;
}

QRect GroupVideoTile::contentRect() const
{
    return hasRing() ? rect().adjusted(kRing, kRing, -kRing, -kRing) : rect();
}

QRect GroupVideoTile::markRect() const
{
    // The flip button takes the top right corner, so the mark moves to the left one when that
    // button exists. In a tile 160 wide, x is 6 with the button and 160 - 6 - 20 = 134 without.
    const int x = flip_ ? kMarkInset : width() - kMarkInset - kMarkSize;
    return {x, kMarkInset, kMarkSize, kMarkSize};
}

QString GroupVideoTile::nameText() const
{
    if (args_.isMe)
        return appTextsOf(this).pick("你", "You");
    return userDisplayName(args_.user);
}

// The widest the pill may get: 142 in a tile of 200, 120 - 12 = 108 in a tile of 120, and 0 rather
// than a negative width in a tile narrower than its insets.
int GroupVideoTile::namePillWidth() const
{
    return std::max(0, std::min(kNameMaxWidth, width() - 2 * kNameInset));
}

QString GroupVideoTile::shownName() const
{
    const QFontMetrics metrics(nameFont());
    return metrics.elidedText(nameText(), Qt::ElideRight, std::max(0, namePillWidth() - 2 * kNamePadding));
}

QRect GroupVideoTile::nameRect() const
{
    // A pixel of slack: the advance is rounded, the glyphs are not.
    const int textWidth = QFontMetrics(nameFont()).horizontalAdvance(shownName()) + 1;
    // Text measured at 40 gives 41 + 14 = 55. Text elided to the full 128 would give 143 with the
    // extra pixel, so the cap holds it at 142.
    const int pillWidth = std::min(textWidth + 2 * kNamePadding, namePillWidth());
    return {kNameInset, height() - kNameInset - kNameHeight, pillWidth, kNameHeight};
}

void GroupVideoTile::rebuild()
{
    // After this at most one of image_, placeholder_ and deleted_ is set, the one content() asks
    // for; video needs none of them. Each block handles both directions, creating what is wanted
    // and deleting what is not.
    const Content shown = content();
    const qreal radius = contentRadius();

    if (shown == Content::avatarImage) {
        AuthenticatedImageConfig config;
        config.url = args_.user->avatarUrl;
        config.fit = ImageFit::Cover;
        config.borderRadius = radius;
        // A new image widget is made only for a new address. With the same address the existing
        // widget gets the config again, which carries a radius changed by the ring, 14 or 11.
        if (!image_ || imageUrl_ != config.url) {
            delete image_;
            image_ = new AuthenticatedImage(config, this);
            image_->setAttribute(Qt::WA_TransparentForMouseEvents);
            image_->setPlaceholder(new GroupTilePlaceholder(args_.user, radius));
            image_->setErrorView(new GroupTilePlaceholder(args_.user, radius));
            imageUrl_ = config.url;
        } else {
            image_->setConfig(config);
        }
        image_->show();
    } else if (image_) {
        delete image_;
        image_ = nullptr;
        imageUrl_.clear();
    }

    const bool wantsPlaceholder = shown == Content::placeholder;
    if (wantsPlaceholder && (!placeholder_ || placeholder_->user() != args_.user)) {
        delete placeholder_;
        placeholder_ = new GroupTilePlaceholder(args_.user, radius, this);
        // A child created after its parent became visible stays hidden until it is shown
        // explicitly.
        placeholder_->show();
    } else if (!wantsPlaceholder && placeholder_) {
        delete placeholder_;
        placeholder_ = nullptr;
    }

    if (shown == Content::deletedAvatar) {
        if (!deleted_) {
            deleted_ = new UserAvatar(avatarOf(args_.user, GroupTilePlaceholder::kAvatarSize), this);
            deleted_->setAttribute(Qt::WA_TransparentForMouseEvents);
        } else {
            deleted_->setConfig(avatarOf(args_.user, GroupTilePlaceholder::kAvatarSize));
        }
        deleted_->show();
    } else if (deleted_) {
        delete deleted_;
        deleted_ = nullptr;
    }

    if (args_.onFlip && !flip_) {
        flip_ = new FlipButton(this);
        // The handler reads args_ at the time of the click, so a later setArgs with another action
        // needs no new connection.
        connect(flip_, &QAbstractButton::clicked, this, [this] {
            if (args_.onFlip)
                args_.onFlip();
        });
        flip_->show();
    } else if (!args_.onFlip && flip_) {
        delete flip_;
        flip_ = nullptr;
    }
    // Called even without a resize: new children have no geometry yet, and a change of speaking
    // alone moves the content by the ring.
    place();
    update();
    overlay_->update();
}

void GroupVideoTile::place()
{
    const QRect content = contentRect();
    if (image_)
        image_->setGeometry(content);
    if (placeholder_)
        placeholder_->setGeometry(content);
    if (deleted_)
        deleted_->move(content.x() + (content.width() - GroupTilePlaceholder::kAvatarSize) / 2,
                       content.y() + (content.height() - GroupTilePlaceholder::kAvatarSize) / 2);
    overlay_->setGeometry(rect());
    // Newly created children start on top of their siblings, so the overlay is raised over the
    // content each time, and the flip button after it so that the shade does not cover it.
    overlay_->raise();
    if (flip_) {
        flip_->move(width() - kFlipInset - kFlipSize, kFlipInset);
        flip_->raise();
    }
}

void GroupVideoTile::resizeEvent(QResizeEvent*)
{
    place();
}

void GroupVideoTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outer;
    outer.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(outer, kTileFill);
    if (content() != Content::video || !args_.video)
        return;
    const QImage& frame = args_.video->frame();
    // Until the first frame arrives the tile stays a plain dark box under the overlay.
    if (frame.isNull())
        return;
    QPainterPath clip;
    clip.addRoundedRect(QRectF(contentRect()), contentRadius(), contentRadius());
    // The clip rounds the corners of the frame and keeps it off the ring.
    painter.setClipPath(clip);
    painter.drawImage(fittedImageRect(QSizeF(frame.size()), QRectF(contentRect()), ImageFit::Cover), frame);
}

// ---- MoreParticipantsTile

namespace {

// A 36-pixel avatar on a 2-pixel dark ring.
class RingedAvatar : public QWidget {
public:
    RingedAvatar(const UserSummary& user, QWidget* parent) : QWidget(parent)
    {
        setFixedSize(MoreParticipantsTile::kAvatarSize + 4, MoreParticipantsTile::kAvatarSize + 4);
        avatar_ = new UserAvatar(avatarOf(user, MoreParticipantsTile::kAvatarSize), this);
        avatar_->move(2, 2);
    }
    UserAvatar* avatar() const { return avatar_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kDarkRing);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    UserAvatar* avatar_ = nullptr;
};

}  // namespace

MoreParticipantsTile::MoreParticipantsTile(QList<UserSummary> hidden, QString text, QWidget* parent)
    : QWidget(parent), text_(std::move(text))
{
    setObjectName(QStringLiteral("moreParticipantsTile"));
    // At most two avatars are made, fewer when the list is shorter; an empty list leaves just the
    // label. The second is raised over the first, which it overlaps by 40 - 24 = 16 pixels.
    for (int i = 0; i < std::min<qsizetype>(2, hidden.size()); ++i) {
        auto* ringed = new RingedAvatar(hidden.at(i), this);
        ringed->raise();
        ringed_ << ringed;
    }
    label_ = new QLabel(text_, this);
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignCenter);
    label_->setFont(appFont(14, QFont::Bold));
    label_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QList<UserAvatar*> MoreParticipantsTile::avatars() const
{
    // ringed_ holds plain QWidget pointers since RingedAvatar is known only here; the constructor
    // adds nothing else, so the downcast holds.
    QList<UserAvatar*> result;
    for (QWidget* ringed : ringed_)
        result << static_cast<RingedAvatar*>(ringed)->avatar();
    return result;
}

void MoreParticipantsTile::resizeEvent(QResizeEvent*)
{
    const int ring = kAvatarSize + 4;
    const int rowWidth = ringed_.isEmpty() ? 0 : ring + kAvatarStep * int(ringed_.size() - 1);
    const int labelHeight = label_->sizeHint().height();
    const int gap = ringed_.isEmpty() ? 0 : 10;
    // Avatars and label are centred as one block. With two avatars, a label 20 high and a tile 120
    // high the block is 40 + 10 + 20 = 70, so the avatars start at 25 and the label at 75. Without
    // avatars both ring and gap count as 0.
    const int total = (ringed_.isEmpty() ? 0 : ring) + gap + labelHeight;
    int top = (height() - total) / 2;
    int x = (width() - rowWidth) / 2;
    for (QWidget* ringed : ringed_) {
        ringed->move(x, top);
        x += kAvatarStep;
    }
    if (!ringed_.isEmpty())
        top += ring + gap;
    label_->setGeometry(0, top, width(), labelHeight);
}

void MoreParticipantsTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 13));
    painter.drawRoundedRect(QRectF(rect()), 20, 20);
}

}  // namespace quillo
