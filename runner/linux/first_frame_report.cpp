/*
 * Measures the process at a window's first frame: it waits for the first exposure, reads memory
 * use and mapped libraries from /proc, and turns the result into a line of text and back. The
 * waiting and the reading are independent, so the caller decides what runs after the exposure.
 * mediaLibraries() picks the media libraries out of such a list of names.
 */
#include "runner/linux/first_frame_report.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QWindow>

namespace quillo::runner {
namespace {

// The pattern in parseFirstFrameReport() spells this prefix out again, so the two must change
// together.
const QString kPrefix = QStringLiteral("first frame: ");

// A file that cannot be opened reads as empty, which leaves the report's defaults: 0 KiB and no
// libraries.
QByteArray readProcFile(const char* path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A child of the window, so it goes with the window if no exposure ever comes; otherwise it
// deletes itself after the first one.
class ExposureWatch : public QObject {
public:
    ExposureWatch(QWindow* window, std::function<void()> action) : QObject(window), action_(std::move(action))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Expose events also arrive when a window stops being exposed, hence the isExposed() test.
        // A moved-from std::function has no guaranteed state, so action_ is cleared explicitly
        // below.
        if (event->type() == QEvent::Expose && action_ && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            // The filter sees the exposure before the window paints for it.
            QTimer::singleShot(0, std::move(action_));
            action_ = nullptr;
            deleteLater();
        }
        // The event must go on to the window, which paints in response to it.
        return false;
    }

private:
    std::function<void()> action_;
};

}  // namespace

void afterFirstExposure(QWidget* window, std::function<void()> action)
{
    window->winId();  // the native window exists from here on
    QWindow* handle = window->windowHandle();
    // A window that is already exposed might get no further expose event, so the action is queued
    // directly.
    if (handle->isExposed())
        QTimer::singleShot(0, std::move(action));
    else
        new ExposureWatch(handle, std::move(action));
}

FirstFrameReport readFirstFrameReport()
{
    FirstFrameReport report;
    // MultilineOption lets ^ and $ match at each line of the file; a VmRSS line with 51200 kB
    // gives 51200.
    static const QRegularExpression rss(QStringLiteral("^VmRSS:\\s+(\\d+) kB$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = rss.match(QString::fromLatin1(readProcFile("/proc/self/status")));
    if (match.hasMatch())
        report.residentKib = match.captured(1).toLongLong();

    // A library usually has several mappings, each with its own line; only the first adds its
    // name.
    QSet<QString> seen;
    const QList<QByteArray> lines = readProcFile("/proc/self/maps").split('\n');
    for (const QByteArray& line : lines) {
        // The path is the sixth field; anonymous mappings have none.
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString name = QFileInfo(QString::fromLocal8Bit(line.mid(slash))).fileName();
        // The test is for ".so" anywhere, since versioned names such as libmpv.so.2 do not end in
        // it.
        if (!name.contains(QStringLiteral(".so")) || seen.contains(name))
            continue;
        seen.insert(name);
        report.libraries.append(name);
    }
    return report;
}

QString formatFirstFrameReport(const FirstFrameReport& report)
{
    // Both values go into one arg() call, so a "%1" inside a library name is not taken for a
    // placeholder.
    return kPrefix + QStringLiteral("rss_kib=%1 libraries=%2")
                         .arg(QString::number(report.residentKib), report.libraries.join(QLatin1Char(',')));
}

std::optional<FirstFrameReport> parseFirstFrameReport(const QString& line)
{
    static const QRegularExpression shape(QStringLiteral("^first frame: rss_kib=(\\d+) libraries=(\\S*)$"));
    const QRegularExpressionMatch match = shape.match(line.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    FirstFrameReport report;
    report.residentKib = match.captured(1).toLongLong();
    // An empty list after "libraries=" gives no names, where a plain split would give one empty
    // name.
    report.libraries = match.captured(2).split(QLatin1Char(','), Qt::SkipEmptyParts);
    return report;
}

// Prefixes ending in a dot match one library, as "libasound." does libasound.so.2; the open ones
// match a family, as "libgst" does libgstreamer-1.0.so.0 and libgstapp-1.0.so.0.
bool isMediaLibrary(const QString& fileName)
{
    static const QStringList prefixes = {
        QStringLiteral("libmpv."),      QStringLiteral("libavcodec."),      QStringLiteral("libavformat."),
        QStringLiteral("libavutil."),   QStringLiteral("libavfilter."),     QStringLiteral("libavdevice."),
        QStringLiteral("libswscale."),  QStringLiteral("libswresample."),   QStringLiteral("libpostproc."),
        QStringLiteral("libgst"),       QStringLiteral("libpulse"),         QStringLiteral("libasound."),
        QStringLiteral("libpipewire-"), QStringLiteral("libQt6Multimedia"),
    };
    for (const QString& prefix : prefixes) {
        if (fileName.startsWith(prefix))
            return true;
    }
    return false;
}

QStringList mediaLibraries(const QStringList& libraries)
{
    QStringList found;
    for (const QString& name : libraries) {
        if (isMediaLibrary(name))
            found.append(name);
    }
    return found;
}

}  // namespace quillo::runner
