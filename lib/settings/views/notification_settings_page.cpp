/*
 * Builds the page from one static table: the constructor turns each entry into a switch row, and
 * showValues() and retranslate() later walk the rows by the same index to find each row's field
 * and texts. A tap goes through sync_.toggle() and then back through showValues(), so the switches
 * end up showing what shownSettings() reports rather than the raw tap. Loaded settings come in
 * through adoptLoadedSettings().
 */
#include "lib/settings/views/notification_settings_page.h"

#include "lib/app/widgets/components/component_theme.h"
#include "lib/settings/views/call_permissions_page.h"

#include <QVBoxLayout>

namespace quillo {
namespace {

// Holds both languages side by side, so a language change needs just another pass of retranslate()
// and no rebuilt rows.
struct RowText {
    const char* zhTitle;
    const char* enTitle;
    const char* zhSubtitle;
    const char* enSubtitle;
};

// The member pointer lets one loop serve bool fields of different names; card is the index of the
// card the row goes into, counted from 0.
struct RowEntry {
    int card;
    ProfileTabSymbol icon;
    QColor tint;
    RowText text;
    bool NotificationSettings::*field;
};

// Row order is a contract: rows_[i] is made from entry i, so index 2 means groupNotifications
// wherever the two are paired. Entries of one card must stay together, or rows() would no longer
// follow the order on screen.
const QList<RowEntry>& rowEntries()
{
    static const QList<RowEntry> entries = {
        {0,
         ProfileTabSymbol::Bell,
         QColor(0xF5, 0x9E, 0x0B),
         {"推送通知", "Push notifications", "关闭后将静音以下所有通知", "Turn off to mute everything below"},
         &NotificationSettings::pushEnabled},
        {1,
         ProfileTabSymbol::Person,
         QColor(0x3B, 0x82, 0xF6),
         {"消息", "Messages", "单聊的新消息", "New messages in 1-on-1 chats"},
         &NotificationSettings::messageNotifications},
        {1,
         ProfileTabSymbol::Globe,
         QColor(0x10, 0xB9, 0x81),
         {"群组", "Groups", "群聊的新消息", "New messages in group chats"},
         &NotificationSettings::groupNotifications},
        {1,
         ProfileTabSymbol::Camera,
         QColor(0x8B, 0x5C, 0xF6),
         {"通话", "Calls", "语音和视频来电", "Incoming voice and video calls"},
         &NotificationSettings::callNotifications},
        {2,
         ProfileTabSymbol::Info,
         QColor(0x06, 0xB6, 0xD4),
         {"显示消息预览", "Show message preview", "在锁屏上显示发送者和内容",
          "Show sender and text on the lock screen"},
         &NotificationSettings::showMessagePreview},
        {2,
         ProfileTabSymbol::Points,
         QColor(0xEC, 0x48, 0x99),
         {"声音", "Sound", "新提醒时播放声音", "Play a sound for new alerts"},
         &NotificationSettings::sound},
        {2,
         ProfileTabSymbol::Shield,
         QColor(0x64, 0x74, 0x8B),
         {"振动", "Vibrate", "新提醒时振动", "Vibrate for new alerts"},
         &NotificationSettings::vibrate},
    };
    return entries;
}

NotificationSettings notificationsOf(const UserSettings& settings)
{
    return settings.notifications;
}

// Sets just the notifications part of the patch, but with the whole group, so flipping one switch
// carries the other values along.
UserSettingsPatch notificationsPatch(const NotificationSettings& group)
{
    UserSettingsPatch patch;
    patch.notifications = group;
    return patch;
}

}  // namespace

NotificationSettingsPage::NotificationSettingsPage(QWidget* parent)
    : SettingsGroupPage(parent), sync_(&notificationsOf, &notificationsPatch)
{
    setObjectName(QStringLiteral("notificationSettingsPage"));
    // Three empty lists, one per card. A table entry with a card outside 0 to 2 would index past
    // the end, so a new card needs this count raised too.
    QList<QList<QWidget*>> cardRows(3);
    for (const RowEntry& entry : rowEntries()) {
        // Copied out of the entry so that the lambda captures the member pointer by value.
        bool NotificationSettings::*field = entry.field;
        auto* row =
            new SettingsSwitchRow(entry.icon, entry.tint, QString(), QString(), true, [this, field](bool value) {
                // Without a saver nothing is handed over and the switch shows
                // the page's value again.
                sync_.toggle(field, value, viewModel()->settings());
                showValues();
            });
        rows_.append(row);
        cardRows[entry.card].append(row);
    }
    QVBoxLayout* layout = columnLayout();
    for (int index = 0; index < cardRows.size(); ++index) {
        // The first card goes without a header, so headers_[0] belongs to card 1 and headers_[1]
        // to card 2; retranslate() relies on this.
        if (index > 0) {
            auto* header = new SettingsSectionHeader(QString(), false, column());
            headers_.append(header);
            layout->addSpacing(8);
            layout->addWidget(header);
        }
        auto* card = new SettingsSectionCard(cardRows[index], SettingsSectionCard::kDefaultDividerInset,
                                             SettingsSectionCard::kDefaultCornerRadius, column());
        cards_.append(card);
        layout->addWidget(card);
    }
    callPermissions_ = new CallPermissionsPage(column());
    layout->addWidget(callPermissions_);
    layout->addStretch(1);
    // Comes last, when the rows, headers and cards that the overrides work on exist.
    start();
}

NotificationSettings NotificationSettingsPage::shownSettings() const
{
    // Without a view model, sync_ is asked with no settings instead of a null pointer being
    // followed.
    return sync_.current(viewModel() ? viewModel()->settings() : std::nullopt);
}

void NotificationSettingsPage::adoptLoadedSettings(const UserSettings& settings)
{
    sync_.adopt(settings, this);
}

void NotificationSettingsPage::showValues()
{
    const NotificationSettings shown = shownSettings();
    for (int index = 0; index < rows_.size(); ++index)
        rows_[index]->setValue(shown.*(rowEntries()[index].field));
}

void NotificationSettingsPage::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    for (int index = 0; index < rows_.size(); ++index) {
        const RowText& text = rowEntries()[index].text;
        rows_[index]->setTexts(texts.pick(text.zhTitle, text.enTitle), texts.pick(text.zhSubtitle, text.enSubtitle));
    }
    // Both headers are addressed by fixed index, so the texts are set just when exactly two exist.
    if (headers_.size() == 2) {
        headers_[0]->setText(texts.pick("通知我", "Notify me about"));
        headers_[1]->setText(texts.pick("提醒方式", "Alert style"));
    }
}

QString NotificationSettingsPage::titleText(const AppLocalizations& texts) const
{
    return texts.pick("通知", "Notifications");
}

}  // namespace quillo
