#include "lib/contacts/qr_code_reader.h"

#include <QFuture>
#include <QImageReader>
#include <QtConcurrent/QtConcurrent>
#include <qcorofuture.h>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <exception>

namespace quillo {
namespace {

QStringList readFile(const QString& path)
{
    try {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (image.isNull())
            return {};
        return readBarcodeTexts(image);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

QStringList readBarcodeTexts(const QImage& image)
{
    if (image.isNull())
        return {};
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::Any);
    QStringList texts;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid())
            continue;
        const std::string text = result.text();
        texts.append(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
    return texts;
}

QCoro::Task<QStringList> readBarcodeTextsFromFile(QString path)
{
    QFuture<QStringList> reading = QtConcurrent::run(&readFile, path);
    co_return co_await reading;
}

}  // namespace quillo
