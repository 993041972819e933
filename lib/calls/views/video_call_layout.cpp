/*
 * Lays out and paints a one-to-one video call from a single VideoCallScreenArgs value. Free
 * functions turn that value into decisions: what fills the main area, whether it is mirrored, the
 * status line and what the corner tile gets. VideoCallScreen stores the value, rebuild() applies
 * the decisions to the child widgets, and paintEvent() draws the video or gradient itself. New
 * frames only trigger a repaint, while a new value goes through rebuild(). Clicks change no state
 * here: they run the callbacks in the value, and the look follows when setArgs() is called again.
 */
#include "lib/calls/views/video_call_layout.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/calls/media/video_renderer.h"
#include "lib/calls/views/voice_call_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace quillo {
namespace {

QString meLabel(const AppLocalizations& texts)
{
    return texts.pick("我", "Me");
}

// The frame covering the box, mirrored left to right when asked.
void paintFrame(QPainter& painter, const QRectF& box, const QImage& frame, bool mirrored)
{
    // rendererHasVideo() looks at tracks, not frames, so the frame can still be null. The
    // background painted before then stays visible.
    if (frame.isNull())
        return;
    painter.save();
    // Cover can make the frame larger than the box on one axis, and the clip cuts off that
    // overflow. IntersectClip keeps the caller's own clip, such as the tile's rounded corners,
    // which a replacing clip would drop.
    painter.setClipRect(box, Qt::IntersectClip);
    const QRectF drawn = fittedImageRect(QSizeF(frame.size()), box, ImageFit::Cover);
    if (mirrored) {
        // Flips about the vertical line through the box centre, so the drawn area stays where it
        // is: x lands at 2 * centre - x. In a box from 0 to 400, x = 50 goes to 350.
        painter.translate(box.center().x(), 0);
        painter.scale(-1, 1);
        painter.translate(-box.center().x(), 0);
    }
    painter.drawImage(drawn, frame);
    painter.restore();
}

// The lock and "End-to-end encrypted" in a translucent pill.
class EncryptionBadge : public QWidget {
public:
    explicit EncryptionBadge(QWidget* parent) : QWidget(parent)
    {
        setFont(appFont(12, QFont::DemiBold));
        setFixedHeight(22);
        new TextsWatcher(this, [this] { retext(); });
        // Gives the badge its text and width at construction, without relying on the watcher to
        // fire.
        retext();
    }
    const QString& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 36));
        painter.drawRoundedRect(rect(), 11, 11);
        paintCallIcon(painter, QRectF(10, 5, 12, 12), CallIcon::lock, Qt::white);
        painter.setPen(Qt::white);
        // The text starts after 10 px of padding, the 12 px icon and a 6 px gap. Its box is 2 px
        // wider than the measured text, a little slack against clipping.
        painter.drawText(QRectF(28, 0, width() - 36, height()), Qt::AlignVCenter | Qt::AlignLeft, text_);
    }

private:
    void retext()
    {
        text_ = appTextsOf(this).pick("端到端加密", "End-to-end encrypted");
        setAccessibleName(text_);
        // 28 px lead up to the text and 10 px follow it, so a 100 px text gives a 138 px badge.
        // VideoCallScreen::place() reads this width to centre the badge.
        setFixedWidth(28 + fontMetrics().horizontalAdvance(text_) + 10);
        update();
    }
    QString text_;
};

// Keeps the top bar and the controls legible over any picture.
class LegibilityVeil : public QWidget {
public:
    // The veil spans the whole screen, so mouse events over it are passed on to what lies
    // underneath.
    explicit LegibilityVeil(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient veil(rect().topLeft(), rect().bottomLeft());
        // Black fades from 45 % at the top to nothing at 22 % of the height, then grows from 55 %
        // down to 60 % black at the bottom. On an 800 px high screen the picture is untouched
        // between 176 and 440 px.
        veil.setColorAt(0.0, QColor(0, 0, 0, int(0.45 * 255)));
        veil.setColorAt(0.22, QColor(0, 0, 0, 0));
        veil.setColorAt(0.55, QColor(0, 0, 0, 0));
        veil.setColorAt(1.0, QColor(0, 0, 0, int(0.60 * 255)));
        painter.fillRect(rect(), veil);
    }
};

}  // namespace

// A null renderer, one without a stream and a stream without video tracks all count as no video.
// The paint code relies on this: after a true result it uses the renderer without another null
// check.
bool rendererHasVideo(const VideoRenderer* renderer)
{
    return renderer && renderer->stream() && !renderer->stream()->videoTracks().empty();
}

// Looks only at the side that is main. The own side falls back to the own avatar; the peer's side
// falls back to the gradient without an avatar address, else to the peer's picture. Example: not
// swapped, remoteVideoEnabled set but no stream yet, and an address present gives peerAvatar.
VideoMainLook videoMainLook(const VideoCallScreenArgs& args)
{
    const bool remoteVideo = args.remoteVideoEnabled && rendererHasVideo(args.remoteRenderer);
    const bool localVideo = args.cameraOn && rendererHasVideo(args.localRenderer);
    if (args.mainVideoSwapped ? localVideo : remoteVideo)
        return VideoMainLook::video;
    if (args.mainVideoSwapped)
        return VideoMainLook::meAvatar;
    if (args.peer->avatarUrl.isEmpty())
        return VideoMainLook::gradient;
    return VideoMainLook::peerAvatar;
}

// Applies to the main area only. insetVideoTileArgs() holds the matching rule for the tile:
// frontCamera for the own side, false for the peer, whose picture is not mirrored in either place.
bool videoMainMirrored(const VideoCallScreenArgs& args)
{
    return args.mainVideoSwapped && args.frontCamera;
}

// The first state that matches wins, so with both ongoing and over set the duration is still
// shown. With none of the three flags set the call counts as still dialling.
QString videoCallStatusLine(const VideoCallScreenArgs& args, const AppLocalizations& texts)
{
    if (args.ongoing)
        return args.durationText;
    // The default stands in only for a missing reason. A reason that is set but empty is shown as
    // an empty line.
    if (args.over)
        return args.endReasonLine.value_or(texts.pick("通话已结束", "Call Ended"));
    if (args.connecting)
        return texts.pick("连接中…", "Connecting…");
    return texts.pick("拨打中…", "Calling…");
}

// Picks the opposite side to videoMainLook(), by the same flag, so the two must change together.
// The own side passes no avatar address, which makes the tile fall back to initials when the
// camera is off.
InsetVideoTileArgs insetVideoTileArgs(const VideoCallScreenArgs& args, const AppLocalizations& texts)
{
    if (args.mainVideoSwapped)
        return {userDisplayName(args.peer), args.remoteRenderer, args.remoteVideoEnabled, false, args.peer->avatarUrl};
    return {meLabel(texts), args.localRenderer, args.cameraOn, args.frontCamera, QString()};
}

// ---- InsetVideoTile

InsetVideoTile::InsetVideoTile(QWidget* parent) : QAbstractButton(parent)
{
    // setArgs() uses these two numbers again for the picture size and for centring the initials,
    // and paintEvent() has an icon position that fits them. A new size has to be carried through
    // to both.
    setFixedSize(96, 136);
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("insetVideoTile"));
    const auto retext = [this] {
        const QString tip = appTextsOf(this).pick("切换主画面", "Switch main video");
        setToolTip(tip);
        setAccessibleName(tip);
    };
    retext();
    new TextsWatcher(this, retext);
    followTheme(this, [this] { update(); });
}

// An enabled camera without a track gives the person icon even if an avatar address is known;
// picture and initials are for a camera that is off. The result is worked out on demand, so a
// track that comes or goes shows at the next repaint. That can only switch between video and
// personIcon, which are painted, so the child widgets chosen in setArgs() still fit.
InsetVideoTile::Look InsetVideoTile::look() const
{
    if (args_.videoEnabled && rendererHasVideo(args_.renderer))
        return Look::video;
    if (!args_.videoEnabled && !args_.avatarUrl.isEmpty())
        return Look::avatarImage;
    if (args_.videoEnabled)
        return Look::personIcon;
    return Look::initials;
}

void InsetVideoTile::setArgs(InsetVideoTileArgs args)
{
    args_ = std::move(args);
    // Without this, each call would leave one more connection behind and every frame would ask for
    // several repaints. On the first call there is nothing to disconnect and the line has no
    // effect.
    QObject::disconnect(frames_);
    if (args_.renderer)
        frames_ = connect(args_.renderer.data(), &VideoRenderer::frameChanged, this, [this] { update(); });
    const Look shown = look();
    const bool wantsImage = shown == Look::avatarImage;
    if (wantsImage) {
        AuthenticatedImageConfig config;
        config.url = args_.avatarUrl;
        config.width = 96;
        config.height = 136;
        config.fit = ImageFit::Cover;
        config.borderRadius = 14;
        // Built the first time a picture is needed, then kept and hidden while another look is
        // shown. The placeholder and the error view are two widgets with the same content, as one
        // widget cannot sit in two places.
        if (!image_) {
            image_ = new AuthenticatedImage(config, this);
            image_->setGeometry(rect());
            // Clicks go straight to the tile beneath, which is the button that swaps the sides.
            image_->setAttribute(Qt::WA_TransparentForMouseEvents);
            UserAvatarConfig fallback;
            fallback.name = args_.label;
            fallback.size = 56;
            auto* placeholder = new QWidget();
            auto* centre = new QHBoxLayout(placeholder);
            centre->addWidget(new UserAvatar(fallback), 0, Qt::AlignCenter);
            image_->setPlaceholder(placeholder);
            auto* error = new QWidget();
            auto* errorCentre = new QHBoxLayout(error);
            errorCentre->addWidget(new UserAvatar(fallback), 0, Qt::AlignCenter);
            image_->setErrorView(error);
        } else {
            image_->setConfig(config);
        }
        image_->show();
    } else if (image_) {
        image_->hide();
    }
    if (shown == Look::initials) {
        UserAvatarConfig config;
        config.name = args_.label;
        config.size = 56;
        if (!initials_) {
            initials_ = new UserAvatar(config, this);
            initials_->setAttribute(Qt::WA_TransparentForMouseEvents);
        } else {
            initials_->setConfig(config);
        }
        // Centred by hand, as the tile itself has no layout: (96 - 56) / 2 = 20 px from the left
        // and (136 - 56) / 2 = 40 px from the top.
        initials_->move((96 - 56) / 2, (136 - 56) / 2);
        initials_->show();
    } else if (initials_) {
        initials_->hide();
    }
    update();
}

void InsetVideoTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 2 px border is centred on this outline. The 1 px inset keeps its outer half inside the
    // widget.
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath clip;
    clip.addRoundedRect(card, 14, 14);
    painter.fillPath(clip, QColor(0x1C, 0x22, 0x33));
    painter.save();
    painter.setClipPath(clip);
    // Only these two looks are painted here; the avatar picture and the initials are child
    // widgets.
    if (look() == Look::video)
        paintFrame(painter, card, args_.renderer->frame(), args_.mirrored);
    else if (look() == Look::personIcon)
        paintCallIcon(painter, QRectF(28, 38, 40, 40), CallIcon::person, QColor(255, 255, 255, 200));
    // Drops the rounded clip before the border is drawn, which would otherwise lose its outer
    // half.
    painter.restore();
    painter.setPen(QPen(QColor(255, 255, 255, 200), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(card, 14, 14);
    // The label in a small dark pill, 6 px from the bottom-left corner.
    QFont pillFont = appFont(10, QFont::Bold);
    painter.setFont(pillFont);
    // The text gets at most 96 - 24 = 72 px. With 12 px of padding the pill is at most 84 px wide
    // and ends at 90, which leaves 6 px on the right as on the left.
    const QString label = painter.fontMetrics().elidedText(args_.label, Qt::ElideRight, width() - 24);
    const qreal pillWidth = painter.fontMetrics().horizontalAdvance(label) + 12;
    const QRectF pill(6, height() - 6 - 18, pillWidth, 18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 150));
    painter.drawRoundedRect(pill, 9, 9);
    painter.setPen(Qt::white);
    painter.drawText(pill, Qt::AlignCenter, label);
}

// ---- VideoCallControls

VideoCallControls::VideoCallControls(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    mute_ = new VideoCallControlButton(CallControlConfig{}, this);
    mute_->setObjectName(QStringLiteral("videoMuteButton"));
    speaker_ = new VideoCallControlButton(CallControlConfig{}, this);
    speaker_->setObjectName(QStringLiteral("videoSpeakerButton"));
    // The end button gets its icon, size and colour here because setArgs() later changes nothing
    // but its caption. The other four start empty and are filled there.
    CallControlConfig end;
    end.icon = CallIcon::callEnd;
    end.diameter = 66;
    end.iconSize = 30;
    end.fill = kCallRed;
    end.lifted = true;
    end_ = new VideoCallControlButton(end, this);
    end_->setObjectName(QStringLiteral("videoEndButton"));
    video_ = new VideoCallControlButton(CallControlConfig{}, this);
    video_->setObjectName(QStringLiteral("videoCameraButton"));
    flip_ = new VideoCallControlButton(CallControlConfig{}, this);
    flip_->setObjectName(QStringLiteral("videoFlipButton"));
    row->addStretch(1);
    for (VideoCallControlButton* button : {mute_, speaker_, end_, video_, flip_}) {
        row->addWidget(button, 0, Qt::AlignBottom);
        row->addStretch(1);
    }
    // The callback is looked up in args_ at the moment of the click, so the latest setArgs()
    // counts. An empty std::function would throw when called, hence the test.
    const auto call = [](const std::function<void()>& action) {
        if (action)
            action();
    };
    connect(mute_, &QAbstractButton::clicked, this, [this, call] { call(args_.onMute); });
    connect(speaker_, &QAbstractButton::clicked, this, [this, call] { call(args_.onSpeaker); });
    connect(end_, &QAbstractButton::clicked, this, [this, call] { call(args_.onEndCall); });
    connect(video_, &QAbstractButton::clicked, this, [this, call] { call(args_.onCamera); });
    connect(flip_, &QAbstractButton::clicked, this, [this, call] { call(args_.onFlip); });
    // Here setArgs() receives a reference to its own member. It must therefore not clear args_
    // before it has read everything from the parameter.
    new TextsWatcher(this, [this] { setArgs(args_); });
    setArgs(args_);
}

// Each button's config is read, changed in the fields that depend on the state and written back,
// so whatever else was set before survives, such as the end button's red fill.
void VideoCallControls::setArgs(const VideoCallScreenArgs& args)
{
    args_ = args;
    const AppLocalizations texts = appTextsOf(this);
    CallControlConfig mute = mute_->config();
    mute.icon = args.muted ? CallIcon::microphoneOff : CallIcon::microphone;
    mute.caption = texts.pick("静音", "Mute");
    // This layout lights Mute while the microphone is on.
    mute.highlighted = !args.muted;
    mute_->setConfig(mute);
    CallControlConfig speaker = speaker_->config();
    speaker.icon = CallIcon::speaker;
    speaker.caption = texts.pick("扬声器", "Speaker");
    speaker.highlighted = args.speakerOn;
    speaker_->setConfig(speaker);
    CallControlConfig end = end_->config();
    end.caption = texts.pick("结束通话", "End call");
    end_->setConfig(end);
    CallControlConfig video = video_->config();
    video.icon = args.cameraOn ? CallIcon::camera : CallIcon::cameraOff;
    video.caption = texts.pick("视频", "Video");
    video.highlighted = args.cameraOn;
    video_->setConfig(video);
    CallControlConfig flip = flip_->config();
    flip.icon = CallIcon::flipCamera;
    flip.caption = texts.pick("翻转", "Flip");
    flip_->setConfig(flip);
}

// ---- VideoCallScreen

VideoCallScreen::VideoCallScreen(VideoCallScreenArgs args, QWidget* parent) : QWidget(parent), args_(std::move(args))
{
    // Qt then no longer clears the background before painting, so paintEvent() has to cover the
    // whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Children created later lie above earlier ones: first the picture and the own avatar, then
    // the veil, then labels, badge, tile and controls. Creating the veil later would darken the
    // texts and buttons.
    peerImage_ = new AuthenticatedImage(AuthenticatedImageConfig{}, this);
    peerImage_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* loading = new QWidget();
    loading->setAutoFillBackground(false);
    setThemedStyleSheet(loading, [](const AppThemeColors&) { return QStringLiteral("background: #0B0F1A;"); });
    peerImage_->setPlaceholder(loading);
    peerImage_->hide();
    UserAvatarConfig me;
    me.size = 112;
    meAvatar_ = new UserAvatar(me, this);
    meAvatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
    meAvatar_->hide();
    veil_ = new LegibilityVeil(this);

    // Captures the screen instead of the callback, so that a callback replaced through setArgs()
    // takes effect.
    minimize_ = makeMinimizeCallButton(this, [this] {
        if (args_.onMinimize)
            args_.onMinimize();
    });
    name_ = new QLabel(this);
    name_->setFont(appFont(16, QFont::Bold));
    name_->setAlignment(Qt::AlignHCenter);
    name_->setWordWrap(true);
    QFont statusFont = appFont(12);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("videoCallStatus"));
    status_->setFont(statusFont);
    status_->setAlignment(Qt::AlignHCenter);
    for (QLabel* label : {name_, status_}) {
        setThemedStyleSheet(
            label, [](const AppThemeColors&) { return QStringLiteral("color: #FFFFFF; background: transparent;"); });
    }
    badge_ = new EncryptionBadge(this);
    tile_ = new InsetVideoTile(this);
    connect(tile_, &QAbstractButton::clicked, this, [this] {
        if (args_.onSwitchMainVideo)
            args_.onSwitchMainVideo();
    });
    controls_ = new VideoCallControls(this);
    followTheme(this, [this] { update(); });
    new TextsWatcher(this, [this] { rebuild(); });
    rebuild();
}

// Replaces the value as a whole, callbacks included. A field left at its default resets that part
// of the screen.
void VideoCallScreen::setArgs(VideoCallScreenArgs args)
{
    args_ = std::move(args);
    rebuild();
}

void VideoCallScreen::rebuild()
{
    const AppLocalizations texts = appTextsOf(this);
    // Both renderers are followed, whichever side is main. The old connections go first, or a
    // replaced renderer would go on triggering repaints.
    QObject::disconnect(remoteFrames_);
    QObject::disconnect(localFrames_);
    if (args_.remoteRenderer)
        remoteFrames_ = connect(args_.remoteRenderer.data(), &VideoRenderer::frameChanged, this, [this] { update(); });
    if (args_.localRenderer)
        localFrames_ = connect(args_.localRenderer.data(), &VideoRenderer::frameChanged, this, [this] { update(); });

    // For video and gradient both children are hidden, since they would cover what paintEvent()
    // draws.
    const VideoMainLook look = mainLook();
    if (look == VideoMainLook::peerAvatar) {
        AuthenticatedImageConfig config;
        config.url = args_.peer->avatarUrl;
        config.fit = ImageFit::Cover;
        peerImage_->setConfig(config);
        peerImage_->show();
    } else {
        peerImage_->hide();
    }
    if (look == VideoMainLook::meAvatar) {
        // Starts from the present config to keep the size of 112, which place() counts on for
        // centring.
        UserAvatarConfig me = meAvatar_->config();
        me.name = meLabel(texts);
        meAvatar_->setConfig(me);
        meAvatar_->show();
    } else {
        meAvatar_->hide();
    }
    const QString name = userDisplayName(args_.peer);
    name_->setText(name);
    status_->setText(videoCallStatusLine(args_, texts));
    tile_->setArgs(insetVideoTileArgs(args_, texts));
    controls_->setArgs(args_);
    // Has to come after the texts: the height of the name depends on its text, and the status line
    // sits below the name.
    place();
    update();
}

void VideoCallScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void VideoCallScreen::place()
{
    peerImage_->setGeometry(rect());
    veil_->setGeometry(rect());
    meAvatar_->move((width() - 112) / 2, (height() - 112) / 2);
    minimize_->move(10, 26);
    // Each side gives up 10 + 40 + 8 = 58 px for margin, minimize button and gap. Taking it on the
    // right too keeps the column centred: 360 px leave 244. A very narrow window gives 0, not a
    // negative width.
    const int columnWidth = std::max(0, width() - 2 * (10 + 40 + 8));
    // The name gets between one and two lines. With a line spacing of 20 px, a name that needs 60
    // px is held to 40, and the lower bound in the next statement lifts anything below 20 to 20.
    const int nameHeight = std::min(name_->heightForWidth(columnWidth), 2 * name_->fontMetrics().lineSpacing());
    name_->setGeometry(10 + 40 + 8, 26, columnWidth, std::max(nameHeight, name_->fontMetrics().lineSpacing()));
    // QRect::bottom() is the last row inside the rectangle, hence the + 1; the 2 is the gap. A 20
    // px high name at 26 has bottom() 45, so the status starts at 48.
    status_->setGeometry(10 + 40 + 8, name_->geometry().bottom() + 1 + 2, columnWidth,
                         status_->fontMetrics().lineSpacing());
    badge_->move((width() - badge_->width()) / 2, 76);
    tile_->move(width() - 14 - tile_->width(), 94);
    // Taken from the size hint so that the row ends 24 px above the lower edge at any height. A
    // 100 px row on an 800 px screen starts at 676.
    const int controlsHeight = controls_->sizeHint().height();
    controls_->setGeometry(0, height() - 24 - controlsHeight, width(), controlsHeight);
}

void VideoCallScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Stays visible around the own avatar, and while a renderer with a track has no frame yet.
    painter.fillRect(rect(), QColor(0x05, 0x07, 0x0D));
    const VideoMainLook look = mainLook();
    if (look == VideoMainLook::video) {
        // mainLook() has checked this same renderer, chosen by the same flag, so the pointer is
        // not null here.
        VideoRenderer* main = args_.mainVideoSwapped ? args_.localRenderer.data() : args_.remoteRenderer.data();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        paintFrame(painter, rect(), main->frame(), videoMainMirrored(args_));
    } else if (look == VideoMainLook::gradient) {
        QLinearGradient gradient(rect().topLeft(), rect().bottomLeft());
        gradient.setStops(callGradientStops(this));
        painter.fillRect(rect(), gradient);
    }
}

}  // namespace quillo
