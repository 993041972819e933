/*
 * Brings what covers the app's window into line with the state of the teen-mode service. Sign-in
 * changes and service notifications lead to rebuild(), which creates or removes the lock screen
 * and the intro overlay and then sets visibility, input guard and stacking to match. The handlers
 * therefore change their flags first and call rebuild() afterwards. The daily popup is a coroutine
 * queued from rebuild() on the event loop, and popupScheduled_ stops repeated rebuilds from
 * queuing it again. One event filter serves both the host, for size and stacking, and, during a
 * lock, the whole application, for input.
 */
#include "lib/settings/teen_mode/views/teen_mode_gate.h"

#include "lib/app/app_localizations.h"
#include "lib/app/session_flags.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/overlay_layer.h"
#include "lib/app/widgets/toast_overlay.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/settings/teen_mode/teen_mode_service.h"
#include "lib/settings/teen_mode/views/teen_mode_icons.h"
#include "lib/settings/teen_mode/views/teen_mode_intro_overlay.h"
#include "lib/settings/teen_mode/views/teen_mode_lock_screen.h"
#include "lib/settings/teen_mode/views/teen_mode_page.h"
#include "lib/settings/teen_mode/views/teen_mode_password_dialog.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QTimer>

namespace quillo {
namespace {

constexpr const char* kTag = "TeenModeGate";

// The events that are swallowed outside the gate during a lock. FocusIn is left out because
// eventFilter() lets it through and moves the focus back afterwards.
bool isInputEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::Drop: return true;
    default: return false;
    }
}

}  // namespace

TeenModeGate::TeenModeGate(AppRouter* navigator, std::shared_ptr<TeenModeService> service)
    : QWidget(nullptr), navigator_(navigator), service_(std::move(service))
{
    setObjectName(QStringLiteral("teenModeGate"));
    hide();
    followHost();
    if (service_)
        connect(service_.get(), &ViewModelBase::changed, this, &TeenModeGate::rebuild);
    // The listener captures this, so the destructor has to remove it by the id kept here.
    signedInListener_ = signedInNotifier().addListener([this](const bool& signedIn) { onLoginChanged(signedIn); });
    // Run once by hand for a user who is already signed in at construction; serviceStarted_ makes
    // a repeated call for the same state harmless.
    onLoginChanged(isSignedIn());
}

TeenModeGate::~TeenModeGate()
{
    guardInput(false);
    signedInNotifier().removeListener(signedInListener_);
}

// Starts or resets the service on a real change of state: serviceStarted_ filters out repeats, so
// two sign-in notices in a row start it once. The closing rebuild() runs in either case and takes
// down a lock screen left from the signed-in time.
void TeenModeGate::onLoginChanged(bool signedIn)
{
    if (!service_)
        return;
    if (signedIn && !serviceStarted_) {
        serviceStarted_ = true;
        startDetached(service_->start(), QString::fromLatin1(kTag), QStringLiteral("teen mode start"));
    } else if (!signedIn && serviceStarted_) {
        // The flags are cleared before reset(), so a rebuild triggered from within it finds no
        // intro overlay to keep.
        serviceStarted_ = false;
        popupScheduled_ = false;
        introOverlayVisible_ = false;
        openPasswordEntry_ = false;
        service_->reset();
    }
    rebuild();
}

// Safe to call at any time and as often as wanted: it compares the wanted state with lock_ and
// intro_ and acts on the difference. With nothing changed it leaves the widgets and the focus
// where they are.
void TeenModeGate::rebuild()
{
    if (!service_)
        return;
    if (service_->shouldShowDailyPopup())
        scheduleDailyPopup();
    // Repeated here because the navigator may have had no host when the gate was built, or may
    // have moved to another one.
    followHost();

    const std::optional<TeenModeLockReason> reason = service_->lockReason();
    const bool locked = isSignedIn() && reason.has_value();
    bool newLock = false;
    if (locked && !lock_) {
        // Each lock starts anew: an earlier lock's password entry is gone.
        lock_ = new TeenModeLockScreen(*reason, openPasswordEntry_, this);
        lock_->setGeometry(rect());
        lock_->show();
        newLock = true;
    } else if (locked) {
        // A lock already on screen is kept when the reason changes, say from the daily budget to
        // the curfew, rather than built again.
        lock_->setReason(*reason);
        if (openPasswordEntry_)
            lock_->showPasswordEntry();
    } else if (lock_) {
        lock_->hide();
        lock_->deleteLater();
        lock_ = nullptr;
    }

    if (introOverlayVisible_ && !intro_) {
        intro_ = new TeenModeIntroOverlay(this);
        intro_->setGeometry(rect());
        connect(intro_, &TeenModeIntroOverlay::closeRequested, this, &TeenModeGate::closeIntro);
        connect(intro_, &TeenModeIntroOverlay::openRequested, this, &TeenModeGate::openPasswordEntryFromIntro);
        intro_->show();
        intro_->raise();
        intro_->openButton()->setFocus(Qt::OtherFocusReason);
    } else if (!introOverlayVisible_ && intro_) {
        // Deletion is deferred because closeRequested is emitted from the overlay's own mouse
        // handler, which is still running when this line is reached.
        intro_->hide();
        intro_->deleteLater();
        intro_ = nullptr;
    }

    // Never a window of its own: without a host there is nothing to cover.
    const bool shown = (lock_ || intro_) && host_;
    setVisible(shown);
    guardInput(lock_ != nullptr);
    if (shown)
        restack();
    // Focus is set for a new lock alone. Doing it on every rebuild would pull the focus away from
    // the user at each service notification.
    if (newLock && !intro_) {
        if (lock_->showsPasswordEntry())
            lock_->passwordEntry()->setFocus(Qt::OtherFocusReason);
        else
            lock_->enterPasswordButton()->setFocus(Qt::OtherFocusReason);
    }
}

// Moves the gate to the navigator's current host, along with the event filter that reports the
// host's resizes and new children. An unchanged host costs nothing.
void TeenModeGate::followHost()
{
    QWidget* host = navigator_ ? overlayHostFor(navigator_) : nullptr;
    if (host == host_)
        return;
    if (host_)
        host_->removeEventFilter(this);
    host_ = host;
    // setParent() hides a widget, so the visibility is noted before and restored after the move.
    const bool wasVisible = isVisible();
    setParent(host);
    if (host) {
        host->installEventFilter(this);
        setGeometry(host->rect());
    }
    setVisible(wasVisible);
}

void TeenModeGate::restack()
{
    raise();
    // The toast stays above the gate, so the password panel's toasts show.
    if (host_) {
        // The pills are looked for among the host's direct children, the gate's siblings, since
        // raise() orders siblings only.
        for (ToastPill* pill : host_->findChildren<ToastPill*>(Qt::FindDirectChildrenOnly))
            pill->raise();
    }
}

// Installs or removes the application-wide filter. The check against guarding_ matters because
// rebuild() calls this each time, and installing a filter again would move it ahead of those added
// since.
void TeenModeGate::guardInput(bool on)
{
    if (on == guarding_)
        return;
    guarding_ = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

// Walks up the parents until something decides. A field on the lock screen meets the gate first
// and is inside; a button on a page below climbs to the gate's own window without meeting it and
// is outside; a widget in a separate top-level window ends at that window and is left alone.
bool TeenModeGate::isOutside(QObject* object, QEvent::Type type) const
{
    // Windows hand their input on to their widgets, which are judged then;
    // of the other objects only shortcuts and actions take input.
    if (!object->isWidgetType() && type != QEvent::Shortcut)
        return false;
    for (QObject* at = object; at; at = at->parent()) {
        if (at == this || qobject_cast<ToastPill*>(at))
            return false;
        // Other windows of the app keep their input.
        if (auto* widget = qobject_cast<QWidget*>(at); widget && widget->isWindow())
            return widget == window();
    }
    // A shortcut or action of no window fires nothing under a lock.
    return true;
}

// While guarding, an event of the host can arrive twice, through the application's filter and
// through the host's own. Setting the same geometry or restacking twice does no harm.
bool TeenModeGate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == host_) {
        if (event->type() == QEvent::Resize)
            setGeometry(host_->rect());
        // Dialogs, sheets and pages opened under the lock raise themselves
        // once added; the gate goes back on top on the next turn.
        if (event->type() == QEvent::ChildAdded && isVisible())
            QTimer::singleShot(0, this, [this] {
                if (isVisible())
                    restack();
            });
    }
    if (guarding_ && watched != this) {
        if (isInputEvent(event->type()) && isOutside(watched, event->type()))
            return true;
        if (event->type() == QEvent::FocusIn && isOutside(watched, event->type())) {
            // The focus change under way is allowed to finish and is corrected on the next turn.
            // By then the lock may be gone, hence the second check.
            QTimer::singleShot(0, this, [this] {
                if (!lock_ || !guarding_)
                    return;
                if (intro_)
                    intro_->openButton()->setFocus(Qt::OtherFocusReason);
                else if (lock_->showsPasswordEntry())
                    lock_->passwordEntry()->setFocus(Qt::OtherFocusReason);
                else
                    lock_->enterPasswordButton()->setFocus(Qt::OtherFocusReason);
            });
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Tab in a child widget climbs through the parents' focusNextPrevChild() to this one. Returning
// true even for an empty chain ends the climb, so the window does not go on to pick a widget
// outside.
bool TeenModeGate::focusNextPrevChild(bool next)
{
    // The tab chain stays inside the gate; the app below is out of reach.
    QList<QWidget*> chain;
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->isVisibleTo(this) && child->isEnabled() && (child->focusPolicy() & Qt::TabFocus))
            chain.append(child);
    }
    if (chain.isEmpty())
        return true;
    const qsizetype index = chain.indexOf(focusWidget());
    const qsizetype count = chain.size();
    // Wraps at both ends: with three widgets, forward from index 2 gives (2 + 1) % 3 = 0 and
    // backward from index 0 gives (0 + 2) % 3 = 2. Without a focused widget in the chain, both
    // directions begin at the first.
    const qsizetype target = index < 0 ? 0 : (index + (next ? 1 : count - 1)) % count;
    chain.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void TeenModeGate::resizeEvent(QResizeEvent* event)
{
    // The lock screen and the overlay are in no layout, so their size is passed on by hand.
    QWidget::resizeEvent(event);
    if (lock_)
        lock_->setGeometry(rect());
    if (intro_)
        intro_->setGeometry(rect());
}

void TeenModeGate::scheduleDailyPopup()
{
    if (popupScheduled_)
        return;
    // Stays set until runDailyPopup() ends or sign-out clears it, which includes the time the
    // dialog is open.
    popupScheduled_ = true;
    // After the frame being built now.
    QTimer::singleShot(0, this, [this] {
        startDetached(runDailyPopup(QPointer<TeenModeGate>(this)), QString::fromLatin1(kTag),
                      QStringLiteral("daily popup"));
    });
}

// Static and holding a QPointer because the gate can be destroyed during a co_await; self is
// tested again after each one before it is used.
QCoro::Task<void> TeenModeGate::runDailyPopup(QPointer<TeenModeGate> self)
{
    if (!self || !isSignedIn() || !self->service_ || !self->service_->shouldShowDailyPopup()) {
        if (self)
            self->popupScheduled_ = false;
        co_return;
    }
    // An own reference keeps the service alive across the awaits even if the gate goes away.
    const std::shared_ptr<TeenModeService> service = self->service_;
    // The dialog route needs a first page on the navigator. Under a lock the overlay lies inside
    // the gate, so no page is required.
    const bool navigatorBuilt = self->navigator_ && self->navigator_->depth() > 0;
    if (!service->lockReason() && !navigatorBuilt) {
        // A later rebuild queues the check again.
        self->popupScheduled_ = false;
        co_return;
    }
    // From here the day counts as shown, whatever follows.
    co_await service->markDailyPopupShown();
    if (!self)
        co_return;
    // The lock is read afresh, since it can begin or end while the day is being stored.
    if (!service->lockReason()) {
        const TeenModeIntroTexts texts = TeenModeIntroTexts::of(appTextsOf(self));
        ConfirmDialogRequest request(texts.title, texts.message, texts.confirm);
        request.cancelLabel = texts.cancel;
        request.icon = teenModeShieldIcon(brandAccentColor());
        const bool confirmed = co_await showConfirmDialog(request);
        if (!self)
            co_return;
        self->popupScheduled_ = false;
        if (!confirmed)
            co_return;
        if (self->navigator_) {
            auto closed = self->navigator_->pushPage(new TeenModePage());
            (void)closed;
        }
        co_return;
    }
    // A dialog would lie under the lock screen.
    self->introOverlayVisible_ = true;
    self->popupScheduled_ = false;
    self->rebuild();
}

void TeenModeGate::closeIntro()
{
    introOverlayVisible_ = false;
    rebuild();
    // rebuild() gives focus to new locks only, so the lock screen that was under the overlay gets
    // it here.
    if (lock_)
        lock_->enterPasswordButton()->setFocus(Qt::OtherFocusReason);
}

void TeenModeGate::openPasswordEntryFromIntro()
{
    introOverlayVisible_ = false;
    // Set before rebuild(), which passes it to a new lock screen or opens the entry on the present
    // one.
    openPasswordEntry_ = true;
    rebuild();
    if (lock_ && lock_->passwordEntry())
        lock_->passwordEntry()->setFocus(Qt::OtherFocusReason);
    // Set for one frame only: a later lock starts with its lock text.
    QTimer::singleShot(0, this, [this] { openPasswordEntry_ = false; });
}

// The constructor parents the gate to the navigator's host if there is one, and that host then
// owns it.
TeenModeGate* createTeenModeGate(AppRouter* navigator)
{
    auto& locator = ServiceLocator::instance();
    if (!locator.isRegistered<TeenModeService>())
        return nullptr;
    return new TeenModeGate(navigator, locator.get<TeenModeService>());
}

}  // namespace quillo
