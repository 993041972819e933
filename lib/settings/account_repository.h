#pragma once

#include "lib/transport/api/account_records.h"
#include "lib/transport/api/auth_records.h"

#include <qcorotask.h>

#include <memory>

namespace quillo {

class ApiClient;

// The signed-in account's own records, one REST call per operation, nothing
// kept. Errors reach the caller unchanged.
class AccountRepository {
public:
    explicit AccountRepository(std::shared_ptr<ApiClient> api);

    // GET /api/me/stats: the account's counts (a member that is no number fails the read).
    QCoro::Task<MeStats> getStats();
    // GET /api/me in English.
    QCoro::Task<MyProfile> getMe();
    // GET /api/me/settings in English.
    QCoro::Task<UserSettings> fetchSettings();
    // PATCH /api/me/settings with the groups the patch holds; the answer's
    // document (a missing group reads as its defaults).
    QCoro::Task<UserSettings> updateSettings(UserSettingsPatch patch);
    // GET /api/me/devices in English, in the server's order.
    QCoro::Task<QList<SignedInDevice>> fetchDevices();
    // PATCH /api/me/profile in English with the change as it stands (absent
    // keys keep their field, null clears it); the saved profile.
    QCoro::Task<MyProfile> updateProfile(ProfileUpdate update);
    // GET /api/me/nickname-available in English for `nickname` as given.
    QCoro::Task<NicknameAvailability> checkNicknameAvailable(QString nickname);
    // DELETE /api/me with the password, its server texts in `languageCode`.
    QCoro::Task<void> deleteAccount(QString languageCode, QString password);
    // POST /api/me/devices/sign-out-others in English: every other session
    // ends; an answer without a body, or whose `revoked` is no number, fails.
    QCoro::Task<DeviceSignOutResult> signOutOtherDevices();
    // DELETE /api/me/devices/{id} in English (the id as one path segment);
    // the answer is not read.
    QCoro::Task<void> signOutDevice(QString deviceId);
    // PUT /api/me/password in English with both texts as typed; an answer
    // without a body, or whose `revokedDevices` is no number, fails.
    QCoro::Task<PasswordChangeResult> changePassword(QString currentPassword, QString newPassword);

private:
    std::shared_ptr<ApiClient> api_;
};

}  // namespace quillo
