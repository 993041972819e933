// Feeds the Socket.IO packet decoder (socketio::decodePacket) with the bytes as
// the text of one packet. A packet that decodes must encode to a text that
// decodes to the same packet; the arguments of an event or acknowledgement are
// then rebuilt with as many attachments as the packet announces
// (socketio::reconstruct), and an event built from them again must decode.
#include "lib/transport/socket/socket_io_packet.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using quillo::SocketIoPacket;

[[noreturn]] void fault(const char* what)
{
    std::fprintf(stderr, "socket_io_packet_fuzz: %s\n", what);
    std::abort();
}

bool samePacket(const SocketIoPacket& a, const SocketIoPacket& b)
{
    return a.type == b.type && a.nsp == b.nsp && a.id == b.id && a.data == b.data && a.attachments == b.attachments;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quillo;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const auto packet = socketio::decodePacket(input, &error);
    if (!packet) {
        if (error.isEmpty())
            fault("a refused packet gave no reason");
        return 0;
    }
    const auto again = socketio::decodePacket(socketio::encodePacket(*packet));
    if (!again || !samePacket(*again, *packet))
        fault("a decoded packet did not survive encoding");

    if (!packet->data.isArray())
        return 0;
    QList<QByteArray> buffers;
    for (int i = 0; i < packet->attachments; ++i)
        buffers.append(QByteArray(i, char('a' + i)));
    const auto args = socketio::reconstruct(packet->data.toArray(), buffers);
    if (!args || args->isEmpty() || args->first().typeId() != QMetaType::QString)
        return 0;
    const SocketIoArgs rest = args->mid(1);
    const auto encoded = socketio::encodeEvent(packet->nsp, args->first().toString(), rest, packet->id);
    const auto event = socketio::decodePacket(encoded.header);
    if (encoded.attachments.size() <= socketio::kMaxAttachments &&
        (!event || event->attachments != encoded.attachments.size()))
        fault("an event built from decoded arguments did not decode");
    return 0;
}
