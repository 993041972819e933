#pragma once

#include <QByteArray>
#include <QSize>
#include <qcorotask.h>

#include <memory>
#include <optional>

class QWidget;

namespace quillo {

class ProfileViewModel;

// The largest side and the JPEG quality a new profile photo is sent at.
inline constexpr int kProfilePhotoMaxSide = 1024;
inline constexpr int kProfilePhotoQuality = 85;

// The photo change of the profile tab's camera badge and the account page's
// "Change photo" button, for the screen `context` and its view model: the
// "Change photo" sheet (with "Remove photo" only while there is a photo),
// then the removal after its confirmation, or a photo from the camera or the
// photo library uploaded and saved, each ending in its toast. Nothing while
// the view model uploads or saves. A screen closed meanwhile lets the view
// model finish the work and shows nothing. Never fails. Log tag
// "[ProfilePhoto]".
QCoro::Task<void> changeProfilePhoto(QWidget* context, std::shared_ptr<ProfileViewModel> viewModel);

// The size of the picture the bytes hold, decoded on a worker; none when they
// do not decode.
QCoro::Task<std::optional<QSize>> decodedImageSize(QByteArray bytes);

}  // namespace quillo
