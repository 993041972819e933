#pragma once

#include "embedding/binary_messenger.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillo::runner {

// The desktop's side of the app's gallery channel: "saveImage" writes the
// PNG bytes into the pictures folder under the given plain file name, or the
// first free "name (n).png" beside it. The name must be a bare file name
// ending in ".png"; any failure fails the call.
void registerGalleryChannel(embedding::BinaryMessenger* messenger, QString picturesFolder = {});

// The path the bytes were written to, or none (the folder, the name or the
// write failed). Written under a temporary name and renamed into place, so
// no half-written picture is ever seen under its name.
std::optional<QString> savePictureFile(const QString& folder, const QString& fileName, const QByteArray& bytes);

}  // namespace quillo::runner
