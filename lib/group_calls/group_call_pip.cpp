/*
 * Turns an app pause into a request to enter picture-in-picture, and mirrors the mode the
 * controller reports. The constructor wires both paths: the lifecycle signal leads to onPaused(),
 * and the controller's listener updates active_ before telling the page. The request runs as a
 * detached task whose result only reaches the log, so active_ follows the listener and not the
 * outcome of enter().
 */
#include "lib/group_calls/group_call_pip.h"

#include "lib/app/app_lifecycle.h"
#include "lib/app/app_localizations.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/group_calls/group_call.h"

namespace quillo {
namespace {

// Takes the controller by value, so the coroutine frame keeps it alive until enter() finishes,
// even if the requesting object is gone.
QCoro::Task<void> askToEnter(std::shared_ptr<PipController> controller, QString avatarUrl, QString subtitle,
                             QString title)
{
    const bool entered = co_await controller->enter(std::move(avatarUrl), std::move(subtitle), std::move(title));
    if (entered)
        debugLog(QStringLiteral("[GroupCallPip] Entered"));
}

}  // namespace

QString groupCallPipSubtitle(int joined, bool chinese)
{
    return QString::number(joined) + (chinese ? QStringLiteral(" 人参与") : QStringLiteral(" participants"));
}

GroupCallPipOnPause::GroupCallPipOnPause(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options))
{
    lifecycle_ = options_.lifecycle ? options_.lifecycle : &appLifecycle();
    connect(lifecycle_, &AppLifecycleSource::stateChanged, this, [this](AppLifecycleState state) {
        if (state == AppLifecycleState::Paused)
            onPaused();
    });
    if (!options_.controller)
        return;
    // Read up front so that active() is right before the listener has reported anything.
    active_ = options_.controller->isActive();
    // The pointer turns null when this object is destroyed, which makes a late callback a no-op.
    const QPointer<GroupCallPipOnPause> self(this);
    registration_ = options_.controller->setOnModeChanged([self](bool active) {
        if (!self)
            return;
        self->active_ = active;
        if (self->options_.onModeChanged)
            self->options_.onModeChanged(active);
    });
}

GroupCallPipOnPause::~GroupCallPipOnPause()
{
    if (options_.controller)
        options_.controller->clearOnModeChanged(registration_);
}

void GroupCallPipOnPause::onPaused()
{
    const std::shared_ptr<GroupCall>& call = options_.call;
    if (!options_.controller || !call || call->disposed() || call->status() != GroupCallStatus::ongoing)
        return;
    if (options_.allowed && !options_.allowed())
        return;
    // Counted before the outcome is known, so a refused entry counts too.
    ++enterRequests_;
    const bool chinese = appTextsOf(this).isChinese();
    startDetached(askToEnter(options_.controller, options_.avatarUrl,
                             groupCallPipSubtitle(int(call->joinedParticipants().size()), chinese), call->title()),
                  QStringLiteral("GroupCallPip"), QStringLiteral("enter"));
}

}  // namespace quillo
