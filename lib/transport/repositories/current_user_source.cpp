/*
 * Reads the signed-in user's id from the secure store on each call, giving an empty text for none.
 */
#include "lib/transport/repositories/current_user_source.h"

#include "lib/transport/stores/secure_store.h"

namespace quillo {

CurrentUserSource::~CurrentUserSource() = default;

QCoro::Task<QString> StoredCurrentUser::currentUserId()
{
    const std::optional<QString> id = co_await readCurrentUserId(*store_);
    co_return id.value_or(QString());
}

}  // namespace quillo
