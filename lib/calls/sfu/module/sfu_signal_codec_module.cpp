/*
 * Translates the SFU's signalling messages between protobuf bytes and JSON text, so that the code
 * using the codec needs no protobuf types. Two templates do the work, one for each direction, and
 * the codec class picks the message type; a single exported function hands out the one instance.
 * Failures come back as false with a text in `error`, not as exceptions.
 */
#include "lib/calls/sfu/sfu_signal_codec.h"

#include "sfu_signal.pb.h"

#include <google/protobuf/util/json_util.h>

namespace quillo {
namespace {

template <class Message> bool toJson(const std::string& bytes, std::string& json, std::string& error)
{
    Message message;
    if (!message.ParseFromString(bytes)) {
        error = "not a " + std::string(Message::descriptor()->name()) + " (" + std::to_string(bytes.size()) + " bytes)";
        return false;
    }
    google::protobuf::util::JsonPrintOptions options;
    // Without this, fields at their default, such as a false or a zero, would be left out of the
    // JSON.
    options.always_print_primitive_fields = true;
    json.clear();
    const auto status = google::protobuf::util::MessageToJsonString(message, &json, options);
    if (!status.ok()) {
        error = std::string(status.message());
        return false;
    }
    return true;
}

template <class Message> bool fromJson(const std::string& json, std::string& bytes, std::string& error)
{
    Message message;
    // The default options refuse unknown fields, so a misspelt key is an error and is not silently
    // dropped.
    google::protobuf::util::JsonParseOptions options;
    const auto status = google::protobuf::util::JsonStringToMessage(json, &message, options);
    if (!status.ok()) {
        error = std::string(status.message());
        return false;
    }
    bytes.clear();
    if (!message.SerializeToString(&bytes)) {
        error = "cannot serialise the " + std::string(Message::descriptor()->name());
        return false;
    }
    return true;
}

class ProtobufSignalCodec final : public SfuSignalCodec {
public:
    bool decodeResponse(const std::string& bytes, std::string& json, std::string& error) override
    {
        return toJson<livekit::SignalResponse>(bytes, json, error);
    }
    bool encodeRequest(const std::string& json, std::string& bytes, std::string& error) override
    {
        return fromJson<livekit::SignalRequest>(json, bytes, error);
    }
    bool decodeRequest(const std::string& bytes, std::string& json, std::string& error) override
    {
        return toJson<livekit::SignalRequest>(bytes, json, error);
    }
    bool encodeResponse(const std::string& json, std::string& bytes, std::string& error) override
    {
        return fromJson<livekit::SignalResponse>(json, bytes, error);
    }
};

}  // namespace
}  // namespace quillo

// The C linkage keeps the name unmangled for a lookup by symbol. The codec is a static of this
// module: callers borrow the pointer and must not delete it.
extern "C" __attribute__((visibility("default"))) quillo::SfuSignalCodec* quillo_sfu_signal_codec()
{
    static quillo::ProtobufSignalCodec codec;
    return &codec;
}
