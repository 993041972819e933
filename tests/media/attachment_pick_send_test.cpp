// Picks in a real direct chat between two signed-in clients: a picked video
// goes out at once through the upload jobs and reaches the other client; a
// picked document and a picked image end up staged in the view model.
#include "lib/chat/chat_detail_view_model.h"
#include "lib/media/attachment_picking.h"
#include "lib/models/direct_conversation.h"
#include "tests/media/fixture_videos.h"
#include "tests/media/upload_jobs.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Upper limit handed to the two waits below, one for the chat to open and one for the upload job
// to appear.
constexpr auto kLong = std::chrono::seconds(20);

// Stands in for the system file dialog and ignores the type groups. The answer is copied from
// `next`, which is not cleared, so set `next` before each pick or the previous file is picked
// again.
class OneFilePicker : public FilePicker {
public:
    std::optional<PickedFile> next;
    QCoro::Task<std::optional<PickedFile>> pickFile(QList<FilePickerTypeGroup>) override
    {
        const std::optional<PickedFile> answer = next;
        co_return answer;
    }
};

// The size is read from disk here, so the file must be written and closed first. QFileInfo reports
// 0 for a file that does not exist.
PickedFile pickedAt(const QString& path)
{
    const QFileInfo info(path);
    return PickedFile{info.fileName(), info.absoluteFilePath(), info.size()};
}

class AttachmentPickSendTest : public UploadJobsTest {
protected:
    void SetUp() override
    {
        UploadJobsTest::SetUp();
        picker = std::make_shared<OneFilePicker>();
        setFilePicker(picker);
    }
    void TearDown() override
    {
        // The picker is installed outside the fixture, so it has to be taken out here or it would
        // still be in place after this test.
        setFilePicker(nullptr);
        UploadJobsTest::TearDown();
    }
    std::shared_ptr<OneFilePicker> picker;
};

}  // namespace

TEST_F(AttachmentPickSendTest, PickedVideoReachesThePeerAndDocumentsAndImagesAreStaged)
{
    alice->uploads = service;
    auto vm = alice->newDirectChat();
    vm->open(newDirectConversationWith(bob->asPeer(QStringLiteral("Bob"))), conversationId, std::nullopt);
    // No pick is made until the chat has finished loading and knows its own user.
    ASSERT_TRUE(waitUntil([&] { return !vm->loading() && vm->myUserId().has_value(); }, kLong));
    auto chat = std::make_shared<DirectChatAttachmentTarget>(vm.get());

    QTemporaryDir folder;
    const QString video = folder.path() + QStringLiteral("/holiday.mp4");
    ASSERT_TRUE(makeTestVideo(video, 320, 180, 1.0));
    picker->next = pickedAt(video);
    // Counted first so that the check is for one new job, whatever the list already holds.
    const qsizetype before = service->jobs().size();
    runTask(pickAndSendMedia(chat, [] { return pickMediaFile(); }));
    ASSERT_TRUE(waitUntil([&] { return service->jobs().size() == before + 1; }, kLong));
    const QString clientId = service->jobs().last().request.clientId;
    EXPECT_EQ(service->jobs().last().request.type, QStringLiteral("VIDEO"));
    EXPECT_EQ(service->jobs().last().request.fileName, QStringLiteral("holiday.mp4"));
    // The state read next supplies the message and attachment ids that are compared with the
    // peer's copy, so the job has to have reached Sent by then.
    ASSERT_TRUE(reaches(clientId, AttachmentUploadStatus::Sent));
    EXPECT_TRUE(QFile::exists(video)) << "a picked file is the user's own";
    const AttachmentUploadState state = stateOf(clientId);
    const QList<ChatMessage> received =
        runTask(bob->chat->fetchMessages(conversationId, 20, std::nullopt, std::nullopt, std::nullopt));
    // Matched by server id and not by position, so other messages among the 20 fetched do not
    // matter.
    const auto found = std::find_if(received.begin(), received.end(),
                                    [&](const ChatMessage& m) { return m->id == state.serverMessageId; });
    ASSERT_NE(found, received.end());
    EXPECT_EQ((*found)->type, QStringLiteral("VIDEO"));
    EXPECT_EQ((*found)->attachmentId(), state.attachmentId);
    EXPECT_FALSE(vm->stagedAttachment());

    // A document is staged as read.
    const QString document = folder.path() + QStringLiteral("/Minutes.PDF");
    const QByteArray documentBytes = patternBytes(5000, 3);
    {
        // The inner block closes the file, which writes out QFile's buffer, before pickedAt reads
        // its size.
        QFile file(document);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(documentBytes);
    }
    picker->next = pickedAt(document);
    runTask(pickAndSendDocument(chat));
    ASSERT_TRUE(vm->stagedAttachment());
    EXPECT_EQ(vm->stagedAttachment()->bytes, documentBytes);
    EXPECT_EQ(vm->stagedAttachment()->fileName, QStringLiteral("Minutes.PDF"));
    EXPECT_EQ(vm->stagedAttachment()->mimeType, QStringLiteral("application/pdf"));
    EXPECT_EQ(vm->stagedAttachment()->size, 5000);
    EXPECT_FALSE(vm->stagedAttachment()->width);

    // An image is staged compressed, with its size.
    QImage picture(2400, 1200, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 90));
    const QString imagePath = folder.path() + QStringLiteral("/garden.png");
    ASSERT_TRUE(picture.save(imagePath, "PNG"));
    picker->next = pickedAt(imagePath);
    runTask(pickAndSendMedia(chat, [] { return pickMediaFile(); }));
    ASSERT_TRUE(vm->stagedAttachment());
    // The document was still staged when this pick began, so the name check also shows that the
    // image took its place.
    const StagedAttachment staged = *vm->stagedAttachment();
    EXPECT_EQ(staged.fileName, QStringLiteral("garden.png"));
    EXPECT_EQ(staged.mimeType, QStringLiteral("image/jpeg"));
    EXPECT_EQ(staged.width, 1600);
    EXPECT_EQ(staged.height, 800);
    EXPECT_EQ(staged.size, staged.bytes.size());
    QBuffer buffer;
    buffer.setData(staged.bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    EXPECT_EQ(reader.size(), QSize(1600, 800));
    // The count still stands at the one video, so neither staged pick started an upload job.
    EXPECT_EQ(service->jobs().size(), before + 1) << "nothing else was sent";
}
