#pragma once

#include <QString>
#include <qcorotask.h>

#include <memory>

namespace quillo {

class SecureStore;

// Who is signed in: the user's id, an empty text when nobody is.
class CurrentUserSource {
public:
    virtual ~CurrentUserSource();
    virtual QCoro::Task<QString> currentUserId() = 0;
};

// The signed-in user as the secure store knows it (readCurrentUserId).
class StoredCurrentUser : public CurrentUserSource {
public:
    explicit StoredCurrentUser(std::shared_ptr<SecureStore> store) : store_(std::move(store)) {}
    QCoro::Task<QString> currentUserId() override;

private:
    std::shared_ptr<SecureStore> store_;
};

}  // namespace quillo
