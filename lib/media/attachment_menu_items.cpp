/*
 * Holds the composer's attachment menu: its entries, their Chinese and English labels and the rule
 * for hiding the two wallet entries. Both attachmentMenuHiddenItems() overloads start from an
 * empty set and add an entry unless its feature is found to be on, so missing data hides it.
 */
#include "lib/media/attachment_menu_items.h"

#include "lib/app/app_localizations.h"

namespace quillo {
namespace {

bool exactlyTrue(const QVariant& value)
{
    // The type is tested first because toBool() alone would turn the number 1 or the text "true"
    // into true.
    return value.typeId() == QMetaType::Bool && value.toBool();
}

}  // namespace

const QList<AttachmentMenuItem>& attachmentMenuItems()
{
    static const QList<AttachmentMenuItem> items{AttachmentMenuItem::photoLibrary, AttachmentMenuItem::camera,
                                                 AttachmentMenuItem::file, AttachmentMenuItem::redEnvelope,
                                                 AttachmentMenuItem::transferMoney};
    return items;
}

QString attachmentMenuLabel(AttachmentMenuItem item, const AppLocalizations& texts)
{
    switch (item) {
    case AttachmentMenuItem::photoLibrary: return texts.pick("相册", "Photo library");
    case AttachmentMenuItem::camera: return texts.pick("拍照", "Camera");
    case AttachmentMenuItem::file: return texts.pick("文件", "File");
    case AttachmentMenuItem::redEnvelope: return texts.pick("红包", "Red envelope");
    case AttachmentMenuItem::transferMoney: return texts.pick("积分转赠", "Gift points");
    }
    return {};
}

QSet<AttachmentMenuItem> attachmentMenuHiddenItems(const std::optional<QMap<QString, bool>>& accountFeatures)
{
    QSet<AttachmentMenuItem> hidden;
    const auto on = [&accountFeatures](const char* name) {
        // A map with only "wallet.transfer" set to true hides the red envelope alone; a key that
        // is absent counts as false.
        return accountFeatures && accountFeatures->value(QLatin1String(name), false);
    };
    if (!on("wallet.transfer"))
        hidden.insert(AttachmentMenuItem::transferMoney);
    if (!on("wallet.directRedPacket"))
        hidden.insert(AttachmentMenuItem::redEnvelope);
    return hidden;
}

QSet<AttachmentMenuItem> attachmentMenuHiddenItems(const QVariant& groupWalletFlag, const GroupFeatureLookup& lookup)
{
    QSet<AttachmentMenuItem> hidden;
    const bool flag = exactlyTrue(groupWalletFlag);
    // Tested in this order so that an empty lookup is not called, which would throw, and a group
    // without the flag asks for nothing.
    const auto on = [&](const char* name) { return flag && lookup && exactlyTrue(lookup(QLatin1String(name))); };
    if (!on("wallet.transfer"))
        hidden.insert(AttachmentMenuItem::transferMoney);
    if (!on("wallet.redPacket"))
        hidden.insert(AttachmentMenuItem::redEnvelope);
    return hidden;
}

}  // namespace quillo
