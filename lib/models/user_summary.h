#pragma once

#include "lib/models/text_language.h"

#include <QDateTime>
#include <QExplicitlySharedDataPointer>
#include <QJsonObject>
#include <QSharedData>
#include <QString>

#include <optional>

namespace quillo {

// A user as the users, friends, search and conversation-list endpoints
// describe one.
struct UserSummaryDto {
    QString id;
    std::optional<QString> nickname;
    std::optional<QString> displayName;
    std::optional<QString> avatarUrl;
    std::optional<QString> bio;
    bool online = false;
    std::optional<QString> remark;  // the signed-in user's private name
    bool hasRemark = false;         // the key "remark" was there, even as null
    std::optional<QString> relationship;
    std::optional<QDateTime> deletedAt;
    bool isCustomerService = false;
};

UserSummaryDto userSummaryDtoFromJson(const QJsonObject& json);

// The display name trimmed, else the nickname trimmed, else "Unknown user"
// (also without a DTO).
QString userSummaryDisplayName(const std::optional<UserSummaryDto>& dto);

// A user as chats and lists show one. Copies share their data.
class UserSummary {
public:
    struct Fields {
        QString id;
        QString displayName;  // before the remark rule; empty when deleted
        std::optional<QString> remark;
        std::optional<QString> nickname;
        // The remark came from the server and is authoritative, also when it
        // is none.
        bool remarkKnown = false;
        QString avatarUrl;
        bool online = false;
        std::optional<QString> bio;
        bool deleted = false;
        bool isCustomerService = false;
        std::optional<QString> relationship;

        bool operator==(const Fields&) const = default;
    };

    // The three changes a summary knows.
    struct Changes {
        std::optional<QString> remark{};
        bool clearRemark = false;  // wins over `remark`
        std::optional<bool> online{};
    };

    UserSummary();
    // A given remark marks the remark as known; a deleted account keeps only
    // its id, flags and relationship: no name, avatar, remark, nickname or
    // bio, and never online.
    explicit UserSummary(Fields fields);

    const Fields& fields() const { return d_->fields; }
    const Fields* operator->() const { return &d_->fields; }

    UserSummary copyWith(const Changes& changes) const;
    // The name the user goes by: empty for a deleted account, else the
    // nickname trimmed when not empty, else the display name trimmed.
    QString preferredName() const;

    bool sharesDataWith(const UserSummary& other) const { return d_ == other.d_; }
    bool operator==(const UserSummary& other) const { return d_ == other.d_ || d_->fields == other.d_->fields; }

private:
    struct Data : QSharedData {
        Fields fields;
    };
    QExplicitlySharedDataPointer<const Data> d_;
};

// The rules every list of the app names a person by, so that one user is
// named the same way everywhere. The forms without a language use the app's
// (English while none is chosen).

// "已注销用户" / "Deleted account".
QString deletedAccountLabel(TextLanguage language);
QString deletedAccountLabel();

// The name to show: the deleted-account label for a deleted account, else the
// remark, else the user's own name (userProfileName).
QString userDisplayName(const UserSummary& user, TextLanguage language);
QString userDisplayName(const UserSummary& user);

// The user's own name, where a remark must not replace it: the deleted-account
// label for a deleted account, else the display name, else the nickname (each
// trimmed and not empty), else "Unknown" (in both languages).
QString userProfileName(const UserSummary& user, TextLanguage language);
QString userProfileName(const UserSummary& user);

// The trimmed remark when not empty; none for a deleted account.
std::optional<QString> userRemarkOrNull(const UserSummary& user);

}  // namespace quillo
