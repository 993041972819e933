/*
 * Shows one switch for each call-related permission the platform reports and takes no space when
 * there are none. The list is loaded at construction and again whenever the app resumes, so a
 * change made in the system settings appears on return. Each load replaces all rows through
 * rebuild. Using a switch only starts a request; its position keeps following the last loaded
 * list. Loads and requests run as detached coroutines that hold the page through a QPointer, since
 * it may be destroyed while they wait.
 */
#include "lib/settings/views/call_permissions_page.h"

#include "lib/app/app_lifecycle.h"
#include "lib/app/app_localizations.h"
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/settings/views/settings_components.h"

#include <QPointer>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("CallPermissionsPage");

struct CapabilityRow {
    // Has to equal the key the platform reports, as rowOf finds the entry by it. Both languages
    // are stored so that a language change needs no new load.
    const char* key;
    ProfileTabSymbol icon;
    QColor tint;
    const char* zhTitle;
    const char* enTitle;
    const char* zhSubtitle;
    const char* enSubtitle;
};

// Supplies looks and wording only; which rows appear, and in what order, follows the platform's
// list. It is never modified, so pointers from rowOf stay valid.
const QList<CapabilityRow>& capabilityRows()
{
    static const QList<CapabilityRow> rows = {
        {"overlay", ProfileTabSymbol::Camera, QColor(0x3B, 0x82, 0xF6), "在屏幕上显示来电",
         "Show incoming calls on screen", "为了在应用关闭时全屏显示来电，请允许此应用“显示在其他应用的上层”。",
         "To show incoming calls full screen when the app is closed, allow \"Display over other apps\" for this app."},
        {"backgroundPopup", ProfileTabSymbol::Info, QColor(0xF5, 0x9E, 0x0B), "允许后台弹出界面",
         "Allow background pop-ups",
         "为了在应用后台运行时显示接听画面，请允许此应用后台弹出界面（不同品牌可能称为“后台弹窗”）。",
         "To show the incoming call screen while the app is in the background, allow background pop-ups for this app "
         "(the label may vary by device)."},
        {"backgroundExecution", ProfileTabSymbol::Shield, QColor(0x10, 0xB9, 0x81), "保持通话和消息畅通",
         "Keep calls and messages coming",
         "为了在后台持续接收通话和消息，请允许应用持续后台运行（不同品牌可能显示为“无限制”“允许后台活动”或“允许后台高"
         "耗电”）。",
         "To keep receiving calls and messages in the background, allow continuous background activity (the label may "
         "be \"Unrestricted\", \"Allow background activity\", or \"High background power consumption\")."},
    };
    return rows;
}

// Returns null for a key without an entry, which callers must check.
const CapabilityRow* rowOf(const QString& key)
{
    for (const CapabilityRow& row : capabilityRows()) {
        if (key == QLatin1String(row.key))
            return &row;
    }
    return nullptr;
}

}  // namespace

CallPermissionsPage::CallPermissionsPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("callPermissionsPage"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(8);
    hide();  // no space until rows arrive
    // With this as the context object, Qt drops the connection when the page is destroyed.
    connect(&appLifecycle(), &AppLifecycleSource::stateChanged, this, [this](AppLifecycleState state) {
        if (state == AppLifecycleState::Resumed)
            loadCapabilities();
    });
    new TextsWatcher(this, [this] { retranslate(); });
    loadCapabilities();
}

// Looks the service up on first need and keeps it. While none is registered it returns null and
// tries again at the next call, so a later registration is picked up on the next resume.
std::shared_ptr<SystemPermissions> CallPermissionsPage::service()
{
    if (!service_ && ServiceLocator::instance().isRegistered<SystemPermissions>())
        service_ = ServiceLocator::instance().get<SystemPermissions>();
    return service_;
}

void CallPermissionsPage::loadCapabilities()
{
    const std::shared_ptr<SystemPermissions> permissions = service();
    if (!permissions)
        return;
    startDetached(runLoad(QPointer<CallPermissionsPage>(this), permissions), kTag, QStringLiteral("capabilities"));
}

// Static, with its arguments by value, so the coroutine's frame owns what it uses: the shared
// pointer keeps the service alive across the wait, and the QPointer turns null if the page goes.
QCoro::Task<void> CallPermissionsPage::runLoad(QPointer<CallPermissionsPage> self,
                                               std::shared_ptr<SystemPermissions> service)
{
    auto listing = service->capabilities();
    QList<SystemCapability> list = co_await std::move(listing);
    // Must stand between the await and the first use of the page.
    if (!self)
        co_return;
    self->capabilities_ = std::move(list);
    ++self->loads_;
    self->rebuild();
}

QCoro::Task<void> CallPermissionsPage::runRequest(QPointer<CallPermissionsPage> self,
                                                  std::shared_ptr<SystemPermissions> service, QString key)
{
    auto asking = service->requestSystemPermission(key);
    const bool granted = co_await std::move(asking);
    // A grant shows after the next load; only a refusal says anything now.
    if (granted || !self || !self->isVisible())
        co_return;
    const QString message = appTextsOf(self).pick("出错了，请重试。", "Something went wrong. Please try again.");
    showToast(message);
}

void CallPermissionsPage::clearRows()
{
    // Both pointers are null before the first rows, and deleting null does nothing. They are reset
    // because retranslate tests header_, and rows_ is emptied because its pointers died with the
    // card.
    delete header_;
    header_ = nullptr;
    delete card_;  // the rows go with their card
    card_ = nullptr;
    rows_.clear();
    rowKeys_.clear();
}

void CallPermissionsPage::rebuild()
{
    clearRows();
    QList<QWidget*> rows;
    for (const SystemCapability& capability : capabilities_.value_or(QList<SystemCapability>())) {
        const CapabilityRow* entry = rowOf(capability.key);
        // A platform may report keys this table lacks; they are logged and skipped without
        // affecting the rest.
        if (!entry) {
            debugLog(QStringLiteral("[SystemPermissions] Ignoring unknown capability ") + capability.key);
            continue;
        }
        // Copied for the callback, which outlives both the loop and the list being walked.
        const QString key = capability.key;
        auto* row = new SettingsSwitchRow(
            entry->icon, entry->tint, QString(), QString(), capability.granted, [this, key](bool) {
                // The switch keeps showing what the platform reported.
                showGranted();
                const std::shared_ptr<SystemPermissions> permissions = service();
                if (permissions)
                    startDetached(runRequest(QPointer<CallPermissionsPage>(this), permissions, key), kTag,
                                  QStringLiteral("request"));
            });
        // Appended together and only for known keys, so the same index fits both lists. Reported
        // keys overlay, other, backgroundPopup give rows 0 and 1 with overlay and backgroundPopup.
        rows_.append(row);
        rowKeys_.append(key);
        rows.append(row);
    }
    if (rows.isEmpty()) {
        hide();
        return;
    }
    header_ = new SettingsSectionHeader(QString(), false, this);
    card_ = new SettingsSectionCard(rows, SettingsSectionCard::kDefaultDividerInset,
                                    SettingsSectionCard::kDefaultCornerRadius, this);
    layout_->addWidget(header_);
    layout_->addWidget(card_);
    // The rows and header were created with empty texts, so they are filled before the page is
    // shown.
    retranslate();
    show();
}

// Matches by key because positions can differ: a skipped unknown entry moves later rows up by one.
// Should a key occur twice, the last entry decides.
void CallPermissionsPage::showGranted()
{
    const QList<SystemCapability> list = capabilities_.value_or(QList<SystemCapability>());
    for (int index = 0; index < rows_.size(); ++index) {
        for (const SystemCapability& capability : list) {
            if (capability.key == rowKeys_[index])
                rows_[index]->setValue(capability.granted);
        }
    }
}

// Runs on a language change as well as from rebuild, so it has to cope with having no header and
// no rows.
void CallPermissionsPage::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    if (header_)
        header_->setText(texts.pick("来电与后台运行", "Calls & background"));
    for (int index = 0; index < rows_.size(); ++index) {
        const CapabilityRow* entry = rowOf(rowKeys_[index]);
        if (entry)
            rows_[index]->setTexts(texts.pick(entry->zhTitle, entry->enTitle),
                                   texts.pick(entry->zhSubtitle, entry->enSubtitle));
    }
}

}  // namespace quillo
