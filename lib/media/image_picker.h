#pragma once

#include "lib/media/attachment_picking.h"

#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

// Where one picked image comes from.
enum class ImageSource { camera, gallery };

// The platform side of the picker: the image file exactly as the camera page
// or the file dialog gave it, none when the user cancelled. The views
// register the desktop's; tests register one of their own.
class ImageSourcePicker {
public:
    virtual ~ImageSourcePicker();
    virtual QCoro::Task<std::optional<PickedFile>> pickFromSource(ImageSource source) = 0;
};
void setImageSourcePicker(std::shared_ptr<ImageSourcePicker> picker);
std::shared_ptr<ImageSourcePicker> imageSourcePicker();

// One image from the camera or the photo library. Without limits the picked
// file comes back unchanged. With any limit the image is scaled to fit the
// largest width and height (a side without a bound is free) and encoded as
// JPEG at the quality (100 when none is given) on the compressImage worker,
// then written under a temporary name in the app's temporary folder; the
// answer is that file, named for the picked one's base name with ".jpg"
// (no name for a picked file without one); re-encoded picks of an earlier
// run found there, once a day old, are removed then, while this run's stay
// for callers that keep them. An image that does not decode
// comes back as picked. None when the user cancels or no source is
// registered; a file that cannot be read or written throws.
// Log tag "[ImagePicker]".
class ImagePicker {
public:
    // The registered source (looked up at each pick) or the given one.
    ImagePicker();
    explicit ImagePicker(std::shared_ptr<ImageSourcePicker> source);
    virtual ~ImagePicker();

    virtual QCoro::Task<std::optional<PickedFile>> pickImage(ImageSource source,
                                                             std::optional<int> maxWidth = std::nullopt,
                                                             std::optional<int> maxHeight = std::nullopt,
                                                             std::optional<int> imageQuality = std::nullopt);

private:
    std::shared_ptr<ImageSourcePicker> source_;
};

}  // namespace quillo
