/*
 * Runs the change of a profile photo as a chain of coroutines: ask for a source, then either
 * confirm and remove, or pick, read, measure and upload. The screen may be closed during each
 * wait, so it is held in a QPointer and checked again before it matters. Both branches end in
 * toastOutcome(), which reports success or the view model's last error.
 */
#include "lib/settings/views/profile_photo_change.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/avatar_source_sheet.h"
#include "lib/base/logger.h"
#include "lib/media/attachment_picking.h"
#include "lib/media/image_picker.h"
#include "lib/settings/profile_view_model.h"
#include "lib/settings/views/account_security_symbols.h"

#include <QBuffer>
#include <QFuture>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>
#include <qcorofuture.h>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("ProfilePhoto");

// A destroyed screen turns the QPointer null; one that is merely hidden counts as not shown
// either.
bool stillShown(const QPointer<QWidget>& screen)
{
    return screen && screen->isVisible();
}

QIcon deleteIcon()
{
    QPixmap pixmap(QSize(56, 56));
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // The symbol covers 44 px from 6 to 50, leaving a 6 px margin on each side of the 56 px
    // pixmap.
    drawSecuritySymbol(painter, SecuritySymbol::Bin, QRectF(6, 6, 44, 44), currentShellColors().destructive);
    // Painting has to finish before the pixmap is copied into the icon.
    painter.end();
    return QIcon(pixmap);
}

// Decodes the whole image, so data that cannot be read as an image gives nullopt rather than a
// size. The bytes are a by-value copy because QBuffer works on the array it points to, which must
// outlive the reader.
std::optional<QSize> sizeOfImage(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image.size();
}

// Stays silent once the screen is gone or hidden. After a failure the text comes from the view
// model's last error, or from the fallback if that yields no message.
void toastOutcome(const QPointer<QWidget>& screen, const AppLocalizations& texts, bool done,
                  const std::shared_ptr<ProfileViewModel>& viewModel, const QString& fallback)
{
    if (!stillShown(screen))
        return;
    if (done) {
        showToast(texts.pick("资料已更新", "Profile updated"));
        return;
    }
    showToast(errorMessageOf(viewModel->lastError(), fallback).value_or(fallback));
}

QCoro::Task<void> removePhoto(QPointer<QWidget> screen, std::shared_ptr<ProfileViewModel> viewModel,
                              AppLocalizations texts)
{
    ConfirmDialogRequest request(texts.pick("删除头像？", "Remove profile photo?"),
                                 texts.pick("你的个人头像将被移除。", "Your profile photo will be removed."),
                                 texts.pick("删除头像", "Remove photo"));
    request.cancelLabel = texts.pick("取消", "Cancel");
    request.destructive = true;
    request.icon = deleteIcon();
    const bool confirmed = co_await showConfirmDialog(std::move(request));
    // The dialog can stay open for long, so the screen is checked again: leaving it in the
    // meantime cancels the removal even after a yes.
    if (!confirmed || !stillShown(screen))
        co_return;
    auto removing = viewModel->removeAvatar();
    const bool removed = co_await std::move(removing);
    const QString fallback = texts.pick("保存个人资料失败，请稍后重试", "Unable to save your profile. Try again.");
    toastOutcome(screen, texts, removed, viewModel, fallback);
}

QCoro::Task<void> uploadPhoto(QPointer<QWidget> screen, std::shared_ptr<ProfileViewModel> viewModel,
                              AppLocalizations texts, ImageSource source)
{
    ImagePicker picker;
    const std::optional<int> side = kProfilePhotoMaxSide;
    const std::optional<int> quality = kProfilePhotoQuality;
    auto picking = picker.pickImage(source, side, side, quality);
    const std::optional<PickedFile> picked = co_await std::move(picking);
    // No file means nothing was picked. Just a destroyed screen stops the upload here; a hidden
    // one does not, though toasts are then withheld.
    if (!picked || !screen)
        co_return;
    const QString fallback = texts.pick("文件上传失败", "Failed to upload file");
    // Declared outside the try block because the upload below still needs it.
    QByteArray bytes;
    try {
        auto reading = readPickedFileBytes(*picked);
        bytes = co_await std::move(reading);
    } catch (...) {
        debugLog(QStringLiteral("[%1] Reading the picked photo failed: %2")
                     .arg(kTag, describeError(std::current_exception())));
        if (stillShown(screen))
            showToast(fallback);
        co_return;
    }
    QString name = picked->name;
    // The content type is derived from the name, so a nameless file is treated as a JPEG.
    if (name.isEmpty())
        name = QStringLiteral("avatar.jpg");
    const QString contentType = mimeTypeForFileName(name);
    // Gets its own copy of the array, as bytes is moved into the upload afterwards.
    auto measuring = decodedImageSize(bytes);
    const std::optional<QSize> size = co_await std::move(measuring);
    // Both stay empty when the image could not be decoded, and the upload goes ahead without
    // dimensions.
    std::optional<int> width;
    std::optional<int> height;
    if (size) {
        width = size->width();
        height = size->height();
    }
    auto uploading = viewModel->uploadAvatar(std::move(bytes), contentType, std::move(name), width, height);
    const bool uploaded = co_await std::move(uploading);
    toastOutcome(screen, texts, uploaded, viewModel, fallback);
}

}  // namespace

// Decoding a large photo takes time, so it runs on a thread pool thread while the caller is
// suspended instead of blocked.
QCoro::Task<std::optional<QSize>> decodedImageSize(QByteArray bytes)
{
    QFuture<std::optional<QSize>> decoding = QtConcurrent::run(&sizeOfImage, std::move(bytes));
    const std::optional<QSize> size = co_await decoding;
    co_return size;
}

// The shared pointer held by this coroutine keeps the view model alive across the waits, even if
// the screen goes away.
QCoro::Task<void> changeProfilePhoto(QWidget* context, std::shared_ptr<ProfileViewModel> viewModel)
{
    // Does nothing while an upload or a save is running, so a second tap starts no competing
    // change.
    if (!viewModel || viewModel->uploadingAvatar() || viewModel->saving())
        co_return;
    const QPointer<QWidget> screen(context);
    // Taken before the first wait, while context is still valid; the whole flow then keeps this
    // language.
    const AppLocalizations texts = appTextsOf(context);
    const std::optional<MyProfile>& profile = viewModel->profile();
    // Removal is offered just when there is a photo: a missing profile, a missing URL and an empty
    // URL all give false.
    const bool offerRemoval = profile && !profile->avatarUrl.value_or(QString()).isEmpty();
    auto asking = showAvatarSourceSheet(context, offerRemoval);
    const std::optional<AvatarPickOption> option = co_await std::move(asking);
    if (!option || !screen)
        co_return;
    switch (*option) {
    case AvatarPickOption::remove: {
        auto removing = removePhoto(screen, viewModel, texts);
        co_await std::move(removing);
        co_return;
    }
    case AvatarPickOption::camera: {
        auto taking = uploadPhoto(screen, viewModel, texts, ImageSource::camera);
        co_await std::move(taking);
        co_return;
    }
    case AvatarPickOption::gallery: {
        auto choosing = uploadPhoto(screen, viewModel, texts, ImageSource::gallery);
        co_await std::move(choosing);
        co_return;
    }
    }
}

}  // namespace quillo
