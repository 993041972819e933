/*
 * Turns text into a QR picture and pictures into barcode texts through a library opened on first
 * use. Both conversions get the codec from module(), and a null codec or a standard exception from
 * it becomes an empty result. open() does the same load ahead of time on a worker, so that a later
 * conversion finds it done.
 */
#include "lib/contacts/qr_module_loader.h"

#include "lib/base/lazy_library.h"
#include "lib/base/logger.h"
#include "lib/contacts/qr_module.h"

namespace quillo {

QString QrModuleLoader::defaultPath()
{
    // Beside the executable, like the host's plugins.
    return libraryBesideExecutable(QStringLiteral("libquillo_qr_module.so"));
}

// The binder is given module_, which nothing else here assigns. module_ is declared before
// library_, so it is already null at this point and outlives the library object.
QrModuleLoader::QrModuleLoader(QString path)
    : library_(std::make_unique<LazyLibrary>(QStringLiteral("QrModule"), std::move(path),
                                             moduleEntryBinder(kQrModuleEntry, module_)))
{
}

// Defined here because the unique_ptr needs the complete LazyLibrary, which the header only
// declares.
QrModuleLoader::~QrModuleLoader() = default;

QrModule* QrModuleLoader::module()
{
    try {
        library_->load();
    } catch (const LibraryUnavailableError&) {
        // Logged by the first attempt.
        return nullptr;
    }
    return module_;
}

QCoro::Task<void> QrModuleLoader::open()
{
    try {
        co_await library_->loadOnWorker();
    } catch (const LibraryUnavailableError&) {
        // Logged by the attempt; the module's uses answer with nothing.
    }
}

bool QrModuleLoader::isLoaded() const
{
    return library_->isLoaded();
}

QImage QrModuleLoader::moduleImage(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        return {};
    QrModule* codes = module();
    if (!codes)
        return {};
    QrModuleMatrix matrix;
    try {
        matrix = codes->encode(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[QrModule] encode failed: %1").arg(describeError(error)));
        return {};
    }
    const int width = matrix.width;
    if (width <= 0)
        return {};
    // QImage pads its rows to 4 bytes and the matrix does not: a code 21 modules wide has lines of
    // 24 bytes but matrix rows 21 apart. Hence the separate row pointers.
    QImage image(width, width, QImage::Format_Grayscale8);
    for (int y = 0; y < width; ++y) {
        uchar* line = image.scanLine(y);
        const unsigned char* row = matrix.dark.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x)
            line[x] = row[x] ? 0 : 255;
    }
    return image;
}

QStringList QrModuleLoader::readTexts(const QImage& image)
{
    if (image.isNull())
        return {};
    QrModule* codes = module();
    if (!codes)
        return {};
    // Gives the one byte a pixel that decode expects. The copy must live until decode returns,
    // since only its raw pointer is passed.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    std::vector<std::string> found;
    try {
        found = codes->decode(grey.constBits(), grey.width(), grey.height(), static_cast<int>(grey.bytesPerLine()));
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[QrModule] decode failed: %1").arg(describeError(error)));
        return {};
    }
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(found.size()));
    for (const std::string& text : found)
        texts.append(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    return texts;
}

QrModuleLoader& qrModuleLoader()
{
    static QrModuleLoader loader;
    return loader;
}

}  // namespace quillo
