#include "embedding/method_codec.h"

#include <QDataStream>
#include <QIODevice>
#include <QStringList>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>
#include <QtEndian>

#include <bit>

namespace embedding {
namespace {
constexpr quint8 kSuccess = 0;
constexpr quint8 kError = 1;
// QDataStream's length of a null string or byte array.
constexpr quint32 kNullLength = 0xffffffff;
// Far deeper than any value the application sends; it keeps a crafted
// message from exhausting the stack of the reader (and of QVariant's destructor).
constexpr int kMaxDepth = 64;
// The fewest bytes one element can take, so a count is checked against the
// bytes left before anything is reserved for it.
constexpr qsizetype kMinStringBytes = 4;        // a length
constexpr qsizetype kMinVariantBytes = 5;       // a type id and the null flag
constexpr qsizetype kMinMapEntryBytes = 4 + 5;  // a key and a value

// Reads the QDataStream form (version Qt 6.0, big endian) that the encoder
// writes, for the value kinds it is given: null, bool, the numeric kinds,
// strings, byte arrays, string lists, lists, maps and hashes. Qt's own
// QVariant loader would build any registered type and trusts every length
// field, so a few bytes could crash it or make it reserve gigabytes; this
// reader checks every length and count against the bytes left first. A
// failure sticks: later reads return empty values and allocate nothing.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : next_(bytes.constData()), left_(bytes.size()) {}

    // Everything read and nothing left over.
    bool complete() const { return ok_ && left_ == 0; }

    quint8 u8()
    {
        quint8 value = 0;
        if (take(1))
            value = quint8(next_[-1]);
        return value;
    }
    quint32 u32() { return readBigEndian<quint32>(); }
    quint64 u64() { return readBigEndian<quint64>(); }

    QString string()
    {
        const quint32 length = u32();
        if (!ok_ || length == kNullLength)
            return QString();
        if (length % 2 != 0 || !fits(length))
            return fail<QString>();
        QString text(qsizetype(length / 2), Qt::Uninitialized);
        qFromBigEndian<char16_t>(next_, length / 2, text.data());
        take(length);
        return text;
    }

    QByteArray bytes()
    {
        const quint32 length = u32();
        if (!ok_ || length == kNullLength)
            return QByteArray();
        if (!fits(length))
            return fail<QByteArray>();
        QByteArray data(next_, qsizetype(length));
        take(length);
        return data;
    }

    QVariant variant(int depth = 0)
    {
        const quint32 type = u32();
        const quint8 nullFlag = u8();
        if (!ok_ || nullFlag > 1)
            return fail<QVariant>();
        QVariant value;
        switch (type) {
        case QMetaType::UnknownType: return QVariant();
        case QMetaType::Bool: {
            const quint8 flag = u8();
            if (flag > 1)
                return fail<QVariant>();
            value = QVariant(flag == 1);
            break;
        }
        case QMetaType::Int: value = QVariant(qint32(u32())); break;
        case QMetaType::UInt: value = QVariant(u32()); break;
        case QMetaType::LongLong: value = QVariant(qint64(u64())); break;
        case QMetaType::ULongLong: value = QVariant(u64()); break;
        case QMetaType::Double: value = QVariant(std::bit_cast<double>(u64())); break;
        // Written at the stream's default double precision.
        case QMetaType::Float: value = QVariant(float(std::bit_cast<double>(u64()))); break;
        case QMetaType::QString: value = QVariant(string()); break;
        case QMetaType::QByteArray: value = QVariant(bytes()); break;
        case QMetaType::QStringList: value = QVariant(stringList()); break;
        case QMetaType::QVariantList: value = QVariant(list(depth + 1)); break;
        case QMetaType::QVariantMap: value = QVariant(map<QVariantMap>(depth + 1)); break;
        case QMetaType::QVariantHash: value = QVariant(map<QVariantHash>(depth + 1)); break;
        default: return fail<QVariant>();
        }
        if (!ok_)
            return QVariant();
        // Only a value made from its type alone is written with the null flag,
        // and that value is the type's default.
        if (nullFlag == 1)
            return QVariant(QMetaType(int(type)));
        return value;
    }

private:
    template <typename T> T fail()
    {
        ok_ = false;
        left_ = 0;
        return T();
    }

    bool fits(quint64 length) const { return ok_ && length <= quint64(left_); }

    bool take(qsizetype length)
    {
        if (!fits(quint64(length)))
            return fail<bool>();
        next_ += length;
        left_ -= length;
        return true;
    }

    template <typename T> T readBigEndian()
    {
        if (!take(sizeof(T)))
            return T();
        return qFromBigEndian<T>(next_ - sizeof(T));
    }

    // A count, refused when its elements could not fit in the bytes left.
    std::optional<quint32> count(qsizetype minElementBytes)
    {
        const quint32 n = u32();
        if (!ok_ || quint64(n) > quint64(left_ / minElementBytes)) {
            fail<bool>();
            return std::nullopt;
        }
        return n;
    }

    QStringList stringList()
    {
        QStringList strings;
        const auto n = count(kMinStringBytes);
        if (!n)
            return strings;
        strings.reserve(*n);
        for (quint32 i = 0; i < *n && ok_; ++i)
            strings.append(string());
        return strings;
    }

    QVariantList list(int depth)
    {
        QVariantList values;
        if (depth > kMaxDepth)
            return fail<QVariantList>();
        const auto n = count(kMinVariantBytes);
        if (!n)
            return values;
        values.reserve(*n);
        for (quint32 i = 0; i < *n && ok_; ++i)
            values.append(variant(depth));
        return values;
    }

    template <typename Map> Map map(int depth)
    {
        Map values;
        if (depth > kMaxDepth)
            return fail<Map>();
        const auto n = count(kMinMapEntryBytes);
        if (!n)
            return values;
        for (quint32 i = 0; i < *n && ok_; ++i) {
            const QString key = string();
            const QVariant value = variant(depth);
            values.insert(key, value);
        }
        return values;
    }

    const char* next_;
    qsizetype left_;
    bool ok_ = true;
};

}  // namespace

QByteArray MethodCodec::encodeMethodCall(const MethodCall& call)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << call.method << call.arguments;
    return bytes;
}

std::optional<MethodCall> MethodCodec::decodeMethodCall(const QByteArray& bytes)
{
    Reader in(bytes);
    MethodCall call;
    call.method = in.string();
    call.arguments = in.variant();
    if (!in.complete() || call.method.isEmpty())
        return std::nullopt;
    return call;
}

QByteArray MethodCodec::encodeSuccess(const QVariant& result)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kSuccess << result;
    return bytes;
}

QByteArray MethodCodec::encodeError(const MethodError& error)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kError << error.code << error.message << error.details;
    return bytes;
}

std::optional<MethodEnvelope> MethodCodec::decodeEnvelope(const QByteArray& bytes)
{
    Reader in(bytes);
    const quint8 tag = in.u8();
    MethodEnvelope envelope;
    if (tag == kSuccess) {
        envelope.result = in.variant();
    } else if (tag == kError) {
        MethodError error;
        error.code = in.string();
        error.message = in.string();
        error.details = in.variant();
        envelope.error = error;
    } else {
        return std::nullopt;
    }
    if (!in.complete())
        return std::nullopt;
    return envelope;
}

}  // namespace embedding
