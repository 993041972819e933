#pragma once

#include "lib/app/chat_media_hooks.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace quillo {

class AppPreferences;
class ChatMessage;
class SecureStore;

// Which incoming voice messages the signed-in account has played (by voice
// key), kept in the preferences under "chat.voice.played." + the account's
// user id as a list in the order they were first played, so that bubbles
// show an unread dot on the others. Loaded lazily, removed at sign-out.
// Listeners hear `changed`.
class VoicePlayedMarks : public QObject, public VoicePlayedMarkLoader {
    Q_OBJECT
public:
    static constexpr const char* kKeyPrefix = "chat.voice.played.";

    VoicePlayedMarks(std::shared_ptr<AppPreferences> preferences, std::shared_ptr<SecureStore> secureStore);

    // With a blank key: the signed-in user's marks, unless a load runs or an
    // account is loaded. A key of another account switches to it.
    QCoro::Task<void> load(QString accountKey = {}) override;
    bool isPlayed(const ChatMessage& message) const;
    bool isPlayed(const QString& voiceKey) const { return played_.contains(voiceKey); }
    // Adds the message's key and writes the list; nothing without an account
    // or for a key already played.
    QCoro::Task<void> mark(ChatMessage message);
    // Sign-out: removes the account's key and forgets the marks.
    QCoro::Task<void> clear();

    const std::optional<QString>& account() const { return account_; }
    const QStringList& playedKeys() const { return order_; }

signals:
    void changed();

private:
    std::shared_ptr<AppPreferences> preferences_;
    std::shared_ptr<SecureStore> secureStore_;
    std::optional<QString> account_;
    bool loading_ = false;
    QStringList order_;
    QSet<QString> played_;
};

}  // namespace quillo
