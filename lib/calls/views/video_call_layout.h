#pragma once

#include "lib/calls/views/call_visuals.h"
#include "lib/models/user_summary.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace quillo {

class AppLocalizations;
class AuthenticatedImage;
class UserAvatar;
class VideoRenderer;

// A renderer has video when it carries a stream with a video track.
bool rendererHasVideo(const VideoRenderer* renderer);

// Everything the video layout shows, as the call page hands it over.
struct VideoCallScreenArgs {
    UserSummary peer;
    QPointer<VideoRenderer> remoteRenderer;
    QPointer<VideoRenderer> localRenderer;
    bool remoteVideoEnabled = false;
    bool mainVideoSwapped = false;
    QString durationText;
    bool ongoing = false;
    bool connecting = false;
    bool over = false;
    std::optional<QString> endReasonLine;
    bool muted = false;
    bool speakerOn = false;
    bool cameraOn = false;
    bool frontCamera = true;
    std::function<void()> onMinimize;
    std::function<void()> onEndCall;
    std::function<void()> onMute;
    std::function<void()> onSpeaker;
    std::function<void()> onCamera;
    std::function<void()> onFlip;
    std::function<void()> onSwitchMainVideo;
};

// What fills the main area.
enum class VideoMainLook { video, meAvatar, gradient, peerAvatar };
VideoMainLook videoMainLook(const VideoCallScreenArgs& args);
// Whether the main area's video is drawn mirrored: the own front camera.
bool videoMainMirrored(const VideoCallScreenArgs& args);
QString videoCallStatusLine(const VideoCallScreenArgs& args, const AppLocalizations& texts);

struct InsetVideoTileArgs {
    QString label;
    QPointer<VideoRenderer> renderer;
    bool videoEnabled = false;
    bool mirrored = false;
    QString avatarUrl;
};
// The side that is not main.
InsetVideoTileArgs insetVideoTileArgs(const VideoCallScreenArgs& args, const AppLocalizations& texts);

// The corner card of the side that is not main; a tap swaps the sides.
class InsetVideoTile : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { video, avatarImage, personIcon, initials };
    explicit InsetVideoTile(QWidget* parent = nullptr);
    void setArgs(InsetVideoTileArgs args);
    const InsetVideoTileArgs& args() const { return args_; }
    Look look() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    InsetVideoTileArgs args_;
    AuthenticatedImage* image_ = nullptr;
    UserAvatar* initials_ = nullptr;
    QMetaObject::Connection frames_;
};

// Mute, speaker, end call, video and flip, spaced evenly.
class VideoCallControls : public QWidget {
    Q_OBJECT
public:
    explicit VideoCallControls(QWidget* parent = nullptr);
    void setArgs(const VideoCallScreenArgs& args);
    VideoCallControlButton* muteButton() const { return mute_; }
    VideoCallControlButton* speakerButton() const { return speaker_; }
    VideoCallControlButton* endButton() const { return end_; }
    VideoCallControlButton* videoButton() const { return video_; }
    VideoCallControlButton* flipButton() const { return flip_; }

private:
    VideoCallControlButton* mute_ = nullptr;
    VideoCallControlButton* speaker_ = nullptr;
    VideoCallControlButton* end_ = nullptr;
    VideoCallControlButton* video_ = nullptr;
    VideoCallControlButton* flip_ = nullptr;
    VideoCallScreenArgs args_;
};

// The one-to-one video call: the main side, the veil, the top bar with the
// status line, the encryption badge, the corner tile and the controls, all
// from its arguments.
class VideoCallScreen : public QWidget {
    Q_OBJECT
public:
    explicit VideoCallScreen(VideoCallScreenArgs args, QWidget* parent = nullptr);
    void setArgs(VideoCallScreenArgs args);
    const VideoCallScreenArgs& args() const { return args_; }
    VideoMainLook mainLook() const { return videoMainLook(args_); }
    QLabel* nameLabel() const { return name_; }
    QLabel* statusLabel() const { return status_; }
    InsetVideoTile* tile() const { return tile_; }
    VideoCallControls* controls() const { return controls_; }
    QAbstractButton* minimizeButton() const { return minimize_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void place();

    VideoCallScreenArgs args_;
    AuthenticatedImage* peerImage_ = nullptr;
    UserAvatar* meAvatar_ = nullptr;
    QWidget* veil_ = nullptr;
    QAbstractButton* minimize_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* status_ = nullptr;
    QWidget* badge_ = nullptr;
    InsetVideoTile* tile_ = nullptr;
    VideoCallControls* controls_ = nullptr;
    QMetaObject::Connection remoteFrames_;
    QMetaObject::Connection localFrames_;
};

}  // namespace quillo
