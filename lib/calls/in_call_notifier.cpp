#include "lib/calls/in_call_notifier.h"

#include "lib/app/app_localizations.h"
#include "lib/app/call_hooks.h"
#include "lib/app/toast_controller.h"

namespace quillo {

Observable<bool>& inCallNotifier()
{
    static Observable<bool> running(false);
    return running;
}

QString alreadyOnCallNotice(const QObject* context)
{
    const AppLocalizations texts = appTextsOf(context);
    return texts.pick("你正在通话中", "You're already on a call") + QLatin1Char('\n') +
           texts.pick("结束当前通话后才能拨打新电话", "End it before starting a new one");
}

bool guardAlreadyOnCall(const QObject* context)
{
    if (!inCallNotifier().value() && !isAnyCallActive())
        return false;
    const AppLocalizations texts = appTextsOf(context);
    ToastOptions options;
    options.context = context;
    options.semanticsLabel = texts.pick("你正在通话中", "You're already on a call") + QStringLiteral(". ") +
                             texts.pick("结束当前通话后才能拨打新电话", "End it before starting a new one");
    showToast(alreadyOnCallNotice(context), options);
    return true;
}

}  // namespace quillo
