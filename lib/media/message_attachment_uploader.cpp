/*
 * Turns one attachment send request into one upload through UploadService. Both ways of sending,
 * from memory and from a stream, yield the same file record, which is mapped to the jobs' result
 * in one place at the end.
 */
#include "lib/media/message_attachment_uploader.h"

#include "lib/media/upload_service.h"

#include <stdexcept>

namespace quillo {

MessageAttachmentUploader::MessageAttachmentUploader(std::shared_ptr<UploadService> uploads)
    : uploads_(std::move(uploads))
{
}

MessageAttachmentUploader::~MessageAttachmentUploader() = default;

QCoro::Task<UploadedAttachment> MessageAttachmentUploader::upload(std::shared_ptr<HttpCancelToken> cancelToken,
                                                                  HttpProgress onProgress,
                                                                  AttachmentSendRequest request)
{
    const QString mimeType = request.mimeType.value_or(QStringLiteral("application/octet-stream"));
    const QString fileName = request.fileName.value_or(QString());
    UploadedFile file;
    // An empty byte array counts as no bytes, so a zero-length attachment without a stream ends in
    // the exception below.
    if (!request.data.isEmpty()) {
        UploadBytesOptions options{cancelToken, request.width, request.height, std::move(onProgress)};
        const QString purpose = QString::fromLatin1(upload_purpose::kMessage);
        auto running = uploads_->uploadBytes(request.data, mimeType, fileName, purpose, std::move(options));
        file = co_await std::move(running);
    } else {
        if (!request.openStream)
            throw std::invalid_argument("An attachment upload needs its bytes or a file to read");
        LocalFileUpload local;
        local.cancelToken = cancelToken;
        local.contentType = mimeType;
        local.fileName = fileName;
        local.width = request.width;
        local.height = request.height;
        local.onProgress = std::move(onProgress);
        // Copied and not moved, because the request is still asked for its size on the next line.
        local.openStream = request.openStream;
        local.size = request.byteSize();
        auto running = uploads_->uploadLocalFile(std::move(local));
        file = co_await std::move(running);
    }
    UploadedAttachment uploaded;
    uploaded.attachmentId = file.id;
    uploaded.url = file.url.value_or(QString());
    // Each side is chosen on its own: a request with width 800 and no height, answered by 640 x
    // 480, gives 800 x 480.
    uploaded.width = request.width ? request.width : file.width;
    uploaded.height = request.height ? request.height : file.height;
    co_return uploaded;
}

}  // namespace quillo
