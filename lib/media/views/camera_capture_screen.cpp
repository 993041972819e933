/*
 * Implements the full-page camera: live preview, photo and video controls, a failure page and the
 * review of a recorded clip. The controller holds the capture state; buttons call into it, and its
 * changed signal leads to refresh, which derives the visibility, labels and enabled state of the
 * controls from it. Frames go past refresh, from the open camera straight to the preview view.
 * When the controller finishes, the screen emits closed, and pickFromCamera turns that into the
 * result of the page it pushed.
 */
#include "lib/media/views/camera_capture_screen.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/component_symbols.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/media/views/camera_video_preview.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillo {
namespace {

// Height of the strip for the close button, flash button and timer; the failure page begins below
// it.
constexpr int kTopBarHeight = 64;
constexpr int kRoundButton = 44;

// The failure page's primary button writes the same colour as #177EFE in its style sheet, so the
// two change together.
const QColor kAccent(0x17, 0x7E, 0xFE);

// Renders at twice the size and marks the pixmap with ratio 2: size 56 gives 112 x 112 pixels
// shown as 56 x 56.
QPixmap symbolPixmap(MediaSymbol symbol, int size, const QColor& color)
{
    QPixmap pixmap(size * 2, size * 2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    drawMediaSymbol(painter, QRectF(0, 0, size * 2, size * 2), symbol, color);
    // Ends painting before the pixmap's ratio is changed and the pixmap is returned.
    painter.end();
    pixmap.setDevicePixelRatio(2);
    return pixmap;
}

MediaSymbol flashSymbol(CameraFlashMode mode)
{
    switch (mode) {
    case CameraFlashMode::off: return MediaSymbol::FlashOff;
    case CameraFlashMode::automatic: return MediaSymbol::FlashAuto;
    case CameraFlashMode::always: return MediaSymbol::FlashOn;
    case CameraFlashMode::torch: return MediaSymbol::Flashlight;
    }
    return MediaSymbol::FlashOff;
}

QString flashLabel(CameraFlashMode mode, const AppLocalizations& texts)
{
    switch (mode) {
    case CameraFlashMode::off: return texts.pick("关闭闪光灯", "Flash off");
    case CameraFlashMode::automatic: return texts.pick("自动闪光灯", "Flash auto");
    case CameraFlashMode::always:
    // Both modes with the light on share one label; flashSymbol still tells them apart by icon.
    case CameraFlashMode::torch: return texts.pick("开启闪光灯", "Flash on");
    }
    return {};
}

// This and the next two functions are coroutines that take the pointer by value, so it is kept in
// the coroutine's own frame. They do not depend on the review's callbacks still existing while
// they wait. If the controller is already gone, they finish without doing anything.
QCoro::Task<void> reRecordOn(QPointer<CameraCaptureController> controller)
{
    if (controller)
        co_await controller->reRecord();
}

QCoro::Task<void> cancelOn(QPointer<CameraCaptureController> controller)
{
    if (controller)
        co_await controller->cancelReview();
}

QCoro::Task<void> sendOn(QPointer<CameraCaptureController> controller)
{
    if (controller)
        co_await controller->sendClip();
}

}  // namespace

CameraRoundButton::CameraRoundButton(MediaSymbol symbol, int diameter, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), diameter_(diameter)
{
    setCursor(Qt::PointingHandCursor);
    setFixedSize(diameter, diameter);
}

void CameraRoundButton::setSymbol(MediaSymbol symbol)
{
    symbol_ = symbol;
    update();
}

void CameraRoundButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Disabled buttons fade as a whole, circle and symbol alike; a pressed one gets a darker
    // circle.
    painter.setOpacity(isEnabled() ? 1.0 : 0.4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, isDown() ? 140 : 90));
    painter.drawEllipse(QRectF(rect()));
    // The symbol takes half the diameter: 22 px in the 44 px buttons, 26 px in the 52 px flip
    // button.
    const double icon = width() * 0.5;
    drawMediaSymbol(painter, QRectF((width() - icon) / 2, (height() - icon) / 2, icon, icon), symbol_, Qt::white);
}

SelectablePillChip::SelectablePillChip(const QString& label, QWidget* parent) : QAbstractButton(parent)
{
    setText(label);
    setCheckable(true);
    // The pills do not exclude each other; CameraCaptureScreen::refresh sets both from the
    // controller's mode.
    setAutoExclusive(false);
    setCursor(Qt::PointingHandCursor);
}

QSize SelectablePillChip::sizeHint() const
{
    const QFontMetrics metrics(appFont(14, QFont::DemiBold));
    // 16 px beside the text on each side. The height of 34 plus the switch's margins of 4 makes
    // 42, which fits its corner radius of 21. The font must match the one in paintEvent, or the
    // text may not fit.
    return {metrics.horizontalAdvance(text()) + 32, 34};
}

void SelectablePillChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An unchecked pill paints just its text and lets the switch's translucent background show
    // through.
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kAccent);
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
    painter.setFont(appFont(14, QFont::DemiBold));
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

CameraShutterButton::CameraShutterButton(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("camera-shutter"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(76, 76);
}

// The button keeps no capture logic; refresh hands it the complete state each time.
void CameraShutterButton::setLook(CaptureMode mode, bool recording, bool busy)
{
    mode_ = mode;
    recording_ = recording;
    busy_ = busy;
    update();
}

void CameraShutterButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 3 px inset leaves room for the 4 px ring, which reaches 2 px beyond its path. From 76 px
    // this leaves a ring of 70, an inner disc of 54 and a recording square of 30.
    const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
    painter.setPen(QPen(Qt::white, 4));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(box);
    const QRectF inner = box.adjusted(8, 8, -8, -8);
    // Busy comes before mode and recording, and returns before the fading, so the arc keeps full
    // strength while the button is disabled.
    if (busy_) {
        drawSpinnerArc(painter, inner.adjusted(8, 8, -8, -8), 3, Qt::white, 0.0);
        return;
    }
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    painter.setPen(Qt::NoPen);
    const QColor red(0xF0, 0x3E, 0x3E);
    if (mode_ == CaptureMode::photo) {
        painter.setBrush(Qt::white);
        painter.drawEllipse(inner);
    } else if (recording_) {
        painter.setBrush(red);
        painter.drawRoundedRect(inner.adjusted(12, 12, -12, -12), 6, 6);
    } else {
        painter.setBrush(red);
        painter.drawEllipse(inner);
    }
}

CameraPreviewView::CameraPreviewView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("camera-preview"));
    // Tells Qt not to erase the background first, which spares work on each frame. In return,
    // paintEvent must cover every pixel; its black fill does that even without a frame.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// A null image clears the view to black, which attachFrames uses when the camera changes.
void CameraPreviewView::setFrame(const QImage& frame)
{
    frame_ = frame;
    update();
}

void CameraPreviewView::setAspect(double aspect)
{
    aspect_ = aspect;
    update();
}

void CameraPreviewView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (frame_.isNull())
        return;
    // A box 1000 units high and aspect x 1000 wide, scaled to cover the page.
    const QSizeF box(aspect_ * 1000.0, 1000.0);
    // With aspect 0.75 in a 400 x 800 view, the 750 x 1000 box becomes 600 x 800 and starts at x =
    // -100, so 100 px are cut off on each side. The frame is stretched to this box; its own pixel
    // size does not count.
    const QSizeF shown = box.scaled(size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target((width() - shown.width()) / 2, (height() - shown.height()) / 2, shown.width(), shown.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, frame_);
}

CameraCaptureScreen::CameraCaptureScreen(CameraCaptureEnvironment environment, QWidget* parent)
    : QWidget(parent), controller_(new CameraCaptureController(std::move(environment), this)),
      preview_(new CameraPreviewView(this)), spinner_(new ActivitySpinner(32, 3, this)),
      failureView_(new QWidget(this)), failureIcon_(new QLabel(failureView_)), failureTitle_(new QLabel(failureView_)),
      failureMessage_(new QLabel(failureView_)), failurePrimary_(new QPushButton(failureView_)),
      failureRetryText_(new QPushButton(failureView_)),
      closeButton_(new CameraRoundButton(MediaSymbol::Close, kRoundButton, this)),
      flashButton_(new CameraRoundButton(MediaSymbol::FlashAuto, kRoundButton, this)), timerChip_(new QLabel(this)),
      modeSwitch_(new QWidget(this)), photoPill_(new SelectablePillChip(QString(), modeSwitch_)),
      videoPill_(new SelectablePillChip(QString(), modeSwitch_)),
      flipButton_(new CameraRoundButton(MediaSymbol::CameraSwitch, 52, this)), shutter_(new CameraShutterButton(this))
{
    setObjectName(QStringLiteral("camera-capture-screen"));
    setFocusPolicy(Qt::StrongFocus);
    spinner_->setColor(Qt::white);
    closeButton_->setObjectName(QStringLiteral("camera-close"));
    flashButton_->setObjectName(QStringLiteral("camera-flash"));
    timerChip_->setObjectName(QStringLiteral("camera-timer"));
    photoPill_->setObjectName(QStringLiteral("camera-mode-photo"));
    videoPill_->setObjectName(QStringLiteral("camera-mode-video"));
    flipButton_->setObjectName(QStringLiteral("camera-switch"));
    failureView_->setObjectName(QStringLiteral("camera-failure"));
    failurePrimary_->setObjectName(QStringLiteral("camera-failure-primary"));
    failureRetryText_->setObjectName(QStringLiteral("camera-failure-retry"));

    QFont chipFont = appFont(14, QFont::DemiBold);
    timerChip_->setFont(chipFont);
    timerChip_->setAlignment(Qt::AlignCenter);
    timerChip_->setStyleSheet(QStringLiteral("QLabel { color: white; background: rgba(0,0,0,0.45);"
                                             " border-radius: 14px; padding: 4px 12px; }"));

    auto* pills = new QHBoxLayout(modeSwitch_);
    pills->setContentsMargins(4, 4, 4, 4);
    pills->setSpacing(4);
    pills->addWidget(photoPill_);
    pills->addWidget(videoPill_);
    modeSwitch_->setAttribute(Qt::WA_StyledBackground);
    // Lets refresh dim the whole switch, background and pills together. The switch owns the
    // effect.
    modeSwitch_->setGraphicsEffect(new QGraphicsOpacityEffect(modeSwitch_));
    modeSwitch_->setStyleSheet(QStringLiteral("background: rgba(0,0,0,0.4); border-radius: 21px;"));

    auto* column = new QVBoxLayout(failureView_);
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(12);
    column->addStretch(1);
    failureIcon_->setAlignment(Qt::AlignCenter);
    failureTitle_->setAlignment(Qt::AlignCenter);
    failureTitle_->setFont(appFont(20, QFont::Bold));
    failureTitle_->setStyleSheet(QStringLiteral("color: white;"));
    failureMessage_->setAlignment(Qt::AlignCenter);
    failureMessage_->setWordWrap(true);
    failureMessage_->setFont(appFont(14));
    failureMessage_->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.75);"));
    failurePrimary_->setCursor(Qt::PointingHandCursor);
    failurePrimary_->setMinimumHeight(44);
    failurePrimary_->setStyleSheet(QStringLiteral("QPushButton { background: #177EFE; color: white; border: none;"
                                                  " border-radius: 14px; padding: 0 28px; font-weight: 600; }"));
    failureRetryText_->setFlat(true);
    failureRetryText_->setCursor(Qt::PointingHandCursor);
    failureRetryText_->setStyleSheet(
        QStringLiteral("QPushButton { color: white; border: none; background: transparent; padding: 8px; }"));
    column->addWidget(failureIcon_);
    column->addWidget(failureTitle_);
    column->addWidget(failureMessage_);
    column->addSpacing(8);
    column->addWidget(failurePrimary_, 0, Qt::AlignHCenter);
    column->addWidget(failureRetryText_, 0, Qt::AlignHCenter);
    column->addStretch(1);

    connect(closeButton_, &QAbstractButton::clicked, controller_, &CameraCaptureController::closePressed);
    connect(flashButton_, &QAbstractButton::clicked, controller_, &CameraCaptureController::toggleFlash);
    connect(flipButton_, &QAbstractButton::clicked, controller_, &CameraCaptureController::flip);
    connect(shutter_, &QAbstractButton::clicked, controller_, &CameraCaptureController::shutter);
    // Clicking a checkable button flips its check mark by itself, so pressing the selected pill
    // would switch it off. The refresh restores both marks from the mode, even if the controller
    // changed nothing.
    connect(photoPill_, &QAbstractButton::clicked, this, [this] {
        controller_->switchMode(CaptureMode::photo);
        refresh();
    });
    connect(videoPill_, &QAbstractButton::clicked, this, [this] {
        controller_->switchMode(CaptureMode::video);
        refresh();
    });
    connect(failurePrimary_, &QPushButton::clicked, this, [this] {
        // The same condition as in refresh, which labels the button "Open settings" or "Retry";
        // label and action must stay in step. Without a failure the comparison is false and the
        // click retries.
        if (controller_->failure() == CameraFailure::permissionPermanentlyDenied)
            controller_->openSettings();
        else
            controller_->retry();
    });
    connect(failureRetryText_, &QPushButton::clicked, controller_, &CameraCaptureController::retry);
    connect(controller_, &CameraCaptureController::changed, this, &CameraCaptureScreen::refresh);
    // The result is passed on as it is; an empty one means that the screen closes without a file.
    connect(controller_, &CameraCaptureController::finished, this,
            [this](std::optional<CameraFile> result) { emit closed(result); });
    new TextsWatcher(this, [this] { retranslate(); });
    retranslate();
    refresh();
}

CameraCaptureScreen::~CameraCaptureScreen()
{
    // Runs while the controller, a child of this screen, still exists; the QWidget destructor
    // deletes it afterwards.
    controller_->end();
}

void CameraCaptureScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The camera is started on the first show only, not in the constructor. Showing the page again
    // just takes the focus back.
    if (!startedOnce_) {
        startedOnce_ = true;
        controller_->start();
        refresh();
    }
    setFocus();
}

void CameraCaptureScreen::handleBackGesture()
{
    // During review, going back cancels the clip's preview; otherwise it acts like the close
    // button. The cast gives null when there is no review.
    if (auto* preview = qobject_cast<CameraVideoPreview*>(review_))
        preview->cancel();
    else
        controller_->closePressed();
}

void CameraCaptureScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

void CameraCaptureScreen::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    closeButton_->setToolTip(texts.pick("关闭", "Close"));
    closeButton_->setAccessibleName(closeButton_->toolTip());
    flipButton_->setToolTip(texts.pick("翻转", "Flip"));
    flipButton_->setAccessibleName(flipButton_->toolTip());
    photoPill_->setText(texts.pick("照片", "Photo"));
    videoPill_->setText(texts.pick("视频", "Video"));
    photoPill_->setAccessibleName(photoPill_->text());
    videoPill_->setAccessibleName(videoPill_->text());
    // Labels that depend on the state, such as those of the flash, shutter and failure page, are
    // set in refresh, so a language change has to run it too.
    refresh();
}

void CameraCaptureScreen::attachFrames()
{
    CameraController* camera = controller_->openCamera();
    // refresh calls this on every change, so the listener is installed only when the open camera
    // is a different one. No camera counts as a change as well.
    if (camera == framesFrom_)
        return;
    framesFrom_ = camera;
    // Removes the previous camera's last picture, so it does not stay visible until the new camera
    // delivers.
    preview_->setFrame(QImage());
    if (camera) {
        // The listener is held by the camera and could be called after the view is gone; the
        // guarded pointer then drops the frame.
        QPointer<CameraPreviewView> view = preview_;
        camera->setFrameListener([view](const QImage& frame) {
            if (view)
                view->setFrame(frame);
        });
    }
}

void CameraCaptureScreen::updateReview()
{
    const std::optional<CameraFile>& clip = controller_->pendingClip();
    // The clip's path identifies the review; the key is empty without a clip.
    const QString key = clip ? QStringLiteral("camera-video-preview-") + clip->path : QString();
    // An unchanged key keeps the existing review, so frequent refreshes, such as those during
    // playback, do not rebuild it.
    if (key == reviewKey_)
        return;
    reviewKey_ = key;
    delete review_;
    // refresh tests this pointer right afterwards to tell whether a review is open, so it must be
    // null when there is no clip.
    review_ = nullptr;
    if (!clip)
        return;
    // The callbacks hold a guarded pointer rather than the screen, so they stay harmless calls
    // when the controller has been deleted.
    QPointer<CameraCaptureController> controller = controller_;
    CameraVideoPreviewCallbacks callbacks;
    callbacks.onReRecord = [controller] { return reRecordOn(controller); };
    callbacks.onCancel = [controller] { return cancelOn(controller); };
    callbacks.onSend = [controller] { return sendOn(controller); };
    auto* preview = new CameraVideoPreview(*clip, controller_->pendingClipDuration(), std::move(callbacks), {}, this);
    preview->setObjectName(key);
    review_ = preview;
    // A child created after the last resize gets no size by itself; layoutChildren keeps it at
    // full size from then on.
    review_->setGeometry(rect());
    review_->show();
    review_->raise();
}

void CameraCaptureScreen::refresh()
{
    const CameraCaptureController& c = *controller_;
    const AppLocalizations texts = appTextsOf(this);
    // These two come first: updateReview sets review_, on which nearly all the visibility rules
    // below depend.
    attachFrames();
    updateReview();
    const bool reviewing = review_ != nullptr;
    const std::optional<CameraFailure> failure = c.failure();
    // The page is in one of four states: reviewing, failed, live, or waiting with the spinner. The
    // conditions below exclude each other, and a review wins over a failure.
    const bool live = !failure && c.ready() && !reviewing;

    failureView_->setVisible(failure.has_value() && !reviewing);
    if (failure) {
        const bool permission =
            failure == CameraFailure::permissionDenied || failure == CameraFailure::permissionPermanentlyDenied;
        MediaSymbol icon = MediaSymbol::ErrorOutline;
        // A denied permission, temporary or permanent, shares icon and text; the two differ only
        // in the buttons further down.
        if (permission)
            icon = MediaSymbol::NoPhotography;
        else if (failure == CameraFailure::unavailable)
            icon = MediaSymbol::VideoCameraOff;
        failureIcon_->setPixmap(symbolPixmap(icon, 56, Qt::white));
        if (permission) {
            failureTitle_->setText(texts.pick("需要相机权限", "Camera access required"));
            failureMessage_->setText(texts.pick("请允许使用相机，以便拍照或拍视频。",
                                                "Allow camera access to take photos or record videos."));
        } else if (failure == CameraFailure::unavailable) {
            failureTitle_->setText(texts.pick("相机不可用", "Camera unavailable"));
            failureMessage_->setText(texts.pick("未检测到可用的相机，请检查设备后重试。",
                                                "No camera is available on this device. Check the device and try "
                                                "again."));
        } else {
            failureTitle_->setText(texts.pick("相机不可用", "Camera unavailable"));
            failureMessage_->setText(
                texts.pick("无法打开相机，请重试", "Could not open the camera. Please try again."));
        }
        // After a permanent denial the main button opens the settings, and the text button appears
        // to offer the retry. In the other cases the main button is the retry, so the second one
        // stays hidden.
        const bool settings = failure == CameraFailure::permissionPermanentlyDenied;
        failurePrimary_->setText(settings ? texts.pick("打开设置", "Open settings") : texts.pick("重试", "Retry"));
        failureRetryText_->setText(texts.pick("重试", "Retry"));
        failureRetryText_->setVisible(settings);
    }
    // What remains when there is neither failure nor review: the camera is not ready yet.
    spinner_->setVisible(!failure && !live && !reviewing);
    preview_->setVisible(live);
    if (live)
        preview_->setAspect(c.previewAspect());

    closeButton_->setVisible(!reviewing);
    closeButton_->setEnabled(c.closeEnabled());
    // The controller decides whether the flash applies at all; the symbol and label are then
    // updated only while the button is shown.
    const bool flashShown = c.flashShown() && !reviewing;
    flashButton_->setVisible(flashShown);
    if (flashShown) {
        const CameraFlashMode mode = c.effectiveFlashMode();
        flashButton_->setSymbol(flashSymbol(mode));
        flashButton_->setToolTip(flashLabel(mode, texts));
        flashButton_->setAccessibleName(flashButton_->toolTip());
    }
    timerChip_->setVisible(c.recording() && !reviewing);
    // Set even while hidden, so the chip has the right time and width as soon as it appears.
    timerChip_->setText(QStringLiteral("● ") + CameraCaptureController::formatTimer(c.elapsed()));

    modeSwitch_->setVisible(live && !c.photoOnly());
    // setChecked does not emit clicked, so updating the pills here does not lead back into
    // switchMode.
    photoPill_->setChecked(c.mode() == CaptureMode::photo);
    videoPill_->setChecked(c.mode() == CaptureMode::video);
    modeSwitch_->setEnabled(c.modeSwitchEnabled());
    // The pills paint no disabled look of their own, so the effect fades the whole switch to 0.55
    // instead.
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(modeSwitch_->graphicsEffect()))
        effect->setOpacity(c.modeSwitchEnabled() ? 1.0 : 0.55);
    flipButton_->setVisible(live && c.flipShown());
    flipButton_->setEnabled(c.flipEnabled());
    shutter_->setVisible(live);
    shutter_->setEnabled(c.shutterEnabled());
    // Taking a photo, starting a recording and stopping one all show the busy arc; a running
    // recording shows the red square.
    shutter_->setLook(c.mode(), c.recording(), c.takingPhoto() || c.startingRecording() || c.stoppingRecording());
    QString shutterLabel = texts.pick("拍照", "Take a photo");
    if (c.mode() == CaptureMode::video)
        shutterLabel = c.recording() ? texts.pick("停止录制", "Stop recording") : texts.pick("拍视频", "Record video");
    shutter_->setToolTip(shutterLabel);
    shutter_->setAccessibleName(shutterLabel);
    // Comes last because the widths of the timer chip and the mode switch depend on the texts set
    // above.
    layoutChildren();
}

void CameraCaptureScreen::resizeEvent(QResizeEvent*)
{
    layoutChildren();
}

void CameraCaptureScreen::layoutChildren()
{
    preview_->setGeometry(rect());
    // The maximum keeps the height from going negative while the window is lower than the top bar.
    failureView_->setGeometry(0, kTopBarHeight, width(), std::max(0, height() - kTopBarHeight));
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
    // Centres the 44 px buttons in the 64 px bar: (64 - 44) / 2 = 10.
    const int barTop = (kTopBarHeight - kRoundButton) / 2;
    closeButton_->move(16, barTop);
    flashButton_->move(width() - 16 - kRoundButton, barTop);
    // The chip must take the size of its current text before its width is used for centring; the
    // mode switch below needs the same order.
    timerChip_->adjustSize();
    timerChip_->move((width() - timerChip_->width()) / 2, (kTopBarHeight - timerChip_->height()) / 2);

    // The lower controls are placed from the bottom up. At a height of 800 the shutter starts at
    // 800 - 32 - 76 = 692, the flip button at 704 to share its middle line, and a 42 px mode
    // switch at 632, which is 18 px above the shutter.
    const int shutterTop = height() - 32 - shutter_->height();
    shutter_->move((width() - shutter_->width()) / 2, shutterTop);
    // Centred on a quarter of the width: 400 px puts the 52 px button at 100 - 26 = 74.
    flipButton_->move(width() / 4 - flipButton_->width() / 2,
                      shutterTop + (shutter_->height() - flipButton_->height()) / 2);
    modeSwitch_->adjustSize();
    modeSwitch_->move((width() - modeSwitch_->width()) / 2, shutterTop - 18 - modeSwitch_->height());
    if (review_)
        review_->setGeometry(rect());
    // Keeps the top controls above the preview and failure page. They are hidden during a review,
    // so raising them does not cover it.
    closeButton_->raise();
    flashButton_->raise();
    timerChip_->raise();
}

// Opens the camera as a page and waits until it is popped. The router is taken by reference and
// must outlive the wait; the task yields nothing when the user leaves without a file.
QCoro::Task<std::optional<PickedFile>> pickFromCamera(AppRouter& router, bool photoOnly)
{
    CameraCaptureEnvironment environment;
    environment.photoOnly = photoOnly;
    auto* screen = new CameraCaptureScreen(std::move(environment));
    QPointer<AppRouter> guard = &router;
    QObject::connect(screen, &CameraCaptureScreen::closed, &router, [guard](std::optional<CameraFile> result) {
        if (!guard)
            return;
        // Stays an invalid variant when there is no file, and that is how the code after the wait
        // recognises a cancelled capture.
        QVariant value;
        if (result)
            value = QVariant::fromValue(*result);
        guard->pop(value);
    });
    // Suspends here until the closed handler pops the page; the popped value becomes the result.
    const QVariant result = co_await router.pushPage(screen);
    // An invalid variant does not convert to CameraFile, and neither does an unrelated value, so
    // both count as no choice.
    if (!result.canConvert<CameraFile>())
        co_return std::nullopt;
    const CameraFile file = result.value<CameraFile>();
    PickedFile picked;
    picked.name = file.name;
    picked.path = file.path;
    // The length is read from the file itself; name and path are taken over from the capture.
    picked.length = localFileSize(file.path);
    co_return picked;
}

}  // namespace quillo
