/*
 * Answers which system capabilities are granted and whether a prompt for one is due, by asking a
 * replaceable source. The coroutines work on their own shared pointer to that source, so a wait
 * under way doesn't depend on the service object. A failure while listing reaches the caller of
 * capabilities(), but the prompt checks and requests turn it into false.
 */
#include "lib/settings/system_permissions.h"

#include "lib/base/logger.h"

namespace quillo {
namespace {

const QString kTag = QStringLiteral("SystemPermissions");

}  // namespace

QCoro::Task<QList<SystemCapability>> DesktopCapabilitySource::capabilities()
{
    co_return QList<SystemCapability>();
}

QCoro::Task<bool> DesktopCapabilitySource::request(QString key)
{
    (void)key;
    co_return false;
}

SystemPermissions::SystemPermissions(std::shared_ptr<SystemCapabilitySource> source) : source_(std::move(source))
{
    if (!source_)
        source_ = std::make_shared<DesktopCapabilitySource>();
}

QCoro::Task<QList<SystemCapability>> SystemPermissions::capabilities()
{
    // The source is held by the task, so the list arrives even when this
    // service goes meanwhile.
    std::shared_ptr<SystemCapabilitySource> source = source_;
    auto listing = source->capabilities();
    QList<SystemCapability> list = co_await std::move(listing);
    co_return list;
}

QCoro::Task<bool> SystemPermissions::requestSystemPermission(QString permission)
{
    std::shared_ptr<SystemCapabilitySource> source = source_;
    bool granted = false;
    try {
        auto asking = source->request(permission);
        granted = co_await std::move(asking);
    } catch (...) {
        debugLog(QStringLiteral("[%1] Request of %2 failed").arg(kTag, permission));
        granted = false;
    }
    co_return granted;
}

QCoro::Task<bool> SystemPermissions::isOverlayPromptDue()
{
    // Not a coroutine itself: it passes on the task of the static isUngranted(), which holds the
    // source and touches no member.
    return isUngranted(source_, QStringLiteral("overlay"));
}

QCoro::Task<bool> SystemPermissions::isBackgroundExecutionPromptDue()
{
    return isUngranted(source_, QStringLiteral("backgroundExecution"));
}

QCoro::Task<bool> SystemPermissions::isUngranted(std::shared_ptr<SystemCapabilitySource> source, QString key)
{
    QList<SystemCapability> list;
    try {
        auto listing = source->capabilities();
        list = co_await std::move(listing);
    } catch (...) {
        // A failed listing counts as an empty one, so no prompt is due.
        list.clear();
    }
    for (const SystemCapability& capability : list) {
        // A capability that isn't listed is not due either: an empty list gives false, while
        // "overlay" listed with granted false gives true.
        if (capability.key == key && !capability.granted)
            co_return true;
    }
    co_return false;
}

}  // namespace quillo
