/*
 * Saves a PNG sent over the channel under a free name in the pictures folder. The handler checks
 * the name first so that a bad one gets its own error code, "invalid_name"; every other failure
 * becomes "save_failed". savePictureFile() repeats the name check because it can also be called
 * directly.
 */
#include "runner/linux/gallery_channel.h"

#include "embedding/method_channel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QVariantMap>

namespace quillo::runner {
namespace {

// The last name tried is "name (1000).png"; if that is taken too, the save fails.
constexpr int kMaxCopies = 1000;

// Without separators the name cannot lead out of the folder, and the ban on a leading dot rules
// out hidden files. "cat.PNG" passes; "a/cat.png" and ".cat.png" do not.
bool isPlainPngName(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QChar(0)) || name.startsWith(QLatin1Char('.')))
        return false;
    return name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) && name.size() > 4;
}

QString picturesFolderOr(const QString& folder)
{
    if (!folder.isEmpty())
        return folder;
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

}  // namespace

std::optional<QString> savePictureFile(const QString& folder, const QString& fileName, const QByteArray& bytes)
{
    if (folder.isEmpty() || !isPlainPngName(fileName) || bytes.isEmpty())
        return std::nullopt;
    const QDir dir(folder);
    // mkpath() also succeeds when the folder is already there.
    if (!QDir().mkpath(folder))
        return std::nullopt;
    // Written next to its final place, then renamed onto the first free name:
    // rename never replaces an existing file.
    QFile temporary(dir.filePath(QStringLiteral(".saving-") + fileName + QStringLiteral(".tmp")));
    // Truncate clears whatever an interrupted save of the same name left behind.
    if (!temporary.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return std::nullopt;
    // The flush brings out errors such as a full disk while the file can still be dropped, before
    // any rename.
    const bool written = temporary.write(bytes) == bytes.size() && temporary.flush();
    temporary.close();
    if (!written) {
        temporary.remove();
        return std::nullopt;
    }
    // The name check guarantees a four-character ending, which keeps its case: a second "cat.PNG"
    // becomes "cat (1).PNG".
    const QString stem = fileName.left(fileName.size() - 4);
    const QString suffix = fileName.right(4);
    for (int copy = 0; copy <= kMaxCopies; ++copy) {
        QString candidate = fileName;
        if (copy > 0)
            candidate = stem + QStringLiteral(" (%1)").arg(copy) + suffix;
        const QString target = dir.filePath(candidate);
        if (QFileInfo::exists(target))
            continue;
        // A file that appears after the exists() test makes the rename fail, and the loop goes on
        // to the next number.
        if (temporary.rename(target))
            return target;
    }
    temporary.remove();
    return std::nullopt;
}

void registerGalleryChannel(embedding::BinaryMessenger* messenger, QString picturesFolder)
{
    const embedding::MethodChannel channel(QStringLiteral("com.vesk.chat/gallery"), messenger);
    channel.setMethodCallHandler(
        [picturesFolder](const embedding::MethodCall& call, const embedding::MethodResult& result) {
            if (call.method != QLatin1String("saveImage")) {
                result.notImplemented();
                return;
            }
            const QVariantMap arguments = call.arguments.toMap();
            const QString fileName = arguments.value(QStringLiteral("fileName")).toString();
            // Missing bytes give an empty array, which savePictureFile() refuses, so no empty
            // picture is created.
            const QByteArray bytes = arguments.value(QStringLiteral("bytes")).toByteArray();
            if (!isPlainPngName(fileName)) {
                result.error(QStringLiteral("invalid_name"), QStringLiteral("Not a plain PNG file name"));
                return;
            }
            const std::optional<QString> saved = savePictureFile(picturesFolderOr(picturesFolder), fileName, bytes);
            if (!saved) {
                result.error(QStringLiteral("save_failed"), QStringLiteral("Could not write the picture"));
                return;
            }
            result.success(*saved);
        });
}

}  // namespace quillo::runner
