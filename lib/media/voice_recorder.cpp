/*
 * Wraps the module's callback-based audio recorder in coroutines with a time-out and a strict
 * sequence of phases: idle, starting, recording, stopping and back to idle. start and stop each
 * hand a completer to the recorder's callback and wait on it through answerWithin. Other callers
 * meet on two further completers, one for a start that has settled and one for a stop that runs.
 * Each coroutine holds a copy of the shared alive flag and tests it after a wait before using
 * members again.
 */
#include "lib/media/voice_recorder.h"

#include "lib/app/multimedia/multimedia_module.h"
#include "lib/base/clock.h"
#include "lib/base/logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("[VoiceRecorder] ");

// Waits for the module's answer, failing once the time-out passes first.
template <typename T> QCoro::Task<T> answerWithin(Clock& clock, Completer<T> answer, QString what)
{
    // Copies of a completer refer to the same answer, so the timer and the recorder's callback can
    // each settle it. With "start" as the word, the error reads "The recorder did not start in
    // time".
    const std::unique_ptr<ClockTimer> timer = clock.start(VoiceRecorder::kTimeout, [answer, what]() mutable {
        answer.completeError(std::make_exception_ptr(
            VoiceRecorderError(QStringLiteral("The recorder did not %1 in time").arg(what).toStdString())));
    });
    if constexpr (std::is_void_v<T>)
        co_await answer.future();
    else
        co_return co_await answer.future();
}

std::exception_ptr closedError()
{
    return std::make_exception_ptr(VoiceRecorderError("The recorder was closed"));
}

}  // namespace

VoiceRecorder::VoiceRecorder(std::unique_ptr<ModuleAudioRecorder> recorder, Clock* clock, QObject* parent)
    : QObject(parent), recorder_(std::move(recorder)), clock_(clock)
{
}

VoiceRecorder::~VoiceRecorder()
{
    // Waits still running end here; they see the flag and touch nothing.
    *alive_ = false;
    if (startAnswer_)
        startAnswer_->completeError(closedError());
    if (stopAnswer_)
        stopAnswer_->completeError(closedError());
    // Completed without an error: a stop waiting here finds the alive flag down and answers none,
    // while a stop that joined a running one gets the closed error below.
    if (startSettled_)
        startSettled_->complete();
    if (stopDone_)
        stopDone_->completeError(closedError());
}

ModuleAudioRecorder& VoiceRecorder::recorder()
{
    if (!recorder_) {
        recorder_ = multimediaModule().openAudioRecorder();
        // Marks the recorder as the module's, which is what lets dropFailedRecorder discard it.
        ownsRecorder_ = true;
    }
    return *recorder_;
}

void VoiceRecorder::dropFailedRecorder()
{
    // A recorder of the module's that failed or did not answer may still hold
    // its pipeline; closing it ends that, and the next start opens a fresh
    // one. A recorder given from outside is kept.
    if (ownsRecorder_) {
        recorder_.reset();
        ownsRecorder_ = false;
    }
}

Clock& VoiceRecorder::clock() const
{
    if (clock_)
        return *clock_;
    return appClock();
}

QCoro::Task<void> VoiceRecorder::start(QString path)
{
    if (phase_ != Phase::idle)
        throw VoiceRecorderError("A recording is already running");
    // Set before the first wait, so a second start fails at the check above instead of running
    // alongside this one.
    phase_ = Phase::starting;
    path_ = path;
    const Completer<void> settled;
    startSettled_ = settled;
    const std::shared_ptr<bool> alive = alive_;
    std::exception_ptr failure;
    try {
        QDir().mkpath(QFileInfo(path).absolutePath());
        Completer<void> answer;
        startAnswer_ = answer;
        ModuleAudioRecorder::Format format;
        format.bitRate = kBitRate;
        format.sampleRate = kSampleRate;
        format.channels = kChannels;
        if (!recorder_) {
            // The module is opened on a worker before the first recorder.
            co_await openMultimediaModule();
            // The object may have been destroyed while the module opened, and recorder() below
            // uses its members.
            if (!*alive)
                std::rethrow_exception(closedError());
        }
        recorder().start(path, format, [answer](const QString& error) mutable {
            if (error.isEmpty())
                answer.complete();
            else
                answer.completeError(std::make_exception_ptr(VoiceRecorderError(error.toStdString())));
        });
        const QString what = QStringLiteral("start");
        co_await answerWithin(clock(), answer, what);
    } catch (const VoiceRecorderError&) {
        failure = std::current_exception();
    } catch (const std::exception& error) {
        // Other standard exceptions are rewrapped, so callers have one error type to handle.
        failure = std::make_exception_ptr(VoiceRecorderError(error.what()));
    }
    if (!*alive)
        std::rethrow_exception(closedError());
    startAnswer_.reset();
    if (failure) {
        debugLog(kTag + QStringLiteral("start failed: ") + describeError(failure));
        dropFailedRecorder();
        // The recorder may have created the file before it failed.
        QFile::remove(path);
        phase_ = Phase::idle;
        path_.clear();
    } else {
        phase_ = Phase::recording;
    }
    // The phase is final and the member cleared before waiters are woken, so a stop that resumes
    // sees either a running recording or idle. The local copy keeps the completer usable after the
    // reset.
    startSettled_.reset();
    Completer<void> done = settled;
    done.complete();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<std::optional<QString>> VoiceRecorder::stop()
{
    const std::shared_ptr<bool> alive = alive_;
    // If the awaited start failed, the phase is idle afterwards and the stop answers none. If two
    // stops waited for the same start, the first to resume moves the phase to stopping and the
    // other joins it below.
    if (phase_ == Phase::starting && startSettled_) {
        const Completer<void> settled = *startSettled_;
        co_await settled.future();
        if (!*alive)
            co_return std::nullopt;
    }
    if (phase_ == Phase::stopping && stopDone_) {
        const Completer<std::optional<QString>> running = *stopDone_;
        co_return co_await running.future();
    }
    if (phase_ != Phase::recording)
        co_return std::nullopt;
    phase_ = Phase::stopping;
    const Completer<std::optional<QString>> done;
    stopDone_ = done;
    std::optional<QString> path;
    std::exception_ptr failure;
    try {
        Completer<QString> answer;
        stopAnswer_ = answer;
        recorder_->stop([answer](const QString& written, const QString& error) mutable {
            if (error.isEmpty())
                answer.complete(written);
            else
                answer.completeError(std::make_exception_ptr(VoiceRecorderError(error.toStdString())));
        });
        const QString what = QStringLiteral("stop");
        QString written = co_await answerWithin(clock(), answer, what);
        if (!*alive)
            co_return std::nullopt;
        // The recorder may answer without a path, in which case the one given to start is used. A
        // path with no file behind it yields none rather than an error.
        if (written.isEmpty())
            written = path_;
        if (QFileInfo(written).isFile())
            path = written;
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (!*alive)
        std::rethrow_exception(closedError());
    stopAnswer_.reset();
    stopDone_.reset();
    // Back to idle on failure as well, and before joined stops are answered, so a new start is
    // possible as soon as they resume.
    phase_ = Phase::idle;
    path_.clear();
    Completer<std::optional<QString>> finished = done;
    if (failure) {
        debugLog(kTag + QStringLiteral("stop failed: ") + describeError(failure));
        dropFailedRecorder();
        finished.completeError(failure);
        std::rethrow_exception(failure);
    }
    finished.complete(path);
    co_return path;
}

QCoro::Task<void> VoiceRecorder::cancel()
{
    // Copied first because stop clears path_. The file is removed even when stopping fails, and
    // with nothing recorded the path is empty and nothing is removed.
    const QString path = path_;
    const std::shared_ptr<bool> alive = alive_;
    try {
        auto stopping = stop();
        co_await std::move(stopping);
    } catch (const std::exception& error) {
        debugLog(kTag + QStringLiteral("cancel: ") + describeError(error));
    }
    if (!path.isEmpty())
        QFile::remove(path);
}

}  // namespace quillo
