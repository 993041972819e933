#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <qcorotask.h>

#include <memory>

namespace quillo {

class CameraController;
class CameraLibrary;

// The torch of the scanner's camera.
enum class QrTorchState { unavailable, off, on };

// The camera scanner of the QR scan screen over the app's camera layer: the
// back camera (else the first), every frame handed to the barcode reader on
// a worker, one at a time (frames that arrive meanwhile are dropped), the
// texts found coming back on the UI thread as `detected`. A camera that
// cannot be used is reported once through `failed`.
class QrScanner : public QObject {
    Q_OBJECT
public:
    // None: the app's camera library, opened on the first start.
    explicit QrScanner(std::shared_ptr<CameraLibrary> library = nullptr, QObject* parent = nullptr);
    ~QrScanner() override;

    QCoro::Task<void> start();
    QCoro::Task<void> stop();
    // Releases the camera for good; later starts do nothing.
    QCoro::Task<void> dispose();
    bool isStarted() const { return controller_ != nullptr; }
    bool hasFailed() const { return failed_; }

    // The camera layer does not tell whether a torch exists, so the torch
    // stays unavailable and the toggle does nothing.
    QrTorchState torchState() const { return torch_; }
    QCoro::Task<void> toggleTorch();

    // The codes of an image file; none when it cannot be read.
    QCoro::Task<QStringList> analyzeImage(QString path);

    // How many frames went to the reader, for the drop rule's checks.
    int framesDecoded() const { return framesDecoded_; }
    bool isDecoding() const { return decodingFrame_; }

signals:
    void detected(const QStringList& texts);
    void frameShown(const QImage& frame);
    void failed(const QString& description);
    void stateChanged();

private:
    void onFrame(const QImage& frame);
    void onDecoded();
    void fail(const QString& description);

    std::shared_ptr<CameraLibrary> library_;
    std::shared_ptr<CameraController> controller_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QFutureWatcher<QStringList> decoding_;
    QrTorchState torch_ = QrTorchState::unavailable;
    bool starting_ = false;
    bool decodingFrame_ = false;
    bool failed_ = false;
    bool disposed_ = false;
    int framesDecoded_ = 0;
    int generation_ = 0;
    int wantedGeneration_ = 0;
};

}  // namespace quillo
