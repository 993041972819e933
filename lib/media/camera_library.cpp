/*
 * Keeps one shared CameraLibrary in a function-local static, which setCameraLibrary replaces and
 * cameraLibrary fills on demand.
 */
#include "lib/media/camera_library.h"

namespace quillo {
namespace {

std::shared_ptr<CameraLibrary>& librarySlot()
{
    static std::shared_ptr<CameraLibrary> library;
    return library;
}

}  // namespace

// The base is built first, so the what() text is joined before both strings are moved into the
// members.
CameraException::CameraException(QString code, QString description)
    : std::runtime_error((code + QStringLiteral(": ") + description).toStdString()), code_(std::move(code)),
      description_(std::move(description))
{
}

CameraController::~CameraController() = default;
CameraLibrary::~CameraLibrary() = default;

void setCameraLibrary(std::shared_ptr<CameraLibrary> library)
{
    // Installing null empties the slot, so the next cameraLibrary() creates the default again.
    librarySlot() = std::move(library);
}

std::shared_ptr<CameraLibrary> cameraLibrary()
{
    if (!librarySlot())
        librarySlot() = createMultimediaCameraLibrary();
    return librarySlot();
}

}  // namespace quillo
