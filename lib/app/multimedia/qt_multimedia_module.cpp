// The multimedia module: the one place that links Qt Multimedia. The app
// opens it on first use (MultimediaModuleLoader).
#include "lib/app/multimedia/multimedia_module.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QAudioOutput>
#include <QAudioSink>
#include <QBuffer>
#include <QCamera>
#include <QCameraDevice>
#include <QCoreApplication>
#include <QFile>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QMediaRecorder>
#include <QPointer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <gst/gst.h>

#include <cmath>
#include <memory>

namespace {

using quillo::ModuleCamera;
using quillo::ModuleCameraDevice;

// Qt 6.4 reports no permission state: a camera that fails names only a
// description, so an error whose text speaks of access or permission counts
// as a refused camera and everything else as a plain camera error. A missing
// microphone, or a recorder that cannot reach one, counts as a refused
// microphone.
QString cameraErrorCode(const QString& text)
{
    const QString lower = text.toLower();
    if (lower.contains(QLatin1String("permission")) || lower.contains(QLatin1String("denied")) ||
        lower.contains(QLatin1String("access")))
        return QStringLiteral("CameraAccessDenied");
    return QStringLiteral("CameraError");
}

class QtModuleCamera final : public ModuleCamera {
public:
    QtModuleCamera(const QCameraDevice& device, bool withAudio) : camera_(device), withAudio_(withAudio)
    {
        // The largest resolution the camera offers.
        QCameraFormat best;
        for (const QCameraFormat& format : device.videoFormats()) {
            const QSize size = format.resolution();
            if (size.width() * size.height() > best.resolution().width() * best.resolution().height())
                best = format;
        }
        if (!best.isNull())
            camera_.setCameraFormat(best);
        session_.setCamera(&camera_);
        session_.setImageCapture(&imageCapture_);
        session_.setRecorder(&recorder_);
        session_.setVideoSink(&sink_);
        if (withAudio_ && !QMediaDevices::audioInputs().isEmpty()) {
            audioInput_ = std::make_unique<QAudioInput>(QMediaDevices::defaultAudioInput());
            session_.setAudioInput(audioInput_.get());
        }
        recorder_.setQuality(QMediaRecorder::HighQuality);
        QObject::connect(&camera_, &QCamera::activeChanged, &camera_, [this](bool active) {
            if (active && startDone_) {
                Done done = std::move(startDone_);
                startDone_ = {};
                done({}, {});
            }
            changed();
        });
        QObject::connect(&camera_, &QCamera::errorOccurred, &camera_, [this](QCamera::Error, const QString& text) {
            error_ = text;
            if (startDone_) {
                Done done = std::move(startDone_);
                startDone_ = {};
                done(cameraErrorCode(text), text);
            }
            changed();
        });
        QObject::connect(&sink_, &QVideoSink::videoFrameChanged, &camera_, [this](const QVideoFrame& frame) {
            previewSize_ = frame.size();
            if (frameListener_)
                frameListener_(frame.toImage());
        });
        QObject::connect(&imageCapture_, &QImageCapture::imageSaved, &camera_,
                         [this](int, const QString& path) { finishPicture(path, {}, {}); });
        QObject::connect(&imageCapture_, &QImageCapture::errorOccurred, &camera_,
                         [this](int, QImageCapture::Error, const QString& text) {
                             finishPicture({}, QStringLiteral("CameraError"), text);
                         });
        QObject::connect(&recorder_, &QMediaRecorder::recorderStateChanged, &camera_,
                         [this](QMediaRecorder::RecorderState state) {
                             if (state == QMediaRecorder::RecordingState && recordDone_) {
                                 Done done = std::move(recordDone_);
                                 recordDone_ = {};
                                 done({}, {});
                             }
                             if (state == QMediaRecorder::StoppedState && stopDone_) {
                                 FileDone done = std::move(stopDone_);
                                 stopDone_ = {};
                                 done(recorder_.actualLocation().toLocalFile(), {}, {});
                             }
                             changed();
                         });
        QObject::connect(&recorder_, &QMediaRecorder::errorOccurred, &camera_,
                         [this](QMediaRecorder::Error, const QString& text) {
                             const QString code = withAudio_ && !audioInput_ ? QStringLiteral("AudioAccessDenied")
                                                                             : QStringLiteral("CameraError");
                             if (recordDone_) {
                                 Done done = std::move(recordDone_);
                                 recordDone_ = {};
                                 done(code, text);
                             } else if (stopDone_) {
                                 FileDone done = std::move(stopDone_);
                                 stopDone_ = {};
                                 done({}, code, text);
                             }
                             changed();
                         });
    }

    void setListeners(std::function<void()> changed, std::function<void(const QImage&)> frame) override
    {
        changeListener_ = std::move(changed);
        frameListener_ = std::move(frame);
    }

    void start(Done done) override
    {
        if (withAudio_ && !audioInput_) {
            done(QStringLiteral("AudioAccessDenied"), QStringLiteral("No microphone is available"));
            return;
        }
        startDone_ = std::move(done);
        camera_.start();
        if (camera_.isActive() && startDone_) {
            Done finished = std::move(startDone_);
            startDone_ = {};
            finished({}, {});
        }
    }

    bool isActive() const override { return camera_.isActive(); }
    QString errorText() const override { return error_; }
    QSize previewSize() const override { return previewSize_; }
    bool isRecording() const override { return recorder_.recorderState() == QMediaRecorder::RecordingState; }

    bool setFlash(Flash mode) override
    {
        if (mode == Flash::torch) {
            if (!camera_.isTorchModeSupported(QCamera::TorchOn))
                return false;
            camera_.setTorchMode(QCamera::TorchOn);
            return true;
        }
        if (camera_.isTorchModeSupported(QCamera::TorchOff))
            camera_.setTorchMode(QCamera::TorchOff);
        QCamera::FlashMode flash = QCamera::FlashOff;
        if (mode == Flash::automatic)
            flash = QCamera::FlashAuto;
        else if (mode == Flash::always)
            flash = QCamera::FlashOn;
        if (!camera_.isFlashModeSupported(flash))
            return mode == Flash::off;
        camera_.setFlashMode(flash);
        return true;
    }

    void takePicture(const QString& path, FileDone done) override
    {
        if (!imageCapture_.isReadyForCapture()) {
            done({}, QStringLiteral("CameraError"), QStringLiteral("The camera is not ready"));
            return;
        }
        pictureDone_ = std::move(done);
        imageCapture_.captureToFile(path);
    }

    void startRecording(const QString& path, Done done) override
    {
        recordDone_ = std::move(done);
        recorder_.setOutputLocation(QUrl::fromLocalFile(path));
        recorder_.record();
    }

    void stopRecording(FileDone done) override
    {
        if (!isRecording()) {
            done({}, QStringLiteral("CameraError"), QStringLiteral("Not recording"));
            return;
        }
        stopDone_ = std::move(done);
        recorder_.stop();
    }

    void stop() override
    {
        changeListener_ = {};
        frameListener_ = {};
        if (isRecording()) {
            const QString partial = recorder_.actualLocation().toLocalFile();
            stopDone_ = [partial](const QString& path, const QString&, const QString&) {
                QFile::remove(path.isEmpty() ? partial : path);
            };
            recorder_.stop();
        }
        camera_.stop();
    }

private:
    void changed()
    {
        if (changeListener_)
            changeListener_();
    }
    void finishPicture(const QString& path, const QString& code, const QString& text)
    {
        if (!pictureDone_)
            return;
        FileDone done = std::move(pictureDone_);
        pictureDone_ = {};
        done(path, code, text);
    }

    QCamera camera_;
    bool withAudio_;
    QMediaCaptureSession session_;
    QImageCapture imageCapture_;
    QMediaRecorder recorder_;
    QVideoSink sink_;
    std::unique_ptr<QAudioInput> audioInput_;
    QString error_;
    QSize previewSize_;
    std::function<void()> changeListener_;
    std::function<void(const QImage&)> frameListener_;
    Done startDone_;
    Done recordDone_;
    FileDone pictureDone_;
    FileDone stopDone_;
};

using quillo::ModuleAudioPlayer;

bool isStream(const QUrl& source)
{
    const QString scheme = source.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// A stream's player is replaced instead of being stopped or given another
// source: both seek back to the start first, and GStreamer's HTTP source
// answers that seek with a new request. A pipeline taken down while that
// request is under way (a player closed right after its stop, or a new
// source right after a stop) makes libsoup close the answer of a message that
// is gone, on its own thread: a crash. A player taken down without the seek
// has no request in flight. A file's player is stopped and reused.
class QtModuleAudioPlayer final : public ModuleAudioPlayer {
public:
    QtModuleAudioPlayer() : media_(openMedia()) {}
    ~QtModuleAudioPlayer() override = default;

    void setListeners(Listeners listeners) override { listeners_ = std::move(listeners); }
    void setSource(const QString& pathOrUrl) override
    {
        released_ = QUrl();
        if (isStream(media_->player.source())) {
            replaceMedia();
        } else {
            // The same address again (a file downloaded anew under its old
            // name) must load again: the player ignores an unchanged source.
            media_->player.setSource(QUrl());
        }
        const QUrl url(pathOrUrl);
        media_->player.setSource(isStream(url) ? url : QUrl::fromLocalFile(pathOrUrl));
    }
    void play() override
    {
        // A stream stopped before plays again from its start.
        if (!released_.isEmpty()) {
            const QUrl source = released_;
            released_ = QUrl();
            media_->player.setSource(source);
        }
        media_->player.play();
    }
    void pause() override { media_->player.pause(); }
    void stop() override
    {
        const QUrl source = media_->player.source();
        if (!isStream(source)) {
            media_->player.stop();
            return;
        }
        const bool wasStopped = state() == State::stopped;
        replaceMedia();
        released_ = source;
        if (!wasStopped && listeners_.stateChanged)
            listeners_.stateChanged(State::stopped);
    }
    void setVolume(double volume) override
    {
        volume_ = float(volume);
        media_->output.setVolume(volume_);
    }
    void setLooping(bool looping) override
    {
        loops_ = looping ? QMediaPlayer::Infinite : 1;
        media_->player.setLoops(loops_);
    }
    State state() const override
    {
        switch (media_->player.playbackState()) {
        case QMediaPlayer::PlayingState: return State::playing;
        case QMediaPlayer::PausedState: return State::paused;
        case QMediaPlayer::StoppedState: break;
        }
        return State::stopped;
    }
    bool isLoaded() const override
    {
        const QMediaPlayer::MediaStatus status = media_->player.mediaStatus();
        return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia ||
               status == QMediaPlayer::BufferingMedia || status == QMediaPlayer::EndOfMedia;
    }

private:
    // One player and its output; the output goes first, then the player
    // takes its pipeline down.
    struct Media {
        QMediaPlayer player;
        QAudioOutput output;
        // The receiver of the player's signals: gone, they reach nobody.
        std::unique_ptr<QObject> context = std::make_unique<QObject>();
    };

    std::unique_ptr<Media> openMedia()
    {
        auto media = std::make_unique<Media>();
        QMediaPlayer* player = &media->player;
        player->setAudioOutput(&media->output);
        media->output.setVolume(volume_);
        player->setLoops(loops_);
        QObject* context = media->context.get();
        QObject::connect(player, &QMediaPlayer::playbackStateChanged, context, [this](QMediaPlayer::PlaybackState) {
            if (listeners_.stateChanged)
                listeners_.stateChanged(state());
        });
        QObject::connect(player, &QMediaPlayer::mediaStatusChanged, context,
                         [this, player](QMediaPlayer::MediaStatus status) {
                             if (status == QMediaPlayer::LoadedMedia && listeners_.loaded)
                                 listeners_.loaded();
                             else if (status == QMediaPlayer::EndOfMedia && listeners_.completed)
                                 listeners_.completed();
                             else if (status == QMediaPlayer::InvalidMedia && listeners_.failed)
                                 listeners_.failed(player->errorString());
                         });
        QObject::connect(player, &QMediaPlayer::errorOccurred, context,
                         [this](QMediaPlayer::Error error, const QString& text) {
                             if (error != QMediaPlayer::NoError && listeners_.failed)
                                 listeners_.failed(text);
                         });
        return media;
    }

    // The player in use goes on the next turn of the event loop (this may
    // run inside one of its own signals), silenced meanwhile and paused if it
    // plays (a pause from stopped or at the end seeks too); a fresh one takes
    // its place.
    void replaceMedia()
    {
        std::shared_ptr<Media> old(std::move(media_));
        old->context.reset();
        if (old->player.playbackState() == QMediaPlayer::PlayingState)
            old->player.pause();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [old] {}, Qt::QueuedConnection);
        media_ = openMedia();
    }

    Listeners listeners_;
    float volume_ = 1.0f;
    int loops_ = 1;
    std::unique_ptr<Media> media_;
    // The stream a stop released, loaded again by the next play.
    QUrl released_;
};

// The click: 30 ms of a 1.6 kHz tone dying away fast, made here as 16-bit
// mono samples and written to an audio sink of its own that goes when the
// samples are out (or the sink failed).
class ClickSound : public QObject {
public:
    static void play(std::function<void(const QString&)> done)
    {
        if (QMediaDevices::audioOutputs().isEmpty()) {
            done(QStringLiteral("No audio output"));
            return;
        }
        auto* click = new ClickSound(std::move(done));
        click->start();
    }

private:
    explicit ClickSound(std::function<void(const QString&)> done) : done_(std::move(done)) {}

    void start()
    {
        QAudioFormat format;
        format.setSampleRate(kRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (!device.isFormatSupported(format)) {
            finish(QStringLiteral("The audio output takes no 16-bit mono samples"));
            return;
        }
        const int count = kRate * 30 / 1000;
        samples_.resize(qsizetype(count * sizeof(qint16)));
        auto* out = reinterpret_cast<qint16*>(samples_.data());
        for (int i = 0; i < count; ++i) {
            const double t = double(i) / kRate;
            out[i] = qint16(12000.0 * std::exp(-t * 180.0) * std::sin(2 * M_PI * 1600.0 * t));
        }
        buffer_.setBuffer(&samples_);
        buffer_.open(QIODevice::ReadOnly);
        sink_ = new QAudioSink(device, format, this);
        QObject::connect(sink_, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
            if (state == QAudio::IdleState)
                finish(sink_->error() == QAudio::NoError || sink_->error() == QAudio::UnderrunError
                           ? QString()
                           : QStringLiteral("The audio output failed"));
            else if (state == QAudio::StoppedState && sink_->error() != QAudio::NoError)
                finish(QStringLiteral("The audio output failed"));
        });
        sink_->start(&buffer_);
        if (sink_->error() != QAudio::NoError)
            finish(QStringLiteral("The audio output could not start"));
    }

    void finish(const QString& error)
    {
        if (!done_)
            return;
        const auto done = std::move(done_);
        done_ = {};
        if (sink_)
            sink_->stop();
        deleteLater();
        done(error);
    }

    static constexpr int kRate = 48000;
    std::function<void(const QString&)> done_;
    QByteArray samples_;
    QBuffer buffer_;
    QAudioSink* sink_ = nullptr;
};

using quillo::ModuleAudioRecorder;

// The voice recorder is a GStreamer pipeline of its own: Qt Multimedia 6.4's
// recorder hands its GStreamer encoder no bit rate, sample rate or channel
// count (a default microphone gives 128 kbit/s stereo there), and a voice
// message is always 64 kbit/s mono AAC-LC at 44.1 kHz. The pipeline converts
// the default microphone's signal to that format as it comes: no gain
// control, echo cancellation or noise suppression. Bus messages are handed to
// the UI thread, where every answer is given.
class GstModuleAudioRecorder final : public ModuleAudioRecorder {
public:
    GstModuleAudioRecorder() = default;
    ~GstModuleAudioRecorder() override { teardown(); }

    void start(const QString& path, Format format, Done started) override
    {
        if (pipeline_) {
            started(QStringLiteral("The recorder is busy"));
            return;
        }
        if (QMediaDevices::audioInputs().isEmpty()) {
            started(QStringLiteral("No microphone is available"));
            return;
        }
        GError* error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            started(takeError(error, "GStreamer cannot start"));
            return;
        }
        const QByteArray description =
            QStringLiteral("autoaudiosrc name=source ! audioconvert ! audioresample ! "
                           "audio/x-raw,rate=%1,channels=%2 ! avenc_aac name=encoder ! aacparse ! "
                           "mp4mux ! filesink name=sink")
                .arg(format.sampleRate)
                .arg(format.channels)
                .toUtf8();
        GstElement* pipeline = gst_parse_launch(description.constData(), &error);
        if (!pipeline || error) {
            if (pipeline)
                gst_object_unref(pipeline);
            started(takeError(error, "The recording pipeline cannot be built (is avenc_aac installed?)"));
            return;
        }
        pipeline_ = pipeline;
        path_ = path;
        if (GstElement* encoder = gst_bin_get_by_name(GST_BIN(pipeline_), "encoder")) {
            g_object_set(encoder, "bitrate", gint(format.bitRate), nullptr);
            gst_object_unref(encoder);
        }
        if (GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline_), "sink")) {
            g_object_set(sink, "location", QFile::encodeName(path).constData(), nullptr);
            gst_object_unref(sink);
        }
        GstBus* bus = gst_element_get_bus(pipeline_);
        gst_bus_set_sync_handler(bus, &GstModuleAudioRecorder::onBusMessage, new BusTarget{this, generation_},
                                 &GstModuleAudioRecorder::forgetTarget);
        gst_object_unref(bus);
        started_ = std::move(started);
        if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            fail(QStringLiteral("The recorder cannot start"));
    }

    void stop(Stopped stopped) override
    {
        if (!pipeline_ || !recording_) {
            stopped({}, QStringLiteral("Not recording"));
            return;
        }
        stopped_ = std::move(stopped);
        // The muxer writes its index on the end of the stream.
        gst_element_send_event(pipeline_, gst_event_new_eos());
    }

    bool isRecording() const override { return recording_; }

private:
    static QString takeError(GError* error, const char* fallback)
    {
        QString text = QString::fromUtf8(fallback);
        if (error) {
            text = QString::fromUtf8(error->message);
            g_error_free(error);
        }
        return text;
    }

    // Answers reach the caller from an event of their own: the caller may
    // close this recorder on its answer, which must not happen while the
    // recorder handles a message.
    static void deliver(std::function<void()> answer)
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(answer), Qt::QueuedConnection);
    }

    // The pipeline a bus message belongs to.
    struct BusTarget {
        GstModuleAudioRecorder* recorder;
        int generation;
    };
    static void forgetTarget(gpointer data) { delete static_cast<BusTarget*>(data); }

    // On GStreamer's threads: the message goes to the UI thread. There it is
    // dropped once the recorder is gone (with its context) or its pipeline
    // has ended (a newer generation).
    static GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer data)
    {
        const BusTarget target = *static_cast<BusTarget*>(data);
        const GstMessageType type = GST_MESSAGE_TYPE(message);
        if (type != GST_MESSAGE_ERROR && type != GST_MESSAGE_EOS && type != GST_MESSAGE_STATE_CHANGED)
            return GST_BUS_DROP;
        const std::shared_ptr<GstMessage> held(gst_message_ref(message), &gst_message_unref);
        QMetaObject::invokeMethod(
            target.recorder->context_.get(),
            [target, held] {
                if (target.recorder->generation_ == target.generation)
                    target.recorder->handle(held.get());
            },
            Qt::QueuedConnection);
        return GST_BUS_DROP;
    }

    void handle(GstMessage* message)
    {
        if (!pipeline_)
            return;
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_STATE_CHANGED:
            if (GST_MESSAGE_SRC(message) == GST_OBJECT(pipeline_)) {
                GstState oldState;
                GstState newState;
                GstState pending;
                gst_message_parse_state_changed(message, &oldState, &newState, &pending);
                if (newState == GST_STATE_PLAYING && !recording_) {
                    recording_ = true;
                    if (started_) {
                        Done done = std::move(started_);
                        started_ = {};
                        deliver([done] { done({}); });
                    }
                }
            }
            break;
        case GST_MESSAGE_EOS: {
            const QString path = path_;
            teardown();
            if (stopped_) {
                Stopped done = std::move(stopped_);
                stopped_ = {};
                deliver([done, path] { done(path, {}); });
            }
            break;
        }
        case GST_MESSAGE_ERROR: {
            GError* error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            fail(takeError(error, "The recorder failed"));
            break;
        }
        default: break;
        }
    }

    void fail(const QString& text)
    {
        teardown();
        if (started_) {
            Done done = std::move(started_);
            started_ = {};
            deliver([done, text] { done(text); });
        }
        if (stopped_) {
            Stopped done = std::move(stopped_);
            stopped_ = {};
            deliver([done, text] { done({}, text); });
        }
    }

    void teardown()
    {
        recording_ = false;
        if (!pipeline_)
            return;
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        GstBus* bus = gst_element_get_bus(pipeline_);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(pipeline_);
        pipeline_ = nullptr;
        // Messages of this pipeline still queued for the UI thread are stale.
        ++generation_;
    }

    GstElement* pipeline_ = nullptr;
    // The receiver of the bus messages; they die with it.
    const std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
    int generation_ = 0;
    QString path_;
    bool recording_ = false;
    Done started_;
    Stopped stopped_;
};

class QtMultimediaModule final : public quillo::MultimediaModule {
public:
    bool hasAudioInput() override { return !QMediaDevices::audioInputs().isEmpty(); }
    bool hasVideoInput() override { return !QMediaDevices::videoInputs().isEmpty(); }

    QList<ModuleCameraDevice> videoInputs() override
    {
        QList<ModuleCameraDevice> devices;
        for (const QCameraDevice& device : QMediaDevices::videoInputs()) {
            ModuleCameraDevice entry;
            entry.id = QString::fromUtf8(device.id());
            entry.name = device.description();
            if (device.position() == QCameraDevice::BackFace)
                entry.position = ModuleCameraDevice::Position::back;
            else if (device.position() == QCameraDevice::FrontFace)
                entry.position = ModuleCameraDevice::Position::front;
            devices.append(entry);
        }
        return devices;
    }

    std::unique_ptr<ModuleCamera> openCamera(const QString& id, bool withAudio) override
    {
        for (const QCameraDevice& device : QMediaDevices::videoInputs()) {
            if (QString::fromUtf8(device.id()) == id)
                return std::make_unique<QtModuleCamera>(device, withAudio);
        }
        return nullptr;
    }

    std::unique_ptr<ModuleAudioPlayer> openAudioPlayer() override { return std::make_unique<QtModuleAudioPlayer>(); }
    std::unique_ptr<ModuleAudioRecorder> openAudioRecorder() override
    {
        return std::make_unique<GstModuleAudioRecorder>();
    }
    void playClick(std::function<void(const QString& errorText)> done) override { ClickSound::play(std::move(done)); }
};

}  // namespace

// Called by the loader on the worker that opens the module: GStreamer reads
// its plugin registry here (on a first run it scans every plugin) rather than
// in the first player or recorder made on the UI thread; Qt Multimedia's own
// start finds it ready.
extern "C" Q_DECL_EXPORT quillo::MultimediaModule* quillo_multimedia_module()
{
    static QtMultimediaModule module;
    // A failure is left to the first player or recorder, which report it.
    (void)gst_init_check(nullptr, nullptr, nullptr);
    return &module;
}
