#pragma once

#include <string>

namespace quillo {

// The SFU's signalling codec. The messages are protobuf on the wire; the
// codec is compiled from lib/calls/sfu/proto/ into the webrtcbin module, so
// that libprotobuf is mapped with the first call, never at start-up. Only
// standard types cross it: the app reads and writes the messages as proto3
// JSON (lowerCamelCase field names, enums by name, 64-bit numbers as text,
// fields at their default value printed too).
class SfuSignalCodec {
public:
    virtual ~SfuSignalCodec() = default;

    // A SignalResponse's bytes as JSON; false with error set when they do not
    // parse.
    virtual bool decodeResponse(const std::string& bytes, std::string& json, std::string& error) = 0;
    // A SignalRequest given as JSON, to bytes; false with error set when the
    // JSON does not fit the message.
    virtual bool encodeRequest(const std::string& json, std::string& bytes, std::string& error) = 0;

    // The other direction of each, for the tests of the codec.
    virtual bool decodeRequest(const std::string& bytes, std::string& json, std::string& error) = 0;
    virtual bool encodeResponse(const std::string& json, std::string& bytes, std::string& error) = 0;
};

// The codec's entry point in the module: returns its one instance.
inline constexpr const char* kSfuSignalCodecEntry = "quillo_sfu_signal_codec";

}  // namespace quillo
