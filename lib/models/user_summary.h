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

    bool sharesDataWith(const UserSummary& other) const { return d_ == other.d_; }
    bool operator==(const UserSummary& other) const { return d_ == other.d_ || d_->fields == other.d_->fields; }

private:
    struct Data : QSharedData {
        Fields fields;
    };
    QExplicitlySharedDataPointer<const Data> d_;
};

// The name to show: "已注销用户" / "Deleted account" for a deleted account,
// else the remark, else the display name, else the nickname (each trimmed and
// not empty), else "Unknown".
QString userDisplayName(const UserSummary& user, TextLanguage language);

// The trimmed remark when not empty; none for a deleted account.
std::optional<QString> userRemarkOrNull(const UserSummary& user);

}  // namespace quillo
