/*
 * Runs the friend scanning page: camera frames are painted behind the controls, and a code found
 * by the camera or in a chosen photo goes through one path, handleScan. That checks the payload,
 * rules out the user's own code, looks the user up and ends in a toast or a dialog. busy_ guards
 * this path, so a camera code that arrives while another is handled is dropped. The scanner is
 * stopped before a dialog opens and restarted afterwards. Since the work is in coroutines, a
 * QPointer to the screen is tested after a wait before its members are used.
 */
#include "lib/contacts/views/qr_scan_screen.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_dialog.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/contacts/contacts_registration.h"
#include "lib/contacts/friend_qr_payload.h"
#include "lib/contacts/qr_scanner.h"
#include "lib/contacts/scanned_user_profile.h"
#include "lib/media/attachment_picking.h"
#include "lib/media/views/file_dialog_picker.h"
#include "lib/transport/api/media_urls.h"
#include "lib/transport/http/http_error.h"
#include "lib/transport/repositories/contact_repositories.h"
#include "lib/transport/stores/secure_store.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace quillo {
namespace {

using namespace std::chrono_literals;

const QString kTag = QStringLiteral("[QrScanScreen]");
const QColor kAccent(0x17, 0x7E, 0xFE);
constexpr int kFrameSide = 250;
constexpr int kTopBarHeight = 56;
constexpr auto kRepeatGuard = std::chrono::microseconds(2'000'000);

// Line icons of the screen, drawn white.
const char* const kGalleryIcon =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' stroke='white' stroke-width='2' "
    "stroke-linejoin='round'><rect x='3' y='4' width='18' height='16' rx='3'/><circle cx='9' cy='10' r='2'/>"
    "<path d='M4 18l5-5 4 4 3-3 4 4'/></svg>";
const char* const kTorchOnIcon =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='white'><path d='M13 2L4 14h7l-1 8 9-12h-7z'/>"
    "</svg>";
const char* const kTorchOffIcon =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' stroke='white' stroke-width='2' "
    "stroke-linejoin='round'><path d='M13 2L4 14h7l-1 8 9-12h-7z'/><path d='M3 3l18 18'/></svg>";
const char* const kNoCameraIcon =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' stroke='white' stroke-width='1.6' "
    "stroke-linejoin='round'><path d='M4 7h3l2-2h6l2 2h3v12H4z'/><circle cx='12' cy='13' r='3.5'/>"
    "<path d='M3 3l18 18'/></svg>";

QIcon svgIcon(const char* svg, int side)
{
    const QByteArray source(svg);
    QSvgRenderer renderer(source);
    // Drawn at three times the logical side, then marked with a ratio of 3: a side of 24 gives 72
    // pixels that still lay out as 24, so the icon stays sharp on dense screens.
    QPixmap pixmap(side * 3, side * 3);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    pixmap.setDevicePixelRatio(3);
    return QIcon(pixmap);
}

FilePickerTypeGroup imageTypeGroup()
{
    return FilePickerTypeGroup{QStringLiteral("Images"),
                               {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                QStringLiteral("webp"), QStringLiteral("bmp"), QStringLiteral("gif")},
                               {}};
}

// The scan frame: corner marks and a thin outline in the accent colour.
class ScanFrame : public QWidget {
public:
    explicit ScanFrame(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("qrScanFrame"));
        setFixedSize(kFrameSide, kFrameSide);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor outline = kAccent;
        outline.setAlphaF(0.5);
        painter.setPen(QPen(outline, 1));
        // The half pixel puts the 1 pixel line on pixel centres; without it antialiasing would
        // smear the line over two rows.
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setPen(QPen(kAccent, 4, Qt::SolidLine, Qt::SquareCap));
        // Half of the 4 pixel pen, so the strokes end flush with the widget's edge instead of
        // being cut. On a side of 250 the marks run from 2 to 30 and from 248 back to 220, and the
        // square caps fill the outer corners.
        const qreal m = 2;
        const qreal l = 28;
        const qreal w = width() - m;
        const qreal h = height() - m;
        painter.drawLine(QPointF(m, m), QPointF(m + l, m));
        painter.drawLine(QPointF(m, m), QPointF(m, m + l));
        painter.drawLine(QPointF(w, m), QPointF(w - l, m));
        painter.drawLine(QPointF(w, m), QPointF(w, m + l));
        painter.drawLine(QPointF(m, h), QPointF(m + l, h));
        painter.drawLine(QPointF(m, h), QPointF(m, h - l));
        painter.drawLine(QPointF(w, h), QPointF(w - l, h));
        painter.drawLine(QPointF(w, h), QPointF(w, h - l));
    }
};

// The pointer is taken by value, so the coroutine keeps the scanner alive until dispose ends, even
// when the screen that started it is gone by then.
QCoro::Task<void> disposeScanner(std::shared_ptr<QrScanner> scanner)
{
    co_await scanner->dispose();
}

QCoro::Task<void> startScanner(std::shared_ptr<QrScanner> scanner)
{
    co_await scanner->start();
}

// Rethrows the stored error to get at its type. It needs a non-null pointer, which the callers
// ensure by testing the failure first; an error that is not an HttpError has no status.
std::optional<int> httpStatusOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& http) {
        return http.statusCode();
    } catch (...) {
        return std::nullopt;
    }
}

QJsonValue httpBodyOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& http) {
        return http.data();
    } catch (...) {
        return {};
    }
}

}  // namespace

QrScanScreen::QrScanScreen(QrScanServices services, QWidget* parent) : QWidget(parent), services_(std::move(services))
{
    setObjectName(QStringLiteral("qrScanScreen"));
    // A missing store, picker or clock is filled in here, so a caller can pass its own, and later
    // code can use the picker and the clock without a test.
    if (!services_.store)
        services_.store = locateSecureStore();
    if (!services_.picker)
        services_.picker = std::make_shared<FileDialogPicker>(this);
    if (!services_.clock)
        services_.clock = &appClock();
    scanner_ = std::make_shared<QrScanner>(services_.cameras);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#qrScanScreen { background: black; }"));

    topBar_ = new QWidget(this);
    topBar_->setObjectName(QStringLiteral("qrScanTopBar"));
    auto* bar = new QHBoxLayout(topBar_);
    bar->setContentsMargins(8, 0, 8, 0);
    back_ = new QPushButton(QStringLiteral("‹"), topBar_);
    back_->setObjectName(QStringLiteral("qrScanBack"));
    back_->setFixedSize(44, 44);
    back_->setFlat(true);
    back_->setCursor(Qt::PointingHandCursor);
    back_->setStyleSheet(QStringLiteral("QPushButton { color: white; font-size: 30px; border: none; }"));
    title_ = new QLabel(topBar_);
    title_->setObjectName(QStringLiteral("qrScanTitle"));
    title_->setAlignment(Qt::AlignCenter);
    title_->setFont(appFont(17, QFont::DemiBold));
    title_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    torch_ = new QPushButton(topBar_);
    torch_->setObjectName(QStringLiteral("qrScanTorch"));
    torch_->setFixedSize(44, 44);
    torch_->setFlat(true);
    torch_->setIconSize(QSize(24, 24));
    torch_->setStyleSheet(QStringLiteral("QPushButton { border: none; }"));
    bar->addWidget(back_);
    bar->addWidget(title_, 1);
    bar->addWidget(torch_);

    scanFrame_ = new ScanFrame(this);
    hint_ = new QLabel(this);
    hint_->setObjectName(QStringLiteral("qrScanHint"));
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setWordWrap(true);
    hint_->setFont(appFont(14));
    hint_->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 178); background: transparent;"));

    gallery_ = new QPushButton(this);
    gallery_->setObjectName(QStringLiteral("qrScanGallery"));
    gallery_->setFixedSize(52, 52);
    gallery_->setIcon(svgIcon(kGalleryIcon, 24));
    gallery_->setIconSize(QSize(24, 24));
    gallery_->setCursor(Qt::PointingHandCursor);
    gallery_->setStyleSheet(
        QStringLiteral("QPushButton { background: rgba(255, 255, 255, 38); border: none; border-radius: 26px; }"));
    galleryCaption_ = new QPushButton(this);
    galleryCaption_->setObjectName(QStringLiteral("qrScanGalleryCaption"));
    galleryCaption_->setFlat(true);
    galleryCaption_->setCursor(Qt::PointingHandCursor);
    galleryCaption_->setStyleSheet(
        QStringLiteral("QPushButton { color: white; border: none; background: transparent; font-size: 13px; }"));

    // Created after the frame, hint and gallery controls, so it stacks above them. layoutChildren
    // starts it below the top bar, which leaves the back button usable when the camera has failed.
    cameraOff_ = new QWidget(this);
    cameraOff_->setObjectName(QStringLiteral("qrScanCameraOff"));
    auto* off = new QVBoxLayout(cameraOff_);
    off->setContentsMargins(40, 0, 40, 0);
    off->addStretch(1);
    auto* offIcon = new QLabel(cameraOff_);
    offIcon->setPixmap(svgIcon(kNoCameraIcon, 56).pixmap(56, 56));
    off->addWidget(offIcon, 0, Qt::AlignHCenter);
    off->addSpacing(16);
    cameraOffText_ = new QLabel(cameraOff_);
    cameraOffText_->setObjectName(QStringLiteral("qrScanCameraOffText"));
    cameraOffText_->setWordWrap(true);
    cameraOffText_->setAlignment(Qt::AlignCenter);
    cameraOffText_->setFont(appFont(15));
    cameraOffText_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    cameraOffText_->setFixedWidth(420);
    off->addWidget(cameraOffText_, 0, Qt::AlignHCenter);
    off->addSpacing(20);
    cameraOffGallery_ = new QPushButton(cameraOff_);
    cameraOffGallery_->setObjectName(QStringLiteral("qrScanCameraOffGallery"));
    cameraOffGallery_->setIcon(svgIcon(kGalleryIcon, 20));
    cameraOffGallery_->setIconSize(QSize(20, 20));
    cameraOffGallery_->setMinimumHeight(44);
    cameraOffGallery_->setCursor(Qt::PointingHandCursor);
    cameraOffGallery_->setStyleSheet(QStringLiteral("QPushButton { color: white; border: 1px solid white; "
                                                    "border-radius: 22px; padding: 0 20px; font-size: 15px; "
                                                    "background: transparent; }"));
    off->addWidget(cameraOffGallery_, 0, Qt::AlignHCenter);
    off->addStretch(1);
    cameraOff_->hide();

    connect(back_, &QPushButton::clicked, this, [] { routerPopIfPossible(); });
    connect(torch_, &QPushButton::clicked, this,
            [this] { startDetached(scanner_->toggleTorch(), kTag, QStringLiteral("torch")); });
    const auto pick = [this] { startDetached(pickFromGallery(), kTag, QStringLiteral("gallery pick")); };
    connect(gallery_, &QPushButton::clicked, this, pick);
    connect(galleryCaption_, &QPushButton::clicked, this, pick);
    connect(cameraOffGallery_, &QPushButton::clicked, this, pick);
    connect(scanner_.get(), &QrScanner::detected, this,
            [this](const QStringList& codes) { startDetached(onDetect(codes), kTag, QStringLiteral("detection")); });
    connect(scanner_.get(), &QrScanner::frameShown, this, [this](const QImage& frame) {
        frame_ = frame;
        update();
    });
    connect(scanner_.get(), &QrScanner::stateChanged, this, &QrScanScreen::refreshState);
    new TextsWatcher(this, [this] { retranslate(); });
    // The labels were created without text and the torch without an icon, so both calls are needed
    // once here, before anything is signalled.
    retranslate();
    refreshState();
}

QrScanScreen::~QrScanScreen()
{
    // The camera is released after the screen; nothing of it reaches the screen.
    scanner_->disconnect(this);
    startDetached(disposeScanner(scanner_), kTag, QStringLiteral("dispose"));
}

void QrScanScreen::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    title_->setText(texts.pick("扫描二维码", "Scan QR code"));
    hint_->setText(texts.pick("将二维码放入框内", "Position the QR code within the frame"));
    galleryCaption_->setText(texts.pick("从相册选择", "Choose from gallery"));
    cameraOffGallery_->setText(texts.pick("从相册选择", "Choose from gallery"));
    cameraOffText_->setText(
        texts.pick("相机权限未开启，请在系统设置中开启，或改为选择照片。",
                   "Camera access is off. Enable it in system settings, or choose a photo instead."));
}

void QrScanScreen::refreshState()
{
    // The scan controls and the camera-off view are never shown together. The gallery buttons are
    // hidden with the rest because the camera-off view has its own.
    const bool off = scanner_->hasFailed();
    cameraOff_->setVisible(off);
    scanFrame_->setVisible(!off);
    hint_->setVisible(!off);
    gallery_->setVisible(!off);
    galleryCaption_->setVisible(!off);
    const bool lit = scanner_->torchState() == QrTorchState::on;
    torch_->setIcon(svgIcon(lit ? kTorchOnIcon : kTorchOffIcon, 24));
    torch_->setProperty("torchOn", lit);
    // Drops the last picture, so an old frame does not come back if the scanner recovers before a
    // new one arrives.
    if (off)
        frame_ = QImage();
    update();
}

QRect QrScanScreen::scanFrameRect() const
{
    // Centred in the free space above the gallery controls.
    const int bottomControls = 52 + 8 + 24 + 48;
    const int top = kTopBarHeight;
    const int free = std::max(kFrameSide, height() - top - bottomControls);
    // The 24 and 40 are the gap and height of the hint, so frame and hint are centred as one
    // block. On a page of 400 by 800 the controls take 132, free is 800 - 56 - 132 = 612, and the
    // frame lands at x 75 and y 56 + (612 - 250 - 64) / 2 = 205.
    return QRect((width() - kFrameSide) / 2, top + (free - kFrameSide - 24 - 40) / 2, kFrameSide, kFrameSide);
}

// Places the children by hand, as the screen has no layout. The caption is set before the gallery
// button, which takes its position from it: at a height of 800 the caption is at 728 and the
// button at 728 - 8 - 52 = 668. The sizes here have to match those in scanFrameRect.
void QrScanScreen::layoutChildren()
{
    topBar_->setGeometry(0, 0, width(), kTopBarHeight);
    const QRect frame = scanFrameRect();
    scanFrame_->move(frame.topLeft());
    hint_->setGeometry(40, frame.bottom() + 1 + 24, width() - 80, 40);
    galleryCaption_->setGeometry(0, height() - 48 - 24, width(), 24);
    gallery_->move((width() - 52) / 2, galleryCaption_->y() - 8 - 52);
    cameraOff_->setGeometry(0, kTopBarHeight, width(), height() - kTopBarHeight);
}

void QrScanScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void QrScanScreen::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!frame_.isNull() && !scanner_->hasFailed()) {
        // Cover: the frame fills the page, cut at the longer side.
        const QSizeF scaled = QSizeF(frame_.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
        // The overshoot is split evenly: a 1280 by 720 frame on a 400 by 800 page scales to about
        // 1422 by 800, so x starts at about -511 and the sides are cut.
        const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                            scaled.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, frame_);
    }
    painter.fillRect(rect(), QColor(0, 0, 0, 89));
}

void QrScanScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    layoutChildren();
    // A page that is hidden and shown again gets here more than once, but the camera is started on
    // the first show alone; later starts come from restartScanner after a dialog.
    if (startedOnce_)
        return;
    startedOnce_ = true;
    startDetached(startScanner(scanner_), kTag, QStringLiteral("start"));
}

// Starts the camera in a detached task, so the coroutine that calls this can finish, and busy_ can
// be cleared, without waiting for the camera.
void QrScanScreen::restartScanner()
{
    startDetached(startScanner(scanner_), kTag, QStringLiteral("restart"));
}

void QrScanScreen::toast(const QString& text)
{
    showToast(text);
}

// Takes the codes by value, because the signal's list may be gone once the coroutine first waits.
// Only the first code is used.
QCoro::Task<void> QrScanScreen::onDetect(QStringList codes)
{
    if (busy_)
        co_return;
    if (codes.isEmpty() || codes.first().isEmpty())
        co_return;
    const QString text = codes.first();
    const std::chrono::microseconds now = services_.clock->now();
    // A code held in front of the camera can be reported repeatedly. Accepted at 0 s, the same
    // text is ignored at 1.5 s and can be handled again from 2 s on, while a different text is not
    // held back. Time runs from the last accepted scan; ignored ones do not extend it.
    if (lastValue_ == text && lastAcceptedAt_ && now - *lastAcceptedAt_ < kRepeatGuard)
        co_return;
    const QPointer<QrScanScreen> self(this);
    busy_ = true;
    lastValue_ = text;
    lastAcceptedAt_ = now;
    // The error is kept so that busy_ is cleared first; if it stayed set, the screen would ignore
    // further scans. It is then rethrown to the awaiting task.
    std::exception_ptr failure;
    try {
        co_await handleScan(text);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        busy_ = false;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> QrScanScreen::pickFromGallery()
{
    if (busy_)
        co_return;
    const QPointer<QrScanScreen> self(this);
    // Local copies keep the picker and the scanner alive during the waits, as the screen may be
    // closed and its members destroyed.
    const std::shared_ptr<FilePicker> picker = services_.picker;
    const std::shared_ptr<QrScanner> scanner = scanner_;
    const QList<FilePickerTypeGroup> groups{imageTypeGroup()};
    const std::optional<PickedFile> picked = co_await picker->pickFile(groups);
    // busy_ is tested again: the camera may have found a code while the file dialog was open.
    if (!picked || !self || busy_)
        co_return;
    QStringList codes;
    try {
        const QString path = picked->path;
        codes = co_await scanner->analyzeImage(path);
    } catch (...) {
        // A photo whose analysis fails is treated like one without a code, and gets the same toast
        // below.
        codes.clear();
    }
    if (!self)
        co_return;
    if (codes.isEmpty() || codes.first().isEmpty()) {
        toast(appTextsOf(this).pick("该照片中未找到二维码", "No QR code found in that photo"));
        co_return;
    }
    // From here the pick is handled like a camera scan, but without the repeat guard, so the same
    // photo can be chosen twice in a row.
    busy_ = true;
    std::exception_ptr failure;
    try {
        const QString text = codes.first();
        co_await handleScan(text);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        busy_ = false;
    if (failure)
        std::rethrow_exception(failure);
}

// Goes from the local checks to the network lookup, and a check that fails ends with a toast while
// the scanner keeps running. The caller has to set busy_ first and clear it after. The text comes
// by value, since it must last across the waits.
QCoro::Task<void> QrScanScreen::handleScan(QString text)
{
    const QPointer<QrScanScreen> self(this);
    const AppLocalizations texts = appTextsOf(this);
    const std::optional<QString> userId = parseFriendQrPayload(text);
    if (!userId) {
        toast(texts.pick("这不是 Torvi 二维码", "This isn't a Torvi QR code"));
        co_return;
    }
    const std::shared_ptr<SecureStore> store = services_.store;
    std::optional<QString> me;
    try {
        if (store)
            me = co_await readCurrentUserId(*store);
    } catch (...) {
        // Unknown: the own-code check is skipped.
        me.reset();
    }
    if (!self)
        co_return;
    // An empty or missing id means the signed-in user is not known, so the comparison is skipped
    // and the lookup goes ahead.
    if (me && !me->isEmpty() && *me == *userId) {
        toast(texts.pick("这是您自己的二维码", "This is your own QR code"));
        co_return;
    }
    // Copied before the wait, so the repository lives until the lookup ends even if the screen
    // closes. A base URL set in the services takes precedence over the current one.
    const std::shared_ptr<UsersRepository> users = services_.users;
    const QString apiBaseUrl = services_.apiBaseUrl.isEmpty() ? currentApiBaseUrl() : services_.apiBaseUrl;
    std::optional<ScannedUserProfile> profile;
    std::exception_ptr failure;
    try {
        const QString id = *userId;
        const UserProfile answer = co_await users->getUser(id);
        profile = userProfileFromJson(answer);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        debugLog(kTag + QStringLiteral(" Lookup failed: ") + describeError(failure));
        // A missing user gets its own message; for other errors errorMessageOfException is asked
        // first, and the fallback is shown when it gives nothing.
        if (httpStatusOf(failure) == 404) {
            toast(texts.pick("未找到该用户", "User not found"));
        } else {
            const QString fallback =
                texts.pick("好友请求发送失败，请重试。", "Could not send friend request. Please try again.");
            toast(errorMessageOfException(failure, fallback).value_or(fallback));
        }
        co_return;
    }
    const UserSummary user = userSummaryFromScannedProfile(*profile, apiBaseUrl);
    // Compared in upper case, so "friend" and "FRIEND" count alike. With no relationship in the
    // answer, the flow goes on to the add dialog.
    if (profile->relationship && profile->relationship->toUpper() == QLatin1String("FRIEND")) {
        co_await showAlreadyFriends();
        co_return;
    }
    co_await confirmAndSend(user);
}

// Shows the dialog alone and leaves the scanner untouched, because both callers have stopped it
// already and restart it afterwards.
QCoro::Task<void> QrScanScreen::showAlreadyFriendsDialog()
{
    const AppLocalizations texts = appTextsOf(this);
    auto* title = new QLabel(texts.pick("已是好友", "Already friends"));
    title->setObjectName(QStringLiteral("qrScanDialogTitle"));
    title->setFont(appFont(20, QFont::Bold));
    setThemedStyleSheet(title, [=, this](const AppThemeColors&) {
        return QStringLiteral("color: %1; background: transparent; border: none;")
            .arg(cssColor(currentShellColors().title));
    });
    AppDialogRequest request;
    request.title = title;
    request.message = texts.pick("你们已经是好友了", "You are already friends");
    request.buttons = {AppDialogButton{texts.pick("好的", "OK"), true, true, QStringLiteral("qrScanOk")}};
    co_await showAppDialog(this, std::move(request));
}

QCoro::Task<void> QrScanScreen::showAlreadyFriends()
{
    const QPointer<QrScanScreen> self(this);
    const std::shared_ptr<QrScanner> scanner = scanner_;
    co_await scanner->stop();
    if (!self)
        co_return;
    co_await showAlreadyFriendsDialog();
    if (self)
        restartScanner();
}

// Asks before anything is sent. Once the scanner is stopped, the outcomes that leave the screen
// open, whether cancelled, sent or refused, run on to the restart at the end; a plain return added
// in between would leave the camera stopped.
QCoro::Task<void> QrScanScreen::confirmAndSend(UserSummary user)
{
    const QPointer<QrScanScreen> self(this);
    const std::shared_ptr<QrScanner> scanner = scanner_;
    co_await scanner->stop();
    if (!self)
        co_return;
    const AppLocalizations texts = appTextsOf(this);
    const QString name = userDisplayName(user);
    auto* title = new QWidget();
    title->setObjectName(QStringLiteral("qrScanDialogTitle"));
    auto* row = new QHBoxLayout(title);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    UserAvatarConfig avatar;
    avatar.size = 40;
    avatar.name = userProfileName(user);
    if (!user->avatarUrl.isEmpty())
        avatar.avatarUrl = user->avatarUrl;
    avatar.deleted = user->deleted;
    row->addWidget(new UserAvatar(avatar, title));
    auto* nameLabel = new QLabel(name, title);
    nameLabel->setObjectName(QStringLiteral("qrScanDialogName"));
    nameLabel->setFont(appFont(18, QFont::Bold));
    setThemedStyleSheet(nameLabel, [=, this](const AppThemeColors&) {
        return QStringLiteral("color: %1; background: transparent; border: none;")
            .arg(cssColor(currentShellColors().title));
    });
    row->addWidget(nameLabel, 1);
    AppDialogRequest request;
    request.title = title;
    request.message = texts.pick("添加 ", "Add ") + name + texts.pick(" 为好友？", " as a friend?");
    request.buttons = {AppDialogButton{texts.pick("取消", "Cancel"), false, false, QStringLiteral("qrScanCancel")},
                       AppDialogButton{texts.pick("添加", "Add"), true, true, QStringLiteral("qrScanAdd")}};
    const std::optional<QVariant> answer = co_await showAppDialog(this, std::move(request));
    if (!self)
        co_return;
    if (answer && answer->toBool()) {
        const std::shared_ptr<FriendsRepository> friends = services_.friends;
        // Kept rather than handled in the catch block, since co_await is not allowed there and one
        // of the cases below opens a dialog.
        std::exception_ptr failure;
        try {
            const QString id = user->id;
            co_await friends->sendFriendRequest(id);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        const QString sent = texts.pick("好友请求已发送", "Friend request sent");
        if (!failure) {
            toast(sent);
        } else if (httpStatusOf(failure) == 409) {
            // A conflicting earlier request counts as sent.
            if (isAlreadyFriendsError(httpBodyOf(failure))) {
                // The answer's body sets this case apart from other conflicts. The scanner is
                // still stopped here, so the dialog can open directly.
                co_await showAlreadyFriendsDialog();
                if (!self)
                    co_return;
            } else {
                toast(sent);
            }
        } else {
            debugLog(kTag + QStringLiteral(" Request failed: ") + describeError(failure));
            const QString fallback =
                texts.pick("好友请求发送失败，请重试。", "Could not send friend request. Please try again.");
            toast(errorMessageOfException(failure, fallback).value_or(fallback));
        }
    }
    if (self)
        restartScanner();
}

}  // namespace quillo
