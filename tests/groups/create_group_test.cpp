// A new group's view model against the reference server: the create body
// (trimmed name, the description only when not blank, no photo key without
// a photo, the members in the chosen order and never the creator, the keys
// in their order), the members' removal and replacement rules, the photo's
// pick and upload (its size and quality limits, the fallback file name, a
// cancelled pick, a failure that keeps the previous photo) and the server's
// refusal of unknown members.
#include "lib/groups/create_group_view_model.h"
#include "lib/media/upload_service.h"
#include "tests/groups/create_group_fixture.h"
#include "tests/groups/group_detail_fixture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QTemporaryDir>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Works the view model without a page: texts, members and photos are set by calls, and results are
// read from its state and from the bodies the server logged. A photo goes from a file in a
// temporary folder through the image picker and the upload service; only the choosing of the file
// is replaced. The upload leaves a file id in the view model, which create then sends. A running
// upload blocks create, and a second run of either is refused, so two tests hold a request back to
// look at the state in between.
constexpr auto kLong = std::chrono::seconds(15);

// Side 0 creates the groups, so Adam and Mia are other people and may be passed as members. The
// fixture keeps each view model until TearDown, beyond the locals of the test body.
class CreateGroupTest : public GroupDetailTest {
protected:
    void SetUp() override
    {
        GroupDetailTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // folder to write into.
        ASSERT_TRUE(folder.isValid());
        uploads = std::make_shared<UploadService>(sides[0].client->api, sides[0].client->http);
    }

    void TearDown() override
    {
        // Disposed while the client they work with is still there, instead of relying on the last
        // reference to go.
        for (const auto& vm : models)
            vm->dispose();
        models.clear();
        GroupDetailTest::TearDown();
    }

    // Adam then Mia, as the contacts page would hand them over.
    QList<UserSummary> chosen() { return {person(adminId, QStringLiteral("Adam")), person(memberId, "Mia")}; }

    std::shared_ptr<CreateGroupViewModel> model(QList<UserSummary> members)
    {
        // The picker wraps the fixture's source, so a test decides through source->next what the
        // next pick returns, for whichever view model asks.
        auto vm = std::make_shared<CreateGroupViewModel>(std::move(members), uploads, sides[0].groups,
                                                         std::make_shared<ImagePicker>(source));
        models.push_back(vm);
        return vm;
    }

    // Writes an actual picture, since the picker has to decode and scale it. An empty fileName
    // leaves the picked name empty while the file on disk is still called unnamed.bin.
    PickedFile writeImage(const QString& fileName, QSize size, const char* format = "PNG")
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(30, 120, 200));
        const QString path = folder.filePath(fileName.isEmpty() ? QStringLiteral("unnamed.bin") : fileName);
        // The format is passed because QImage could not tell it from the .bin suffix.
        EXPECT_TRUE(image.save(path, format));
        PickedFile picked;
        picked.name = fileName;
        picked.path = path;
        picked.length = QFileInfo(path).size();
        return picked;
    }

    // Parsing loses the order of the keys, as QJsonObject sorts them, so a test that checks the
    // order compares bodyText instead. A body that is no JSON object comes out empty.
    QList<QJsonObject> bodiesOf(const QString& method, const QString& path)
    {
        QList<QJsonObject> bodies;
        for (const QJsonObject& entry : requestsOf(method, path))
            bodies << QJsonDocument::fromJson(entry.value("bodyText").toString().toUtf8()).object();
        return bodies;
    }

    QTemporaryDir folder;
    std::shared_ptr<UploadService> uploads;
    std::shared_ptr<WrittenFileSource> source = std::make_shared<WrittenFileSource>();
    std::vector<std::shared_ptr<CreateGroupViewModel>> models;
};

TEST_F(CreateGroupTest, TheBodyCarriesTheTrimmedTextsTheChosenOrderAndNoCreator)
{
    struct Case {
        const char* name;
        const char* typedName;
        const char* typedDescription;
        bool canCreate;
        const char* body;  // %1 Mia, %2 Adam; empty: nothing is sent
    };
    const Case cases[] = {
        {"blank name", "   ", "Hi", false, ""},
        {"empty name", "", "", false, ""},
        {"trimmed name, no description", " Team ", "", true, R"({"name":"Team","memberIds":["%1","%2"]})"},
        {"blank description left out", "Team", "  \t ", true, R"({"name":"Team","memberIds":["%1","%2"]})"},
        {"trimmed description", "Team", " Hi ", true, R"({"name":"Team","memberIds":["%1","%2"],"description":"Hi"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one request log, so each compares with the count at its own start.
        const int before = static_cast<int>(requestsOf("POST", "/api/groups").size());
        // Mia first: the body keeps the members' order, not the id order.
        auto vm = model({person(memberId, "Mia"), person(adminId, "Adam")});
        vm->setName(QString::fromUtf8(c.typedName));
        vm->setDescription(QString::fromUtf8(c.typedDescription));
        EXPECT_EQ(vm->canCreate(), c.canCreate);
        // Called even where canCreate is false, to show that create checks for itself and does not
        // rely on a disabled button.
        const std::optional<GroupConversation> group = runTask(vm->create(), kLong);
        const auto posts = requestsOf("POST", "/api/groups");
        if (!c.canCreate) {
            EXPECT_FALSE(group.has_value());
            EXPECT_EQ(posts.size(), before) << "nothing is sent";
            continue;
        }
        ASSERT_TRUE(group.has_value());
        ASSERT_EQ(posts.size(), before + 1);
        // The raw text is compared, so key order and left-out keys count too. Mia's id fills %1
        // and Adam's %2, the order in which they were given to the view model.
        EXPECT_EQ(posts.last().value("bodyText").toString(), QString::fromUtf8(c.body).arg(memberId, adminId));
        EXPECT_EQ((*group)->name, QStringLiteral("Team"));
        EXPECT_EQ(group->myRole(), GroupRole::Owner) << "the creator owns the group";
        EXPECT_EQ(vm->name(), QString::fromUtf8(c.typedName)) << "the name stays as typed";
        EXPECT_FALSE(vm->isCreating());
    }
}

TEST_F(CreateGroupTest, SettersNotifyOnlyOnAChangeAndCreatingHoldsDone)
{
    auto vm = model(chosen());
    int changes = 0;
    QObject::connect(vm.get(), &ViewModelBase::changed, [&] { ++changes; });
    vm->setName(QStringLiteral("Team"));
    vm->setName(QStringLiteral("Team"));
    vm->setDescription(QString());
    // Only the first of the three calls changes anything: the second repeats the name and the
    // third clears a description that was already empty.
    EXPECT_EQ(changes, 1);

    hold("POST", "/api/groups", 400);
    // The task starts running on the call itself, so the flags can be read at once. It is kept and
    // run to its end further down, after the second attempt.
    auto creating = vm->create();
    EXPECT_TRUE(vm->isCreating());
    EXPECT_FALSE(vm->canCreate()) << "Done stays off while the request runs";
    const std::optional<GroupConversation> second = runTask(vm->create(), kLong);
    EXPECT_FALSE(second.has_value()) << "a second create while one runs sends nothing";
    const std::optional<GroupConversation> group = runTask(std::move(creating), kLong);
    ASSERT_TRUE(group.has_value());
    EXPECT_EQ(requestsOf("POST", "/api/groups").size(), 1);
    // The lambda refers to a local counter, while the view model lives on until TearDown. The
    // connection has to be cut before the counter goes.
    QObject::disconnect(vm.get(), &ViewModelBase::changed, nullptr, nullptr);
}

TEST_F(CreateGroupTest, AnUnknownMemberIsRefusedWithTheServersMessageAndNothingChanges)
{
    // One known person and one unknown: the server refuses the whole group and names only the
    // unknown id.
    auto vm = model({person(adminId, "Adam"), person(QStringLiteral("ghost-1"), "Ghost")});
    vm->setName(QStringLiteral("Team"));
    const std::optional<GroupConversation> group = runTask(vm->create(), kLong);
    EXPECT_FALSE(group.has_value());
    ASSERT_TRUE(vm->lastError().has_value());
    EXPECT_EQ(vm->lastError()->statusCode(), 400);
    EXPECT_EQ(vm->lastError()->message(), QStringLiteral("Unknown members: ghost-1"));
    EXPECT_FALSE(vm->isCreating());
    EXPECT_TRUE(vm->canCreate()) << "Done may be pressed again";
    EXPECT_EQ(vm->name(), QStringLiteral("Team"));
    EXPECT_EQ(vm->members().size(), 2);
}

TEST_F(CreateGroupTest, RemovingStopsAtOneMemberAndAnotherOrderOfTheSamePeopleChangesNothing)
{
    auto vm = model(chosen());
    int changes = 0;
    QObject::connect(vm.get(), &ViewModelBase::changed, [&] { ++changes; });
    vm->removeMember(QStringLiteral("stranger"));
    EXPECT_EQ(idsOf(vm->members()), (QStringList{adminId, memberId})) << "no member: nothing";
    vm->replaceMembers({person(memberId, "Mia"), person(adminId, "Adam")});
    EXPECT_EQ(idsOf(vm->members()), (QStringList{adminId, memberId})) << "the same set keeps the order";
    // Neither the unknown id nor the new order sends a notification.
    EXPECT_EQ(changes, 0);

    vm->removeMember(memberId);
    EXPECT_EQ(idsOf(vm->members()), QStringList{adminId});
    vm->removeMember(adminId);
    EXPECT_EQ(idsOf(vm->members()), QStringList{adminId}) << "the last member stays";
    // Two removals but one change, as refusing to drop the last member is silent.
    EXPECT_EQ(changes, 1);

    // The same call as above, but the current set is now Adam alone, so this one is different and
    // is taken over whole, Mia first.
    vm->replaceMembers({person(memberId, "Mia"), person(adminId, "Adam")});
    EXPECT_EQ(idsOf(vm->members()), (QStringList{memberId, adminId})) << "a new set comes in its own order";
    EXPECT_EQ(changes, 2);
    QObject::disconnect(vm.get(), &ViewModelBase::changed, nullptr, nullptr);
}

TEST_F(CreateGroupTest, APickedPhotoIsScaledUploadedAsAnAvatarAndSentWithTheGroup)
{
    auto vm = model(chosen());
    // The longer side is twice the limit of 1024, so both sides are halved and the shape is kept.
    source->next = writeImage(QStringLiteral("beach.png"), QSize(2048, 1024));
    // The result has three values: true for an uploaded photo, false for a failed or refused
    // attempt, and empty when the user cancelled.
    const std::optional<bool> uploaded = runTask(vm->pickAndUploadAvatar(ImageSource::camera), kLong);
    ASSERT_EQ(uploaded, std::optional<bool>(true));
    EXPECT_EQ(source->asked, QList<ImageSource>{ImageSource::camera});
    ASSERT_TRUE(vm->avatarFileId().has_value());
    ASSERT_TRUE(vm->avatarLocalPath().has_value());
    // Read back from the local path, which has to point to the scaled copy and not to the 2048 px
    // file written above.
    const QImage scaled(*vm->avatarLocalPath());
    EXPECT_EQ(scaled.size(), QSize(1024, 512)) << "at most 1024 px a side";
    const auto files = bodiesOf("POST", "/api/files");
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].value("purpose").toString(), QStringLiteral("AVATAR"));
    // A PNG went in and a JPEG goes up, so the file name has to change its suffix along with the
    // content type.
    EXPECT_EQ(files[0].value("contentType").toString(), QStringLiteral("image/jpeg"));
    EXPECT_TRUE(files[0].value("fileName").toString().endsWith(QStringLiteral(".jpg")));

    vm->setName(QStringLiteral("Beach"));
    const std::optional<GroupConversation> group = runTask(vm->create(), kLong);
    ASSERT_TRUE(group.has_value());
    const auto posts = requestsOf("POST", "/api/groups");
    ASSERT_EQ(posts.size(), 1);
    // The id is the one the upload left in the view model, and its key comes after the members. No
    // description was set, so there is no key for it.
    EXPECT_EQ(posts[0].value("bodyText").toString(),
              QStringLiteral(R"({"name":"Beach","memberIds":["%1","%2"],"avatarFileId":"%3"})")
                  .arg(adminId, memberId, *vm->avatarFileId()));
    EXPECT_TRUE((*group)->avatarUrl.contains(*vm->avatarFileId()));
}

TEST_F(CreateGroupTest, ACancelledOrFailedPickKeepsThePreviousPhotoAndAnUnnamedFileGetsTheGroupName)
{
    auto vm = model(chosen());
    // A picture without a name (as some sources give it) keeps no name
    // through the re-encoding; the upload names it for the group.
    PickedFile unnamed = writeImage(QString(), QSize(80, 60));
    source->next = unnamed;
    ASSERT_EQ(runTask(vm->pickAndUploadAvatar(ImageSource::gallery), kLong), std::optional<bool>(true));
    const auto files = bodiesOf("POST", "/api/files");
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].value("fileName").toString(), QStringLiteral("group_avatar.jpg"));
    EXPECT_EQ(files[0].value("contentType").toString(), QStringLiteral("image/jpeg"));
    // Copies of the first photo's id and path, which each case below is compared with.
    const std::optional<QString> firstId = vm->avatarFileId();
    const std::optional<QString> firstPath = vm->avatarLocalPath();
    ASSERT_TRUE(firstId.has_value());

    struct Case {
        const char* name;
        bool cancel;
        bool serverRefuses;
        std::optional<bool> result;
        bool apiError;
    };
    // The cases run on one view model, so each of them also starts from the photo that the case
    // before had to leave alone.
    const Case cases[] = {
        {"cancelled", true, false, std::nullopt, false},
        {"unreadable file", false, false, false, false},
        {"upload refused", false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.cancel) {
            source->next.reset();
        } else {
            // Nothing is ever written at this path. The source hands it over all the same, so the
            // failure comes when the file is read.
            PickedFile missing;
            missing.name = QStringLiteral("gone.png");
            missing.path = folder.filePath(QStringLiteral("gone.png"));
            source->next = c.serverRefuses ? writeImage(QStringLiteral("ok.png"), QSize(40, 40)) : missing;
        }
        if (c.serverRefuses)
            admin.respond(scope, "POST", "/api/files", 500,
                          QJsonObject{{"code", "STORAGE_FULL"}, {"message", "Storage is full"}});
        const std::optional<bool> result = runTask(vm->pickAndUploadAvatar(ImageSource::gallery), kLong);
        EXPECT_EQ(result, c.result);
        // Only a refusal by the server leaves an error here. An unreadable file gives false with
        // lastError empty, even though the pick failed.
        EXPECT_EQ(vm->lastError().has_value(), c.apiError);
        if (c.apiError) {
            EXPECT_EQ(vm->lastError()->message(), QStringLiteral("Storage is full"));
        }
        EXPECT_FALSE(vm->isUploadingAvatar());
        EXPECT_EQ(vm->avatarFileId(), firstId) << "the previous photo stays";
        EXPECT_EQ(vm->avatarLocalPath(), firstPath);
    }
}

TEST_F(CreateGroupTest, WhileAPhotoUploadsDoneIsOffAndASecondPickIsRefused)
{
    auto vm = model(chosen());
    vm->setName(QStringLiteral("Team"));
    source->next = writeImage(QStringLiteral("a.png"), QSize(64, 64));
    // Keeps the upload running long enough for the checks below to fall inside it.
    hold("POST", "/api/files", 400);
    auto first = vm->pickAndUploadAvatar(ImageSource::gallery);
    // The flag may rise only after the picking step, so it is waited for and not read at once.
    ASSERT_TRUE(waitUntil([&] { return vm->isUploadingAvatar(); }, kLong));
    EXPECT_FALSE(vm->canCreate());
    // False and not empty, which would mean that the user had cancelled.
    EXPECT_EQ(runTask(vm->pickAndUploadAvatar(ImageSource::gallery), kLong), std::optional<bool>(false));
    EXPECT_EQ(runTask(vm->create(), kLong), std::nullopt) << "no create while the photo uploads";
    EXPECT_EQ(runTask(std::move(first), kLong), std::optional<bool>(true));
    EXPECT_TRUE(vm->canCreate());
    // The second attempt was refused before the source was asked for a file.
    EXPECT_EQ(source->asked.size(), 1);
    // The create refused during the upload is not sent later either, once the upload has ended.
    EXPECT_TRUE(requestsOf("POST", "/api/groups").isEmpty());
}

}  // namespace
