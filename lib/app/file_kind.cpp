/*
 * Derives a file's label, colour and icon from its name alone, and formats its size; the content
 * is never looked at. The label, the colour and fileIconFor() share the rule of
 * fileExtensionLabel(), while fileIconForName() cuts the extension itself to treat a leading dot
 * differently.
 */
#include "lib/app/file_kind.h"

#include <cmath>

namespace quillo {

QString fileExtensionLabel(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Covers no dot (-1), a leading dot (0) and a trailing one: "a.tar.gz" gives "GZ", but ".pdf"
    // and "a." give "FILE".
    if (dot <= 0 || dot == fileName.size() - 1)
        return QStringLiteral("FILE");
    return fileName.mid(dot + 1).toUpper();
}

QColor fileTypeGroup(const QString& fileName)
{
    // The "FILE" label becomes "file" here, matches no branch and so ends up grey.
    const QString extension = fileExtensionLabel(fileName).toLower();
    if (extension == QLatin1String("pdf"))
        return QColor(0xE5, 0x48, 0x4D);
    if (extension == QLatin1String("xls") || extension == QLatin1String("xlsx") || extension == QLatin1String("csv"))
        return QColor(0x16, 0xA3, 0x4A);
    if (extension == QLatin1String("doc") || extension == QLatin1String("docx"))
        return QColor(0x2B, 0x6C, 0xB0);
    return QColor(0x9E, 0x9E, 0x9E);
}

namespace {

// Expects the extension in lower case, as the comparisons are case-sensitive.
FileIcon fileIconForExtension(const QString& e)
{
    const auto any = [&e](std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (e == QLatin1String(name))
                return true;
        }
        return false;
    };
    if (any({"pdf"}))
        return FileIcon::Pdf;
    if (any({"doc", "docx", "txt", "rtf"}))
        return FileIcon::TextDocument;
    if (any({"xls", "xlsx", "csv"}))
        return FileIcon::Table;
    if (any({"ppt", "pptx"}))
        return FileIcon::SlideShow;
    if (any({"zip", "rar", "7z"}))
        return FileIcon::ZippedFolder;
    if (any({"mp3", "wav", "aac", "m4a"}))
        return FileIcon::AudioFile;
    if (any({"mp4", "mov", "avi", "mkv"}))
        return FileIcon::VideoCamera;
    return FileIcon::GenericFile;
}

}  // namespace

FileIcon fileIconFor(const QString& fileName)
{
    return fileIconForExtension(fileExtensionLabel(fileName).toLower());
}

FileIcon fileIconForName(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A leading dot passes this test, and a trailing one leaves an empty extension, which falls to
    // the generic icon.
    if (dot < 0)
        return FileIcon::GenericFile;
    return fileIconForExtension(fileName.mid(dot + 1).toLower());
}

QString formatFileSize(qint64 bytes)
{
    if (bytes <= 0)
        return QStringLiteral("0 B");
    static const char* const units[] = {"B", "KB", "MB", "GB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    // The bound on unit keeps the index inside units, so 5 TB stays in the last unit as "5120 GB".
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    // 1280 bytes are 1.25 KB: times 10 is 12.5, rounded to 13, shown as "1.3 KB". 153600 bytes are
    // 150 KB and take the branch without decimals.
    QString number;
    if (unit == 0) {
        number = QString::number(bytes);
    } else if (value < 100.0) {
        // std::round sends an exact half away from zero.
        number = QString::number(std::round(value * 10.0) / 10.0, 'f', 1);
    } else {
        number = QString::number(std::round(value), 'f', 0);
    }
    return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

}  // namespace quillo
