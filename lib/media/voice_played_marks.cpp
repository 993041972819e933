#include "lib/media/voice_played_marks.h"

#include "lib/base/app_preferences.h"

namespace quillo {

VoicePlayedMarks::VoicePlayedMarks(std::shared_ptr<AppPreferences> preferences) : preferences_(std::move(preferences))
{
}

QCoro::Task<void> VoicePlayedMarks::load(QString userId)
{
    account_ = userId;
    played_.clear();
    if (!preferences_ || userId.isEmpty())
        co_return;
    const QStringList stored = preferences_->getStringList(QLatin1String(kKeyPrefix) + userId).value_or(QStringList());
    played_ = QSet<QString>(stored.begin(), stored.end());
}

QCoro::Task<void> VoicePlayedMarks::clear()
{
    const std::optional<QString> account = account_;
    account_.reset();
    played_.clear();
    if (!preferences_ || !account || account->isEmpty())
        co_return;
    const QString key = QLatin1String(kKeyPrefix) + *account;
    auto removing = preferences_->remove(key);
    co_await std::move(removing);
}

}  // namespace quillo
