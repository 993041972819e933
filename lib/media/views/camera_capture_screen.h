#pragma once

#include "lib/app/widgets/app_router.h"
#include "lib/media/attachment_picking.h"
#include "lib/media/camera_capture_controller.h"
#include "lib/media/views/media_symbols.h"

#include <QAbstractButton>
#include <QImage>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace quillo {

class ActivitySpinner;
class AppRouter;

// A round translucent button of the camera with a symbol; drawn dimmed when disabled.
class CameraRoundButton : public QAbstractButton {
    Q_OBJECT
public:
    CameraRoundButton(MediaSymbol symbol, int diameter, QWidget* parent = nullptr);
    void setSymbol(MediaSymbol symbol);
    MediaSymbol symbol() const { return symbol_; }
    QSize sizeHint() const override { return {diameter_, diameter_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MediaSymbol symbol_;
    int diameter_;
};

// One pill of the photo/video switch: its label on the accent when selected.
class SelectablePillChip : public QAbstractButton {
    Q_OBJECT
public:
    SelectablePillChip(const QString& label, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The ringed shutter: a white disc in photo mode, a red one in video mode, a
// red rounded square while recording, a progress ring while a step runs.
class CameraShutterButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CameraShutterButton(QWidget* parent = nullptr);
    void setLook(CaptureMode mode, bool recording, bool busy);
    QSize sizeHint() const override { return {76, 76}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CaptureMode mode_ = CaptureMode::photo;
    bool recording_ = false;
    bool busy_ = false;
};

// The live picture, laid out as a box of the preview's aspect that covers
// the page, centred and clipped.
class CameraPreviewView : public QWidget {
    Q_OBJECT
public:
    explicit CameraPreviewView(QWidget* parent = nullptr);
    void setFrame(const QImage& frame);
    void setAspect(double aspect);
    bool hasFrame() const { return !frame_.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage frame_;
    double aspect_ = 0.5625;
};

// The in-app camera page: live view, photo/video switch, flash, flip, the
// shutter and the recording timer; a recorded clip is reviewed in place
// before it is sent. It closes with the photo or clip file, or nothing. The
// back gesture cancels a review, else presses close.
class CameraCaptureScreen : public QWidget, public PageBackHandler {
    Q_OBJECT
public:
    explicit CameraCaptureScreen(CameraCaptureEnvironment environment = {}, QWidget* parent = nullptr);
    ~CameraCaptureScreen() override;

    CameraCaptureController& controller() { return *controller_; }
    QWidget* review() const { return review_; }

    void handleBackGesture() override;

signals:
    void closed(std::optional<quillo::CameraFile> result);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void retranslate();
    void layoutChildren();
    void attachFrames();
    void updateReview();

    CameraCaptureController* controller_;
    CameraController* framesFrom_ = nullptr;
    CameraPreviewView* preview_;
    ActivitySpinner* spinner_;
    QWidget* failureView_;
    QLabel* failureIcon_;
    QLabel* failureTitle_;
    QLabel* failureMessage_;
    QPushButton* failurePrimary_;
    QPushButton* failureRetryText_;
    CameraRoundButton* closeButton_;
    CameraRoundButton* flashButton_;
    QLabel* timerChip_;
    QWidget* modeSwitch_;
    SelectablePillChip* photoPill_;
    SelectablePillChip* videoPill_;
    CameraRoundButton* flipButton_;
    CameraShutterButton* shutter_;
    QWidget* review_ = nullptr;
    QString reviewKey_;
    bool startedOnce_ = false;
};

// The camera as a pick operation: pushes the page and yields the file it
// returns, none when it closed without one. `photoOnly` hides the switch to
// video.
QCoro::Task<std::optional<PickedFile>> pickFromCamera(AppRouter& router, bool photoOnly = false);

}  // namespace quillo
