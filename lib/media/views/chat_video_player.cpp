/*
 * Shows one chat message's video on a black page with its own control bar. The playback object
 * reports loading, progress and errors through its changed signal, and rebuild() turns that state
 * into which widgets are visible. The player's own signals drive the slider, the time label and
 * the play symbol directly, while its frames go to the video view, which keeps the latest one and
 * paints it. Positions are set by hand in layOut(), which runs after each rebuild and each resize.
 */
#include "lib/media/views/chat_video_player.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/component_symbols.h"
#include "lib/base/detached_task.h"
#include "lib/media/mpv_player.h"
#include "lib/media/voice_playback_controller.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QSlider>
#include <QToolButton>

#include <cmath>

namespace quillo {

// The download ring: white on a white track of 24 % opacity, endless while
// the total is unknown.
class VideoProgressRing : public QWidget {
public:
    explicit VideoProgressRing(QWidget* parent) : QWidget(parent), spinner_(new ActivitySpinner(42, 3.0, this))
    {
        setObjectName(QStringLiteral("videoProgressRing"));
        setFixedSize(42, 42);
        spinner_->setColor(QColor(Qt::white));
        spinner_->move(0, 0);
    }
    // An empty value shows the spinner and makes paintEvent draw nothing; a value hides the
    // spinner and draws the track and arc instead.
    void setValue(std::optional<double> value)
    {
        value_ = value;
        spinner_->setVisible(!value_);
        update();
    }
    std::optional<double> value() const { return value_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!value_)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A 3-pixel pen is centred on the outline and reaches 1.5 pixels beyond it, so the inset
        // of 2 keeps the stroke from being cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
        QColor track(Qt::white);
        track.setAlphaF(0.24);
        painter.setPen(QPen(track, 3.0));
        painter.drawEllipse(box);
        painter.setPen(QPen(Qt::white, 3.0, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // The arc therefore starts at the top and its negative span runs clockwise: 0.25 gives
        // -1440, a quarter ring ending at three o'clock.
        painter.drawArc(box, 90 * 16, -int(std::lround(*value_ * 360.0 * 16.0)));
    }

private:
    ActivitySpinner* spinner_;
    std::optional<double> value_;
};

VideoFrameView::VideoFrameView(MpvPlayer* player, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("videoFrame"));
    // With this attribute Qt does not clear the background, so paintEvent has to cover the whole
    // rectangle, even before the first frame.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setPlayer(player);
}

// Drops the old connection first, so the view follows one player at a time. The stored frame is
// kept, and the last picture stays until the new player delivers one; with a null player it simply
// remains.
void VideoFrameView::setPlayer(MpvPlayer* player)
{
    disconnect(connection_);
    player_ = player;
    if (!player)
        return;
    connection_ = connect(player, &MpvPlayer::frameAvailable, this, [this] {
        if (!player_)
            return;
        const QImage frame = player_->currentFrame();
        // A null frame is skipped so that the previous picture stays on screen instead of turning
        // black.
        if (frame.isNull())
            return;
        frame_ = frame;
        update();
    });
}

void VideoFrameView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (frame_.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Scales in floating point to the largest size that fits, then centres it: a 1920x1080 frame
    // in an 800x800 view becomes 800x450 and starts at y = 175.
    QSizeF size = frame_.size();
    size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    const QRectF target((width() - size.width()) / 2.0, (height() - size.height()) / 2.0, size.width(), size.height());
    painter.drawImage(target, frame_);
}

namespace {

QString playbackTime(qint64 micros)
{
    return formatVoiceDuration(micros / 1000);
}

void drawPlaySymbol(QPainter& painter, const QRectF& box, bool playing)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    if (playing) {
        // Half a bar of margin on each side, two bars and half a bar of gap make up the 3.5 parts.
        // In the button's 16-pixel box a bar is about 4.6 pixels wide.
        const qreal bar = box.width() / 3.5;
        painter.drawRoundedRect(QRectF(box.left() + bar * 0.5, box.top(), bar, box.height()), 1.5, 1.5);
        painter.drawRoundedRect(QRectF(box.right() - bar * 1.5, box.top(), bar, box.height()), 1.5, 1.5);
        return;
    }
    QPolygonF triangle;
    triangle << box.topLeft() + QPointF(box.width() * 0.15, 0) << QPointF(box.right(), box.center().y())
             << box.bottomLeft() + QPointF(box.width() * 0.15, 0);
    painter.drawPolygon(triangle);
}

// A round white symbol button of the page.
class SymbolButton : public QToolButton {
public:
    enum class Kind { back, playPause };
    SymbolButton(Kind kind, QWidget* parent) : QToolButton(parent), kind_(kind)
    {
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
        setAutoRaise(true);
    }
    void setPlaying(bool playing)
    {
        playing_ = playing;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRectF box = QRectF(rect()).adjusted(12, 12, -12, -12);
        if (kind_ == Kind::back)
            drawChevronLeftSymbol(painter, box, Qt::white);
        else
            drawPlaySymbol(painter, box, playing_);
    }

private:
    Kind kind_;
    bool playing_ = false;
};

}  // namespace

QString ChatVideoPlayer::failureText(bool chinese)
{
    return chinese ? QStringLiteral("视频播放失败") : QStringLiteral("Couldn't play this video");
}

QString ChatVideoPlayer::closeText(bool chinese)
{
    return chinese ? QStringLiteral("关闭") : QStringLiteral("Close");
}

ChatVideoPlayer::ChatVideoPlayer(ChatMessage message, ChatVideoPlaybackOptions options, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("chatVideoPlayer"));
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    const AppLocalizations texts = appTextsOf(this);

    // The playback has to exist before the video view and the connections below, which all take
    // its player.
    playback_ = ChatVideoPlayback::create(std::move(message), std::move(options));
    video_ = new VideoFrameView(&playback_->player(), this);

    controls_ = new QWidget(this);
    controls_->setObjectName(QStringLiteral("videoControls"));
    controls_->setStyleSheet(QStringLiteral("#videoControls { background: rgba(0, 0, 0, 140); border-radius: 10px; }"
                                            "QLabel { color: white; font-size: 12px; }"));
    auto* playPause = new SymbolButton(SymbolButton::Kind::playPause, controls_);
    playPause_ = playPause;
    playPause_->setObjectName(QStringLiteral("videoPlayPause"));
    position_ = new QSlider(Qt::Horizontal, controls_);
    position_->setObjectName(QStringLiteral("videoPosition"));
    // The empty range holds the slider at 0 until the player reports a duration.
    position_->setRange(0, 0);
    time_ = new QLabel(QStringLiteral("0:00 / 0:00"), controls_);
    time_->setObjectName(QStringLiteral("videoTime"));

    ring_ = new VideoProgressRing(this);
    percent_ = new QLabel(this);
    percent_->setObjectName(QStringLiteral("videoProgressPercent"));
    percent_->setStyleSheet(QStringLiteral("color: white; font-size: 13pt; font-weight: 600;"));
    percent_->setAlignment(Qt::AlignCenter);
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("videoError"));
    error_->setStyleSheet(QStringLiteral("color: white; font-size: 15pt; padding: 24px;"));
    error_->setAlignment(Qt::AlignCenter);
    error_->setWordWrap(true);
    back_ = new SymbolButton(SymbolButton::Kind::back, this);
    back_->setObjectName(QStringLiteral("videoBack"));
    back_->setToolTip(texts.pick("返回", "Back"));
    close_ = new QPushButton(closeText(texts.isChinese()), this);
    close_->setObjectName(QStringLiteral("videoClose"));
    close_->setCursor(Qt::PointingHandCursor);
    close_->setStyleSheet(QStringLiteral("QPushButton { background: #2F6BFF; color: white; border: none;"
                                         " border-radius: 20px; padding: 10px 28px; font-size: 14px; }"));

    connect(back_, &QToolButton::clicked, this, &ChatVideoPlayer::closePage);
    connect(close_, &QPushButton::clicked, this, &ChatVideoPlayer::closePage);
    connect(playback_.get(), &ChatVideoPlayback::changed, this, &ChatVideoPlayer::rebuild);
    MpvPlayer* player = &playback_->player();
    // A click only asks the player to change. The symbol and playing_ follow its playing signal,
    // so they show what the player reports rather than what was requested.
    connect(playPause_, &QToolButton::clicked, this, [this, player] {
        if (playing_)
            startDetached(player->pause(std::chrono::seconds(2)), QStringLiteral("ChatVideoPlayer"),
                          QStringLiteral("pause"));
        else
            player->play();
    });
    connect(player, &MpvPlayer::playing, this, [this, playPause](bool playing) {
        playing_ = playing;
        playPause->setPlaying(playing);
    });
    connect(player, &MpvPlayer::duration, this, [this](qint64 micros) {
        // The slider counts milliseconds because its values are int: microseconds would overflow
        // after about 35 minutes, milliseconds only after some 24 days.
        position_->setRange(0, int(micros / 1000));
        time_->setText(playbackTime(qint64(position_->value()) * 1000) + QStringLiteral(" / ") + playbackTime(micros));
    });
    connect(player, &MpvPlayer::position, this, [this, player](qint64 micros) {
        // While the thumb is held, position reports must not pull it away from the pointer; the
        // time label still follows playback.
        if (!seeking_)
            position_->setValue(int(micros / 1000));
        time_->setText(playbackTime(micros) + QStringLiteral(" / ") + playbackTime(player->durationMicros()));
    });
    connect(position_, &QSlider::sliderPressed, this, [this] { seeking_ = true; });
    connect(position_, &QSlider::sliderReleased, this, [this, player] {
        // Cleared before the seek starts, so later position reports move the thumb again. The seek
        // happens once, on release, not for every step of the drag.
        seeking_ = false;
        const std::chrono::milliseconds to(position_->value());
        startDetached(player->seek(to, std::chrono::seconds(5)), QStringLiteral("ChatVideoPlayer"),
                      QStringLiteral("seek"));
    });
    // Applies the current state once, since the changed signal only covers what happens after it
    // was connected.
    rebuild();
}

ChatVideoPlayer::~ChatVideoPlayer()
{
    // Closed explicitly because the playback is shared, and dropping this pointer need not destroy
    // it. After closePage() has closed the widget itself this is a second call, which close() has
    // to accept.
    playback_->close();
}

// As the router's top page it is popped. Without a router, or with another page on top, it closes
// itself; QWidget::close() by default only hides the widget, so the playback is closed here rather
// than left to the destructor.
void ChatVideoPlayer::closePage()
{
    if (AppRouter* router = AppRouter::of(this); router && router->topPage() == this) {
        router->pop();
        return;
    }
    playback_->close();
    close();
}

// An error wins over loading: ring, percentage, controls and picture are hidden, leaving the
// message, Close and the back button. While loading without a known progress the ring spins and no
// percentage is shown; 0.426 shows as 43%. The layout runs last because the new texts change the
// label sizes.
void ChatVideoPlayer::rebuild()
{
    const bool loading = playback_->loading();
    const std::optional<QString>& errorText = playback_->errorText();
    const std::optional<double> progress = playback_->progress();
    ring_->setVisible(loading && !errorText);
    ring_->setValue(progress);
    percent_->setVisible(loading && !errorText && progress.has_value());
    if (progress)
        percent_->setText(QString::number(std::lround(*progress * 100.0)) + QLatin1Char('%'));
    error_->setVisible(errorText.has_value());
    error_->setText(errorText.value_or(QString()));
    close_->setVisible(errorText.has_value());
    controls_->setVisible(!loading && !errorText);
    video_->setVisible(!errorText);
    layOut();
}

void ChatVideoPlayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void ChatVideoPlayer::layOut()
{
    const QRect box = rect();
    video_->setGeometry(box);
    // The bar keeps 16 pixels free at each side up to a width of 720: a 400-pixel page gets 368 at
    // x = 16, a 1280-pixel page gets 720 at x = 280.
    const int barWidth = qMin(box.width() - 32, 720);
    controls_->setGeometry((box.width() - barWidth) / 2, box.height() - 72, barWidth, 48);
    playPause_->setGeometry(4, 4, 40, 40);
    time_->adjustSize();
    time_->move(barWidth - time_->width() - 12, (48 - time_->height()) / 2);
    // Takes the room between the button and the time label, which must already have its size. With
    // a 720 bar and an 80-pixel label the slider is 564 wide and ends at 616, 12 pixels before the
    // label. It never gets narrower than 40.
    position_->setGeometry(52, 14, qMax(40, barWidth - 52 - time_->width() - 24), 20);
    ring_->move((box.width() - ring_->width()) / 2, (box.height() - ring_->height()) / 2);
    percent_->adjustSize();
    percent_->move((box.width() - percent_->width()) / 2, ring_->geometry().bottom() + 12);
    error_->setGeometry(0, 0, box.width(), box.height());
    back_->move(12, 12);
    close_->adjustSize();
    close_->move((box.width() - close_->width()) / 2, box.height() - 32 - close_->height());
    // The error label spans the whole page, so both buttons are kept above it to stay visible and
    // clickable.
    back_->raise();
    close_->raise();
}

}  // namespace quillo
