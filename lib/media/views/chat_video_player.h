#pragma once

#include "lib/media/chat_video_playback.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

namespace quillo {

class ActivitySpinner;
class VideoProgressRing;

// The picture of a libmpv player: its software-rendered frames fitted
// inside without cropping, centred on black.
class VideoFrameView : public QWidget {
    Q_OBJECT
public:
    explicit VideoFrameView(MpvPlayer* player, QWidget* parent = nullptr);
    void setPlayer(MpvPlayer* player);
    const QImage& frame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<MpvPlayer> player_;
    QMetaObject::Connection connection_;
    QImage frame_;
};

// The full-screen page that plays one chat message's video: black, the video
// fitted inside with a small control bar (play and pause, position, seek),
// the download ring with its percentage while the cache fetches the file,
// the failure text with a Close button, and a back button.
class ChatVideoPlayer : public QWidget {
    Q_OBJECT
public:
    explicit ChatVideoPlayer(ChatMessage message, ChatVideoPlaybackOptions options = {}, QWidget* parent = nullptr);
    ~ChatVideoPlayer() override;

    ChatVideoPlayback& playback() const { return *playback_; }

    // The texts of both languages.
    static QString failureText(bool chinese);
    static QString closeText(bool chinese);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void layOut();
    void closePage();

    std::shared_ptr<ChatVideoPlayback> playback_;
    VideoFrameView* video_;
    QWidget* controls_;
    QToolButton* playPause_;
    QSlider* position_;
    QLabel* time_;
    VideoProgressRing* ring_;
    QLabel* percent_;
    QLabel* error_;
    QToolButton* back_;
    QPushButton* close_;
    bool seeking_ = false;
    bool playing_ = false;
};

}  // namespace quillo
