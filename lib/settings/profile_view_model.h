#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/transport/api/account_records.h"
#include "lib/transport/api/auth_records.h"
#include "lib/transport/http/api_error.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class AccountRepository;
class ProfileViewModel;
class UploadService;

// What the process-wide profile broadcast carries: the new profile and the
// instance that published it.
struct ProfileUpdatedEvent {
    MyProfile profile;
    const ProfileViewModel* source = nullptr;
};

// The one broadcast of saved profiles for the whole process, made at its
// first use and never closed. Delivery is synchronous, in connection order.
class ProfileUpdates : public QObject {
    Q_OBJECT
public:
    static ProfileUpdates& instance();
    void publish(const ProfileUpdatedEvent& event) { emit published(event); }

signals:
    void published(const ProfileUpdatedEvent& event);
};

// The profile as the app shows it: a relative `avatarUrl` resolved against
// the HTTP client's base URL (resolveMediaUrl); the same profile when there
// is nothing to resolve.
MyProfile withAbsoluteAvatarUrl(const MyProfile& profile);

// Drops a picture URL from the app's picture cache, on disk and in memory at
// every decode width, under the keys the avatars and attachments load it by,
// so that every picture of it loads again. Never fails.
void dropCachedImageUrl(const QString& url);

// The code a failed profile save carries: its ApiError's code; else
// "errors.auth.nicknameTaken" when the failure's text names a taken
// nickname; else none.
std::optional<QString> profileSaveErrorCode(std::exception_ptr failure);

// The signed-in user's profile and settings document for one screen. Every
// screen takes its own instance (a locator factory); the instances keep each
// other's profile current through ProfileUpdates, each from its construction
// to its dispose(), ignoring its own events.
class ProfileViewModel : public ViewModelBase {
    Q_OBJECT
public:
    static constexpr const char* kLoadError = "profileLoadError";
    static constexpr const char* kUpdateError = "profileUpdateError";
    static constexpr const char* kSettingsUpdateError = "settingsUpdateError";
    static constexpr const char* kPasswordChangeError = "passwordChangeError";
    static constexpr const char* kUploadFailed = "uploadFailed";

    ProfileViewModel(std::shared_ptr<AccountRepository> account, std::shared_ptr<UploadService> uploads);
    ~ProfileViewModel() override;

    const std::optional<MyProfile>& profile() const { return profile_; }
    const std::optional<UserSettings>& settings() const { return settings_; }
    const std::optional<QString>& errorKey() const { return errorKey_; }
    const std::optional<ApiError>& lastError() const { return lastError_; }
    const std::optional<QString>& saveErrorCode() const { return saveErrorCode_; }
    bool loading() const { return loading_; }
    bool saving() const { return saving_; }
    bool disposed() const { return disposed_; }
    bool uploadingAvatar() const { return uploadingAvatar_; }
    const std::shared_ptr<UploadService>& uploadService() const { return uploads_; }

    // GET /api/me. Never fails: a failure keeps the profile held before and
    // sets "profileLoadError" with its error. Loads are not refused while
    // one runs; the answer that arrives last wins.
    QCoro::Task<void> load();
    // GET /api/me/settings, by the same rules (same error key).
    QCoro::Task<void> loadSettings();
    // PATCH /api/me/settings. True when saved (the answer becomes the
    // settings); false otherwise: the settings held before the call come
    // back, with "settingsUpdateError" and the error. Never fails.
    QCoro::Task<bool> updateSettings(UserSettingsPatch patch);
    // PATCH /api/me/profile. True when saved (the answer becomes the profile
    // and is published); false otherwise, with "profileUpdateError", the
    // error and its save code. Never fails. `errorKey` stays as it was while
    // the save runs.
    QCoro::Task<bool> saveProfile(ProfileUpdate update);
    // The availability of `nickname` as given; failures reach the caller.
    QCoro::Task<NicknameAvailability> checkNicknameAvailable(QString nickname);
    // PUT /api/me/password with both texts as typed. True when the server
    // took the change; false otherwise, with "passwordChangeError" and the
    // error. Never fails. `saving` is set while it runs; `errorKey` stays as
    // it was until a failure.
    QCoro::Task<bool> changePassword(QString currentPassword, QString newPassword);
    // Uploads the photo as an AVATAR file and saves it as the profile's
    // photo; then the old and the new URL leave the picture cache, a save
    // answered without a URL shows the file's signed address, and the final
    // profile is published. True when uploaded and saved; false with
    // "uploadFailed" (no save tried) or the save's "profileUpdateError".
    // `uploadingAvatar` is on throughout. Never fails.
    QCoro::Task<bool> uploadAvatar(QByteArray bytes, QString contentType, QString fileName, std::optional<int> width,
                                   std::optional<int> height);
    // Saves the profile without a photo and drops the old URL from the
    // picture cache. False at once, with nothing sent, while a save or an
    // upload runs. Never fails.
    QCoro::Task<bool> removeAvatar();
    // Tells every other instance about the held profile; nothing without one.
    void publishProfileUpdate();
    void dispose() override;

private:
    static QCoro::Task<void> runLoad(QPointer<ProfileViewModel> self, std::shared_ptr<AccountRepository> account);
    static QCoro::Task<void> runLoadSettings(QPointer<ProfileViewModel> self,
                                             std::shared_ptr<AccountRepository> account);
    static QCoro::Task<bool> runUpdateSettings(QPointer<ProfileViewModel> self,
                                               std::shared_ptr<AccountRepository> account, UserSettingsPatch patch);
    static QCoro::Task<bool> runSave(QPointer<ProfileViewModel> self, std::shared_ptr<AccountRepository> account,
                                     ProfileUpdate update);
    static QCoro::Task<bool> runChangePassword(QPointer<ProfileViewModel> self,
                                               std::shared_ptr<AccountRepository> account, QString currentPassword,
                                               QString newPassword);
    static QCoro::Task<bool> runUploadAvatar(QPointer<ProfileViewModel> self, std::shared_ptr<UploadService> uploads,
                                             QByteArray bytes, QString contentType, QString fileName,
                                             std::optional<int> width, std::optional<int> height);
    static QCoro::Task<bool> runRemoveAvatar(QPointer<ProfileViewModel> self);
    // The saved profile has no URL: its file's signed address stands in.
    static QCoro::Task<void> showSignedAvatarUrl(QPointer<ProfileViewModel> self,
                                                 std::shared_ptr<UploadService> uploads, QString fileId);
    QString currentAvatarUrl() const;
    void beginLoad();
    void failLoad(std::exception_ptr error);
    void onProfileUpdated(const ProfileUpdatedEvent& event);

    QMetaObject::Connection subscription_;
    std::shared_ptr<AccountRepository> account_;
    std::shared_ptr<UploadService> uploads_;
    std::optional<MyProfile> profile_;
    std::optional<UserSettings> settings_;
    std::optional<QString> errorKey_;
    std::optional<ApiError> lastError_;
    std::optional<QString> saveErrorCode_;
    bool loading_ = false;
    bool saving_ = false;
    bool disposed_ = false;
    bool uploadingAvatar_ = false;
};

}  // namespace quillo
