/*
 * Picks one image through the camera page or a file dialog filtered to image types, and returns an
 * empty optional when the router no longer exists.
 */
#include "lib/media/views/desktop_image_source.h"

#include "lib/app/widgets/app_router.h"
#include "lib/media/views/camera_capture_screen.h"
#include "lib/media/views/file_dialog_picker.h"

namespace quillo {

DesktopImageSource::DesktopImageSource(AppRouter* router) : router_(router) {}

const FilePickerTypeGroup& DesktopImageSource::imagesTypeGroup()
{
    static const FilePickerTypeGroup group{
        QStringLiteral("Images"), {"jpg", "jpeg", "png", "gif", "webp", "bmp"}, {"public.image"}};
    return group;
}

QCoro::Task<std::optional<PickedFile>> DesktopImageSource::pickFromSource(ImageSource source)
{
    QPointer<AppRouter> router = router_;
    if (!router)
        co_return std::nullopt;
    if (source == ImageSource::camera) {
        const std::optional<PickedFile> photo = co_await pickFromCamera(*router, true);
        co_return photo;
    }
    // The dialog object and the router pointer live in the coroutine's frame, so they last until
    // the awaited pick has finished.
    FileDialogPicker dialog(router);
    QList<FilePickerTypeGroup> groups{imagesTypeGroup()};
    const std::optional<PickedFile> file = co_await dialog.pickFile(std::move(groups));
    co_return file;
}

}  // namespace quillo
