#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace quillo::runner {

// The process as it stands at its first frame, for start-up measurements.
struct FirstFrameReport {
    qint64 residentKib = 0;  // VmRSS
    QStringList libraries;   // file names of the mapped shared libraries
};

// Runs action once, on the event-loop turn after the shown window's first
// exposure: by then its first frame has been painted and handed to the
// window system.
void afterFirstExposure(QWidget* window, std::function<void()> action);

// Reads /proc/self/status and /proc/self/maps now.
FirstFrameReport readFirstFrameReport();

// One line: "first frame: rss_kib=<n> libraries=<name>,<name>,...", and back.
QString formatFirstFrameReport(const FirstFrameReport& report);
std::optional<FirstFrameReport> parseFirstFrameReport(const QString& line);

// Libraries that play, decode or output sound or video (libmpv, FFmpeg,
// GStreamer, PulseAudio, ALSA, PipeWire, Qt Multimedia): none of them is
// needed to show the first page, and each costs start-up time.
bool isMediaLibrary(const QString& fileName);
QStringList mediaLibraries(const QStringList& libraries);

}  // namespace quillo::runner
