#pragma once

#include "lib/media/image_picker.h"

#include <QPointer>

namespace quillo {

class AppRouter;

// The desktop's image sources: the in-app camera page in photo mode and the
// file dialog with an image filter.
class DesktopImageSource : public ImageSourcePicker {
public:
    explicit DesktopImageSource(AppRouter* router);
    QCoro::Task<std::optional<PickedFile>> pickFromSource(ImageSource source) override;
    // The file dialog's one type group.
    static const FilePickerTypeGroup& imagesTypeGroup();

private:
    QPointer<AppRouter> router_;
};

}  // namespace quillo
