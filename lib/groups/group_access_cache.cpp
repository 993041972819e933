/*
 * Keeps the last known access rights and check-in state of groups, per signed-in user, in two
 * memory maps backed by JSON texts in the preferences. Every read, write and single removal first
 * turns the group id into a key that includes the user id, and does nothing when no user id can be
 * had. Reads try memory, then the preferences, and delete a stored entry that cannot be used;
 * writes fill memory before the store. Clearing raises a generation number, so a user id lookup
 * still under way is discarded when it comes back. The cache may be destroyed while a coroutine
 * waits, which is why they check a guarded pointer before touching it again.
 */
#include "lib/groups/group_access_cache.h"

#include "lib/base/app_preferences.h"
#include "lib/base/logger.h"
#include "lib/models/json_reader.h"
#include "lib/models/timestamp.h"

#include <QPointer>

#include <cmath>
#include <exception>
#include <vector>

namespace quillo {

namespace {

// The closing dot is part of the match: with a prefix "p", the key "p.u1.g7" belongs to the cache
// and "p2.u1.g7" does not.
QString accessKeyPrefix()
{
    return QString::fromLatin1(GroupAccessCache::kAccessKeyPrefix) + QLatin1Char('.');
}

QString checkInKeyPrefix()
{
    return QString::fromLatin1(GroupAccessCache::kCheckInKeyPrefix) + QLatin1Char('.');
}

// Joins the prefix to a key from scopedKey(): prefix "p", user "u1" and group "g7" give "p.u1.g7".
// The dot must stay the one isGroupCacheKey() looks for, or clearAll() would miss the entries.
QString preferenceKey(const char* prefix, const QString& scopedKey)
{
    return QString::fromLatin1(prefix) + QLatin1Char('.') + scopedKey;
}

// `version` is a number whose integer part is 1.
bool isVersionOne(const QJsonValue& version)
{
    // The text "1" is refused because it is no JSON number; 1.7 truncates to 1 and passes, 2 does
    // not.
    return version.isDouble() && std::trunc(version.toDouble()) == 1.0;
}

QDateTime unixEpochUtc()
{
    return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
}

// A missing or invalid time becomes the Unix epoch, so the snapshot stays usable but looks as old
// as possible.
QDateTime cachedAtOf(const JsonReader& r)
{
    const std::optional<QDateTime> time = r.timestamp(QStringLiteral("cachedAtUtc"));
    return time && time->isValid() ? time->toUTC() : unixEpochUtc();
}

// An absent text is written as an explicit null, so the key is there either way.
QJsonValue optionalText(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

QJsonObject flagsObject(const QMap<QString, bool>& flags)
{
    QJsonObject object;
    for (auto it = flags.begin(); it != flags.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// These keys must match the ones settingsFromJson() reads: a key renamed on one side only would
// come back as its default, without an error. Note that pointsGifts is stored as
// "transferPermission".
OrderedJsonObject settingsJson(const GroupSettings& s)
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("addMembersPermission"), groupPermissionWireName(s.addMembers))
        .insert(QStringLiteral("sendMessagesPermission"), groupPermissionWireName(s.sendMessages))
        .insert(QStringLiteral("editInfoPermission"), groupPermissionWireName(s.editInfo))
        .insert(QStringLiteral("historyVisibleToNewMembers"), s.historyVisibleToNewMembers)
        .insert(QStringLiteral("redPacketPermission"), groupPermissionWireName(s.redPackets))
        .insert(QStringLiteral("transferPermission"), groupPermissionWireName(s.pointsGifts))
        .insert(QStringLiteral("inviteLinkPermission"), groupPermissionWireName(s.inviteLinks))
        .insert(QStringLiteral("autoCheckin"), s.autoCheckin)
        .insert(QStringLiteral("joinByLink"), s.joinByLink)
        .insert(QStringLiteral("joinApproval"), s.joinApproval)
        .insert(QStringLiteral("inviteLinksAllowed"), s.inviteLinksAllowed);
    return json;
}

// Every permission of a stored snapshot reads an absent key as everyone.
GroupSettings settingsFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("GroupAccessSnapshot.settings"));
    GroupSettings s;
    s.addMembers = parseGroupPermission(r.text(QStringLiteral("addMembersPermission")));
    s.sendMessages = parseGroupPermission(r.text(QStringLiteral("sendMessagesPermission")));
    s.editInfo = parseGroupPermission(r.text(QStringLiteral("editInfoPermission")));
    // The second argument is the value for an absent key. The flags do not share one default:
    // history, automatic check-in and join approval fall back to true, joining by link and the
    // permission for invite links to false.
    s.historyVisibleToNewMembers = r.truthOr(QStringLiteral("historyVisibleToNewMembers"), true);
    s.redPackets = parseGroupPermission(r.text(QStringLiteral("redPacketPermission")));
    s.pointsGifts = parseGroupPermission(r.text(QStringLiteral("transferPermission")));
    s.inviteLinks = parseGroupPermission(r.text(QStringLiteral("inviteLinkPermission")));
    s.autoCheckin = r.truthOr(QStringLiteral("autoCheckin"), true);
    s.joinByLink = r.truthOr(QStringLiteral("joinByLink"), false);
    s.joinApproval = r.truthOr(QStringLiteral("joinApproval"), true);
    s.inviteLinksAllowed = r.truthOr(QStringLiteral("inviteLinksAllowed"), false);
    return s;
}

GroupAbilities abilitiesFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("GroupAccessSnapshot.abilities"));
    // The values are assigned by position, so their order must follow the field order of
    // GroupAbilities; two swapped lines would still compile.
    return GroupAbilities{r.strictTruth(QStringLiteral("shareInviteLink")), r.strictTruth(QStringLiteral("sendLinks")),
                          r.strictTruth(QStringLiteral("manageJoining")),
                          r.strictTruth(QStringLiteral("viewCheckins"))};
}

// Waits for every removal, also when one fails; then the first failure goes on.
QCoro::Task<void> awaitAll(std::vector<QCoro::Task<bool>> tasks)
{
    // QCoro tasks start when they are created, so the removals are already under way and this loop
    // only collects their ends. If the first and third throw, the first one's error is passed on
    // and the third's is dropped. The bool results are not looked at.
    std::exception_ptr failure;
    for (auto& task : tasks) {
        try {
            co_await std::move(task);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

// The preference text of a snapshot, or none when the key holds nothing.
// A value of another type is a broken entry like any other.
std::optional<QString> storedText(const AppPreferences& preferences, const QString& key)
{
    try {
        return preferences.getString(key);
    } catch (const PreferenceTypeError&) {
        throw GroupCacheFormatError(QStringLiteral("Invalid cache"));
    }
}

// Text that does not parse and JSON whose top level is no object, such as "[1]", end in the same
// error.
QJsonObject decodeObject(const QString& text)
{
    const std::optional<QJsonValue> value = parseJsonBytes(text.toUtf8());
    if (!value || !value->isObject())
        throw GroupCacheFormatError(QStringLiteral("Invalid cache"));
    return value->toObject();
}

}  // namespace

// Copies the access part of a conversation into a snapshot. The effective features come from the
// caller; none means they are not known, which is kept apart from an empty map through storing and
// reading.
GroupAccessSnapshot GroupAccessSnapshot::fromConversation(const GroupConversation& group, const QDateTime& time,
                                                          std::optional<QMap<QString, bool>> effectiveFeatures)
{
    GroupAccessSnapshot snapshot;
    snapshot.groupId = group->id;
    snapshot.ownerId = group->ownerId;
    snapshot.myRole = group.myRole();
    snapshot.settings = group->settings;
    snapshot.abilities = group->myAbilities;
    snapshot.features = group->features;
    snapshot.effectiveFeatures = std::move(effectiveFeatures);
    snapshot.cachedAtUtc = time.toUTC();
    return snapshot;
}

// Returns a copy of the conversation with the stored owner, settings, abilities, features and role
// laid over it. The group ids are not compared here, so the caller must pair the snapshot with its
// own group. The effective features are not carried over.
GroupConversation GroupAccessSnapshot::applyTo(const GroupConversation& group) const
{
    GroupConversation::Changes changes;
    changes.ownerId = ownerId;
    changes.settings = settings;
    changes.myAbilities = abilities;
    changes.features = features;
    // The role is handed over as an explicit one, since the snapshot holds the role already worked
    // out and not what it was worked out from.
    changes.explicitMyRole = myRole;
    return group.copyWith(changes);
}

OrderedJsonObject GroupAccessSnapshot::toJson() const
{
    OrderedJsonObject json;
    // fromJson() refuses any other version, so a new number here needs a matching change there,
    // and entries already stored would then be dropped on reading.
    json.insert(QStringLiteral("version"), 1)
        .insert(QStringLiteral("groupId"), groupId)
        .insert(QStringLiteral("ownerId"), ownerId)
        .insert(QStringLiteral("myRole"), groupRoleName(myRole))
        .insert(QStringLiteral("settings"), settingsJson(settings));
    // Absent abilities leave the key out altogether, so that they are read back as none and not as
    // four false flags.
    if (abilities) {
        OrderedJsonObject flags;
        flags.insert(QStringLiteral("shareInviteLink"), abilities->shareInviteLink)
            .insert(QStringLiteral("sendLinks"), abilities->sendLinks)
            .insert(QStringLiteral("manageJoining"), abilities->manageJoining)
            .insert(QStringLiteral("viewCheckins"), abilities->viewCheckins);
        json.insert(QStringLiteral("abilities"), flags);
    }
    json.insert(QStringLiteral("features"), flagsObject(features));
    if (effectiveFeatures)
        json.insert(QStringLiteral("effectiveFeatures"), flagsObject(*effectiveFeatures));
    json.insert(QStringLiteral("cachedAtUtc"), timestampToIsoText(cachedAtUtc));
    return json;
}

// Only the version and the settings are required; the other fields have fallbacks. A missing group
// id becomes empty text, which read() then rejects, because it never looks up an empty group id.
GroupAccessSnapshot GroupAccessSnapshot::fromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("GroupAccessSnapshot"));
    if (!isVersionOne(r.value(QStringLiteral("version"))))
        throw GroupCacheFormatError(QStringLiteral("Unsupported group access cache version"));
    const std::optional<QJsonObject> settings = r.nestedObject(QStringLiteral("settings"));
    if (!settings)
        throw GroupCacheFormatError(QStringLiteral("Missing group settings"));
    GroupAccessSnapshot snapshot;
    snapshot.groupId = r.textOr(QStringLiteral("groupId"), QString());
    snapshot.ownerId = r.textOr(QStringLiteral("ownerId"), QString());
    snapshot.myRole = parseGroupRole(r.text(QStringLiteral("myRole")));
    snapshot.settings = settingsFromJson(*settings);
    snapshot.abilities = r.nested(QStringLiteral("abilities"), abilitiesFromJson);
    snapshot.features = readFeatureMap(r.value(QStringLiteral("features")));
    // Tests for presence first: a stored "{}" comes back as an empty map, a missing key as none.
    if (!r.isNone(QStringLiteral("effectiveFeatures")))
        snapshot.effectiveFeatures = readFeatureMap(r.value(QStringLiteral("effectiveFeatures")));
    snapshot.cachedAtUtc = cachedAtOf(r);
    return snapshot;
}

OrderedJsonObject GroupCheckInSnapshot::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("version"), 1)
        .insert(QStringLiteral("groupId"), groupId)
        .insert(QStringLiteral("today"), today)
        .insert(QStringLiteral("timezone"), timezone)
        .insert(QStringLiteral("checkedInToday"), checkedInToday)
        .insert(QStringLiteral("currentStreak"), currentStreak);
    // Without a record the key is left out; within a record, missing texts and a missing time are
    // written as null.
    if (checkin) {
        const QJsonValue checkedInAt =
            checkin->checkedInAt ? QJsonValue(timestampToIsoText(*checkin->checkedInAt)) : QJsonValue::Null;
        OrderedJsonObject record;
        record.insert(QStringLiteral("id"), optionalText(checkin->id))
            .insert(QStringLiteral("checkinDate"), optionalText(checkin->checkinDate))
            .insert(QStringLiteral("checkedInAt"), checkedInAt)
            .insert(QStringLiteral("streak"), checkin->streak);
        json.insert(QStringLiteral("checkin"), record);
    }
    json.insert(QStringLiteral("cachedAtUtc"), timestampToIsoText(cachedAtUtc));
    return json;
}

// The status does not name its group, so the caller supplies the id, and read() later checks it
// against the requested one. A missing day or time zone becomes empty text, after which absent and
// empty can no longer be told apart.
GroupCheckInSnapshot GroupCheckInSnapshot::fromStatus(const GroupCheckInStatus& status, const QDateTime& at,
                                                      const QString& groupId)
{
    GroupCheckInSnapshot snapshot;
    snapshot.groupId = groupId;
    snapshot.today = status.today.value_or(QString());
    snapshot.timezone = status.timezone.value_or(QString());
    snapshot.checkedInToday = status.checkedInToday;
    snapshot.currentStreak = status.currentStreak;
    snapshot.checkin = status.checkin;
    snapshot.cachedAtUtc = at.toUTC();
    return snapshot;
}

// Here the version alone is required. Without a stored record the check-in stays none, and a
// missing streak reads as 0.
GroupCheckInSnapshot GroupCheckInSnapshot::fromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("GroupCheckInSnapshot"));
    if (!isVersionOne(r.value(QStringLiteral("version"))))
        throw GroupCacheFormatError(QStringLiteral("Unsupported check-in cache version"));
    GroupCheckInSnapshot snapshot;
    snapshot.groupId = r.textOr(QStringLiteral("groupId"), QString());
    snapshot.today = r.textOr(QStringLiteral("today"), QString());
    snapshot.timezone = r.textOr(QStringLiteral("timezone"), QString());
    snapshot.checkedInToday = r.strictTruth(QStringLiteral("checkedInToday"));
    snapshot.currentStreak = r.integerOr(QStringLiteral("currentStreak"), 0);
    snapshot.checkin = r.nested(QStringLiteral("checkin"), groupCheckInRecordFromJson);
    snapshot.cachedAtUtc = cachedAtOf(r);
    return snapshot;
}

// Matches both kinds of entry for every user, since the user id comes only after the prefix.
bool isGroupCacheKey(const QString& key)
{
    return key.startsWith(accessKeyPrefix()) || key.startsWith(checkInKeyPrefix());
}

GroupAccessCache::GroupAccessCache(std::shared_ptr<AppPreferences> preferences, CurrentUserIdReader readCurrentUserId)
    : preferences_(std::move(preferences)), readCurrentUserId_(std::move(readCurrentUserId))
{
}

GroupAccessCache::~GroupAccessCache() = default;

// Gives the user id that separates one account's entries from another's. A remembered id is
// returned at once; otherwise the reader is asked, and its answer is used only if the cache still
// exists and was not cleared meanwhile.
QCoro::Task<std::optional<QString>> GroupAccessCache::accountScope(bool remember)
{
    if (scope_ && !scope_->isEmpty()) {
        const QString scope = *scope_;
        co_return scope;
    }
    if (!readCurrentUserId_)
        co_return std::nullopt;
    QPointer<GroupAccessCache> self(this);
    // Taken before the wait. If clearAll() raises it from 3 to 4 while the id is being read, the
    // comparison below fails and the old account's id is neither returned nor remembered.
    const int generation = generation_;
    auto read = readCurrentUserId_();
    const std::optional<QString> id = co_await std::move(read);
    // The pointer has to be tested first, because the generation is read through it.
    if (!self || self->generation_ != generation || !id || id->isEmpty())
        co_return std::nullopt;
    if (remember)
        self->scope_ = id;
    co_return id;
}

// Builds "<user id>.<group id>", or none for an empty group id or an unknown user. The group id is
// taken by value because a reference could dangle once the coroutine is suspended.
QCoro::Task<std::optional<QString>> GroupAccessCache::scopedKey(QString groupId, bool remember)
{
    if (groupId.isEmpty())
        co_return std::nullopt;
    auto lookup = accountScope(remember);
    const std::optional<QString> scope = co_await std::move(lookup);
    if (!scope)
        co_return std::nullopt;
    co_return *scope + QLatin1Char('.') + groupId;
}

// Shared by both kinds of snapshot: the member pointer selects the memory map, the prefix the
// stored entry, and Snapshot::fromJson the format. A hit in memory skips the preferences; a stored
// entry that passes its checks is put into memory for the next read.
template <typename Snapshot>
QCoro::Task<std::optional<Snapshot>> GroupAccessCache::read(QString groupId,
                                                            QHash<QString, Snapshot> GroupAccessCache::*map,
                                                            const char* prefix, QString what)
{
    QPointer<GroupAccessCache> self(this);
    auto lookup = scopedKey(groupId);
    const std::optional<QString> key = co_await std::move(lookup);
    if (!key || !self)
        co_return std::nullopt;
    const auto cached = (self->*map).constFind(*key);
    if (cached != (self->*map).constEnd()) {
        const Snapshot snapshot = *cached;
        co_return snapshot;
    }
    const QString preference = preferenceKey(prefix, *key);
    // A shared pointer of its own keeps the store alive for the removal below, even if the cache
    // is destroyed during that wait.
    std::shared_ptr<AppPreferences> preferences = self->preferences_;
    QString failure;
    try {
        const std::optional<QString> text = storedText(*preferences, preference);
        // Empty text counts as nothing stored, so it is neither logged nor removed.
        if (!text || text->isEmpty())
            co_return std::nullopt;
        const Snapshot snapshot = Snapshot::fromJson(decodeObject(*text));
        // An entry under the key of "g7" that says "g8" is treated as broken, so one group's
        // rights are never returned for another.
        if (snapshot.groupId != groupId)
            throw GroupCacheFormatError(QStringLiteral("Group mismatch"));
        (self->*map).insert(*key, snapshot);
        co_return snapshot;
    } catch (const std::exception& error) {
        // Only the message is carried out of the handler: C++ allows no co_await inside a catch
        // block, and the removal has to be awaited.
        failure = describeError(error);
    }
    debugLog(QStringLiteral("[GroupAccessCache] ignored ") + what + QStringLiteral(" cache: ") + failure);
    auto removal = preferences->remove(preference);
    co_await std::move(removal);
    co_return std::nullopt;
}

// Puts the snapshot into memory before the store is asked, so reads see it while the saving still
// runs. If the store refuses, the caller gets an exception, but the memory copy stays.
template <typename Snapshot>
QCoro::Task<void> GroupAccessCache::write(Snapshot snapshot, QHash<QString, Snapshot> GroupAccessCache::*map,
                                          const char* prefix)
{
    QPointer<GroupAccessCache> self(this);
    auto lookup = scopedKey(snapshot.groupId);
    const std::optional<QString> key = co_await std::move(lookup);
    // Without a group id or a known user nothing is kept, and the caller gets no error.
    if (!key || !self)
        co_return;
    (self->*map).insert(*key, snapshot);
    const QString preference = preferenceKey(prefix, *key);
    const QString text = QString::fromUtf8(snapshot.toJson().toJsonBytes());
    std::shared_ptr<AppPreferences> preferences = self->preferences_;
    auto storing = preferences->setString(preference, text);
    const bool stored = co_await std::move(storing);
    if (!stored)
        throw std::runtime_error("the preference store did not take the group cache entry");
}

QCoro::Task<std::optional<GroupAccessSnapshot>> GroupAccessCache::readAccess(QString groupId)
{
    const QString what = QStringLiteral("access");
    // The map's type fixes the snapshot type, but the prefix is a plain string that the compiler
    // cannot check against it. With the check-in prefix here, a good check-in entry would fail for
    // its missing settings and be deleted.
    auto reading = read(groupId, &GroupAccessCache::access_, kAccessKeyPrefix, what);
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<GroupCheckInSnapshot>> GroupAccessCache::readCheckIn(QString groupId)
{
    const QString what = QStringLiteral("check-in");
    auto reading = read(groupId, &GroupAccessCache::checkIns_, kCheckInKeyPrefix, what);
    co_return co_await std::move(reading);
}

QCoro::Task<void> GroupAccessCache::writeAccess(GroupAccessSnapshot snapshot)
{
    auto writing = write(std::move(snapshot), &GroupAccessCache::access_, kAccessKeyPrefix);
    co_await std::move(writing);
}

QCoro::Task<void> GroupAccessCache::writeCheckIn(GroupCheckInSnapshot snapshot)
{
    auto writing = write(std::move(snapshot), &GroupAccessCache::checkIns_, kCheckInKeyPrefix);
    co_await std::move(writing);
}

// Forgets both snapshots of one group for the current user, in memory and in the preferences.
QCoro::Task<void> GroupAccessCache::remove(QString groupId)
{
    QPointer<GroupAccessCache> self(this);
    // The user id found for a removal is not remembered, so removing a group never sets the
    // cache's account.
    auto lookup = scopedKey(groupId, false);
    const std::optional<QString> key = co_await std::move(lookup);
    if (!key || !self)
        co_return;
    self->access_.remove(*key);
    self->checkIns_.remove(*key);
    std::shared_ptr<AppPreferences> preferences = self->preferences_;
    std::vector<QCoro::Task<bool>> removals;
    // Both removals start here, before either is awaited, so a failure of one does not keep the
    // other from being tried.
    removals.push_back(preferences->remove(preferenceKey(kAccessKeyPrefix, *key)));
    removals.push_back(preferences->remove(preferenceKey(kCheckInKeyPrefix, *key)));
    auto waiting = awaitAll(std::move(removals));
    co_await std::move(waiting);
}

// Empties the cache for all accounts, so it needs no user id. The generation, the maps and the
// remembered id change before the first wait, so a caller that does not await the task still finds
// memory empty straight away.
QCoro::Task<void> GroupAccessCache::clearAll()
{
    ++generation_;
    access_.clear();
    checkIns_.clear();
    scope_.reset();
    std::shared_ptr<AppPreferences> preferences = preferences_;
    std::vector<QCoro::Task<bool>> removals;
    // Goes by the stored keys and not by the maps, because entries of other users, or ones not
    // read yet, exist only in the preferences.
    for (const QString& key : preferences->keys()) {
        if (isGroupCacheKey(key))
            removals.push_back(preferences->remove(key));
    }
    // Nothing after this wait touches the cache, so no guarded pointer is needed here, unlike in
    // remove().
    auto waiting = awaitAll(std::move(removals));
    co_await std::move(waiting);
}

}  // namespace quillo
