/*
 * Plays one media source through libmpv and renders its frames into images. libmpv's threads only
 * post events to a Relay object; drainEvents and onFrameReady then do the work on the relay's own
 * thread and emit the signals. open, pause, seek and screenshot wait on a Completer that such an
 * event completes, that a timer fails, or that dispose ends with an error. start comes first:
 * open, seek and screenshot throw without a handle, while play, pause and setVolume do nothing.
 * Teardown takes the handle out of the player and runs on a worker.
 */
#include "lib/media/mpv_player.h"

#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/media/mpv_library.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QTransform>
#include <QUrl>
#include <QtConcurrent>
#include <qcorofuture.h>

#include <cstdlib>

namespace quillo {
namespace {

// These ids are given to observeProperty and come back as reply_userdata, which is how drainEvents
// tells the properties apart. They must stay distinct.
enum ObservedProperty : quint64 { kTimePos = 1, kDuration, kVideoParams, kPause, kEofReached, kRotation };

// The two types must differ from each other and lie between QEvent::User and QEvent::MaxUser, so
// that Qt's own events to the relay are not mistaken for them.
const QEvent::Type kWakeupEvent = static_cast<QEvent::Type>(QEvent::User + 311);
const QEvent::Type kFrameEvent = static_cast<QEvent::Type>(QEvent::User + 312);

// Drops the sign, which is enough to decide whether the sides swap: -90 gives 90 and 450 gives 90.
// The direction of the turn is lost, so renderFrame works with the signed value.
qint64 rotated(qint64 rotate)
{
    return std::llabs(rotate) % 360;
}

QString mpvError(const MpvFunctions& mpv, int code)
{
    return QString::fromUtf8(mpv.errorString(code));
}

}  // namespace

// The width after the turn: 1920 x 1080 with rotation 90 is shown 1080 wide. Each display side
// falls back to the coded one on its own when it is not positive.
qint64 MpvVideoParams::shownWidth() const
{
    const qint64 w = displayWidth > 0 ? displayWidth : width;
    const qint64 h = displayHeight > 0 ? displayHeight : height;
    const qint64 r = rotated(rotate);
    return (r == 90 || r == 270) ? h : w;
}

qint64 MpvVideoParams::shownHeight() const
{
    const qint64 w = displayWidth > 0 ? displayWidth : width;
    const qint64 h = displayHeight > 0 ? displayHeight : height;
    const qint64 r = rotated(rotate);
    return (r == 90 || r == 270) ? w : h;
}

// Lives on the UI thread; libmpv's threads post to it. It outlives the
// handle: whoever destroys the handle deletes it afterwards.
class MpvPlayer::Relay : public QObject {
public:
    // Set to null before teardown, so events already posted or still arriving find no player and
    // are dropped.
    QPointer<MpvPlayer> player;

    // Runs on a thread of libmpv, which forbids calling its API from this callback. Posting is
    // allowed from any thread, and Qt takes ownership of the event.
    static void onWakeup(void* relay)
    {
        QCoreApplication::postEvent(static_cast<Relay*>(relay), new QEvent(kWakeupEvent));
    }
    static void onRenderUpdate(void* relay)
    {
        QCoreApplication::postEvent(static_cast<Relay*>(relay), new QEvent(kFrameEvent));
    }

    bool event(QEvent* event) override
    {
        if (event->type() == kWakeupEvent) {
            if (player)
                player->drainEvents();
            return true;
        }
        if (event->type() == kFrameEvent) {
            if (player)
                player->onFrameReady();
            return true;
        }
        // The deferred deletion asked for by deleteLater also arrives here, so without this
        // fall-through the relay would not be freed.
        return QObject::event(event);
    }
};

MpvPlayer::MpvPlayer(MpvPlayerOptions options, QObject* parent) : QObject(parent), options_(options) {}

// Does not wait for libmpv to end; a caller that wants to know when it has ended awaits dispose
// first, after which this finds no handle.
MpvPlayer::~MpvPlayer()
{
    destroyNow();
}

Clock& MpvPlayer::clock() const
{
    return options_.clock ? *options_.clock : appClock();
}

bool MpvPlayer::isAllowedSource(const QString& source)
{
    const QUrl url(source);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return url.isValid() && !url.host().isEmpty();
    // A local file of the app: an absolute path of a regular file.
    const QFileInfo file(source);
    return !source.isEmpty() && QDir::isAbsolutePath(source) && file.isFile();
}

// Does nothing on a started player. The members are set once everything that can fail has
// succeeded, so after an exception the player still counts as not started and start can be called
// again.
QCoro::Task<void> MpvPlayer::start(std::chrono::milliseconds)
{
    if (handle_)
        co_return;
    if (!mpvLibrary().isLoaded()) {
        // The player can be deleted while the library loads, so no member may be read after the
        // wait until this pointer has been checked.
        const QPointer<MpvPlayer> self(this);
        co_await mpvLibrary().open();
        if (!self)
            throw std::runtime_error("the player was closed");
        // Another start may have made the player meanwhile.
        if (handle_)
            co_return;
    }
    // Nothing suspends from here on, so a second start on the same thread cannot slip in between
    // creating the handle and storing it.
    const MpvFunctions& mpv = mpvLibrary().functions();
    mpv_handle* handle = mpv.create();
    if (!handle)
        throw std::runtime_error("libmpv could not create a player");
    // Sources come with messages: no configuration, scripts, input bindings,
    // youtube-dl or references to further files.
    const std::pair<const char*, const char*> settings[] = {
        {"config", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"input-terminal", "no"},
        {"terminal", "no"},
        {"osc", "no"},
        {"access-references", "no"},
        {"load-unsafe-playlists", "no"},
        {"vo", "libmpv"},
        {"idle", "yes"},
        {"keep-open", "yes"},
        {"hwdec", "no"},
        // Frames are rendered as decoded and turned here: libmpv's software
        // renderer fails an assertion on a rotated video.
        {"video-rotate", "no"},
    };
    // These options belong before initialize, since several of them have no effect later. The
    // handle is still a local here, so each failure has to destroy it; the error text needs no
    // handle.
    for (const auto& [name, value] : settings) {
        const int result = mpv.setOptionString(handle, name, value);
        if (result < 0) {
            mpv.terminateDestroy(handle);
            throw std::runtime_error(
                QStringLiteral("option %1: %2").arg(QLatin1String(name), mpvError(mpv, result)).toStdString());
        }
    }
    // The null output keeps playback running in time without opening a sound device.
    if (options_.silent)
        mpv.setOptionString(handle, "ao", "null");
    const int initialized = mpv.initialize(handle);
    if (initialized < 0) {
        mpv.terminateDestroy(handle);
        throw std::runtime_error(QStringLiteral("initialize: %1").arg(mpvError(mpv, initialized)).toStdString());
    }
    // With the "libmpv" video output, pictures go nowhere until a render context exists, so it is
    // made here, before a file can be opened. The software type lets renderFrame draw into plain
    // memory.
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context* render = nullptr;
    const int created = mpv.renderContextCreate(&render, handle, params);
    if (created < 0) {
        mpv.terminateDestroy(handle);
        throw std::runtime_error(QStringLiteral("render context: %1").arg(mpvError(mpv, created)).toStdString());
    }
    handle_ = handle;
    render_ = render;
    relay_ = new Relay;
    relay_->player = this;
    // libmpv reports an observed property once at the beginning and then at each change, so the
    // player learns the initial values without asking for them.
    mpv.observeProperty(handle_, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv.observeProperty(handle_, kDuration, "duration", MPV_FORMAT_DOUBLE);
    // The values come with the change: reading them back would wait on
    // libmpv's core, which may be busy opening the file for a long while.
    mpv.observeProperty(handle_, kVideoParams, "video-params", MPV_FORMAT_NODE);
    // The container's rotation tag: libmpv does not turn the frames itself
    // (video-rotate=no), so its video parameters carry none.
    mpv.observeProperty(handle_, kRotation, "current-tracks/video/demux-rotation", MPV_FORMAT_INT64);
    mpv.observeProperty(handle_, kPause, "pause", MPV_FORMAT_FLAG);
    mpv.observeProperty(handle_, kEofReached, "eof-reached", MPV_FORMAT_FLAG);
    // The callbacks come last because they may fire at once from another thread: the relay must
    // exist and know its player by then.
    mpv.renderContextSetUpdateCallback(render_, &Relay::onRenderUpdate, relay_);
    mpv.setWakeupCallback(handle_, &Relay::onWakeup, relay_);
}

// Whichever comes first settles the wait: the event that completes the shared Completer, or the
// timer, which makes the caller throw MpvTimeout. The arguments are taken by value so that they
// live in this coroutine's frame during the wait.
QCoro::Task<void> MpvPlayer::waitWithin(Completer<void> done, std::chrono::milliseconds timeout, QString what)
{
    const auto timer = clock().start(timeout, [done, what]() mutable {
        done.completeError(std::make_exception_ptr(MpvTimeout((what + QStringLiteral(" timed out")).toStdString())));
    });
    co_await done.future();
}

// Returns once libmpv reports the file as loaded, and throws when loading fails or takes longer
// than the timeout. The source is checked before any state of the current file changes.
QCoro::Task<void> MpvPlayer::open(QString source, bool autoplay, std::chrono::milliseconds timeout)
{
    if (!handle_)
        throw std::logic_error("The player is not started");
    if (!isAllowedSource(source))
        throw std::invalid_argument("No playable source");
    const MpvFunctions& mpv = mpvLibrary().functions();
    // Until the new file has loaded, changes of the pause property are not announced as playing,
    // and currentFrame gives a null image until a frame is reported again.
    loaded_ = false;
    frameReady_ = false;
    // Set before the file is loaded, so that a file opened without autoplay does not start running
    // first.
    mpv.setPropertyString(handle_, "pause", autoplay ? "no" : "yes");
    const QByteArray path = source.toUtf8();
    // The path is an argument of its own, so spaces and quotes in it need no escaping. The list
    // ends with a null pointer, as libmpv expects.
    const char* command[] = {"loadfile", path.constData(), "replace", nullptr};
    Completer<void> done;
    // This copy shares its state with done. The file-loaded or end-file event settles it, and not
    // the command's reply, which does not mean that the file is open.
    opening_ = done;
    const int result = mpv.commandAsync(handle_, 0, command);
    if (result < 0)
        throw std::runtime_error(QStringLiteral("loadfile: %1").arg(mpvError(mpv, result)).toStdString());
    const QString what = QStringLiteral("open");
    co_await waitWithin(done, timeout, what);
}

void MpvPlayer::play()
{
    if (handle_)
        mpvLibrary().functions().setPropertyString(handle_, "pause", "no");
}

QCoro::Task<void> MpvPlayer::pause(std::chrono::milliseconds timeout)
{
    if (!handle_)
        co_return;
    Completer<void> done;
    // libmpv reports the pause property when it changes. For a player that is already paused no
    // event would come and the wait would run into its timeout, so it is completed beforehand.
    if (paused_)
        done.complete();
    pausing_ = done;
    mpvLibrary().functions().setPropertyString(handle_, "pause", "yes");
    const QString what = QStringLiteral("pause");
    co_await waitWithin(done, timeout, what);
}

QCoro::Task<void> MpvPlayer::seek(std::chrono::milliseconds position, std::chrono::milliseconds timeout)
{
    if (!handle_)
        throw std::logic_error("The player is not started");
    // Milliseconds become seconds with three decimals and a point in any locale: 1500 gives
    // "1.500". The seek mode "absolute" counts from the start of the file.
    const QByteArray seconds = QByteArray::number(double(position.count()) / 1000.0, 'f', 3);
    const char* command[] = {"seek", seconds.constData(), "absolute", nullptr};
    // Each seek has its own id, so several can be under way and each reply ends the right wait.
    const quint64 id = nextCommand_++;
    Completer<void> done;
    commands_.insert(id, done);
    const MpvFunctions& mpv = mpvLibrary().functions();
    const int result = mpv.commandAsync(handle_, id, command);
    if (result < 0) {
        // A command that was not accepted gets no reply, so its entry would otherwise stay in the
        // map.
        commands_.remove(id);
        throw std::runtime_error(QStringLiteral("seek: %1").arg(mpvError(mpv, result)).toStdString());
    }
    const QString what = QStringLiteral("seek");
    co_await waitWithin(done, timeout, what);
}

void MpvPlayer::setVolume(int percent)
{
    if (!handle_)
        return;
    // Held to 0 to 100, so 130 becomes 100 and -5 becomes 0; libmpv itself would amplify above
    // 100.
    const QByteArray volume = QByteArray::number(std::clamp(percent, 0, 100));
    mpvLibrary().functions().setPropertyString(handle_, "volume", volume.constData());
}

// Gives the current picture as JPEG bytes, waiting for a first frame when none has been reported
// since open. The bytes are empty when the picture cannot be rendered; a wait that runs out
// throws.
QCoro::Task<QByteArray> MpvPlayer::screenshot(std::chrono::milliseconds timeout)
{
    if (!handle_)
        throw std::logic_error("The player is not started");
    if (!frameReady_) {
        Completer<void> done;
        frame_ = done;
        const QString what = QStringLiteral("screenshot");
        co_await waitWithin(done, timeout, what);
    }
    // The wait above gives others a turn, so the handle is checked again before rendering.
    if (!handle_)
        co_return QByteArray();
    const QImage frame = renderFrame();
    if (frame.isNull())
        co_return QByteArray();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    frame.save(&buffer, "JPEG", 85);
    co_return bytes;
}

// Answers at once, with a null image when no frame has been reported yet, where screenshot would
// wait.
QImage MpvPlayer::currentFrame()
{
    if (!render_ || !frameReady_)
        return QImage();
    return renderFrame();
}

QImage MpvPlayer::renderFrame()
{
    const qint64 width = params_.displayWidth > 0 ? params_.displayWidth : params_.width;
    const qint64 height = params_.displayHeight > 0 ? params_.displayHeight : params_.height;
    // The size is not positive until the video parameters have arrived. The upper limit bounds the
    // buffer: 8192 x 8192 pixels of 4 bytes are 256 MiB.
    if (width < 1 || height < 1 || width > 8192 || height > 8192)
        return QImage();
    // Four bytes per pixel, red, green, blue and one unused, which is the layout "rgb0" names
    // below. The two must change together or the colours come out wrong.
    QImage image(int(width), int(height), QImage::Format_RGBX8888);
    int size[2] = {int(width), int(height)};
    // libmpv steps from row to row by this number of bytes, so it must be the image's own: 7680
    // for a width of 1920.
    size_t stride = size_t(image.bytesPerLine());
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                 {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("rgb0")},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, image.bits()},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    const int result = mpvLibrary().functions().renderContextRender(render_, params);
    if (result < 0) {
        debugLog(QStringLiteral("[MpvPlayer] render failed: %1").arg(mpvError(mpvLibrary().functions(), result)));
        return QImage();
    }
    // The sign is kept, so 90 turns the picture clockwise and -90 the other way. A frame of 1920 x
    // 1080 turned by 90 becomes 1080 x 1920, matching shownWidth and shownHeight.
    const qint64 turn = params_.rotate % 360;
    if (turn == 0)
        return image;
    return image.transformed(QTransform().rotate(double(turn)));
}

void MpvPlayer::onFrameReady()
{
    if (!render_)
        return;
    // libmpv wants this call after each update callback. An update without the frame flag brings
    // no new picture, so nothing is announced for it.
    const uint64_t flags = mpvLibrary().functions().renderContextUpdate(render_);
    if (!(flags & MPV_RENDER_UPDATE_FRAME))
        return;
    frameReady_ = true;
    emit frameAvailable();
    if (frame_) {
        // The wait is taken out of the member before it is completed, since the resumed caller may
        // store a new wait or close the player.
        Completer<void> waiting = *frame_;
        frame_.reset();
        waiting.complete();
    }
}

void MpvPlayer::readVideoParams(const mpv_event_property& property)
{
    // Starts from fresh values, so a change that carries no map, as when there is no video, leaves
    // no size of the previous file behind.
    MpvVideoParams params;
    if (property.format == MPV_FORMAT_NODE && property.data) {
        const auto* node = static_cast<const mpv_node*>(property.data);
        if (node->format == MPV_FORMAT_NODE_MAP && node->u.list) {
            const mpv_node_list& map = *node->u.list;
            for (int i = 0; i < map.num; ++i) {
                const mpv_node& value = map.values[i];
                // The map also holds texts and fractions, such as the pixel format and the aspect;
                // the sizes read here are integers.
                if (value.format != MPV_FORMAT_INT64)
                    continue;
                const QByteArray key(map.keys[i]);
                if (key == "w")
                    params.width = value.u.int64;
                else if (key == "h")
                    params.height = value.u.int64;
                else if (key == "dw")
                    params.displayWidth = value.u.int64;
                else if (key == "dh")
                    params.displayHeight = value.u.int64;
            }
        }
    }
    // Size and rotation arrive as separate properties in either order. A rotation that came first
    // is added here; one that comes later is filled in by drainEvents, which then emits the signal
    // again.
    params.rotate = rotation_;
    params_ = params;
    emit videoParamsChanged(params);
}

void MpvPlayer::drainEvents()
{
    // A signal handler may dispose the player: check the handle each turn.
    const QPointer<MpvPlayer> self(this);
    while (self && handle_) {
        const MpvFunctions& mpv = mpvLibrary().functions();
        // One wakeup can stand for several events, so the loop runs until none is left. The zero
        // timeout keeps the thread from blocking, and the event is valid until the next call of
        // waitEvent.
        mpv_event* event = mpv.waitEvent(handle_, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            return;
        switch (event->event_id) {
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto* property = static_cast<const mpv_event_property*>(event->data);
            if (event->reply_userdata == kVideoParams) {
                readVideoParams(*property);
            } else if (event->reply_userdata == kRotation) {
                rotation_ = property->format == MPV_FORMAT_INT64 && property->data
                                ? *static_cast<const int64_t*>(property->data)
                                : 0;
                // Without a size there is nothing to announce yet; readVideoParams adds the stored
                // rotation when the size arrives.
                if (params_.rotate != rotation_ && (params_.width > 0 || params_.height > 0)) {
                    params_.rotate = rotation_;
                    emit videoParamsChanged(params_);
                }
            } else if (property->format == MPV_FORMAT_DOUBLE && property->data) {
                const double value = *static_cast<const double*>(property->data);
                // libmpv counts in seconds and the signals in microseconds: 1.5 becomes 1500000.
                const qint64 micros = qint64(value * 1'000'000.0);
                if (event->reply_userdata == kTimePos) {
                    positionMicros_ = micros;
                    emit position(micros);
                } else if (event->reply_userdata == kDuration) {
                    durationMicros_ = micros;
                    emit duration(micros);
                }
            } else if (property->format == MPV_FORMAT_FLAG && property->data) {
                // libmpv stores a flag as an int, so it must be read as one and not as a bool.
                const bool flag = *static_cast<const int*>(property->data) != 0;
                if (event->reply_userdata == kPause) {
                    paused_ = flag;
                    if (flag && pausing_) {
                        Completer<void> waiting = *pausing_;
                        pausing_.reset();
                        waiting.complete();
                    }
                    // Completing the pause may have let a caller close the player, hence the check
                    // of self. Before a file is loaded the change is just open setting the pause,
                    // which is not playback.
                    if (self && loaded_)
                        emit playing(!flag);
                } else if (event->reply_userdata == kEofReached && flag) {
                    // With keep-open the player rests on the last frame instead of ending the
                    // file, so the end of playback shows in this property and not in an end-file
                    // event.
                    emit completed();
                }
            }
            break;
        }
        case MPV_EVENT_FILE_LOADED:
            // Set before the waiting open is completed, so a caller resumed by it meets a player
            // that counts as loaded.
            loaded_ = true;
            if (opening_) {
                Completer<void> waiting = *opening_;
                opening_.reset();
                waiting.complete();
            }
            // The change of the pause property may have come before the file was loaded and was
            // not announced then, so playing is announced here.
            if (self && !paused_)
                emit playing(true);
            break;
        case MPV_EVENT_END_FILE: {
            const auto* end = static_cast<const mpv_event_end_file*>(event->data);
            // Other reasons, such as a file being replaced by the next loadfile, are passed over,
            // so they do not fail the open that replaced it.
            if (end->reason == MPV_END_FILE_REASON_ERROR) {
                const QString message = mpvError(mpv, end->error);
                if (opening_) {
                    Completer<void> waiting = *opening_;
                    opening_.reset();
                    waiting.completeError(std::make_exception_ptr(std::runtime_error(message.toStdString())));
                }
                if (self)
                    emit error(message);
            } else if (end->reason == MPV_END_FILE_REASON_EOF && self) {
                emit completed();
            }
            break;
        }
        case MPV_EVENT_COMMAND_REPLY: {
            // The id leads back to the seek that sent the command; a reply without an entry is
            // passed over. The entry is removed before the wait is completed, because the resumed
            // caller may start another seek and change the map.
            const auto found = commands_.find(event->reply_userdata);
            if (found != commands_.end()) {
                Completer<void> waiting = *found;
                commands_.erase(found);
                if (event->error < 0)
                    waiting.completeError(
                        std::make_exception_ptr(std::runtime_error(mpvError(mpv, event->error).toStdString())));
                else
                    waiting.complete();
            }
            break;
        }
        default: break;
        }
    }
}

namespace {

// Runs on a worker and takes all it needs as arguments, because the player may be gone by then.
void destroyHandle(mpv_handle* handle, mpv_render_context* render, QObject* relay)
{
    const MpvFunctions& mpv = mpvLibrary().functions();
    // The render context goes before the handle, as libmpv asks.
    if (render)
        mpv.renderContextFree(render);
    // Blocks until libmpv's core has ended, which would freeze the interface if it ran on the UI
    // thread.
    mpv.terminateDestroy(handle);
    // No callback can reach the relay any more.
    relay->deleteLater();
}

// Turns the worker's future into a Completer, so that dispose can limit its wait with waitWithin
// like the other calls.
QCoro::Task<void> awaitDestroyed(QFuture<void> running, Completer<void> done)
{
    co_await running;
    done.complete();
}

}  // namespace

void MpvPlayer::destroyNow()
{
    if (!handle_)
        return;
    // The relay is cut off first, so no event reaches the player from here on. Clearing the
    // members then makes a second teardown return at once and leaves the worker as the one owner
    // of the handle.
    relay_->player = nullptr;
    mpv_handle* handle = handle_;
    mpv_render_context* render = render_;
    Relay* relay = relay_;
    handle_ = nullptr;
    render_ = nullptr;
    relay_ = nullptr;
    (void)QtConcurrent::run(&destroyHandle, handle, render, relay);
}

// Hands the handle to a worker as destroyNow does, but also ends the pending waits and stays until
// the teardown is done or the timeout has passed.
QCoro::Task<void> MpvPlayer::dispose(std::chrono::milliseconds timeout)
{
    if (!handle_)
        co_return;
    relay_->player = nullptr;
    mpv_handle* handle = handle_;
    mpv_render_context* render = render_;
    Relay* relay = relay_;
    handle_ = nullptr;
    render_ = nullptr;
    relay_ = nullptr;
    // Callers still waiting would otherwise sit until their own timeouts, as the relay no longer
    // passes events on.
    const std::exception_ptr ended = std::make_exception_ptr(std::runtime_error("The player was disposed"));
    for (Completer<void>& waiting : commands_)
        waiting.completeError(ended);
    commands_.clear();
    // The open, pause and frame waits end too: nothing arrives for them now.
    for (std::optional<Completer<void>>* pending : {&opening_, &pausing_, &frame_}) {
        // A wait that ran into its timeout leaves its completed Completer in the member, and that
        // one must not be completed a second time.
        if (*pending && !(*pending)->isCompleted())
            (*pending)->completeError(ended);
        pending->reset();
    }
    Completer<void> done;
    // The teardown is detached from this call, so a timeout ends the waiting with MpvTimeout while
    // the worker carries on and still frees the handle and the relay.
    startDetached(awaitDestroyed(QtConcurrent::run(&destroyHandle, handle, render, relay), done),
                  QStringLiteral("MpvPlayer"), QStringLiteral("dispose"));
    const QString what = QStringLiteral("dispose");
    co_await waitWithin(done, timeout, what);
}

}  // namespace quillo
