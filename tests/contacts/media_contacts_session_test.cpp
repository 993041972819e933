// The places of the media and contacts subsystems in the wiring and in the
// sign-out roster: the wiring registers the file transfer service, the
// attachment uploader, the remark store and the friends repository over it;
// the roster forgets the signed download addresses after the socket and
// clears the remarks last; and sign-out removes the account's remarks while
// the secure store still tells whose they are.
#include "lib/app/router_redirect.h"
#include "lib/app/session_flags.h"
#include "lib/app/startup/dependencies.h"
#include "lib/app/startup/session_reset.h"
#include "lib/base/app_preferences.h"
#include "lib/chat/chat_detail_view_model.h"
#include "lib/chat/group_chat_view_model.h"
#include "lib/contacts/contacts_view_model.h"
#include "lib/contacts/friend_remark_store.h"
#include "lib/contacts/friend_requests_view_model.h"
#include "lib/media/attachment_download_service.h"
#include "lib/media/attachment_upload.h"
#include "lib/media/message_attachment_uploader.h"
#include "lib/media/upload_service.h"
#include "lib/media/video_playback_coordinator.h"
#include "lib/media/video_thumbnail_cache.h"
#include "lib/media/voice_playback_controller.h"
#include "lib/media/voice_played_marks.h"
#include "lib/session/sign_out.h"
#include "lib/settings/account_repository.h"
#include "lib/transport/repositories/contact_repositories.h"
#include "lib/transport/socket/socket_service.h"
#include "lib/transport/stores/secure_store.h"
#include "tests/app/startup/recording_shell_hooks.h"
#include "tests/app/startup/wired_app_fixture.h"

#include <QSignalSpy>

namespace quillo {
namespace {

using testing::runTask;

// The .example ending is reserved for documentation and tests, so the name belongs to no real
// host.
const QString kDirectory = QStringLiteral("https://directory.test.example");

// One list for all recording services, so the order of calls across different services can be
// compared in a single check. The services hold plain pointers to it, and the test fixture owns
// it.
struct Journal {
    QStringList entries;
};

// Both overrides only write an entry and do not call the base class, so the null dependencies
// passed to its constructor are not touched by them.
class RecordingSocket : public SocketService {
public:
    explicit RecordingSocket(Journal* journal) : SocketService(nullptr, nullptr, nullptr), journal_(journal) {}
    void clearAppState() override { journal_->entries << QStringLiteral("SocketService.clearAppState"); }
    void reset() override { journal_->entries << QStringLiteral("SocketService.reset"); }

private:
    Journal* journal_;
};

class RecordingUploads : public UploadService {
public:
    explicit RecordingUploads(Journal* journal) : UploadService(nullptr, nullptr), journal_(journal) {}
    // Writes the entry and then still runs the real clearing, unlike the socket and remark
    // doubles, which replace the behaviour altogether.
    void clearSignedUrls() override
    {
        journal_->entries << QStringLiteral("UploadService.clearSignedUrls");
        UploadService::clearSignedUrls();
    }

private:
    Journal* journal_;
};

// Account lookup for a store that belongs to nobody. The co_return makes it a coroutine, which is
// the form FriendRemarkStore expects for its second argument.
QCoro::Task<std::optional<QString>> noAccount()
{
    co_return std::nullopt;
}

class RecordingRemarks : public FriendRemarkStore {
public:
    explicit RecordingRemarks(Journal* journal) : FriendRemarkStore(nullptr, &noAccount), journal_(journal) {}
    // The real clearing is left out, because this store was built with a null first argument. The
    // co_return turns the body into a coroutine, and since QCoro starts one at the call, the entry
    // is written at that moment.
    QCoro::Task<void> clear() override
    {
        journal_->entries << QStringLiteral("FriendRemarkStore.clear");
        co_return;
    }

private:
    Journal* journal_;
};

class MediaContactsSessionTest : public testing::WiredAppTest {
protected:
    void SetUp() override
    {
        WiredAppTest::SetUp();
        // The hooks are a plain pointer to a member of this fixture. TearDown takes them back
        // before the base class is torn down and before the router dies.
        setRouterHooks(&router);
    }
    void TearDown() override
    {
        setRouterHooks(nullptr);
        WiredAppTest::TearDown();
    }

    testing::RecordingRouter router;
    Journal journal;
};

TEST_F(MediaContactsSessionTest, TheWiringRegistersTheTransferServiceAndTheRemarkStore)
{
    wire(testing::testWiringOptions(kDirectory));
    auto& locator = ServiceLocator::instance();
    // Fatal assertions, so that a missing registration ends the test here and not inside one of
    // the get() calls below.
    ASSERT_TRUE(locator.isRegistered<UploadService>());
    ASSERT_TRUE(locator.isRegistered<MessageAttachmentUploader>());
    ASSERT_TRUE(locator.isRegistered<FriendRemarkStore>());
    ASSERT_TRUE(locator.isRegistered<FriendsRepository>());
    EXPECT_EQ(locator.get<UploadService>(), locator.get<UploadService>()) << "one service for the process";
    EXPECT_EQ(locator.get<FriendRemarkStore>(), locator.get<FriendRemarkStore>());
    // The result is dropped: the call only has to show that the repository can be built from what
    // the wiring registered.
    locator.get<FriendsRepository>();
    EXPECT_EQ(locator.get<AccountRepository>(), locator.get<AccountRepository>());
    // The view models of the contacts screens: a new one for every screen.
    const auto contacts = locator.get<ContactsViewModel>();
    // The first view model is still held while the second is made. Otherwise its memory could be
    // reused, and two different objects could have the same address.
    EXPECT_NE(contacts, locator.get<ContactsViewModel>());
    const auto requests = locator.get<FriendRequestsViewModel>();
    EXPECT_NE(requests, locator.get<FriendRequestsViewModel>());
    contacts->dispose();
    requests->dispose();
}

TEST_F(MediaContactsSessionTest, TheChatsAndTheirMediaServicesAreWiredAndTheMediaPlacesResetAtSignOut)
{
    wire(testing::testWiringOptions(kDirectory));
    auto& locator = ServiceLocator::instance();
    const auto uploads = locator.get<AttachmentUpload>();
    // The interface and the concrete type must lead to one object, or jobs started through one
    // would be invisible through the other. The cast comes first because a base part may lie at a
    // different address than the whole object.
    EXPECT_EQ(static_cast<AttachmentUploadJobs*>(uploads.get()), locator.get<AttachmentUploadJobs>().get());
    const auto marks = locator.get<VoicePlayedMarks>();
    EXPECT_EQ(static_cast<VoicePlayedMarkLoader*>(marks.get()), locator.get<VoicePlayedMarkLoader>().get());
    EXPECT_EQ(locator.get<FriendRemarkSource>().get(),
              static_cast<FriendRemarkSource*>(locator.get<FriendRemarkStore>().get()));
    EXPECT_NE(locator.get<ChatDetailViewModel>(), locator.get<ChatDetailViewModel>()) << "one per screen";
    GroupConversation::Fields group;
    group.id = QStringLiteral("g-1");
    // This registration takes an argument: the group is handed through the locator to the new view
    // model, which must report the group's id as its conversation.
    EXPECT_EQ(locator.get<GroupChatViewModel>(GroupConversation(group))->conversationId(), QStringLiteral("g-1"));

    const auto preferences = locator.get<AppPreferences>();
    // The key ends in the account id, and load() below is given the same "u-1". That is how m-1
    // gets from the stored list into memory as played.
    const QString key = QStringLiteral("chat.voice.played.u-1");
    runTask(preferences->setStringList(key, {QStringLiteral("m-1")}));
    runTask(marks->load(QStringLiteral("u-1")));
    ASSERT_TRUE(marks->isPlayed(QStringLiteral("m-1")));
    // Generations are read before the reset and compared with plus one afterwards, so both a
    // skipped reset and a doubled one would show.
    const quint64 thumbnails = locator.get<VideoThumbnailCache>()->generation();
    const auto voice = locator.get<VoicePlaybackController>();
    EXPECT_EQ(voice, locator.get<VoicePlaybackController>()) << "one voice player for the process";
    EXPECT_EQ(locator.get<VideoPlaybackCoordinator>(), locator.get<VideoPlaybackCoordinator>());
    const quint64 voiceGeneration = voice->generation();
    // Attached just before the reset, so changes from building the services are not counted.
    QSignalSpy jobs(uploads.get(), &AttachmentUploadJobs::jobsChanged);
    const auto downloads = locator.get<AttachmentDownloadService>();
    EXPECT_EQ(downloads, locator.get<AttachmentDownloadService>()) << "one service for the process";
    ChatMessage::Fields file;
    file.setAttachmentId(QStringLiteral("f-1"));
    // The state is set by hand, so no transfer has to run. The check that follows makes sure that
    // idle after the reset is a real change and not the starting value.
    downloads->setState(QStringLiteral("f-1"), AttachmentDownloadState::downloaded(3, QStringLiteral("/saved")));
    ASSERT_EQ(downloads->stateOf(ChatMessage(file)).status, AttachmentDownloadStatus::downloaded);

    runTask(resetSubsystemSessions());
    // The lookup goes by attachment id, so a newly built message with f-1 finds the same entry.
    // Once the states are cleared, an unknown id reads as idle.
    EXPECT_EQ(downloads->stateOf(ChatMessage(file)).status, AttachmentDownloadStatus::idle)
        << "the download states are forgotten";
    EXPECT_EQ(jobs.count(), 1) << "the upload jobs are forgotten";
    EXPECT_EQ(locator.get<VideoThumbnailCache>()->generation(), thumbnails + 1);
    EXPECT_EQ(voice->generation(), voiceGeneration + 1) << "voice playback is stopped";
    // The mark has to vanish twice, from memory here and from the stored preferences below. If
    // only memory were cleared, the next load for this account would bring m-1 back.
    EXPECT_FALSE(marks->isPlayed(QStringLiteral("m-1")));
    EXPECT_FALSE(preferences->getStringList(key)) << "the account's played marks are removed";
    // The reset must not log a single line under its own prefix. If it does, the whole log is
    // printed with the failure.
    EXPECT_TRUE(logs.startingWith(QStringLiteral("[SessionReset] ")).isEmpty())
        << logs.lines().join('\n').toStdString();
}

TEST_F(MediaContactsSessionTest, TheRosterForgetsTheSignedAddressesAfterTheSocketAndClearsTheRemarksLast)
{
    // wire() is not called here, so the recording doubles stand alone in the locator and the
    // journal holds nothing but their calls.
    auto& locator = ServiceLocator::instance();
    locator.registerSingleton<SocketService>(std::make_shared<RecordingSocket>(&journal));
    locator.registerSingleton<UploadService>(std::make_shared<RecordingUploads>(&journal));
    locator.registerSingleton<FriendRemarkStore>(std::make_shared<RecordingRemarks>(&journal));
    runTask(resetSubsystemSessions());
    // The list is compared as a whole, so a changed order, a missing call and a repeated call all
    // fail. The socket comes first, with its app state cleared before its reset.
    EXPECT_EQ(
        journal.entries,
        (QStringList{QStringLiteral("SocketService.clearAppState"), QStringLiteral("SocketService.reset"),
                     QStringLiteral("UploadService.clearSignedUrls"), QStringLiteral("FriendRemarkStore.clear")}));
    EXPECT_TRUE(logs.startingWith(QStringLiteral("[SessionReset] ")).isEmpty())
        << logs.lines().join('\n').toStdString();

    // Nothing of the two subsystems registered: the roster still runs through.
    locator.reset();
    runTask(resetSubsystemSessions());
    EXPECT_TRUE(logs.startingWith(QStringLiteral("[SessionReset] ")).isEmpty());
}

TEST_F(MediaContactsSessionTest, SignOutRemovesTheAccountsRemarksWhileItsIdIsStillStored)
{
    wire(testing::testWiringOptions(kDirectory));
    store(session_key::kAccessToken, QStringLiteral("token"));
    // The account id is kept in the secure store alone. Sign-out has to read it from there to know
    // which remarks to remove, and it also deletes it in the same run.
    store(session_key::kUserId, QStringLiteral("u1"));
    // Remarks are stored under one key per account. The value is a JSON object that maps a
    // friend's id to the remark, here p1 to "Boss".
    const QString key = FriendRemarkStore::storageKey(QStringLiteral("u1"));
    auto preferences = ServiceLocator::instance().get<AppPreferences>();
    runTask(preferences->setString(key, QStringLiteral(R"({"p1":"Boss"})")));
    auto remarks = ServiceLocator::instance().get<FriendRemarkStore>();
    // Fetching the store must not load it. A loaded store might already know its account, and the
    // order of the sign-out steps would then go untested.
    ASSERT_FALSE(remarks->isLoaded()) << "the store has to read the account at sign-out";

    setSignedIn(true);
    runTask(signOut(), std::chrono::seconds(20));
    // If the secure store were emptied first, the lookup would find no account and this key would
    // stay behind. Its absence, together with the missing user id below, therefore proves the
    // order.
    EXPECT_FALSE(preferences->getString(key)) << "removed before the secure store forgot the account";
    // The local variable hides the fixture's member of the same name, hence this->. The member is
    // the raw storage underneath, where keys carry the app's prefix, so the entry must be gone
    // there as well.
    EXPECT_FALSE(this->preferences->entries.contains(QString::fromLatin1(AppPreferences::kKeyPrefix) + key));
    EXPECT_FALSE(stored(session_key::kUserId));
    EXPECT_FALSE(isSignedIn());
}

}  // namespace
}  // namespace quillo
