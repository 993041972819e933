#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

namespace quillo {

// The modules of a QR code of the text (error correction H, the version
// chosen by the encoder, 8-bit data), one pixel each, black on white; a null
// image when the text cannot be encoded or the QR module cannot be opened
// (the view then shows its card without a code).
QImage qrModuleImage(const QString& text);

// Every QR code of the app: a square of `size` logical pixels with the code
// of the payload on white (a quiet padding of 10, the modules gapless, scaled
// to the square) and the app logo on a white rounded tile in its centre.
// The QR module is opened on a worker the first time: until it is there the
// card shows no code.
class QrCardView : public QWidget {
    Q_OBJECT
public:
    QrCardView(QString payload, int size, QWidget* parent = nullptr);
    const QString& payload() const { return payload_; }
    // The code's modules, as qrModuleImage gives them for the payload.
    void setModules(QImage modules);
    // Draws the code into `target` of a painter: what the view shows.
    static void paintCode(QPainter& painter, const QRectF& target, const QImage& modules);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString payload_;
    QImage modules_;
};

}  // namespace quillo
