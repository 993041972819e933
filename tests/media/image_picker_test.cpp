// The image picker over a source of the test's own that hands out real
// files: the limits scale and re-encode into the app's temporary folder,
// without limits the file comes back as it was, and cancels answer none.
#include "lib/app/local_temp_files.h"
#include "lib/media/image_picker.h"
#include "tests/support/run_task.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quillo {
namespace {

using testing::runTask;

// The camera page or the file dialog: the next scripted file, or a cancel.
class ScriptedSource : public ImageSourcePicker {
public:
    // The answer to each pick until a test changes it: a pick does not use it up, so two picks in
    // a row get the same file. Empty stands for a cancel.
    std::optional<PickedFile> next;
    // One entry for each request, in order, so a test can check both how often the picker asked
    // and for which source.
    QList<ImageSource> asked;
    QCoro::Task<std::optional<PickedFile>> pickFromSource(ImageSource source) override
    {
        asked << source;
        const std::optional<PickedFile> answer = next;
        co_return answer;
    }
};

// The bytes of a made-up picture in the given format. A quality of -1 leaves the choice to Qt's
// writer for that format.
QByteArray encoded(int width, int height, const char* format, int quality = -1)
{
    QImage image(width, height, QImage::Format_RGB32);
    // Each channel steps through its values at its own pace and wraps at 256: red at x = 40 is 280
    // % 256 = 24. This gives the JPEG encoder detail to lose. A picture of one colour would come
    // out at nearly the same size at a low and a high quality, and the quality test compares
    // sizes.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, ((x + y) * 3) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

class ImagePickerTest : public ::testing::Test {
protected:
    // A new source for each test, so no file and no request is left from the one before.
    void SetUp() override { source = std::make_shared<ScriptedSource>(); }
    // The registered source lives outside the fixture and would stay in place for the next test.
    void TearDown() override { setImageSourcePicker(nullptr); }

    // Puts the bytes into the test's folder and describes them as a source would. The file closes
    // on return, so its content is on disk before a picker reads it. A second call with the same
    // name replaces the first file.
    PickedFile writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return PickedFile{name, path, bytes.size()};
    }

    // Goes with the fixture, and the source files with it. Re-encoded picks land in the app's
    // temporary folder instead, so the tests remove those themselves.
    QTemporaryDir folder;
    std::shared_ptr<ScriptedSource> source;
};

TEST_F(ImagePickerTest, LimitsScaleTheImageToFitAndWriteAJpegUnderATemporaryName)
{
    // An empty limit does not bind. The expected size follows the tighter limit and keeps the
    // proportions: 4000 x 3000 in a box of 1024 scales by 1024 / 4000 = 0.256 to 1024 x 768, and a
    // height bound of 300 scales by 0.1 to 400 x 300. The factor stays at 1 or below, so 800 x 600
    // keeps its size.
    const struct {
        const char* name;
        int width;
        int height;
        std::optional<int> maxWidth;
        std::optional<int> maxHeight;
        std::optional<int> quality;
        QSize expected;
    } cases[] = {
        {"the new group's limits", 4000, 3000, 1024, 1024, 85, {1024, 768}},
        {"upright", 3000, 4000, 1024, 1024, 85, {768, 1024}},
        {"smaller than the box is not enlarged", 800, 600, 1024, 1024, 85, {800, 600}},
        {"a width bound only", 4000, 3000, 1000, std::nullopt, std::nullopt, {1000, 750}},
        {"a height bound only", 4000, 3000, std::nullopt, 300, std::nullopt, {400, 300}},
        {"a quality only", 640, 480, std::nullopt, std::nullopt, 50, {640, 480}},
    };
    const QString temporary = QDir(appTemporaryFolder()).filePath(QStringLiteral("image_picker"));
    ImagePicker picker(source);
    QStringList written;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reuses the name photo.png, so the distinct output paths checked below cannot
        // come from the source's name.
        source->next = writeFile(QStringLiteral("photo.png"), encoded(c.width, c.height, "PNG"));
        const std::optional<PickedFile> picked =
            runTask(picker.pickImage(ImageSource::gallery, c.maxWidth, c.maxHeight, c.quality));
        ASSERT_TRUE(picked.has_value());
        EXPECT_EQ(QFileInfo(picked->path).absolutePath(), QFileInfo(temporary).absoluteFilePath());
        // The name shown to the user keeps its base and takes the new extension, while the path
        // has a file name of its own.
        EXPECT_EQ(picked->name, QStringLiteral("photo.jpg"));
        EXPECT_TRUE(picked->path.endsWith(QStringLiteral(".jpg")));
        EXPECT_FALSE(written.contains(picked->path)) << "every pick its own name";
        written << picked->path;
        QImageReader reader(picked->path);
        EXPECT_EQ(reader.format(), QByteArray("jpeg"));
        // Read from the stored file, so it proves what was written and not only what the picker
        // reports.
        EXPECT_EQ(reader.size(), c.expected);
        EXPECT_EQ(picked->length, QFileInfo(picked->path).size());
    }
    // One request a case: scaling and encoding do not ask the source again.
    EXPECT_EQ(source->asked.size(), std::size(cases));
    for (const QString& path : written)
        QFile::remove(path);
}

TEST_F(ImagePickerTest, TheQualityDecidesTheEncoding)
{
    ImagePicker picker(source);
    source->next = writeFile(QStringLiteral("photo.png"), encoded(800, 600, "PNG"));
    // Both picks get the same 800 x 600 file, which fits the box and is not scaled, so the quality
    // alone can make the sizes differ.
    const std::optional<PickedFile> rough = runTask(picker.pickImage(ImageSource::camera, 1024, 1024, 10));
    const std::optional<PickedFile> fine = runTask(picker.pickImage(ImageSource::camera, 1024, 1024, 95));
    ASSERT_TRUE(rough && fine);
    EXPECT_LT(rough->length * 2, fine->length);
    EXPECT_EQ(source->asked, (QList<ImageSource>{ImageSource::camera, ImageSource::camera}));
    QFile::remove(rough->path);
    QFile::remove(fine->path);
}

TEST_F(ImagePickerTest, WithoutLimitsTheFileIsUnchangedACancelIsNoneAndAMissingFileFails)
{
    // The registered source serves a picker made without one.
    setImageSourcePicker(source);
    ImagePicker picker;
    // Encoding this again would change its bytes, so the comparison below would show even a pass
    // that keeps the size.
    const QByteArray original = encoded(4000, 3000, "JPEG", 97);
    const PickedFile file = writeFile(QStringLiteral("big.jpg"), original);
    source->next = file;
    const std::optional<PickedFile> picked = runTask(picker.pickImage(ImageSource::gallery));
    ASSERT_TRUE(picked.has_value());
    // The source's own path, not a copy in the temporary folder.
    EXPECT_EQ(picked->path, file.path);
    EXPECT_EQ(picked->name, QStringLiteral("big.jpg"));
    QFile stored(file.path);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), original);

    source->next.reset();
    EXPECT_FALSE(runTask(picker.pickImage(ImageSource::camera, 1024, 1024, 85)).has_value());

    // Bytes that do not decode come back as they were.
    const PickedFile text = writeFile(QStringLiteral("notes.jpg"), QByteArray("not an image"));
    source->next = text;
    const std::optional<PickedFile> undecoded = runTask(picker.pickImage(ImageSource::gallery, 1024, 1024, 85));
    ASSERT_TRUE(undecoded.has_value());
    EXPECT_EQ(undecoded->path, text.path);

    // The length claims ten bytes but there is no such file. Unlike bytes that do not decode, this
    // is an error, which the task passes on through runTask.
    source->next = PickedFile{QStringLiteral("gone.jpg"), folder.filePath(QStringLiteral("gone.jpg")), 10};
    EXPECT_ANY_THROW(runTask(picker.pickImage(ImageSource::gallery, 1024, 1024, 85)));

    // The picker was made while a source was registered, so an empty answer here shows that it
    // looks the source up at each pick and does not keep the first one.
    setImageSourcePicker(nullptr);
    EXPECT_FALSE(runTask(picker.pickImage(ImageSource::gallery)).has_value()) << "no source, no image";
}

TEST_F(ImagePickerTest, AReEncodedPickRemovesOnlyTheDayOldFilesOfEarlierRuns)
{
    const QString temporary = QDir(appTemporaryFolder()).filePath(QStringLiteral("image_picker"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    ImagePicker picker(source);
    source->next = writeFile(QStringLiteral("first.png"), encoded(64, 48, "PNG"));
    // Made before the stale files exist, so the removal checked below can only happen after this
    // pick, and this file must survive it.
    const std::optional<PickedFile> earlier = runTask(picker.pickImage(ImageSource::gallery, 32, 32, 85));
    ASSERT_TRUE(earlier.has_value());
    // One moment for all cases. Two days back is past the limit of a day; 3600 seconds, one hour,
    // is well within it.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const struct {
        const char* name;
        QDateTime written;
        bool removed;
    } cases[] = {
        {"stale_earlier_run.jpg", now.addDays(-2), true},
        // Perhaps another copy of the app's, still reading it.
        {"stale_recent_run.jpg", now.addSecs(-3600), false},
        {"stale_written_now.jpg", now, false},
    };
    for (const auto& c : cases) {
        QFile file(QDir(temporary).filePath(QString::fromLatin1(c.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("jpeg");
        // Bytes still in the buffer would be written at close and set the modification time to the
        // present, which would make the two-day-old file look new.
        ASSERT_TRUE(file.flush()) << "written before its time is set";
        ASSERT_TRUE(file.setFileTime(c.written, QFileDevice::FileModificationTime));
    }
    source->next = writeFile(QStringLiteral("second.png"), encoded(64, 48, "PNG"));
    const std::optional<PickedFile> later = runTask(picker.pickImage(ImageSource::gallery, 32, 32, 85));
    ASSERT_TRUE(later.has_value());
    EXPECT_TRUE(QFileInfo::exists(later->path));
    EXPECT_TRUE(QFileInfo::exists(earlier->path)) << "an earlier pick of this run may still be read";
    // Removes whatever is left as it checks, since the folder is shared with later tests; removing
    // a file that is already gone does no harm.
    for (const auto& c : cases) {
        const QString path = QDir(temporary).filePath(QString::fromLatin1(c.name));
        EXPECT_EQ(QFileInfo::exists(path), !c.removed) << c.name;
        QFile::remove(path);
    }
    QFile::remove(earlier->path);
    QFile::remove(later->path);
}

}  // namespace
}  // namespace quillo
