#pragma once

#include "lib/models/attachment_upload_job.h"
#include "lib/transport/http/http_types.h"

#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class UploadService;

// What a chat attachment upload yields to the upload jobs.
struct UploadedAttachment {
    QString attachmentId;  // the file's id
    QString url;           // empty when the file record has none
    std::optional<qint64> width;
    std::optional<qint64> height;
    bool operator==(const UploadedAttachment&) const = default;
};

// Uploads the file of an attachment message with purpose MESSAGE: its bytes
// when it carries any, else the stream it opens. The request's own width and
// height win over the server's. Virtual for the upload jobs' tests.
class MessageAttachmentUploader {
public:
    explicit MessageAttachmentUploader(std::shared_ptr<UploadService> uploads);
    virtual ~MessageAttachmentUploader();

    // Fails with std::invalid_argument for a request with neither bytes nor a stream.
    virtual QCoro::Task<UploadedAttachment> upload(std::shared_ptr<HttpCancelToken> cancelToken,
                                                   HttpProgress onProgress, AttachmentSendRequest request);

private:
    std::shared_ptr<UploadService> uploads_;
};

}  // namespace quillo
