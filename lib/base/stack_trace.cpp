/*
 * Turns the current call stack into numbered, demangled text lines and decides which exceptions
 * get that text in their log line.
 */
#include "lib/base/stack_trace.h"

#include "embedding/method_channel.h"

#include <QStringList>

#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#include <memory>

namespace quillo {
namespace {

// "module(mangled+0x12) [0x...]" → "module(demangled+0x12) [0x...]"
QString demangleFrame(const char* frame)
{
    QString text = QString::fromLocal8Bit(frame);
    // "app(_Z3foov+0x12) [0x40]" has open 3 and plus 11, so "_Z3foov" is cut out and replaced by
    // "foo()". A frame without a symbol, "app(+0x12)", is returned as it stands.
    const qsizetype open = text.indexOf(u'(');
    const qsizetype plus = text.indexOf(u'+', open);
    if (open < 0 || plus < 0 || plus == open + 1)
        return text;
    const QByteArray mangled = text.mid(open + 1, plus - open - 1).toLocal8Bit();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status), &std::free);
    if (status != 0 || !demangled)
        return text;
    return text.left(open + 1) + QString::fromLocal8Bit(demangled.get()) + text.mid(plus);
}

}  // namespace

QString currentStackTrace(int skipFrames)
{
    void* frames[64];
    const int count = backtrace(frames, 64);
    // backtrace_symbols returns one malloc'd block for all the strings, so a single free releases
    // it; when it returns null, the raw addresses are printed instead.
    std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);
    QStringList lines;
    for (int i = skipFrames; i < count; ++i) {
        const QString frame =
            symbols ? demangleFrame(symbols.get()[i]) : QStringLiteral("0x%1").arg(quintptr(frames[i]), 0, 16);
        lines.append(QStringLiteral("#%1 %2").arg(i - skipFrames).arg(frame));
    }
    return lines.join(u'\n');
}

QString stackSuffixFor(const std::exception& error)
{
    if (dynamic_cast<const embedding::PlatformException*>(&error) ||
        dynamic_cast<const embedding::MissingPluginException*>(&error))
        return {};
    // The two frames dropped are currentStackTrace() and this function.
    return QStringLiteral("\n") + currentStackTrace(2);
}

}  // namespace quillo
