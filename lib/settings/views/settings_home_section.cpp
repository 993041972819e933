/*
 * Shows the settings entries as tappable rows in two cards and opens the matching page on a tap.
 * One table, entryPlaces(), drives the rows' order, card, symbol and colour, and the rows are
 * later looked up by their position in it. Changes of language, theme mode, teen-mode status and
 * the loaded app version all end in retranslate(), which rewrites every title and value from the
 * current state. Theme changes go through restyle() instead.
 */
#include "lib/settings/views/settings_home_section.h"

#include "lib/app/app_appearance.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/base/language_codes.h"
#include "lib/base/service_locator.h"
#include "lib/session/device_identity_service.h"
#include "lib/settings/teen_mode/teen_mode_service.h"
#include "lib/settings/teen_mode/views/teen_mode_page.h"
#include "lib/settings/views/about_page.h"
#include "lib/settings/views/appearance_page.h"
#include "lib/settings/views/edit_profile_page.h"
#include "lib/settings/views/language_page.h"
#include "lib/settings/views/notification_settings_page.h"
#include "lib/settings/views/privacy_settings_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("SettingsHomeSection");

// Where and how one entry is shown. The card is an index into the section's two cards, so it must
// be 0 or 1.
struct EntryPlace {
    SettingsHomeSection::Entry entry;
    ProfileTabSymbol symbol;
    int card;
    bool divider;
    QColor tint;
};

// The order must stay that of the Entry enum, because row() uses the enum value as the list index:
// Language is 5 and has to be the sixth item here. The last row of each card has no divider.
const QList<EntryPlace>& entryPlaces()
{
    using Entry = SettingsHomeSection::Entry;
    static const QList<EntryPlace> places = {
        {Entry::Account, ProfileTabSymbol::Person, 0, true, QColor(0x3B, 0x82, 0xF6)},
        {Entry::Notifications, ProfileTabSymbol::Bell, 0, true, QColor(0xF5, 0x9E, 0x0B)},
        {Entry::Privacy, ProfileTabSymbol::Lock, 0, true, QColor(0x10, 0xB9, 0x81)},
        {Entry::TeenMode, ProfileTabSymbol::Shield, 0, true, QColor(0x8B, 0x5C, 0xF6)},
        {Entry::Appearance, ProfileTabSymbol::Palette, 0, true, QColor(0xEC, 0x48, 0x99)},
        {Entry::Language, ProfileTabSymbol::Globe, 0, false, QColor(0x06, 0xB6, 0xD4)},
        {Entry::About, ProfileTabSymbol::Info, 1, false, QColor(0x64, 0x74, 0x8B)},
    };
    return places;
}

QString entryTitle(const AppLocalizations& texts, SettingsHomeSection::Entry entry)
{
    using Entry = SettingsHomeSection::Entry;
    switch (entry) {
    case Entry::Account: return texts.pick("账号", "Account");
    case Entry::Notifications: return texts.pick("通知", "Notifications");
    case Entry::Privacy: return texts.pick("隐私", "Privacy");
    case Entry::TeenMode: return texts.pick("青少年模式", "Teen mode");
    case Entry::Appearance: return texts.pick("外观", "Appearance");
    case Entry::Language: return texts.pick("语言", "Language");
    case Entry::About: return texts.pick("关于", "About");
    }
    // Reached only by a value outside the enum. With no default case above, compilers can warn
    // when a new entry lacks a title.
    return {};
}

}  // namespace

// --- SettingsEntryRow

SettingsEntryRow::SettingsEntryRow(ProfileTabSymbol symbol, QColor tint, bool divider, QWidget* parent)
    : QWidget(parent), symbol_(symbol), tint_(tint), divider_(divider)
{
    setObjectName(QStringLiteral("settingsEntryRow"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(52);
    auto* layout = new QHBoxLayout(this);
    // The left margin leaves room for the painted tile: it starts at 16 and is 32 wide, so it ends
    // at 48, and the title follows 12 further on. On the right, the chevron starts 30 from the
    // edge, 6 past the end of the labels.
    layout->setContentsMargins(60, 0, 36, 0);
    layout->setSpacing(8);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("settingsEntryTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(appFont(15));
    layout->addWidget(title_, 1);
    value_ = new QLabel(this);
    value_->setObjectName(QStringLiteral("settingsEntryValue"));
    value_->setTextFormat(Qt::PlainText);
    value_->setFont(appFont(13));
    value_->hide();
    layout->addWidget(value_);
}

void SettingsEntryRow::setTitle(const QString& title)
{
    title_->setText(title);
}

void SettingsEntryRow::setValue(const QString& value)
{
    value_->setText(value);
    // A hidden label takes no room in the layout, so the title gets the full width when there is
    // no value.
    value_->setVisible(!value.isEmpty());
}

QString SettingsEntryRow::title() const
{
    return title_->text();
}

QString SettingsEntryRow::value() const
{
    return value_->text();
}

// Paints what the labels don't cover: tile, symbol, chevron and divider. With the fixed height of
// 52 the tile runs from y 10 to 42, and the chevron from 18 to 34.
void SettingsEntryRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    const bool dark = isDarkTheme(this);
    // The tile: the row's colour, paler in the light theme, deeper in the dark one.
    QColor tile = tint_;
    tile.setAlphaF(dark ? 0.28 : 0.14);
    const QRectF tileBox(16, (height() - 32) / 2.0, 32, 32);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tile);
    painter.drawRoundedRect(tileBox, 9, 9);
    const QColor glyph = dark ? tint_.lighter(135) : tint_;
    // An inset of 7 on each side leaves the symbol an 18 by 18 box inside the 32 tile.
    drawProfileTabSymbol(painter, symbol_, tileBox.adjusted(7, 7, -7, -7), glyph);
    drawProfileTabSymbol(painter, ProfileTabSymbol::Chevron, QRectF(width() - 30, (height() - 16) / 2.0, 16, 16),
                         colors.secondaryText);
    if (divider_) {
        painter.setPen(QPen(colors.line, 1));
        // The half pixel centres the 1px line on the bottom pixel row: y is 51.5 at height 52. It
        // starts at 60, in line with the title.
        painter.drawLine(QPointF(60, height() - 0.5), QPointF(width(), height() - 0.5));
    }
}

void SettingsEntryRow::mouseReleaseEvent(QMouseEvent* event)
{
    // Dragging off the row before letting go cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}

// --- SettingsHomeSection

SettingsHomeSection::SettingsHomeSection(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("settingsHomeSection"));
    auto& locator = ServiceLocator::instance();
    // Without the service the pointer stays null, which followTeenMode() treats as the feature
    // being unavailable.
    if (locator.isRegistered<TeenModeService>())
        teenMode_ = locator.get<TeenModeService>();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // The cards must exist before the rows, which are placed by card index. The numbered object
    // names are what restyle() selects on.
    for (int index = 0; index < 2; ++index) {
        auto* card = new QFrame(this);
        card->setObjectName(QStringLiteral("settingsCard%1").arg(index));
        auto* cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(0, 4, 0, 4);
        cardLayout->setSpacing(0);
        layout->addWidget(card);
        cards_.append(card);
    }
    for (const EntryPlace& place : entryPlaces()) {
        auto* entryRow = new SettingsEntryRow(place.symbol, place.tint, place.divider, cards_[place.card]);
        cards_[place.card]->layout()->addWidget(entryRow);
        const Entry entry = place.entry;
        connect(entryRow, &SettingsEntryRow::tapped, this, [this, entry] { open(entry); });
        rows_.append(entryRow);
    }

    if (teenMode_)
        connect(teenMode_.get(), &ViewModelBase::changed, this, [this] { followTeenMode(); });
    // This listener is no Qt connection, so it does not end with the widget. Its id is kept for
    // the destructor.
    themeListener_ = themeModeNotifier().addListener([this](const ThemeMode&) { retranslate(); });
    new TextsWatcher(this, [this] { retranslate(); });
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, [this] { restyle(); });
    if (locator.isRegistered<DeviceIdentityService>()) {
        // Started after the rows are made, since it ends in retranslate(), which writes to them.
        startDetached(loadVersion(QPointer<SettingsHomeSection>(this), locator.get<DeviceIdentityService>()), kTag,
                      QStringLiteral("app version"));
    }
    followTeenMode();
    retranslate();
    restyle();
}

// The listener captures this section, so leaving it registered would let a later theme-mode change
// call into a destroyed object.
SettingsHomeSection::~SettingsHomeSection()
{
    themeModeNotifier().removeListener(themeListener_);
}

// Gives null for an index outside the list; the callers here rely on every entry having a row.
SettingsEntryRow* SettingsHomeSection::row(Entry entry) const
{
    return rows_.value(static_cast<int>(entry));
}

QString SettingsHomeSection::themeModeText(const AppLocalizations& texts, ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::System: return texts.pick("跟随系统", "System");
    case ThemeMode::Light: return texts.pick("浅色", "Light");
    case ThemeMode::Dark: return texts.pick("深色", "Dark");
    }
    return {};
}

// Each language is named in itself, not translated. Any locale that doesn't resolve to zh reads as
// English.
QString SettingsHomeSection::languageText(const AppLocalizations& texts)
{
    if (canonicalLanguageCode(texts.localeName()) == QLatin1String("zh"))
        return QStringLiteral("简体中文");
    return QStringLiteral("English");
}

QString SettingsHomeSection::teenModeText(const AppLocalizations& texts, bool enabled)
{
    return enabled ? texts.pick("已开启", "On") : texts.pick("未开启", "Off");
}

// Static, with its arguments by value, so the coroutine holds all it needs: the shared pointer
// keeps the service alive across the wait, and the guarded pointer tells whether the section still
// exists afterwards.
QCoro::Task<void> SettingsHomeSection::loadVersion(QPointer<SettingsHomeSection> self,
                                                   std::shared_ptr<DeviceIdentityService> identity)
{
    auto call = identity->appVersion();
    const QString version = co_await std::move(call);
    if (!self)
        co_return;
    self->version_ = version;
    self->retranslate();
}

// The row stays hidden while there is no service, no status yet, or the feature is off. The status
// also decides the row's On or Off text, hence the retranslate.
void SettingsHomeSection::followTeenMode()
{
    const bool available = teenMode_ && teenMode_->status() && teenMode_->status()->featureEnabled;
    row(Entry::TeenMode)->setVisible(available);
    retranslate();
}

void SettingsHomeSection::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    for (const EntryPlace& place : entryPlaces())
        row(place.entry)->setTitle(entryTitle(texts, place.entry));
    const bool teenEnabled = teenMode_ && teenMode_->status() && teenMode_->status()->enabled;
    row(Entry::TeenMode)->setValue(teenModeText(texts, teenEnabled));
    row(Entry::Appearance)->setValue(themeModeText(texts, themeModeNotifier().value()));
    row(Entry::Language)->setValue(languageText(texts));
    // Until the version is known this is empty, and setValue() hides the label.
    row(Entry::About)->setValue(version_.value_or(QString()));
}

void SettingsHomeSection::restyle()
{
    for (QFrame* card : cards_) {
        // The object name in the first selector matters: QLabel derives from QFrame, so a bare
        // QFrame rule would also give the labels a background and rounded corners.
        setThemedStyleSheet(card, [=, this](const AppThemeColors& themed) {
            return QStringLiteral("QFrame#%1 { background: %2; border-radius: 16px; }"
                                  "QLabel#settingsEntryTitle { color: %3; }"
                                  "QLabel#settingsEntryValue { color: %4; }")
                .arg(card->objectName(), cssColor(themed.surface), cssColor(themed.appBarText),
                     cssColor(themed.secondaryText));
        });
    }
    // The rows paint their tile, symbol and divider themselves, so they need a repaint to pick up
    // the new colours.
    for (SettingsEntryRow* entryRow : rows_)
        entryRow->update();
}

// Prefers the router around this widget and falls back to the global one. The page is made only
// after a router is found, so a tap without one does nothing and leaves no page without an owner.
void SettingsHomeSection::open(Entry entry)
{
    AppRouter* router = AppRouter::of(this);
    if (!router)
        router = AppRouter::instance();
    if (!router)
        return;
    QWidget* page = nullptr;
    if (entry == Entry::TeenMode)
        page = new TeenModePage();
    else if (entry == Entry::Account)
        page = new EditProfilePage();
    else if (entry == Entry::Notifications)
        page = new NotificationSettingsPage();
    else if (entry == Entry::Privacy)
        page = new PrivacySettingsPage();
    else if (entry == Entry::Appearance)
        page = new AppearancePage();
    else if (entry == Entry::Language)
        page = new LanguagePage();
    else
        page = new AboutPage();
    auto closed = router->pushPage(page);
    (void)closed;
}

}  // namespace quillo
