/*
 * Brings a file the user picked into a chat. Two coroutines drive it: pickAndSendDocument() stages
 * the bytes as read, while pickAndSendMedia() sends a video from its path or turns anything else
 * into a JPEG and stages that. Both reach the chat through an AttachmentChatTarget, which they ask
 * whether the screen is still shown, and both answer an exception with a log line and a toast.
 * Reading and compressing run on worker threads. The registered dialog is kept for the whole
 * process, and setFilePicker() has to run before pickFiles() can return a file.
 */
#include "lib/media/attachment_picking.h"

#include "lib/app/app_localizations.h"
#include "lib/app/local_temp_files.h"
#include "lib/app/toast_controller.h"
#include "lib/base/logger.h"
#include "lib/chat/chat_detail_view_model.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMutex>
#include <QPainter>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <qcorofuture.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quillo {
namespace {

std::shared_ptr<FilePicker>& pickerSlot()
{
    static std::shared_ptr<FilePicker> picker;
    return picker;
}

QString tooLargeDocumentText()
{
    // The 25 MB in the text is kDocumentSizeLimit: 25 * 1024 * 1024 = 26,214,400 bytes. Change
    // both together.
    return currentAppTexts().pick("文件过大，最大支持 25 MB。", "File is too large. Maximum size is 25 MB.");
}

QString videoTooLargeText()
{
    return currentAppTexts().pick("视频不能超过 200 MB", "Videos must be 200 MB or smaller");
}

QString uploadFailedText()
{
    return currentAppTexts().pick("文件上传失败", "Failed to upload file");
}

QString extensionOf(const QString& fileName)
{
    const QString lower = fileName.toLower();
    const qsizetype dot = lower.lastIndexOf(QLatin1Char('.'));
    // "Photo.JPG" gives "jpg" and "a.tar.gz" gives "gz". Without a dot the whole name is the key,
    // so a file named just "mp4" counts as a video.
    if (dot < 0)
        return lower;
    return lower.mid(dot + 1);
}

// The worker of the image compressor: one thread, named so in traces.
QThreadPool& compressionPool()
{
    static QThreadPool* pool = [] {
        // Never deleted, so the program's exit does not wait in the pool's destructor for a
        // picture still being worked on. With one thread, pictures queue and only one at a time is
        // held decoded here.
        auto* created = new QThreadPool;
        created->setObjectName(QStringLiteral("compressImage"));
        created->setMaxThreadCount(1);
        return created;
    }();
    return *pool;
}

QMutex compressionThreadNameLock;
QString compressionThreadName;

QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    QByteArray bytes = file.readAll();
    // readAll() reports a failure only through error(); without this check a partly read file
    // would pass for a whole one.
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error("cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    return bytes;
}

// Rethrows to learn the type. error must not be null; what is not a std::exception is logged as
// "unknown error".
void logFailure(const char* what, const std::exception_ptr& error)
{
    QString text = QStringLiteral("unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
    }
    debugLog(QStringLiteral("[AttachmentPicking] %1 failed: %2").arg(QLatin1String(what), text));
}

}  // namespace

FilePicker::~FilePicker() = default;
AttachmentChatTarget::~AttachmentChatTarget() = default;

const FilePickerTypeGroup& documentsTypeGroup()
{
    // The two lists name the same seven formats in the same order, for dialogs that filter by
    // extension and those that filter by identifier.
    static const FilePickerTypeGroup group{QStringLiteral("Documents"),
                                           {"pdf", "doc", "docx", "xls", "xlsx", "csv", "txt"},
                                           {"com.adobe.pdf", "com.microsoft.word.doc",
                                            "org.openxmlformats.wordprocessingml.document", "com.microsoft.excel.xls",
                                            "org.openxmlformats.spreadsheetml.sheet",
                                            "public.comma-separated-values-text", "public.plain-text"}};
    return group;
}

const FilePickerTypeGroup& mediaTypeGroup()
{
    static const FilePickerTypeGroup group{
        QStringLiteral("Media"),
        {"jpg", "jpeg", "png", "gif", "webp", "mp4", "mov", "m4v", "webm", "mkv", "avi", "3gp"},
        {}};
    return group;
}

// The same seven appear in mediaTypeGroup(). A video format offered there but missing both here
// and in the MIME table would go through the image branch of pickAndSendMedia().
const QStringList& videoExtensions()
{
    static const QStringList extensions{"mp4", "mov", "m4v", "webm", "mkv", "avi", "3gp"};
    return extensions;
}

std::shared_ptr<QIODevice> PickedFile::openStream() const
{
    auto file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open " + path.toStdString() + ": " + file->errorString().toStdString());
    return file;
}

void setFilePicker(std::shared_ptr<FilePicker> picker)
{
    pickerSlot() = std::move(picker);
}

std::shared_ptr<FilePicker> filePicker()
{
    return pickerSlot();
}

QCoro::Task<std::optional<PickedFile>> pickFiles(QList<FilePickerTypeGroup> groups)
{
    // A copy of the slot, so the dialog lives until its task is done even when setFilePicker()
    // replaces it meanwhile.
    const std::shared_ptr<FilePicker> picker = pickerSlot();
    if (!picker)
        co_return std::nullopt;
    co_return co_await picker->pickFile(std::move(groups));
}

QCoro::Task<std::optional<PickedFile>> pickMediaFile()
{
    QList<FilePickerTypeGroup> groups{mediaTypeGroup()};
    co_return co_await pickFiles(std::move(groups));
}

QCoro::Task<QByteArray> readPickedFileBytes(PickedFile file)
{
    const QString path = file.path;
    QFuture<QByteArray> read = QtConcurrent::run([path] { return readWholeFile(path); });
    co_return co_await std::move(read);
}

QString mimeTypeForFileName(const QString& fileName)
{
    static const QHash<QString, QString> table{
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"png", "image/png"},
        {"gif", "image/gif"},
        {"webp", "image/webp"},
        {"mp4", "video/mp4"},
        {"mov", "video/quicktime"},
        {"m4v", "video/x-m4v"},
        {"webm", "video/webm"},
        {"mkv", "video/x-matroska"},
        {"avi", "video/x-msvideo"},
        {"3gp", "video/3gpp"},
        {"m4a", "audio/mp4"},
        {"aac", "audio/aac"},
        {"mp3", "audio/mpeg"},
        {"wav", "audio/wav"},
        {"ogg", "audio/ogg"},
        {"pdf", "application/pdf"},
        {"doc", "application/msword"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"xls", "application/vnd.ms-excel"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    };
    // Only the name counts, not the content: "Clip.MOV" gives "video/quicktime".
    return table.value(extensionOf(fileName), QStringLiteral("application/octet-stream"));
}

bool isVideoPick(const QString& mimeType, const QString& fileName)
{
    return mimeType.toLower().startsWith(QLatin1String("video/")) || videoExtensions().contains(extensionOf(fileName));
}

CompressedImage compressImageBytes(const QByteArray& bytes, int maxWidth, int maxHeight, int quality)
{
    QBuffer input;
    input.setData(bytes);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    // Turns the pixels by the orientation stored in the file before anything is measured, so the
    // limits apply to the upright picture. read() takes the first frame, so an animated GIF
    // becomes a still.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return CompressedImage{bytes, 0, 0};
    double scale = 1.0;
    if (maxWidth > 0 && image.width() > maxWidth)
        scale = static_cast<double>(maxWidth) / image.width();
    // The smaller scale wins so that both sides fit. 4000 x 3000 against 1600 x 1600 gives 0.4 by
    // width and 0.533 by height, hence 0.4 and 1600 x 1200. A limit of 0 or less skips its side.
    if (maxHeight > 0 && image.height() > maxHeight)
        scale = std::min(scale, static_cast<double>(maxHeight) / image.height());
    // A very thin picture keeps at least one pixel: 5000 x 1 at 0.32 rounds to 0 rows, which is
    // raised to 1.
    if (scale < 1.0) {
        // std::lround rounds halves away from zero.
        const int width = std::max(1, static_cast<int>(std::lround(image.width() * scale)));
        const int height = std::max(1, static_cast<int>(std::lround(image.height() * scale)));
        image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // JPEG has no alpha: flatten onto white rather than black.
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        image = flat;
    }
    QByteArray encoded;
    QBuffer output(&encoded);
    output.open(QIODevice::WriteOnly);
    QImageWriter writer(&output, "jpeg");
    // Values out of range are pulled in: 150 becomes 100, and -1 becomes 0 rather than the
    // writer's default.
    writer.setQuality(std::clamp(quality, 0, 100));
    if (!writer.write(image))
        return CompressedImage{bytes, 0, 0};
    return CompressedImage{encoded, image.width(), image.height()};
}

QCoro::Task<CompressedImage> compressImage(QByteArray bytes, int maxWidth, int maxHeight, int quality)
{
    QFuture<CompressedImage> work = QtConcurrent::run(&compressionPool(), [bytes, maxWidth, maxHeight, quality] {
        // Set in each job, as the pool may replace a thread that was idle.
        QThread::currentThread()->setObjectName(QStringLiteral("compressImage"));
        {
            // The lock ends before the compression starts, so lastCompressionThreadName() does not
            // wait for it.
            QMutexLocker locker(&compressionThreadNameLock);
            compressionThreadName = QThread::currentThread()->objectName();
        }
        return compressImageBytes(bytes, maxWidth, maxHeight, quality);
    });
    co_return co_await std::move(work);
}

QString lastCompressionThreadName()
{
    QMutexLocker locker(&compressionThreadNameLock);
    return compressionThreadName;
}

QString chatMediaPath(const QString& nameOrPath)
{
    const QString folder = QDir(appTemporaryFolder()).filePath(QStringLiteral("chat_media"));
    QDir().mkpath(folder);
    QString name = nameOrPath;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // split() yields at least one part even for an empty text, so last() has something to return.
    // "C:\pics\my photo.png" ends as "my_photo.png". Different names can meet: "a b.png" and
    // "a_b.png" share one path.
    name = name.split(QLatin1Char('/')).last();
    for (QChar& c : name) {
        const bool kept = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                          (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                          (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
                          c == QLatin1Char('_') || c == QLatin1Char('-');
        if (!kept)
            c = QLatin1Char('_');
    }
    return folder + QLatin1Char('/') + name;
}

qint64 localFileSize(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1String("blob:")) || path.startsWith(QLatin1String("http")))
        return 0;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return 0;
    return std::max<qint64>(0, info.size());
}

DirectChatAttachmentTarget::DirectChatAttachmentTarget(ChatDetailViewModel* viewModel, std::function<bool()> isShown)
    : viewModel_(viewModel), isShown_(std::move(isShown))
{
}

bool DirectChatAttachmentTarget::isShown() const
{
    // The view model is tested first, so the callback is not asked once the model is destroyed and
    // the QPointer is null.
    return viewModel_ && (!isShown_ || isShown_());
}

void DirectChatAttachmentTarget::stage(QByteArray bytes, QString mimeType, QString fileName, std::optional<int> width,
                                       std::optional<int> height)
{
    if (viewModel_)
        viewModel_->stageAttachment(std::move(bytes), std::move(mimeType), std::move(fileName), width, height);
}

QCoro::Task<bool> DirectChatAttachmentTarget::sendVideo(QString mimeType, QString fileName, bool deleteAfter,
                                                        std::function<std::shared_ptr<QIODevice>()> openStream,
                                                        QString localPath, qint64 size)
{
    QPointer<ChatDetailViewModel> viewModel = viewModel_;
    // false means "not started"; pickAndSendMedia() shows no toast for it in this case, as
    // isShown() is false as well without a view model.
    if (!viewModel)
        co_return false;
    co_return co_await viewModel->sendVideoAttachment(std::move(mimeType), std::move(fileName), deleteAfter,
                                                      std::move(openStream), std::move(localPath), size);
}

QCoro::Task<void> pickAndSendDocument(std::shared_ptr<AttachmentChatTarget> chat)
{
    std::exception_ptr failure;
    try {
        QList<FilePickerTypeGroup> groups{documentsTypeGroup()};
        const std::optional<PickedFile> picked = co_await pickFiles(std::move(groups));
        if (!picked || !chat->isShown())
            co_return;
        const PickedFile file = *picked;
        QByteArray bytes = co_await readPickedFileBytes(file);
        if (!chat->isShown())
            co_return;
        const qint64 size = bytes.size();
        chat->stage(std::move(bytes), chat->documentMimeType(file), file.name, std::nullopt, std::nullopt);
        // Exactly 26,214,400 bytes raises no toast, one byte more does.
        if (size > kDocumentSizeLimit)
            showToast(tooLargeDocumentText());
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    logFailure("pickAndSendDocument", failure);
    if (chat->isShown())
        showToast(uploadFailedText());
}

QCoro::Task<void> pickAndSendMedia(std::shared_ptr<AttachmentChatTarget> chat, PickOperation pick)
{
    std::exception_ptr failure;
    try {
        // pick is held by value in this coroutine, so what a lambda captured stays alive while its
        // task waits.
        const std::optional<PickedFile> picked = co_await pick();
        if (!picked || !chat->isShown())
            co_return;
        if (!chat->maySend())
            co_return;
        const PickedFile file = *picked;
        const QString mimeType = mimeTypeForFileName(file.name);
        if (isVideoPick(mimeType, file.name)) {
            // Checked by the length the pick reported, before the file is opened; 200 * 1024 *
            // 1024 = 209,715,200 bytes still pass.
            if (file.length > kPickedVideoSizeLimit) {
                showToast(videoTooLargeText());
                co_return;
            }
            // Holds its own copy of the file, so the stream can be opened later or more than once.
            std::function<std::shared_ptr<QIODevice>()> opener = [file] { return file.openStream(); };
            const bool started =
                co_await chat->sendVideo(mimeType, file.name, false, std::move(opener), file.path, file.length);
            if (!started && chat->isShown())
                showToast(uploadFailedText());
            co_return;
        }
        QByteArray bytes = co_await readPickedFileBytes(file);
        const CompressedImage image = co_await compressImage(std::move(bytes));
        if (!chat->isShown())
            co_return;
        chat->stage(image.bytes, QStringLiteral("image/jpeg"), file.name, image.width, image.height);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached only after an exception, since the paths above co_return. The coroutine then ends
    // normally, so a caller learns of the failure from the log and the toast alone.
    logFailure("pickAndSendMedia", failure);
    if (chat->isShown())
        showToast(uploadFailedText());
}

}  // namespace quillo
