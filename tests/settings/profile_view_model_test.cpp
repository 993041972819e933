// The profile view model against the reference server: the load and the
// settings load with their flags and error key (neither ever fails), the
// profile kept across a failed load, the avatar address made absolute, and
// the process-wide broadcast between instances (no request, an instance's
// own event ignored, a disposed instance deaf).
#include "lib/base/detached_task.h"
#include "lib/transport/http/http_client.h"
#include "tests/settings/profile_fixture.h"

#include <QSignalSpy>

namespace quillo {
namespace {

using testing::runTask;
using testing::waitUntil;

// Adds nothing to the profile fixture beyond a suite name. The view models made here are disposed
// by the tests that make them, because the broadcast runs across instances.
class ProfileViewModelTest : public testing::ProfileTest {};

// Holds the first load at the server in order to look at the view model half way, then checks what
// the finished load left behind.
TEST_F(ProfileViewModelTest, ALoadTurnsLoadingOnAndOffAndKeepsTheAbsoluteProfile)
{
    setProfile(QJsonObject{{"displayName", "Ada"}, {"nickname", "ada"}, {"avatarUrl", "/api/files/f1"}});
    const auto vm = newViewModel();
    EXPECT_FALSE(vm->loading());
    EXPECT_FALSE(vm->saving());
    EXPECT_FALSE(vm->uploadingAvatar());
    EXPECT_FALSE(vm->profile());
    EXPECT_FALSE(vm->settings());
    EXPECT_FALSE(vm->errorKey());
    // One entry for each changed signal. The exact list below allows two signals for a whole load,
    // so the profile and the end of loading have to be announced together and not one after the
    // other.
    QList<bool> loadingSeen;
    QObject::connect(vm.get(), &ViewModelBase::changed, vm.get(), [&] { loadingSeen.append(vm->loading()); });

    holdMe();
    // The request goes out on this call and not when the task is awaited: the server holds it
    // before runTask is reached. The task is kept so that it can be run to its end later.
    auto loading = vm->load();
    ASSERT_TRUE(waitHeldMe(1));
    EXPECT_TRUE(vm->loading());
    EXPECT_EQ(releaseMe(), 1);
    runTask(std::move(loading));
    EXPECT_EQ(loadingSeen, (QList<bool>{true, false}));
    ASSERT_TRUE(vm->profile());
    EXPECT_EQ(vm->profile()->displayName, QStringLiteral("Ada"));
    // The server was given a path. The address of the same server is now in front of it, so the
    // picture can be fetched without further knowledge of the base address.
    EXPECT_EQ(vm->profile()->avatarUrl, admin.urlText() + QStringLiteral("/api/files/f1"));
    EXPECT_FALSE(vm->errorKey());
    vm->dispose();
}

// Uses one view model throughout, so each step begins with what the one before left: a good
// profile, a failure on top of it, a recovery, and the same again for the settings.
TEST_F(ProfileViewModelTest, AFailedLoadKeepsTheProfileAndTheNextLoadClearsTheError)
{
    setProfile(QJsonObject{{"displayName", "Ada"}});
    const auto vm = newViewModel();
    runTask(vm->load());
    ASSERT_TRUE(vm->profile());

    failMe(503, 1);
    setProfile(QJsonObject{{"displayName", "Changed meanwhile"}});
    EXPECT_NO_THROW(runTask(vm->load())) << "a load never fails";
    EXPECT_EQ(vm->errorKey(), QStringLiteral("profileLoadError"));
    ASSERT_TRUE(vm->lastError());
    EXPECT_EQ(vm->lastError()->statusCode(), 503);
    EXPECT_EQ(vm->lastError()->code(), QStringLiteral("PROFILE_DOWN"));
    // The server already holds the new name at this point, so the old one shows that the failed
    // load wrote nothing.
    EXPECT_EQ(vm->profile()->displayName, QStringLiteral("Ada")) << "the profile held before stays";
    EXPECT_FALSE(vm->loading());

    // The failure was set for one request, so this load reaches the real answer. It has to clear
    // the key and the stored error as well as replace the profile.
    runTask(vm->load());
    EXPECT_FALSE(vm->errorKey());
    EXPECT_FALSE(vm->lastError());
    EXPECT_EQ(vm->profile()->displayName, QStringLiteral("Changed meanwhile"));

    // A settings load runs by the same rules under the same key.
    runTask(vm->loadSettings());
    ASSERT_TRUE(vm->settings());
    // Nothing has been changed for this account, and the server's settings equal a default-made
    // object.
    EXPECT_TRUE(*vm->settings() == UserSettings{});
    admin.respond(scope, "GET", QStringLiteral("/api/me/settings"), 500,
                  QJsonObject{{"code", "SETTINGS_DOWN"}, {"message", "Try later"}});
    EXPECT_NO_THROW(runTask(vm->loadSettings()));
    EXPECT_EQ(vm->errorKey(), QStringLiteral("profileLoadError"));
    EXPECT_EQ(vm->lastError()->code(), QStringLiteral("SETTINGS_DOWN"));
    EXPECT_TRUE(vm->settings()) << "the settings held before stay";
    vm->dispose();
}

// The status is 200, but the nickname is a number where text is expected. The key is set as for a
// refused request, while lastError stays empty, so code that shows an error must cope with a key
// that has no server error behind it.
TEST_F(ProfileViewModelTest, AnAnswerThatCannotBeReadIsALoadErrorWithoutAnApiError)
{
    const auto vm = newViewModel();
    admin.respond(scope, "GET", QStringLiteral("/api/me"), 200, QJsonObject{{"id", "u"}, {"nickname", 5}});
    EXPECT_NO_THROW(runTask(vm->load()));
    EXPECT_EQ(vm->errorKey(), QStringLiteral("profileLoadError"));
    EXPECT_FALSE(vm->profile());
    EXPECT_FALSE(vm->lastError()) << "no server call failed";
    vm->dispose();
}

TEST_F(ProfileViewModelTest, TheAvatarBecomesAbsoluteOnlyForAPath)
{
    const auto http = ServiceLocator::instance().get<HttpClient>();
    const QString base = http->baseUrl();
    // The address ends in two slashes on purpose. The first case expects a single slash before
    // "api", so the slashes at the end have to be dropped before the path is joined on.
    http->setBaseUrl(QStringLiteral("https://api.example.test//"));
    struct Case {
        std::optional<QString> avatar;
        std::optional<QString> expected;
    };
    // A leading slash is what marks a path. "avatars/a.png" has none and stays as it is, like the
    // full addresses and the data and blob ones; an empty text and no avatar at all also stay two
    // different things.
    const Case cases[] = {
        {QStringLiteral("/api/files/x"), QStringLiteral("https://api.example.test/api/files/x")},
        {QStringLiteral("http://cdn.test/a.png"), QStringLiteral("http://cdn.test/a.png")},
        {QStringLiteral("https://cdn.test/a.png"), QStringLiteral("https://cdn.test/a.png")},
        {QStringLiteral("data:image/png;base64,AA=="), QStringLiteral("data:image/png;base64,AA==")},
        {QStringLiteral("blob:https://x/1"), QStringLiteral("blob:https://x/1")},
        {QStringLiteral("avatars/a.png"), QStringLiteral("avatars/a.png")},
        {QString(), QString()},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        MyProfile profile;
        profile.id = QStringLiteral("u1");
        profile.nickname = QStringLiteral("neo");
        profile.avatarUrl = c.avatar;
        const MyProfile resolved = withAbsoluteAvatarUrl(profile);
        EXPECT_EQ(resolved.avatarUrl, c.expected) << c.avatar.value_or(QStringLiteral("(none)")).toStdString();
        EXPECT_EQ(resolved.nickname, profile.nickname) << "only the avatar changes";
    }
    // The client is shared with everything else that uses the locator, so its address is put back.
    // The checks in the loop do not stop the test, so this line is reached even after a mismatch.
    http->setBaseUrl(base);
}

// The order of loads sets the scene: two instances read "Before", one of them is disposed, the
// server's profile changes, and a third reads the new one and publishes it.
TEST_F(ProfileViewModelTest, APublishedProfileReachesTheOtherInstancesWithoutARequest)
{
    setProfile(QJsonObject{{"displayName", "Before"}});
    const auto a = newViewModel();
    const auto b = newViewModel();
    const auto gone = newViewModel();
    ASSERT_NE(a.get(), b.get()) << "a factory: one instance per screen";
    runTask(a->load());
    runTask(gone->load());
    gone->dispose();
    setProfile(QJsonObject{{"displayName", "Saved elsewhere"}});
    runTask(b->load());
    // Taken after the last load, so an equal count later means that the broadcast fetched nothing.
    const int requests = requestsTo(QStringLiteral("/api/me"));

    QSignalSpy aChanged(a.get(), &ViewModelBase::changed);
    QSignalSpy bChanged(b.get(), &ViewModelBase::changed);
    b->publishProfileUpdate();
    // Checked straight after the call with no events run between, so listeners are told within
    // publishProfileUpdate itself.
    ASSERT_EQ(aChanged.count(), 1);
    EXPECT_EQ(a->profile()->displayName, QStringLiteral("Saved elsewhere"));
    EXPECT_EQ(bChanged.count(), 0) << "an instance ignores its own event";
    EXPECT_EQ(gone->profile()->displayName, QStringLiteral("Before")) << "a disposed instance hears nothing";
    EXPECT_EQ(requestsTo(QStringLiteral("/api/me")), requests) << "no request";

    // The listener takes the profile only: flags and errors stay as they are.
    failMe(500, 1);
    runTask(a->load());
    ASSERT_TRUE(a->errorKey());
    // The same profile is sent again while the other instance holds a failed load. Taking the
    // profile must not make that failure look solved.
    b->publishProfileUpdate();
    EXPECT_EQ(a->errorKey(), QStringLiteral("profileLoadError"));

    const auto empty = newViewModel();
    QSignalSpy stillA(a.get(), &ViewModelBase::changed);
    empty->publishProfileUpdate();
    EXPECT_EQ(stillA.count(), 0) << "without a profile nothing is published";
    for (const auto& vm : {a, b, empty})
        vm->dispose();
}

// Two loads overlap and finish in the reverse order: the one started first is held and ends last.
TEST_F(ProfileViewModelTest, ALoadWhileAnotherRunsIsNotRefused)
{
    setProfile(QJsonObject{{"displayName", "First"}});
    const auto vm = newViewModel();
    holdMe();
    auto first = vm->load();
    ASSERT_TRUE(waitHeldMe(1));
    setProfile(QJsonObject{{"displayName", "Second"}});
    // The hold was used up by the first request, so this one is answered at once and ends while
    // the other still waits.
    runTask(vm->load());
    EXPECT_EQ(vm->profile()->displayName, QStringLiteral("Second"));
    releaseMe();
    // The earlier load ends only now, after the newer profile is in place, and must not bring
    // "First" back. The loading flag has to be off once both are done.
    runTask(std::move(first));
    EXPECT_EQ(vm->profile()->displayName, QStringLiteral("Second"));
    EXPECT_EQ(requestsTo(QStringLiteral("/api/me")), 2) << "both requests ran";
    EXPECT_FALSE(vm->loading());
    vm->dispose();
}

// The same patch is sent twice, first refused and then accepted, so the difference in the outcome
// comes from the server's answer alone.
TEST_F(ProfileViewModelTest, ASettingsUpdateClearsTheErrorAndARefusedOneRestoresTheSettingsItHeld)
{
    auto vm = newViewModel();
    runTask(vm->loadSettings());
    ASSERT_TRUE(vm->settings());
    const UserSettings before = *vm->settings();

    // A refused update: the settings held before, the update's key and error.
    admin.respond(scope, "PATCH", QStringLiteral("/api/me/settings"), 400,
                  QJsonObject{{"code", "SETTINGS_LOCKED"}, {"message", "Locked"}});
    UserSettingsPatch patch;
    // The patch names the privacy group and leaves the rest out; the notifications compared at the
    // end show that the missing group is not reset.
    patch.privacy = PrivacySettings{}.copyWith(PrivacySettingsChanges{.showReadReceipts = false});
    QList<bool> savingSeen;
    QObject::connect(vm.get(), &ViewModelBase::changed, vm.get(), [&] { savingSeen << vm->saving(); });
    // Starts as true, so the false checked below can only have come from the update.
    bool saved = true;
    EXPECT_NO_THROW(saved = runTask(vm->updateSettings(patch)));
    EXPECT_FALSE(saved);
    EXPECT_EQ(savingSeen, (QList<bool>{true, false}));
    EXPECT_EQ(vm->errorKey(), QStringLiteral("settingsUpdateError"));
    EXPECT_EQ(vm->lastError()->code(), QStringLiteral("SETTINGS_LOCKED"));
    EXPECT_TRUE(*vm->settings() == before);

    // An accepted one (the refusal answered once): the answer becomes the
    // settings, the error is gone.
    EXPECT_TRUE(runTask(vm->updateSettings(patch)));
    EXPECT_FALSE(vm->errorKey());
    EXPECT_FALSE(vm->lastError());
    EXPECT_FALSE(vm->saving());
    // The value comes from the accepted answer. The refused attempt before it had put the old
    // settings back.
    EXPECT_FALSE(vm->settings()->privacy.showReadReceipts);
    EXPECT_TRUE(vm->settings()->notifications == before.notifications) << "the other groups as the server keeps them";
    vm->dispose();
}

// The error key and the stored error are handled apart here: a password change clears the stored
// error when accepted, but leaves a key set by something else alone, and writes its own key only
// when it is refused.
TEST_F(ProfileViewModelTest, APasswordChangeKeepsAnEarlierErrorKeyWhileItRunsAndSetsItsOwnOnAFailure)
{
    auto vm = newViewModel();
    admin.respond(scope, "GET", QStringLiteral("/api/me"), 500, QJsonObject{{"code", "PROFILE_DOWN"}});
    runTask(vm->load());
    ASSERT_EQ(vm->errorKey(), QStringLiteral("profileLoadError"));

    // Accepted: saving on and off, the earlier key untouched, its error cleared.
    QList<std::optional<QString>> keysSeen;
    QList<bool> savingSeen;
    // Key and flag are noted at the same signals, so the two lists line up: the old key was there
    // both while saving was on and after it went off.
    QObject::connect(vm.get(), &ViewModelBase::changed, vm.get(), [&] {
        keysSeen << vm->errorKey();
        savingSeen << vm->saving();
    });
    EXPECT_TRUE(runTask(vm->changePassword(QStringLiteral("any"), QStringLiteral("abcdefg1"))));
    EXPECT_EQ(savingSeen, (QList<bool>{true, false}));
    EXPECT_EQ(keysSeen,
              (QList<std::optional<QString>>{QStringLiteral("profileLoadError"), QStringLiteral("profileLoadError")}));
    EXPECT_FALSE(vm->lastError());

    // Refused: its own key and the server's error.
    admin.respond(scope, "PUT", QStringLiteral("/api/me/password"), 400,
                  QJsonObject{{"code", "INVALID_PASSWORD"}, {"message", "Current password is incorrect"}});
    EXPECT_FALSE(runTask(vm->changePassword(QStringLiteral("any"), QStringLiteral("abcdefg1"))));
    // Now the key from the failed load is replaced, and the server's message is kept beside it for
    // the page to show.
    EXPECT_EQ(vm->errorKey(), QStringLiteral("passwordChangeError"));
    ASSERT_TRUE(vm->lastError());
    EXPECT_EQ(vm->lastError()->message(), QStringLiteral("Current password is incorrect"));
    EXPECT_FALSE(vm->saving());
    vm->dispose();
}

}  // namespace
}  // namespace quillo
