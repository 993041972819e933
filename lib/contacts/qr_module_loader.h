#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <memory>

namespace quillo {

class LazyLibrary;
class QrModule;

// Opens the QR module on its first use, logging under "[QrModule]"
// (LazyLibrary's rules: one attempt, a failure logged once and kept). A module
// that cannot be used draws and reads no code: the cards show none and a scan
// finds none, as in a picture without one. Safe to call from any thread.
class QrModuleLoader {
public:
    // The module beside the executable.
    static QString defaultPath();

    explicit QrModuleLoader(QString path = defaultPath());
    ~QrModuleLoader();

    // The modules of a QR code of the text, one pixel each, black on white;
    // a null image when the text is empty or cannot be encoded, or the
    // module cannot be used.
    QImage moduleImage(const QString& text);
    // The texts of the barcodes in the image, in the order found; none when
    // it has none or the module cannot be used. Blocking.
    QStringList readTexts(const QImage& image);
    bool isLoaded() const;
    // Opens the module on a worker the first time (LazyLibrary::loadOnWorker),
    // so that a caller on the UI thread never opens it itself; a module that
    // cannot be used ends it as well (logged once).
    QCoro::Task<void> open();

private:
    // Null when the module cannot be used.
    QrModule* module();

    QrModule* module_ = nullptr;
    std::unique_ptr<LazyLibrary> library_;
};

// The process's QR module.
QrModuleLoader& qrModuleLoader();

}  // namespace quillo
