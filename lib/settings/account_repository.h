#pragma once

#include "lib/transport/api/account_records.h"
#include "lib/transport/api/auth_records.h"

#include <qcorotask.h>

#include <memory>

namespace quillo {

class ApiClient;

// The signed-in account's own records. Errors reach the caller unchanged.
class AccountRepository {
public:
    explicit AccountRepository(std::shared_ptr<ApiClient> api);

    // GET /api/me/stats: the account's counts (a member that is no number fails the read).
    QCoro::Task<MeStats> getStats();
    // GET /api/me in English.
    QCoro::Task<MyProfile> getMe();

private:
    std::shared_ptr<ApiClient> api_;
};

}  // namespace quillo
