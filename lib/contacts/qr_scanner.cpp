/*
 * Opens a camera, passes its frames on for display and has one at a time decoded on a worker.
 * start() and stop() are coroutines that can overlap, so generation counters settle whether a
 * camera that finishes opening is kept. Each coroutine that uses members after a wait holds its
 * own copy of the alive_ flag and checks it first, because the scanner may be gone by then.
 * Results return through the future watcher to onDecoded, which frees the slot for the next frame.
 */
#include "lib/contacts/qr_scanner.h"

#include "lib/base/logger.h"
#include "lib/contacts/qr_code_reader.h"
#include "lib/media/camera_library.h"

#include <QtConcurrent/QtConcurrent>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("[QrScanner]");

// Runs on the worker. An exception let through would be thrown again by result() in onDecoded;
// caught here, it makes the frame one without a code.
QStringList decodeFrame(const QImage& frame)
{
    try {
        return readBarcodeTexts(frame);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

QrScanner::QrScanner(std::shared_ptr<CameraLibrary> library, QObject* parent)
    : QObject(parent), library_(std::move(library))
{
    connect(&decoding_, &QFutureWatcherBase::finished, this, &QrScanner::onDecoded);
}

// The flag is cleared first, so suspended coroutines and listeners stop using the object, and the
// wait lets a running decode end before the watcher goes.
QrScanner::~QrScanner()
{
    *alive_ = false;
    if (controller_)
        controller_->setFrameListener({});
    decoding_.waitForFinished();
}

QCoro::Task<void> QrScanner::start()
{
    if (disposed_ || controller_)
        co_return;
    // The latest start after the latest stop decides whether the camera that
    // is opening is kept.
    wantedGeneration_ = generation_;
    // With generation_ at 0, a start wants 0 and a stop during opening makes it 1, so the camera
    // is dropped. A second start before opening ends sets the wanted value to 1 and returns here,
    // and the first call keeps its camera.
    if (starting_)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    starting_ = true;
    try {
        if (!library_)
            library_ = cameraLibrary();
        const std::shared_ptr<CameraLibrary> library = library_;
        const QList<CameraDescription> cameras = co_await library->availableCameras();
        if (!*alive)
            co_return;
        // Thrown so that a missing camera reaches fail() by the same path as one that does not
        // open.
        if (cameras.isEmpty())
            throw CameraException(QStringLiteral("NoCamera"), QStringLiteral("No camera found"));
        CameraDescription chosen = cameras.first();
        for (const CameraDescription& camera : cameras) {
            if (camera.lensDirection == CameraLensDirection::back) {
                chosen = camera;
                break;
            }
        }
        const std::shared_ptr<CameraController> controller = library->createController(chosen, false);
        co_await controller->initialize();
        if (!*alive) {
            co_await controller->dispose();
            co_return;
        }
        // A stop while the camera was opening wins: the camera is not kept.
        if (disposed_ || controller_ || wantedGeneration_ != generation_) {
            // Cleared before the wait, so a start made during the disposal can open a camera of
            // its own.
            starting_ = false;
            co_await controller->dispose();
            co_return;
        }
        controller_ = controller;
        starting_ = false;
        failed_ = false;
        QrScanner* self = this;
        controller_->setFrameListener([self, alive](const QImage& frame) {
            if (*alive)
                self->onFrame(frame);
        });
        controller_->setChangeListener([self, alive] {
            if (*alive && self->controller_) {
                if (const std::optional<QString> error = self->controller_->errorDescription())
                    self->fail(*error);
            }
        });
        emit stateChanged();
    } catch (...) {
        const QString description = describeError(std::current_exception());
        if (!*alive)
            co_return;
        starting_ = false;
        fail(description);
    }
}

// The counter goes up even with no camera held, which is what cancels one still opening.
// controller_ is emptied before the wait, so isStarted() is false at once and a second stop
// returns early.
QCoro::Task<void> QrScanner::stop()
{
    ++generation_;
    const std::shared_ptr<CameraController> controller = std::move(controller_);
    controller_.reset();
    if (!controller)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    controller->setFrameListener({});
    try {
        co_await controller->dispose();
    } catch (...) {
        debugLog(kTag + QStringLiteral(" Stop failed: ") + describeError(std::current_exception()));
    }
    if (*alive)
        emit stateChanged();
}

QCoro::Task<void> QrScanner::dispose()
{
    // Set before stop(), so a start waiting on its camera gives it up as well.
    disposed_ = true;
    co_await stop();
}

QCoro::Task<void> QrScanner::toggleTorch()
{
    if (!controller_ || torch_ == QrTorchState::unavailable)
        co_return;
    const std::shared_ptr<CameraController> controller = controller_;
    const std::shared_ptr<bool> alive = alive_;
    CameraFlashMode mode = CameraFlashMode::torch;
    QrTorchState next = QrTorchState::on;
    if (torch_ == QrTorchState::on) {
        mode = CameraFlashMode::off;
        next = QrTorchState::off;
    }
    try {
        co_await controller->setFlashMode(mode);
        if (!*alive)
            co_return;
        torch_ = next;
    } catch (...) {
        if (!*alive)
            co_return;
        torch_ = QrTorchState::unavailable;
    }
    emit stateChanged();
}

QCoro::Task<QStringList> QrScanner::analyzeImage(QString path)
{
    co_return co_await readBarcodeTextsFromFile(path);
}

// Frames are emitted for display even while the reader is busy: if three arrive during one decode,
// all three are shown and framesDecoded_ does not move.
void QrScanner::onFrame(const QImage& frame)
{
    emit frameShown(frame);
    if (decodingFrame_)
        return;
    decodingFrame_ = true;
    ++framesDecoded_;
    decoding_.setFuture(QtConcurrent::run(&decodeFrame, frame));
}

void QrScanner::onDecoded()
{
    decodingFrame_ = false;
    const QStringList texts = decoding_.result();
    // A frame decoded after a stop may still hold texts; without a controller they are dropped.
    if (!controller_ || texts.isEmpty())
        return;
    emit detected(texts);
}

void QrScanner::fail(const QString& description)
{
    debugLog(kTag + QStringLiteral(" Camera unavailable: ") + description);
    failed_ = true;
    emit failed(description);
    emit stateChanged();
}

}  // namespace quillo
