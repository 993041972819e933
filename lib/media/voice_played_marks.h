#pragma once

#include "lib/app/chat_media_hooks.h"

#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace quillo {

class AppPreferences;

// Which voice messages the signed-in account has played, kept in the
// preferences under "chat.voice.played." + the account's user id.
class VoicePlayedMarks : public VoicePlayedMarkLoader {
public:
    static constexpr const char* kKeyPrefix = "chat.voice.played.";

    explicit VoicePlayedMarks(std::shared_ptr<AppPreferences> preferences);

    QCoro::Task<void> load(QString userId) override;
    // Sign-out: removes the account's key and forgets the marks.
    QCoro::Task<void> clear();

    bool isPlayed(const QString& messageId) const { return played_.contains(messageId); }
    const std::optional<QString>& account() const { return account_; }

private:
    std::shared_ptr<AppPreferences> preferences_;
    std::optional<QString> account_;
    QSet<QString> played_;
};

}  // namespace quillo
