/*
 * Keeps one account's played voice keys in memory and mirrors them to the preferences. load fills
 * a set for quick lookups and a list for the stored order, mark adds to both and writes the list,
 * and clear empties them. An account has to be loaded before mark has any effect.
 */
#include "lib/media/voice_played_marks.h"

#include "lib/base/app_preferences.h"
#include "lib/media/voice_playback_controller.h"
#include "lib/models/chat_message.h"
#include "lib/transport/stores/secure_store.h"

namespace quillo {

VoicePlayedMarks::VoicePlayedMarks(std::shared_ptr<AppPreferences> preferences,
                                   std::shared_ptr<SecureStore> secureStore)
    : preferences_(std::move(preferences)), secureStore_(std::move(secureStore))
{
}

QCoro::Task<void> VoicePlayedMarks::load(QString accountKey)
{
    const QString given = accountKey.trimmed();
    if (given.isEmpty()) {
        if (loading_ || account_)
            co_return;
        loading_ = true;
    }
    QString account = given;
    if (account.isEmpty() && secureStore_) {
        auto reading = readCurrentUserId(*secureStore_);
        const std::optional<QString> userId = co_await std::move(reading);
        account = userId.value_or(QString()).trimmed();
    }
    if (account.isEmpty()) {
        if (given.isEmpty())
            loading_ = false;
        co_return;
    }
    if (account == account_)
        co_return;
    // The previous account's marks go before the new ones are read; otherwise the next mark would
    // write them into the new account's list.
    account_ = account;
    order_.clear();
    played_.clear();
    if (preferences_) {
        const QStringList stored =
            preferences_->getStringList(QLatin1String(kKeyPrefix) + account).value_or(QStringList());
        for (const QString& key : stored) {
            // A stored list of a, b, a becomes a, b: the first position counts.
            if (!played_.contains(key)) {
                played_.insert(key);
                order_.append(key);
            }
        }
    }
    emit changed();
}

bool VoicePlayedMarks::isPlayed(const ChatMessage& message) const
{
    const std::optional<QString> key = voiceKeyOf(message);
    return key && played_.contains(*key);
}

QCoro::Task<void> VoicePlayedMarks::mark(ChatMessage message)
{
    const std::optional<QString> key = voiceKeyOf(message);
    if (!key || !account_ || played_.contains(*key))
        co_return;
    // Added before the write is awaited, so isPlayed is true at once and a second mark of the same
    // key returns early.
    played_.insert(*key);
    order_.append(*key);
    if (preferences_) {
        const QString storeKey = QLatin1String(kKeyPrefix) + *account_;
        const QStringList list = order_;
        auto writing = preferences_->setStringList(storeKey, list);
        co_await std::move(writing);
    }
    emit changed();
}

QCoro::Task<void> VoicePlayedMarks::clear()
{
    const std::optional<QString> account = account_;
    if (preferences_ && account && !account->isEmpty()) {
        // The stored list is removed while the account is still known, as its key is built from
        // it.
        const QString key = QLatin1String(kKeyPrefix) + *account;
        auto removing = preferences_->remove(key);
        co_await std::move(removing);
    }
    account_.reset();
    loading_ = false;
    order_.clear();
    played_.clear();
    emit changed();
}

}  // namespace quillo
