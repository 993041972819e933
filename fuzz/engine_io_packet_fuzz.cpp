// Feeds the Engine.IO decoders: the bytes as one WebSocket text frame
// (engineio::decodeText) and as an HTTP long-polling payload
// (engineio::decodePayload). A payload that decodes must encode to a payload
// of the announced size that decodes to the same packets.
#include "lib/transport/socket/engine_io_packet.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fault(const char* what)
{
    std::fprintf(stderr, "engine_io_packet_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quillo;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));

    if (const auto packet = engineio::decodeText(input)) {
        if (packet->binary || engineio::encodeText(*packet) != input)
            fault("a text frame did not encode back to itself");
    }

    const auto packets = engineio::decodePayload(input);
    if (!packets)
        return 0;
    const QByteArray again = engineio::encodePayload(*packets);
    qsizetype announced = packets->size() - 1;
    for (const EngineIoPacket& packet : *packets)
        announced += engineio::encodedSize(packet);
    if (again.size() != announced)
        fault("encodedSize disagrees with the encoded payload");
    const auto decodedAgain = engineio::decodePayload(again);
    if (!decodedAgain || *decodedAgain != *packets)
        fault("a decoded payload did not survive encoding");
    return 0;
}
