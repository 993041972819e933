#include "lib/contacts/qr_code_reader.h"

#include "lib/contacts/qr_module_loader.h"

#include <QFuture>
#include <QImageReader>
#include <QtConcurrent/QtConcurrent>
#include <qcorofuture.h>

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
    return qrModuleLoader().readTexts(image);
}

QCoro::Task<QStringList> readBarcodeTextsFromFile(QString path)
{
    QFuture<QStringList> reading = QtConcurrent::run(&readFile, path);
    co_return co_await reading;
}

}  // namespace quillo
