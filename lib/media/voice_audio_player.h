#pragma once

#include "lib/base/completer.h"

#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace quillo {

class Clock;
class ModuleAudioPlayer;

// Where a voice message's audio comes from: a local file or a URL. The MIME
// type defaults to "audio/mp4".
struct AudioSource {
    enum class Kind { local, remote };
    Kind kind = Kind::local;
    QString location;
    QString mimeType = QStringLiteral("audio/mp4");

    bool isLocal() const { return kind == Kind::local; }
    bool operator==(const AudioSource&) const = default;
};

AudioSource localAudioSource(QString path, QString mimeType = QStringLiteral("audio/mp4"));
AudioSource remoteAudioSource(QString url, QString mimeType = QStringLiteral("audio/mp4"));

// A path or URL as an audio source: a URL whose scheme is http, https or blob
// (in any case) is remote, everything else (no scheme, another one, a text
// that does not parse, an empty text) is a local path. "audio/mp4" both.
AudioSource audioSourceOf(const QString& pathOrUrl);

// The voice messages' audio player: each operation completes once the player
// got there and fails when it cannot (a source it refuses).
class VoiceAudioPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~VoiceAudioPlayer() override;

    virtual QCoro::Task<void> stop() = 0;
    virtual QCoro::Task<void> setVolume(double volume) = 0;
    // Loads the source; a stop or a newer source ends the wait early.
    virtual QCoro::Task<void> setSource(AudioSource source) = 0;
    virtual QCoro::Task<void> resume() = 0;
    virtual QCoro::Task<void> pause() = 0;
    virtual bool isPlaying() const = 0;

signals:
    // The audio reached its end (the player stops: release mode stop).
    void completed();
    void stateChanged();
};

// The player of Qt Multimedia (through the multimedia module, opened on the
// first source: constructing or stopping it loads nothing). Waits end after
// their time-out on the app's clock. Log tag "[ModuleVoiceAudioPlayer]".
class ModuleVoiceAudioPlayer : public VoiceAudioPlayer {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kTimeout{15000};

    explicit ModuleVoiceAudioPlayer(Clock* clock = nullptr, QObject* parent = nullptr);
    ~ModuleVoiceAudioPlayer() override;

    QCoro::Task<void> stop() override;
    QCoro::Task<void> setVolume(double volume) override;
    QCoro::Task<void> setSource(AudioSource source) override;
    QCoro::Task<void> resume() override;
    QCoro::Task<void> pause() override;
    bool isPlaying() const override;

private:
    ModuleAudioPlayer& player();
    void finishLoad(std::exception_ptr error);
    void finishState();
    QCoro::Task<void> within(Completer<void> done, QString what);
    Clock& clock() const;

    Clock* clock_;
    std::unique_ptr<ModuleAudioPlayer> player_;
    std::optional<Completer<void>> loading_;
    // The state a resume or pause waits for: playing or not.
    std::optional<std::pair<bool, Completer<void>>> stateWait_;
};

}  // namespace quillo
