#include "lib/transport/stores/account_feature_store.h"

#include "lib/base/app_preferences.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/models/json_reader.h"
#include "lib/models/timestamp.h"
#include "lib/transport/api/api_client.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <stdexcept>

namespace quillo {

namespace {

const QString kTag = QStringLiteral("AccountFeatureStore");

QString cacheKey(const QString& userId)
{
    return QString::fromLatin1(AccountFeatureStore::kCacheKeyPrefix) + userId;
}

// The flag map of an answer: its `features` object, else the whole object;
// only truth values count.
QMap<QString, bool> flagsOfAnswer(const QJsonObject& answer)
{
    const QJsonValue nested = answer.value(QStringLiteral("features"));
    return readFeatureMap(nested.isObject() ? nested : QJsonValue(answer));
}

// The cache's text with its keys in their fixed order: version, features,
// cachedAtUtc.
QString cacheText(const QMap<QString, bool>& features, const QDateTime& cachedAtUtc)
{
    QJsonObject flags;
    for (auto it = features.begin(); it != features.end(); ++it)
        flags.insert(it.key(), it.value());
    const QString flagsText = QString::fromUtf8(QJsonDocument(flags).toJson(QJsonDocument::Compact));
    const QString time = timestampToIsoText(cachedAtUtc);
    return QStringLiteral("{\"version\":1,\"features\":%1,\"cachedAtUtc\":\"%2\"}").arg(flagsText, time);
}

class CacheFormatError : public std::runtime_error {
public:
    explicit CacheFormatError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

}  // namespace

AccountFeatureSource::~AccountFeatureSource() = default;

QCoro::Task<QJsonObject> FeatureSourceOverApi::getMyFeatures()
{
    auto call = api_->getMyFeatures();
    co_return co_await std::move(call);
}

AccountFeatureStore::AccountFeatureStore(std::shared_ptr<AccountFeatureSource> source,
                                         std::shared_ptr<AppPreferences> preferences,
                                         CurrentUserIdReader readCurrentUserId)
    : source_(std::move(source)), preferences_(std::move(preferences)), readCurrentUserId_(std::move(readCurrentUserId))
{
}

AccountFeatureStore::~AccountFeatureStore() = default;

void AccountFeatureStore::log(const QString& line) const
{
    debugLog(QStringLiteral("[AccountFeatureStore] ") + line);
}

QCoro::Task<std::optional<QString>> AccountFeatureStore::currentUserId(bool remember)
{
    if (userId_ && !userId_->isEmpty()) {
        const QString id = *userId_;
        co_return id;
    }
    QPointer<AccountFeatureStore> self(this);
    auto read = readCurrentUserId_();
    const std::optional<QString> id = co_await std::move(read);
    if (!id || id->isEmpty())
        co_return std::nullopt;
    if (remember && self)
        self->userId_ = id;
    co_return id;
}

QCoro::Task<void> AccountFeatureStore::ensureLoaded()
{
    QPointer<AccountFeatureStore> self(this);
    if (!features_) {
        auto load = loadCache();
        co_await std::move(load);
    }
    if (self && !self->features_) {
        auto fetch = self->refresh();
        co_await std::move(fetch);
    }
}

QCoro::Task<void> AccountFeatureStore::refresh()
{
    Completer<void> done;
    if (refreshInFlight_) {
        done = refreshInFlight_->done;
    } else {
        refreshGeneration_ = generation_;
        refreshInFlight_ = Flight{++nextFlight_, done};
        startDetached(runRefresh(QPointer<AccountFeatureStore>(this), refreshInFlight_->id, done), kTag,
                      QStringLiteral("refresh"));
    }
    auto waiting = done.future();
    co_await std::move(waiting);
}

QCoro::Task<void> AccountFeatureStore::runRefresh(QPointer<AccountFeatureStore> self, quint64 flight,
                                                  Completer<void> done)
{
    const int generation = self->generation_;
    Q_EMIT self->changed();
    std::shared_ptr<AccountFeatureSource> source = self->source_;
    try {
        auto fetch = source->getMyFeatures();
        const QJsonObject answer = co_await std::move(fetch);
        if (self && self->generation_ == generation) {
            self->features_ = flagsOfAnswer(answer);
            self->cachedAtUtc_ = QDateTime::currentDateTimeUtc();
            auto write = writeCache(self, generation);
            co_await std::move(write);
        }
    } catch (const std::exception& error) {
        if (self && self->generation_ == generation)
            self->log(QStringLiteral("refresh failed: ") + describeError(error));
    } catch (...) {
        if (self && self->generation_ == generation)
            self->log(QStringLiteral("refresh failed: unknown error"));
    }
    if (self) {
        if (self->generation_ == generation)
            Q_EMIT self->changed();
        // A refresh forgotten by a reset must not clear the one after it.
        if (self->refreshInFlight_ && self->refreshInFlight_->id == flight)
            self->refreshInFlight_.reset();
    }
    done.complete();
}

QCoro::Task<void> AccountFeatureStore::writeCache(QPointer<AccountFeatureStore> self, int generation)
{
    auto who = self->currentUserId(true);
    const std::optional<QString> id = co_await std::move(who);
    if (!self || self->generation_ != generation || !id || id->isEmpty() || !self->features_)
        co_return;
    const QString text = cacheText(*self->features_, self->cachedAtUtc_.value_or(QDateTime::currentDateTimeUtc()));
    auto write = self->preferences_->setString(cacheKey(*id), text);
    const bool written = co_await std::move(write);
    if (!written)
        throw std::runtime_error("the preference store did not take the feature cache");
}

QCoro::Task<void> AccountFeatureStore::loadCache()
{
    Completer<void> done;
    if (loadInFlight_) {
        done = loadInFlight_->done;
    } else {
        loadInFlight_ = Flight{++nextFlight_, done};
        startDetached(runLoad(QPointer<AccountFeatureStore>(this), loadInFlight_->id, done), kTag,
                      QStringLiteral("load"));
    }
    auto waiting = done.future();
    co_await std::move(waiting);
}

QCoro::Task<void> AccountFeatureStore::runLoad(QPointer<AccountFeatureStore> self, quint64 flight, Completer<void> done)
{
    const int generation = self->generation_;
    try {
        auto who = self->currentUserId(true);
        const std::optional<QString> id = co_await std::move(who);
        if (self && self->generation_ == generation && id) {
            const std::optional<QString> text = self->preferences_->getString(cacheKey(*id));
            if (text && !text->isEmpty()) {
                QJsonParseError parse;
                const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &parse);
                if (!document.isObject())
                    throw CacheFormatError(QStringLiteral("Invalid feature cache"));
                const QJsonObject cache = document.object();
                const QJsonValue version = cache.value(QStringLiteral("version"));
                if (!version.isUndefined() && !version.isNull() && !version.isDouble())
                    throw CacheFormatError(QStringLiteral("Invalid feature cache version: ") + jsonKindName(version));
                const QJsonValue flags = cache.value(QStringLiteral("features"));
                if (version.isDouble() && version.toDouble() == 1 && flags.isObject() &&
                    self->generation_ == generation && !self->features_) {
                    self->features_ = readFeatureMap(flags);
                    const QString at = jsonTextForm(cache.value(QStringLiteral("cachedAtUtc"))).value_or(QString());
                    const std::optional<QDateTime> parsed = parseTimestampOrNull(at);
                    self->cachedAtUtc_ = parsed ? std::optional<QDateTime>(parsed->toUTC()) : std::nullopt;
                    Q_EMIT self->changed();
                }
            }
        }
    } catch (const std::exception& error) {
        if (self)
            self->log(QStringLiteral("cached features ignored: ") + describeError(error));
    }
    if (self && self->loadInFlight_ && self->loadInFlight_->id == flight)
        self->loadInFlight_.reset();
    done.complete();
}

void AccountFeatureStore::resetState()
{
    userId_.reset();
    features_.reset();
    cachedAtUtc_.reset();
    loadInFlight_.reset();
    refreshInFlight_.reset();
    refreshGeneration_ = -1;
}

QCoro::Task<void> AccountFeatureStore::reloadForAccount()
{
    QPointer<AccountFeatureStore> self(this);
    ++generation_;
    userId_.reset();
    features_.reset();
    cachedAtUtc_.reset();
    loadInFlight_.reset();
    Q_EMIT changed();
    auto load = loadCache();
    co_await std::move(load);
    if (self && self->refreshGeneration_ != self->generation_) {
        auto fetch = self->refresh();
        co_await std::move(fetch);
    }
}

QCoro::Task<void> AccountFeatureStore::forgetAccount()
{
    QPointer<AccountFeatureStore> self(this);
    ++generation_;
    auto who = currentUserId(false);
    const std::optional<QString> id = co_await std::move(who);
    if (!self)
        co_return;
    if (id) {
        auto remove = preferences_->remove(cacheKey(*id));
        co_await std::move(remove);
    }
    if (!self)
        co_return;
    resetState();
    Q_EMIT changed();
}

QCoro::Task<void> AccountFeatureStore::clearAll()
{
    QPointer<AccountFeatureStore> self(this);
    ++generation_;
    std::vector<QCoro::Task<bool>> removals;
    const QString prefix = QString::fromLatin1(kCacheKeyPrefix);
    for (const QString& key : preferences_->keys()) {
        if (key.startsWith(prefix))
            removals.push_back(preferences_->remove(key));
    }
    for (auto& removal : removals)
        co_await std::move(removal);
    if (!self)
        co_return;
    resetState();
    Q_EMIT changed();
}

}  // namespace quillo
