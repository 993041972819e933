#pragma once

#include <QImage>
#include <QStringList>
#include <qcorotask.h>

namespace quillo {

// The texts of the barcodes in a picture, in every format the reader knows
// (a code of another kind than a friend code is then simply not one), in the
// order found; none when there is no code or the QR module cannot be opened.
// Blocking: run it off the UI thread.
QStringList readBarcodeTexts(const QImage& image);

// The codes of the picture in an image file, read and decoded on a worker.
// A file that cannot be read or decoded counts as one without a code.
QCoro::Task<QStringList> readBarcodeTextsFromFile(QString path);

}  // namespace quillo
