#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quillo {

// The modules of one QR code: width x width of them, row by row, 1 for a
// dark module and 0 for a light one. A width of 0 is no code.
struct QrModuleMatrix {
    int width = 0;
    std::vector<unsigned char> dark;
};

// What the app takes from ZXing-cpp and libqrencode. Neither is linked into
// the app: together they cost start-up their loading, and no code is drawn or
// read before a QR page opens. They live in a module of our own
// (libquillo_qr_module.so beside the executable) that QrModuleLoader opens on
// first use. Only standard types cross it, so the module links no Qt. Both
// calls block and are safe from any thread.
class QrModule {
public:
    virtual ~QrModule() = default;

    // The code of the bytes as 8-bit data at error correction H, in the
    // version the encoder chooses; no code when they cannot be encoded.
    virtual QrModuleMatrix encode(const char* utf8, std::size_t size) = 0;
    // The texts (UTF-8) of the valid barcodes of a greyscale picture, one
    // byte a pixel, in every format the reader knows, in the order found.
    virtual std::vector<std::string> decode(const unsigned char* bits, int width, int height, int bytesPerLine) = 0;
};

// The module's entry point: returns its one instance, which lives as long as
// the process.
inline constexpr const char* kQrModuleEntry = "quillo_qr_module";
using QrModuleEntry = QrModule* (*)();

}  // namespace quillo
