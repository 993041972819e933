#include "lib/media/image_picker.h"

#include "lib/app/local_temp_files.h"
#include "lib/base/logger.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <qcorofuture.h>

#include <algorithm>
#include <stdexcept>

namespace quillo {
namespace {

std::shared_ptr<ImageSourcePicker>& sourceSlot()
{
    static std::shared_ptr<ImageSourcePicker> picker;
    return picker;
}

constexpr int kDefaultImageQuality = 100;

// When the app was loaded: a re-encoded pick written before it belongs to an
// earlier run, which no caller of this run can still be reading.
const QDateTime kLoadedAt = QDateTime::currentDateTimeUtc();
// Another copy of the app may share the temporary folder and still be
// reading its pick, so a file of an earlier run goes only once it is old.
constexpr qint64 kStaleAfterSeconds = 24 * 60 * 60;

// Removes the folder's re-encoded picks of earlier runs, so that they do not
// pile up; this run's own stay until it ends, since their callers may keep
// them (a preview, a retried upload).
void removeStaleImages(const QString& folder)
{
    const QDateTime staleBefore = std::min(kLoadedAt, QDateTime::currentDateTimeUtc().addSecs(-kStaleAfterSeconds));
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.lastModified().toUTC() < staleBefore && !QFile::remove(entry.filePath()))
            debugLog(QStringLiteral("[ImagePicker] cannot remove %1").arg(entry.filePath()));
    }
}

// Writes the bytes to a new file of the app's temporary folder, named for
// the picked file's base name with ".jpg"; throws when it cannot.
PickedFile writeTemporaryImage(const QByteArray& bytes, const QString& pickedName)
{
    const QString folder = QDir(appTemporaryFolder()).filePath(QStringLiteral("image_picker"));
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create " + folder.toStdString());
    removeStaleImages(folder);
    const QString name = QStringLiteral("image_%1.jpg").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        const std::string reason = file.errorString().toStdString();
        file.remove();
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + reason);
    }
    file.close();
    PickedFile picked;
    const QString base = QFileInfo(pickedName).completeBaseName();
    if (!base.isEmpty())
        picked.name = base + QStringLiteral(".jpg");
    picked.path = path;
    picked.length = bytes.size();
    return picked;
}

}  // namespace

ImageSourcePicker::~ImageSourcePicker() = default;

void setImageSourcePicker(std::shared_ptr<ImageSourcePicker> picker)
{
    sourceSlot() = std::move(picker);
}

std::shared_ptr<ImageSourcePicker> imageSourcePicker()
{
    return sourceSlot();
}

ImagePicker::ImagePicker() = default;

ImagePicker::ImagePicker(std::shared_ptr<ImageSourcePicker> source) : source_(std::move(source)) {}

ImagePicker::~ImagePicker() = default;

QCoro::Task<std::optional<PickedFile>> ImagePicker::pickImage(ImageSource source, std::optional<int> maxWidth,
                                                              std::optional<int> maxHeight,
                                                              std::optional<int> imageQuality)
{
    std::shared_ptr<ImageSourcePicker> picker = source_;
    if (!picker)
        picker = imageSourcePicker();
    if (!picker) {
        debugLog(QStringLiteral("[ImagePicker] no image source registered"));
        co_return std::nullopt;
    }
    const std::optional<PickedFile> picked = co_await picker->pickFromSource(source);
    if (!picked)
        co_return std::nullopt;
    if (!maxWidth && !maxHeight && !imageQuality)
        co_return picked;
    const PickedFile original = *picked;
    QByteArray bytes = co_await readPickedFileBytes(original);
    const int width = maxWidth.value_or(0);
    const int height = maxHeight.value_or(0);
    const int quality = imageQuality.value_or(kDefaultImageQuality);
    const CompressedImage image = co_await compressImage(std::move(bytes), width, height, quality);
    if (image.width == 0 || image.height == 0) {
        // Not an image this platform decodes: hand it on as it is.
        debugLog(QStringLiteral("[ImagePicker] %1 does not decode; kept unchanged").arg(original.name));
        co_return original;
    }
    const QByteArray encoded = image.bytes;
    const QString pickedName = original.name;
    QFuture<PickedFile> write =
        QtConcurrent::run([encoded, pickedName] { return writeTemporaryImage(encoded, pickedName); });
    const PickedFile written = co_await std::move(write);
    co_return written;
}

}  // namespace quillo
