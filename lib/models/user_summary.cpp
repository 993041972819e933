/*
 * Reads user records from JSON and holds the rules for the shared, immutable summary and for
 * naming a person. Each summary built from fields passes through one constructor that enforces the
 * remark and deletion rules, and changed copies go through it again. The naming functions check
 * for deletion first, then try the names in order; the forms without a language look up the app's
 * locale on each call.
 */
#include "lib/models/user_summary.h"

#include "lib/models/json_reader.h"
#include "lib/models/text_helpers.h"

namespace quillo {

UserSummaryDto userSummaryDtoFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("UserSummaryDto"));
    UserSummaryDto dto;
    dto.id = r.textOr(QStringLiteral("id"), QString());
    dto.nickname = r.text(QStringLiteral("nickname"));
    dto.displayName = r.text(QStringLiteral("displayName"));
    dto.avatarUrl = r.text(QStringLiteral("avatarUrl"));
    dto.bio = r.text(QStringLiteral("bio"));
    dto.online = r.truthOr(QStringLiteral("online"), false);
    dto.remark = r.text(QStringLiteral("remark"));
    // Kept apart from the value because a null remark and an absent key both read as none, yet
    // only the first says that there is no remark.
    dto.hasRemark = r.contains(QStringLiteral("remark"));
    dto.relationship = r.text(QStringLiteral("relationship"));
    dto.deletedAt = r.timestamp(QStringLiteral("deletedAt"));
    dto.isCustomerService = r.truthOr(QStringLiteral("isCustomerService"), false);
    return dto;
}

// Works on the raw record and does not look at `deletedAt`, unlike the functions below that name a
// summary.
QString userSummaryDisplayName(const std::optional<UserSummaryDto>& dto)
{
    if (dto) {
        if (auto name = nonEmptyTrimmed(dto->displayName))
            return *name;
        if (auto name = nonEmptyTrimmed(dto->nickname))
            return *name;
    }
    return QStringLiteral("Unknown user");
}

UserSummary::UserSummary()
{
    // All default summaries point at one block, so they allocate nothing further, and `d_` is set
    // for the accessors, which do not check it.
    static const QExplicitlySharedDataPointer<const Data> empty(new Data);
    d_ = empty;
}

UserSummary::UserSummary(Fields fields)
{
    // Runs before the deletion step, so a deleted account given a remark loses the text but still
    // counts as known.
    if (fields.remark)
        fields.remarkKnown = true;
    if (fields.deleted) {
        fields.displayName.clear();
        fields.avatarUrl.clear();
        fields.remark.reset();
        fields.nickname.reset();
        fields.bio.reset();
        fields.online = false;
    }
    auto* data = new Data;
    data->fields = std::move(fields);
    d_ = QExplicitlySharedDataPointer<const Data>(data);
}

// The nickname comes before the display name here, the reverse of userProfileName, and no remark
// or fallback label is used.
QString UserSummary::preferredName() const
{
    if (d_->fields.deleted)
        return {};
    const QString nickname = d_->fields.nickname.value_or(QString()).trimmed();
    if (!nickname.isEmpty())
        return nickname;
    return d_->fields.displayName.trimmed();
}

UserSummary UserSummary::copyWith(const Changes& changes) const
{
    Fields f = d_->fields;
    // Clearing records "known to have none"; setting a remark leaves the flag to the constructor.
    if (changes.clearRemark) {
        f.remark.reset();
        f.remarkKnown = true;
    } else if (changes.remark) {
        f.remark = changes.remark;
    }
    if (changes.online)
        f.online = *changes.online;
    // Building through the constructor keeps a deleted account offline and without a remark,
    // whatever the changes ask for.
    return UserSummary(std::move(f));
}

namespace {

TextLanguage appTextLanguage()
{
    return textLanguageOf(appLocaleNotifier().value());
}

}  // namespace

QString deletedAccountLabel(TextLanguage language)
{
    return pickText(language, QStringLiteral("已注销用户"), QStringLiteral("Deleted account"));
}

QString deletedAccountLabel()
{
    return deletedAccountLabel(appTextLanguage());
}

QString userDisplayName(const UserSummary& user, TextLanguage language)
{
    if (user->deleted)
        return deletedAccountLabel(language);
    if (auto remark = userRemarkOrNull(user))
        return *remark;
    return userProfileName(user, language);
}

QString userDisplayName(const UserSummary& user)
{
    return userDisplayName(user, appTextLanguage());
}

QString userProfileName(const UserSummary& user, TextLanguage language)
{
    if (user->deleted)
        return deletedAccountLabel(language);
    if (auto name = nonEmptyTrimmed(user->displayName))
        return *name;
    if (auto name = nonEmptyTrimmed(user->nickname))
        return *name;
    return QStringLiteral("Unknown");
}

QString userProfileName(const UserSummary& user)
{
    return userProfileName(user, appTextLanguage());
}

std::optional<QString> userRemarkOrNull(const UserSummary& user)
{
    if (user->deleted)
        return std::nullopt;
    return nonEmptyTrimmed(user->remark);
}

}  // namespace quillo
