#pragma once

#include "lib/media/attachment_download_service.h"
#include "lib/messages/views/painted_part.h"
#include "lib/models/attachment_upload_job.h"
#include "lib/models/chat_message.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace quillo {

class AttachmentUpload;

// An own file on its way up: the icon area with its ring (cancel while it
// uploads or waits, resend after a failure, the type icon with the popping
// check badge once sent), the name, the status line (blinking while it waits
// for the network) and the caption. It follows the upload service
// (uploadServiceFor) and keeps only the small state of its animations.
class FileUploadBubble : public PaintedPart {
public:
    FileUploadBubble(ChatMessage message, std::shared_ptr<AttachmentUpload> uploads, PartContext context);
    ~FileUploadBubble() override;

    // The same bubble for a newer record of its message (or another message).
    void setMessage(ChatMessage message);
    const ChatMessage& message() const { return message_; }
    const std::shared_ptr<AttachmentUpload>& uploads() const { return uploads_; }

    AttachmentUploadStatus status() const;
    QString title() const;
    QString statusLine() const;
    // The ring's shown value (animated towards the job's fraction).
    double ringValue() const;
    bool blinkOn() const { return blinkOn_; }
    bool blinking() const { return blinkStartMs_.has_value(); }
    // The status line's opacity while waiting: 1 or 0.65, animated.
    double statusOpacity() const;
    double badgeScale() const;
    QString accessibleName() const override;

    static constexpr qint64 kBlinkMs = 450;

protected:
    QSize layout(int width) override;
    void paintPart(QPainter& painter) override;

private:
    std::optional<AttachmentUploadSnapshot> job() const;
    void onJobsChanged();
    void onProgress();
    void applyStatusChange(AttachmentUploadStatus now, AttachmentUploadStatus before);
    void startBlink();
    void stopBlink();
    void onClockTick();
    void playPop();
    double popValue() const;

    ChatMessage message_;
    std::shared_ptr<AttachmentUpload> uploads_;
    QMetaObject::Connection jobsConnection_;
    QMetaObject::Connection tickConnection_;
    AttachmentUploadStatus lastStatus_ = AttachmentUploadStatus::Uploading;
    bool sentShown_ = false;
    // Set: the pop stands at this value instead of its animation's.
    std::optional<double> popValueOverride_;
    bool blinkOn_ = true;
    std::optional<qint64> blinkStartMs_;
    std::optional<qint64> lastFlipMs_;
    bool clockHeld_ = false;
    std::unique_ptr<PartAnimation> pop_;
    std::unique_ptr<PartAnimation> ring_;
    double ringFrom_ = 0;
    double ringTo_ = 0;
    QRect icon_;
    QRect titleRect_;
    QRect statusRect_;
    QRect captionRect_;
};

// Any other file: its download state (idle, downloading with the ring and
// cancel, saved with Open and Share, failed with retry), the name and the
// status line, with the small text or the pills under the card. It follows
// the download service, which it asks on creation (and for another
// attachment) to bring the state up to date.
class FileDownloadBubble : public PaintedPart {
public:
    FileDownloadBubble(ChatMessage message, bool own, PartContext context,
                       std::shared_ptr<AttachmentDownloadService> downloads = nullptr);
    ~FileDownloadBubble() override;

    void setMessage(ChatMessage message);
    const ChatMessage& message() const { return message_; }

    AttachmentDownloadState state() const;
    QString title() const;
    QString statusLine() const;
    std::optional<QString> footnote() const;
    bool showsPills() const;
    QString accessibleName() const override;

    // The actions, as the hit areas run them; each completes when done.
    QCoro::Task<void> openFile();
    QCoro::Task<void> openSavedFile();
    QCoro::Task<void> shareSavedFile();
    void cancelDownload();

protected:
    QSize layout(int width) override;
    void paintPart(QPainter& painter) override;

private:
    void refreshFromCache();
    void onStateChanged();

    ChatMessage message_;
    bool own_;
    std::shared_ptr<AttachmentDownloadService> downloads_;
    QMetaObject::Connection changedConnection_;
    // Stands for the bubble while it is shown: toasts need it alive.
    std::unique_ptr<QObject> alive_;
    std::unique_ptr<PartAnimation> spin_;
    QRect card_;
    QRect icon_;
    QRect titleRect_;
    QRect statusRect_;
    QRect footRect_;
    QRect openPill_;
    QRect sharePill_;
};

}  // namespace quillo
