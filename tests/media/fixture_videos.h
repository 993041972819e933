#pragma once

// Small videos made at test time with libmpv's encoder from FFmpeg's test
// pattern; a rotation is written into the track header's display matrix, as
// cameras tag portrait clips.
#include "lib/media/mpv_library.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <initializer_list>
#include <utility>

namespace quillo::testing {

// Encodes libmpv's generator `source` ("av://lavfi:...") into an MP4 at
// `path` with the given codec options; false when it could not be made.
inline bool encodeTestMedia(const QString& path, const QByteArray& source,
                            std::initializer_list<std::pair<const char*, const char*>> codec)
{
    const MpvFunctions& mpv = mpvLibrary().functions();
    mpv_handle* handle = mpv.create();
    if (!handle)
        return false;
    const QByteArray output = path.toUtf8();
    const std::pair<const char*, const char*> options[] = {
        {"config", "no"},   {"load-scripts", "no"},    {"ytdl", "no"},
        {"terminal", "no"}, {"o", output.constData()}, {"of", "mp4"},
    };
    for (const auto& [name, value] : options)
        mpv.setOptionString(handle, name, value);
    for (const auto& [name, value] : codec)
        mpv.setOptionString(handle, name, value);
    if (mpv.initialize(handle) < 0) {
        mpv.terminateDestroy(handle);
        return false;
    }
    const char* command[] = {"loadfile", source.constData(), nullptr};
    bool ok = mpv.command(handle, command) >= 0;
    while (ok) {
        const mpv_event* event = mpv.waitEvent(handle, 60.0);
        if (event->event_id == MPV_EVENT_NONE) {
            ok = false;
        } else if (event->event_id == MPV_EVENT_END_FILE) {
            ok = static_cast<const mpv_event_end_file*>(event->data)->reason == MPV_END_FILE_REASON_EOF;
            break;
        }
    }
    mpv.terminateDestroy(handle);
    return ok && QFile::exists(path);
}

// An MP4 of the test pattern at `path` (`rate` frames a second), turned by
// `rotation` in its header; false when it could not be made.
inline bool makeTestVideo(const QString& path, int width, int height, double seconds, int rotation = 0, int rate = 10)
{
    const QByteArray source = QStringLiteral("av://lavfi:testsrc=size=%1x%2:rate=%3:duration=%4")
                                  .arg(width)
                                  .arg(height)
                                  .arg(rate)
                                  .arg(seconds)
                                  .toUtf8();
    const bool ok = encodeTestMedia(path, source, {{"ovc", "libx264"}, {"ao", "null"}});
    if (!ok || rotation == 0)
        return ok;

    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf("tkhd");
    if (at < 0)
        return false;
    const int version = static_cast<unsigned char>(bytes.at(at + 4));
    const qsizetype matrix = at + (version == 1 ? 56 : 44);
    // 16.16 fixed point a, b, u, c, d, v and 2.30 x, y, w: a quarter turn.
    const bool quarter = rotation == 90 || rotation == -270;
    const quint32 values[9] = {
        0, quarter ? 0x00010000u : 0xFFFF0000u, 0, quarter ? 0xFFFF0000u : 0x00010000u, 0, 0, 0, 0, 0x40000000u};
    for (int i = 0; i < 9; ++i) {
        for (int b = 0; b < 4; ++b)
            bytes[matrix + i * 4 + b] = static_cast<char>((values[i] >> (24 - 8 * b)) & 0xff);
    }
    file.seek(0);
    file.write(bytes);
    return true;
}

}  // namespace quillo::testing
