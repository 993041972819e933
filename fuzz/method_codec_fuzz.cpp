// Feeds the method codec's decoders (MethodCodec::decodeMethodCall and
// decodeEnvelope) with the bytes as a channel message. Neither may throw; a
// message that decodes must encode to bytes that decode to the same value.
#include "embedding/method_codec.h"

#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using embedding::MethodCodec;

// Aborting makes the fuzzer keep the input as a crash; a plain return would count it as passed.
[[noreturn]] void fault(const char* what)
{
    std::fprintf(stderr, "method_codec_fuzz: %s\n", what);
    std::abort();
}

// Declared ahead because same() and sameEntries() call each other for nested containers.
bool same(const QVariant& a, const QVariant& b);

// Equal sizes plus each key of x found in y prove equal key sets, since keys are unique in both
// container types. Iteration order plays no part.
template <typename Map> bool sameEntries(const Map& x, const Map& y)
{
    if (x.size() != y.size())
        return false;
    for (auto it = x.cbegin(); it != x.cend(); ++it) {
        const auto found = y.constFind(it.key());
        if (found == y.cend() || !same(it.value(), found.value()))
            return false;
    }
    return true;
}

// Equality that holds for NaN and for hashes built in another order.
bool same(const QVariant& a, const QVariant& b)
{
    // Types must match first: QVariant's own == converts numbers, so an int 1 would equal a double
    // 1.0.
    if (a.typeId() != b.typeId() || a.isNull() != b.isNull())
        return false;
    switch (a.typeId()) {
    case QMetaType::Double: {
        const double x = a.toDouble();
        const double y = b.toDouble();
        // Comparing bits lets a NaN equal itself and tells 0.0 from -0.0, which == would do the
        // other way round.
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case QMetaType::Float: {
        const float x = a.toFloat();
        const float y = b.toFloat();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    // Qt's == holds between a null and an empty string, and QVariant::isNull() does not look
    // inside the string, so nullness is compared separately.
    case QMetaType::QString: return a.toString() == b.toString() && a.toString().isNull() == b.toString().isNull();
    case QMetaType::QByteArray:
        return a.toByteArray() == b.toByteArray() && a.toByteArray().isNull() == b.toByteArray().isNull();
    case QMetaType::QVariantList: {
        const QVariantList x = a.toList();
        const QVariantList y = b.toList();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!same(x.at(i), y.at(i)))
                return false;
        }
        return true;
    }
    case QMetaType::QVariantMap: return sameEntries(a.toMap(), b.toMap());
    case QMetaType::QVariantHash: return sameEntries(a.toHash(), b.toHash());
    default: return a == b;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto call = MethodCodec::decodeMethodCall(input)) {
        // Decoded values are compared rather than bytes, so an input may be laid out differently
        // from what the encoder writes.
        const auto again = MethodCodec::decodeMethodCall(MethodCodec::encodeMethodCall(*call));
        if (!again || again->method != call->method || !same(again->arguments, call->arguments))
            fault("a decoded call did not survive encoding");
    }
    if (const auto envelope = MethodCodec::decodeEnvelope(input)) {
        // Equal flags mean both or neither are set. Past this check exactly one is, which lets the
        // else branch below dereference error.
        if (envelope->result.has_value() == envelope->error.has_value())
            fault("an envelope is neither a result nor an error");
        QByteArray bytes;
        if (envelope->result)
            bytes = MethodCodec::encodeSuccess(*envelope->result);
        else
            bytes = MethodCodec::encodeError(*envelope->error);
        const auto again = MethodCodec::decodeEnvelope(bytes);
        // Matching result flags here make it valid to dereference again->result below.
        if (!again || again->result.has_value() != envelope->result.has_value())
            fault("a decoded envelope did not survive encoding");
        if (envelope->result && !same(*again->result, *envelope->result))
            fault("a decoded result did not survive encoding");
        if (envelope->error &&
            (again->error->code != envelope->error->code || again->error->message != envelope->error->message ||
             !same(again->error->details, envelope->error->details)))
            fault("a decoded error did not survive encoding");
    }
    return 0;
}
