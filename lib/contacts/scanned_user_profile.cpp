/*
 * Reads a user profile from JSON, turns it into the summary the scan screen shows, and recognises
 * the refusal that means two users are already friends. The profile keeps the values as read;
 * trimming and name fallbacks happen only when the summary is built.
 */
#include "lib/contacts/scanned_user_profile.h"

#include "lib/models/json_reader.h"
#include "lib/transport/api/media_urls.h"

#include <QJsonDocument>

namespace quillo {
namespace {

QString trimmedOrEmpty(const std::optional<QString>& text)
{
    if (!text)
        return {};
    return text->trimmed();
}

}  // namespace

// A missing id becomes an empty string. bio is read only for its kind check and its value dropped.
ScannedUserProfile userProfileFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("UserProfile"));
    ScannedUserProfile profile;
    profile.id = r.text(QStringLiteral("id")).value_or(QString());
    profile.nickname = r.text(QStringLiteral("nickname"));
    profile.avatarUrl = r.text(QStringLiteral("avatarUrl"));
    profile.displayName = r.text(QStringLiteral("displayName"));
    profile.remark = r.text(QStringLiteral("remark"));
    profile.relationship = r.text(QStringLiteral("relationship"));
    (void)r.text(QStringLiteral("bio"));
    profile.online = r.truthOr(QStringLiteral("online"), false);
    profile.deletedAt = r.timestamp(QStringLiteral("deletedAt"));
    return profile;
}

ScannedUserProfile userProfileFromJson(const UserProfile& profile)
{
    return userProfileFromJson(profile.json);
}

UserSummary userSummaryFromScannedProfile(const ScannedUserProfile& profile, const QString& apiBaseUrl)
{
    UserSummary::Fields fields;
    fields.id = profile.id;
    fields.deleted = profile.deletedAt.has_value();
    // A deleted account carries over only its id, the deleted mark and the relationship; the other
    // fields keep their defaults.
    if (!fields.deleted) {
        fields.displayName = trimmedOrEmpty(profile.displayName);
        // A display name of blanks counts as none: "  " with the nickname " Ann " gives "Ann", and
        // with both blank the id is used.
        if (fields.displayName.isEmpty())
            fields.displayName = trimmedOrEmpty(profile.nickname);
        if (fields.displayName.isEmpty())
            fields.displayName = profile.id;
        fields.remark = profile.remark;
        fields.remarkKnown = profile.remark.has_value();
        fields.nickname = profile.nickname;
        fields.avatarUrl = absoluteAvatarUrl(profile.avatarUrl, apiBaseUrl).value_or(QString());
        fields.online = profile.online;
    }
    fields.relationship = profile.relationship;
    return UserSummary(std::move(fields));
}

bool isAlreadyFriendsError(const QJsonValue& body)
{
    QJsonValue message = body;
    if (body.isObject())
        message = body.toObject().value(QStringLiteral("message"));
    // An object without a message ends here as false, whatever its other keys say.
    if (message.isNull() || message.isUndefined())
        return false;
    // Objects and arrays are searched as compact JSON, so a message of ["Already friends"] matches
    // too; numbers and truth values are compared by their text form.
    QString text;
    if (message.isString())
        text = message.toString();
    else if (message.isObject())
        text = QString::fromUtf8(QJsonDocument(message.toObject()).toJson(QJsonDocument::Compact));
    else if (message.isArray())
        text = QString::fromUtf8(QJsonDocument(message.toArray()).toJson(QJsonDocument::Compact));
    else
        text = message.toVariant().toString();
    return text.toLower().contains(QLatin1String("already friends"));
}

}  // namespace quillo
