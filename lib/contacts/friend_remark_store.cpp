/*
 * Holds the friend remarks of the current account, in memory and as one JSON text per account in
 * the preferences. load() fills the memory; setRemark() and mergeRemarks() change it, queue a
 * write and emit changed. Writes form a chain through writeChain_, so they reach the preferences
 * one after another in the order they were made. knownIds_ runs beside the remarks and also holds
 * ids known to have none. clear() empties the memory, raises generation_ to stop a load in
 * progress and then removes the stored text.
 */
#include "lib/contacts/friend_remark_store.h"

#include "lib/base/app_preferences.h"
#include "lib/base/detached_task.h"
#include "lib/base/json_bytes.h"
#include "lib/base/logger.h"
#include "lib/models/json_reader.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace quillo {
namespace {

void log(const QString& line)
{
    debugLog(QStringLiteral("[FriendRemarkStore] ") + line);
}

// Trimmed; a blank remark is none.
std::optional<QString> normalizedRemark(const std::optional<QString>& remark)
{
    if (!remark)
        return std::nullopt;
    const QString trimmed = remark->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Why stored text is not JSON, for the log line.
QString jsonProblem(const QByteArray& bytes)
{
    QJsonParseError error;
    QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return error.errorString();
    return QStringLiteral("not valid JSON");
}

// One link of the write chain: waits for the write before it, writes, and
// lets the next one go whatever became of its own write.
QCoro::Task<void> writeAfter(Completer<void> previous, Completer<void> done,
                             std::shared_ptr<AppPreferences> preferences, QString key, QString text)
{
    auto waiting = previous.future();
    co_await std::move(waiting);
    try {
        auto writing = preferences->setString(key, text);
        const bool stored = co_await std::move(writing);
        if (!stored)
            log(QStringLiteral("persist failed: the preferences did not take the write"));
    } catch (...) {
        log(QStringLiteral("persist failed: ") + describeError(std::current_exception()));
    }
    done.complete();
}

}  // namespace

void FriendRemarkStore::Remarks::put(const QString& id, const QString& remark)
{
    // order keeps the place of the first insert, and a repeated put() replaces the text without
    // moving it: A, B, then A again stays A, B.
    if (!byId.contains(id))
        order.append(id);
    byId.insert(id, remark);
}

void FriendRemarkStore::Remarks::remove(const QString& id)
{
    if (byId.remove(id) > 0)
        order.removeOne(id);
}

void FriendRemarkStore::Remarks::clear()
{
    order.clear();
    byId.clear();
}

FriendRemarkStore::FriendRemarkStore(std::shared_ptr<AppPreferences> preferences, AccountIdReader readAccountId)
    : preferences_(std::move(preferences)), readAccountId_(std::move(readAccountId))
{
    // The chain starts completed; otherwise the first write would wait for a predecessor that does
    // not exist.
    writeChain_.complete();
}

FriendRemarkStore::~FriendRemarkStore() = default;

QString FriendRemarkStore::storageKey(const QString& accountId)
{
    return QString::fromLatin1(kKeyPrefix) + u'_' + accountId;
}

QCoro::Task<void> FriendRemarkStore::ensureLoaded()
{
    auto running = loadInFlight_.run([this] { return load(); });
    co_await std::move(running);
}

QCoro::Task<void> FriendRemarkStore::load()
{
    const quint64 generation = generation_;
    auto reading = readAccountId();
    const std::optional<QString> id = co_await std::move(reading);
    // A clear while the account was read: the account has left.
    if (generation != generation_)
        co_return;
    // With loaded_ set and accountId_ empty, later changes live in memory only, and the next load
    // for an account discards them instead of carrying them over.
    if (!id) {
        remarks_.clear();
        knownIds_.clear();
        accountId_.reset();
        loaded_ = true;
        emit changed();
        co_return;
    }
    if (loaded_ && accountId_ == id)
        co_return;

    // Only what was written before the very first load carries over.
    Remarks pending;
    QSet<QString> pendingKnown;
    if (!loaded_) {
        pending = remarks_;
        pendingKnown = knownIds_;
    }
    remarks_.clear();
    knownIds_.clear();
    readStored(*id);
    for (const QString& userId : pending.order)
        remarks_.put(userId, pending.byId.value(userId));
    // pendingKnown also covers remarks removed before the load. With {"7":"Ann"} stored and 7
    // cleared beforehand, 7 is in pendingKnown but not in pending.byId, so the stored "Ann" is
    // dropped here instead of returning.
    for (const QString& userId : pendingKnown) {
        if (!pending.byId.contains(userId))
            remarks_.remove(userId);
        knownIds_.insert(userId);
    }
    // persist() does nothing without accountId_, so the changes made before the load are written
    // only now, after it is set.
    accountId_ = id;
    loaded_ = true;
    if (!pendingKnown.isEmpty())
        persist();
    emit changed();
}

void FriendRemarkStore::readStored(const QString& accountId)
{
    std::optional<QString> stored;
    try {
        stored = preferences_->getString(storageKey(accountId));
    } catch (const std::exception& error) {
        log(QStringLiteral("ignored invalid cache: ") + describeError(error));
        return;
    }
    if (!stored || stored->isEmpty())
        return;
    const QByteArray bytes = stored->toUtf8();
    const std::optional<QJsonValue> value = parseJsonBytes(bytes);
    if (!value) {
        log(QStringLiteral("ignored invalid cache: ") + jsonProblem(bytes));
        return;
    }
    if (!value->isObject())
        return;
    const QJsonObject object = value->toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString userId = it.key().trimmed();
        const QString remark = jsonTextForm(it.value()).value_or(QString()).trimmed();
        if (userId.isEmpty() || remark.isEmpty())
            continue;
        remarks_.put(userId, remark);
        knownIds_.insert(userId);
    }
}

QCoro::Task<std::optional<QString>> FriendRemarkStore::readAccountId()
{
    std::optional<QString> id;
    try {
        if (readAccountId_) {
            auto reading = readAccountId_();
            id = co_await std::move(reading);
        }
    } catch (...) {
        log(QStringLiteral("account lookup failed: ") + describeError(std::current_exception()));
        id.reset();
    }
    // A missing reader, a failed lookup and a blank id all end as nullopt, which load() treats as
    // no account.
    if (id) {
        const QString trimmed = id->trimmed();
        if (trimmed.isEmpty())
            co_return std::nullopt;
        co_return trimmed;
    }
    co_return std::nullopt;
}

std::optional<QString> FriendRemarkStore::remarkOf(const QString& userId) const
{
    const auto found = remarks_.byId.constFind(userId.trimmed());
    if (found == remarks_.byId.constEnd())
        return std::nullopt;
    return *found;
}

bool FriendRemarkStore::hasRemarkEntry(const QString& userId) const
{
    return knownIds_.contains(userId.trimmed());
}

bool FriendRemarkStore::apply(const QString& userId, const std::optional<QString>& remark)
{
    const QString id = userId.trimmed();
    if (id.isEmpty())
        return false;
    const std::optional<QString> normalized = normalizedRemark(remark);
    // An id seen for the first time counts as a change even without a remark, because
    // hasRemarkEntry() turns true for it. Repeating the same call then returns false, so
    // setRemark() neither writes nor emits.
    if (knownIds_.contains(id) && remarkOf(id) == normalized)
        return false;
    knownIds_.insert(id);
    if (normalized)
        remarks_.put(id, *normalized);
    else
        remarks_.remove(id);
    return true;
}

void FriendRemarkStore::setRemark(const QString& userId, std::optional<QString> remark)
{
    if (!apply(userId, remark))
        return;
    persist();
    emit changed();
}

QCoro::Task<void> FriendRemarkStore::mergeRemarks(QMap<QString, std::optional<QString>> remarks)
{
    bool anyChanged = false;
    // apply() stands left of ||; the other way round, the first change would short-circuit it and
    // the remaining entries would be skipped.
    for (auto it = remarks.cbegin(); it != remarks.cend(); ++it)
        anyChanged = apply(it.key(), it.value()) || anyChanged;
    if (anyChanged) {
        persist();
        emit changed();
    }
    co_return;
}

void FriendRemarkStore::persist()
{
    if (!accountId_ || accountId_->isEmpty())
        return;
    // The new tail replaces the old one before the write starts, so a persist() that follows waits
    // for this one. The text is built now, not when the write's turn comes, and later changes
    // bring their own write.
    const Completer<void> previous = writeChain_;
    const Completer<void> done;
    writeChain_ = done;
    startDetached(writeAfter(previous, done, preferences_, storageKey(*accountId_), snapshot()),
                  QStringLiteral("FriendRemarkStore"), QStringLiteral("persist"));
}

QString FriendRemarkStore::snapshot() const
{
    // Ids known to have no remark are not written, so after a restart they are unknown again until
    // the store is told about them.
    OrderedJsonObject object;
    for (const QString& userId : remarks_.order)
        object.insert(userId, remarks_.byId.value(userId));
    return QString::fromUtf8(object.toJsonBytes());
}

QCoro::Task<void> FriendRemarkStore::writesSettled() const
{
    const Completer<void> tail = writeChain_;
    auto waiting = tail.future();
    co_await std::move(waiting);
}

QCoro::Task<void> FriendRemarkStore::clear()
{
    // The id is needed for the storage key at the end, so it is fetched before accountId_ is
    // dropped.
    std::optional<QString> id = accountId_;
    if (!id) {
        auto reading = readAccountId();
        id = co_await std::move(reading);
    }
    remarks_.clear();
    knownIds_.clear();
    // While this is empty persist() returns early, so no new write for the account can join the
    // queue that is awaited below.
    accountId_.reset();
    loaded_ = true;
    ++generation_;
    emit changed();

    // A write still queued for the account would bring its key back.
    auto settled = writesSettled();
    co_await std::move(settled);
    if (!id)
        co_return;
    try {
        auto removing = preferences_->remove(storageKey(*id));
        const bool removed = co_await std::move(removing);
        if (!removed)
            log(QStringLiteral("clear failed: the preferences did not take the removal"));
    } catch (...) {
        log(QStringLiteral("clear failed: ") + describeError(std::current_exception()));
    }
}

}  // namespace quillo
