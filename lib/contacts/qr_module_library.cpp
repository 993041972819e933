/*
 * Encodes bytes with libqrencode and reads barcodes with ZXing-cpp, both behind one stateless
 * object that the exported C function at the end hands out.
 */
#include "lib/contacts/qr_module.h"

#include <qrencode.h>

// Has to stand before the ZXing header: it makes Result::text() give UTF-8 in a std::string.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <memory>

namespace quillo {
namespace {

class SystemQrModule final : public QrModule {
public:
    QrModuleMatrix encode(const char* utf8, std::size_t size) override
    {
        // Its width stays 0 until the modules are filled in, so the early return means no code.
        QrModuleMatrix matrix;
        const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
            QRcode_encodeData(static_cast<int>(size), reinterpret_cast<const unsigned char*>(utf8), 0, QR_ECLEVEL_H),
            &QRcode_free);
        if (!code)
            return matrix;
        const int width = code->width;
        const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(width);
        matrix.dark.resize(count);
        // The encoder's other bits describe what each module is part of; the
        // lowest says dark or light.
        for (std::size_t i = 0; i < count; ++i)
            matrix.dark[i] = code->data[i] & 1;
        matrix.width = width;
        return matrix;
    }

    std::vector<std::string> decode(const unsigned char* bits, int width, int height, int bytesPerLine) override
    {
        // The view only points at the caller's pixels; bytesPerLine lets it step over padding at
        // the end of a row.
        const ZXing::ImageView view(bits, width, height, ZXing::ImageFormat::Lum, bytesPerLine);
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::Any);
        std::vector<std::string> texts;
        for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
            if (result.isValid())
                texts.push_back(result.text());
        }
        return texts;
    }
};

}  // namespace
}  // namespace quillo

// C linkage keeps the symbol equal to kQrModuleEntry. The object is static, so the caller must not
// delete it.
extern "C" __attribute__((visibility("default"))) quillo::QrModule* quillo_qr_module()
{
    static quillo::SystemQrModule module;
    return &module;
}
