/*
 * Holds the signed-in account's profile and settings for the pages that show and edit them. Public
 * operations pass a guarded pointer and the shared services to static coroutines, which raise a
 * busy flag, await the server, test the pointer again and then store the answer or the error. A
 * saved profile is also published through one process-wide object, so other instances of the view
 * model take it over without a request. An avatar change runs in steps: upload the bytes, save the
 * file id through the ordinary profile save, then drop cached pictures.
 */
#include "lib/settings/profile_view_model.h"

#include "lib/app/image_cache/network_image_cache.h"
#include "lib/base/logger.h"
#include "lib/media/media_cache_key.h"
#include "lib/media/upload_service.h"
#include "lib/settings/account_repository.h"
#include "lib/transport/api/media_urls.h"

namespace quillo {
namespace {

const QString kTag = QStringLiteral("ProfileViewModel");

}  // namespace

// Created on first use and never deleted, so view models destroyed late in the shutdown still find
// the sender they are connected to.
ProfileUpdates& ProfileUpdates::instance()
{
    static ProfileUpdates* updates = new ProfileUpdates();
    return *updates;
}

// Gives the profile back unchanged when it has no avatar address or when resolving makes no
// difference; otherwise only the address differs in the copy.
MyProfile withAbsoluteAvatarUrl(const MyProfile& profile)
{
    if (!profile.avatarUrl || profile.avatarUrl->isEmpty())
        return profile;
    const QString resolved = resolveMediaUrl(*profile.avatarUrl);
    if (resolved == *profile.avatarUrl)
        return profile;
    MyProfile copy = profile;
    copy.avatarUrl = resolved;
    return copy;
}

// Lets no exception out: it runs after a save the server has already accepted, and a failed
// eviction must not make that look like a failure.
void dropCachedImageUrl(const QString& url)
{
    try {
        NetworkImageCache& cache = NetworkImageCache::instance();
        // Avatars key a picture by its resolved URL, attachments by the media key.
        const QString resolved = resolveMediaUrl(url);
        if (!resolved.isEmpty())
            cache.evict(resolved);
        const std::optional<QString> mediaKey = mediaCacheKey(url);
        // When both keys are the same text, the eviction above has already covered it.
        if (mediaKey && *mediaKey != resolved)
            cache.evict(*mediaKey);
    } catch (...) {
        debugLog(QStringLiteral("[%1] Dropping a cached picture failed: %2")
                     .arg(kTag, describeError(std::current_exception())));
    }
}

// A code carried by the ApiError wins. Without one the error's description is searched, so a text
// such as "rejected: nicknameTaken" still gives the full key "errors.auth.nicknameTaken". Any
// other failure gives none.
std::optional<QString> profileSaveErrorCode(std::exception_ptr failure)
{
    const std::optional<ApiError> error = toApiError(failure);
    if (error && error->code())
        return error->code();
    const QString taken = QStringLiteral("errors.auth.nicknameTaken");
    const QString text = describeError(failure);
    if (text.contains(taken) || text.contains(QStringLiteral("nicknameTaken")))
        return taken;
    return std::nullopt;
}

ProfileViewModel::ProfileViewModel(std::shared_ptr<AccountRepository> account, std::shared_ptr<UploadService> uploads)
    : account_(std::move(account)), uploads_(std::move(uploads))
{
    // The connection is kept so that dispose can end it before the object itself is destroyed.
    subscription_ = connect(&ProfileUpdates::instance(), &ProfileUpdates::published, this,
                            [this](const ProfileUpdatedEvent& event) { onProfileUpdated(event); });
}

ProfileViewModel::~ProfileViewModel()
{
    // After a dispose the connection is already gone, and disconnecting it again has no effect.
    disconnect(subscription_);
}

QCoro::Task<void> ProfileViewModel::load()
{
    return runLoad(QPointer<ProfileViewModel>(this), account_);
}

QCoro::Task<void> ProfileViewModel::loadSettings()
{
    return runLoadSettings(QPointer<ProfileViewModel>(this), account_);
}

// Both loads share the loading flag and the error fields, so starting one clears the error the
// other left.
void ProfileViewModel::beginLoad()
{
    loading_ = true;
    errorKey_.reset();
    lastError_.reset();
    notifyIfActive();
}

// Only records the error; the caller still has to lower the loading flag and notify, which lets
// listeners see both changes together.
void ProfileViewModel::failLoad(std::exception_ptr error)
{
    errorKey_ = QString::fromLatin1(kLoadError);
    lastError_ = toApiError(error);
}

// The QPointer does not keep the view model alive, while the shared_ptr keeps the repository for
// the whole request. That is why the pointer is tested on entry and again after the wait.
QCoro::Task<void> ProfileViewModel::runLoad(QPointer<ProfileViewModel> self, std::shared_ptr<AccountRepository> account)
{
    if (!self)
        co_return;
    self->beginLoad();
    std::optional<MyProfile> answer;
    std::exception_ptr failure;
    try {
        auto call = account->getMe();
        answer = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // On failure the earlier profile stays, so a page that already shows one can keep it beside
    // the error.
    if (answer) {
        self->profile_ = withAbsoluteAvatarUrl(*answer);
    } else {
        debugLog(QStringLiteral("[%1] Profile load failed: %2").arg(kTag, describeError(failure)));
        self->failLoad(failure);
    }
    self->loading_ = false;
    self->notifyIfActive();
}

QCoro::Task<void> ProfileViewModel::runLoadSettings(QPointer<ProfileViewModel> self,
                                                    std::shared_ptr<AccountRepository> account)
{
    if (!self)
        co_return;
    self->beginLoad();
    std::optional<UserSettings> answer;
    std::exception_ptr failure;
    try {
        auto call = account->fetchSettings();
        answer = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (answer) {
        // Replaces the settings only on success; a failed reload leaves the earlier ones in place.
        self->settings_ = std::move(answer);
    } else {
        debugLog(QStringLiteral("[%1] Settings load failed: %2").arg(kTag, describeError(failure)));
        self->failLoad(failure);
    }
    self->loading_ = false;
    self->notifyIfActive();
}

QCoro::Task<bool> ProfileViewModel::updateSettings(UserSettingsPatch patch)
{
    return runUpdateSettings(QPointer<ProfileViewModel>(this), account_, std::move(patch));
}

QCoro::Task<bool> ProfileViewModel::runUpdateSettings(QPointer<ProfileViewModel> self,
                                                      std::shared_ptr<AccountRepository> account,
                                                      UserSettingsPatch patch)
{
    if (!self)
        co_return false;
    // Taken before the request, so that a failed update can put back the settings as they stood
    // when it began.
    const std::optional<UserSettings> remembered = self->settings_;
    self->saving_ = true;
    self->errorKey_.reset();
    self->lastError_.reset();
    self->notifyIfActive();
    std::optional<UserSettings> answer;
    std::exception_ptr failure;
    try {
        auto call = account->updateSettings(std::move(patch));
        answer = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    // Nothing can be stored any more, yet the caller is still told whether the server accepted the
    // patch.
    if (!self)
        co_return answer.has_value();
    self->saving_ = false;
    if (answer) {
        self->settings_ = std::move(answer);
        self->notifyIfActive();
        co_return true;
    }
    debugLog(QStringLiteral("[%1] Settings update failed: %2").arg(kTag, describeError(failure)));
    self->settings_ = remembered;
    self->errorKey_ = QString::fromLatin1(kSettingsUpdateError);
    self->lastError_ = toApiError(failure);
    self->notifyIfActive();
    co_return false;
}

QCoro::Task<bool> ProfileViewModel::saveProfile(ProfileUpdate update)
{
    return runSave(QPointer<ProfileViewModel>(this), account_, std::move(update));
}

// Nothing is caught here, unlike in the load and save operations: a failed check reaches the
// caller as an exception and leaves the view model's error fields alone.
QCoro::Task<NicknameAvailability> ProfileViewModel::checkNicknameAvailable(QString nickname)
{
    // Runs on the repository alone, so that a page gone meanwhile leaves
    // nothing of this instance touched.
    std::shared_ptr<AccountRepository> account = account_;
    auto call = account->checkNicknameAvailable(std::move(nickname));
    co_return co_await std::move(call);
}

QCoro::Task<bool> ProfileViewModel::runSave(QPointer<ProfileViewModel> self, std::shared_ptr<AccountRepository> account,
                                            ProfileUpdate update)
{
    if (!self)
        co_return false;
    self->saving_ = true;
    self->lastError_.reset();
    // Cleared at the start of each save, so a code found afterwards belongs to this attempt and
    // not to an earlier one.
    self->saveErrorCode_.reset();
    self->notifyIfActive();
    std::optional<MyProfile> answer;
    std::exception_ptr failure;
    try {
        auto call = account->updateProfile(std::move(update));
        answer = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    const bool saved = answer.has_value();
    if (saved) {
        // The address is made absolute before publishing, since listeners copy the profile exactly
        // as the event carries it.
        self->profile_ = withAbsoluteAvatarUrl(*answer);
        self->publishProfileUpdate();
    } else {
        debugLog(QStringLiteral("[%1] Profile save failed: %2").arg(kTag, describeError(failure)));
        self->errorKey_ = QString::fromLatin1(kUpdateError);
        self->lastError_ = toApiError(failure);
        // Kept apart from the general error key, so that a taken nickname can be told from other
        // failed saves.
        self->saveErrorCode_ = profileSaveErrorCode(failure);
    }
    self->saving_ = false;
    self->notifyIfActive();
    co_return saved;
}

QCoro::Task<bool> ProfileViewModel::changePassword(QString currentPassword, QString newPassword)
{
    return runChangePassword(QPointer<ProfileViewModel>(this), account_, std::move(currentPassword),
                             std::move(newPassword));
}

QCoro::Task<bool> ProfileViewModel::runChangePassword(QPointer<ProfileViewModel> self,
                                                      std::shared_ptr<AccountRepository> account,
                                                      QString currentPassword, QString newPassword)
{
    if (!self)
        co_return false;
    self->saving_ = true;
    self->lastError_.reset();
    self->notifyIfActive();
    bool changed = false;
    std::exception_ptr failure;
    try {
        auto call = account->changePassword(std::move(currentPassword), std::move(newPassword));
        co_await std::move(call);
        // Reached only when the awaited call ended without an exception, so the flag means the
        // server took the new password.
        changed = true;
    } catch (...) {
        failure = std::current_exception();
    }
    // The server's word stands even when the view model is gone: a change it
    // took must still end the session.
    if (!self)
        co_return changed;
    if (!changed) {
        debugLog(QStringLiteral("[%1] Password change failed: %2").arg(kTag, describeError(failure)));
        self->errorKey_ = QString::fromLatin1(kPasswordChangeError);
        self->lastError_ = toApiError(failure);
    }
    self->saving_ = false;
    self->notifyIfActive();
    co_return changed;
}

// Gives an empty string both when no profile is loaded and when the profile has no avatar; callers
// treat the two alike.
QString ProfileViewModel::currentAvatarUrl() const
{
    return profile_ ? profile_->avatarUrl.value_or(QString()) : QString();
}

QCoro::Task<bool> ProfileViewModel::uploadAvatar(QByteArray bytes, QString contentType, QString fileName,
                                                 std::optional<int> width, std::optional<int> height)
{
    return runUploadAvatar(QPointer<ProfileViewModel>(this), uploads_, std::move(bytes), std::move(contentType),
                           std::move(fileName), width, height);
}

QCoro::Task<bool> ProfileViewModel::runUploadAvatar(QPointer<ProfileViewModel> self,
                                                    std::shared_ptr<UploadService> uploads, QByteArray bytes,
                                                    QString contentType, QString fileName, std::optional<int> width,
                                                    std::optional<int> height)
{
    if (!self)
        co_return false;
    // Must be read before the save, which replaces the profile and with it the old address needed
    // for the eviction below.
    const QString oldUrl = self->currentAvatarUrl();
    self->uploadingAvatar_ = true;
    self->errorKey_.reset();
    self->lastError_.reset();
    self->notifyIfActive();

    std::optional<UploadedFile> file;
    std::exception_ptr failure;
    try {
        // A missing upload service takes the same path as a failed upload: false, with the upload
        // error key set.
        if (!uploads)
            throw std::runtime_error("no upload service");
        UploadBytesOptions options;
        // Sizes are written only when the caller knows them; otherwise the defaults of the options
        // stand.
        if (width)
            options.width = *width;
        if (height)
            options.height = *height;
        const QString purpose = QString::fromLatin1(upload_purpose::kAvatar);
        auto uploading = uploads->uploadBytes(std::move(bytes), std::move(contentType), std::move(fileName), purpose,
                                              std::move(options));
        file = co_await std::move(uploading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    // The upload failed, so no save is tried and the profile keeps its former avatar.
    if (!file) {
        debugLog(QStringLiteral("[%1] Avatar upload failed: %2").arg(kTag, describeError(failure)));
        self->errorKey_ = QString::fromLatin1(kUploadFailed);
        self->lastError_ = toApiError(failure);
        self->notifyIfActive();
        self->uploadingAvatar_ = false;
        self->notifyIfActive();
        co_return false;
    }

    ProfileUpdate update;
    update.avatarFileId = std::optional<QString>(file->id);
    // The save raises and lowers its own flag, while the upload flag stays up until the end, so
    // the page counts as busy through both steps. If the save fails, its error key remains.
    auto saving = self->saveProfile(std::move(update));
    const bool saved = co_await std::move(saving);
    if (!self)
        co_return saved;
    if (saved) {
        // Both addresses are evicted, so a picture cached under either is not shown again. When
        // the server keeps the same address, the first eviction is enough and the second is
        // skipped.
        if (!oldUrl.isEmpty())
            dropCachedImageUrl(oldUrl);
        const QString newUrl = self->currentAvatarUrl();
        if (!newUrl.isEmpty() && newUrl != oldUrl)
            dropCachedImageUrl(newUrl);
        // The save may succeed with a profile that names no avatar address. A signed address for
        // the uploaded file then fills the gap locally.
        if (newUrl.isEmpty() && !file->id.isEmpty()) {
            auto showing = showSignedAvatarUrl(self, uploads, file->id);
            co_await std::move(showing);
            // Another wait has passed, so the pointer has to be tested once more before the
            // members below are used.
            if (!self)
                co_return saved;
        }
        // The save has already published once; this second event carries the signed address where
        // one was filled in above.
        self->publishProfileUpdate();
    }
    self->uploadingAvatar_ = false;
    self->notifyIfActive();
    co_return saved;
}

// Fills in the avatar address in the local profile only. It neither publishes nor reports an
// error, so the caller publishes afterwards and its result stays that of the save.
QCoro::Task<void> ProfileViewModel::showSignedAvatarUrl(QPointer<ProfileViewModel> self,
                                                        std::shared_ptr<UploadService> uploads, QString fileId)
{
    std::optional<QString> signedUrl;
    try {
        auto asking = uploads->signedUrl(std::move(fileId));
        signedUrl = co_await std::move(asking);
    } catch (...) {
        // The photo is saved all the same; it shows once the profile is loaded again.
        debugLog(
            QStringLiteral("[%1] Signed avatar address failed: %2").arg(kTag, describeError(std::current_exception())));
    }
    // Covers the three ways to have nothing to do: the view model is gone, the request failed, or
    // there is no profile to change.
    if (!self || !signedUrl || !self->profile_)
        co_return;
    MyProfile copy = *self->profile_;
    copy.avatarUrl = resolveMediaUrl(*signedUrl);
    self->profile_ = copy;
    self->notifyIfActive();
}

QCoro::Task<bool> ProfileViewModel::removeAvatar()
{
    return runRemoveAvatar(QPointer<ProfileViewModel>(this));
}

QCoro::Task<bool> ProfileViewModel::runRemoveAvatar(QPointer<ProfileViewModel> self)
{
    // Returns false without setting an error while another change runs. The saving flag is shared
    // with settings updates and password changes, so those hold a removal back too.
    if (!self || self->saving_ || self->uploadingAvatar_)
        co_return false;
    const QString oldUrl = self->currentAvatarUrl();
    ProfileUpdate update;
    // An optional without a file id asks for the removal, where an upload passes one that holds
    // the new id.
    update.avatarFileId = std::optional<QString>();
    auto saving = self->saveProfile(std::move(update));
    const bool saved = co_await std::move(saving);
    // Uses only local values and a free function, so the pointer needs no further test after the
    // wait.
    if (saved && !oldUrl.isEmpty())
        dropCachedImageUrl(oldUrl);
    co_return saved;
}

// Sends a copy of the current profile and marks this instance as the source, by which its own
// listener recognizes the event. Without a profile nothing is sent.
void ProfileViewModel::publishProfileUpdate()
{
    if (!profile_)
        return;
    ProfileUpdatedEvent event;
    event.profile = *profile_;
    event.source = this;
    ProfileUpdates::instance().publish(event);
}

// When one instance saves, the others replace their whole profile with the event's, even if they
// had loaded none. They do not publish it again, so an event cannot circle between instances.
void ProfileViewModel::onProfileUpdated(const ProfileUpdatedEvent& event)
{
    if (disposed_ || event.source == this)
        return;
    profile_ = event.profile;
    notifyIfActive();
}

void ProfileViewModel::dispose()
{
    // The flag is set first, so an event that still arrives is ignored. The base class is disposed
    // last, after the listener has been detached.
    disposed_ = true;
    disconnect(subscription_);
    ViewModelBase::dispose();
}

}  // namespace quillo
