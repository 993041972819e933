/*
 * Shows the privacy switches and keeps them in step with one settings group. The static table
 * drives construction, values and texts by a shared row index, while sync_ decides which values
 * are current. A tap and its redraw run in one callback: toggle first, then showValues() reads the
 * result back into the rows. The note under the card colours itself, through a palette renewed on
 * each theme change.
 */
#include "lib/settings/views/privacy_settings_page.h"

#include "lib/app/app_appearance.h"
#include "lib/app/widgets/components/component_theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quillo {
namespace {

// Ties a row's look and its two sets of texts to the bool it controls, so a new switch needs an
// entry here and a field in PrivacySettings, with no change to the loops.
struct RowEntry {
    ProfileTabSymbol icon;
    QColor tint;
    const char* zhTitle;
    const char* enTitle;
    const char* zhSubtitle;
    const char* enSubtitle;
    bool PrivacySettings::*field;
};

// The list is built on the first call and then shared. Its order is the order on screen and must
// match rows_: index 1, for example, is the read receipts row in showValues() and retranslate()
// alike.
const QList<RowEntry>& rowEntries()
{
    static const QList<RowEntry> entries = {
        {ProfileTabSymbol::Globe, QColor(0x10, 0xB9, 0x81), "显示在线状态", "Show online status",
         "其他人可看到你是否在线", "Others see when you're active", &PrivacySettings::showOnlineStatus},
        {ProfileTabSymbol::Info, QColor(0x3B, 0x82, 0xF6), "已读回执", "Read receipts", "其他人可看到你已读他们的消息",
         "Others see when you've read their messages", &PrivacySettings::showReadReceipts},
        {ProfileTabSymbol::Person, QColor(0xF5, 0x9E, 0x0B), "可通过手机号搜索", "Searchable by phone",
         "他人可通过手机号找到你", "People can find you by phone number", &PrivacySettings::searchableByPhone},
        {ProfileTabSymbol::Lock, QColor(0x8B, 0x5C, 0xF6), "允许群组邀请", "Allow group invites",
         "其他人可以将你加入群组", "Others can add you to groups", &PrivacySettings::allowGroupInvites},
    };
    return entries;
}

PrivacySettings privacyOf(const UserSettings& settings)
{
    return settings.privacy;
}

// Fills in just the privacy part, leaving the patch's other members as constructed.
UserSettingsPatch privacyPatch(const PrivacySettings& group)
{
    UserSettingsPatch patch;
    patch.privacy = group;
    return patch;
}

}  // namespace

// Rows and header are created with empty strings; their wording comes from retranslate().
PrivacySettingsPage::PrivacySettingsPage(QWidget* parent) : SettingsGroupPage(parent), sync_(&privacyOf, &privacyPatch)
{
    setObjectName(QStringLiteral("privacySettingsPage"));
    QList<QWidget*> cardRows;
    for (const RowEntry& entry : rowEntries()) {
        // A by-value copy for the lambda, which outlives this loop.
        bool PrivacySettings::*field = entry.field;
        auto* row =
            new SettingsSwitchRow(entry.icon, entry.tint, QString(), QString(), true, [this, field](bool value) {
                sync_.toggle(field, value, viewModel()->settings());
                // Reads the group back after the toggle, so a value that was not taken over does
                // not linger on the switch.
                showValues();
            });
        rows_.append(row);
        cardRows.append(row);
    }
    QVBoxLayout* layout = columnLayout();
    header_ = new SettingsSectionHeader(QString(), false, column());
    layout->addWidget(header_);
    card_ = new SettingsSectionCard(cardRows, SettingsSectionCard::kDefaultDividerInset,
                                    SettingsSectionCard::kDefaultCornerRadius, column());
    layout->addWidget(card_);
    note_ = new QLabel(column());
    note_->setObjectName(QStringLiteral("privacyReadReceiptsNote"));
    note_->setTextFormat(Qt::PlainText);
    note_->setWordWrap(true);
    note_->setFont(appFont(12));
    note_->setContentsMargins(16, 4, 16, 0);
    layout->addWidget(note_);
    layout->addStretch(1);
    // Changes just the text colour and keeps the rest of the label's palette. It is also called
    // once directly below, because the signal reports later changes and would leave the first
    // colour unset.
    auto restyleNote = [this] {
        QPalette palette = note_->palette();
        palette.setColor(QPalette::WindowText, themeColorsOf(this).secondaryText);
        note_->setPalette(palette);
    };
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, restyleNote);
    restyleNote();
    // By now header_, note_ and the rows are set, which retranslate() needs, as it follows both
    // pointers without a check.
    start();
}

PrivacySettings PrivacySettingsPage::shownSettings() const
{
    // A missing view model is passed on as "no settings", so this can be called before one is
    // there.
    return sync_.current(viewModel() ? viewModel()->settings() : std::nullopt);
}

void PrivacySettingsPage::adoptLoadedSettings(const UserSettings& settings)
{
    sync_.adopt(settings, this);
}

void PrivacySettingsPage::showValues()
{
    const PrivacySettings shown = shownSettings();
    // Applies the member pointer of entry i to the current group; with no rows the loop does
    // nothing.
    for (int index = 0; index < rows_.size(); ++index)
        rows_[index]->setValue(shown.*(rowEntries()[index].field));
}

void PrivacySettingsPage::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    for (int index = 0; index < rows_.size(); ++index) {
        const RowEntry& entry = rowEntries()[index];
        rows_[index]->setTexts(texts.pick(entry.zhTitle, entry.enTitle),
                               texts.pick(entry.zhSubtitle, entry.enSubtitle));
    }
    header_->setText(texts.pick("隐私", "Privacy"));
    note_->setText(texts.pick("关闭已读回执后，你也将看不到他人的已读回执。",
                              "If you turn off read receipts, you won't see other people's read receipts either."));
}

QString PrivacySettingsPage::titleText(const AppLocalizations& texts) const
{
    return texts.pick("隐私", "Privacy");
}

}  // namespace quillo
