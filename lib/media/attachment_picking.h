#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class ChatDetailViewModel;

// A named group of the file dialog: its label, the extensions it offers and
// the type identifiers of platforms that filter by them.
struct FilePickerTypeGroup {
    QString label;
    QStringList extensions;
    QStringList typeIdentifiers;
};
const FilePickerTypeGroup& documentsTypeGroup();
const FilePickerTypeGroup& mediaTypeGroup();
// The extensions that tell a video by its name.
const QStringList& videoExtensions();

// The one file the user chose.
struct PickedFile {
    QString name;
    QString path;
    qint64 length = 0;
    std::shared_ptr<QIODevice> openStream() const;
};

// The platform's file dialog; the views register theirs, tests their own.
class FilePicker {
public:
    virtual ~FilePicker();
    // None when the user cancels.
    virtual QCoro::Task<std::optional<PickedFile>> pickFile(QList<FilePickerTypeGroup> groups) = 0;
};
void setFilePicker(std::shared_ptr<FilePicker> picker);
std::shared_ptr<FilePicker> filePicker();

// None without a registered dialog or when the user cancels.
QCoro::Task<std::optional<PickedFile>> pickFiles(QList<FilePickerTypeGroup> groups);
QCoro::Task<std::optional<PickedFile>> pickMediaFile();
// All of the file's bytes, read on a worker; throws when it cannot be read.
QCoro::Task<QByteArray> readPickedFileBytes(PickedFile file);

// By the text after the last "." in lower case (the whole name without one).
QString mimeTypeForFileName(const QString& fileName);
// A "video/" MIME type or a video extension.
bool isVideoPick(const QString& mimeType, const QString& fileName);

inline constexpr qint64 kDocumentSizeLimit = 26'214'400;
inline constexpr qint64 kPickedVideoSizeLimit = 209'715'200;
inline constexpr int kCompressedImageMaxSide = 1600;
inline constexpr int kCompressedImageQuality = 80;

// JPEG bytes with their size; the input unchanged at 0 x 0 when it does not decode.
struct CompressedImage {
    QByteArray bytes;
    int width = 0;
    int height = 0;
};
// The work itself, on the calling thread: scaled down to fit the largest
// width and height (0: that side is free; never scaled up) and encoded at the
// quality (0 to 100).
CompressedImage compressImageBytes(const QByteArray& bytes, int maxWidth = kCompressedImageMaxSide,
                                   int maxHeight = kCompressedImageMaxSide, int quality = kCompressedImageQuality);
// The same on the worker thread named "compressImage"; the caller only waits.
QCoro::Task<CompressedImage> compressImage(QByteArray bytes, int maxWidth = kCompressedImageMaxSide,
                                           int maxHeight = kCompressedImageMaxSide,
                                           int quality = kCompressedImageQuality);
// The name of the thread the last compression ran on (tests).
QString lastCompressionThreadName();

// A file of that name (its last path segment, "\" counting as "/", every
// character outside A-Z, a-z, 0-9, ".", "_" and "-" made "_") in the
// chat_media folder of the app's temporary folder, which is created.
QString chatMediaPath(const QString& nameOrPath);
// 0 for an empty text, "blob:" and web references, a missing file and any error.
qint64 localFileSize(const QString& path);

// What the pick operations need of the chat screen that started them.
class AttachmentChatTarget {
public:
    virtual ~AttachmentChatTarget();
    // Whether the screen is still shown; checked after every wait.
    virtual bool isShown() const = 0;
    // Whether the user may send here at all (a group may forbid it).
    virtual bool maySend() const = 0;
    virtual QString documentMimeType(const PickedFile& file) const { return mimeTypeForFileName(file.name); }
    virtual void stage(QByteArray bytes, QString mimeType, QString fileName, std::optional<int> width,
                       std::optional<int> height) = 0;
    virtual QCoro::Task<bool> sendVideo(QString mimeType, QString fileName, bool deleteAfter,
                                        std::function<std::shared_ptr<QIODevice>()> openStream, QString localPath,
                                        qint64 size) = 0;
};

// The direct chat's binding: shown while the view model lives and `isShown`
// (when given) answers true.
class DirectChatAttachmentTarget : public AttachmentChatTarget {
public:
    explicit DirectChatAttachmentTarget(ChatDetailViewModel* viewModel, std::function<bool()> isShown = {});
    bool isShown() const override;
    bool maySend() const override { return true; }
    void stage(QByteArray bytes, QString mimeType, QString fileName, std::optional<int> width,
               std::optional<int> height) override;
    QCoro::Task<bool> sendVideo(QString mimeType, QString fileName, bool deleteAfter,
                                std::function<std::shared_ptr<QIODevice>()> openStream, QString localPath,
                                qint64 size) override;

private:
    QPointer<ChatDetailViewModel> viewModel_;
    std::function<bool()> isShown_;
};

using PickOperation = std::function<QCoro::Task<std::optional<PickedFile>>()>;

// A document from the "Documents" group, staged as read; above 25 MiB it is
// staged all the same with the too-large toast. Log tag "[AttachmentPicking]".
QCoro::Task<void> pickAndSendDocument(std::shared_ptr<AttachmentChatTarget> chat);
// A video goes out at once (at most 200 MiB); anything else is compressed
// to JPEG and staged.
QCoro::Task<void> pickAndSendMedia(std::shared_ptr<AttachmentChatTarget> chat, PickOperation pick);

}  // namespace quillo
