#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillo {

// The file the composer holds until it is sent or removed: an image already
// compressed, or a document as read. Its size is the byte count.
struct StagedAttachment {
    QByteArray bytes;
    QString mimeType;
    QString fileName;
    qint64 size = 0;
    std::optional<int> width;
    std::optional<int> height;
};

}  // namespace quillo
