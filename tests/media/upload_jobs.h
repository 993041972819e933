#pragma once

// The upload jobs of one signed-in client against the reference server: the
// real uploader and sender, each able to hold a job at a gate the test
// opens, the connectivity the test reports, the client's attachment cache
// in a temporary folder, and the fixture's manual clock.
#include "lib/app/connectivity_monitor.h"
#include "lib/app/local_temp_files.h"
#include "lib/base/completer.h"
#include "lib/media/attachment_cache.h"
#include "lib/media/attachment_upload.h"
#include "lib/media/connectivity_probe.h"
#include "lib/media/message_attachment_uploader.h"
#include "lib/media/upload_service.h"
#include "lib/session/tenant_endpoint_store.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"
#include "tests/support/test_server.h"

#include <QHash>
#include <QTemporaryDir>
#include <QUuid>

namespace quillo::testing {

// Holds the named jobs until the test opens their gate.
class Gates {
public:
    void close(const QString& clientId) { gates_.insert(clientId, Completer<void>()); }
    void open(const QString& clientId)
    {
        const auto found = gates_.find(clientId);
        if (found == gates_.end())
            return;
        Completer<void> gate = *found;
        gates_.erase(found);
        gate.complete();
    }
    void openAll()
    {
        for (const QString& id : gates_.keys())
            open(id);
    }
    QCoro::Task<void> pass(QString clientId)
    {
        const auto found = gates_.constFind(clientId);
        if (found == gates_.constEnd())
            co_return;
        const Completer<void> gate = *found;
        co_await gate.future();
    }
    bool holds(const QString& clientId) const { return gates_.contains(clientId); }

private:
    QHash<QString, Completer<void>> gates_;
};

// The real uploader; a job whose gate is closed is held after its upload.
// With pacing, the transfer's own reports are replaced by one report every
// 10 ms of the manual clock, from 0 to the size, after the transfer.
class GatedUploader : public MessageAttachmentUploader {
public:
    GatedUploader(std::shared_ptr<UploadService> uploads, Gates* gates, ManualClock* clock)
        : MessageAttachmentUploader(std::move(uploads)), gates_(gates), clock_(clock)
    {
    }
    QCoro::Task<UploadedAttachment> upload(std::shared_ptr<HttpCancelToken> cancelToken, HttpProgress onProgress,
                                           AttachmentSendRequest request) override;

    int pacedSteps = 0;
    int uploads = 0;

private:
    Gates* gates_;
    ManualClock* clock_;
};

// The chat repository's sender; a job whose gate is closed is held before
// its send. It lists the client ids in the order their sends began.
class GatedSender : public ChatRepositoryMessageSender {
public:
    GatedSender(std::shared_ptr<ChatRepository> chat, Gates* gates)
        : ChatRepositoryMessageSender(std::move(chat)), gates_(gates)
    {
    }
    QCoro::Task<ChatMessage> send(UploadedAttachment uploaded, AttachmentSendRequest request) override;

    QStringList order;

private:
    Gates* gates_;
};

class UploadJobsTest : public TwoClientChatTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new request of Alice's to Bob: these bytes as a file of this type.
    AttachmentSendRequest request(const QByteArray& bytes, const QString& type = QStringLiteral("FILE"),
                                  const QString& mimeType = QStringLiteral("application/octet-stream"));
    // Enqueues and runs the job without waiting; its client id.
    QString start(const AttachmentSendRequest& request);
    AttachmentUploadState stateOf(const QString& clientId) const;
    bool reaches(const QString& clientId, AttachmentUploadStatus status);
    void goOffline() { monitor.report({ConnectionKind::None}); }
    void goOnline() { monitor.report({ConnectionKind::Wifi}); }
    // The server answers the next `times` message sends with this status and code.
    void failSends(int times, int status, const QString& code);
    int creates() { return requestCount(QStringLiteral("POST"), QStringLiteral("/api/files")); }
    int sends() { return requestCount(QStringLiteral("POST"), messagesPath(conversationId)); }

    QTemporaryDir support;
    ScriptedConnectivity monitor;
    std::shared_ptr<ConnectivityProbe> probe;
    std::shared_ptr<UploadService> uploads;
    std::shared_ptr<TenantEndpointStore> endpoints;
    std::shared_ptr<AttachmentCache> cache;
    Gates uploadGates;
    Gates sendGates;
    std::shared_ptr<GatedUploader> uploader;
    std::shared_ptr<GatedSender> sender;
    std::shared_ptr<AttachmentUpload> service;
    QString conversationId;
};

QByteArray patternBytes(int size, int seed = 5);

// A path of the app's temporary folder, the one the jobs may delete files in.
QString localTempPath(const QString& name);

}  // namespace quillo::testing
