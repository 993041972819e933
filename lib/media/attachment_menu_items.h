#pragma once

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace quillo {

class AppLocalizations;

// The entries of the composer's attachment menu, in the order it shows them.
enum class AttachmentMenuItem { photoLibrary, camera, file, redEnvelope, transferMoney };
const QList<AttachmentMenuItem>& attachmentMenuItems();
QString attachmentMenuLabel(AttachmentMenuItem item, const AppLocalizations& texts);

inline size_t qHash(AttachmentMenuItem item, size_t seed = 0)
{
    return ::qHash(static_cast<int>(item), seed);
}

// The one place that decides which wallet entries the menu hides; the photo
// library, camera and file entries are never hidden. A feature counts as on
// only when its value is exactly true: a text "true" is off.
// A direct chat asks the account's feature flags ("wallet.transfer",
// "wallet.directRedPacket"); none loaded hides both.
QSet<AttachmentMenuItem> attachmentMenuHiddenItems(const std::optional<QMap<QString, bool>>& accountFeatures);
// A group chat asks its screen's flag and the screen's feature lookup
// ("wallet.transfer", "wallet.redPacket"); without the flag both are hidden.
using GroupFeatureLookup = std::function<QVariant(const QString& name)>;
QSet<AttachmentMenuItem> attachmentMenuHiddenItems(const QVariant& groupWalletFlag, const GroupFeatureLookup& lookup);

}  // namespace quillo
