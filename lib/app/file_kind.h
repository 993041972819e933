#pragma once

#include <QColor>
#include <QString>

namespace quillo {

// The small rules that name and colour a file by its name, shared by the
// composer's staged-file card and the file bubbles.

// The text after the last "." upper-cased; "FILE" when the name has no "."
// after its first character or ends with one.
QString fileExtensionLabel(const QString& fileName);

// The colour of the file's kind: PDF red, spreadsheets green, word documents
// blue, anything else neutral grey.
QColor fileTypeGroup(const QString& fileName);

enum class FileIcon { Pdf, TextDocument, Table, SlideShow, ZippedFolder, AudioFile, VideoCamera, GenericFile };
FileIcon fileIconFor(const QString& fileName);
// The same table by the text after the last "." (lower-cased), so that a
// name whose one dot is its first character (".pdf") has its kind's icon;
// the generic icon without a ".". Quoted files use it.
FileIcon fileIconForName(const QString& fileName);

// "0 B" for nothing, bytes without decimals, then KB, MB and GB in steps of
// 1024 (nothing above GB) with one decimal below 100 and none from 100 on.
QString formatFileSize(qint64 bytes);

}  // namespace quillo
