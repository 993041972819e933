/*
 * Registers the desktop file dialog and image source as the pickers in use, each constructed with
 * the router.
 */
#include "lib/media/views/media_routes.h"

#include "lib/app/widgets/app_router.h"
#include "lib/media/views/desktop_image_source.h"
#include "lib/media/views/file_dialog_picker.h"

namespace quillo {

void installMediaRoutes(AppRouter& router)
{
    setFilePicker(std::make_shared<FileDialogPicker>(&router));
    setImageSourcePicker(std::make_shared<DesktopImageSource>(&router));
}

}  // namespace quillo
