/*
 * Checks the path from a file dialog to a chat with both ends replaced: a scripted picker supplies
 * the file, the real picking code reads, checks and compresses it, and a recording chat keeps what
 * it is handed. Documents and images arrive through staging, videos through a stream, and failures
 * are seen as toasts. The fixture installs its picker, toast presenter and locale in process-wide
 * places, so set-up and tear-down have to stay paired. The remaining tests are tables for the
 * helpers around picking: media types, temporary paths, file labels and sizes, menu entries, the
 * emoji table and the emoji panel's drag rule.
 */
#include "lib/app/file_kind.h"
#include "lib/app/local_temp_files.h"
#include "lib/app/toast_controller.h"
#include "lib/base/app_state.h"
#include "lib/chat/chat_detail_view_model.h"
#include "lib/media/attachment_menu_items.h"
#include "lib/media/attachment_picking.h"
#include "lib/media/emoji_panel_rule.h"
#include "lib/media/emoji_table.h"
#include "tests/support/qt_printers.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quillo {
namespace {

using testing::RecordingToasts;
using testing::runTask;

// The dialog: answers with the next scripted file, or a cancel.
class ScriptedPicker : public FilePicker {
public:
    // Stays set after a pick, so the same file is answered again until a test replaces or resets
    // it.
    std::optional<PickedFile> next;
    // One entry per opened dialog, holding the type groups it was given; the tests read the last
    // one.
    QList<QList<FilePickerTypeGroup>> asked;
    QCoro::Task<std::optional<PickedFile>> pickFile(QList<FilePickerTypeGroup> groups) override
    {
        asked << groups;
        const std::optional<PickedFile> answer = next;
        co_return answer;
    }
};

// A chat screen that records what it was handed.
class RecordingChat : public AttachmentChatTarget {
public:
    // These three flags script the chat's answers: still on screen, allowed to send, and whether a
    // video send succeeds. The defaults let a pick go through.
    bool shown = true;
    bool allowed = true;
    bool videoAnswer = true;
    struct Staged {
        QByteArray bytes;
        QString mime;
        QString name;
        std::optional<int> width;
        std::optional<int> height;
    };
    QList<Staged> staged;
    struct Video {
        QString mime;
        QString name;
        bool deleteAfter;
        QString path;
        qint64 size;
        // Up to four bytes read from the opened stream. Compared with the start of the file, they
        // show that the stream delivers its content from the beginning.
        QByteArray firstBytes;
    };
    QList<Video> videos;

    bool isShown() const override { return shown; }
    bool maySend() const override { return allowed; }
    void stage(QByteArray bytes, QString mimeType, QString fileName, std::optional<int> width,
               std::optional<int> height) override
    {
        staged << Staged{bytes, mimeType, fileName, width, height};
    }
    QCoro::Task<bool> sendVideo(QString mimeType, QString fileName, bool deleteAfter,
                                std::function<std::shared_ptr<QIODevice>()> openStream, QString localPath,
                                qint64 size) override
    {
        // The stream is opened and read during the call, so the file must still exist at this
        // point.
        const std::shared_ptr<QIODevice> stream = openStream();
        // Recorded before the answer is given, so a send refused through `videoAnswer` still adds
        // an entry.
        videos << Video{mimeType, fileName, deleteAfter, localPath, size, stream->read(4)};
        co_return videoAnswer;
    }
};

// Encodes a single-colour picture in the given Qt format. The format is independent of the file
// name the caller later picks, so a test can make the two disagree.
QByteArray encodedImage(int width, int height, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

// No format is passed to the reader, so it has to recognise JPEG from the bytes themselves. That
// makes this a check of the content, not of the media type recorded beside it.
QSize jpegSize(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    return reader.size();
}

class AttachmentPickingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The toast texts are compared in English. TearDown does not restore the locale, so a test
        // that switches it relies on the next SetUp to set it back.
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        ToastController::instance().resetForTesting();
        // The controller is given the address of a fixture member, so TearDown has to detach it
        // before the fixture is destroyed.
        ToastController::instance().setPresenter(&toasts);
        picker = std::make_shared<ScriptedPicker>();
        setFilePicker(picker);
        chat = std::make_shared<RecordingChat>();
    }
    void TearDown() override
    {
        setFilePicker(nullptr);
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(nullptr);
    }
    // The file is closed when this returns, so its bytes are on disk before the pick reads them.
    // The reported size comes from the array, not from the disk.
    PickedFile writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return PickedFile{name, path, bytes.size()};
    }
    // A sparse file of `size` bytes: the video path never reads it whole.
    PickedFile sparseFile(const QString& name, qint64 size)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The length is given because the text starts with a zero byte and would otherwise count
        // as empty. The video test looks for these four bytes in the opened stream.
        file.write("\0\0\0\x18", 4);
        EXPECT_TRUE(file.resize(size));
        return PickedFile{name, path, size};
    }
    // Sets the picker's answer at once, when the argument is built, and returns an operation that
    // goes through the real pickMediaFile. Build it right before the pick that uses it, since a
    // later call overwrites the answer.
    PickOperation pickOnly(std::optional<PickedFile> file)
    {
        picker->next = std::move(file);
        return [] { return pickMediaFile(); };
    }

    QTemporaryDir folder;
    RecordingToasts toasts;
    std::shared_ptr<ScriptedPicker> picker;
    std::shared_ptr<RecordingChat> chat;
};

// The type follows the text after the last dot, in any letter case, so "backup.tar.gz" is looked
// up as "gz" and gets the fallback. A name without a dot is looked up whole, which is why "png" is
// an image. The fallback also covers txt and csv, although the document dialog offers both.
TEST(MimeTypeTest, ExtensionTable)
{
    const struct {
        const char* name;
        const char* mime;
    } cases[] = {
        {"REPORT.PDF", "application/pdf"},
        {"backup.tar.gz", "application/octet-stream"},
        {"notes.txt", "application/octet-stream"},
        {"sheet.csv", "application/octet-stream"},
        {"png", "image/png"},
        {"photo.JPeG", "image/jpeg"},
        {"clip.MOV", "video/quicktime"},
        {"clip.3gp", "video/3gpp"},
        {"voice.m4a", "audio/mp4"},
        {"letter.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"table.xls", "application/vnd.ms-excel"},
        {"", "application/octet-stream"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mimeTypeForFileName(QString::fromUtf8(c.name)), QString::fromUtf8(c.mime)) << c.name;
    // Either sign is enough: a video extension under a generic type, or a type starting with
    // "video/" in any case under an unrelated extension.
    EXPECT_TRUE(isVideoPick(QStringLiteral("application/octet-stream"), QStringLiteral("a.WEBM")));
    EXPECT_TRUE(isVideoPick(QStringLiteral("VIDEO/X-Thing"), QStringLiteral("a.bin")));
    EXPECT_FALSE(isVideoPick(QStringLiteral("image/gif"), QStringLiteral("a.gif")));
}

TEST_F(AttachmentPickingTest, DocumentsAreStagedAndTheTooLargeToastComesOnlyAboveTwentyFiveMebibytes)
{
    // 25 x 1,048,576 = 26,214,400 bytes is the last size without a toast, and the second size is
    // one byte more. Both files are staged, so the toast does not stop the document.
    for (const qint64 size : {qint64{26'214'400}, qint64{26'214'401}}) {
        // The recordings outlive one round of the loop, so they are emptied for the counts to
        // apply to this size.
        toasts.shown.clear();
        chat->staged.clear();
        QByteArray bytes(size, 'x');
        // A first byte that differs from the rest shows that the staged content begins where the
        // file does.
        bytes[0] = '%';
        picker->next = writeFile(QStringLiteral("Plan.PDF"), bytes);
        runTask(pickAndSendDocument(chat));
        ASSERT_EQ(chat->staged.size(), 1) << size;
        EXPECT_EQ(chat->staged[0].bytes.size(), size);
        EXPECT_EQ(chat->staged[0].bytes.left(1), QByteArray("%"));
        EXPECT_EQ(chat->staged[0].mime, QStringLiteral("application/pdf"));
        EXPECT_EQ(chat->staged[0].name, QStringLiteral("Plan.PDF"));
        EXPECT_FALSE(chat->staged[0].width);
        const QStringList expected = size > kDocumentSizeLimit
                                         ? QStringList{QStringLiteral("File is too large. Maximum size is 25 MB.")}
                                         : QStringList{};
        EXPECT_EQ(toasts.shown, expected) << size;
    }
    ASSERT_FALSE(picker->asked.isEmpty());
    ASSERT_EQ(picker->asked.last().size(), 1);
    EXPECT_EQ(picker->asked.last()[0].label, QStringLiteral("Documents"));
    EXPECT_EQ(picker->asked.last()[0].extensions, (QStringList{"pdf", "doc", "docx", "xls", "xlsx", "csv", "txt"}));
    EXPECT_EQ(picker->asked.last()[0].typeIdentifiers.size(), 7);
}

TEST_F(AttachmentPickingTest, CancelledClosedAndUnreadablePicks)
{
    // Cancelled: nothing, silently.
    picker->next.reset();
    runTask(pickAndSendDocument(chat));
    EXPECT_TRUE(chat->staged.isEmpty());
    EXPECT_TRUE(toasts.shown.isEmpty());

    // The screen went away while the dialog was open: nothing either.
    chat->shown = false;
    // Both files exist and can be read, so it is the closed screen that keeps them from being
    // staged.
    picker->next = writeFile(QStringLiteral("a.txt"), "hello");
    runTask(pickAndSendDocument(chat));
    runTask(pickAndSendMedia(chat, pickOnly(writeFile(QStringLiteral("b.png"), encodedImage(8, 8, "PNG")))));
    EXPECT_TRUE(chat->staged.isEmpty());
    EXPECT_TRUE(toasts.shown.isEmpty());

    // A file that vanished before it was read.
    chat->shown = true;
    // The path is never created and the size of 10 is only claimed, so the failure has to come
    // from reading the file.
    picker->next = PickedFile{QStringLiteral("gone.pdf"), folder.filePath(QStringLiteral("gone.pdf")), 10};
    runTask(pickAndSendDocument(chat));
    EXPECT_TRUE(chat->staged.isEmpty());
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Failed to upload file")});

    // Switching the language between two failures shows that the toast text follows the current
    // locale. The English toast is still in the list, hence the check on the last entry.
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("zh")));
    runTask(pickAndSendMedia(
        chat, pickOnly(PickedFile{QStringLiteral("gone.png"), folder.filePath(QStringLiteral("gone.png")), 10})));
    EXPECT_EQ(toasts.shown.last(), QStringLiteral("文件上传失败"));
}

TEST_F(AttachmentPickingTest, VideosGoOutAtOnceUpToTwoHundredMebibytes)
{
    // 200 x 1,048,576 = 209,715,200 bytes is still accepted; the pick after this one is a single
    // byte larger and never reaches the chat.
    runTask(pickAndSendMedia(chat, pickOnly(sparseFile(QStringLiteral("trip.MP4"), 209'715'200))));
    ASSERT_EQ(chat->videos.size(), 1);
    const RecordingChat::Video& sent = chat->videos[0];
    EXPECT_EQ(sent.mime, QStringLiteral("video/mp4"));
    EXPECT_EQ(sent.name, QStringLiteral("trip.MP4"));
    // A picked file belongs to the user, so the chat must not be told to delete it after sending.
    EXPECT_FALSE(sent.deleteAfter);
    EXPECT_EQ(sent.path, folder.filePath(QStringLiteral("trip.MP4")));
    EXPECT_EQ(sent.size, 209'715'200);
    EXPECT_EQ(sent.firstBytes, QByteArray("\0\0\0\x18", 4));
    EXPECT_TRUE(chat->staged.isEmpty());
    EXPECT_TRUE(toasts.shown.isEmpty());

    runTask(pickAndSendMedia(chat, pickOnly(sparseFile(QStringLiteral("long.mkv"), 209'715'201))));
    EXPECT_EQ(chat->videos.size(), 1);
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Videos must be 200 MB or smaller")});

    // A refused send.
    chat->videoAnswer = false;
    runTask(pickAndSendMedia(chat, pickOnly(sparseFile(QStringLiteral("short.webm"), 1000))));
    EXPECT_EQ(toasts.shown.last(), QStringLiteral("Failed to upload file"));

    // A chat that may not send leaves the file alone.
    chat->allowed = false;
    const PickedFile kept = sparseFile(QStringLiteral("kept.mov"), 1000);
    runTask(pickAndSendMedia(chat, pickOnly(kept)));
    runTask(pickAndSendMedia(chat, pickOnly(writeFile(QStringLiteral("p.png"), encodedImage(4, 4, "PNG")))));
    // The two entries are trip.MP4 and the refused short.webm. long.mkv was stopped by its size
    // and kept.mov by the missing permission.
    EXPECT_EQ(chat->videos.size(), 2);
    EXPECT_TRUE(chat->staged.isEmpty());
    EXPECT_TRUE(QFile::exists(kept.path));
    ASSERT_EQ(picker->asked.last().size(), 1);
    EXPECT_EQ(picker->asked.last()[0].label, QStringLiteral("Media"));
}

// The longer side is limited to 1600 and smaller pictures are not enlarged. 4000 x 3000 scales by
// 0.4 to 1600 x 1200. For 1000 x 3201 the width comes to about 499.8 and is rounded to 500, and
// the 1601 x 1 strip keeps a height of 1. The row named tall.webp holds PNG bytes, so a misleading
// extension does not prevent decoding.
TEST_F(AttachmentPickingTest, ImagesAreCompressedToJpegOnTheWorker)
{
    const struct {
        const char* name;
        int width;
        int height;
        const char* format;
        int expectedWidth;
        int expectedHeight;
    } cases[] = {
        {"big.jpg", 4000, 3000, "JPEG", 1600, 1200},
        {"wide.png", 1600, 900, "PNG", 1600, 900},
        {"strip.png", 1601, 1, "PNG", 1600, 1},
        {"tall.webp", 1000, 3201, "PNG", 500, 1600},
    };
    for (const auto& c : cases) {
        chat->staged.clear();
        const QString name = QString::fromUtf8(c.name);
        runTask(pickAndSendMedia(chat, pickOnly(writeFile(name, encodedImage(c.width, c.height, c.format)))));
        ASSERT_EQ(chat->staged.size(), 1) << c.name;
        const RecordingChat::Staged& staged = chat->staged[0];
        EXPECT_EQ(staged.mime, QStringLiteral("image/jpeg")) << c.name;
        // The picked name is kept, extension included, even though the bytes are now JPEG.
        EXPECT_EQ(staged.name, name);
        EXPECT_EQ(staged.width, c.expectedWidth) << c.name;
        EXPECT_EQ(staged.height, c.expectedHeight) << c.name;
        EXPECT_EQ(jpegSize(staged.bytes), QSize(c.expectedWidth, c.expectedHeight)) << c.name;
    }
    // Compression names its thread, which lets the test see that the last picture was not
    // compressed on the calling thread.
    EXPECT_EQ(lastCompressionThreadName(), QStringLiteral("compressImage"));

    // An animated GIF (Qt writes none, so two 1 x 1 frames by hand) goes as a
    // JPEG of its first frame under its gif name.
    QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff", 19);
    gif += QByteArray("!\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    // The literal is split before the D on purpose: D is a hexadecimal digit, so joined together
    // it would be read as part of the preceding \x02 escape.
    const QByteArray frame("!\xf9\x04\x00\x0a\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
                           "D\x01\x00",
                           23);
    gif += frame + frame + QByteArray(";");
    {
        // Confirms first that Qt itself counts two frames in the handmade data; otherwise the pick
        // below would say nothing about animated files.
        QBuffer buffer(&gif);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "gif");
        ASSERT_EQ(reader.imageCount(), 2);
    }
    chat->staged.clear();
    runTask(pickAndSendMedia(chat, pickOnly(writeFile(QStringLiteral("party.GIF"), gif))));
    ASSERT_EQ(chat->staged.size(), 1);
    EXPECT_EQ(chat->staged[0].name, QStringLiteral("party.GIF"));
    EXPECT_EQ(chat->staged[0].mime, QStringLiteral("image/jpeg"));
    EXPECT_EQ(jpegSize(chat->staged[0].bytes), QSize(1, 1));
    EXPECT_EQ(chat->staged[0].width, 1);

    // Bytes that do not decode are staged as they are, at 0 x 0.
    chat->staged.clear();
    const QByteArray garbage("not an image at all");
    runTask(pickAndSendMedia(chat, pickOnly(writeFile(QStringLiteral("broken.jpg"), garbage))));
    ASSERT_EQ(chat->staged.size(), 1);
    EXPECT_EQ(chat->staged[0].bytes, garbage);
    // A width of 0 is a set value, unlike a document's, which is left empty. The chat therefore
    // still receives the pick as an image, with unknown dimensions.
    EXPECT_EQ(chat->staged[0].width, 0);
    EXPECT_EQ(chat->staged[0].height, 0);
    EXPECT_TRUE(toasts.shown.isEmpty());
}

TEST_F(AttachmentPickingTest, TheDirectBindingStagesIntoTheViewModel)
{
    // Built without services and without opening a conversation, which is enough for staging but
    // not for sending.
    auto viewModel = std::make_unique<ChatDetailViewModel>(ChatDetailServices{});
    int notified = 0;
    QObject::connect(viewModel.get(), &ViewModelBase::changed, [&notified] { ++notified; });
    bool shown = true;
    // The callback captures `shown` by reference, so the variable has to outlive the target.
    auto target = std::make_shared<DirectChatAttachmentTarget>(viewModel.get(), [&shown] { return shown; });
    picker->next = writeFile(QStringLiteral("memo.docx"), "PK\x03\x04 memo");
    runTask(pickAndSendDocument(target));
    ASSERT_TRUE(viewModel->stagedAttachment());
    EXPECT_EQ(viewModel->stagedAttachment()->fileName, QStringLiteral("memo.docx"));
    // "PK", two control bytes, a space and "memo" make 2 + 2 + 1 + 4 = 9 bytes.
    EXPECT_EQ(viewModel->stagedAttachment()->size, 9);
    EXPECT_EQ(viewModel->stagedAttachment()->mimeType,
              QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"));
    // Staging signals a change once, and clearing below adds one more.
    EXPECT_EQ(notified, 1);
    viewModel->clearStagedAttachment();
    EXPECT_FALSE(viewModel->stagedAttachment());
    EXPECT_EQ(notified, 2);

    // Without a conversation the view model refuses the video.
    runTask(pickAndSendMedia(target, pickOnly(sparseFile(QStringLiteral("v.mp4"), 1000))));
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Failed to upload file")});

    // A view model that is gone counts as a closed screen.
    shown = true;
    viewModel.reset();
    EXPECT_FALSE(target->isShown());
}

// The name is what follows the last slash or backslash, so both path styles work on any platform.
// Spaces, brackets and non-Latin characters each become one underscore: in "My Voice (1)" the
// space and the opening bracket give two in a row. The two Chinese characters give two
// underscores, so characters are counted and not UTF-8 bytes.
TEST(ChatMediaPathTest, NamesAreCleanedIntoTheChatMediaFolder)
{
    const QString folder = QDir(appTemporaryFolder()).filePath(QStringLiteral("chat_media"));
    const struct {
        const char* given;
        const char* name;
    } cases[] = {
        {"C:\\Users\\me\\My Voice (1).m4a", "My_Voice__1_.m4a"},
        {"/tmp/a b/voice note.m4a", "voice_note.m4a"},
        {"mixed\\dir/last part.aac", "last_part.aac"},
        {"声音.m4a", "__.m4a"},
        {"ok-name_1.m4a", "ok-name_1.m4a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chatMediaPath(QString::fromUtf8(c.given)), folder + QStringLiteral("/") + QString::fromUtf8(c.name))
            << c.given;
    // Nothing in this test creates the folder; asking for a path is expected to leave it in place,
    // ready for writing.
    EXPECT_TRUE(QDir(folder).exists());
    const QString path = chatMediaPath(QStringLiteral("size.m4a"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("12345");
    // Closing writes out the buffered bytes; the size read from disk below depends on it.
    file.close();
    EXPECT_TRUE(isDeletableLocalTempFile(path));
    EXPECT_EQ(localFileSize(path), 5);
    // What is not an existing local file has size 0 and raises no error: an empty path, a blob or
    // web address, a missing file, and the folder checked after the loop.
    for (const char* none : {"", "blob:abc", "https://example.com/a.m4a", "http://x", "/no/such/file"})
        EXPECT_EQ(localFileSize(QString::fromUtf8(none)), 0) << none;
    EXPECT_EQ(localFileSize(folder), 0);
    // This file lies in the application's own temporary folder, which is not removed with the
    // test, so it is deleted by hand.
    QFile::remove(path);
}

// A label needs text on both sides of the last dot: ".env", "notes." and "README" fall back to
// FILE. The icon lookup treats ".pdf" the same way, as a name without an extension.
TEST(FileKindTest, LabelsColoursIconsAndSizes)
{
    const struct {
        const char* name;
        const char* label;
    } labels[] = {{"report.pdf", "PDF"}, {"archive.tar.gz", "GZ"}, {".env", "FILE"},
                  {"notes.", "FILE"},    {"README", "FILE"},       {"a.Docx", "DOCX"}};
    for (const auto& c : labels)
        EXPECT_EQ(fileExtensionLabel(QString::fromUtf8(c.name)), QString::fromUtf8(c.label)) << c.name;
    EXPECT_EQ(fileTypeGroup(QStringLiteral("x.PDF")), QColor(0xE5, 0x48, 0x4D));
    EXPECT_EQ(fileTypeGroup(QStringLiteral("x.csv")), QColor(0x16, 0xA3, 0x4A));
    EXPECT_EQ(fileTypeGroup(QStringLiteral("x.doc")), QColor(0x2B, 0x6C, 0xB0));
    EXPECT_EQ(fileTypeGroup(QStringLiteral("x.txt")), QColor(0x9E, 0x9E, 0x9E));
    EXPECT_EQ(fileIconFor(QStringLiteral(".pdf")), FileIcon::GenericFile);
    EXPECT_EQ(fileIconFor(QStringLiteral("a.pdf")), FileIcon::Pdf);
    EXPECT_EQ(fileIconFor(QStringLiteral("a.rtf")), FileIcon::TextDocument);
    EXPECT_EQ(fileIconFor(QStringLiteral("a.pptx")), FileIcon::SlideShow);
    EXPECT_EQ(fileIconFor(QStringLiteral("a.7z")), FileIcon::ZippedFolder);
    EXPECT_EQ(fileIconFor(QStringLiteral("a.m4a")), FileIcon::AudioFile);
    EXPECT_EQ(fileIconFor(QStringLiteral("a.mkv")), FileIcon::VideoCamera);

    // Values below 100 in their unit get one decimal, larger ones none, and both choices are made
    // before rounding. 102,349 / 1024 is about 99.95, so it prints as "100.0 KB", while 102,400 is
    // exactly 100 and prints as "100 KB". In the same way 1,048,575 stays in KB as 1024. Exactly
    // 1.25 rounds up to 1.3, negative sizes print as 0 B, and GB is the largest unit, so 1024 GB
    // is not carried further.
    const struct {
        qint64 bytes;
        const char* text;
    } sizes[] = {
        {-5, "0 B"},
        {0, "0 B"},
        {1, "1 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1280, "1.3 KB"},
        {1536, "1.5 KB"},
        {102'297, "99.9 KB"},
        {102'349, "100.0 KB"},
        {102'400, "100 KB"},
        {1'048'575, "1024 KB"},
        {1'048'576, "1.0 MB"},
        {5'368'709'120, "5.0 GB"},
        {1'099'511'627'776, "1024 GB"},
    };
    for (const auto& c : sizes)
        EXPECT_EQ(formatFileSize(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

// Entries are hidden unless a feature turns them on. In a direct chat the red envelope depends on
// "wallet.directRedPacket", in a group on "wallet.redPacket", and the other chat's key has no
// effect. Transfers use "wallet.transfer" in both.
TEST(AttachmentMenuItemsTest, HiddenWalletEntries)
{
    using Item = AttachmentMenuItem;
    const QSet<Item> both{Item::redEnvelope, Item::transferMoney};
    const struct {
        std::optional<QMap<QString, bool>> features;
        QSet<Item> hidden;
    } direct[] = {
        {std::nullopt, both},
        {QMap<QString, bool>{}, both},
        {QMap<QString, bool>{{"wallet.transfer", true}}, {Item::redEnvelope}},
        {QMap<QString, bool>{{"wallet.directRedPacket", true}}, {Item::transferMoney}},
        {QMap<QString, bool>{{"wallet.redPacket", true}}, both},
        {QMap<QString, bool>{{"wallet.transfer", true}, {"wallet.directRedPacket", true}}, {}},
        {QMap<QString, bool>{{"wallet.transfer", false}, {"wallet.directRedPacket", true}}, {Item::transferMoney}},
    };
    for (size_t i = 0; i < std::size(direct); ++i)
        EXPECT_EQ(attachmentMenuHiddenItems(direct[i].features), direct[i].hidden) << "direct " << i;

    // The group flag and each looked-up value must be a real boolean true. The string "true" and
    // the number 1 do not count, although QVariant could convert them.
    const struct {
        QVariant flag;
        QVariantMap lookup;
        QSet<Item> hidden;
    } group[] = {
        {QVariant(true), {{"wallet.transfer", true}, {"wallet.redPacket", true}}, {}},
        {QVariant(), {{"wallet.transfer", true}, {"wallet.redPacket", true}}, both},
        {QVariant(false), {{"wallet.transfer", true}, {"wallet.redPacket", true}}, both},
        {QVariant(QStringLiteral("true")), {{"wallet.transfer", true}, {"wallet.redPacket", true}}, both},
        {QVariant(true),
         {{"wallet.transfer", QStringLiteral("true")}, {"wallet.redPacket", true}},
         {Item::transferMoney}},
        {QVariant(true), {{"wallet.transfer", 1}, {"wallet.redPacket", true}}, {Item::transferMoney}},
        {QVariant(true), {{"wallet.transfer", true}, {"wallet.directRedPacket", true}}, {Item::redEnvelope}},
        {QVariant(true), {}, both},
    };
    for (size_t i = 0; i < std::size(group); ++i) {
        // Copied so that the lambda can hold the map by value. A missing name yields an invalid
        // QVariant, which keeps the entry hidden.
        const QVariantMap lookup = group[i].lookup;
        EXPECT_EQ(
            attachmentMenuHiddenItems(group[i].flag, [lookup](const QString& name) { return lookup.value(name); }),
            group[i].hidden)
            << "group " << i;
    }
    // With no lookup function at all both entries stay hidden, even though the group flag is true.
    EXPECT_EQ(attachmentMenuHiddenItems(QVariant(true), GroupFeatureLookup{}), both);
}

TEST(EmojiTableTest, TheTableAndItsFilter)
{
    const QList<EmojiEntry>& table = emojiTable();
    ASSERT_EQ(table.size(), 154);
    QSet<QString> seen;
    for (const EmojiEntry& entry : table) {
        EXPECT_FALSE(seen.contains(entry.emoji)) << entry.emoji.toStdString();
        seen.insert(entry.emoji);
        // Keywords are stored in lower case with single spaces and none at the ends, which is also
        // how the search text " CAT " has to end up to match.
        EXPECT_EQ(entry.keywords, entry.keywords.toLower().simplified());
    }
    // Rows are counted from 1, so row r is table[r - 1]. Repeated words, such as "mad" in row 37,
    // belong to the expected text and must not be tidied away.
    const struct {
        int row;
        const char* emoji;
        const char* keywords;
    } rows[] = {
        {1, "😀", "grinning happy smile"},
        {3, "😂", "joy laugh tears lol"},
        {37, "😠", "angry mad rage mad"},
        {58, "🫢", "face with open eyes hand over mouth gasp"},
        {59, "👋", "wave hello goodbye hi"},
        {76, "👍", "thumbs up ok yes like good"},
        {83, "🙏", "pray thanks please fold hope"},
        {93, "🫸", "pushing right block stop"},
        {94, "❤️", "red heart love like"},
        {103, "💔", "broken heart sad love breakup"},
        {111, "💝", "heart gift box love present"},
        {112, "⭐", "star favorite rate"},
        {117, "🔥", "fire hot lit flame blaze"},
        {118, "💥", "boom explosion collision bang"},
        {119, "🎉", "party celebrate tada confetti party popper"},
        {124, "🍰", "cake slice dessert sweet"},
        {125, "🍕", "pizza food slice cheese"},
        {133, "🧋", "bubble tea boba drink milk"},
        {134, "🧃", "beverage box juice drink"},
        {135, "🐶", "dog puppy animal pet"},
        {139, "🐼", "panda animal cute china"},
        {144, "🐵", "monkey animal primate cute"},
        {145, "🚀", "rocket launch space fast"},
        {154, "💯", "hundred perfect score ok 100"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(table[r.row - 1].emoji, QString::fromUtf8(r.emoji)) << r.row;
        EXPECT_EQ(table[r.row - 1].keywords, QString::fromUtf8(r.keywords)) << r.row;
    }
    // The sequences of more than one code point, and only those.
    QList<int> multi;
    for (int i = 0; i < table.size(); ++i) {
        // Counted in code points, because many single emoji already take two UTF-16 units in a
        // QString and its plain length would flag them too.
        if (table[i].emoji.toUcs4().size() > 1)
            multi << i + 1;
    }
    EXPECT_EQ(multi, (QList<int>{44, 61, 65, 75, 94, 104, 146}));
    // Row 44 is two symbols joined by U+200D. Like the other rows listed, it ends in U+FE0F, which
    // asks for the emoji style; losing it would change the string that gets inserted.
    EXPECT_EQ(table[43].emoji.toUcs4(), (QList<uint>{0x1F636, 0x200D, 0x1F32B, 0xFE0F}));
    for (int row : {61, 65, 75, 94, 104, 146})
        EXPECT_EQ(table[row - 1].emoji.toUcs4().last(), 0xFE0Fu) << row;

    const auto split = [](const char* text) { return QString::fromUtf8(text).split(QLatin1Char(' ')); };
    EXPECT_EQ(filterEmoji(QString()).size(), 154);
    EXPECT_EQ(filterEmoji(QStringLiteral("   ")).size(), 154);
    // The search matches inside words: "ar" is found in "heart", which brings in rows 94 to 111,
    // and in "tears" of row 3. Results keep the table's order.
    const QStringList ar = filterEmoji(QStringLiteral("ar"));
    EXPECT_EQ(ar.size(), 52);
    for (int row = 94; row <= 111; ++row)
        EXPECT_TRUE(ar.contains(table[row - 1].emoji)) << row;
    EXPECT_TRUE(ar.contains(QString::fromUtf8("😂")));
    EXPECT_TRUE(ar.contains(QString::fromUtf8("🌟")));
    EXPECT_LT(ar.indexOf(QString::fromUtf8("😂")), ar.indexOf(QString::fromUtf8("🌟")));
    EXPECT_EQ(filterEmoji(QStringLiteral("cat")), split("🫴 🐱 🐯"));
    EXPECT_EQ(filterEmoji(QStringLiteral(" CAT ")), split("🫴 🐱 🐯"));
    EXPECT_EQ(filterEmoji(QStringLiteral("happy smile")), split("😀 😁"));
    EXPECT_EQ(filterEmoji(QStringLiteral("100")), split("💯"));
    EXPECT_TRUE(filterEmoji(QStringLiteral("zzzzqx")).isEmpty());
    // The search covers the keywords and not the symbol, so an emoji pasted into it finds nothing.
    EXPECT_TRUE(filterEmoji(QString::fromUtf8("😀")).isEmpty());
}

TEST(EmojiPanelRuleTest, HeightsAndOneChangePerDrag)
{
    EXPECT_DOUBLE_EQ(emojiPanelExpandedHeight(1000), 636);
    // Even for this small input the expanded panel is 1 taller than the collapsed height of 260,
    // so expanding still has an effect.
    EXPECT_DOUBLE_EQ(emojiPanelExpandedHeight(400), 261);
    EXPECT_DOUBLE_EQ(kEmojiPanelCollapsedHeight, 260);

    using Change = EmojiPanelDragRule::Change;
    // One rule object is carried through the whole sequence, so each expectation depends on the
    // calls before it. A drag may change the panel once, and scrollEnded allows the next change.
    EmojiPanelDragRule rule;
    double back = 0;
    // Not a drag, or a downward one, while collapsed: nothing.
    EXPECT_EQ(rule.scrollUpdate(false, 20, 20, 0, &back), Change::none);
    EXPECT_EQ(rule.scrollUpdate(true, -5, 0, 0, &back), Change::none);
    // The first upward drag expands and hands the delta back.
    EXPECT_EQ(rule.scrollUpdate(true, 12, 12, 0, &back), Change::expand);
    EXPECT_DOUBLE_EQ(back, 12);
    // The same drag changes nothing more, not even pulled past the top.
    EXPECT_EQ(rule.scrollUpdate(true, -40, -40, 0, &back), Change::none);
    EXPECT_EQ(rule.overscroll(true, -30), Change::none);
    rule.scrollEnded();
    // Scrolling inside an expanded panel is scrolling.
    EXPECT_EQ(rule.scrollUpdate(true, 30, 30, 0, &back), Change::none);
    EXPECT_EQ(rule.overscroll(true, 10), Change::none);
    // Pulled down at the top: collapse, once.
    EXPECT_EQ(rule.overscroll(true, -8), Change::collapse);
    EXPECT_FALSE(rule.expanded());
    // The panel is collapsed again and this is an upward drag, but the collapse has used up the
    // current drag. The same call expands the panel once scrollEnded has run.
    EXPECT_EQ(rule.scrollUpdate(true, 8, 8, 0, &back), Change::none);
    rule.scrollEnded();
    EXPECT_EQ(rule.scrollUpdate(true, 8, 8, 0, &back), Change::expand);
    rule.scrollEnded();
    // Collapsing also works through scrollUpdate, here with a downward delta of -10 and a position
    // of -2, above the top at 0.
    EXPECT_EQ(rule.scrollUpdate(true, -10, -2, 0, &back), Change::collapse);
    // Called without scrollEnded, while the collapsing drag still counts as handled, so the last
    // check shows that reset clears that mark too.
    rule.reset();
    EXPECT_FALSE(rule.expanded());
    EXPECT_FALSE(rule.handled());
}

}  // namespace
}  // namespace quillo
