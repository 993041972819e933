#pragma once

#include <QMap>
#include <QString>
#include <QUrl>

namespace quillo {

// The pinned Ed25519 signing keys of each API host: host (lower case, no
// scheme, port or path) → key id → the key's Base64 text. Fixed for the life
// of the process; an empty keyring switches the app-layer encryption off.
class EncryptionKeyring {
public:
    using KeyMap = QMap<QString, QString>;

    EncryptionKeyring() = default;
    explicit EncryptionKeyring(QMap<QString, KeyMap> hosts) : hosts_(std::move(hosts)) {}

    // The keys of the host (compared in lower case); empty when it has none.
    KeyMap keysForHost(const QString& host) const;
    bool hasKeysFor(const QUrl& url) const;
    bool isEmpty() const { return hosts_.isEmpty(); }
    QStringList hosts() const { return hosts_.keys(); }

private:
    QMap<QString, KeyMap> hosts_;
};

// Reads the build-time keyring JSON; blank text gives an empty keyring.
// Throws EncryptionFormatError naming what is wrong.
EncryptionKeyring parseEncKeyring(const QString& text);

}  // namespace quillo
